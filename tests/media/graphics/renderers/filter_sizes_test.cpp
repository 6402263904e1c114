// Filters whose result is not the source's size, on the software renderer, Direct3D 9 and
// Direct3D 11: the resamplers scale the whole source into a larger or a smaller picture
// or canvas, placed and cut at the destination's edge, and agree with their own taps.
// A Gauss runs on pictures up to the largest texture of either device and is refused past
// it, alike on both. The cause a refused request reports is that request's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/graph_filter.h"
#include "tests/media/graphics/filter_cases.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace filtersizes {

using namespace renderertest;

constexpr int kSrcW = 48, kSrcH = 32;
constexpr unsigned kMarker = 0xFF00FF;

unsigned sourceTexel(int x, int y) {
    return 0xFF000000u | unsigned(x * 5) << 16 | unsigned(y * 7) << 8 | unsigned(60 + (x * y) % 50);
}

// Pixel (x, y) of the source scaled to w x h by the filter's taps, edges clamped.
unsigned resampled(int type, int w, int h, int x, int y) {
    const int taps = type == kGraphFilterBicubic ? 4 : 6;
    double (*kernel)(double) = type == kGraphFilterBicubic ? filtercases::cubic : filtercases::lanczos3;
    const double sx = (x + 0.5) * kSrcW / w - 0.5, sy = (y + 0.5) * kSrcH / h - 0.5;
    const int bx = int(std::floor(sx)) - taps / 2 + 1, by = int(std::floor(sy)) - taps / 2 + 1;
    unsigned out = 0;
    for (int shift : {16, 8, 0}) {
        double sum = 0, weight = 0;
        for (int j = 0; j < taps; ++j)
            for (int i = 0; i < taps; ++i) {
                const double k = kernel(sx - (bx + i)) * kernel(sy - (by + j));
                sum += k * channel(sourceTexel(std::clamp(bx + i, 0, kSrcW - 1), std::clamp(by + j, 0, kSrcH - 1)),
                                   shift);
                weight += k;
            }
        out |= unsigned(std::clamp(int(std::lround(sum / weight)), 0, 255)) << shift;
    }
    return out;
}

// A graph's pixels as 0xRRGGBB, row by row.
std::vector<unsigned> pixelsOf(int graph, int w, int h) {
    std::vector<unsigned> out;
    BaseImage image{};
    if (GraphFilter_GetGraphImage(graph, &image, nullptr) != 0) return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            GetBaseImagePixel(&image, x, y, &r, &g, &b, &a);
            out.push_back(rgb(r, g, b));
        }
    ReleaseBaseImage(&image);
    return out;
}

class FilterSizes : public RendererTest {};

// Into a picture and a canvas, twice and half the source's size, at (0, 0) and at a point
// from which the result runs past the destination's edge. A device writes the whole
// result and nothing else; the software renderer has no resamplers and leaves the
// destination as it was.
TEST_F(FilterSizes, ResamplersScaleTheWholeSourceIntoEveryDestination) {
    struct Case {
        const char* name;
        int destW, destH;    // the destination graph
        int resultW, resultH;  // the requested size
        int atX, atY;
    };
    const Case cases[] = {{"larger", 96, 64, 96, 64, 0, 0},
                          {"smaller", 24, 16, 24, 16, 0, 0},
                          {"larger, cut at the edge", 80, 48, 96, 64, 10, 5},
                          {"smaller, inside", 40, 30, 24, 16, 7, 9}};
    std::vector<unsigned> results[kRenderers][2][2][4];
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(Renderer(r)));
        const int source = makePicture(kSrcW, kSrcH, true, sourceTexel);
        ASSERT_GE(source, 0);
        for (int type = kGraphFilterBicubic; type <= kGraphFilterLanczos3; ++type)
            for (int canvas = 0; canvas < (r == kSoftware ? 1 : 2); ++canvas)
                for (int c = 0; c < 4; ++c) {
                    const Case& k = cases[c];
                    SCOPED_TRACE(::testing::Message() << (type == kGraphFilterBicubic ? "Bicubic" : "Lanczos3")
                                                      << (canvas ? ", canvas, " : ", picture, ") << k.name);
                    const int dest = canvas ? MakeDrawableGraph(k.destW, k.destH, 1) : MakeGraph(k.destW, k.destH);
                    ASSERT_GE(dest, 0);
                    ASSERT_EQ(FillGraph(dest, 255, 0, 255, 255), 0);
                    ASSERT_EQ(GraphFilterRectBlt(source, dest, 0, 0, kSrcW, kSrcH, k.atX, k.atY, type, k.resultW,
                                                 k.resultH),
                              0);
                    const std::vector<unsigned> got = pixelsOf(dest, k.destW, k.destH);
                    ASSERT_EQ(got.size(), size_t(k.destW) * size_t(k.destH));
                    results[r][type - kGraphFilterBicubic][canvas][c] = got;
                    int worst = 0, wrongMarker = 0;
                    for (int y = 0; y < k.destH; ++y)
                        for (int x = 0; x < k.destW; ++x) {
                            const unsigned p = got[size_t(y) * k.destW + x];
                            const int rx = x - k.atX, ry = y - k.atY;
                            const bool inResult =
                                r != kSoftware && rx >= 0 && ry >= 0 && rx < k.resultW && ry < k.resultH;
                            if (!inResult) {
                                wrongMarker += p != kMarker;
                                continue;
                            }
                            wrongMarker += p == kMarker;
                            // The outer two pixels of the result read past the source's edge.
                            if (rx < 2 || ry < 2 || rx >= k.resultW - 2 || ry >= k.resultH - 2) continue;
                            worst = std::max(worst, distance(p, resampled(type, k.resultW, k.resultH, rx, ry)));
                        }
                    EXPECT_EQ(wrongMarker, 0) << "pixels written outside the result or left inside it";
                    EXPECT_LE(worst, 3);
                    SubHandle(dest);
                }
        TerminateLibrary();
    }
    // The two devices give the same pixels, edges included.
    for (int t = 0; t < 2; ++t)
        for (int canvas = 0; canvas < 2; ++canvas)
            for (int c = 0; c < 4; ++c) {
                const std::vector<unsigned>&a = results[kD3D9][t][canvas][c], &b = results[kD3D11][t][canvas][c];
                ASSERT_EQ(a.size(), b.size());
                int worst = 0;
                for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, distance(a[i], b[i]));
                EXPECT_LE(worst, 1) << t << ", " << canvas << ", " << cases[c].name;
            }
}

// Pictures one narrower than, as wide as and one wider than the largest texture (16384 on
// both devices): a device blurs the first two as the other device does, within 2 of the
// software renderer, and refuses the third as too large; the software renderer blurs all.
TEST_F(FilterSizes, GaussUpToTheLargestTextureRunsAlikeOnBothDevices) {
    constexpr int kWidths[] = {16383, 16384, 16385}, kH = 6;
    std::vector<unsigned> blurred[kRenderers][3];
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(Renderer(r)));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kWidths[i]);
            const int w = kWidths[i];
            const int picture = makePicture(w, kH, true, [](int x, int y) {
                return 0xFF000000u | unsigned((x * 37) & 0xFF) << 16 | unsigned(y * 40) << 8 | unsigned((x / 64) & 0xFF);
            });
            ASSERT_GE(picture, 0);
            const bool refused = r != kSoftware && w > 16384;
            EXPECT_EQ(GraphFilter(picture, kGraphFilterGauss, 8, 200), refused ? -1 : 0);
            EXPECT_EQ(GetGraphFilterRefusal(), refused ? kGraphFilterRefusalTooLarge : kGraphFilterRefusalNone);
            blurred[r][i] = pixelsOf(picture, w, kH);
            ASSERT_EQ(blurred[r][i].size(), size_t(w) * kH);
            SubHandle(picture);
        }
        TerminateLibrary();
    }
    for (int i = 0; i < 2; ++i)
        for (int r = kSoftware; r < kD3D11; ++r) {
            const std::vector<unsigned>&a = blurred[r][i], &b = blurred[kD3D11][i];
            int worst = 0;
            for (size_t p = 0; p < a.size(); ++p) worst = std::max(worst, distance(a[p], b[p]));
            EXPECT_LE(worst, r == kSoftware ? 2 : 0) << kNames[r] << " beside Direct3D 11, width " << kWidths[i];
        }
}

// Each request reports its own cause: a request on a graph that is gone after one refused
// as too large says "other", and a request that runs says none.
TEST_F(FilterSizes, TheRefusalCauseIsTheCurrentRequests) {
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        ASSERT_TRUE(start(Renderer(r)));
        const int picture = makePicture(kSrcW, kSrcH, true, sourceTexel);
        const int gone = makePicture(kSrcW, kSrcH, true, sourceTexel);
        ASSERT_EQ(SubHandle(gone), 0);
        // Wider than a texture of either device.
        const int wide = MakeGraph(16385, 4);
        ASSERT_GE(wide, 0);
        const bool device = r != kSoftware;
        const std::function<int()> requests[] = {
            [&] { return GraphFilter(gone, kGraphFilterInvert); },
            [&] { return GraphFilterBlt(gone, picture, kGraphFilterInvert); },
            [&] { return GraphFilterBlt(picture, gone, kGraphFilterInvert); },
            [&] { return GraphFilterRectBlt(gone, picture, 0, 0, 8, 8, 0, 0, kGraphFilterInvert); },
        };
        for (const auto& request : requests) {
            EXPECT_EQ(GraphFilter(wide, kGraphFilterGauss, 8, 100), device ? -1 : 0);
            EXPECT_EQ(GetGraphFilterRefusal(), device ? kGraphFilterRefusalTooLarge : kGraphFilterRefusalNone);
            EXPECT_EQ(request(), -1);
            EXPECT_EQ(GetGraphFilterRefusal(), kGraphFilterRefusalOther);
            EXPECT_EQ(GraphFilter(picture, kGraphFilterInvert), 0);
            EXPECT_EQ(GetGraphFilterRefusal(), kGraphFilterRefusalNone);
        }
        TerminateLibrary();
    }
}

}  // namespace filtersizes
