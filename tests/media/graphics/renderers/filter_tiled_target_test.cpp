// Graph filters and blends run while a canvas of several textures is the draw target, on
// both hardware back ends: every kind gives the bytes it gives with the screen as the
// target and answers 0, the canvas keeps what was drawn on it (no pass lands in any of
// its tiles), and it takes further draws on every tile. Canvases of one, two and three
// tiles along each axis at the device's own largest texture, and of two and three both
// ways with a smaller largest texture.
#include <algorithm>
#include <string>
#include <vector>

#include "media/base/handle.h"

#include "media/graphics/graph_types.h"
#include "tests/media/graphics/filter_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace filtertiled {

using namespace renderertest;

constexpr Renderer kDevices[] = {kD3D9, kD3D11};

struct Canvas {
    int width, height;
    int largest;  // the largest texture the graphs are cut by; 0: the device's own
};
constexpr Canvas kCanvases[] = {{600, 40, 0},   {17000, 40, 0}, {33000, 40, 0}, {40, 17000, 0},
                                {40, 33000, 0}, {300, 300, 256}, {600, 560, 256}};

void limitTextures(int largest) {
    GraphicsDeviceCapsData.maxTextureSize = largest;
    GraphicsDeviceCapsData.maxTextureWidth = largest;
    GraphicsDeviceCapsData.maxTextureHeight = largest;
}

std::vector<filtercases::Request> everyRequest() {
    std::vector<filtercases::Request> all = filtercases::filterTable();
    for (const filtercases::Request& r : filtercases::blendTable()) all.push_back(r);
    return all;
}

// The tiles' places in the canvas (left, top, right, bottom), within its size.
std::vector<ImageRect> tilesOf(int canvas, int width, int height) {
    std::vector<ImageRect> out;
    const GraphData* g = GetGraphData(canvas);
    if (g == nullptr || g->orig == nullptr) return out;
    for (int i = 0; i < g->orig->tileCount; ++i) {
        const GraphTextureTile& t = g->orig->tiles[i];
        out.push_back(ImageRect{t.x, t.y, std::min(t.x + t.usedWidth, width), std::min(t.y + t.usedHeight, height)});
    }
    return out;
}

unsigned targetPixel(int x, int y) { return GetDrawTargetPixel(x, y) & 0xFFFFFFu; }

class FilterWhileTiled : public RendererTest {};

TEST_F(FilterWhileTiled, EveryKindLeavesTheCanvasAndGivesWhatItGivesOnTheScreen) {
    const std::vector<filtercases::Request> table = everyRequest();
    const unsigned blue = rgb(0, 0, 64), red = rgb(255, 0, 0), green = rgb(0, 255, 0);
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        const int largest = GraphicsDeviceCapsData.maxTextureSize;
        const std::vector<std::vector<uint8_t>> onScreen = filtercases::runAll(table);
        ASSERT_EQ(onScreen.size(), table.size());
        for (const Canvas& c : kCanvases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " cut at " << c.largest);
            limitTextures(c.largest != 0 ? c.largest : largest);
            const int canvas = MakeDrawableGraph(c.width, c.height, 0);
            ASSERT_GE(canvas, 0);
            const std::vector<ImageRect> tiles = tilesOf(canvas, c.width, c.height);
            ASSERT_GE(tiles.size(), 1u);
            ASSERT_EQ(SetDrawTarget(canvas), 0);
            SetBackgroundColor(0, 0, 64);
            ClearDrawTarget(nullptr);
            // A red box at the far corner of every tile large enough, away from where a
            // pass would land (from the tile's top left).
            auto roomy = [](const ImageRect& t) { return t.right - t.left >= 24 && t.bottom - t.top >= 24; };
            for (const ImageRect& t : tiles)
                if (roomy(t)) DrawBox(t.right - 12, t.bottom - 12, t.right - 4, t.bottom - 4, colour(255, 0, 0), 1);

            const std::vector<std::vector<uint8_t>> onCanvas = filtercases::runAll(table);
            ASSERT_EQ(onCanvas.size(), table.size());
            for (size_t i = 0; i < table.size(); ++i) {
                size_t at = 0;
                EXPECT_EQ(filtercases::worstDifference(onScreen[i], onCanvas[i], &at), 0)
                    << table[i].name << " ratio " << table[i].ratio << ": byte " << at;
            }

            // The canvas is still the target and holds what was drawn on it.
            EXPECT_EQ(GetDrawTarget(), canvas);
            for (const ImageRect& t : tiles) {
                const int w = t.right - t.left, h = t.bottom - t.top;
                for (const auto& [x, y] : {std::pair{t.left, t.top}, std::pair{t.left + w / 3, t.top + h / 3},
                                           std::pair{t.left + std::min(63, w / 3), t.top}})
                    EXPECT_EQ(targetPixel(x, y), blue) << x << ", " << y;
                if (roomy(t)) EXPECT_EQ(targetPixel(t.right - 8, t.bottom - 8), red) << t.right << ", " << t.bottom;
            }
            // Further draws reach every tile, and a box across the first seam both sides.
            for (const ImageRect& t : tiles) {
                const int w = t.right - t.left, h = t.bottom - t.top;
                if (w < 4 || h < 4) continue;
                DrawBox(t.left + w / 4, t.top + h / 4, t.left + w / 2, t.top + h / 2, colour(0, 255, 0), 1);
                EXPECT_EQ(targetPixel(t.left + w / 4, t.top + h / 4), green) << t.left << ", " << t.top;
                EXPECT_EQ(targetPixel(t.left + w / 2, t.top + h / 4), blue) << t.left << ", " << t.top;
                EXPECT_EQ(targetPixel(t.left, t.top), blue) << t.left << ", " << t.top;
            }
            const ImageRect& first = tiles[0];
            const bool wide = first.right < c.width;
            const int sx = wide ? first.right : first.left + 2, sy = wide ? first.top + 2 : first.bottom;
            DrawBox(sx - 3, sy - 3, sx + 3, sy + 3, colour(255, 0, 0), 1);
            if (tiles.size() > 1) {
                EXPECT_EQ(targetPixel(sx - 1, sy - 1), red);
                EXPECT_EQ(targetPixel(sx, sy), red);
            }
            ASSERT_EQ(SetDrawTarget(-2), 0);
            SubHandle(canvas);
            limitTextures(largest);
        }
        TerminateLibrary();
    }
}

// Every kind of 2D draw on a canvas before and after a filter and a blend comes out as the
// same draws without them between, on a canvas of one tile and on one cut into tiles
// both ways.
TEST_F(FilterWhileTiled, EveryKindOfDrawBeforeAndAfterAFilterAsWithout) {
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        const int largest = GraphicsDeviceCapsData.maxTextureSize;
        for (const int cut : {0, 256}) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            limitTextures(cut != 0 ? cut : largest);
            const int canvas = MakeDrawableGraph(kW, kH, 0);
            ASSERT_GE(canvas, 0);
            const int tileCount = GetGraphData(canvas)->orig->tileCount;
            if (cut != 0) EXPECT_GE(tileCount, 6);
            else EXPECT_EQ(tileCount, 1);
            Frame frames[2];
            for (const bool filtered : {false, true}) {
                const int picture = makePicture(16, 16, false, everyKindTexel);
                const int scratch = makePicture(16, 16, false, everyKindTexel);
                ASSERT_EQ(SetDrawTarget(canvas), 0);
                SetBackgroundColor(0, 0, 64);
                ClearDrawTarget(nullptr);
                drawEveryKind(picture, 0);
                if (filtered) {
                    EXPECT_EQ(GraphFilter(scratch, kGraphFilterInvert), 0);
                    EXPECT_EQ(GraphFilterBlendWithArgs(1, scratch, picture, scratch, 128, kGraphBlendMultiple, 0, 0, 16,
                                                       16, 0, 0, 0, 0, 0, nullptr, 0),
                              0);
                }
                drawEveryKind(picture, 300);
                frames[filtered] = capture();
                SubHandle(picture);
                SubHandle(scratch);
            }
            int differing = 0;
            for (size_t i = 0; i < frames[0].pixels.size(); ++i) differing += frames[0].pixels[i] != frames[1].pixels[i];
            EXPECT_EQ(differing, 0);
            ASSERT_EQ(SetDrawTarget(-2), 0);
            SubHandle(canvas);
            limitTextures(largest);
        }
        TerminateLibrary();
    }
}

}  // namespace filtertiled
