// Depth and the state one draw leaves for the next, on Direct3D 9 and Direct3D 11 alike:
// near over far on the screen and on canvases (one of them wider than a texture, so
// drawn tile by tile), 2D draws beside the 3D Z buffer, an invisible blend, batched draws
// after a user vertex shader, clears of a canvas of several tiles while the mask is in
// use, a caller's stage set that names its textures by handle, and the draw Z that every
// kind of 2D draw carries.
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/graph_types.h"
#include "media/graphics/mask.h"
#include "media/graphics/render_state.h"
#include "media/graphics/shadow_map.h"
#include "tests/media/graphics/hardware_draw_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"
#include "tests/media/graphics/shadow_cases.h"

namespace depthroutes {

using namespace renderertest;
using namespace hwcases;

constexpr Renderer kDevices[] = {kD3D9, kD3D11};
// Wider than the largest texture: two tiles.
constexpr int kWide = 17000;

// A flat quad over the target's pixels [x1, x2) x [y1, y2) at depth z / 10 through the
// identity camera, which spans the draw target.
void quadAt(int width, int height, int x1, int y1, int x2, int y2, float z, uint32_t argb) {
    auto cx = [&](int x) { return float(x) / (float(width) / 2) - 1.0f; };
    auto cy = [&](int y) { return 1.0f - float(y) / (float(height) / 2); };
    std::vector<Vertex3D> v = flatQuad(cx(x1), cy(y2), cx(x2), cy(y1), z);
    for (Vertex3D& x : v) x.diffuse = argb;
    drawMesh3D(v, -1);
}

class DepthRoutes : public RendererTest {
  protected:
    void TearDown() override {
        set2DDepth(0);
        RendererTest::TearDown();
    }
};

// Near over far through the Z buffer wherever the draw goes: the screen, canvases that
// share the screen's depth buffer (on Direct3D 9, whose depth buffer takes the powers of
// two at or above the screen's size, one wider than the screen),
// and a canvas of two tiles with its own; each also through the mask. A near quad drawn
// before a clear leaves nothing behind in any tile.
TEST_F(DepthRoutes, NearStaysOverFarOnEveryTarget) {
    struct Target {
        const char* name;
        int width, height;
        bool ownDepth, masked;
    };
    const Target targets[] = {{"screen", kW, kH, false, false},
                              {"canvas", 320, 240, false, false},
                              {"canvas wider than the screen", 1000, 300, false, false},
                              {"wide canvas", kWide, 16, true, false},
                              {"masked screen", kW, kH, false, true},
                              {"masked canvas", 320, 240, false, true},
                              {"masked wide canvas", kWide, 16, true, true}};
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        for (const Target& t : targets) {
            SCOPED_TRACE(t.name);
            // Direct3D 11's depth buffer has the screen's size: a wider canvas draws without.
            if (r == kD3D11 && t.width > kW && !t.ownDepth) continue;
            int handle = -2;
            if (t.ownDepth) {
                SetupGraphParam param{};
                InitSetupGraphParamDrawable(&param, 32, 0);
                param.depthBuffer = 1;
                handle = MakeGraphFromParam(&param, t.width, t.height, 0, 0, 0, 0);
            } else if (t.width != kW) {
                handle = MakeDrawableGraph(t.width, t.height, 0);
            }
            ASSERT_NE(handle, -1);
            ASSERT_EQ(SetDrawTarget(handle), 0);
            if (t.masked) {
                // An open mask: every pixel takes the draws.
                ASSERT_EQ(CreateMaskScreen(1, t.width, t.height), 0);
                ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
            }
            identityCamera();
            SetUseZBuffer3D(1);
            // In the last tile of the wide canvas.
            const int x = t.width - 60, y1 = 2, y2 = t.height - 2;
            // Each quad in the brackets a front draw has (which act only while masking).
            auto quad = [&](int x1, int x2, float z, uint32_t argb) {
                const ImageRect r{x1, y1, x2, y2};
                BeginMaskDraw(&r);
                quadAt(t.width, t.height, x1, y1, x2, y2, z, argb);
                EndMaskDraw(&r);
            };
            quad(x, x + 50, 1.0f, 0xFF0000FFu);
            ClearDrawTarget(nullptr);
            quad(x, x + 30, 3.0f, 0xFFFF0000u);
            quad(x + 15, x + 45, 7.0f, 0xFF00FF00u);
            SetUseZBuffer3D(0);
            EXPECT_EQ(pixelAt(x + 5, y1 + 2), rgb(255, 0, 0));
            EXPECT_EQ(pixelAt(x + 20, y1 + 2), rgb(255, 0, 0));
            EXPECT_EQ(pixelAt(x + 40, y1 + 2), rgb(0, 255, 0));
            EXPECT_EQ(pixelAt(x + 48, y1 + 2), rgb(0, 0, 0));
            if (t.masked) DeleteMaskScreen();
            ASSERT_EQ(SetDrawTarget(-2), 0);
            if (handle >= 0) SubHandle(handle);
        }
        TerminateLibrary();
    }
}

// 2D draws keep their own depth settings: with only the 3D Z buffer on, a 2D background
// writes no depth and a 3D quad drawn after it shows. With 2D depth on, a draw that blends
// to nothing (source times zero, target times one) writes no depth either.
TEST_F(DepthRoutes, TwoDDrawsLeaveLater3DQuadsVisible) {
    struct Case {
        const char* name;
        int twoDDepth, blendMode;
    };
    const Case cases[] = {{"3D Z buffer only", 0, 0}, {"invisible blend with 2D depth", 1, 8}};
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        identityCamera();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ClearDrawTarget(nullptr);
            SetUseZBuffer3D(1);
            set2DDepth(c.twoDDepth);
            SetDrawBlendMode(c.blendMode, 255);
            DrawBox(0, 0, kW, kH, colour(0, 0, 255), 1);
            SetDrawBlendMode(0, 255);
            set2DDepth(0);
            quadAt(kW, kH, 100, 100, 200, 200, 7.0f, 0xFF00FF00u);
            SetUseZBuffer3D(0);
            EXPECT_EQ(pixelAt(150, 150), rgb(0, 255, 0));
            EXPECT_EQ(pixelAt(300, 300), c.blendMode == 8 ? rgb(0, 0, 0) : rgb(0, 0, 255));
        }
        TerminateLibrary();
    }
}

// After a draw through a user vertex shader, batched 2D draws are placed by their own
// vertex stage again: a box over the whole screen covers every pixel.
TEST_F(DepthRoutes, BatchedDrawsAfterAUserVertexShaderCoverTheScreen) {
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        int vs = -1, ps = -1;
        loadTurningShaders(&vs, &ps);
        ASSERT_GT(vs, 0);
        ASSERT_GT(ps, 0);
        identityCamera();
        const ColourVertex tri[3] = {
            {-0.8f, 0.8f, 0.5f, 0xFFFF4020u}, {0.2f, 0.8f, 0.5f, 0xFF20FF40u}, {-0.8f, -0.2f, 0.5f, 0xFF4020FFu}};
        drawThroughUserShaders(vs, ps, tri);
        DrawBox(0, 0, kW, kH, colour(255, 255, 255), 1);
        const Frame f = capture();
        int uncovered = 0;
        for (unsigned p : f.pixels) uncovered += p != rgb(255, 255, 255);
        EXPECT_EQ(uncovered, 0);
        TerminateLibrary();
    }
}

// While the mask is in use, a canvas wider than a texture is masked through mask tiles of
// its own: the mask grows to it, and a clear (never masked) reaches every tile.
TEST_F(DepthRoutes, AClearUnderTheMaskReachesEveryTileOfAWideCanvas) {
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        ASSERT_EQ(CreateMaskScreen(1, kW, kH), 0);
        ASSERT_EQ(SetUseMaskScreenFlag(1), 0);
        const int wide = MakeDrawableGraph(kWide, 8, 0);
        ASSERT_GE(wide, 0);
        ASSERT_EQ(SetDrawTarget(wide), 0);
        int w = 0, h = 0;
        ASSERT_NE(GetMaskBuffer(nullptr, &w, &h), nullptr);
        EXPECT_EQ(w, kWide);
        SetBackgroundColor(40, 80, 120);
        ClearDrawTarget(nullptr);
        for (int x : {3, 16383, 16384, kWide - 1}) EXPECT_EQ(pixelAt(x, 4), rgb(40, 80, 120)) << x;
        ASSERT_EQ(SetDrawTarget(-2), 0);
        EXPECT_EQ(IsMaskScreenCreated(), 1);
        TerminateLibrary();
    }
}

unsigned stageTexel(int x, int y) { return rgb(x * 16, y * 16, 77); }

// A caller's stage set with handles resolved: a graph gives its first texture, a shadow
// map its own, and a handle that is neither no texture (which reads as white).
TEST_F(DepthRoutes, AResolvedStageSetBindsTheTextureOfEachHandle) {
    using namespace plat::gpu;
    ASSERT_TRUE(start(kD3D9));
    const int g = makePicture(16, 16, false, stageTexel);
    const int gone = makePicture(16, 16, false, stageTexel);
    ASSERT_GE(g, 0);
    ASSERT_EQ(SubHandle(gone), 0);
    const int map = MakeClearedTestShadowMap(32, 128);
    ASSERT_GE(map, 0);
    const int handles[3] = {g, map, gone};
    for (int i = 0; i < 3; ++i) {
        D3D9UserBlendInfo info{};
        for (int64_t& v : info.values) v = -1;
        info.values[kBvAlphaTestEnable] = 0;
        info.values[kBvAlphaBlendEnable] = 0;
        info.stageCount = 1;
        info.stages[0] = D3D9Stage{nullptr,       0, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                                   D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, handles[i]};
        ASSERT_EQ(Graphics_D3D9_DeviceState_SetUserBlendInfo(&info, 0, 1), 0);
        // Straight to the device: a draw of the front would apply its own blend.
        const float x = 20.0f + 40.0f * float(i) - 0.5f, y = 20.0f - 0.5f;
        const Vertex2D v[4] = {{x, y, 0, 1, 0, 0, 0, 255, 0, 0},
                               {x + 16, y, 0, 1, 0, 0, 0, 255, 1, 0},
                               {x, y + 16, 0, 1, 0, 0, 0, 255, 0, 1},
                               {x + 16, y + 16, 0, 1, 0, 0, 0, 255, 1, 1}};
        Graphics_D3D9_BeginScene();
        Graphics_D3D9_DeviceState_SetFVF(0x144);
        ASSERT_EQ(Direct3DDevice9_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex2D)), D3D_OK);
    }
    const Frame f = capture();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(f.at(20 + x, 20 + y), stageTexel(x, y)) << x << ", " << y;
    EXPECT_LE(std::abs(channel(f.at(68, 28), 16) - 128), 2) << hex(f.at(68, 28));
    EXPECT_EQ(f.at(108, 28), rgb(255, 255, 255));
    TerminateLibrary();
}

// With 2D depth on, the 2D draws write their draw Z: a 3D quad over the whole target just
// nearer than 0.2 covers them, one just farther is hidden wherever they drew and shows
// everywhere else.
TEST_F(DepthRoutes, EveryKindOf2DDrawWritesTheDrawZ) {
    const unsigned quadColour = rgb(0, 0, 255);
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        EXPECT_EQ(GraphicsRender.drawZ, 0.2f);
        const int picture = makePicture(16, 16, false, everyKindTexel);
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
                drawEveryKind(picture, 0);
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

}  // namespace depthroutes
