// The draw target read back in one lock: a read of one pixel (GetDrawTargetPixel) copies
// the whole target back on the hardware renderers, so tests that compare many pixels
// read them all at once.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "media/graphics/base_image.h"
#include "media/graphics/screen.h"

namespace targetreadback {

// The w x h pixels of the draw target from (0, 0), row by row, as 0x00RRGGBB; zeros, and a
// failure of the test, when the target cannot be read.
inline std::vector<unsigned> drawTargetRgb(int w, int h) {
    std::vector<unsigned> pixels(size_t(w) * size_t(h), 0);
    ZaDod::BaseImage image{};
    const ZaDod::ImageRect rect{0, 0, w, h};
    if (ZaDod::LockDrawTargetBuffer(&rect, &image, -1, 0, 1) != 0) {
        ADD_FAILURE() << "the draw target cannot be read";
        return pixels;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            ZaDod::GetBaseImagePixel(&image, x, y, &r, &g, &b, &a);
            pixels[size_t(y) * size_t(w) + size_t(x)] = unsigned(r) << 16 | unsigned(g) << 8 | unsigned(b);
        }
    ZaDod::UnlockDrawTargetBuffer();
    return pixels;
}

}  // namespace targetreadback
