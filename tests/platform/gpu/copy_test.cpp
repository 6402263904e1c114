// Copies, stretches, uploads, fills, maps and the refusals that keep every write inside
// its resource.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "tests/platform/gpu/gpu_fixture.h"

namespace gputest {
namespace {

using Bytes = std::vector<uint8_t>;

class GpuCopy : public GpuTest {};

// The two source texels must each appear twice across the four destination texels. Destination 0
// and 1 hold source texel 0, and destination 2 and 3 hold source texel 1, with no blending between
// them.
TEST_F(GpuCopy, PointStretchDuplicatesAndLinearKeepsOneToOne) {
  Ref<Texture> src = makeTexture(Format::R8G8B8A8, 2, 1);
  Ref<Texture> dst = makeTexture(Format::R8G8B8A8, 4, 1);
  putTexel(*src, 0, 0, 0, {10, 20, 30, 40});
  putTexel(*src, 0, 1, 0, {50, 60, 70, 80});
  ASSERT_EQ(stretchRect(*dst, 0, nullptr, *src, 0, nullptr, StretchFilter::point), Status::ok);
  const Bytes a{10, 20, 30, 40}, b{50, 60, 70, 80};
  EXPECT_EQ(texelBytes(*dst, 0, 0, 0), a);
  EXPECT_EQ(texelBytes(*dst, 0, 1, 0), a);
  EXPECT_EQ(texelBytes(*dst, 0, 2, 0), b);
  EXPECT_EQ(texelBytes(*dst, 0, 3, 0), b);

  // Same size with bilinear filtering and a format change: every texel lands unchanged.
  Ref<Texture> noise = makeTexture(Format::R8G8B8A8, 7, 5);
  // A fixed seed gives the same noise on every run, so a failing texel repeats.
  std::mt19937 rng(3);
  // The random bytes go straight into the backing storage and bypass any upload call.
  for (size_t i = 0; i < noise->storageSize(); ++i) noise->storage()[i] = uint8_t(rng());
  Ref<Texture> bgra = makeTexture(Format::B8G8R8A8, 7, 5);
  ASSERT_EQ(stretchRect(*bgra, 0, nullptr, *noise, 0, nullptr, StretchFilter::linear), Status::ok);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const Bytes s = texelBytes(*noise, 0, x, y), d = texelBytes(*bgra, 0, x, y);
      // B8G8R8A8 stores blue first. Reordering the destination's bytes back into R, G, B, A must
      // give the source texel exactly, so the same-size linear filter has added no blending.
      EXPECT_EQ((Bytes{d[2], d[1], d[0], d[3]}), s);
    }
  // Bilinear 2 -> 4 blends towards the neighbour with 1/256 weights.
  ASSERT_EQ(stretchRect(*dst, 0, nullptr, *src, 0, nullptr, StretchFilter::linear), Status::ok);
  // The end texels keep their source values and are not blended with anything past the edge.
  EXPECT_EQ(texelBytes(*dst, 0, 0, 0), a);
  EXPECT_EQ(texelBytes(*dst, 0, 1, 0)[0], 20);  // 10 + 40 x 1/4
  // Texel 2 lies three quarters of the way from source 0 to source 1, so 10 + 40 x 3/4 = 40, the
  // mirror of texel 1.
  EXPECT_EQ(texelBytes(*dst, 0, 2, 0)[0], 40);
  EXPECT_EQ(texelBytes(*dst, 0, 3, 0), b);
}

TEST_F(GpuCopy, UpdateWithWidePitchAndBlockBoxes) {
  Ref<Texture> t = makeTexture(Format::R8G8B8A8, 4, 4);
  // The buffer has two rows with a 64-byte pitch, pre-filled with 0xEE. A read past a row's 8 used
  // bytes would bring 0xEE into the texture and fail the checks.
  Bytes caller(64 * 2, 0xEE);
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 8; ++i) caller[size_t(r) * 64 + size_t(i)] = uint8_t(r * 16 + i);
  const Box box{1, 1, 3, 3};
  // The 2x2 box needs 8 bytes per row, but the pitch is 64. Row 1 of the box therefore starts at
  // caller[64], which is 16, and texel (2,2) takes that row's bytes 4..7, which are 20..23.
  ASSERT_EQ(updateSubresource(*t, 0, &box, caller.data(), 64), Status::ok);
  EXPECT_EQ(texelBytes(*t, 0, 1, 1), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(texelBytes(*t, 0, 2, 2), (Bytes{20, 21, 22, 23}));
  // The texels just left and right of the box stay zero, so nothing outside the box was written.
  EXPECT_EQ(texelBytes(*t, 0, 0, 1), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(texelBytes(*t, 0, 3, 2), (Bytes{0, 0, 0, 0}));

  // A 6x6 BC1 texture has 2x2 blocks; its second level (3x3) one block.
  Ref<Texture> bc = makeTexture(Format::BC1, 6, 6, 2);
  const Bytes block{1, 2, 3, 4, 5, 6, 7, 8};
  const Box corner{4, 4, 6, 6};  // rounds to 4..8: the last block
  ASSERT_EQ(updateSubresource(*bc, 0, &corner, block.data(), 8), Status::ok);
  // Level 0 is two blocks wide. Its second block row starts one pitch in, and the second block in
  // that row starts 8 bytes later, so this is the bottom-right block.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), bc->data(0) + bc->sub(0).pitch + 8));
  // The first block is untouched, so only the addressed block was written.
  EXPECT_EQ(bc->data(0)[0], 0);
  const Box small{0, 0, 3, 3};
  ASSERT_EQ(updateSubresource(*bc, 1, &small, block.data(), 8), Status::ok);
  // Level 1 holds a single block, so the data lands at offset 0.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), bc->data(1)));
  const Box rounded{0, 0, 4, 4};  // already whole blocks past a 3x3 level's edge
  // A 0..4 box on a 3x3 level is accepted because it is that level's one block rounded up, not a
  // box past the edge.
  EXPECT_EQ(updateSubresource(*bc, 1, &rounded, block.data(), 8), Status::ok);
  // Block copies move whole blocks to block positions.
  Ref<Texture> bc2 = makeTexture(Format::BC1, 8, 4);
  // This copies the bottom-right block of bc's level 0 to block position (0,0) of bc2.
  ASSERT_EQ(copyRegion(*bc2, 0, 0, 0, *bc, 0, &corner), Status::ok);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), bc2->data(0)));
  // An x of 2 is not a multiple of the 4-texel block width, so the copy is refused.
  EXPECT_EQ(copyRegion(*bc2, 0, 2, 0, *bc, 0, &corner), Status::invalidArgument);
  // bc2 is 8 wide, so a block starting at x 8 would lie wholly past its edge.
  EXPECT_EQ(copyRegion(*bc2, 0, 8, 0, *bc, 0, &corner), Status::invalidArgument);
}

// Every refused call leaves the storage as it was.
TEST_F(GpuCopy, OutOfRangeCallsAreRefusedAndChangeNothing) {
  // t has two levels (4x4 and 2x2), and other has one level of the same size. That pairing drives
  // the subresource and shape cases below.
  Ref<Texture> t = makeTexture(Format::R8G8B8A8, 4, 4, 2);
  Ref<Texture> bc = makeTexture(Format::BC2, 8, 8);
  Ref<Texture> other = makeTexture(Format::R8G8B8A8, 4, 4);
  std::mt19937 rng(9);
  // Random contents make it almost certain that a refused call writing even one byte would change
  // a snapshot.
  for (Texture* x : {t.get(), bc.get(), other.get()})
    for (size_t i = 0; i < x->storageSize(); ++i) x->storage()[i] = uint8_t(rng());
  // The 4096 source bytes cover every case's pitch times rows, so each case is refused for its box
  // or index and not for short data.
  const Bytes data(4096, 0xAB);
  // The snapshots are taken once. A stray write in one case therefore also fails every later
  // case's comparison.
  const Bytes before = snapshot(*t), beforeBc = snapshot(*bc);
  // Each case is a captureless lambda, which converts to this function pointer and receives all
  // three textures and the data.
  struct Case {
    const char* what;
    Status (*call)(Texture&, Texture&, Texture&, const Bytes&);
  } cases[] = {
      {"box past the right edge", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         // A right edge of 5 passes the 4-texel width.
         const Box b{2, 2, 5, 4};
         return updateSubresource(t, 0, &b, d.data(), 64);
       }},
      {"negative box", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         const Box b{-1, 0, 2, 2};
         return updateSubresource(t, 0, &b, d.data(), 64);
       }},
      {"flipped box", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         // A left edge greater than the right edge gives a negative width.
         const Box b{3, 0, 2, 2};
         return updateSubresource(t, 0, &b, d.data(), 64);
       }},
      {"box outside the smaller level", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         // Level 1 is 2x2, so a right edge of 3 is outside it even though level 0 would hold it.
         const Box b{0, 0, 3, 2};
         return updateSubresource(t, 1, &b, d.data(), 64);
       }},
      {"subresource past the last", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         // t has subresources 0 and 1 only.
         return updateSubresource(t, 2, nullptr, d.data(), 64);
       }},
      {"negative subresource", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         return updateSubresource(t, -1, nullptr, d.data(), 64);
       }},
      {"pitch shorter than a row", [](Texture& t, Texture&, Texture&, const Bytes& d) {
         // A row of four R8G8B8A8 texels is 16 bytes, so a 15-byte pitch would overlap the rows.
         return updateSubresource(t, 0, nullptr, d.data(), 15);
       }},
      {"block box not on a block", [](Texture&, Texture& bc, Texture&, const Bytes& d) {
         // BC2 blocks are 4 texels wide, and a left edge of 2 falls inside a block.
         const Box b{2, 0, 4, 4};
         return updateSubresource(bc, 0, &b, d.data(), 64);
       }},
      {"block box past the last block", [](Texture&, Texture& bc, Texture&, const Bytes& d) {
         // A right edge of 12 is block-aligned but lies one block past the 8-wide level.
         const Box b{0, 0, 12, 4};
         return updateSubresource(bc, 0, &b, d.data(), 64);
       }},
      {"copy to a position past the edge", [](Texture& t, Texture&, Texture& o, const Bytes&) {
         // other is 4 wide, so placing all of it at x 1 would end at 5.
         return copyRegion(t, 0, 1, 0, o, 0, nullptr);
       }},
      {"copy from a subresource past the last", [](Texture& t, Texture&, Texture& o, const Bytes&) {
         // other has a single subresource.
         return copyRegion(t, 0, 0, 0, o, 1, nullptr);
       }},
      {"copy that would encode blocks", [](Texture&, Texture& bc, Texture& o, const Bytes&) {
         // An uncompressed source copied into a BC2 destination would need block encoding, which
         // is refused.
         return copyRegion(bc, 0, 0, 0, o, 0, nullptr);
       }},
      {"stretch outside the destination", [](Texture& t, Texture&, Texture& o, const Bytes&) {
         const Box b{0, 0, 5, 4};
         return stretchRect(t, 0, &b, o, 0, nullptr, StretchFilter::point);
       }},
      {"fill outside", [](Texture& t, Texture&, Texture&, const Bytes&) {
         // A bottom edge of 5 passes the height of 4.
         const Box b{0, 3, 4, 5};
         return fillRect(t, 0, &b, Float4{1, 1, 1, 1});
       }},
      {"fill past the last subresource", [](Texture& t, Texture&, Texture&, const Bytes&) {
         return fillRect(t, 7, nullptr, Float4{1, 1, 1, 1});
       }},
      {"copy between different shapes", [](Texture& t, Texture&, Texture& o, const Bytes&) {
         // t has two levels and other has one, so a whole-resource copy is refused.
         return copyResource(t, o);
       }},
      {"resolve across formats", [](Texture& t, Texture&, Texture& o, const Bytes&) {
         // The requested resolve format differs from both textures' R8G8B8A8.
         return resolveSubresource(t, 0, o, 0, Format::B8G8R8A8);
       }},
  };
  for (const Case& c : cases) {
    // The streamed case name labels which row of the table failed.
    EXPECT_NE(c.call(*t, *bc, *other, data), Status::ok) << c.what;
    EXPECT_EQ(snapshot(*t), before) << c.what;
    EXPECT_EQ(snapshot(*bc), beforeBc) << c.what;
  }
}

TEST_F(GpuCopy, MapWriteDiscardThenReadBackThroughStaging) {
  // The dynamic texture is CPU-writable and readable only by shaders. The staging copy made below
  // is CPU-readable with no binding, and it shares size and format so copyResource accepts the
  // pair.
  TextureDesc d;
  d.width = 5;
  d.height = 3;
  d.format = Format::R8G8B8A8;
  d.usage = Usage::Dynamic;
  d.cpuAccess = kCpuWrite;
  d.bind = kBindShaderResource;
  Ref<Texture> dyn, staging;
  ASSERT_EQ(createTexture(d, nullptr, dyn), Status::ok);
  d.usage = Usage::Staging;
  d.cpuAccess = kCpuRead;
  d.bind = 0;
  ASSERT_EQ(createTexture(d, nullptr, staging), Status::ok);

  // The values change every round, so reading back a previous round's contents after a discard
  // would fail.
  for (int round = 0; round < 20; ++round) {
    Mapped m;
    ASSERT_EQ(map(*dyn, 0, MapMode::writeDiscard, m), Status::ok);
    // A second map of a subresource that is already mapped is refused.
    EXPECT_EQ(map(*dyn, 0, MapMode::writeDiscard, m), Status::invalidArgument);  // already mapped
    for (int y = 0; y < 3; ++y)
      for (size_t i = 0; i < 20; ++i) m.data[size_t(y) * m.rowPitch + i] = uint8_t(round * 7 + y * 20 + int(i));
    ASSERT_EQ(unmap(*dyn, 0), Status::ok);
    // The copy runs after unmap, so the written bytes are in dyn when staging reads them.
    ASSERT_EQ(copyResource(*staging, *dyn), Status::ok);
    Mapped r;
    ASSERT_EQ(map(*staging, 0, MapMode::read, r), Status::ok);
    for (int y = 0; y < 3; ++y)
      for (size_t i = 0; i < 20; ++i)
        ASSERT_EQ(r.data[size_t(y) * r.rowPitch + i], uint8_t(round * 7 + y * 20 + int(i)));
    ASSERT_EQ(unmap(*staging, 0), Status::ok);
  }
  Mapped m;
  // Staging was unmapped at the end of the last round, so unmapping again reports notMapped.
  EXPECT_EQ(unmap(*staging, 0), Status::notMapped);
  // dyn has only kCpuWrite, so a read mapping is refused. staging has only kCpuRead, so a discard
  // mapping is refused below.
  EXPECT_EQ(map(*dyn, 0, MapMode::read, m), Status::invalidArgument);
  EXPECT_EQ(map(*staging, 0, MapMode::writeDiscard, m), Status::invalidArgument);
  // Staging has one level, so subresource 1 does not exist.
  EXPECT_EQ(map(*staging, 1, MapMode::read, m), Status::invalidArgument);
}

TEST_F(GpuCopy, ConvertingCopiesFillsAndDepthClears) {
  Ref<Texture> src = makeTexture(Format::R8G8B8A8, 4, 4);
  const Float4 orange{1.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_EQ(fillRect(*src, 0, nullptr, orange), Status::ok);
  const Box part{1, 1, 3, 2};
  // Blue with zero alpha covers texels (1,1) and (2,1) and leaves the rest orange.
  ASSERT_EQ(fillRect(*src, 0, &part, Float4{0, 0, 1, 0}), Status::ok);
  Ref<Texture> rgb565 = makeTexture(Format::B5G6R5, 4, 4);
  ASSERT_EQ(copyRegion(*rgb565, 0, 0, 0, *src, 0, nullptr), Status::ok);
  // B5G6R5 has red in the top 5 bits, and green 0.5 x 63 rounds to 32. The 16-bit value 0xFC00 is
  // stored low byte first.
  EXPECT_EQ(texelBytes(*rgb565, 0, 0, 0), (Bytes{0x00, 0xFC}));  // 31 << 11 | 32 << 5
  // Texel (1,1) is the blue part: blue 31 in the low 5 bits gives 0x001F, stored low byte first.
  EXPECT_EQ(texelBytes(*rgb565, 0, 1, 1), (Bytes{0x1F, 0x00}));
  Ref<Texture> back = makeTexture(Format::R8G8B8A8, 4, 4);
  const Box one{1, 1, 2, 2};
  // Only texel (1,1) of the 565 texture moves to (3,3). On the way back 5-bit blue 31 widens to
  // 255.
  ASSERT_EQ(copyRegion(*back, 0, 3, 3, *rgb565, 0, &one), Status::ok);
  EXPECT_EQ(texelBytes(*back, 0, 3, 3), (Bytes{0, 0, 255, 255}));  // no alpha in 565: 1
  // Texel (2,2) stays zero because the box held a single texel.
  EXPECT_EQ(texelBytes(*back, 0, 2, 2), (Bytes{0, 0, 0, 0}));
  // Inside one subresource, overlapping rows: each row keeps what was above it.
  Ref<Texture> strip = makeTexture(Format::R8, 1, 4);
  const uint8_t rows[4] = {1, 2, 3, 4};
  // A pitch of 1 gives each single-byte R8 row its own byte.
  ASSERT_EQ(updateSubresource(*strip, 0, nullptr, rows, 1), Status::ok);
  const Box top3{0, 0, 1, 3};
  // Rows 0..2 are copied onto rows 1..3 of the same storage. A naive top-down row copy would smear
  // row 0 down and give 1,1,1,1; the expected 1,1,2,3 shows each row received the source as it was
  // before the copy.
  ASSERT_EQ(copyRegion(*strip, 0, 0, 1, *strip, 0, &top3), Status::ok);
  EXPECT_EQ((Bytes(strip->data(0), strip->data(0) + 4)), (Bytes{1, 1, 2, 3}));

  // The typeless 24/8 storage is cleared through a D24S8 view. Its texels are 32-bit words with
  // depth in the low 24 bits and stencil in the top byte, so depth 0 with stencil 7 reads as
  // 0,0,0,7.
  Ref<Texture> depth = makeTexture(Format::R24G8Typeless, 2, 2, 1, kBindDepthStencil | kBindShaderResource);
  Ref<View> dsv = makeView(*depth, ViewKind::depthStencil, Format::D24S8);
  ASSERT_EQ(clearDepthStencil(*dsv, true, 1.0f, true, 7), Status::ok);
  ASSERT_EQ(clearDepthStencil(*dsv, true, 0.0f, false, 0), Status::ok);
  EXPECT_EQ(texelBytes(*depth, 0, 1, 1), (Bytes{0, 0, 0, 7}));  // stencil kept
  Ref<View> srv = makeView(*depth, ViewKind::shaderResource, Format::R24X8);
  // A shader-resource view cannot be cleared as a render target.
  EXPECT_EQ(clearRenderTarget(*srv, orange), Status::invalidArgument);
}

// A repeated depth clear that would change nothing is skipped; interleaved with every
// kind of write (an upload, bytes written through the storage as a draw writes them, a
// clear through another view, a mapping of a staging buffer), each clear must still leave
// exactly what a plain per-texel clear leaves.
TEST_F(GpuCopy, DepthClearsMatchAPlainClearWhateverCameBetween) {
  // kind chooses the step. The depth, stencil and value fields matter only for clears, so
  // {Op::storage} and {Op::upload} keep their defaults.
  struct Op {
    enum { clear, otherView, upload, storage } kind;
    bool depth = false, stencil = false;
    float value = 0.0f;
    uint8_t stencilValue = 0;
  };
  // Identical clears are placed directly after each other and on both sides of an upload, a
  // storage write and a clear through the other view. A clear skipped there would leave stale
  // bytes and fail the model comparison.
  const Op ops[] = {
      {Op::clear, true, true, 1.0f, 7},   {Op::clear, true, true, 1.0f, 7},  {Op::clear, true, false, 1.0f, 0},
      {Op::storage},                      {Op::clear, true, false, 1.0f, 0}, {Op::clear, false, true, 0.0f, 9},
      {Op::clear, true, true, 1.0f, 9},   {Op::upload},                      {Op::clear, true, true, 1.0f, 9},
      {Op::clear, true, false, 0.5f, 0},  {Op::otherView, true, true, 0.25f, 3}, {Op::clear, true, false, 0.5f, 0},
      {Op::clear, false, true, 0.0f, 3},  {Op::clear, true, true, 0.5f, 3},  {Op::clear, true, true, -0.0f, 3},
  };
  std::mt19937 rng(5);
  for (Format f : {Format::D24S8, Format::D32F}) {
    // Each depth format gets its typeless storage, and both use 4-byte texels.
    const Format storage = f == Format::D24S8 ? Format::R24G8Typeless : Format::R32Typeless;
    Ref<Texture> depth = makeTexture(storage, 5, 3, 1, kBindDepthStencil | kBindShaderResource);
    Ref<View> dsv = makeView(*depth, ViewKind::depthStencil, f);
    // This is a second depth view of the same texture. Clears through it change bytes that dsv's
    // next identical clear must still overwrite.
    Ref<View> other = makeView(*depth, ViewKind::depthStencil, f);
    const Subresource& sub = depth->sub(0);
    // The model is a byte copy of subresource 0. After each op it is updated by hand to what a
    // plain per-texel clear would leave.
    Bytes model(sub.size);
    std::memcpy(model.data(), depth->data(0), sub.size);
    // Three rounds make the table's opening clears follow its closing ones; for example 1.0/7
    // follows -0.0/3.
    for (int round = 0; round < 3; ++round)
      for (size_t i = 0; i < std::size(ops); ++i) {
        const Op& op = ops[i];
        SCOPED_TRACE("format " + std::to_string(int(f)) + " op " + std::to_string(i));
        // Both kinds replace every byte with random bytes. The storage kind writes around the API,
        // as a draw writes.
        if (op.kind == Op::upload || op.kind == Op::storage) {
          Bytes bytes(sub.size);
          for (uint8_t& b : bytes) b = uint8_t(rng());
          if (op.kind == Op::upload) ASSERT_EQ(updateSubresource(*depth, 0, nullptr, bytes.data(), sub.pitch), Status::ok);
          else std::memcpy(depth->data(0), bytes.data(), bytes.size());
          model = bytes;
          continue;
        }
        View& through = op.kind == Op::otherView ? *other : *dsv;
        ASSERT_EQ(clearDepthStencil(through, op.depth, op.value, op.stencil, op.stencilValue), Status::ok);
        for (int y = 0; y < sub.height; ++y)
          for (int x = 0; x < sub.width; ++x) {
            uint8_t* p = model.data() + size_t(y) * sub.pitch + size_t(x) * 4;
            uint32_t w;
            std::memcpy(&w, p, 4);
            if (f == Format::D24S8) {
              // D24S8 replaces only the low 24 depth bits or only the top stencil byte, as the op
              // asks.
              if (op.depth) w = (w & 0xFF000000u) | floatToUnorm(op.value, 24);
              if (op.stencil) w = (w & 0x00FFFFFFu) | uint32_t(op.stencilValue) << 24;
            } else if (op.depth) {
              // D32F stores the float's bits, so -0.0 differs from 0.0 in the sign bit. There is
              // no stencil to update.
              std::memcpy(&w, &op.value, 4);
            }
            std::memcpy(p, &w, 4);
          }
        const Texture& t = *depth;
        ASSERT_EQ(Bytes(t.data(0), t.data(0) + sub.size), model);
        // The same clear through the same view right after changes nothing and is skipped.
        ASSERT_EQ(clearDepthStencil(through, op.depth, op.value, op.stencil, op.stencilValue), Status::ok);
        EXPECT_EQ(Bytes(t.data(0), t.data(0) + sub.size), model);
        // writes() counts writes to the texture. A third identical clear that leaves it unchanged
        // shows that the clear was skipped, not just rewritten with the same bytes.
        const uint64_t after = depth->writes();
        ASSERT_EQ(clearDepthStencil(through, op.depth, op.value, op.stencil, op.stencilValue), Status::ok);
        EXPECT_EQ(depth->writes(), after);
      }
  }
}

// A new graph is filled with zero once it is made. The fill finds nothing to do while no
// byte was ever written (its pages stay unmade), and every write that could leave a byte
// set, before or after, makes the next fill land in full.
TEST_F(GpuCopy, ZeroFillsSkipOnlyTexturesNoByteWasWrittenTo) {
  // These are the ways a byte may have been written before the zero fill under test, with nothing
  // as the control.
  enum class Before { nothing, initial, upload, storage, fill, map };
  const Box part{1, 0, 3, 2};
  for (Before before : {Before::nothing, Before::initial, Before::upload, Before::storage, Before::fill, Before::map})
    for (const Box* rect : {static_cast<const Box*>(nullptr), &part}) {
      SCOPED_TRACE("write " + std::to_string(int(before)) + (rect ? " part" : " whole"));
      // 4 x 3 texels of 4 bytes give 48 bytes.
      const Bytes ones(4 * 4 * 3, 0x5A);
      Ref<Texture> t;
      if (before == Before::initial) {
        TextureDesc d;
        d.width = 4, d.height = 3, d.format = Format::R8G8B8A8, d.bind = kBindShaderResource;
        // The initial data rows are 16 bytes, which is 4 texels of 4 bytes.
        const InitialData init{ones.data(), 16};
        ASSERT_EQ(createTexture(d, &init, t), Status::ok);
      } else {
        t = makeTexture(Format::R8G8B8A8, 4, 3);
      }
      if (before == Before::upload) ASSERT_EQ(updateSubresource(*t, 0, nullptr, ones.data(), 16), Status::ok);
      if (before == Before::storage) std::memcpy(t->storage(), ones.data(), ones.size());
      if (before == Before::fill) ASSERT_EQ(fillRect(*t, 0, nullptr, Float4{1, 0, 0, 1}), Status::ok);
      if (before == Before::map) {
        // The write goes through the const data pointer while the subresource is flagged as
        // mapped, as a CPU mapping writes.
        t->setMapped(0, true);
        std::memcpy(const_cast<uint8_t*>(static_cast<const Texture&>(*t).data(0)), ones.data(), ones.size());
        t->setMapped(0, false);
      }
      const Texture& view = *t;
      // The model starts from the present bytes and zeroes texel (x,y) at byte (y * 4 + x) * 4.
      // For the partial box (x 1..2, y 0..1) those are texels 1, 2, 5 and 6.
      Bytes model(view.data(0), view.data(0) + ones.size());
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
          if (!rect || (x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom))
            std::fill_n(model.begin() + (y * 4 + x) * 4, 4, uint8_t(0));
      ASSERT_EQ(fillRect(*t, 0, rect, Float4{0, 0, 0, 0}), Status::ok);
      EXPECT_EQ(Bytes(view.data(0), view.data(0) + ones.size()), model);
      // A colour after the skipped fill lands, and zero over it clears it again.
      ASSERT_EQ(fillRect(*t, 0, nullptr, Float4{0, 0, 1, 1}), Status::ok);
      EXPECT_EQ(texelBytes(view, 0, 3, 2), (Bytes{0, 0, 255, 255}));
      // This zero fill follows a colour, so it must write and must not be skipped.
      ASSERT_EQ(fillRect(*t, 0, nullptr, Float4{0, 0, 0, 0}), Status::ok);
      EXPECT_EQ(texelBytes(view, 0, 3, 2), (Bytes{0, 0, 0, 0}));
    }
  // A negative zero is a set bit: it is stored, not skipped.
  Ref<Texture> f = makeTexture(Format::R32F, 2, 2);
  ASSERT_EQ(fillRect(*f, 0, nullptr, Float4{-0.0f, 0, 0, 0}), Status::ok);
  // -0.0f has only the sign bit set, 0x80000000, stored low byte first.
  EXPECT_EQ(texelBytes(*f, 0, 1, 1), (Bytes{0, 0, 0, 0x80}));
  // A 64 MB texture cleared once it is made keeps its pages unmade, as the largest work
  // screens a filter makes must. (The thread checker's allocator writes every byte that
  // calloc hands out, so there the pages are made before the fill.)
#if !defined(__SANITIZE_THREAD__)
  Ref<Texture> big = makeTexture(Format::R8G8B8A8, 4096, 4096, 1, kBindShaderResource | kBindRenderTarget);
  ASSERT_EQ(fillRect(*big, 0, nullptr, Float4{0, 0, 0, 0}), Status::ok);
  const long page = sysconf(_SC_PAGESIZE);
  const Texture& b = *big;
  // The range starts at the first page boundary after the start of the data and stops two pages
  // short of the storage size. Only whole pages inside the storage are asked about; with 4 KiB
  // pages that is 16384 - 2 = 16382 pages.
  const auto start = reinterpret_cast<uintptr_t>(b.data(0)) / uintptr_t(page) * uintptr_t(page) + uintptr_t(page);
  const size_t pages = b.storageSize() / size_t(page) - 2;
  std::vector<unsigned char> resident(pages);
  // mincore writes one byte per page, and bit 0 is set when the page is resident.
  ASSERT_EQ(mincore(reinterpret_cast<void*>(start), pages * size_t(page), resident.data()), 0);
  // Fewer than 1% of the checked pages may be resident; with 16382 pages that is under 163.
  EXPECT_LT(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), long(pages / 100));
#endif
}

TEST_F(GpuCopy, ViewsKeepTheirTextureAlive) {
  for (int round = 0; round < 50; ++round) {
    // A level count of 0 gives the full chain, so 8x8 gets 8, 4, 2 and 1: four levels.
    Ref<Texture> t = makeTexture(Format::R8G8B8A8, 8, 8, 0, kBindShaderResource | kBindRenderTarget);
    ASSERT_EQ(t->levels(), 4);
    Ref<View> rtv = makeView(*t, ViewKind::renderTarget);
    Ref<View> srv = makeView(*t, ViewKind::shaderResource);
    // The texture's own Ref plus the two views make three references.
    EXPECT_EQ(t->refCount(), 3u);
    Texture* raw = t.get();
    // After the texture's Ref is dropped, only the two views keep it alive.
    t = Ref<Texture>();
    // On odd rounds the swap puts the render-target view in srv. The clear below always goes
    // through the render-target view, and on alternate rounds either view is the one released
    // before the read.
    if (round % 2) std::swap(rtv, srv);
    EXPECT_EQ(raw->refCount(), 2u);
    ASSERT_EQ(clearRenderTarget(round % 2 ? *srv : *rtv, Float4{1, 0, 0, 1}), Status::ok);
    rtv = Ref<View>();
    // Texel (7,7) of level 0 is read through whichever view remains, and it must show the red
    // clear.
    EXPECT_EQ(texelBytes(srv->texture(), 0, 7, 7), (Bytes{255, 0, 0, 255}));
  }
}

}  // namespace
}  // namespace gputest
