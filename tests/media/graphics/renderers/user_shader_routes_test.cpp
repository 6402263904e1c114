// Draws through a user pixel shader on Direct3D 9 and Direct3D 11 and what they leave for
// the draws after them: every kind of 2D draw after a shader draw and its deselection, on
// the screen and on a canvas, the front's blend mode applied to the shader draw whatever
// the draw before it left, and a program that runs past the device's instruction limit
// reported once in the media log.
#include <string>
#include <vector>

#include "media/base/handle.h"
#include "tests/media/graphics/hardware_draw_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"
#include "tests/media/log_capture.h"

namespace usershaderroutes {

using namespace renderertest;
using namespace hwcases;

constexpr Renderer kDevices[] = {kD3D9, kD3D11};

// A pixel program that writes one colour whatever it is given (so a draw that should not
// run it shows), with alpha `alpha`.
int loadConstantShader(float r, float g, float b, float alpha) {
    const std::string v = std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
                          std::to_string(alpha);
    if (GraphicsApiType == kGraphicsApiD3D9) return loadShader(assemble("ps_2_0\ndef c0, " + v + "\nmov oC0, c0\n"), 0);
    return loadShader(assemble("ps_4_0\nisgn SV_Position0 v0.xyzw used none\nosgn SV_Target0 o0.xyzw\n"
                               "dcl_output o0.xyzw\nmov o0.xyzw, l(" +
                               v + ")\nret\n"),
                      0);
}

// After a quad through a user pixel shader and the shader's deselection, every kind of 2D
// draw comes out as it does with no shader draw before it (the quad drawn last instead),
// on the screen and on a canvas; the shader's colour shows only in its quad.
TEST_F(RendererTest, EveryKindDrawsAsItsOwnAfterAUserShaderDraw) {
    std::vector<Frame> frames[2];
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        const int picture = makePicture(16, 16, false, everyKindTexel);
        const int ps = loadConstantShader(0.2f, 0.8f, 0.4f, 1.0f);
        ASSERT_GT(ps, 0);
        const int canvas = MakeDrawableGraph(kW, kH, 0);
        ASSERT_GE(canvas, 0);
        for (int target : {-2, canvas})
            for (bool shaderFirst : {true, false}) {
                ASSERT_EQ(SetDrawTarget(target), 0);
                SetBackgroundColor(0, 0, 0);
                ClearDrawTarget(nullptr);
                if (shaderFirst) drawUserShaderQuad(ps, picture, 10, 10, 60);
                drawEveryKind(picture, 100);
                if (!shaderFirst) drawUserShaderQuad(ps, picture, 10, 10, 60);
                if (target == canvas) {
                    // The canvas shown on the screen: what was drawn into it is read there.
                    ASSERT_EQ(SetDrawTarget(-2), 0);
                    ClearDrawTarget(nullptr);
                    DrawGraph(0, 0, canvas, 0);
                }
                frames[r == kD3D11].push_back(capture());
            }
        const Frame& f = frames[r == kD3D11][0];
        EXPECT_EQ(f.at(30, 30), rgb(51, 204, 102));
        EXPECT_EQ(f.at(130, 25), rgb(250, 60, 30));
        EXPECT_EQ(f.at(300, 30), rgb(60, 90, 250));
        for (size_t k = 0; k < 4; k += 2) {
            int differing = 0;
            for (size_t i = 0; i < frames[r == kD3D11][k].pixels.size(); ++i)
                differing += frames[r == kD3D11][k].pixels[i] != frames[r == kD3D11][k + 1].pixels[i];
            EXPECT_EQ(differing, 0) << (k == 0 ? "screen" : "canvas");
        }
        SubHandle(ps);
        TerminateLibrary();
    }
    // The shapes light the same pixels on both back ends.
    for (const auto& [x, y] : {std::pair{130, 25}, std::pair{160, 25}, std::pair{300, 30}, std::pair{300, 14},
                               std::pair{140, 80}, std::pair{230, 130}})
        EXPECT_EQ(frames[0][0].at(x, y), frames[1][0].at(x, y)) << x << ", " << y;
}

// A quad through a user pixel shader blends by the front's blend mode, whatever mode the
// box before it was drawn in, and a box after it in the quad's mode blends by that mode
// too: both back ends give the same pixels.
TEST_F(RendererTest, AUserShaderDrawBlendsByTheFrontsMode) {
    struct Case {
        int before, mode;
    };
    const Case cases[] = {{0, 2}, {8, 0}, {2, 1}, {1, 8}, {2, 0}};
    std::vector<Frame> frames[2];
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        const int picture = makePicture(16, 16, false, everyKindTexel);
        const int ps = loadConstantShader(0.4f, 0.2f, 0.6f, 0.5f);
        ASSERT_GT(ps, 0);
        for (const Case& c : cases) {
            SetDrawBlendMode(0, 255);
            DrawBox(0, 0, kW, kH, colour(100, 120, 30), 1);
            SetDrawBlendMode(c.before, 128);
            DrawBox(300, 300, 340, 340, colour(200, 20, 20), 1);
            SetDrawBlendMode(c.mode, 128);
            drawUserShaderQuad(ps, picture, 10, 10, 60);
            DrawBox(100, 10, 160, 70, colour(30, 60, 200), 1);
            SetDrawBlendMode(0, 255);
            frames[r == kD3D11].push_back(capture());
        }
        SubHandle(ps);
        TerminateLibrary();
    }
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(testing::Message() << "mode " << cases[k].mode << " after " << cases[k].before);
        for (const auto& [x, y] : {std::pair{30, 30}, std::pair{130, 40}, std::pair{320, 320}})
            EXPECT_LE(distance(frames[0][k].at(x, y), frames[1][k].at(x, y)), 1)
                << x << ", " << y << ": Direct3D 9 " << hex(frames[0][k].at(x, y)) << ", Direct3D 11 "
                << hex(frames[1][k].at(x, y));
    }
    // Mode 2 adds half the shader's colour to the background; mode 8 leaves it.
    EXPECT_EQ(frames[0][0].at(30, 30), rgb(151, 146, 107));
    EXPECT_EQ(frames[0][3].at(30, 30), rgb(100, 120, 30));
}

// After a draw through a user vertex shader and its deselection, a quad through a user
// pixel shader with a vertex type of its own is placed by that type's vertex stage, not
// by the program left from before: the inverted picture shows where the quad lies.
TEST_F(RendererTest, AUserPixelShaderQuadAfterAVertexShaderIsPlacedByItsType) {
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        int vs = -1, ps = -1;
        loadTurningShaders(&vs, &ps);
        ASSERT_GT(vs, 0);
        ASSERT_GT(ps, 0);
        const int invert = loadInvertShader();
        ASSERT_GT(invert, 0);
        const int picture = makePicture(16, 16, false, [](int, int) { return 0xFF204060u; });
        identityCamera();
        const ColourVertex tri[3] = {
            {-0.8f, 0.8f, 0.5f, 0xFFFF4020u}, {0.2f, 0.8f, 0.5f, 0xFF20FF40u}, {-0.8f, -0.2f, 0.5f, 0xFF4020FFu}};
        for (int round = 0; round < 2; ++round) {
            SetBackgroundColor(0, 0, 0);
            ClearDrawTarget(nullptr);
            drawThroughUserShaders(vs, ps, tri);
            drawUserShaderQuad(invert, picture, 400, 300, 64);
            const Frame f = capture();
            for (const auto& [x, y] : {std::pair{401, 301}, std::pair{432, 332}, std::pair{463, 363}})
                EXPECT_EQ(f.at(x, y), rgb(0xDF, 0xBF, 0x9F)) << x << ", " << y;
            EXPECT_EQ(f.at(399, 332), rgb(0, 0, 0));
            EXPECT_EQ(f.at(464, 332), rgb(0, 0, 0));
        }
        SubHandle(invert);
        TerminateLibrary();
    }
}

// A program that runs past the device's executed-instruction limit is stopped, and the
// media log says so once for that program however often it is drawn; another program
// that does the same gets its own line.
TEST_F(RendererTest, AProgramStoppedAtTheLimitIsLoggedOnce) {
    const std::u16string line = u"was stopped after the";
    auto lines = [&] {
        const std::u16string all = halvorine_test::LogCapture::all();
        int n = 0;
        for (size_t at = all.find(line); at != std::u16string::npos; at = all.find(line, at + 1)) ++n;
        return n;
    };
    for (Renderer r : kDevices) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        const int before = lines();
        const int picture = makePicture(16, 16, false, everyKindTexel);
        // Loops of 255 nested twice (130,000 instructions); a loop left by no break.
        const std::string text =
            r == kD3D9 ? "ps_3_0\ndefi i1, 255, 0, 0, 0\nmov r0, c0\nrep i1\nrep i1\nadd r0, r0, c0\nendrep\nendrep\n"
                         "mov oC0, r0\n"
                       : "ps_4_0\nosgn SV_Target0 o0.xyzw\ndcl_output o0.xyzw\ndcl_temps 1\nmov r0.x, l(0)\nloop\n"
                         "iadd r0.x, r0.x, l(1)\nendloop\nmov o0.xyzw, l(1.0, 1.0, 1.0, 1.0)\nret\n";
        int shaders[2];
        for (int& s : shaders) {
            s = loadShader(assemble(text), 0);
            ASSERT_GT(s, 0);
        }
        for (int round = 0; round < 3; ++round) drawUserShaderQuad(shaders[0], picture, 10, 10, 4);
        EXPECT_EQ(lines() - before, 1);
        drawUserShaderQuad(shaders[1], picture, 10, 10, 4);
        EXPECT_EQ(lines() - before, 2);
        // What it drew on is left as it was; the draws after it are untouched.
        EXPECT_EQ(capture().at(11, 11), rgb(0, 0, 0));
        DrawBox(0, 0, 20, 20, colour(70, 80, 90), 1);
        EXPECT_EQ(capture().at(11, 11), rgb(70, 80, 90));
        for (int s : shaders) SubHandle(s);
        TerminateLibrary();
    }
}

}  // namespace usershaderroutes
