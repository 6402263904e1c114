// Direct3D 9: 3D under the mask keeps the draw target's depth however large the mask
// screen grows, on a multisampled screen and on canvases with depth buffers of their own,
// through every kind of device re-creation.
#include "d3d9_fixture.h"
#include "tests/media/graphics/mask_depth_cases.h"

namespace d3d9test {
namespace {

class D3D9MaskDepth : public D3D9BackEnd {
 protected:
  // Starts on this back end with a screen of `samples`, cleared black; false when it did not.
  static bool startWith(int samples) {
    GraphicsSys.screenMultiSampleCount = samples;
    GraphicsSys.screenMultiSampleQuality = 0;
    setenv("HALVORINE_MISSING", "d3d11", 1);
    SetScreenMode(640, 480, 32, 0);
    if (startWindowed() != 0 || GraphicsApiType != kGraphicsApiD3D9) return false;
    SetDrawMode(0);
    SetBackgroundColor(0, 0, 0);
    return true;
  }
};

TEST_F(D3D9MaskDepth, NearStaysOverFarUnderTheMaskOnEveryTarget) {
  maskdepth::run(renderertest::kD3D9, startWith);
}

TEST_F(D3D9MaskDepth, AClearEmptiesDepthOnlyWhereItReachesOnEveryTarget) {
  maskdepth::clearsBetween(renderertest::kD3D9, startWith);
}

TEST_F(D3D9MaskDepth, DeviceObjectsStayFlatOverRoundsOfClearsOnMultisampledTargets) {
  maskdepth::objectsFlat(startWith);
}

TEST_F(D3D9MaskDepth, AFittedScreenThatCannotBeMadeLeavesMaskedDrawsLanding) {
  maskdepth::fittedScreenRefused(startWith, "d3d9.CreateTexture");
}

}  // namespace
}  // namespace d3d9test
