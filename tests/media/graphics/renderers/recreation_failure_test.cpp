// A device re-creation that cannot make the device, on Direct3D 9 and Direct3D 11: the
// restore answers -1, the restore hooks run both (never the before hook alone), each as
// the record stood when the re-creation began, and a later restore that succeeds brings
// back a device that draws what it drew before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/graphics/d3d9/backend.h"
#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"
#include "media/graphics/hardware.h"
#include "media/graphics/screen.h"
#include "platform/gpu/d3d9/d3d9_switches.h"
#include "platform/gpu/journal.h"
#include "platform/gpu/profile.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace recreationfailure {

using namespace renderertest;

std::vector<std::string> calls;
void record(void* what) { calls.push_back(static_cast<const char*>(what)); }
char before[] = "before", after[] = "after", otherBefore[] = "other before", otherAfter[] = "other after";
// A before hook that puts other hooks in place for the next re-creation.
void swapHooks(void* what) {
    record(what);
    SetGraphicsDeviceRestoreHooks(record, otherBefore, record, otherAfter);
}

// The next device creation of the running API fails; `off` puts the stand-in back.
void failCreation(Renderer r, bool off) {
    if (r == kD3D9) {
        if (off) {
            plat::gpu::ResetD3D9SwitchesForTest();
            return;
        }
        plat::gpu::SetCreateDeviceExFailsForTest(0xFF);
        plat::gpu::SetCreateDeviceFailuresForTest(8);
        return;
    }
    if (off) {
        plat::gpu::resetProfile();
        return;
    }
    plat::gpu::Profile p = plat::gpu::currentProfile();
    p.failOnCall["dxgi.CreateSwapChain"] = 1;
    plat::gpu::setProfile(p);
    plat::gpu::resetJournal();  // the failing call is counted from here
}

// Shapes of several kinds and a line of text.
void scene(int font) {
    ClearDrawTarget(nullptr);
    DrawBox(20, 20, 200, 120, colour(200, 40, 40), 1);
    DrawCircle(300, 100, 50, colour(40, 200, 40), 1, 1);
    DrawOval(450, 100, 60, 30, colour(40, 40, 200), 0, 3);
    DrawLine(500, 200, 380, 320, colour(220, 220, 40), 4);
    DrawTriangle(40, 300, 200, 260, 120, 400, colour(40, 220, 220), 1);
    DrawStringToHandle(220, 400, "Restored", colour(250, 250, 250), font);
}

class RecreationFailure : public RendererTest {
  protected:
    void TearDown() override {
        failCreation(kD3D9, true);
        failCreation(kD3D11, true);
        SetGraphicsDeviceRestoreHooks(nullptr, nullptr, nullptr, nullptr);
        RendererTest::TearDown();
    }
};

TEST_F(RecreationFailure, HooksRunBothOrNeitherAndTheFailureReachesTheCaller) {
    for (Renderer r : {kD3D9, kD3D11}) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(r));
        const int font = CreateFontHandle(nullptr, 16, -1, 0, -1, -1, 0);
        ASSERT_GE(font, 0);
        scene(font);
        const Frame drawn = capture();

        // Neither hook set: the failure still reaches the caller.
        failCreation(r, false);
        EXPECT_EQ(RestoreGraphicsDevice(), -1);
        EXPECT_EQ(GraphicsSys.hardware, 0);
        failCreation(r, true);
        ASSERT_EQ(RestoreGraphicsDevice(), 0);

        ASSERT_EQ(SetGraphicsDeviceRestoreHooks(record, before, record, after), 0);
        calls.clear();
        failCreation(r, false);
        EXPECT_EQ(RestoreGraphicsDevice(), -1);
        EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
        EXPECT_EQ(GraphicsSys.hardware, 0);

        // A before hook that changes the hooks: this re-creation's after hook is still the
        // one that stood beside it, failed or not; the next re-creation runs the new pair.
        for (const bool fails : {true, false}) {
            ASSERT_EQ(SetGraphicsDeviceRestoreHooks(swapHooks, before, record, after), 0);
            calls.clear();
            failCreation(r, !fails);
            EXPECT_EQ(RestoreGraphicsDevice(), fails ? -1 : 0);
            EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"})) << fails;
        }
        calls.clear();
        ASSERT_EQ(RestoreGraphicsDevice(), 0);
        EXPECT_EQ(calls, (std::vector<std::string>{"other before", "other after"}));

        // The device back draws what it drew before the failures.
        EXPECT_EQ(GraphicsSys.hardware, 1);
        scene(font);
        const Frame again = capture();
        int differ = 0;
        for (size_t i = 0; i < drawn.pixels.size(); ++i) differ += drawn.pixels[i] != again.pixels[i];
        EXPECT_EQ(differ, 0);
        SetGraphicsDeviceRestoreHooks(nullptr, nullptr, nullptr, nullptr);
        TerminateLibrary();
    }
}

}  // namespace recreationfailure
