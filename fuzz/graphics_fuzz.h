// Targets that draw start the software renderer headless on a small 32-bit screen once;
// this does it, aborting when graphics cannot start.
#pragma once

#include <cstdlib>

#include "media/base/clock.h"
#include "media/graphics/graphics.h"
#include "media/graphics/graphics_state.h"
#include "media/system/winapi.h"

namespace fuzzgraphics {

inline void startSoftwareScreen(int width, int height) {
    setenv("HALVORINE_HEADLESS", "1", 1);
    setenv("HALVORINE_MISSING", "d3d11,d3d9", 1);
    ZaDod::LoadWinAPI();
    ZaDod::SetupPerformanceCounter();
    ZaDod::GraphicsSys.colorBits = 32;
    ZaDod::SetMainScreenSize(width, height);
    if (ZaDod::InitializeGraphics() != 0) std::abort();
}

}  // namespace fuzzgraphics
