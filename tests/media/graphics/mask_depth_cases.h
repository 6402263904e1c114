// Depth under the mask, a case both hardware back ends' tests run: a near quad and a far
// quad drawn through the 3D Z buffer, each in the brackets of a front draw, with the mask
// in use for the near one and in use or not for the far one. Near must stay over far on
// the screen and on canvases however large the mask screen has grown (a canvas larger
// than the screen's power of two, a large mask), on a multisampled screen and on canvases
// with depth buffers of their own; and again after the device is made again every way a
// game meets that.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/gpu/face_com.h"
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

// A draw target of the case: the screen (handle -2), or a canvas of its own (of `samples`
// samples a pixel when more than 1).
struct Target {
    const char* name;
    int width, height;
    bool ownDepth;
    int samples = 0;
};

inline int makeTarget(const Target& t) {
    if (t.width == kW && t.height == kH && !t.ownDepth && t.samples == 0) return -2;
    SetupGraphParam param{};
    InitSetupGraphParamDrawable(&param, 32, 0);
    param.depthBuffer = t.ownDepth ? 1 : 0;
    param.multiSampleCount = t.samples;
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

// A clear between a near and a far quad: of a rectangle beside both, of a rectangle over
// the right half of the near one, or of the whole target.
enum ClearKind { kRectBeside, kRectOverNear, kWholeClear, kClearKinds };
inline const char* const kClearNames[] = {"a rectangle cleared beside", "a rectangle cleared over the near quad",
                                          "the whole target cleared"};
// The mask while both quads are drawn: not in use, in use and open, or in use with the
// checkerboard's odd cells blocked.
enum MaskUse { kMaskOff, kMaskOpen, kMaskPatterned, kMaskUses };
inline const char* const kMaskUseNames[] = {"mask off", "mask open", "mask patterned"};

inline void fillMask(MaskUse use) {
    if (use == kMaskPatterned) {
        maskcases::checkerboard();
        return;
    }
    int pitch = 0, width = 0, height = 0;
    uint8_t* mask = GetMaskBuffer(&pitch, &width, &height);
    ASSERT_NE(mask, nullptr);
    for (int y = 0; y < height; ++y) std::fill_n(mask + size_t(y) * size_t(pitch), width, uint8_t(0));
}

// Near (red) over [x, x + 60), the clear, then far (green) over [x + 15, x + 75), on a band
// by the target's right and bottom edges: the clear empties colour and depth where it
// reaches and nowhere else, so the near quad stays in front wherever it is left.
inline void nearClearFar(const Target& t, int handle, ClearKind clear, MaskUse use) {
    SCOPED_TRACE(std::string(t.name) + ", " + kClearNames[clear] + ", " + kMaskUseNames[use]);
    ASSERT_EQ(SetDrawTarget(handle), 0);
    identityCamera();
    ClearDrawTarget(nullptr);
    fillMask(use);
    const int x = t.width - 100, y1 = t.height - 40, y2 = t.height - 2;
    ASSERT_EQ(SetUseMaskScreenFlag(use != kMaskOff), 0);
    SetUseZBuffer3D(1);
    quad(t.width, t.height, x, y1, x + 60, y2, 3.0f, 0xFFFF0000u);
    const ImageRect rects[2] = {{x - 40, y1 - 4, x - 10, y2}, {x + 30, y1 - 4, x + 60, y2}};
    ClearDrawTarget(clear == kWholeClear ? nullptr : &rects[clear]);
    quad(t.width, t.height, x + 15, y1, x + 75, y2, 7.0f, 0xFF00FF00u);
    SetUseZBuffer3D(0);
    ASSERT_EQ(SetUseMaskScreenFlag(0), 0);
    // Columns inside each part of the band, two rows.
    const int left = x - 30, top = y1 + 4, right = x + 81, bottom = y2 - 5;
    const std::vector<unsigned> band = maskcases::targetPixels(left, top, right, bottom);
    ASSERT_EQ(band.size(), size_t(right - left) * size_t(bottom - top));
    for (const int py : {top, bottom - 1})
        for (const int dx : {-30, -20, 5, 12, 20, 27, 35, 50, 57, 65, 72, 80}) {
            const int px = x + dx;
            unsigned want = rgb(0, 0, 0);
            const bool nearLeft = dx < 60 && clear != kWholeClear && !(clear == kRectOverNear && dx >= 30);
            if (use == kMaskPatterned && ((px / 8 + py / 8) & 1)) want = rgb(0, 0, 0);
            else if (dx >= 0 && nearLeft) want = rgb(255, 0, 0);
            else if (dx >= 15 && dx < 75) want = rgb(0, 255, 0);
            EXPECT_EQ(band[size_t(py - top) * size_t(right - left) + size_t(px - left)], want)
                << "at " << px << ", " << py;
        }
    ASSERT_EQ(SetDrawTarget(-2), 0);
}

// Clears between near and far quads on screens of 1 and 4 samples a pixel and on canvases
// with depth (single and multisampled, with depth of their own or the screen's), all
// drawn to in turn in each round, the mask grown first, through every kind of device
// re-creation: wherever a target has depth the near quad stays over the far one outside
// what was cleared.
template <class Start>
void clearsBetween(Renderer r, Start start) {
    for (const int samples : {0, 4}) {
        SCOPED_TRACE(testing::Message() << samples << "-sample screen");
        std::vector<Target> targets = {{"screen", kW, kH, false},
                                       {"canvas with its own depth", 320, 240, true},
                                       {"4-sample canvas with its own depth", 320, 240, true, 4},
                                       {"1100 x 600 4-sample canvas with its own depth", 1100, 600, true, 4}};
        if (samples == 0) targets.push_back({"canvas", 320, 240, false});
        for (Growth g : {kScreenMask, kLargeMask}) {
            SCOPED_TRACE(kGrowthNames[g]);
            ASSERT_TRUE(start(samples));
            growMask(g);
            std::vector<int> handles;
            for (const Target& t : targets) {
                handles.push_back(makeTarget(t));
                ASSERT_NE(handles.back(), -1) << t.name;
            }
            for (int round = 0; round <= recreation::kLosses; ++round) {
                SCOPED_TRACE(round == 0 ? "before any re-creation" : recreation::kLossNames[round - 1]);
                if (round > 0) recreation::loseDevice(r, recreation::Loss(round - 1));
                for (int clear = 0; clear < kClearKinds; ++clear)
                    for (int use = 0; use < kMaskUses; ++use)
                        for (size_t i = 0; i < targets.size(); ++i)
                            nearClearFar(targets[i], handles[i], ClearKind(clear), MaskUse(use));
            }
            for (int h : handles)
                if (h >= 0) SubHandle(h);
            DeleteMaskScreen();
            TerminateLibrary();
        }
    }
    GraphicsSys.screenMultiSampleCount = GraphicsSys.screenMultiSampleQuality = 0;
}

// The device objects alive stay as many over 40 rounds of clears and masked 3D on a
// multisampled screen and multisampled canvases drawn in turn, one of them made and
// deleted in each round, each round a frame.
template <class Start>
void objectsFlat(Start start) {
    ASSERT_TRUE(start(4));
    growMask(kScreenMask);
    const std::vector<Target> targets = {{"screen", kW, kH, false},
                                         {"4-sample canvas with its own depth", 320, 240, true, 4},
                                         {"1100 x 600 4-sample canvas with its own depth", 1100, 600, true, 4}};
    std::vector<int> handles;
    for (const Target& t : targets) handles.push_back(makeTarget(t));
    long after = 0;
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < targets.size(); ++i)
            nearClearFar(targets[i], handles[i], ClearKind(round % kClearKinds), MaskUse(round / kClearKinds % kMaskUses));
        // A canvas made for the round and gone after it takes its objects with it.
        const Target fresh{"4-sample canvas of the round", 200, 150, true, 4};
        const int made = makeTarget(fresh);
        nearClearFar(fresh, made, ClearKind(round % kClearKinds), kMaskOpen);
        SubHandle(made);
        // Rounds are frames of their own.
        ASSERT_EQ(FlipScreen(), 0);
        // Every kind of clear under every use of the mask has been met once.
        if (round == kClearKinds * kMaskUses - 1) after = plat::gpu::LiveComObjectsForTest();
    }
    EXPECT_EQ(plat::gpu::LiveComObjectsForTest(), after);
    for (int h : handles) SubHandle(h);
    DeleteMaskScreen();
    TerminateLibrary();
    GraphicsSys.screenMultiSampleCount = GraphicsSys.screenMultiSampleQuality = 0;
}

}  // namespace maskdepth
