// Text metrics in the GDI conventions against FreeType's own tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "font_fixture.h"

#include FT_TRUETYPE_TABLES_H

namespace win = plat::win;
using namespace fontfix;

namespace {

TEST(FontMetrics, CellHeightsFollowTheWindowsAscentAndDescent)
{
    struct Face {
        std::u16string name;
        const char* file;
    };
    const Face faces[] = {{u"IPAGothic", kIpaGothic}, {u"DejaVu Sans Mono", kDejaVuMono}};
    for (const Face& f : faces) {
        for (int height : {12, 16, 24, 32}) {
            SCOPED_TRACE(std::to_string(height));
            FontDc dc(makeFont(height, f.name));
            // The face name must resolve to the expected file before its tables are compared.
            ASSERT_EQ(fontFile(dc.font), f.file);
            win::TEXTMETRICW tm{};
            ASSERT_TRUE(win::GetTextMetricsW(dc.dc, &tm));
            const int ppem = cellPpem(f.file, height);
            RefFace ref(f.file, ppem);
            const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_HHEA));
            // Converts design units to pixels at this ppem.
            const double scale = double(ppem) / ref.face->units_per_EM;
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
            EXPECT_LE(std::abs(tm.tmHeight - height), 1);
            // Internal leading is the cell height minus the em: a 16-pixel cell at ppem 14 gives
            // 2.
            EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - ppem);
            // The widest advance from the hhea table, scaled and rounded to nearest.
            EXPECT_EQ(tm.tmMaxCharWidth, std::lround(hhea->advance_Width_Max * scale));
            EXPECT_GE(tm.tmExternalLeading, 0);
            EXPECT_EQ(tm.tmWeight, 400);
            EXPECT_EQ(tm.tmItalic, 0);
            EXPECT_NE(tm.tmPitchAndFamily & win::TMPF_TRUETYPE, 0);
            // Metrics and glyphs come from one size: FreeType's advance of 'A' at that ppem.
            FT_Load_Char(ref.face, 'A', FT_LOAD_DEFAULT);
            EXPECT_EQ(outline(dc.dc, 'A', win::GGO_BITMAP).metrics.gmCellIncX, (ref.face->glyph->advance.x + 32) >> 6);
        }
    }
}

TEST(FontMetrics, NegativeHeightIsTheEmHeight)
{
    for (int height : {-12, -16, -24, -33}) {
        FontDc dc(makeFont(height, u"IPAGothic"));
        win::TEXTMETRICW tm{};
        ASSERT_TRUE(win::GetTextMetricsW(dc.dc, &tm));
        // A negative height asks for the em: -16 gives ppem 16, so tmHeight minus
        // tmInternalLeading is 16, and advances match FreeType at ppem 16.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);
        RefFace ref(kIpaGothic, -height);
        FT_Load_Char(ref.face, 0x6F22, FT_LOAD_DEFAULT);
        EXPECT_EQ(outline(dc.dc, 0x6F22, win::GGO_GRAY8_BITMAP).metrics.gmCellIncX,
                  (ref.face->glyph->advance.x + 32) >> 6);
    }
}

TEST(FontMetrics, MadeUpBoldAndItalic)
{
    // IPA Gothic has one weight and no slant: both are synthesised.
    for (int height : {12, 16, 32}) {
        FontDc regular(makeFont(height, u"ＭＳ ゴシック", 400, 128));
        FontDc bold(makeFont(height, u"ＭＳ ゴシック", 700, 128));
        FontDc italic(makeFont(height, u"ＭＳ ゴシック", 400, 128, true));
        for (unsigned code : {unsigned('A'), 0x3042u, 0x6F22u}) {
            const Glyph r = outline(regular.dc, code, win::GGO_BITMAP);
            const Glyph b = outline(bold.dc, code, win::GGO_BITMAP);
            const Glyph i = outline(italic.dc, code, win::GGO_BITMAP);
            // The made-up bold adds one pixel to every advance and to the widest advance, keeping
            // the height; italic keeps the advance but changes the bits.
            EXPECT_EQ(b.metrics.gmCellIncX, r.metrics.gmCellIncX + 1);
            EXPECT_GE(b.metrics.gmBlackBoxX, r.metrics.gmBlackBoxX);
            EXPECT_EQ(i.metrics.gmCellIncX, r.metrics.gmCellIncX);
            EXPECT_NE(i.bits, r.bits);
        }
        win::TEXTMETRICW r{}, b{}, i{};
        ASSERT_TRUE(win::GetTextMetricsW(regular.dc, &r) && win::GetTextMetricsW(bold.dc, &b) &&
                    win::GetTextMetricsW(italic.dc, &i));
        EXPECT_EQ(b.tmWeight, 700);
        EXPECT_EQ(b.tmHeight, r.tmHeight);
        EXPECT_EQ(b.tmMaxCharWidth, r.tmMaxCharWidth + 1);
        EXPECT_EQ(i.tmItalic, 1);
    }
    // A face with a bold file of its own uses it, unchanged.
    FontDc mono(makeFont(16, u"DejaVu Sans Mono", 700));
    // Weight 700 must pick the face's separate bold file.
    EXPECT_EQ(fontFile(mono.font), "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf");
}

TEST(FontMetrics, TheFaceBoxHoldsEveryGlyph)
{
    // DejaVu Sans Mono's full block passes its Windows ascent and descent; the box, the
    // head table's rounded outward, holds it and every ASCII glyph at every size.
    const std::pair<std::u16string, const char*> faces[] = {{u"DejaVu Sans Mono", kDejaVuMono},
                                                            {u"IPAGothic", kIpaGothic}};
    for (const auto& [name, file] : faces)
        for (int height : {9, 16, 33, 64, 119, 160, 200}) {
            SCOPED_TRACE(testing::Message() << file << " " << height);
            FontDc dc(makeFont(height, name));
            win::TEXTMETRICW tm{};
            win::OUTLINETEXTMETRICW otm{};
            ASSERT_TRUE(win::GetTextMetricsW(dc.dc, &tm));
            // A null buffer returns the size needed; a buffer one byte short returns 0.
            EXPECT_EQ(win::GetOutlineTextMetricsW(dc.dc, 0, nullptr), sizeof otm);
            EXPECT_EQ(win::GetOutlineTextMetricsW(dc.dc, sizeof otm - 1, &otm), 0u);
            ASSERT_EQ(win::GetOutlineTextMetricsW(dc.dc, sizeof otm, &otm), sizeof otm);
            EXPECT_EQ(otm.otmTextMetrics.tmHeight, tm.tmHeight);
            // The ppem is recovered from the metrics themselves.
            const int ppem = tm.tmHeight - tm.tmInternalLeading;
            RefFace ref(file, ppem);
            const int upem = ref.face->units_per_EM;
            // Ceiling division rounds the box outward: yMax 1901 at ppem 16 and 2048 units gives
            // (30416 + 2047) / 2048 = 15; the bottom is rounded the same way.
            EXPECT_EQ(otm.otmrcFontBox.top, (ref.face->bbox.yMax * ppem + upem - 1) / upem);
            EXPECT_EQ(-otm.otmrcFontBox.bottom, (-ref.face->bbox.yMin * ppem + upem - 1) / upem);
            std::vector<unsigned> codes{0x2588};
            for (unsigned c = 0x21; c < 0x7F; ++c) codes.push_back(c);
            for (unsigned code : codes) {
                const Glyph g = outline(dc.dc, code, win::GGO_BITMAP);
                // Skips empty glyphs and failed requests; the checks below allow one pixel of
                // slack each way.
                if (g.result == 0 || g.result == win::GDI_ERROR) continue;
                EXPECT_LE(g.metrics.gmptGlyphOrigin.y, otm.otmrcFontBox.top + 1) << code;
                EXPECT_GE(g.metrics.gmptGlyphOrigin.y - int(g.metrics.gmBlackBoxY), otm.otmrcFontBox.bottom - 1) << code;
            }
        }
}

TEST(FontMetrics, StrikeFaceUsesItsOwnMetrics)
{
    // A strike face has no outline metrics; its ascent and descent come from the strike, and
    // neither the TrueType nor the vector flag is set.
    FontDc dc(makeFont(8, u"Halvorine Strike", 400, 0));
    win::TEXTMETRICW tm{};
    win::OUTLINETEXTMETRICW otm{};
    EXPECT_EQ(win::GetOutlineTextMetricsW(dc.dc, sizeof otm, &otm), 0u);  // no outlines, no box
    ASSERT_TRUE(win::GetTextMetricsW(dc.dc, &tm));
    EXPECT_EQ(tm.tmAscent, kStrikeAscent);
    EXPECT_EQ(tm.tmDescent, kStrikeDescent);
    EXPECT_EQ(tm.tmHeight, kStrikeAscent + kStrikeDescent);
    EXPECT_EQ(tm.tmPitchAndFamily & (win::TMPF_TRUETYPE | win::TMPF_VECTOR), 0);
}

}  // namespace
