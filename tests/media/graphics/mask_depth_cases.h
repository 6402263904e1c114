// Depth under the mask, a case both hardware back ends' tests run: a near quad and a far
// quad drawn through the 3D Z buffer, each in the brackets of a front draw, with the mask
// in use for the near one and in use or not for the far one. Near must stay over far on
// the screen and on canvases however large the mask screen has grown (a canvas larger
// than the screen's power of two, a large mask), on a multisampled screen and on canvases
// with depth buffers of their own; and again after the device is made again every way a
// game meets that.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_types.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/mask.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/render_state.h"
#include "platform/gpu/journal.h"
#include "platform/gpu/profile.h"
#include "tests/media/graphics/hardware_draw_cases.h"
#include "tests/media/graphics/mask_cases.h"
#include "tests/media/graphics/renderers/recreation_cases.h"

namespace maskdepth {

using namespace ZaDod;
using namespace renderertest;
using namespace hwcases;

// A flat quad over the target's pixels [x1, x2) x [y1, y2) at depth z / 10 through the
// identity camera, in the brackets of a front draw (which act only while masking).
inline void quad(int width, int height, int x1, int y1, int x2, int y2, float z, uint32_t argb) {
    auto cx = [&](int x) { return float(x) / (float(width) / 2) - 1.0f; };
    auto cy = [&](int y) { return 1.0f - float(y) / (float(height) / 2); };
    std::vector<Vertex3D> v = flatQuad(cx(x1), cy(y2), cx(x2), cy(y1), z);
    for (Vertex3D& x : v) x.diffuse = argb;
    const ImageRect r{x1, y1, x2, y2};
    BeginMaskDraw(&r);
    drawMesh3D(v, -1);
    EndMaskDraw(&r);
}

// A draw target of the case: the screen (handle -2), or a canvas of its own.
struct Target {
    const char* name;
    int width, height;
    bool ownDepth;
};

inline int makeTarget(const Target& t) {
    if (t.width == kW && t.height == kH && !t.ownDepth) return -2;
    if (!t.ownDepth) return MakeDrawableGraph(t.width, t.height, 0);
    SetupGraphParam param{};
    InitSetupGraphParamDrawable(&param, 32, 0);
    param.depthBuffer = 1;
    return MakeGraphFromParam(&param, t.width, t.height, 0, 0, 0, 0);
}

// Near (red, mask in use) then far (green, through the mask when `farMasked`) over part of
// it, near the target's right and bottom edges (beyond the screen's size on larger
// canvases): red where they overlap, green beside, black outside. The mask is open (every
// mask byte 0), so the mask itself lets everything through.
inline void nearOverFar(const Target& t, int handle, bool farMasked) {
    SCOPED_TRACE(std::string(t.name) + (farMasked ? ", far through the mask" : ", far without the mask"));
    ASSERT_EQ(SetDrawTarget(handle), 0);
    identityCamera();
    ClearDrawTarget(nullptr);
    const int x = t.width - 60, y1 = t.height - 40, y2 = t.height - 2;
    ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
    SetUseZBuffer3D(1);
    quad(t.width, t.height, x, y1, x + 30, y2, 3.0f, 0xFFFF0000u);
    if (!farMasked) {
        ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
    }
    quad(t.width, t.height, x + 15, y1, x + 45, y2, 7.0f, 0xFF00FF00u);
    SetUseZBuffer3D(0);
    ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
    EXPECT_EQ(pixelAt(x + 5, y1 + 4), rgb(255, 0, 0));
    EXPECT_EQ(pixelAt(x + 20, y1 + 4), rgb(255, 0, 0)) << "the far quad shows over the near one";
    EXPECT_EQ(pixelAt(x + 40, y1 + 4), rgb(0, 255, 0));
    EXPECT_EQ(pixelAt(x + 50, y1 + 4), rgb(0, 0, 0));
    ASSERT_EQ(SetDrawTarget(-2), 0);
}

// How the mask screen came to be as large as it is before the draws.
enum Growth { kScreenMask, kWideCanvasMade, kLargeMask };
inline const char* const kGrowthNames[] = {"a screen-sized mask", "after a 1024 x 600 canvas was drawn to",
                                           "after a 1100 x 600 mask"};

inline void growMask(Growth g) {
    ASSERT_EQ(CreateMaskScreen(1, kW, kH), 0);
    if (g == kWideCanvasMade) {
        // Only made the draw target once, with the mask off: the mask grows with it.
        const int wide = MakeDrawableGraph(1024, 600, 0);
        ASSERT_GE(wide, 0);
        ASSERT_EQ(SetDrawTarget(wide), 0);
        ASSERT_EQ(SetDrawTarget(-2), 0);
        SubHandle(wide);
    } else if (g == kLargeMask) {
        ASSERT_EQ(CreateMaskScreen(1, 1100, 600), 0);
    }
}

// Every target of the list, near over far with the far quad through the mask and (where
// the far draw shares the near draw's depth buffer) without it; then again after each way
// the device is made again.
inline void everyTargetThroughEveryLoss(Renderer r, const std::vector<Target>& targets, bool farUnmasked) {
    std::vector<int> handles;
    for (const Target& t : targets) {
        handles.push_back(makeTarget(t));
        ASSERT_NE(handles.back(), -1) << t.name;
    }
    for (int round = 0; round <= recreation::kLosses; ++round) {
        SCOPED_TRACE(round == 0 ? "before any re-creation" : recreation::kLossNames[round - 1]);
        if (round > 0) recreation::loseDevice(r, recreation::Loss(round - 1));
        for (size_t i = 0; i < targets.size(); ++i) {
            nearOverFar(targets[i], handles[i], true);
            if (farUnmasked) nearOverFar(targets[i], handles[i], false);
        }
    }
    for (int h : handles)
        if (h >= 0) SubHandle(h);
}

// The whole case on one back end, started by `start(samples)` (true when it came up).
template <class Start>
void run(Renderer r, Start start) {
    const std::vector<Target> shared = {{"screen", kW, kH, false}, {"canvas", 320, 240, false}};
    const std::vector<Target> own = {{"canvas with its own depth", 320, 240, true},
                                     {"1100 x 600 canvas with its own depth", 1100, 600, true}};
    for (Growth g : {kScreenMask, kWideCanvasMade, kLargeMask}) {
        SCOPED_TRACE(kGrowthNames[g]);
        ASSERT_TRUE(start(0));
        growMask(g);
        everyTargetThroughEveryLoss(r, shared, true);
        everyTargetThroughEveryLoss(r, own, true);
        DeleteMaskScreen();
        TerminateLibrary();
    }
    // A multisampled screen: 3D under the mask keeps its depth from draw to draw.
    SCOPED_TRACE("4-sample screen");
    ASSERT_TRUE(start(4));
    ASSERT_EQ(GraphicsSys.screenMultiSampleCount, 4);
    growMask(kScreenMask);
    everyTargetThroughEveryLoss(r, {{"screen", kW, kH, false}}, false);
    everyTargetThroughEveryLoss(r, own, true);
    DeleteMaskScreen();
    TerminateLibrary();
    GraphicsSys.screenMultiSampleCount = GraphicsSys.screenMultiSampleQuality = 0;
}

// A screen fitted to the depth buffer that cannot be made (the GPU out of memory, its
// creation call `failing` refused): logged with its size, and masked draws still land
// through the mask as they would without depth. Started by `start(0)`.
template <class Start>
void fittedScreenRefused(Start start, const char* failing) {
    ASSERT_TRUE(start(0));
    // Larger than the screen's depth buffer on both back ends.
    ASSERT_EQ(CreateMaskScreen(1, 1100, 600), 0);
    maskcases::checkerboard();
    plat::gpu::resetJournal();
    plat::gpu::Profile p = plat::gpu::currentProfile();
    p.failOnCall[failing] = 1;
    plat::gpu::setProfile(p);
    ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
    plat::gpu::resetProfile();
    EXPECT_TRUE(halvorine_test::LogCapture::contains(u"マスク用スクリーンテクスチャの作成に失敗しました"));
    ClearDrawTarget(nullptr);
    DrawBox(100, 100, 140, 140, PackScreenColor(200, 50, 30), 1);
    ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
    // Cell (12, 12) is open, cell (12, 13) blocked.
    EXPECT_EQ(pixelAt(100, 100), rgb(200, 50, 30));
    EXPECT_EQ(pixelAt(100, 108), rgb(0, 0, 0));
    DeleteMaskScreen();
    TerminateLibrary();
}

}  // namespace maskdepth
