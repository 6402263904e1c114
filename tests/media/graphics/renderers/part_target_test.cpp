// A part of a canvas as the draw target, through the software renderer, Direct3D 9 and
// Direct3D 11: every kind of 2D draw, a clear of the part and of a rectangle reaching
// past it, draws through a patterned mask, and pixel reads land at the part's place in
// the canvas, exactly as the same draws land in a graph of the part's size of its own, and
// the rest of the canvas keeps its pixels. Parts inside a canvas, at its corner, across
// and inside the tiles of a canvas cut into tiles, and of a multisampled canvas; with the
// hardware back ends, 3D near over far through the canvas's own depth buffer as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_types.h"
#include "media/graphics/mask.h"
#include "platform/gpu/face_com.h"
#include "tests/media/graphics/hardware_draw_cases.h"
#include "tests/media/graphics/mask_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace parttarget {

using namespace renderertest;

struct Case {
    const char* name;
    int width, height;  // the canvas
    int largest;        // the largest texture hardware graphs are cut by; 0: the device's own
    int samples;
    ImageRect part;     // left, top, width, height
};
constexpr Case kCases[] = {
    {"part inside a canvas", 600, 200, 0, 0, {150, 10, 320, 185}},
    {"part at a canvas's corner", 600, 200, 0, 0, {0, 0, 320, 185}},
    {"right half of a 600 x 40 canvas", 600, 40, 0, 0, {300, 0, 300, 40}},
    {"part across four tiles", 600, 560, 256, 0, {200, 200, 320, 185}},
    {"part inside a later tile", 600, 560, 256, 0, {262, 270, 240, 230}},
    {"part of a 4-sample canvas", 600, 200, 0, 4, {150, 10, 320, 185}},
};

void limitTextures(int largest) {
    GraphicsDeviceCapsData.maxTextureSize = largest;
    GraphicsDeviceCapsData.maxTextureWidth = largest;
    GraphicsDeviceCapsData.maxTextureHeight = largest;
}

int makeCanvas(int width, int height, int samples, bool depth) {
    SetupGraphParam param{};
    InitSetupGraphParamDrawable(&param, 32, 0);
    param.multiSampleCount = samples;
    param.depthBuffer = depth ? 1 : 0;
    return MakeGraphFromParam(&param, width, height, 0, 0, 0, 0);
}

// What a target of w x h shows after the scene, read once whole and, at a few places,
// pixel by pixel.
struct Shown {
    std::vector<unsigned> pixels;
    std::vector<unsigned> read;
};

constexpr int kReadAt[][2] = {{0, 0}, {30, 20}, {135, 65}, {300, 150}, {305, 175}};

Shown read(int w, int h) {
    Shown s;
    s.pixels = targetreadback::drawTargetRgb(w, h);
    for (const auto& [x, y] : kReadAt)
        if (x < w && y < h) s.read.push_back(GetDrawTargetPixel(x, y) & 0xFFFFFFu);
    return s;
}

// The scene on the current target of w x h: cleared green, every kind of 2D draw, a
// rectangle cleared that reaches past the right and bottom edges of a 320 x 185 target,
// and a box and a circle through a checkerboard mask.
Shown scene(int picture, int w, int h) {
    SetBackgroundColor(0, 64, 0);
    ClearDrawTarget(nullptr);
    drawEveryKind(picture, 10);
    SetBackgroundColor(90, 0, 90);
    const ImageRect beyond{290, 150, 340, 200};
    ClearDrawTarget(&beyond);
    EXPECT_EQ(CreateMaskScreen(1, w, h), 0);
    maskcases::checkerboard();
    EXPECT_EQ(SetUseMaskScreenFlag(1), 0);
    DrawBox(200, 110, 280, 170, colour(240, 200, 20), 1);
    DrawCircle(60, 150, 25, colour(20, 200, 240), 1);
    EXPECT_EQ(SetUseMaskScreenFlag(0), 0);
    DeleteMaskScreen();
    return read(w, h);
}

// One case on one renderer: the canvas as it stands after the scene drawn into its part,
// with what the part showed, and what a graph of the part's size shows after the scene.
struct Outcome {
    std::vector<unsigned> canvas;
    Shown part, own;
};

Outcome runCase(Renderer r, const Case& c) {
    Outcome o;
    const int largest = GraphicsDeviceCapsData.maxTextureSize;
    if (r != kSoftware && c.largest != 0) limitTextures(c.largest);
    const int picture = makePicture(16, 16, false, everyKindTexel);
    const int canvas = makeCanvas(c.width, c.height, c.samples, false);
    const int own = makeCanvas(c.part.right, c.part.bottom, c.samples, false);
    const int part = CreatePartGraph(canvas, c.part.left, c.part.top, c.part.right, c.part.bottom);
    EXPECT_GE(picture, 0);
    EXPECT_GE(canvas, 0);
    EXPECT_GE(own, 0);
    EXPECT_GE(part, 0);
    if (r != kSoftware && c.largest != 0) EXPECT_GT(GetGraphData(canvas)->orig->tileCount, 1);
    EXPECT_EQ(SetDrawTarget(canvas), 0);
    SetBackgroundColor(0, 0, 64);
    ClearDrawTarget(nullptr);
    EXPECT_EQ(SetDrawTarget(part), 0);
    o.part = scene(picture, c.part.right, c.part.bottom);
    EXPECT_EQ(SetDrawTarget(canvas), 0);
    o.canvas = targetreadback::drawTargetRgb(c.width, c.height);
    EXPECT_EQ(SetDrawTarget(own), 0);
    o.own = scene(picture, c.part.right, c.part.bottom);
    EXPECT_EQ(SetDrawTarget(-2), 0);
    for (int h : {part, own, canvas, picture}) SubHandle(h);
    limitTextures(largest);
    return o;
}

int differing(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

class PartTarget : public RendererTest {};

TEST_F(PartTarget, DrawsLandAtThePartsPlaceOnEveryRenderer) {
    std::vector<Outcome> outcomes[kRenderers];
    for (int r = 0; r < kRenderers; ++r) {
        ASSERT_TRUE(start(Renderer(r))) << kNames[r];
        for (const Case& c : kCases) outcomes[r].push_back(runCase(Renderer(r), c));
        TerminateLibrary();
    }
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        const int pw = c.part.right, ph = c.part.bottom;
        for (int r = 0; r < kRenderers; ++r) {
            SCOPED_TRACE(std::string(c.name) + " on " + kNames[r]);
            const Outcome& o = outcomes[r][i];
            ASSERT_EQ(o.canvas.size(), size_t(c.width) * size_t(c.height));
            ASSERT_EQ(o.own.pixels.size(), size_t(pw) * size_t(ph));
            EXPECT_EQ(differing(o.part.pixels, o.own.pixels), 0) << "read through the part";
            EXPECT_EQ(o.part.read, o.own.read) << "pixels read one by one";
            int inside = 0, outside = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const unsigned got = o.canvas[size_t(y) * size_t(c.width) + size_t(x)];
                    const int px = x - c.part.left, py = y - c.part.top;
                    if (px >= 0 && py >= 0 && px < pw && py < ph) {
                        if (got != o.own.pixels[size_t(py) * size_t(pw) + size_t(px)] && inside++ < 4)
                            ADD_FAILURE() << "canvas " << x << ", " << y << ": " << hex(got);
                    } else if (got != rgb(0, 0, 64) && outside++ < 4) {
                        ADD_FAILURE() << "outside the part at " << x << ", " << y << ": " << hex(got);
                    }
                }
            EXPECT_EQ(inside, 0) << "pixels of the part's place unlike the graph of its own";
            EXPECT_EQ(outside, 0) << "pixels changed outside the part";
            // The renderers part only where their own rasterising does.
            if (r != kSoftware)
                EXPECT_EQ(differing(o.canvas, outcomes[kSoftware][i].canvas),
                          differing(o.own.pixels, outcomes[kSoftware][i].own.pixels));
        }
    }
}

// 3D near over far through the canvas's own depth buffer, the far quad after a rectangle
// clear over part of the near one, on parts of canvases of one tile, of tiles and of 4
// samples, as on a graph of the part's size with a depth buffer of its own.
TEST_F(PartTarget, ThreeDimensionalDrawsTakeTheCanvasDepthAtThePartsPlace) {
    using namespace hwcases;
    for (const Renderer r : {kD3D9, kD3D11}) {
        ASSERT_TRUE(start(r)) << kNames[r];
        const int largest = GraphicsDeviceCapsData.maxTextureSize;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + " on " + kNames[r]);
            if (c.largest != 0) limitTextures(c.largest);
            const int canvas = makeCanvas(c.width, c.height, c.samples, true);
            const int own = makeCanvas(c.part.right, c.part.bottom, c.samples, true);
            const int part = CreatePartGraph(canvas, c.part.left, c.part.top, c.part.right, c.part.bottom);
            ASSERT_GE(part, 0);
            ASSERT_GE(own, 0);
            ASSERT_EQ(SetDrawTarget(canvas), 0);
            SetBackgroundColor(0, 0, 64);
            ClearDrawTarget(nullptr);
            std::vector<unsigned> shown[2];
            for (const int target : {part, own}) {
                ASSERT_EQ(SetDrawTarget(target), 0);
                identityCamera();
                SetBackgroundColor(0, 0, 0);
                ClearDrawTarget(nullptr);
                SetUseZBuffer3D(1);
                std::vector<Vertex3D> nearQuad = flatQuad(-0.8f, -0.6f, 0.2f, 0.6f, 3.0f);
                for (Vertex3D& v : nearQuad) v.diffuse = 0xFFFF0000u;
                drawMesh3D(nearQuad, -1);
                // Direct3D 11 empties the whole depth buffer with any clear.
                const ImageRect cleared{c.part.right / 4, 0, c.part.right / 3, c.part.bottom};
                if (r == kD3D9) ClearDrawTarget(&cleared);
                std::vector<Vertex3D> farQuad = flatQuad(-0.5f, -0.8f, 0.8f, 0.8f, 7.0f);
                for (Vertex3D& v : farQuad) v.diffuse = 0xFF00FF00u;
                drawMesh3D(farQuad, -1);
                SetUseZBuffer3D(0);
                shown[target == own] = targetreadback::drawTargetRgb(c.part.right, c.part.bottom);
            }
            EXPECT_EQ(differing(shown[0], shown[1]), 0);
            // Near in front where nothing was cleared, far inside the cleared rectangle.
            const int pw = c.part.right, ph = c.part.bottom;
            EXPECT_EQ(shown[0][size_t(ph / 2) * size_t(pw) + size_t(pw / 2)], rgb(255, 0, 0));
            EXPECT_EQ(shown[0][size_t(ph / 2) * size_t(pw) + size_t(pw * 3 / 10)],
                      r == kD3D9 ? rgb(0, 255, 0) : rgb(255, 0, 0));
            ASSERT_EQ(SetDrawTarget(canvas), 0);
            const std::vector<unsigned> all = targetreadback::drawTargetRgb(c.width, c.height);
            int outside = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const int px = x - c.part.left, py = y - c.part.top;
                    const bool in = px >= 0 && py >= 0 && px < pw && py < ph;
                    outside += !in && all[size_t(y) * size_t(c.width) + size_t(x)] != rgb(0, 0, 64);
                }
            EXPECT_EQ(outside, 0);
            ASSERT_EQ(SetDrawTarget(-2), 0);
            for (int h : {part, own, canvas}) SubHandle(h);
            limitTextures(largest);
        }
        TerminateLibrary();
    }
}

// The device objects alive stay as many over 40 rounds of draws, clears and masked draws
// into parts of canvases, the targets changing in between.
TEST_F(PartTarget, DeviceObjectsStayFlatOverRounds) {
    for (const Renderer r : {kD3D9, kD3D11}) {
        ASSERT_TRUE(start(r)) << kNames[r];
        const int picture = makePicture(16, 16, false, everyKindTexel);
        const int canvas = makeCanvas(600, 200, 0, true);
        const int parts[2] = {CreatePartGraph(canvas, 150, 10, 320, 185), CreatePartGraph(canvas, 20, 5, 320, 185)};
        long after = 0;
        for (int round = 0; round < 40; ++round) {
            ASSERT_EQ(SetDrawTarget(parts[round % 2]), 0);
            scene(picture, 320, 185);
            ASSERT_EQ(SetDrawTarget(-2), 0);
            if (round == 0) after = plat::gpu::LiveComObjectsForTest();
        }
        EXPECT_EQ(plat::gpu::LiveComObjectsForTest(), after) << kNames[r];
        for (int h : {parts[0], parts[1], canvas, picture}) SubHandle(h);
        TerminateLibrary();
    }
}

}  // namespace parttarget
