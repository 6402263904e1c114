// The mask on every kind of target, against the software renderer: draws of every kind,
// masked and unmasked, on the screen, on an ordinary canvas and on a canvas wider than a
// texture (drawn tile by tile, with a mask that grew to it), also after each way the
// device is made again while that canvas is the target.
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/mask.h"
#include "platform/gpu/d3d9/d3d9_switches.h"
#include "tests/media/graphics/renderers/recreation_cases.h"

namespace masktargets {

using namespace renderertest;
using namespace recreation;

// Wider than the largest texture: two tiles, the second from x = 16384.
constexpr int kWide = 17000, kWideHeight = 24;

// A band of the draw target, read through the renderer's read-back.
struct Band {
    int x, y, width, height;
};
std::vector<unsigned> readBand(const Band& b) {
    std::vector<unsigned> out(size_t(b.width) * size_t(b.height), 0xFFFFFFFFu);
    BaseImage image{};
    const ImageRect r{b.x, b.y, b.x + b.width, b.y + b.height};
    if (LockDrawTargetBuffer(&r, &image, -1, 0, 1) != 0) {
        ADD_FAILURE() << "the draw target cannot be read at " << b.x << ", " << b.y;
        return out;
    }
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            int cr = 0, cg = 0, cb = 0, ca = 0;
            GetBaseImagePixel(&image, x, y, &cr, &cg, &cb, &ca);
            out[size_t(y) * b.width + x] = rgb(cr, cg, cb);
        }
    UnlockDrawTargetBuffer();
    return out;
}

// Every pixel of `got` within 2 per channel of `want` (the software renderer's).
void expectBand(const char* what, const Band& b, const std::vector<unsigned>& want, const std::vector<unsigned>& got) {
    ASSERT_EQ(want.size(), got.size());
    int above = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (distance(want[i], got[i]) <= 2) continue;
        if (above++ < 6)
            ADD_FAILURE() << what << ": at " << b.x + int(i % size_t(b.width)) << ", " << b.y + int(i / size_t(b.width))
                          << " software " << hex(want[i]) << ", here " << hex(got[i]);
    }
    EXPECT_EQ(above, 0) << what << ": pixels further than 2 from software";
}

// Mask bytes over the whole mask: from x = `from` on, a pattern of cells 3 wide and 4 high
// that blocks every other cell; before it 0 (open).
void paintMask(int from) {
    int pitch = 0, width = 0, height = 0;
    uint8_t* mask = GetMaskBuffer(&pitch, &width, &height);
    ASSERT_NE(mask, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask[size_t(y) * pitch + x] = x >= from && ((x / 3 + y / 4) & 1) ? 200 : 0;
}

int picture() {
    return makePicture(24, 12, false, [](int x, int y) { return 0xFF000000u | rgb(40 + x * 8, 200 - y * 10, 90); });
}

// Something of every kind at x: a box, an outline, a line, a triangle, a circle, a pixel and
// a picture, through the mask while it is on.
void drawKinds(int x, int top, int pic) {
    DrawBox(x, top + 1, x + 40, top + 11, colour(200, 40, 30), 1);
    DrawBox(x + 44, top + 2, x + 70, top + 20, colour(30, 200, 60), 0);
    DrawLine(x + 72, top + 1, x + 110, top + 19, colour(250, 250, 40));
    DrawTriangle(x + 112, top + 2, x + 140, top + 4, x + 118, top + 20, colour(60, 90, 250), 1);
    DrawCircle(x + 155, top + 11, 8, colour(240, 120, 200), 1);
    DrawPixel(x + 170, top + 5, colour(255, 255, 255));
    DrawGraph(x + 176, top + 6, pic, 0);
}

// The scene on the current target of `width` x `height`: cleared, a masked row of every
// kind at each x, then an unmasked box, and masking left on.
void maskedScene(const std::vector<int>& xs, int top, int pic) {
    ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
    SetBackgroundColor(20, 60, 110);
    ClearDrawTarget(nullptr);
    DrawBox(xs[0], top + 14, xs[0] + 30, top + 18, colour(255, 160, 0), 1);
    ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
    for (int x : xs) drawKinds(x, top, pic);
    ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
    DrawBox(xs[0] + 50, top + 14, xs[0] + 80, top + 18, colour(255, 160, 0), 1);
    ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
}

// Where the wide scene draws: the first tile, across the tiles' seam, and the far end.
const std::vector<int> kWideXs = {10, 16300, 16790};
const std::vector<Band> kWideBands = {
    {0, 0, 220, kWideHeight}, {16290, 0, 220, kWideHeight}, {16780, 0, 220, kWideHeight}};

// The screen with a mask, then the wide canvas as the target (the mask grows to it, its
// new bytes 0) with stripes from x = 16000 on; the scene drawn there.
int wideCanvas() {
    EXPECT_EQ(CreateMaskScreen(1, kW, kH), 0);
    paintMask(0);
    const int wide = MakeDrawableGraph(kWide, kWideHeight, 0);
    EXPECT_GE(wide, 0);
    EXPECT_EQ(SetUseMaskScreenFlag(1), 0);
    EXPECT_EQ(SetDrawTarget(wide), 0);
    int width = 0, height = 0;
    EXPECT_NE(GetMaskBuffer(nullptr, &width, &height), nullptr);
    EXPECT_EQ(width, kWide);
    EXPECT_EQ(height, kH);
    // The old bytes stay where they were: the first tile's scene is masked by them.
    paintMask(16000);
    int pitch = 0;
    uint8_t* mask = GetMaskBuffer(&pitch, &width, &height);
    for (int y = 0; y < height && mask != nullptr; ++y)
        for (int x = 0; x < kW; ++x) mask[size_t(y) * pitch + x] = ((x / 3 + y / 4) & 1) ? 200 : 0;
    return wide;
}

std::vector<std::vector<unsigned>> readWide() {
    std::vector<std::vector<unsigned>> bands;
    for (const Band& b : kWideBands) bands.push_back(readBand(b));
    return bands;
}

class MaskTargets : public RendererTest {};

// Every kind of draw through the mask on the screen, on a canvas of ordinary size and on
// a canvas wider than a texture, unmasked draws before and after: the same pixels on every
// renderer.
TEST_F(MaskTargets, EveryKindOfDrawIsMaskedAlikeOnEveryTarget) {
    std::vector<std::vector<unsigned>> want;
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(Renderer(r)));
        const int pic = picture();
        ASSERT_GE(pic, 0);
        std::vector<std::vector<unsigned>> got;
        // The screen, then a canvas, under the same mask.
        ASSERT_EQ(CreateMaskScreen(1, kW, kH), 0);
        paintMask(100);
        ASSERT_NO_FATAL_FAILURE(maskedScene({20, 300}, 200, pic));
        got.push_back(readBand({0, 200, kW, 24}));
        const int canvas = MakeDrawableGraph(600, 40, 0);
        ASSERT_GE(canvas, 0);
        ASSERT_EQ(SetDrawTarget(canvas), 0);
        ASSERT_NO_FATAL_FAILURE(maskedScene({20, 300}, 10, pic));
        got.push_back(readBand({0, 10, 600, 24}));
        ASSERT_EQ(SetDrawTarget(-2), 0);
        ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
        DeleteMaskScreen();
        // The wide canvas.
        const int wide = wideCanvas();
        ASSERT_NO_FATAL_FAILURE(maskedScene(kWideXs, 0, pic));
        for (std::vector<unsigned>& band : readWide()) got.push_back(std::move(band));
        // Reversed, across the first seam of the narrower tiles.
        ASSERT_NO_FATAL_FAILURE(paintMask(0));
        SetMaskReverseFlag(1);
        drawKinds(8150, 0, pic);
        SetMaskReverseFlag(0);
        got.push_back(readBand({8140, 0, 220, kWideHeight}));
        // Back on the screen the mask still works there, and on a canvas of one texture
        // wider than the screen, which the mask (already as wide) does not grow for.
        ASSERT_EQ(SetDrawTarget(-2), 0);
        ASSERT_NO_FATAL_FAILURE(maskedScene({20, 300}, 100, pic));
        got.push_back(readBand({0, 100, kW, 24}));
        ASSERT_NO_FATAL_FAILURE(paintMask(0));
        const int broad = MakeDrawableGraph(3000, 40, 0);
        ASSERT_GE(broad, 0);
        ASSERT_EQ(SetDrawTarget(broad), 0);
        ASSERT_NO_FATAL_FAILURE(maskedScene({20, 2700}, 10, pic));
        got.push_back(readBand({2690, 10, 300, 24}));
        ASSERT_EQ(SetDrawTarget(-2), 0);
        SubHandle(broad);
        SubHandle(wide);
        if (r == kSoftware) {
            want = got;
        } else {
            const char* const names[] = {"screen",    "canvas",        "wide, first tile", "wide, seam",
                                         "wide, end", "wide reversed", "screen after",     "broad canvas"};
            const Band bands[] = {{0, 200, kW, 24},
                                  {0, 10, 600, 24},
                                  kWideBands[0],
                                  kWideBands[1],
                                  kWideBands[2],
                                  {8140, 0, 220, kWideHeight},
                                  {0, 100, kW, 24},
                                  {2690, 10, 300, 24}};
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) expectBand(names[i], bands[i], want[i], got[i]);
        }
        TerminateLibrary();
    }
}

// The device made again while the wide canvas is the target and masking is on: the mask
// bytes survive and the masked scene drawn after it matches the software renderer's.
TEST_F(MaskTargets, AWideMaskSurvivesEveryKindOfRecreation) {
    ASSERT_TRUE(start(kSoftware));
    int pic = picture();
    int wide = wideCanvas();
    ASSERT_NO_FATAL_FAILURE(maskedScene(kWideXs, 0, pic));
    const std::vector<std::vector<unsigned>> want = readWide();
    SubHandle(wide);
    TerminateLibrary();
    for (Renderer r : {kD3D9, kD3D11})
        for (int loss = 0; loss < kLosses; ++loss) {
            SCOPED_TRACE(kNames[r]);
            SCOPED_TRACE(kLossNames[loss]);
            ASSERT_TRUE(start(r));
            pic = picture();
            wide = wideCanvas();
            ASSERT_NO_FATAL_FAILURE(loseDevice(r, Loss(loss)));
            ASSERT_EQ(GetDrawTarget(), wide);
            ASSERT_NO_FATAL_FAILURE(maskedScene(kWideXs, 0, pic));
            const std::vector<std::vector<unsigned>> got = readWide();
            for (size_t i = 0; i < got.size(); ++i) expectBand("after re-creation", kWideBands[i], want[i], got[i]);
            TerminateLibrary();
        }
}

}  // namespace masktargets
