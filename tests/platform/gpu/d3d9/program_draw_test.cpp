// Draws with model 2 and 3 programs through the Direct3D 9 face, cross-checked against the
// fixed stages: the textured modulate program equals the combiner, a transforming vertex
// program covers the fixed transform's pixels, a loop equals its unrolled form, texture
// reads of computed coordinates pick the fixed path's mip level, and derivatives of a ramp
// are its slope on every pixel.
#include <cmath>
#include <functional>
#include <random>

#include "gpu_d3d9_fixture.h"
#include "tests/platform/gpu/shaders/shader_vm_fixture.h"

namespace d3d9test {
namespace {

class D3D9ProgramTest : public D3D9Test {
 public:
  // The text is assembled to tokens, and the device creates the shader from them. On refusal the
  // device's reason is printed, and an empty Com is returned.
  Com<IDirect3DPixelShader9> pixelProgram(const std::string& text) {
    const std::vector<uint32_t> w = vmtest::assembled(text);
    Com<IDirect3DPixelShader9> ps;
    // EXPECT rather than ASSERT is used because a gtest ASSERT can only return from a void
    // function.
    EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(w.data()), ps.out()), D3D_OK)
        << Direct3DShaderRefusal();
    return ps;
  }
  Com<IDirect3DVertexShader9> vertexProgram(const std::string& text) {
    const std::vector<uint32_t> w = vmtest::assembled(text);
    Com<IDirect3DVertexShader9> vs;
    EXPECT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(w.data()), vs.out()), D3D_OK)
        << Direct3DShaderRefusal();
    return vs;
  }
  std::string shaderText(const char* name) { return vmtest::readText(vmtest::shaderDir() + "/" + name); }

  // Callers store the returned pointer in a Com's p, which then holds it.
  IDirect3DTexture9* noiseTexture(UINT size, std::mt19937& rng) {
    // Each texel gets one random 32-bit colour, alpha included.
    std::vector<D3DCOLOR> t(size_t(size) * size);
    for (D3DCOLOR& c : t) c = D3DCOLOR(rng());
    return texture(size, size, t);
  }
  // A quad of varying colours with texture coordinates 0..1 over it.
  void colouredQuad(float x0, float y0, float x1, float y1) {
    // Two triangles share the (x1,y0) and (x0,y1) corners with equal colours and coordinates.
    // Their alphas differ (FF, 80, C0, 20), so enabling blending changes the result.
    const TexVertex v[6] = {{x0, y0, 0, 1, 0xFF40C080u, 0, 0}, {x1, y0, 0, 1, 0x80FF2010u, 1, 0},
                            {x0, y1, 0, 1, 0xC01080FFu, 0, 1}, {x1, y0, 0, 1, 0x80FF2010u, 1, 0},
                            {x1, y1, 0, 1, 0x20FFFFFFu, 1, 1}, {x0, y1, 0, 1, 0xC01080FFu, 0, 1}};
    device->SetFVF(kTexFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TexVertex)), D3D_OK);
  }
  // Clearing to the same colour before every draw means two frames differ only by what the draws
  // wrote.
  std::vector<uint32_t> frameOf(const std::function<void()>& draw) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF302010u, 1.0f, 0);
    draw();
    return backPixels();
  }
};

TEST_F(D3D9ProgramTest, TexturedModulateEqualsTheCombiner) {
  std::mt19937 rng(7);
  Com<IDirect3DTexture9> tex;
  tex.p = noiseTexture(16, rng);
  device->SetTexture(0, tex.get());
  Com<IDirect3DPixelShader9> ps = pixelProgram(shaderText("textured_modulate.asm"));
  // For both colour and alpha, the fixed stage multiplies texture by diffuse, the path the program
  // is compared with.
  stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // Every pairing of point or linear filtering with blending off or on is drawn both ways.
  for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
    for (DWORD blend : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "filter " << filter << " blend " << blend);
      device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
      device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      const auto draw = [&] { colouredQuad(13.0f, 7.0f, 113.0f, 77.0f); };
      // With no pixel shader bound, the fixed stages draw.
      device->SetPixelShader(nullptr);
      const std::vector<uint32_t> fixed = frameOf(draw);
      ASSERT_EQ(device->SetPixelShader(ps.get()), D3D_OK);
      const std::vector<uint32_t> program = frameOf(draw);
      EXPECT_EQ(fixed, program);
      // Unbinding the program draws with the fixed stages again.
      device->SetPixelShader(nullptr);
      EXPECT_EQ(frameOf(draw), fixed);
    }
}

TEST_F(D3D9ProgramTest, VertexProgramCoversTheFixedTransform) {
  // A perspective projection of a tilted quad.
  D3DMATRIX m{};
  // The world matrix carries the whole transform, while view and projection stay identity. Its 1
  // and 3 in the last column make w depend on the position, so the quad is drawn in perspective.
  const float proj[4][4] = {{1.2f, 0.1f, 0, 0}, {-0.2f, 1.5f, 0, 0}, {0.1f, 0.2f, 1.01f, 1}, {0.05f, -0.1f, 1.5f, 3.0f}};
  std::memcpy(m.m, proj, sizeof proj);
  D3DMATRIX id{};
  for (int k = 0; k < 4; ++k) id.m[k][k] = 1.0f;
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  // The z values differ across the corners, so w and the perspective divide differ per vertex.
  const V quadV[6] = {{-1, -1, 0.5f, 0xFFFFFFFFu}, {1, -1, 1.5f, 0xFFFFFFFFu}, {-1, 1, 0.5f, 0xFFFFFFFFu},
                      {1, -1, 1.5f, 0xFFFFFFFFu},  {1, 1, 1.0f, 0xFFFFFFFFu},  {-1, 1, 0.5f, 0xFFFFFFFFu}};
  const auto draw = [&] {
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quadV, sizeof(V)), D3D_OK);
  };
  // Culling is off so the tilted quad draws whichever way it winds. Lighting is off so the white
  // vertex colour passes through unchanged.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  device->SetTransform(D3DTS_WORLD, &m);
  device->SetTransform(D3DTS_VIEW, &id);
  device->SetTransform(D3DTS_PROJECTION, &id);
  stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
  const std::vector<uint32_t> fixed = frameOf(draw);

  Com<IDirect3DVertexShader9> vs = vertexProgram(shaderText("world_view_projection.asm"));
  Com<IDirect3DPixelShader9> ps = pixelProgram(shaderText("flat_colour.asm"));
  float columns[4][4];
  // This transposes: constant register r receives column r of proj, the coefficients of output
  // component r in the fixed path's row-vector product.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) columns[r][c] = proj[c][r];
  device->SetVertexShaderConstantF(0, &columns[0][0], 4);
  const float white[4] = {1, 1, 1, 1};
  device->SetPixelShaderConstantF(0, white, 1);
  ASSERT_EQ(device->SetVertexShader(vs.get()), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(ps.get()), D3D_OK);
  const std::vector<uint32_t> program = frameOf(draw);
  size_t covered = 0;
  // More than 1000 white pixels show the quad covers real area, so the equality below is not just
  // two cleared frames.
  for (size_t i = 0; i < fixed.size(); ++i) covered += rgb(fixed[i]) == 0xFFFFFFu;
  EXPECT_GT(covered, 1000u);
  EXPECT_EQ(fixed, program);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
}

TEST_F(D3D9ProgramTest, BlurLoopEqualsUnrolled) {
  std::mt19937 rng(11);
  Com<IDirect3DTexture9> tex;
  tex.p = noiseTexture(32, rng);
  device->SetTexture(0, tex.get());
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // Registers c0..c6 hold the seven weights and c10..c16 the seven offsets; c7..c9 stay zero.
  float c[21][4] = {};
  // The weights sum to 1, so the blur keeps overall brightness.
  const float weights[7] = {0.05f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.05f};
  for (int k = 0; k < 7; ++k) {
    c[k][0] = weights[k];
    // The offsets run from -3/32 to 3/32, which is one texel apart on the 32-wide texture.
    c[10 + k][0] = float(k - 3) / 32.0f;
  }
  device->SetPixelShaderConstantF(0, &c[0][0], 21);
  Com<IDirect3DPixelShader9> loop = pixelProgram(shaderText("blur_loop.asm"));
  Com<IDirect3DPixelShader9> unrolled = pixelProgram(shaderText("blur_unrolled.asm"));
  const auto draw = [&] { colouredQuad(0.0f, 0.0f, 64.0f, 64.0f); };
  ASSERT_EQ(device->SetPixelShader(loop.get()), D3D_OK);
  const std::vector<uint32_t> a = frameOf(draw);
  ASSERT_EQ(device->SetPixelShader(unrolled.get()), D3D_OK);
  const std::vector<uint32_t> b = frameOf(draw);
  EXPECT_EQ(a, b);
  // Pixel (10,10) lies inside the 64x64 quad, as the 640-pixel row in the index assumes. Differing
  // from the clear colour shows the programs drew.
  EXPECT_NE(a[640 * 10 + 10], 0xFF302010u);
  device->SetPixelShader(nullptr);
}

TEST_F(D3D9ProgramTest, ComputedCoordinatePicksTheFixedMipLevel) {
  // Four levels of one flat colour each.
  Com<IDirect3DTexture9> tex;
  // 64x64 with four levels gives 64, 32, 16 and 8.
  ASSERT_EQ(device->CreateTexture(64, 64, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, tex.out(), nullptr), D3D_OK);
  const D3DCOLOR colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  for (UINT level = 0; level < 4; ++level) {
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(tex->LockRect(level, &lr, nullptr, 0), D3D_OK);
    const UINT size = 64u >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + 4 * x, &colours[level], 4);
    tex->UnlockRect(level);
  }
  device->SetTexture(0, tex.get());
  pointClamp(0);
  // Point mip filtering takes exactly one level, whose flat colour shows which level was chosen.
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // The program scales its coordinate by c0.x; the fixed path gets the scaled coordinate
  // as its varying.
  Com<IDirect3DPixelShader9> ps =
      pixelProgram("ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s0\nmul r0.xy, v0, c0.x\ntexld r1, r0, s0\nmov oC0, r1\n");
  for (float scale : {0.5f, 1.0f, 2.0f, 4.0f, 8.0f}) {
    SCOPED_TRACE(scale);
    device->SetPixelShader(nullptr);
    // The trailing arguments give the fixed quad coordinates running 0..scale, the same
    // coordinates the program computes. For example, at scale 1 the 64 texels span 32 pixels, two
    // texels per pixel.
    const std::vector<uint32_t> fixed = frameOf([&] { quad(0, 0, 32, 32, 0xFFFFFFFFu, 0, 0, scale, scale); });
    const float c0[4] = {scale, 0, 0, 0};
    device->SetPixelShaderConstantF(0, c0, 1);
    ASSERT_EQ(device->SetPixelShader(ps.get()), D3D_OK);
    const std::vector<uint32_t> program = frameOf([&] { quad(0, 0, 32, 32, 0xFFFFFFFFu); });
    // One pixel is compared first, so a failure shows the chosen colour before the whole frame is
    // compared.
    EXPECT_EQ(fixed[640 * 5 + 5], program[640 * 5 + 5]);
    EXPECT_EQ(fixed, program);
  }
  device->SetPixelShader(nullptr);
}

TEST_F(D3D9ProgramTest, DerivativesOfARampOnEveryPixel) {
  // u = x / 64 and v = y / 32 over a triangle: dsx(u) * 64 and dsy(v) * 32 are 1 everywhere,
  // pixels on the edges included.
  Com<IDirect3DPixelShader9> ps = pixelProgram(
      "ps_3_0\ndcl_texcoord0 v0.xy\ndef c1, 64, 32, 0, 1\ndsx r0, v0\ndsy r1, v0\nmul r2.x, r0.x, c1.x\n"
      "mul r2.y, r1.y, c1.y\nmov r2.zw, c1.w\nmov oC0, r2\n");
  ASSERT_EQ(device->SetPixelShader(ps.get()), D3D_OK);
  const float x0 = 3, y0 = 2, x1 = 90, y1 = 61;
  // Each vertex's coordinate is its position divided by 64 and 32. Interpolation keeps u and v
  // linear in the screen position, so their slopes are 1/64 and 1/32 everywhere.
  const TexVertex v[3] = {{x0, y0, 0, 1, 0xFFFFFFFFu, x0 / 64, y0 / 32},
                          {x1, y0 + 10, 0, 1, 0xFFFFFFFFu, x1 / 64, (y0 + 10) / 32},
                          {x0 + 20, y1, 0, 1, 0xFFFFFFFFu, (x0 + 20) / 64, y1 / 32}};
  // The clear is black so that blue 0 marks pixels outside the triangle, since the program writes
  // blue 1.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
  device->SetFVF(kTexFvf);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TexVertex)), D3D_OK);
  const std::vector<uint32_t> f = backPixels();
  int covered = 0;
  for (uint32_t p : f) {
    if ((p & 0xFF) == 0) continue;  // blue marks the triangle's pixels
    ++covered;
    // Red is dsx(u) x 64 and green is dsy(v) x 32. Both should be 1, which is 255, within one
    // step.
    EXPECT_NEAR(double((p >> 16) & 0xFF), 255.0, 1.0);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 255.0, 1.0);
  }
  EXPECT_GT(covered, 1000);
  device->SetPixelShader(nullptr);
}

// The Invert and Mono programs against the bank's filter functions of the same effect,
// both reading their constants from the pixel-shader registers.
TEST_F(D3D9ProgramTest, FilterProgramsEqualTheBanksFilters) {
  std::mt19937 rng(13);
  Com<IDirect3DTexture9> tex;
  tex.p = noiseTexture(32, rng);
  device->SetTexture(0, tex.get());
  pointClamp(0);
  // c0 holds the luminance weights and c1 a second vector; the bank filter and the assembled
  // program read the same registers.
  const float mono[2][4] = {{0.299f, 0.587f, 0.114f, 0}, {0.1f, -0.05f, 0.2f, 0}};
  device->SetPixelShaderConstantF(0, &mono[0][0], 2);
  for (const char* name : {"Invert", "Mono"}) {
    SCOPED_TRACE(name);
    // The bank's token for the named filter goes through the same CreatePixelShader call as
    // assembled code.
    const std::vector<uint8_t> token = makeToken(ShaderStage::pixel, name);
    Com<IDirect3DPixelShader9> bank;
    ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(token.data()), bank.out()), D3D_OK);
    Com<IDirect3DPixelShader9> program = pixelProgram(shaderText(name[0] == 'I' ? "invert.asm" : "mono.asm"));
    const auto draw = [&] { colouredQuad(0.0f, 0.0f, 96.0f, 64.0f); };
    ASSERT_EQ(device->SetPixelShader(bank.get()), D3D_OK);
    const std::vector<uint32_t> a = frameOf(draw);
    ASSERT_EQ(device->SetPixelShader(program.get()), D3D_OK);
    const std::vector<uint32_t> b = frameOf(draw);
    EXPECT_EQ(a, b);
    EXPECT_NE(a[640 * 10 + 10], 0xFF302010u);  // drawn, not the clear colour
  }
  device->SetPixelShader(nullptr);
}

// Code is made whatever its loops could run at worst, and draws at the counts it runs:
// each program below could pass the device's executed-instruction limit (65,535) with its
// counts at 255, and draws what a program writing the sum at once draws. Past the limit
// an invocation stops and its pixel stays as it was; a device reporting a higher limit
// runs the same code through.
TEST_F(D3D9ProgramTest, ProgramsRunUntilTheDeviceLimit) {
  std::string body256, body300;
  for (int i = 0; i < 256; ++i) body256 += "add r0, r0, c1\n";
  for (int i = 0; i < 300; ++i) body300 += "add r0, r0, c1\n";
  // Each add raises r0's x, y and z by 1/1024 and leaves w alone.
  const std::string step = "def c1, 0.0009765625, 0.0009765625, 0.0009765625, 0\nmov r0, c0\n";
  const std::string passColour = "ps_3_0\ndcl_color v0\nmov oC0, v0\n";
  struct Case {
    const char* name;
    bool vertex;
    std::string loops;
    float adds;  // additions of 1/1024 the loops make
  };
  // In the third case, the inner loop breaks after 6 adds, the first count reaching 0.005
  // (5.12/1024). Each outer pass adds 6, so the outer loop leaves on the fourth pass, once r0.x
  // reaches 24/1024, which is at least 0.02 while 18/1024 is not.
  const Case cases[] = {
      {"run-time rep around 256", false, "rep i0\n" + body256 + "endrep\n", 3 * 256},
      {"nested run-time reps", false, "rep i0\nrep i2\nadd r0, r0, c1\nendrep\nendrep\n", 3 * 7},
      {"defi 255 nested twice, left by breaks", false,
       "defi i1, 255, 0, 0, 0\ndef c3, 0.005, 0.02, 0, 0\nrep i1\nmov r1, c0\nrep i1\nadd r0, r0, c1\nadd r1, r1, c1\n"
       "break_ge r1.x, c3.x\nendrep\nbreak_ge r0.x, c3.y\nendrep\n",
       6 * 4},
      {"vs_3_0 run-time rep around 300", true, "rep i0\n" + body300 + "endrep\n", 3 * 300},
      {"vs_2_0 run-time rep around 256", true, "rep i0\n" + body256 + "endrep\n", 3 * 256},
  };
  // The integer registers give i0 a count of 3 and i2 a count of 7. i1 is 0 here, and the third
  // case sets it to 255 with defi.
  const int ints[3][4] = {{3, 0, 0, 0}, {0, 0, 0, 0}, {7, 0, 0, 0}};
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Pixel cases draw a transformed 8x8 quad. Vertex cases draw a small clip-space triangle at the
  // top-left corner, whose vertices carry the loop result as colour.
  const auto draw = [&](bool vertex) {
    if (!vertex) {
      quad(0, 0, 8, 8, 0xFFFFFFFFu);
      return;
    }
    struct V {
      float x, y, z;
      D3DCOLOR c;
    };
    const V v[3] = {{-1, 1, 0.5f, 0}, {-0.9f, 1, 0.5f, 0}, {-1, 0.9f, 0.5f, 0}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3D_OK);
  };
  const std::string vsHead3 = "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color o1\n";
  const std::string vsHead2 = "vs_2_0\ndcl_position v0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // rfind with position 0 tests whether the case name starts with vs_2_0.
    const bool model2 = c.vertex && std::string(c.name).rfind("vs_2_0", 0) == 0;
    const std::string vsHead = model2 ? vsHead2 : vsHead3;
    // Model 2 writes oPos and oD0, while model 3 writes the declared o0 position and o1 colour.
    const std::string vsTail = model2 ? "mov oPos, v0\nmov oD0, r0\n" : "mov o0, v0\nmov o1, r0\n";
    const std::string psHead = model2 ? "ps_2_0\ndcl v0\nmov oC0, v0\n" : passColour;  // colour through
    const float sum = c.adds / 1024.0f;
    const float expected[4] = {sum, sum, sum, 0};
    std::vector<uint32_t> frames[2];
    for (int pass = 0; pass < 2; ++pass) {
      // Pass 0 writes the sum at once; pass 1 runs the loops.
      const std::string work = pass == 0 ? "mov r0, c2\n" : step + c.loops;
      Com<IDirect3DVertexShader9> vs = c.vertex ? vertexProgram(vsHead + work + vsTail) : Com<IDirect3DVertexShader9>();
      Com<IDirect3DPixelShader9> ps = pixelProgram(c.vertex ? psHead : "ps_3_0\n" + work + "mov oC0, r0\n");
      // Both stages get the same float and integer constants on both passes, so only the program
      // text differs between the frames.
      device->SetVertexShaderConstantF(2, expected, 1);
      device->SetVertexShaderConstantI(0, &ints[0][0], 3);
      device->SetPixelShaderConstantF(2, expected, 1);
      device->SetPixelShaderConstantI(0, &ints[0][0], 3);
      ASSERT_NE(ps.get(), nullptr);
      device->SetVertexShader(vs.get());
      device->SetPixelShader(ps.get());
      frames[pass] = frameOf([&] { draw(c.vertex); });
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
    }
    size_t drawn = 0;
    // Pass 0 must have drawn real pixels, so the frames cannot be equal merely by both being the
    // clear colour.
    for (uint32_t p : frames[0]) drawn += p != 0xFF302010u;
    EXPECT_GT(drawn, 20u);
    EXPECT_TRUE(frames[0] == frames[1]);
  }

  // Two loops of 255 nested, left by no break: 130,000 instructions.
  const std::string full = "ps_3_0\ndefi i1, 255, 0, 0, 0\ndef c1, 0.0000152587890625, 0, 0, 0\nmov r0, c0\n"
                           "rep i1\nrep i1\nadd r0, r0, c1\nendrep\nendrep\nmov oC0, r0\n";
  const float black[4] = {0, 0, 0, 0};
  // c0 is zero, so r0 starts at 0 and the written alpha stays 0.
  device->SetPixelShaderConstantF(0, black, 1);
  // A limit of 0 keeps the default caps, and 1 << 20 raises the executed-instruction limit past
  // the 65,025 adds.
  for (DWORD limit : {0u, 1u << 20}) {
    SCOPED_TRACE(limit);
    D3DCAPS9 caps = DefaultD3D9Caps();
    if (limit) caps.MaxPShaderInstructionsExecuted = limit;
    // The caps are set only while the program is created and then cleared, so the limit in effect
    // at creation governs the later draw.
    SetD3D9CapsForTest(&caps);
    Com<IDirect3DPixelShader9> ps = pixelProgram(full);
    SetD3D9CapsForTest(nullptr);
    ASSERT_NE(ps.get(), nullptr);
    device->SetPixelShader(ps.get());
    const std::vector<uint32_t> drawn = frameOf([&] { quad(0, 0, 4, 4, 0xFFFFFFFFu); });
    // 65,025 / 65,536 of full red where the device runs it all; else the clear colour.
    EXPECT_EQ(drawn[640 * 1 + 1], limit ? 0x00FD0000u : 0xFF302010u);
    device->SetPixelShader(nullptr);
  }
}

TEST_F(D3D9ProgramTest, RefusedCodeSaysWhy) {
  // The device refuses this two-token program with a reason naming model 1.
  const std::vector<uint32_t> model1 = {0xFFFF0104u, 0x0000FFFFu};
  Com<IDirect3DPixelShader9> ps;
  EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(model1.data()), ps.out()), D3DERR_INVALIDCALL);
  EXPECT_NE(std::string(Direct3DShaderRefusal()).find("model 1"), std::string::npos);
  // A pixel program offered as a vertex shader.
  const std::vector<uint32_t> pixel = vmtest::assembled("ps_3_0\nmov oC0, c0\n");
  Com<IDirect3DVertexShader9> vs;
  // A ps_3_0 program is refused as a vertex shader but accepted as a pixel shader below.
  EXPECT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(pixel.data()), vs.out()), D3DERR_INVALIDCALL);
  EXPECT_NE(std::string(Direct3DShaderRefusal()).find("pixel program"), std::string::npos);
  EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixel.data()), ps.out()), D3D_OK);
  // A successful create leaves the refusal text empty rather than keeping the previous reason.
  EXPECT_STREQ(Direct3DShaderRefusal(), "");
}

}  // namespace
}  // namespace d3d9test
