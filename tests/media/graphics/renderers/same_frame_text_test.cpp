// Text at the screen's edges drawn through the software renderer, Direct3D 9 and
// Direct3D 11: labels of every font type left of the screen, past its right edge and
// filling its width, with and without an opacity, the built-in fallback font, glyphs as
// tall as their cache cell, and made-up bold beside the thin face. Every pixel agrees
// within 2 per channel, or within the anti-aliasing allowance docs/drawing.md gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"
#include "media/graphics/font/font_internal.h"
#include "media/graphics/render_settings.h"
#include "platform/win/gdi_internal.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

namespace sameframetext {

using namespace ZaDod;
using namespace renderertest;

constexpr unsigned kBack = 0x1E3C5A;  // (30, 60, 90)
constexpr int kTextR = 250, kTextG = 230, kTextB = 60;

// Every font type: plain, edged, anti-aliased, anti-aliased edged, and the 4x and 8x
// oversampled anti-aliased ones with and without edge.
constexpr int kTypes[] = {0, 1, 2, 3, 18, 19, 34, 35};
constexpr int kTypeCount = 8;
constexpr int kRowPitch = 20;
// Three rows a type: left of the screen, past the right edge, filling the width.
constexpr int kPlaces = 3;

bool antiAliased(int type) { return (type & int(kFontTypeAntialiased)) != 0; }
int typeOfRow(int y) { return std::min(y / (kRowPitch * kPlaces), kTypeCount - 1); }

// A text of `wanted` pixels or just under in the font.
std::string textOfWidth(int handle, int wanted) {
    std::string text;
    static const char kWords[] = "Quick brown foxes jump over lazy dogs; ";
    for (size_t i = 0;; ++i) {
        const std::string longer = text + kWords[i % (sizeof kWords - 1)];
        if (GetDrawStringWidthToHandle(longer.c_str(), -1, handle) > wanted) return text;
        text = longer;
    }
}

void labelRows(bool opacity) {
    SetDrawBlendMode(0, 255);
    DrawBox(0, 0, kW, kH, colour(30, 60, 90), 1);
    const unsigned text = colour(kTextR, kTextG, kTextB), edge = colour(200, 20, 40);
    for (int t = 0; t < kTypeCount; ++t) {
        const int font = CreateFontHandle(nullptr, 12, -1, kTypes[t], -1, -1, 0);
        ASSERT_GE(font, 0) << kTypes[t];
        const std::string line = textOfWidth(font, 570), full = textOfWidth(font, kW);
        const int fullWidth = GetDrawStringWidthToHandle(full.c_str(), -1, font);
        ASSERT_GT(fullWidth, kW - 12) << kTypes[t];
        if (opacity) SetDrawBlendMode(1, 128);
        const int y = t * kRowPitch * kPlaces + 3;
        DrawStringToHandle(-200, y, line.c_str(), text, font, edge);
        DrawStringToHandle(400, y + kRowPitch, line.c_str(), text, font, edge);
        // Its last pixel column is the screen's last.
        DrawStringToHandle(kW - fullWidth, y + 2 * kRowPitch, full.c_str(), text, font, edge);
        SetDrawBlendMode(0, 255);
    }
}

// Glyphs whose strokes stand a pixel or two apart, in the default gothic face (which has
// no bold of its own) at three sizes: thickness 1 on one row, the default thickness
// below it. Each glyph is drawn alone at a fixed pen.
constexpr char kNarrowGaps[] = "mwMW";
constexpr int kBoldSizes[] = {12, 16, 24};
constexpr int kBoldLeft = 20, kBoldTop = 200, kBoldPitch = 40;

int boldRowY(int sizeIndex, bool bold) { return kBoldTop + sizeIndex * 2 * kBoldPitch + (bold ? kBoldPitch : 0); }
int boldGlyphX(int glyph) { return kBoldLeft + glyph * kBoldPitch; }

void thinAndBold() {
    for (int s = 0; s < 3; ++s)
        for (bool bold : {false, true}) {
            const int font = CreateFontHandle(nullptr, kBoldSizes[s], bold ? -1 : 1, 0, -1, -1, 0);
            ASSERT_GE(font, 0);
            for (int g = 0; g < 4; ++g) {
                const char text[2] = {kNarrowGaps[g], 0};
                DrawStringToHandle(boldGlyphX(g), boldRowY(s, bold), text, colour(255, 255, 255), font);
            }
        }
}

// The fallback font, full blocks of DejaVu Sans Mono at 24 pixels, whose bitmaps reach
// the last row of their cache cell, plain and anti-aliased, and thin and bold glyphs.
void fallbackAndBlocks() {
    DrawBox(0, 0, kW, kH, colour(30, 60, 90), 1);
    ASSERT_EQ(SetupFallbackFont(), 0);
    ASSERT_EQ(DrawString(10, 10, "H Az~", colour(255, 255, 255)), 0);
    const int plain = CreateFontHandle("DejaVu Sans Mono", 24, -1, 0, -1, -1, 0);
    const int aa = CreateFontHandle("DejaVu Sans Mono", 24, -1, int(kFontTypeAntialiased), -1, -1, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(aa, 0);
    const char* blocks = "\xE2\x96\x88\xE2\x96\x88";
    DrawStringToHandle(100, 100, blocks, colour(255, 255, 255), plain);
    DrawStringToHandle(200, 100, blocks, colour(255, 255, 255), aa);
    thinAndBold();
}

class SameFrameText : public RendererTest {};

// Anti-aliased glyphs: about two of software's 16 levels; edged ones three eighths of
// the colour step (docs/drawing.md), the step being the text's channel furthest from
// the background.
int labelAllowance(int y) {
    const int type = kTypes[typeOfRow(y)];
    if (!antiAliased(type)) return 2;
    const int step = kTextR - 30;
    return (type & int(kFontTypeEdge)) ? step * 3 / 8 : step / 8;
}

TEST_F(SameFrameText, LabelsOfEveryTypeAtTheScreensEdges) {
    for (bool opacity : {false, true}) {
        SCOPED_TRACE(opacity ? "under opacity 128" : "opaque");
        const std::vector<Frame> frames = drawEverywhere([opacity] { labelRows(opacity); });
        expectWithin("labels at the edges", frames, [](int, int y) { return labelAllowance(y); });
        ASSERT_EQ(frames.size(), size_t(kRenderers));
        // Each row's ink reaches the screen's first column (the line left of the screen)
        // and its last (the other two) on every renderer.
        for (int r = 0; r < kRenderers; ++r)
            for (int t = 0; t < kTypeCount; ++t)
                for (int place = 0; place < kPlaces; ++place) {
                    const int top = t * kRowPitch * kPlaces + place * kRowPitch, x = place == 0 ? 0 : kW - 1;
                    int ink = 0;
                    for (int y = top; y < top + kRowPitch; ++y)
                        for (int dx = 0; dx < 24; ++dx) ink += frames[r].at(place == 0 ? x + dx : x - dx, y) != kBack;
                    EXPECT_GT(ink, 0) << kNames[r] << " type " << kTypes[t] << " place " << place;
                }
    }
}

// Rows of ink in a column.
int inkRows(const Frame& f, int x, int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) rows += f.at(x, y) == rgb(255, 255, 255);
    return rows;
}

// Runs of ink along a row from x0 to x1, and the pixels inked.
struct RowInk {
    int runs = 0, pixels = 0;
};
RowInk rowInk(const Frame& f, int y, int x0, int x1) {
    RowInk ink;
    for (int x = x0; x < x1; ++x) {
        const bool on = f.at(x, y) != kBack;
        ink.pixels += on;
        ink.runs += on && (x == x0 || f.at(x - 1, y) == kBack);
    }
    return ink;
}

// Bold keeps every stroke the thin face has apart: each row of each glyph has as many
// runs of ink as the thin glyph's, and more ink in all.
void expectBoldKeepsStrokesApart(const Frame& f) {
    for (int s = 0; s < 3; ++s)
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE(testing::Message() << "size " << kBoldSizes[s] << " '" << kNarrowGaps[g] << "'");
            int thinInk = 0, boldInk = 0;
            for (int dy = 0; dy < kBoldPitch; ++dy) {
                const int x0 = boldGlyphX(g), x1 = x0 + kBoldPitch;
                const RowInk thin = rowInk(f, boldRowY(s, false) + dy, x0, x1);
                const RowInk bold = rowInk(f, boldRowY(s, true) + dy, x0, x1);
                EXPECT_EQ(bold.runs, thin.runs) << "row " << dy;
                thinInk += thin.pixels;
                boldInk += bold.pixels;
            }
            EXPECT_GT(thinInk, 0);
            EXPECT_GT(boldInk, thinInk);
        }
}

TEST_F(SameFrameText, FallbackFontBlocksAndBoldLandAlike) {
    const std::vector<Frame> frames = drawEverywhere(fallbackAndBlocks);
    expectWithin("fallback font and full blocks", frames, [](int x, int y) {
        // The anti-aliased blocks' outer columns and rows are partly covered.
        return x >= 190 && y >= 90 ? (255 - 30) / 8 : 2;
    });
    ASSERT_EQ(frames.size(), size_t(kRenderers));
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        // The fallback "H" sits in its 8 x 16 cell at the pen, its top left ink at
        // (11, 13) on every renderer, and nothing is drawn above or left of the pen.
        EXPECT_EQ(frames[r].at(11, 13), rgb(255, 255, 255));
        EXPECT_EQ(frames[r].at(10, 12), kBack);
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 40; ++y) ASSERT_EQ(frames[r].at(x, y), kBack) << x << ", " << y;
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 10; ++y) ASSERT_EQ(frames[r].at(x, y), kBack) << x << ", " << y;
        // Every row of the full block is drawn: as many as software draws for the plain
        // font, the same count for the anti-aliased one.
        EXPECT_EQ(inkRows(frames[r], 110, 90, 150), inkRows(frames[kSoftware], 110, 90, 150));
        EXPECT_EQ(inkRows(frames[r], 210, 90, 150), inkRows(frames[kSoftware], 210, 90, 150));
    }
    EXPECT_GE(inkRows(frames[kSoftware], 110, 90, 150), 28);
    for (int r = 0; r < kRenderers; ++r) {
        SCOPED_TRACE(kNames[r]);
        expectBoldKeepsStrokesApart(frames[r]);
    }
}

// ---- Memory-cache fonts on a device, in every blend mode ----

// Plain, edged, anti-aliased and anti-aliased edged fonts made without a texture cache,
// one row a blend mode (at 128) over stripes, so that every mode acts on two targets.
constexpr int kMemTypes[] = {0, 1, 2, 3};
constexpr int kBlendRow = 20, kMemColumn = 150;

void memoryFontRows() {
    SetDrawBlendMode(0, 255);
    DrawBox(0, 0, kW, kH, colour(30, 60, 90), 1);
    const FontCreateParam noTexture{{1, 0, 0, 0}};
    int fonts[4];
    for (int t = 0; t < 4; ++t) {
        fonts[t] = CreateFontHandleW(&noTexture, u"DejaVu Sans", 13, -1, kMemTypes[t], -1, 1, 0, -1, 0);
        ASSERT_GE(fonts[t], 0);
        ASSERT_EQ(GetFontRecord(fonts[t])->useTexture, 0u);
    }
    for (int mode = 0; mode <= 22; ++mode) {
        const int y = 4 + mode * kBlendRow;
        SetDrawBlendMode(0, 255);
        for (int x = 0; x < kW; x += 8)
            DrawBox(x, y - 2, x + 8, y + 18, (x / 8) % 2 ? colour(230, 40, 90) : colour(100, 150, 200), 1);
        SetDrawBlendMode(mode, 128);
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(DrawStringToHandle(10 + t * kMemColumn, y, "Wag 5%", colour(250, 220, 40), fonts[t],
                                         colour(20, 40, 200)),
                      0);
    }
    SetDrawBlendMode(0, 255);
    for (int font : fonts) DeleteFontHandle(font);
}

// The glyphs are written alike on all three (the same memory cache), and the string's
// picture is blended once under the mode: every pixel agrees within 2, the box around the
// glyphs left as it was in modes whose blend table draws without the alpha test too.
TEST_F(SameFrameText, MemoryCacheFontsInEveryBlendMode) {
    const std::vector<Frame> frames = drawEverywhere(memoryFontRows);
    expectWithin("memory-cache fonts in every blend mode", frames, [](int, int) { return 2; });
    ASSERT_EQ(frames.size(), size_t(kRenderers));
    // Every mode but 8 (which keeps the target) changes some pixels of every font.
    for (int r = 0; r < kRenderers; ++r)
        for (int mode = 0; mode <= 22; ++mode)
            for (int t = 0; t < 4; ++t) {
                int changed = 0;
                for (int y = 4 + mode * kBlendRow; y < 4 + mode * kBlendRow + 16; ++y)
                    for (int x = 10 + t * kMemColumn; x < 10 + (t + 1) * kMemColumn - 10; ++x) {
                        const unsigned stripe = (x / 8) % 2 ? rgb(230, 40, 90) : rgb(100, 150, 200);
                        changed += frames[r].at(x, y) != stripe;
                    }
                EXPECT_EQ(changed > 0, mode != 8) << kNames[r] << " mode " << mode << " type " << kMemTypes[t];
            }
}

// ---- Full blocks at every size ----

// Full blocks of DejaVu Sans Mono at every size from 8 to 200, white on black, in every
// font type; the rows of each block's middle column with ink, against the rows of the
// glyph as the font stand-in renders it. Anti-aliased rows count from software's least
// level (2 of 16, drawn at 16) and the hardware paths' matching one (8 of 64, drawn at
// 31): the fainter texels of the hardware ramp have no level in software
// (docs/drawing.md).
constexpr int kFirstSize = 8, kLastSize = 200;

struct BlockPlace {
    int x, y, size;
};

// Rows a block may reach above its pen (half the leading and the rows past the ascent)
// and below it.
constexpr int kBlockAbove = 24;
int blockBelow(int size) { return size * 5 / 4 + 8; }

// The rows of the block at p with ink.
int blockRows(const Frame& f, const BlockPlace& p, int least) {
    int n = 0;
    for (int y = std::max(p.y - kBlockAbove, 0); y < std::min(p.y + blockBelow(p.size), kH); ++y) n += int(f.at(p.x, y) & 0xFF) >= least;
    return n;
}

// The rows the stand-in's render of the block inks in the cache's pixels: rows with ink
// at 1x, rows of 16 levels from 2 up for the grey types, and every row of the cache
// that a rendered row of ink falls in for the 4x and 8x types.
int renderedRows(int handle, int type) {
    FontHandleRecord* font = GetFontRecord(handle);
    namespace pw = plat::win;
    pw::HDC dc = pw::CreateCompatibleDC(nullptr);
    pw::HGDIOBJ old = pw::SelectObject(dc, font->gdi->font);
    pw::TEXTMETRICW tm{};
    pw::GetTextMetricsW(dc, &tm);
    const bool grey = type == 2 || type == 3;
    const unsigned format = grey ? pw::GGO_GRAY4_BITMAP : pw::GGO_BITMAP;
    const pw::MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    pw::GLYPHMETRICS gm{};
    const pw::DWORD size = pw::GetGlyphOutlineW(dc, 0x2588, format, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> bits(size);
    pw::GetGlyphOutlineW(dc, 0x2588, format, &gm, size, bits.data(), &identity);
    pw::SelectObject(dc, old);
    pw::DeleteDC(dc);
    const int rows = int(gm.gmBlackBoxY), pitch = rows ? int(size) / rows : 0, mid = int(gm.gmBlackBoxX) / 2;
    const int scale = (type & 0x20) ? 8 : (type & 0x10) ? 4 : 1;
    const int rem = ((tm.tmAscent - gm.gmptGlyphOrigin.y) % scale + scale) % scale;  // rows above its cache row
    int n = 0, last = -1;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = bits.data() + size_t(y) * pitch;
        const bool ink = grey ? row[mid] >= 2 : (row[mid / 8] >> (7 - mid % 8)) & 1;
        if (!ink || (y + rem) / scale == last) continue;
        last = (y + rem) / scale;
        ++n;
    }
    return n;
}

TEST_F(SameFrameText, FullBlocksKeepEveryRowAtEverySize) {
    // rows[renderer][type][size - kFirstSize]
    std::vector<std::vector<std::vector<int>>> rows(kRenderers);
    std::vector<std::vector<int>> rendered(kTypeCount);
    for (int r = 0; r < kRenderers; ++r) {
        ASSERT_TRUE(start(Renderer(r))) << kNames[r];
        for (int t = 0; t < kTypeCount; ++t) {
            const bool counted = (kTypes[t] & 0x30) != 0;  // 4x or 8x ink counts
            const int least = !antiAliased(kTypes[t]) ? 1 : r == kSoftware ? 15 : counted ? 31 : 23;
            rows[r].emplace_back();
            std::vector<BlockPlace> places;
            int x = 4, y = kBlockAbove, lineSize = 0;
            auto measure = [&] {
                const Frame f = capture();
                for (const BlockPlace& p : places) rows[r][t].push_back(blockRows(f, p, least));
                places.clear();
                SetDrawBlendMode(0, 255);
                DrawBox(0, 0, kW, kH, colour(0, 0, 0), 1);
                x = 4, y = kBlockAbove, lineSize = 0;
            };
            measure();
            for (int size = kFirstSize; size <= kLastSize; ++size) {
                // One cell is all the cache needs: the page stays small.
                const FontCreateParam one{{0, 0, 1, 0}};
                const int font =
                    CreateFontHandleW(&one, u"DejaVu Sans Mono", size, -1, kTypes[t], -1, 1, 0, -1, 0);
                ASSERT_GE(font, 0) << size;
                const int width = GetDrawStringWidthToHandle("\xE2\x96\x88", -1, font);
                if (x + width + 4 > kW) x = 4, y += blockBelow(lineSize) + kBlockAbove, lineSize = 0;
                if (y + blockBelow(size) > kH) measure();
                EXPECT_EQ(DrawStringToHandle(x, y, "\xE2\x96\x88", colour(255, 255, 255), font), 0);
                places.push_back({x + width / 2, y, size});
                if (r == kSoftware) rendered[t].push_back(renderedRows(font, kTypes[t]));
                x += width + 4;
                lineSize = std::max(lineSize, size);
                DeleteFontHandle(font);
            }
            measure();
        }
        TerminateLibrary();
    }
    for (int t = 0; t < kTypeCount; ++t)
        for (int i = 0; i <= kLastSize - kFirstSize; ++i) {
            EXPECT_EQ(rows[kSoftware][t][i], rendered[t][i]) << "type " << kTypes[t] << " size " << kFirstSize + i;
            for (int r = kD3D9; r < kRenderers; ++r)
                EXPECT_EQ(rows[r][t][i], rows[kSoftware][t][i])
                    << kNames[r] << " type " << kTypes[t] << " size " << kFirstSize + i;
        }
}

}  // namespace sameframetext
