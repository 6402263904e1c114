// Thick lines of thickness 2 to 9 in every direction and every blend mode light the same
// pixels through the software renderer, Direct3D 9 and Direct3D 11, on the screen and on
// a canvas.
#include <gtest/gtest.h>

#include "media/graphics/d3d11/d3d11_state.h"
#include "media/graphics/d3d9/d3d9_state.h"
#include "media/graphics/draw.h"
#include "media/graphics/render_settings.h"
#include "platform/gpu/journal.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace thickline {

using namespace renderertest;

// Cells of 80 x 60: one column a direction, one row a thickness from 2 to 9; the compass
// directions, or the same turned by about 18 degrees.
constexpr int kDirections[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

void lines(bool turned) {
    const unsigned red = colour(255, 0, 0);
    for (int t = 2; t <= 9; ++t)
        for (int d = 0; d < 8; ++d) {
            const int x = d * 80 + 40, y = (t - 2) * 60 + 30;
            const int ux = kDirections[d][0], uy = kDirections[d][1];
            const int dx = turned ? (3 * ux - uy) * 6 : ux * 20, dy = turned ? (ux + 3 * uy) * 6 : uy * 20;
            EXPECT_EQ(DrawLine(x - dx, y - dy, x + dx, y + dy, red, t), 0);
        }
}

class ThickLines : public RendererTest {};

// A run of slanted thick lines under one blend stays queued in the device's vertex batch,
// two triangles a line, and goes out as one draw; a new blend mode sends the run before it
// on its own. The lines of the run differ in colour, which the vertices carry.
TEST_F(ThickLines, ARunUnderOneBlendIsOneDeviceDraw) {
    constexpr int kRun = 40;
    for (const Renderer r : {kD3D9, kD3D11}) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        // What is queued: pending vertices, and whether they are a triangle list.
        const auto queued = [r] { return r == kD3D9 ? D3D9Batch.pending : D3D11Batch.pending; };
        const auto asList = [r] {
            return r == kD3D9 ? D3D9Batch.primitive == plat::gpu::D3DPT_TRIANGLELIST
                              : D3D11Batch.topology == plat::gpu::D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        };
        const auto flush = [r] {
            if (r == kD3D9) Graphics_D3D9_FlushVertexBatch(0);
            else Graphics_D3D11_FlushVertexBatch(-1, 0);
        };
        const auto run = [](int mode) {
            SetDrawBlendMode(mode, 160);
            for (int i = 0; i < kRun; ++i) {
                const int x = 20 + (i % 10) * 60, y = 30 + (i / 10) * 100;
                ASSERT_EQ(DrawLine(x, y, x + 37, y + 23 - (i % 3) * 20, colour(200, 40 + i * 5, 90), 2 + i % 8), 0);
            }
        };
        flush();
        plat::gpu::resetJournal();
        run(0);
        EXPECT_EQ(queued(), kRun * 6);
        EXPECT_TRUE(asList());
        run(1);
        EXPECT_EQ(queued(), kRun * 6);
        flush();
        EXPECT_EQ(queued(), 0);
        if (r == kD3D9) {
            EXPECT_EQ(plat::gpu::callCount("d3d9.DrawPrimitiveUP"), 2);
        }
        TerminateLibrary();
    }
}

// Every blend mode at half with a bright colour (where a pixel drawn twice would show)
// over a backdrop, on the screen; opaque and blended on a canvas too. Each renderer draws
// every scene in one session.
TEST_F(ThickLines, EveryDirectionThicknessAndBlendModeLightsTheSamePixels) {
    struct Scene {
        bool canvas;
        int mode;  // -1: opaque
        bool turned;
    };
    std::vector<Scene> scenes;
    for (const bool turned : {false, true}) {
        for (const Scene s : {Scene{false, -1, turned}, Scene{true, -1, turned}, Scene{true, 1, turned}})
            scenes.push_back(s);
        for (int mode = 0; mode <= 22; ++mode) scenes.push_back({false, mode, turned});
    }
    std::vector<std::vector<Frame>> frames(scenes.size());
    for (int r = 0; r < kRenderers; ++r) {
        ASSERT_TRUE(start(Renderer(r))) << kNames[r];
        const int canvas = MakeDrawableGraph(kW, kH, 0);
        ASSERT_GE(canvas, 0);
        for (size_t i = 0; i < scenes.size(); ++i) {
            ASSERT_EQ(SetDrawTarget(scenes[i].canvas ? canvas : -2), 0);
            SetDrawBlendMode(0, 255);
            SetDrawBright(255, 255, 255);
            SetBackgroundColor(40, 90, 160);
            ClearDrawTarget(nullptr);
            if (scenes[i].mode >= 0) {
                SetDrawBlendMode(scenes[i].mode, 128);
                SetDrawBright(255, 128, 255);
            }
            lines(scenes[i].turned);
            frames[i].push_back(capture());
        }
        SetDrawTarget(-2);
        TerminateLibrary();
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i].canvas ? "canvas" : "screen");
        SCOPED_TRACE(testing::Message() << "mode " << scenes[i].mode << (scenes[i].turned ? " turned" : ""));
        // The devices' blend arithmetic may round a channel one step the other way; a pixel
        // one renderer lights and another leaves differs by far more.
        expectWithin("thick lines", frames[i], [](int, int) { return 1; });
    }
}

}  // namespace thickline
