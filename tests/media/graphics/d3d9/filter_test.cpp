// Graph filters and blends on Direct3D 9 against the software path: the shared tables of
// filter and blend kinds, each run on the same varied picture in a software session and
// in a Direct3D 9 session and compared channel by channel; Gauss against a separable
// reference of the same weights; the resamplers against their taps; the pass plan, work
// screens, a shader that cannot be loaded, and the device state a filter leaves.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3d9_fixture.h"
#include "media/graphics/d3d9/d3d9_filter.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_filter.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/shader.h"
#include "tests/media/graphics/filter_cases.h"
#include "tools/shaderasm/shader_asm.h"

namespace d3d9test {
namespace {

using namespace filtercases;

// A graph's bytes B, G, R, A as its texture holds them, row by row (one piece).
std::vector<uint8_t> textureBytes(int graph) {
  std::vector<uint8_t> out;
  GraphData* g = GetGraphData(graph);
  // An unknown graph or one split over more than one piece gives an empty vector, which then fails
  // the callers' size assertions instead of being read.
  if (g == nullptr || g->pieceCount != 1) return out;
  const GraphDrawPiece& p = g->pieces[0];
  IDirect3DTexture9* texture = D3D9_TileTexture(p.tile)->texture;
  // The rectangle covers only this graph's area at its offset inside the tile, so other graphs
  // sharing the tile are not read.
  const plat::win::RECT r{p.tileX, p.tileY, p.tileX + g->area.width, p.tileY + g->area.height};
  D3DLOCKED_RECT locked{};
  if (texture == nullptr || Direct3DTexture9_LockRect(texture, 0, &locked, &r, D3DLOCK_READONLY) != D3D_OK) return out;
  for (int y = 0; y < g->area.height; ++y) {
    // Rows are stepped by the locked Pitch, which can exceed width * 4. Only width * 4 bytes of
    // each row are copied, so any padding is dropped.
    const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    out.insert(out.end(), row, row + size_t(g->area.width) * 4);
  }
  Direct3DTexture9_UnlockRect(texture, 0);
  return out;
}

// Adds two helpers to the Direct3D 9 fixture: a two-session comparison of a request table, and a
// one-call wrapper around the filter entry point.
class D3D9Filter : public D3D9BackEnd {
 protected:
  // Software results, then Direct3D 9 results, compared within the tolerance.
  void compareTable(const std::vector<Request>& table, int tolerance, const Sheet& sheet = Sheet{}) {
    // Both sessions hold their pictures in 32 bits.
    setenv("HALVORINE_MISSING", "d3d11,d3d9", 1);
    SetScreenMode(640, 480, 32, 0);
    ASSERT_EQ(startWindowed(), 0);
    // The first session must really be the software path, or the comparison would set Direct3D 9
    // against itself.
    ASSERT_EQ(GraphicsApiType, kGraphicsApiSoftware);
    const auto soft = runAll(table, bytesOf, sheet);
    // The software session is shut down before the second start, which now has only d3d11 marked
    // missing.
    TerminateLibrary();
    setenv("HALVORINE_MISSING", "d3d11", 1);
    SetScreenMode(640, 480, 32, 0);
    attach();
    // The filters compared here run through pixel shaders, so a device without programmable
    // shaders makes the comparison meaningless.
    ASSERT_EQ(ProgrammableShaderFlag, 1);
    // Direct3D 9 results live in textures, so they are read with textureBytes rather than the
    // reader used for the software run.
    const auto hard = runAll(table, textureBytes, sheet);
    for (size_t i = 0; i < table.size(); ++i) {
      SCOPED_TRACE(std::string(table[i].name) + " ratio " + std::to_string(table[i].ratio));
      ASSERT_EQ(soft[i].size(), size_t(sheet.width * sheet.height * 4));
      ASSERT_EQ(hard[i].size(), soft[i].size());
      size_t at = 0;
      // worstDifference returns the largest byte difference and stores that byte's index in at.
      const int worst = worstDifference(soft[i], hard[i], &at);
      // The byte index is split into pixel and channel. For example, on a 37-wide sheet, at = 300
      // gives pixel 75, so x = 75 % 37 = 1, y = 2, byte 0.
      EXPECT_LE(worst, tolerance) << "pixel " << at / 4 % sheet.width << ", " << at / 4 / sheet.width << " byte "
                                  << at % 4
                                  << ": software " << int(soft[i][at]) << ", Direct3D 9 " << int(hard[i][at]);
    }
  }

  // Filters the whole kSize square from the origin. A ratio of 255 is the whole blend, and the
  // arguments go over as pointer and count.
  static int run(int blend, int type, int source, int blendGraph, int dest, std::vector<int> args, int ratio = 255) {
    return GraphFilterBlendWithArgs(blend, source, blendGraph, dest, ratio, type, 0, 0, kSize, kSize, 0, 0, 0, 0, 0,
                                    args.data(), int(args.size()));
  }
};

// A test shader kept as text beside the shader-machine tests, assembled.
std::vector<uint32_t> testProgram(const char* name) {
  std::ifstream f(std::string(HALVORINE_SOURCE_DIR) + "/tests/platform/gpu/shaders/" + name);
  std::ostringstream text;
  text << f.rdbuf();
  std::vector<uint32_t> words;
  std::string err;
  // The words are returned even when assembly fails, so callers also check the handle that loading
  // gives back.
  EXPECT_TRUE(halvorine::shaderasm::assemble(text.str(), words, err)) << name << ": " << err;
  return words;
}

// User programs placed in the built-in filter slots must give byte-identical output to the
// built-in shaders, and they must leave the user's own shader selection untouched.
TEST_F(D3D9Filter, UserProgramsRunThroughThePassAsTheBuiltInShaders) {
  const std::vector<Request> table = {{"Mono", 0, kGraphFilterMono, {60, -40}},
                                      {"MonoCbCr", 0, kGraphFilterMono, {-20, 30}},
                                      {"Invert", 0, kGraphFilterInvert, {}}};
  // Gives the filter slot that each table row uses; both Mono rows share one slot.
  const int slots[3] = {kFNMono, kFNMono, kFNInvert};
  setenv("HALVORINE_MISSING", "d3d11,d3d9", 1);
  SetScreenMode(640, 480, 32, 0);
  ASSERT_EQ(startWindowed(), 0);
  const auto soft = runAll(table);
  TerminateLibrary();
  setenv("HALVORINE_MISSING", "d3d11", 1);
  SetScreenMode(640, 480, 32, 0);
  attach();
  const auto builtIn = runAll(table, textureBytes);

  // The user's own selection, which every pass must leave as it found it.
  const int own = MakeGraph(8, 8), ownSecond = MakeGraph(8, 8);
  const std::vector<uint32_t> invert = testProgram("invert.asm"), mono = testProgram("mono.asm");
  // Loading takes a size in bytes, which is the word count times 4.
  const int userInvert = LoadPixelShaderFromMem(invert.data(), int(invert.size() * 4));
  const int userMono = LoadPixelShaderFromMem(mono.data(), int(mono.size() * 4));
  ASSERT_GT(userInvert, 0);
  ASSERT_GT(userMono, 0);
  ASSERT_EQ(SetUsePixelShader(userInvert), 0);
  ASSERT_EQ(SetUseTextureToShader(0, own), 0);
  ASSERT_EQ(SetUseTextureToShader(1, ownSecond), 0);
  // The selection is copied before any filter runs and compared bytewise afterwards.
  const ShaderSelection selected = ShaderUse;
  for (const int slot : {kFNMono, kFNInvert}) {
    // The built-in handle in the slot is released before the user handle replaces it.
    SubHandle(GraphFilterShaderHandleTable[slot]);
    ASSERT_EQ(SetGraphFilterShaderHandle(slot, slot == kFNMono ? userMono : userInvert), 0);
  }
  const auto user = runAll(table, textureBytes);
  EXPECT_EQ(std::memcmp(&selected, &ShaderUse, sizeof selected), 0);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    // The slot must still hold the user handle after the runs, not a reloaded built-in.
    EXPECT_EQ(GraphFilterShaderHandleTable[slots[i]], slots[i] == kFNMono ? userMono : userInvert);
    ASSERT_EQ(user[i].size(), size_t(kSize * kSize * 4));
    // The output must match the built-in shaders exactly, and it must be within 1 of the software
    // result.
    EXPECT_EQ(user[i], builtIn[i]);
    size_t at = 0;
    EXPECT_LE(worstDifference(soft[i], user[i], &at), 1) << "byte " << at;
  }
  // Clears the selection and releases every handle this test made.
  SetUsePixelShader(0);
  SetUseTextureToShader(0, -1);
  SetUseTextureToShader(1, -1);
  for (int h : {userInvert, userMono, own, ownSecond}) SubHandle(h);
}

// Every byte may differ by at most 2 from the software result.
TEST_F(D3D9Filter, FilterShadersGiveTheSoftwareResult) { compareTable(filterTable(), 2); }

TEST_F(D3D9Filter, BlendShadersGiveTheSoftwareResult) {
  std::vector<Request> table = blendTable();
  // The ratios the blends are checked at here: a quarter and whole.
  for (Request& r : table)
    if (r.ratio == 128) r.ratio = 64;
  // One extra row with its blend field set, added after the ratio rewrite.
  table.push_back({"MixGreyAlpha", 1, kGraphBlendRGBAMix, {0, 0, 0, 7}});
  compareTable(table, 2);
}

// Neighbours far apart and a size of no power of two: a pixel centre that lands a hair off
// its texel centre must still read that texel alone.
TEST_F(D3D9Filter, LevelAndBlendsMatchSoftwareOnHighContrastOddPictures) {
  std::vector<Request> table = blendTable();
  table.push_back({"Level", 0, kGraphFilterLevel, {50, 60, 40, 0, 255}});
  table.push_back({"LevelWide", 0, kGraphFilterLevel, {16, 240, 150, 0, 255}});
  // The sheet is 37 by 29, sizes that are not powers of two.
  compareTable(table, 2, Sheet{37, 29, true});
}

TEST_F(D3D9Filter, GaussBlursOnceEachWayThroughAWorkScreen) {
  attach();
  for (const int width : {8, 16, 32}) {
    SCOPED_TRACE(width);
    // A fresh picture is made for each width, because the filter writes its result back into the
    // same picture.
    const int picture = makePicture(kSize, kSize, 0);
    const std::vector<uint8_t> before = textureBytes(picture);
    ASSERT_EQ(run(0, kGraphFilterGauss, picture, -1, picture, {width, 300}), 0);
    const std::vector<uint8_t> after = textureBytes(picture);
    // These are the same weights the filter uses, so the reference differs only in how it is
    // computed.
    const float* w = GetGraphFilterGaussWeights(width, 3.0f);
    for (int c = 0; c < 4; ++c) {
      std::vector<float> plane(kSize * kSize);
      // Pulls channel c out of the B, G, R, A bytes into floats.
      for (int i = 0; i < kSize * kSize; ++i) plane[i] = before[size_t(i) * 4 + c];
      // The blur runs first with step 1 along rows, then with step kSize down columns, both with
      // radius width / 2 (width 16 gives 8).
      plane = blurLine(plane, kSize, 1, kSize, w, width / 2);
      plane = blurLine(plane, kSize, kSize, kSize, w, width / 2);
      int worst = 0;
      // int() truncates the reference value, and the tolerance of 2 covers that truncation.
      for (int i = 0; i < kSize * kSize; ++i) worst = std::max(worst, std::abs(int(plane[i]) - after[size_t(i) * 4 + c]));
      EXPECT_LE(worst, 2) << "channel " << c;
    }
    SubHandle(picture);
  }
}

TEST_F(D3D9Filter, ResamplersFollowTheirTaps) {
  attach();
  const int picture = makePicture(kSize, kSize, 0);
  const std::vector<uint8_t> src = textureBytes(picture);
  constexpr int kW = 96, kH = 96;  // 1.5 times the picture
  for (const int type : {kGraphFilterBicubic, kGraphFilterLanczos3}) {
    SCOPED_TRACE(type);
    // Bicubic reads 4 taps per axis and Lanczos3 reads 6.
    const int taps = type == kGraphFilterBicubic ? 4 : 6;
    double (*kernel)(double) = type == kGraphFilterBicubic ? cubic : lanczos3;
    const int target = makeDrawable(kW, kH);
    // The args give the target size; the source is the full kSize square.
    ASSERT_EQ(GraphFilterBlendWithArgs(0, picture, -1, target, 0, type, 0, 0, kSize, kSize, 0, 0, 0, 0, 0,
                                       std::vector<int>{kW, kH}.data(), 2),
              0);
    const std::vector<uint8_t> out = textureBytes(target);
    ASSERT_EQ(out.size(), size_t(kW * kH * 4));
    int worst = 0;
    // A two-pixel border is left out of the comparison.
    for (int y = 2; y < kH - 2; ++y)
      for (int x = 2; x < kW - 2; ++x) {
        // Maps pixel centres. With kSize 64 and kW 96, x = 2 gives 2.5 * 64 / 96 - 0.5 ≈ 1.17.
        const double sx = (x + 0.5) * kSize / kW - 0.5, sy = (y + 0.5) * kSize / kH - 0.5;
        // This is the first tap. For bicubic at sx ≈ 1.17 it is 1 - 2 + 1 = 0, so the taps are 0
        // to 3, around the sample.
        const int bx = int(std::floor(sx)) - taps / 2 + 1, by = int(std::floor(sy)) - taps / 2 + 1;
        // Only the three colour channels are checked; alpha is not.
        for (int c = 0; c < 3; ++c) {
          double sum = 0, weight = 0;
          for (int j = 0; j < taps; ++j)
            for (int i = 0; i < taps; ++i) {
              const double k = kernel(sx - (bx + i)) * kernel(sy - (by + j));
              // Taps past the edge read the edge texel, while their weight still uses the
              // unclamped distance.
              const int px = std::clamp(bx + i, 0, kSize - 1), py = std::clamp(by + j, 0, kSize - 1);
              sum += k * src[(size_t(py) * kSize + px) * 4 + c];
              weight += k;
            }
          // Dividing by the summed weight normalises the kernel. The result is then rounded and
          // held to 0 to 255.
          const int want = std::clamp(int(std::lround(sum / weight)), 0, 255);
          worst = std::max(worst, std::abs(want - out[(size_t(y) * kW + x) * 4 + c]));
        }
      }
    EXPECT_LE(worst, 3);
    SubHandle(target);
  }
}

TEST_F(D3D9Filter, PassPlanWorkScreensAndALostShader) {
  attach();
  const int picture = makePicture(kSize, kSize, 0);
  GraphFilterInfo info{};
  GraphFilterParam param{};
  info.kind = kGraphFilterGauss, info.x2 = info.y2 = kSize, info.source = info.destination = picture;
  // Fills passCount and workFlag from the kind and the parameters.
  Graphics_D3D9_FilterPass_SelectSampling(&info, &param);
  EXPECT_EQ(info.passCount, 2);
  // Gauss needs a work screen between its two passes.
  EXPECT_EQ(info.workFlag, 1);
  info.kind = kGraphFilterHsb;
  Graphics_D3D9_FilterPass_SelectSampling(&info, &param);
  EXPECT_EQ(info.passCount, 2);
  param.ints[0] = 1;
  Graphics_D3D9_FilterPass_SelectSampling(&info, &param);
  // With the first int set, Hsb drops to a single pass.
  EXPECT_EQ(info.passCount, 1);
  Graphics_D3D9_FilterPass_CopyResult(&info, picture, -1);

  // Hue lock runs one pass with its own shader; mode 0 the pair.
  ASSERT_EQ(run(0, kGraphFilterHsb, picture, -1, picture, {1, 100, 0, 0}), 0);
  // The hue-lock run creates its own shader, while the second-pass slot stays empty until mode 0
  // needs it.
  EXPECT_NE(GetShaderData(GraphFilterShaderHandleTable[kFNHsb + 1], 0), nullptr);
  EXPECT_EQ(GetShaderData(GraphFilterShaderHandleTable[kHwHsbSecondSlot], 0), nullptr);
  ASSERT_EQ(run(0, kGraphFilterHsb, picture, -1, picture, {0, 100, 0, 0}), 0);
  EXPECT_NE(GetShaderData(GraphFilterShaderHandleTable[kHwHsbSecondSlot], 0), nullptr);

  // A work screen is square and a power of two.
  const int work = Graphics_D3D9_Filter_CreateWorkScreen(0, 300, 200, 0);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphSize(work, &w, &h), 0);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  // A request that fits inside the existing work screen returns that same handle.
  EXPECT_EQ(Graphics_D3D9_Filter_CreateWorkScreen(0, 512, 400, 0), work);

  // The draw settings, targets and device state are those from before the filters.
  const DrawSettings before = GraphicsDrawSettings;
  const D3D9DeviceStateCache& c = D3D9State;
  IDirect3DSurface9* target = c.targets[0];
  const D3DVIEWPORT9 viewport = c.viewport;
  const int zEnable = c.zEnable, filter = c.textureFilter;
  IDirect3DPixelShader9* shader = c.pixelShader;
  const ShaderSelection selected = ShaderUse;
  const int useSets = D3D9ShaderConstantSys.activeMask;
  for (const auto& r : filterTable())
    if (r.args.empty() || (r.args[0] != -1000 && r.args[0] != -1001)) run(r.blend, r.type, picture, -1, picture, r.args);
  // The whole draw-settings struct is compared bytewise, so any field a filter leaves changed
  // fails the test.
  EXPECT_EQ(std::memcmp(&before, &GraphicsDrawSettings, sizeof before), 0);
  EXPECT_EQ(c.targets[0], target);
  EXPECT_EQ(std::memcmp(&viewport, &c.viewport, sizeof viewport), 0);
  EXPECT_EQ(c.zEnable, zEnable);
  EXPECT_EQ(c.textureFilter, filter);
  EXPECT_EQ(c.pixelShader, shader);
  EXPECT_EQ(std::memcmp(&selected, &ShaderUse, sizeof selected), 0);
  EXPECT_EQ(D3D9ShaderConstantSys.activeMask, useSets);

  // A filter whose shader cannot be made is logged and refused; the front carries on.
  D3D9Packages& p = D3D9PackageSys;
  // The Mono shader is released so the next run has to create it again.
  SubHandle(GraphFilterShaderHandleTable[kFNMono]);
  Archive saved = p.filterArchive;
  // The archive is saved by value, then zeroed and reinitialised, so the shader cannot be found.
  std::memset(&p.filterArchive, 0, sizeof p.filterArchive);
  ArchiveInitialize(&p.filterArchive);
  const std::vector<uint8_t> kept = textureBytes(picture);
  run(0, kGraphFilterMono, picture, -1, picture, {10, 20});
  EXPECT_TRUE(logged(u"フィルター用シェーダーの作成に失敗しました Mono.pso"));
  // A refused filter leaves the picture's bytes unchanged.
  EXPECT_EQ(textureBytes(picture), kept);
  // Once the archive is restored, the same request succeeds and changes the picture, so the
  // failure did not stick.
  p.filterArchive = saved;
  EXPECT_EQ(run(0, kGraphFilterMono, picture, -1, picture, {10, 20}), 0);
  EXPECT_NE(textureBytes(picture), kept);
  SubHandle(picture);
}

TEST_F(D3D9Filter, ShutdownDumpListsNoBlockAfterFilteringAndTheNextStartFiltersAlike) {
  blurInTwoSessions([] { attach(); }, textureBytes, [this] {
    // The log is cleared before shutdown, so the returned lines are those written by shutdown
    // alone.
    forgetLog();
    TerminateLibrary();
    return LogCapture::all();
  });
}

}  // namespace
}  // namespace d3d9test
