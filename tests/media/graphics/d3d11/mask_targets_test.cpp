// Direct3D 11: masked draws on several targets, multisampled and not, in one frame and
// across frames: each target's masked 3D tests only against what that target's own draws
// left since its last clear (whole or a rectangle), also after the mask grew while in use,
// a lost device and a mode change; and device objects stay level frame after frame.
#include <algorithm>
#include <string>
#include <vector>

#include "d3d11_fixture.h"
#include "tests/media/graphics/mask_depth_cases.h"

namespace d3d11test {
namespace {

using renderertest::rgb;

constexpr unsigned kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlack = 0u;

// A draw target of a case: the screen, or a canvas of its size, sample count and depth.
struct Target {
  const char* name;
  int width, height, samples;
  bool ownDepth;
  bool screen() const { return width == 0; }
};

int makeTarget(const Target& t) {
  if (t.screen()) return -2;
  SetupGraphParam param{};
  InitSetupGraphParamDrawable(&param, 32, 0);
  param.depthBuffer = t.ownDepth ? 1 : 0;
  param.multiSampleCount = t.samples;
  param.multiSampleQuality = 0;
  return MakeGraphFromParam(&param, t.width, t.height, 0, 0, 0, 0);
}

int widthOf(const Target& t) { return t.screen() ? renderertest::kW : t.width; }
int heightOf(const Target& t) { return t.screen() ? renderertest::kH : t.height; }

// The current target's pixels of a rectangle, 0xRRGGBB row by row.
std::vector<unsigned> readRect(int left, int top, int right, int bottom) {
  return maskcases::targetPixels(left, top, right, bottom);
}

class D3D11MaskTargets : public D3D11Test {
 protected:
  void TearDown() override {
    D3D11Test::TearDown();
    GraphicsSys.screenMultiSampleCount = GraphicsSys.screenMultiSampleQuality = 0;
  }

  // Starts on this back end with a screen of `samples`, cleared black.
  static bool startWith(int samples) {
    GraphicsSys.screenMultiSampleCount = samples;
    GraphicsSys.screenMultiSampleQuality = 0;
    if (startOn(false) != kGraphicsApiD3D11) return false;
    SetDrawMode(0);
    SetBackgroundColor(0, 0, 0);
    ClearDrawTarget(nullptr);
    return true;
  }

  // One 3D quad through the mask (which is in use) with the Z buffer on.
  static void maskedQuad(const Target& t, int x1, int y1, int x2, int y2, float z, uint32_t argb) {
    hwcases::identityCamera();
    SetUseZBuffer3D(1);
    maskdepth::quad(widthOf(t), heightOf(t), x1, y1, x2, y2, z, argb);
    SetUseZBuffer3D(0);
  }
};

// Frame 0 draws a near quad through an open mask on every target after clearing it;
// frames 1 and 2 clear the first target and draw one far quad through the mask across
// where every frame-0 quad lay: it shows whole, with the mask switched on after the clear
// or kept on through it.
TEST_F(D3D11MaskTargets, AFarQuadShowsWhereOtherTargetsDrewNearOnes) {
  const struct Case {
    const char* name;
    int screenSamples;
    std::vector<Target> targets;
  } cases[] = {
      {"4-sample screen and a 4-sample canvas with its own depth",
       4,
       {{"screen", 0, 0, 4, false}, {"canvas", 320, 240, 4, true}}},
      {"two 4-sample canvases on a plain screen",
       0,
       {{"first canvas", 320, 240, 4, false}, {"second canvas", 320, 240, 4, false}}},
      {"a 4-sample screen and a 4-sample canvas sharing its depth",
       4,
       {{"screen", 0, 0, 4, false}, {"canvas", 320, 240, 4, false}}},
  };
  for (const Case& c : cases)
    for (bool keepOn : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keepOn ? ", mask kept on" : ", mask on after each clear"));
      ASSERT_TRUE(startWith(c.screenSamples));
      ASSERT_EQ(CreateMaskScreen(1, renderertest::kW, renderertest::kH), 0);  // its bytes 0: open
      std::vector<int> handles;
      for (const Target& t : c.targets) {
        handles.push_back(makeTarget(t));
        ASSERT_NE(handles.back(), -1) << t.name;
        if (!t.screen()) EXPECT_EQ(IsGraphMultiSample(handles.back()), 1) << t.name;
      }
      const int nearBox[2][4] = {{120, 120, 200, 200}, {60, 60, 120, 120}};
      for (int frame = 0; frame < 3; ++frame) {
        for (size_t i = 0; i < c.targets.size() && (frame == 0 || i == 0); ++i) {
          const Target& t = c.targets[i];
          ASSERT_EQ(SetDrawTarget(handles[i]), 0);
          ClearDrawTarget(nullptr);
          ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
          if (frame == 0) {
            const int* b = nearBox[i];
            maskedQuad(t, b[0], b[1], b[2], b[3], 3.0f, 0xFFFF0000u);
            if (keepOn) ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
            EXPECT_EQ(renderertest::pixelAt(b[0] + 30, b[1] + 30), kRed) << t.name << " in frame 0";
            ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
          } else {
            maskedQuad(t, 80, 80, t.screen() ? 420 : 300, 220, 7.0f, 0xFF00FF00u);
            ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
            for (const auto& p : {std::pair{150, 150}, std::pair{90, 90}, std::pair{250, 200}})
              EXPECT_EQ(renderertest::pixelAt(p.first, p.second), kGreen)
                  << "frame " << frame << " at " << p.first << ", " << p.second;
            EXPECT_EQ(renderertest::pixelAt(70, 70), kBlack);
            if (keepOn) ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
          }
          if (!keepOn) ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
        }
        ASSERT_EQ(SetDrawTarget(-2), 0);
        EXPECT_EQ(FlipScreen(), 0);
      }
      ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
      for (int h : handles)
        if (h >= 0) SubHandle(h);
      DeleteMaskScreen();
      TerminateLibrary();
    }
}

// The mask grown while in use (the draw target stays): a masked box and a masked near
// quad over a far one land where they are drawn, on targets whose masked draws go to the
// mask screen itself and on those that go to a screen fitted to their depth.
TEST_F(D3D11MaskTargets, MaskedDrawsLandAfterTheMaskGrowsWhileInUse) {
  for (int samples : {0, 4}) {
    SCOPED_TRACE(samples == 4 ? "4-sample screen" : "plain screen");
    ASSERT_TRUE(startWith(samples));
    ASSERT_EQ(CreateMaskScreen(1, renderertest::kW, renderertest::kH), 0);
    const std::vector<Target> targets = {{"screen", 0, 0, samples, false},
                                         {"1024 x 512 canvas with its own depth", 1024, 512, 0, true},
                                         {"4-sample canvas with its own depth", 320, 240, 4, true},
                                         {"700 x 500 canvas without depth", 700, 500, samples, false},
                                         {"4-sample canvas", 320, 240, 4, false}};
    for (const Target& t : targets) {
      SCOPED_TRACE(t.name);
      const int h = makeTarget(t);
      ASSERT_NE(h, -1);
      ASSERT_EQ(SetDrawTarget(h), 0);
      ClearDrawTarget(nullptr);
      ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
      DrawBox(20, 20, 60, 60, PackScreenColor(200, 50, 30), 1);
      int width = 0, height = 0;
      ASSERT_NE(GetMaskBuffer(nullptr, &width, &height), nullptr);
      ASSERT_EQ(CreateMaskScreen(1, width + 300, height + 100), 0);
      DrawBox(100, 30, 140, 70, PackScreenColor(30, 200, 50), 1);
      maskedQuad(t, 160, 100, 220, 160, 3.0f, 0xFFFF0000u);
      maskedQuad(t, 190, 100, 250, 160, 7.0f, 0xFF00FF00u);
      ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
      EXPECT_EQ(renderertest::pixelAt(30, 30), rgb(200, 50, 30));
      EXPECT_EQ(renderertest::pixelAt(110, 40), rgb(30, 200, 50)) << "the box after the growth";
      EXPECT_EQ(renderertest::pixelAt(139, 69), rgb(30, 200, 50));
      EXPECT_EQ(renderertest::pixelAt(150, 40), kBlack);
      EXPECT_EQ(renderertest::pixelAt(170, 130), kRed);
      // Near over far where the target has depth; the far quad over the near one without.
      const bool depth = t.ownDepth || t.width <= 640;
      EXPECT_EQ(renderertest::pixelAt(205, 130), depth ? kRed : kGreen);
      EXPECT_EQ(renderertest::pixelAt(240, 130), kGreen);
      EXPECT_EQ(renderertest::pixelAt(255, 130), kBlack);
      ASSERT_EQ(SetDrawTarget(-2), 0);
      SubHandle(h);
    }
    DeleteMaskScreen();
    TerminateLibrary();
  }
}

// The sweep: every target below drawn in one frame, three frames a pass, each target
// cleared first (whole, or the rectangle of its draws on odd frames), then on each a band
// of every kind of 2D draw and a near quad over a far one through the mask (off, open or
// patterned) in a place that another target used the frame before. Passes run before any
// re-creation, after a lost device and after a mode change, each twice: with the mask at
// its size, and with it grown while in use in the first frames.
enum MaskMode { kOff, kOpen, kPatterned, kModes };
const char* const kModeNames[kModes] = {"mask off", "open mask", "patterned mask"};

constexpr int kBand = 180;              // the 2D band's height
constexpr int kRowTop = 186, kRowBottom = 226;  // the 3D row
constexpr int kSlots = 6, kSlotWidth = 50;

bool blocked(MaskMode m, int x, int y) { return m == kPatterned && ((x / 8 + y / 8) & 1) != 0; }

constexpr unsigned long long kSeed = 1469598103934665603ull, kPrime = 1099511628211ull;

struct Sweep {
  std::vector<Target> targets;
  std::vector<int> handles;
  int picture = -1;
  unsigned long long digest = kSeed;  // of the frame's 2D bands
  unsigned long long total = kSeed;   // of every frame's digest with the mask at its size
  std::vector<unsigned long long> frames;  // those digests, frame by frame, in this pass
  void mix(const std::vector<unsigned>& pixels) {
    for (unsigned p : pixels) digest = (digest ^ p) * kPrime;
  }
};

// Near (red) over far (green) in slot `slot` of the 3D row: the pixels inside each part
// away from its edges are the part's colour where the mask lets them through and black
// (the clear) where it blocks them.
void expectPair(const Target& t, MaskMode mode, int slot) {
  const int x = 10 + slot * kSlotWidth;
  const std::vector<unsigned> row = readRect(x, kRowTop, x + kSlotWidth, kRowBottom);
  ASSERT_EQ(row.size(), size_t(kSlotWidth * (kRowBottom - kRowTop)));
  const unsigned parts[4] = {kRed, kRed, kGreen, kBlack};  // near only, both, far only, beyond
  int wrong = 0;
  for (int y = kRowTop + 4; y < kRowBottom - 4; ++y)
    for (int part = 0; part < 4; ++part)
      for (int dx = 1; dx < 11; ++dx) {
        const int px = x + part * 12 + dx;
        const unsigned want = blocked(mode, px, y) ? kBlack : parts[part];
        const unsigned got = row[size_t(y - kRowTop) * kSlotWidth + size_t(px - x)];
        if (got != want && wrong++ < 4)
          ADD_FAILURE() << t.name << ", " << kModeNames[mode] << ", slot " << slot << ": at " << px << ", " << y
                        << " " << renderertest::hex(got) << " where " << renderertest::hex(want) << " belongs";
      }
}

// Target i takes part in frame f (is cleared and drawn on) unless (i + f) % 3 is 0, so
// that a target left out keeps what it had while others draw where it drew.
bool takesPart(size_t i, int frame) { return (i + size_t(frame)) % 3 != 0; }

// One frame over the targets taking part; `grow` makes the mask larger while in use on
// the first of them and on the last.
void sweepFrame(Sweep& s, MaskMode mode, int frame, bool grow, bool check) {
  const size_t n = s.targets.size();
  size_t first = n, last = 0;
  for (size_t i = 0; i < n; ++i)
    if (takesPart(i, frame)) first = std::min(first, i), last = i;
  for (size_t i = 0; i < n; ++i) {
    if (!takesPart(i, frame)) continue;
    ASSERT_EQ(SetDrawTarget(s.handles[i]), 0);
    const Target& t = s.targets[i];
    const ImageRect drawn{0, 0, widthOf(t), kRowBottom + 2};
    ClearDrawTarget(frame % 2 == 0 ? nullptr : &drawn);
  }
  for (size_t i = 0; i < n; ++i) {
    if (!takesPart(i, frame)) continue;
    const Target& t = s.targets[i];
    ASSERT_EQ(SetDrawTarget(s.handles[i]), 0);
    if (mode != kOff) ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
    if (grow && mode != kOff && (i == first || i == last)) {
      int width = 0, height = 0;
      ASSERT_NE(GetMaskBuffer(nullptr, &width, &height), nullptr);
      ASSERT_EQ(CreateMaskScreen(1, width + 40, height + 24), 0);
    }
    renderertest::drawEveryKind(s.picture, 10);
    // The slot target i + 1 used the frame before, with this target's pair farther than
    // that target's: depth that target left would hide it.
    const int x = 10 + int((i + size_t(frame)) % kSlots) * kSlotWidth;
    const float near = 4.0f - 0.5f * float(i);
    hwcases::identityCamera();
    SetUseZBuffer3D(1);
    maskdepth::quad(widthOf(t), heightOf(t), x, kRowTop + 2, x + 24, kRowBottom - 2, near, 0xFFFF0000u);
    maskdepth::quad(widthOf(t), heightOf(t), x + 12, kRowTop + 2, x + 36, kRowBottom - 2, near + 3.0f, 0xFF00FF00u);
    SetUseZBuffer3D(0);
    if (mode != kOff) ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
  }
  for (size_t i = 0; i < n && check; ++i) {
    if (!takesPart(i, frame)) continue;
    ASSERT_EQ(SetDrawTarget(s.handles[i]), 0);
    expectPair(s.targets[i], mode, int((i + size_t(frame)) % kSlots));
    s.mix(readRect(0, 0, 320, kBand));
  }
  ASSERT_EQ(SetDrawTarget(-2), 0);
  EXPECT_EQ(FlipScreen(), 0);
}

// Each mask mode for six frames. With the mask at its size each frame's 2D bands are
// summed into a digest; with `grow` the mask grows while in use in the first two frames,
// and the bands of every frame are those the same frame had at the mask's size.
void sweepPass(Sweep& s, bool grow) {
  SCOPED_TRACE(grow ? "the mask grown while in use" : "the mask at its size");
  if (!grow) s.frames.clear();
  size_t k = 0;
  for (int m = 0; m < kModes; ++m) {
    SCOPED_TRACE(kModeNames[m]);
    maskcases::checkerboard(m == kPatterned ? 255 : 0);
    for (int frame = 0; frame < 6; ++frame, ++k) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      s.digest = kSeed;
      ASSERT_NO_FATAL_FAILURE(sweepFrame(s, MaskMode(m), frame, grow && frame < 2, true));
      if (!grow) {
        s.frames.push_back(s.digest);
        s.total = (s.total ^ s.digest) * kPrime;
      } else if (k < s.frames.size()) {
        EXPECT_EQ(s.digest, s.frames[k]) << "2D bands unlike those at the mask's size";
      }
    }
  }
}

std::vector<Target> sweepTargets(int screenSamples) {
  return {{"screen", 0, 0, screenSamples, false},
          {"canvas", 320, 240, 0, false},
          {"canvas with its own depth", 320, 240, 0, true},
          {"4-sample canvas", 320, 240, 4, false},
          {"4-sample canvas with its own depth", 320, 240, 4, true},
          {"4-sample 320 x 232 canvas with its own depth", 320, 232, 4, true}};
}

TEST_F(D3D11MaskTargets, EveryTargetKeepsItsOwnDepthUnderTheMaskFrameAfterFrame) {
  for (int samples : {0, 4}) {
    SCOPED_TRACE(samples == 4 ? "4-sample screen" : "plain screen");
    ASSERT_TRUE(startWith(samples));
    ASSERT_EQ(CreateMaskScreen(1, renderertest::kW, renderertest::kH), 0);
    Sweep s;
    s.targets = sweepTargets(samples);
    s.picture = renderertest::makePicture(24, 16, false, renderertest::everyKindTexel);
    ASSERT_GE(s.picture, 0);
    for (const Target& t : s.targets) {
      s.handles.push_back(makeTarget(t));
      ASSERT_NE(s.handles.back(), -1) << t.name;
    }
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round == 0 ? "before any re-creation" : recreation::kLossNames[round == 1 ? 0 : 2]);
      if (round > 0)
        ASSERT_NO_FATAL_FAILURE(recreation::loseDevice(renderertest::kD3D11,
                                                       round == 1 ? recreation::kLostDevice : recreation::kModeChange));
      ASSERT_NO_FATAL_FAILURE(sweepPass(s, false));
      ASSERT_NO_FATAL_FAILURE(sweepPass(s, true));
      // Where masked draws on a target take their depth must not change a 2D pixel: the
      // bands are those the back end drew before any target had masked-draw depth of its
      // own.
      const unsigned long long kBands[2][3] = {{0x3563f8d285442ec9ull, 0x5f3d610a99c4e52full, 0x9e186ed7b79cbd65ull},
                                               {0x81291e6055754d89ull, 0x1d3ad67a6986ae6full, 0xdd3d9a66b43202e5ull}};
      EXPECT_EQ(s.total, kBands[samples == 4][round]) << "2D bands of every frame so far";
    }
    for (int h : s.handles) SubHandle(h);
    SubHandle(s.picture);
    DeleteMaskScreen();
    TerminateLibrary();
  }
}

// Forty rounds of the patterned frame over the targets of a 4-sample screen: what the
// device holds stays level once every target has been drawn on.
TEST_F(D3D11MaskTargets, DeviceObjectsStayLevelOverFortyRounds) {
  ASSERT_TRUE(startWith(4));
  ASSERT_EQ(CreateMaskScreen(1, renderertest::kW, renderertest::kH), 0);
  maskcases::checkerboard();
  Sweep s;
  s.targets = sweepTargets(4);
  s.picture = renderertest::makePicture(24, 16, false, renderertest::everyKindTexel);
  for (const Target& t : s.targets) s.handles.push_back(makeTarget(t));
  recreation::Alive first;
  for (int round = 0; round < 43; ++round) {
    ASSERT_NO_FATAL_FAILURE(sweepFrame(s, kPatterned, round, false, false));
    if (round == 2) first = recreation::alive();
  }
  const recreation::Alive last = recreation::alive();
  EXPECT_EQ(last, first) << recreation::describe(first) << " after three rounds, " << recreation::describe(last)
                         << " after forty more";
  for (int h : s.handles) SubHandle(h);
  SubHandle(s.picture);
  DeleteMaskScreen();
  TerminateLibrary();
}

// A 4-sample canvas cut into tiles (the largest texture limited to 256) under a
// checkerboard mask, over six rounds each cleared first (whole, or a rectangle over all):
// two boxes across tiles land where the mask lets them through, and near quads stay over
// far ones in tiles of both tile rows and of every tile column that is 256 wide or at the
// right edge, farther each odd round than the round before, so depth a clear left on any
// tile would hide them. The device objects stay level over the rounds.
TEST_F(D3D11MaskTargets, MultisampledCanvasOfTilesTakesMaskedDrawsOnEveryTile) {
  const struct Case {
    const char* name;
    int screenSamples;
    bool ownDepth;
  } cases[] = {
      {"4-sample canvas with its own depth on a plain screen", 0, true},
      {"4-sample canvas on a plain screen", 0, false},
      {"4-sample canvas with its own depth on a 4-sample screen", 4, true},
      {"4-sample canvas sharing a 4-sample screen's depth", 4, false},
  };
  constexpr int kW = 600, kH = 300;
  const int boxes[2][4] = {{20, 20, 580, 90}, {150, 230, 400, 262}};
  const unsigned boxColour[2] = {rgb(200, 50, 30), rgb(30, 60, 220)};
  // The pairs of the top row at y 110..138, of the bottom one at y 268..296 (across tiles).
  const int pairs[6][2] = {{20, 110}, {276, 110}, {532, 110}, {20, 268}, {276, 268}, {532, 268}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(startWith(c.screenSamples));
    const int largest = GraphicsDeviceCapsData.maxTextureSize;
    GraphicsDeviceCapsData.maxTextureSize = GraphicsDeviceCapsData.maxTextureWidth =
        GraphicsDeviceCapsData.maxTextureHeight = 256;
    const Target t{"canvas", kW, kH, 4, c.ownDepth};
    const int canvas = makeTarget(t);
    ASSERT_GE(canvas, 0);
    EXPECT_GT(GetGraphData(canvas)->orig->tileCount, 1);
    EXPECT_EQ(IsGraphMultiSample(canvas), 1);
    ASSERT_EQ(CreateMaskScreen(1, kW, kH), 0);
    maskcases::checkerboard();
    recreation::Alive first;
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_EQ(SetDrawTarget(canvas), 0);
      const ImageRect all{0, 0, kW, kH};
      ClearDrawTarget(round % 2 == 0 ? nullptr : &all);
      ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
      for (int b = 0; b < 2; ++b) {
        const unsigned k = boxColour[b];
        DrawBox(boxes[b][0], boxes[b][1], boxes[b][2], boxes[b][3],
                PackScreenColor(int(k >> 16), int(k >> 8 & 0xFF), int(k & 0xFF)), 1);
      }
      const float near = round % 2 == 0 ? 3.0f : 5.0f;
      for (const auto& [x, y] : pairs) {
        maskedQuad(t, x, y, x + 24, y + 28, near, 0xFFFF0000u);
        maskedQuad(t, x + 12, y, x + 36, y + 28, near + 3.0f, 0xFF00FF00u);
      }
      ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
      const std::vector<unsigned> shown = readRect(0, 0, kW, kH);
      ASSERT_EQ(shown.size(), size_t(kW) * size_t(kH));
      // What belongs at (x, y), or 1 where an edge may go either way.
      auto want = [&](int x, int y) -> unsigned {
        unsigned w = kBlack;
        for (int b = 0; b < 2; ++b) {
          const int* r = boxes[b];
          if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) w = boxColour[b];
        }
        for (const auto& [px, py] : pairs) {
          if (y < py || y >= py + 28 || x < px || x >= px + 36) continue;
          if (y == py || y == py + 27 || x == px || x == px + 12 || x == px + 23 || x == px + 35) return 1;
          w = x < px + 24 ? kRed : kGreen;
        }
        return blocked(kPatterned, x, y) ? kBlack : w;
      };
      int wrong = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const unsigned w = want(x, y), got = shown[size_t(y) * kW + size_t(x)];
          if (w != 1 && got != w && wrong++ < 4)
            ADD_FAILURE() << "at " << x << ", " << y << " " << renderertest::hex(got) << " where "
                          << renderertest::hex(w) << " belongs";
        }
      EXPECT_EQ(wrong, 0) << "pixels unlike the masked draws";
      ASSERT_EQ(SetDrawTarget(-2), 0);
      EXPECT_EQ(FlipScreen(), 0);
      if (round == 1) first = recreation::alive();
    }
    const recreation::Alive last = recreation::alive();
    EXPECT_EQ(last, first) << recreation::describe(first) << " after two rounds, " << recreation::describe(last)
                           << " after four more";
    SubHandle(canvas);
    DeleteMaskScreen();
    GraphicsDeviceCapsData.maxTextureSize = GraphicsDeviceCapsData.maxTextureWidth =
        GraphicsDeviceCapsData.maxTextureHeight = largest;
    TerminateLibrary();
  }
}

}  // namespace
}  // namespace d3d11test
