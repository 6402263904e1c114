// The depth 2D draws write on Direct3D 9 and Direct3D 11: every kind of 2D draw carries
// the front's draw Z (0.2), read back through the 3D quads that pass or fail the depth
// test against it, on the screen and on a canvas.
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/render_state.h"
#include "tests/media/graphics/hardware_draw_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace drawz {

using namespace renderertest;
using namespace hwcases;

constexpr Renderer kDevices[] = {kD3D9, kD3D11};

unsigned texel(int x, int y) { return 0xFF000000u | rgb(40 + x * 12, 200 - y * 9, 90 + (x ^ y) * 5); }

// Every kind of 2D draw, each in its own place.
void drawEveryKind(int picture) {
    DrawBox(10, 10, 50, 40, colour(250, 60, 30), 1);
    DrawBox(60, 10, 100, 40, colour(30, 250, 60), 0);
    DrawLine(110, 12, 160, 38, colour(240, 240, 40));
    DrawPixel(170, 20, colour(255, 255, 255));
    DrawCircle(200, 30, 18, colour(60, 90, 250), 1);
    DrawCircle(250, 30, 18, colour(250, 90, 200), 0);
    DrawOval(40, 80, 24, 12, colour(90, 250, 250), 1);
    DrawTriangle(80, 60, 120, 70, 90, 95, colour(200, 120, 60), 1);
    DrawGraph(130, 60, picture, 0);
    DrawRotatedGraph(180, 80, 8, 8, 1.5, 1.5, 0.6, picture, 0, 0);
    DrawStretchedGraph(210, 60, 260, 100, picture, 0);
    // Not a parallelogram: drawn as a grid of vertices.
    DrawDeformedGraph(20, 120, 80, 110, 90, 170, 10, 160, picture, 0, 1);
}

// 2D draws test and write depth as a C++ caller may ask.
void set2DDepth(int on) {
    FlushDrawBatch();
    GraphicsDrawSettings.depth2D.enable = GraphicsDrawSettings.depth2D.writeEnable = on;
    GraphicsRender.settingsChanged = 1;
}

class DrawZ : public RendererTest {
  protected:
    void TearDown() override {
        set2DDepth(0);
        RendererTest::TearDown();
    }
};

// With 2D depth on, the 2D draws write their draw Z: a 3D quad over the whole target just
// nearer than 0.2 covers them, one just farther is hidden wherever they drew and shows
// everywhere else.
TEST_F(DrawZ, EveryKindOf2DDrawWritesTheDrawZ) {
    const unsigned quadColour = rgb(0, 0, 255);
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        EXPECT_EQ(GraphicsRender.drawZ, 0.2f);
        const int picture = makePicture(16, 16, false, texel);
        const int canvas = MakeDrawableGraph(kW, kH, 0);
        ASSERT_GE(canvas, 0);
        for (int target : {-2, canvas}) {
            SCOPED_TRACE(target == -2 ? "screen" : "canvas");
            // The 3D quad's depth is a tenth of its z through the identity camera.
            for (float z : {1.9f, 2.1f}) {
                ASSERT_EQ(SetDrawTarget(target), 0);
                SetBackgroundColor(0, 0, 0);
                ClearDrawTarget(nullptr);
                set2DDepth(1);
                drawEveryKind(picture);
                set2DDepth(0);
                const Frame twoD = capture();
                identityCamera();
                SetUseZBuffer3D(1);
                std::vector<Vertex3D> quad = flatQuad(-1, -1, 1, 1, z);
                for (Vertex3D& v : quad) v.diffuse = 0xFF0000FFu;
                drawMesh3D(quad, -1);
                SetUseZBuffer3D(0);
                const Frame f = capture();
                int drawn = 0, wrong = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const bool ink = twoD.at(x, y) != 0;
                        drawn += ink;
                        const unsigned want = z < 2.0f || !ink ? quadColour : twoD.at(x, y);
                        if (f.at(x, y) != want && wrong++ < 4)
                            ADD_FAILURE() << "z " << z << " at " << x << ", " << y << ": " << hex(f.at(x, y))
                                          << ", wanted " << hex(want);
                    }
                EXPECT_GT(drawn, 3000);
                EXPECT_EQ(wrong, 0) << "z " << z;
            }
        }
        ASSERT_EQ(SetDrawTarget(-2), 0);
        SubHandle(canvas);
        TerminateLibrary();
    }
}

}  // namespace drawz
