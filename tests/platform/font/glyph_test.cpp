// Glyph bitmaps, glyph indices and text painting against FreeType's own renders.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "font_fixture.h"

namespace win = plat::win;
using namespace fontfix;

namespace {

// FreeType's render of the same glyph, repacked the GDI way.
std::vector<uint8_t> reference(FT_Face face, unsigned code, bool byIndex, unsigned format, FT_GlyphSlot* slotOut)
{
    // With byIndex, code is already a glyph index; otherwise it is mapped through the face's
    // character map.
    const FT_UInt index = byIndex ? code : FT_Get_Char_Index(face, code);
    EXPECT_EQ(FT_Load_Glyph(face, index, FT_LOAD_DEFAULT), 0);
    // GGO_BITMAP is the only 1-bit format here; both grey formats render 8-bit coverage and
    // rescale it.
    const bool mono = format == win::GGO_BITMAP;
    EXPECT_EQ(FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    *slotOut = face->glyph;
    // Rows are padded to four bytes: a 1-bit row rounds its bits up to 32, so width 13 gives 4
    // bytes; a grey row has a byte per pixel rounded up to 4, so width 13 gives 16.
    const size_t pitch = mono ? (bm.width + 31) / 32 * 4 : (bm.width + 3) / 4 * 4;
    // GRAY4 has levels 0 to 16 and GRAY8 0 to 64; coverage 255 maps to the top level, and 128 maps
    // to (128 × 64 + 127) / 255 = 32 for GRAY8.
    const int levels = format == win::GGO_GRAY4_BITMAP ? 16 : 64;
    std::vector<uint8_t> out(pitch * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* src = bm.buffer + y * bm.pitch;
        // Only the (width + 7) / 8 bytes that hold pixels are copied; the padding stays zero.
        if (mono)
            std::memcpy(&out[y * pitch], src, (bm.width + 7) / 8);
        else
            for (unsigned x = 0; x < bm.width; ++x) out[y * pitch + x] = uint8_t((src[x] * levels + 127) / 255);
    }
    return out;
}

// Each case pairs a requested face name with the file it must resolve to; the reference face is
// opened at the ppem cellPpem gives for the same cell height, so both render at one size.
TEST(FontGlyph, BitmapsEqualFreeTypesRender)
{
    struct Case {
        std::u16string face;
        const char* file;
        std::vector<unsigned> codes;
    };
    const Case cases[] = {
        {u"ＭＳ ゴシック", kIpaGothic, {'A', 'g', 0x3042, 0x6F22, '@'}},
        {u"Courier New", kDejaVuMono, {'A', 'g', '@', 0x00E9}},
    };
    for (const Case& c : cases) {
        for (int height : {12, 16, 24, 32}) {
            FontDc dc(makeFont(height, c.face, 400, 1));
            const int ppem = cellPpem(c.file, height);
            RefFace ref(c.file, ppem);
            for (unsigned format : {win::GGO_BITMAP, win::GGO_GRAY4_BITMAP, win::GGO_GRAY8_BITMAP}) {
                for (unsigned code : c.codes) {
                    SCOPED_TRACE(testing::Message() << height << " format " << format << " code " << code);
                    FT_GlyphSlot slot = nullptr;
                    const std::vector<uint8_t> want = reference(ref.face, code, false, format, &slot);
                    const Glyph got = outline(dc.dc, code, format);
                    ASSERT_NE(got.result, win::GDI_ERROR);
                    EXPECT_EQ(got.result, want.size());
                    EXPECT_EQ(got.bits, want);
                    EXPECT_EQ(got.metrics.gmBlackBoxX, slot->bitmap.width);
                    EXPECT_EQ(got.metrics.gmBlackBoxY, slot->bitmap.rows);
                    // The byte count splits evenly into rows, and each row is a multiple of four
                    // bytes.
                    EXPECT_EQ(got.result % got.metrics.gmBlackBoxY, 0u);
                    EXPECT_EQ(got.result / got.metrics.gmBlackBoxY % 4, 0u);
                    EXPECT_EQ(got.metrics.gmptGlyphOrigin.x, slot->bitmap_left);
                    EXPECT_EQ(got.metrics.gmptGlyphOrigin.y, slot->bitmap_top);
                    // Rounds FreeType's 26.6 fixed-point advance to whole pixels, 32 being half a
                    // pixel: 615 gives (615 + 32) >> 6 = 10.
                    EXPECT_EQ(got.metrics.gmCellIncX, (slot->advance.x + 32) >> 6);
                    EXPECT_EQ(got.metrics.gmCellIncY, 0);
                }
            }
        }
    }
}

// Whether the pixel at x of row y of a 1-bit glyph is inked.
bool inked(const Glyph& g, unsigned x, unsigned y)
{
    // Bytes per row are recovered from the total, so the glyph must have at least one row; an x
    // past the black box reads as blank, which lets callers probe the extra bold column of a
    // regular glyph.
    const size_t pitch = g.bits.size() / g.metrics.gmBlackBoxY;
    return x < g.metrics.gmBlackBoxX && (g.bits[y * pitch + x / 8] & (0x80 >> (x & 7)));
}

TEST(FontGlyph, MadeUpBoldKeepsEveryStrokeApart)
{
    // IPA Gothic has no bold, and its strokes at these sizes stand one or two pixels
    // apart: bold adds a pixel to each stroke without joining any two.
    for (int height : {12, 16, 24}) {
        FontDc regular(makeFont(height, u"ＭＳ ゴシック", 400, 128));
        FontDc bold(makeFont(height, u"ＭＳ ゴシック", 600, 128));
        for (unsigned code : {unsigned('m'), unsigned('w'), unsigned('M'), unsigned('W'), unsigned('#'), 0x30E1u}) {
            SCOPED_TRACE(testing::Message() << height << " code " << code);
            const Glyph r = outline(regular.dc, code, win::GGO_BITMAP);
            const Glyph b = outline(bold.dc, code, win::GGO_BITMAP);
            // The made-up bold is exactly one pixel wider, with the same height and origin, so
            // column x of both glyphs lines up.
            ASSERT_EQ(b.metrics.gmBlackBoxX, r.metrics.gmBlackBoxX + 1);
            ASSERT_EQ(b.metrics.gmBlackBoxY, r.metrics.gmBlackBoxY);
            EXPECT_EQ(b.metrics.gmptGlyphOrigin.x, r.metrics.gmptGlyphOrigin.x);
            EXPECT_EQ(b.metrics.gmptGlyphOrigin.y, r.metrics.gmptGlyphOrigin.y);
            int added = 0;
            for (unsigned y = 0; y < r.metrics.gmBlackBoxY; ++y) {
                int regularRuns = 0, boldRuns = 0;
                for (unsigned x = 0; x < b.metrics.gmBlackBoxX; ++x) {
                    // Bold only adds ink: every pixel inked in the regular glyph stays inked.
                    EXPECT_TRUE(!inked(r, x, y) || inked(b, x, y)) << x << ", " << y;
                    added += inked(b, x, y) && !inked(r, x, y);
                    // A run starts at an inked pixel at column 0 or right after a blank one; equal
                    // run counts per row mean no two strokes merged and none split.
                    regularRuns += inked(r, x, y) && (x == 0 || !inked(r, x - 1, y));
                    boldRuns += inked(b, x, y) && (x == 0 || !inked(b, x - 1, y));
                }
                EXPECT_EQ(boldRuns, regularRuns) << "row " << y;
            }
            // Requires at least one added pixel per two rows, so a bold identical to the regular
            // glyph fails.
            EXPECT_GE(added, int(r.metrics.gmBlackBoxY) / 2);
        }
    }
}

// FreeType's render widened by a pixel the slow way, a pixel at a time on 8-bit
// coverage: each pixel gains its left neighbour's coverage, scaled down to nothing as
// its right neighbour reaches half coverage; then packed as 1-bit (at half) or levels.
std::vector<uint8_t> widenedReference(FT_Face face, unsigned code, unsigned format, unsigned* width)
{
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_DEFAULT), 0);
    const bool mono = format == win::GGO_BITMAP;
    EXPECT_EQ(FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    // The widened bitmap is one pixel wider than FreeType's.
    const int in = int(bm.width), out = in + 1;
    *width = unsigned(out);
    if (bm.width == 0 || bm.rows == 0) {  // no ink: a blank 1 x 1 box and no bytes
        *width = 1;
        return {};
    }
    const size_t pitch = mono ? size_t(out + 31) / 32 * 4 : size_t(out + 3) / 4 * 4;
    const int levels = format == win::GGO_GRAY4_BITMAP ? 16 : 64;
    std::vector<uint8_t> bits(pitch * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* src = bm.buffer + y * bm.pitch;
        // Reads coverage 0 to 255, with pixels outside the bitmap as 0; a mono bitmap's bits
        // become 0 or 255.
        auto at = [&](int x) -> int {
            if (x < 0 || x >= in) return 0;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (src[x / 8] >> (7 - x % 8) & 1) * 255;
            return src[x];
        };
        for (int x = 0; x < out; ++x) {
            // Left 200 with self 0: right 0 gives 200, right 64 gives 200 × 127 / 255 = 99, right
            // 128 or more gives 0; the sum is capped at 255.
            const int v = std::min(255, at(x) + at(x - 1) * std::max(0, 255 - 2 * at(x + 1)) / 255);
            // Pixels count as inked from half coverage (128) up.
            if (mono && v >= 128) bits[y * pitch + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            if (!mono) bits[y * pitch + size_t(x)] = uint8_t((v * levels + 127) / 255);
        }
    }
    return bits;
}

TEST(FontGlyph, MadeUpBoldEqualsTheWidenedRender)
{
    // IPA Gothic has no bold of its own. Every printable ASCII glyph and a few kana and
    // kanji, from small sizes to cells of 200 pixels, in all three formats.
    std::vector<unsigned> codes;
    // Codes 0x21 to 0x7E: the 94 printable ASCII glyphs, without the space.
    for (unsigned c = 0x21; c < 0x7F; ++c) codes.push_back(c);
    for (unsigned c : {0x3042u, 0x30E1u, 0x6F22u, 0x9B31u}) codes.push_back(c);
    for (int height : {7, 12, 16, 23, 40, 64, 97, 150, 200}) {
        FontDc dc(makeFont(height, u"ＭＳ ゴシック", 700, 128));
        RefFace ref(kIpaGothic, cellPpem(kIpaGothic, height));
        for (unsigned format : {win::GGO_BITMAP, win::GGO_GRAY4_BITMAP, win::GGO_GRAY8_BITMAP})
            for (unsigned code : codes) {
                SCOPED_TRACE(testing::Message() << height << " format " << format << " code " << code);
                unsigned width = 0;
                const std::vector<uint8_t> want = widenedReference(ref.face, code, format, &width);
                const Glyph got = outline(dc.dc, code, format);
                ASSERT_NE(got.result, win::GDI_ERROR);
                EXPECT_EQ(got.metrics.gmBlackBoxX, width);
                // ASSERT ends the test at the first glyph whose bytes differ.
                ASSERT_EQ(got.bits, want);
            }
    }
}

TEST(FontGlyph, SpaceAndBadRequests)
{
    FontDc dc(makeFont(16, u"ＭＳ ゴシック", 400, 128));
    RefFace ref(kIpaGothic, cellPpem(kIpaGothic, 16));
    // Loads the space so its advance can be compared below.
    FT_Load_Char(ref.face, ' ', FT_LOAD_DEFAULT);
    for (unsigned format : {win::GGO_BITMAP, win::GGO_GRAY4_BITMAP, win::GGO_GRAY8_BITMAP}) {
        const Glyph space = outline(dc.dc, ' ', format);
        // A space needs zero bytes and reports a 1 × 1 box, yet keeps its full advance.
        EXPECT_EQ(space.result, 0u);
        EXPECT_EQ(space.metrics.gmBlackBoxX, 1u);
        EXPECT_EQ(space.metrics.gmBlackBoxY, 1u);
        EXPECT_EQ(space.metrics.gmCellIncX, (ref.face->glyph->advance.x + 32) >> 6);
    }

    win::GLYPHMETRICS gm{};
    // With no buffer and size 0, the call returns the number of bytes needed.
    const win::DWORD need = win::GetGlyphOutlineW(dc.dc, 0x6F22, win::GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(need, win::GDI_ERROR);
    std::vector<uint8_t> small(need, 0xAB);
    // A buffer one byte short must fail, and the next line checks that none of its bytes changed.
    EXPECT_EQ(win::GetGlyphOutlineW(dc.dc, 0x6F22, win::GGO_GRAY8_BITMAP, &gm, need - 1, small.data(), &kIdentity),
              win::GDI_ERROR);
    EXPECT_EQ(small, std::vector<uint8_t>(need, 0xAB));  // nothing written

    // Each MAT2 entry is a fixed-point value with a fractional part and an integer part, so this
    // matrix doubles both axes; the list below expects it to be refused, like a null matrix.
    const win::MAT2 doubled{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    const win::HDC noFont = win::CreateCompatibleDC(nullptr);
    struct Bad {
        win::HDC dc;
        unsigned code, format;
        const win::MAT2* matrix;
    };
    // Each entry must fail: code points past U+10FFFF, a glyph index of 0x7FFFFFF, the format
    // value 2, the doubled and the null matrix, the bare memory context noFont and a null context.
    const Bad bad[] = {
        {dc.dc, 0x110000, win::GGO_BITMAP, &kIdentity},
        {dc.dc, 0xFFFFFFFF, win::GGO_GRAY8_BITMAP, &kIdentity},
        {dc.dc, 0x7FFFFFF, win::GGO_BITMAP | win::GGO_GLYPH_INDEX, &kIdentity},
        {dc.dc, 'A', 2, &kIdentity},
        {dc.dc, 'A', win::GGO_BITMAP, &doubled},
        {dc.dc, 'A', win::GGO_BITMAP, nullptr},
        {noFont, 'A', win::GGO_BITMAP, &kIdentity},
        {nullptr, 'A', win::GGO_BITMAP, &kIdentity},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(win::GetGlyphOutlineW(b.dc, b.code, b.format, &gm, 0, nullptr, b.matrix), win::GDI_ERROR);
    win::TEXTMETRICW tm{};
    win::SIZE size{};
    EXPECT_FALSE(win::GetTextMetricsW(noFont, &tm));
    EXPECT_FALSE(win::GetTextExtentPoint32W(noFont, u"A", 1, &size));
    EXPECT_FALSE(win::TextOutW(noFont, 0, 0, u"A", 1));
    EXPECT_FALSE(win::TextOutW(dc.dc, 0, 0, u"A", 1));  // no section selected
    EXPECT_EQ(win::GetCharacterPlacementW(noFont, u"A", 1, 0, nullptr, win::GCP_GLYPHSHAPE), 0u);
    // A null context gives CLR_INVALID; mode 5 is neither OPAQUE nor TRANSPARENT and is refused
    // with 0.
    EXPECT_EQ(win::SetTextColor(nullptr, 0), win::CLR_INVALID);
    EXPECT_EQ(win::SetBkMode(noFont, 5), 0);
    win::DeleteDC(noFont);
}

// The first code above the basic plane that a face maps, found with FreeType.
unsigned firstAstralCode(FT_Face face)
{
    // Walks the character map in rising code order; a returned index of 0 ends the walk, and 0
    // comes back when nothing lies above the basic plane, which the caller skips.
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        if (c >= 0x10000 && c <= 0x10FFFF) return unsigned(c);
    return 0;
}

TEST(FontGlyph, SurrogatePairsBecomeOneGlyphIndex)
{
    const struct {
        std::u16string face;
        const char* file;
    } faces[] = {{u"IPAGothic", kIpaGothic}, {u"DejaVu Sans", kDejaVuSans}};
    int tried = 0;
    for (const auto& f : faces) {
        const int ppem = cellPpem(f.file, 24);
        RefFace ref(f.file, ppem);
        const unsigned code = firstAstralCode(ref.face);
        if (!code) continue;
        ++tried;
        const FT_UInt want = FT_Get_Char_Index(ref.face, code);
        // Encodes the code as a surrogate pair: U+20B9F gives 0xD800 + 0x42 = 0xD842 and 0xDC00 +
        // 0x39F = 0xDF9F; then 'A', 0xFFFF and a terminator.
        const char16_t text[] = {char16_t(0xD800 + ((code - 0x10000) >> 10)), char16_t(0xDC00 + (code & 0x3FF)), u'A',
                                 0xFFFF, 0};
        FontDc dc(makeFont(24, f.face));
        // Four UTF-16 units go in and three glyphs come out, the pair counting as one.
        const std::vector<win::WCHAR> glyphs = glyphIndices(dc.dc, text, 4);
        ASSERT_EQ(glyphs.size(), 3u);
        EXPECT_EQ(glyphs[0], want);
        EXPECT_EQ(glyphs[1], FT_Get_Char_Index(ref.face, 'A'));
        EXPECT_EQ(glyphs[2], 0);  // not covered

        FT_GlyphSlot slot = nullptr;
        // By index the glyph must equal FreeType's render of that index, and equal the render
        // asked for by code point, showing the code maps to that glyph.
        const Glyph byIndex = outline(dc.dc, want, win::GGO_GRAY8_BITMAP | win::GGO_GLYPH_INDEX);
        EXPECT_EQ(byIndex.bits, reference(ref.face, want, true, win::GGO_GRAY8_BITMAP, &slot));
        EXPECT_EQ(byIndex.bits, outline(dc.dc, code, win::GGO_GRAY8_BITMAP).bits);
    }
    // At least one face must have an astral code, so the test cannot pass by skipping both.
    EXPECT_GT(tried, 0);
}

// A 24 × 8 DIB section of 8-bit pixels whose palette entry i is grey level i, so each pixel byte
// reads as its intensity; the negative height makes it top-down, so row y starts at bits + y ×
// kWidth, 24 bytes already being a multiple of four.
struct Section {
    win::HDC dc;
    win::HBITMAP bitmap;
    uint8_t* bits = nullptr;
    win::HGDIOBJ oldBitmap;
    static constexpr int kWidth = 24, kHeight = 8;

    Section()
    {
        std::vector<uint8_t> info(sizeof(win::BITMAPINFOHEADER) + 256 * 4);
        auto* h = reinterpret_cast<win::BITMAPINFOHEADER*>(info.data());
        *h = {40, kWidth, -kHeight, 1, 8, win::BI_RGB, 0, 0, 0, 256, 0};
        // Sets blue, green and red of entry i to i, leaving the reserved byte zero.
        for (int i = 0; i < 256; ++i) std::memset(&info[40 + i * 4], i, 3);  // a grey ramp
        dc = win::CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = win::CreateDIBSection(dc, reinterpret_cast<win::BITMAPINFO*>(info.data()), win::DIB_RGB_COLORS, &p,
                                       nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        // Selecting the section makes text drawn on dc land in bits; the old bitmap is kept for
        // the destructor.
        oldBitmap = win::SelectObject(dc, bitmap);
    }
    ~Section()
    {
        // The section is deselected before DeleteObject, since GDI does not delete a bitmap still
        // selected into a context.
        win::SelectObject(dc, oldBitmap);
        win::DeleteObject(bitmap);
        win::DeleteDC(dc);
    }
};

namespace {

// Mappings of the process that show a file whose path contains name.
int mappingsOf(const std::string& name)
{
    // Counts lines of /proc/self/maps naming the file, that is, how many memory mappings of it the
    // process has.
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) n += line.find(name) != std::string::npos;
    return n;
}

}  // namespace

// Two fonts of one strike face share a single mapping of its file, which goes away only when the
// last of them is deleted.
TEST(FontStrike, FaceFileClosesWithItsLastFont)
{
    ASSERT_EQ(mappingsOf("strike.bdf"), 0);
    win::HFONT first = makeFont(8, u"Halvorine Strike", 400, 0);
    win::HFONT second = makeFont(8, u"Halvorine Strike", 700, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(mappingsOf("strike.bdf"), 1);
    win::DeleteObject(first);
    EXPECT_EQ(mappingsOf("strike.bdf"), 1);
    win::DeleteObject(second);
    EXPECT_EQ(mappingsOf("strike.bdf"), 0);
}

TEST(FontStrike, NoOutlinesButTextPaintsTheStrikeBits)
{
    win::HFONT font = makeFont(8, u"Halvorine Strike", 400, 0);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(fontFile(font).find("strike.bdf"), std::string::npos);
    Section s;
    win::HGDIOBJ oldFont = win::SelectObject(s.dc, font);
    // The strike face has no outlines, so outline requests fail even for a space.
    EXPECT_EQ(outline(s.dc, ' ', win::GGO_BITMAP).result, win::GDI_ERROR);
    EXPECT_EQ(outline(s.dc, 'A', win::GGO_GRAY4_BITMAP).result, win::GDI_ERROR);

    win::SIZE size{};
    ASSERT_TRUE(win::GetTextExtentPoint32W(s.dc, u"AB", 2, &size));
    // Every strike glyph advances kStrikeAdvance, so "AB" is twice that wide.
    EXPECT_EQ(size.cx, 2 * kStrikeAdvance);
    EXPECT_EQ(size.cy, kStrikeAscent + kStrikeDescent);

    // Each setter returns the previous value, which checks the defaults: black text, white
    // background, opaque mode.
    EXPECT_EQ(win::SetTextColor(s.dc, 0xFFFFFF), 0u);
    EXPECT_EQ(win::SetBkColor(s.dc, 0x000000), 0xFFFFFFu);
    EXPECT_EQ(win::SetBkMode(s.dc, win::OPAQUE), win::OPAQUE);
    for (int mode : {win::OPAQUE, win::TRANSPARENT}) {
        // Fills the section with 7, a value neither colour paints, so untouched pixels show.
        std::memset(s.bits, 7, Section::kWidth * Section::kHeight);
        win::SetBkMode(s.dc, mode);
        ASSERT_TRUE(win::TextOutW(s.dc, 0, 0, u"A", 1));
        for (int y = 0; y < Section::kHeight; ++y)
            for (int x = 0; x < Section::kWidth; ++x) {
                // Inked pixels come from kStrikeA, top row first, and paint 255; OPAQUE paints
                // background 0 across the advance only, TRANSPARENT leaves the 7 in place.
                const bool ink = x < 8 && (kStrikeA[y] & (0x80 >> x));
                const uint8_t blank = mode == win::OPAQUE && x < kStrikeAdvance ? 0 : 7;
                EXPECT_EQ(s.bits[y * Section::kWidth + x], ink ? 255 : blank) << x << "," << y;
            }
    }
    // Clipped at every edge without writing outside the section.
    EXPECT_TRUE(win::TextOutW(s.dc, -5, -3, u"ABAB", 4));
    EXPECT_TRUE(win::TextOutW(s.dc, 20, 6, u"AB", 2));
    EXPECT_TRUE(win::TextOutW(s.dc, 1000, -1000, u"A", 1));
    EXPECT_TRUE(win::TextOutW(s.dc, 0, 0, u"", 0));
    // A null string with a nonzero count fails, while an empty string with count 0 succeeds.
    EXPECT_FALSE(win::TextOutW(s.dc, 0, 0, nullptr, 3));
    // Selecting back returns the font, which shows it was still selected; once deselected it
    // deletes.
    EXPECT_EQ(win::SelectObject(s.dc, oldFont), font);
    EXPECT_TRUE(win::DeleteObject(font));
}

TEST(FontObjects, SelectAndDeleteInterleaved)
{
    for (int round = 0; round < 100; ++round) {
        win::HFONT a = makeFont(12 + round % 5, u"ＭＳ ゴシック", 400, 128);
        win::HFONT b = makeFont(-16, u"Arial", round % 2 ? 700 : 400, 0);
        win::HDC one = win::CreateCompatibleDC(nullptr), two = win::CreateCompatibleDC(nullptr);
        // The first selection returns the font the fresh context held, which is reselected later
        // to free the others.
        const win::HGDIOBJ stock = win::SelectObject(one, a);
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(win::SelectObject(two, a), stock);  // a font may sit in two contexts
        // A font selected in any context cannot be deleted.
        EXPECT_FALSE(win::DeleteObject(a));
        EXPECT_EQ(win::SelectObject(one, b), a);
        EXPECT_FALSE(win::DeleteObject(a));  // still in two
        if (round % 3 == 0) {
            EXPECT_TRUE(win::DeleteDC(two));  // releases a
        } else {
            EXPECT_EQ(win::SelectObject(two, stock), a);
            EXPECT_TRUE(win::DeleteDC(two));
        }
        // Once no context holds it the font deletes, and selecting its handle afterwards returns
        // null.
        EXPECT_TRUE(win::DeleteObject(a));
        EXPECT_EQ(win::SelectObject(one, a), nullptr);  // gone
        win::TEXTMETRICW tm{};
        // The context still works with b selected.
        EXPECT_TRUE(win::GetTextMetricsW(one, &tm));
        if (round % 2) {
            EXPECT_TRUE(win::DeleteObject(one));  // a context deleted as an object
        } else {
            EXPECT_EQ(win::SelectObject(one, stock), b);
            EXPECT_TRUE(win::DeleteDC(one));
        }
        EXPECT_TRUE(win::DeleteObject(stock));  // the stock font ignores deletion
        EXPECT_TRUE(win::DeleteObject(b));
    }
}

// Every glyph of a set of codes at two sizes, in both bitmap forms, as one byte run.
std::vector<uint8_t> renderSet()
{
    std::vector<uint8_t> all;
    for (int height : {16, 32}) {
        FontDc dc(makeFont(height, u"MSゴシック", 400, 128));
        for (unsigned code = 0x21; code < 0x7F; code += 3)
            for (unsigned format : {win::GGO_BITMAP, win::GGO_GRAY8_BITMAP}) {
                const Glyph g = outline(dc.dc, code, format);
                all.insert(all.end(), g.bits.begin(), g.bits.end());
                // The advance is kept as one byte.
                all.push_back(uint8_t(g.metrics.gmCellIncX));
            }
        for (unsigned code : {0x3042u, 0x30A2u, 0x6F22u, 0x5B57u, 0x4E00u, 0x9F8Du}) {
            const Glyph g = outline(dc.dc, code, win::GGO_GRAY4_BITMAP);
            all.insert(all.end(), g.bits.begin(), g.bits.end());
        }
    }
    return all;
}

TEST(FontThreads, FourThreadsRenderWhatOneDoes)
{
    // The single-threaded render comes first; each thread then renders three times, keeping only
    // the last, and all four must equal it.
    const std::vector<uint8_t> want = renderSet();
    ASSERT_GT(want.size(), 1000u);
    std::vector<std::vector<uint8_t>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) got[t] = renderSet();
        });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, want);
}

}  // namespace
