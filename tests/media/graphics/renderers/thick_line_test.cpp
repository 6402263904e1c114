// Thick lines of thickness 2 to 5 in every direction light the same pixels through the
// software renderer, Direct3D 9 and Direct3D 11, on the screen and on a canvas.
#include <gtest/gtest.h>

#include "media/graphics/draw.h"
#include "media/graphics/render_settings.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace thickline {

using namespace renderertest;

// Cells of 80 x 60: one column a direction, two rows a thickness (the compass direction,
// then the same turned by about 18 degrees).
constexpr int kDirections[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

void lines() {
    const unsigned red = colour(255, 0, 0);
    for (int t = 2; t <= 5; ++t)
        for (int d = 0; d < 8; ++d)
            for (int turned = 0; turned < 2; ++turned) {
                const int x = d * 80 + 40, y = ((t - 2) * 2 + turned) * 60 + 30;
                const int ux = kDirections[d][0], uy = kDirections[d][1];
                const int dx = turned ? (3 * ux - uy) * 6 : ux * 20, dy = turned ? (ux + 3 * uy) * 6 : uy * 20;
                EXPECT_EQ(DrawLine(x - dx, y - dy, x + dx, y + dy, red, t), 0);
            }
}

class ThickLines : public RendererTest {};

// Opaque, and blended at half with a bright colour (where a pixel drawn twice would show),
// on the screen and on a canvas.
TEST_F(ThickLines, EveryDirectionAndThicknessLightsTheSamePixels) {
    for (const bool canvas : {false, true})
        for (const bool blended : {false, true}) {
            SCOPED_TRACE(canvas ? "canvas" : "screen");
            SCOPED_TRACE(blended ? "blended" : "opaque");
            const std::vector<Frame> frames = drawEverywhere([&] {
                if (canvas) {
                    const int target = MakeDrawableGraph(kW, kH, 0);
                    ASSERT_GE(target, 0);
                    ASSERT_EQ(SetDrawTarget(target), 0);
                }
                SetBackgroundColor(0, 0, 255);
                ClearDrawTarget(nullptr);
                if (blended) {
                    SetDrawBlendMode(1, 128);
                    SetDrawBright(255, 128, 255);
                }
                lines();
            });
            expectWithin("thick lines", frames, [](int, int) { return 0; });
        }
}

}  // namespace thickline
