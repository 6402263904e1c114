// Direct3D 11: 3D under the mask keeps the draw target's depth however large the mask
// screen grows, on a multisampled screen and on canvases with depth buffers of their own,
// through every kind of device re-creation.
#include "d3d11_fixture.h"
#include "tests/media/graphics/mask_depth_cases.h"

namespace d3d11test {
namespace {

class D3D11MaskDepth : public D3D11Test {
 protected:
  // Starts on this back end with a screen of `samples`, cleared black; false when it did not.
  static bool startWith(int samples) {
    GraphicsSys.screenMultiSampleCount = samples;
    GraphicsSys.screenMultiSampleQuality = 0;
    if (startOn(false) != kGraphicsApiD3D11) return false;
    SetDrawMode(0);
    SetBackgroundColor(0, 0, 0);
    return true;
  }
};

TEST_F(D3D11MaskDepth, NearStaysOverFarUnderTheMaskOnEveryTarget) {
  maskdepth::run(renderertest::kD3D11, startWith);
}

TEST_F(D3D11MaskDepth, AFittedScreenThatCannotBeMadeLeavesMaskedDrawsLanding) {
  maskdepth::fittedScreenRefused(startWith, "d3d11.CreateTexture2D");
}

}  // namespace
}  // namespace d3d11test
