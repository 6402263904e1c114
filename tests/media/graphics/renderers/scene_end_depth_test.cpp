// 2D draws after a step that ends the device's scene (a draw-area change, a masked draw,
// a switch of draw target, a read-back) keep their own depth settings, on the screen and
// on a canvas: with only the 3D Z buffer on, a far 3D quad drawn over them afterwards
// covers every one; with the 2D Z buffer on as well, every one stays in front. The 2D
// draws light the same pixels on all three renderers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"
#include "media/graphics/mask.h"
#include "media/graphics/render_settings.h"
#include "tests/media/graphics/hardware_draw_cases.h"
#include "tests/media/graphics/mask_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace sceneenddepth {

using namespace renderertest;
using namespace hwcases;

constexpr int kCell = 60, kColumns = 5;
constexpr unsigned kBlue = 0x0000FF, kGreen = 0x00FF00;

struct Kind {
    const char* name;
    std::function<void(int x, int y)> draw;  // inside the 50 x 50 cell at (x, y)
};

std::vector<Kind> kinds(int picture, int font) {
    const unsigned c = colour(0, 0, 255);
    return {
        {"filled box", [=](int x, int y) { DrawBox(x, y, x + 40, y + 30, c, 1); }},
        {"box outline", [=](int x, int y) { DrawBox(x, y, x + 40, y + 30, c, 0); }},
        {"filled circle", [=](int x, int y) { DrawCircle(x + 20, y + 20, 15, c, 1, 1); }},
        {"circle", [=](int x, int y) { DrawCircle(x + 20, y + 20, 15, c, 0, 1); }},
        {"thick circle", [=](int x, int y) { DrawCircle(x + 20, y + 20, 15, c, 0, 4); }},
        {"filled oval", [=](int x, int y) { DrawOval(x + 20, y + 20, 18, 10, c, 1, 1); }},
        {"thick oval", [=](int x, int y) { DrawOval(x + 20, y + 20, 18, 10, c, 0, 3); }},
        {"line", [=](int x, int y) { DrawLine(x, y + 5, x + 40, y + 35, c, 1); }},
        {"thick line", [=](int x, int y) { DrawLine(x + 40, y, x, y + 40, c, 4); }},
        {"pixel", [=](int x, int y) { DrawPixel(x + 10, y + 10, c); }},
        {"filled triangle", [=](int x, int y) { DrawTriangle(x, y, x + 40, y + 10, x + 10, y + 40, c, 1); }},
        {"triangle", [=](int x, int y) { DrawTriangle(x, y, x + 40, y + 10, x + 10, y + 40, c, 0); }},
        {"graph", [=](int x, int y) { DrawGraph(x, y, picture, 0); }},
        {"text", [=](int x, int y) { DrawStringToHandle(x, y, "Hb", c, font); }},
    };
}

int cellX(size_t i) { return 5 + int(i % kColumns) * kCell; }
int cellY(size_t i) { return 5 + int(i / kColumns) * kCell; }

// A flat quad over the target's pixels [x1, x2) x [y1, y2) at depth z / 10.
void quadOver(int width, int height, int x1, int y1, int x2, int y2, float z, uint32_t argb) {
    identityCamera();
    SetUseZBuffer3D(1);
    auto cx = [&](int x) { return float(x) / (float(width) / 2) - 1.0f; };
    auto cy = [&](int y) { return 1.0f - float(y) / (float(height) / 2); };
    std::vector<Vertex3D> v = flatQuad(cx(x1), cy(y2), cx(x2), cy(y1), z);
    for (Vertex3D& x : v) x.diffuse = argb;
    drawMesh3D(v, -1);
}

// The steps after which the device begins a new scene; `other` is a target to switch to.
struct Step {
    const char* name;
    std::function<void(int width, int height, int self, int other)> run;
};
const Step kSteps[] = {
    {"draw area",
     [](int width, int height, int, int) { ASSERT_EQ(SetDrawArea(0, 0, width - 1, height), 0); }},
    {"masked draw",
     [](int width, int height, int, int) {
         ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
         DrawBox(width - 40, height - 40, width - 30, height - 30, colour(255, 0, 0), 1);
         ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
     }},
    {"target switch",
     [](int, int, int self, int other) {
         ASSERT_EQ(SetDrawTarget(other), 0);
         ASSERT_EQ(SetDrawTarget(self), 0);
     }},
    {"read-back",
     [](int, int, int, int) {
         BaseImage image{};
         const ImageRect one{0, 0, 1, 1};
         ASSERT_EQ(LockDrawTargetBuffer(&one, &image, -1, 0, 1), 0);
         UnlockDrawTargetBuffer();
     }},
};

unsigned count(const std::vector<unsigned>& pixels, int width, int x, int y, int w, int h, unsigned c) {
    unsigned n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += pixels[size_t(j) * size_t(width) + size_t(i)] == c;
    return n;
}

// Each renderer starts with the default settings: a 2D Z buffer left on by a failed case
// goes with the library.
class SceneEndDepth : public RendererTest {};

TEST_F(SceneEndDepth, TwoDDrawsAfterEveryStepKeepTheirOwnDepth) {
    struct Target {
        const char* name;
        int width, height;
    };
    const Target targets[] = {{"screen", kW, kH}, {"canvas", 320, 240}};
    // [renderer][target][step]: the cells' pixels, kind after kind, before the far quad.
    std::vector<unsigned> drawn[kRenderers][2][4];
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(Renderer(r)));
        const bool device = r != kSoftware;
        const int picture = makePicture(40, 30, false, [](int, int) { return 0xFF0000FFu; });
        const int font = CreateFontHandle(nullptr, 16, -1, 0, -1, -1, 0);
        ASSERT_GE(picture, 0);
        ASSERT_GE(font, 0);
        const std::vector<Kind> all = kinds(picture, font);
        const int canvas = MakeDrawableGraph(320, 240, 0), spare = MakeDrawableGraph(64, 64, 0);
        ASSERT_GE(canvas, 0);
        ASSERT_GE(spare, 0);
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE(targets[t].name);
            const int w = targets[t].width, h = targets[t].height, self = t == 0 ? -2 : canvas;
            for (int s = 0; s < 4; ++s) {
                SCOPED_TRACE(kSteps[s].name);
                for (int twoDDepth = 0; twoDDepth < (device ? 2 : 1); ++twoDDepth) {
                    SCOPED_TRACE(twoDDepth ? "2D Z buffer on" : "3D Z buffer only");
                    ASSERT_EQ(SetDrawTarget(self), 0);
                    ASSERT_EQ(CreateMaskScreen(1, w, h), 0);
                    ClearDrawTarget(nullptr);
                    set2DDepth(twoDDepth);
                    for (size_t k = 0; k < all.size(); ++k) {
                        if (device) quadOver(w, h, w - 20, h - 20, w - 5, h - 5, 3.0f, 0xFFFF0000u);
                        kSteps[s].run(w, h, self, spare);
                        all[k].draw(cellX(k), cellY(k));
                        ASSERT_EQ(SetDrawAreaFull(), 0);
                    }
                    set2DDepth(0);
                    SetUseZBuffer3D(0);
                    const std::vector<unsigned> before = maskcases::targetPixels(0, 0, w, h);
                    ASSERT_EQ(before.size(), size_t(w) * size_t(h));
                    std::vector<unsigned> cells;
                    for (size_t k = 0; k < all.size(); ++k) {
                        SCOPED_TRACE(all[k].name);
                        EXPECT_GT(count(before, w, cellX(k), cellY(k), 50, 50, kBlue), 0u);
                        for (int y = 0; y < 50; ++y)
                            for (int x = 0; x < 50; ++x)
                                cells.push_back(before[size_t(cellY(k) + y) * size_t(w) + size_t(cellX(k) + x)]);
                    }
                    if (!twoDDepth) drawn[r][t][s] = cells;
                    if (!device) continue;
                    quadOver(w, h, 0, 0, w, h, 7.0f, 0xFF00FF00u);
                    SetUseZBuffer3D(0);
                    const std::vector<unsigned> after = maskcases::targetPixels(0, 0, w, h);
                    ASSERT_EQ(after.size(), before.size());
                    for (size_t k = 0; k < all.size(); ++k) {
                        SCOPED_TRACE(all[k].name);
                        const unsigned shown = count(before, w, cellX(k), cellY(k), 50, 50, kBlue);
                        const unsigned left = count(after, w, cellX(k), cellY(k), 50, 50, kBlue);
                        // In front with the 2D Z buffer on; covered by the far quad without it.
                        EXPECT_EQ(left, twoDDepth ? shown : 0u);
                        EXPECT_EQ(count(after, w, cellX(k), cellY(k), 50, 50, kGreen), 2500u - left);
                    }
                }
            }
        }
        ASSERT_EQ(SetDrawTarget(-2), 0);
        TerminateLibrary();
    }
    // The same pixels on every renderer.
    for (int t = 0; t < 2; ++t)
        for (int s = 0; s < 4; ++s)
            for (int r = kD3D9; r < kRenderers; ++r) {
                const std::vector<unsigned>&a = drawn[kSoftware][t][s], &b = drawn[r][t][s];
                ASSERT_EQ(a.size(), b.size());
                int differ = 0;
                for (size_t i = 0; i < a.size(); ++i)
                    if (a[i] != b[i] && differ++ < 4)
                        ADD_FAILURE() << targets[t].name << ", " << kSteps[s].name << ", " << kNames[r] << ": "
                                      << kinds(-1, -1)[i / 2500].name << " at " << i % 50 << ", " << i % 2500 / 50
                                      << " software " << hex(a[i]) << ", " << hex(b[i]);
                EXPECT_EQ(differ, 0);
            }
}

}  // namespace sceneenddepth
