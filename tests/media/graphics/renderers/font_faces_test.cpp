// Faces that are not whole TrueType outlines: bitmap strikes, drawn through the glyph
// section, and damaged TrueType files (tests/media/graphics/font/faces, made by
// make_faces.py), in every font type and edge on the three renderers. Each renderer runs
// in a fresh process whose fontconfig configuration lists those faces.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/graphics/font/font.h"
#include "media/system/system.h"
#include "tests/media/graphics/renderers/renderer_frames.h"

using namespace ZaDod;

namespace facestest {

using renderertest::kH;
using renderertest::kW;
const char16_t kText[] = u"AgB|~ W";

std::string facesDir(const char* folder = "faces") {
    return std::string(HALVORINE_SOURCE_DIR) + "/tests/media/graphics/font/" + folder;
}

// A configuration with the test faces of the folder and DejaVu.
std::string writeConfig(const char* folder = "faces") {
    const std::string here = std::string(HALVORINE_BINARY_DIR) + "/tests/media/graphics/renderers";
    const std::string path = here + "/" + folder + "-" + std::to_string(::getpid()) + ".conf";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return {};
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>%s</dir>\n", facesDir(folder).c_str());
    std::fprintf(f, "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>%s/fontcache</cachedir>\n</fontconfig>\n",
                 here.c_str());
    std::fclose(f);
    return path;
}

int fails = 0;
void check(bool ok, const char* what, const char16_t* face = u"", int type = 0, int edge = 0) {
    if (ok) return;
    ++fails;
    std::string name;
    for (const char16_t* p = face; *p; ++p) name += static_cast<char>(*p);
    std::fprintf(stderr, "failed: %s (%s, type %d, edge %d)\n", what, name.c_str(), type, edge);
}

// The rows and columns of white ink (or, with any, of any ink on the black screen) in
// the box, as (left, top, right, bottom); all -1 when there is none.
struct Ink {
    int left = -1, top = -1, right = -1, bottom = -1;
};
Ink inkIn(int x0, int y0, int x1, int y1, bool any = false) {
    const renderertest::Frame frame = renderertest::capture();
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (any ? frame.at(x, y) == 0 : frame.at(x, y) != 0xFFFFFF) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (ink.top < 0) ink.top = y;
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = y + 1;
        }
    return ink;
}

// Codes of the text not in the glyph index.
int uncached(FontHandleRecord* font, const char16_t* text) {
    int n = 0;
    for (; *text; ++text) n += font->index[*text].cached != 1;
    return n;
}

struct FrameCost {
    uint32_t written;  // slots written by the second frame
    size_t buffer;     // the glyph buffer after both frames
    int uncached;
    int width;
};

// Draws the text twice, as two frames would.
FrameCost twoFrames(const char16_t* face, int type) {
    const int h = CreateFontHandleW(nullptr, face, 16, -1, type, -1, 0, 0, -1, 0);
    FontHandleRecord* font = GetFontRecord(h);
    if (font == nullptr) return {~0u, ~size_t{0}, 99, -1};
    const uint32_t white = PackScreenColor(255, 255, 255);
    DrawStringToHandleW(4, 4, kText, white, h);
    const uint32_t cursor = font->cursor;
    DrawStringToHandleW(4, 4, kText, white, h);
    FrameCost cost{(font->cursor + font->slotCount - cursor) % font->slotCount, font->gdi->glyphBufferSize,
                   uncached(font, kText), GetDrawStringWidthToHandleW(kText, -1, h)};
    DeleteFontHandle(h);
    return cost;
}

// Whole faces whose line is several ems tall (cut from a Naskh face and a math face, see
// make_tall_faces.py) are made, measured and drawn as they always were: widths, line
// heights, base lines and leading as the build before any refusal of tall lines gave
// them, at every size in every type.
struct TallLine {
    const char16_t* face;
    int size, type, width, line, base, leading;
};
const char16_t kTallSample[] = u"AgB|~ Wxyz 0123 \u0627\u0644\u0639\u0631\u0628 \u0f40\u0f0b \u3042\u6f22";
const TallLine kTallLines[] = {
    {u"Halvorine Naskh", 8, 0, 124, 34, 20, 25},    {u"Halvorine Naskh", 8, 2, 124, 34, 20, 25},
    {u"Halvorine Naskh", 8, 18, 100, 34, 20, 25},   {u"Halvorine Naskh", 8, 34, 97, 33, 20, 25},
    {u"Halvorine Naskh", 16, 0, 228, 68, 41, 50},   {u"Halvorine Naskh", 16, 2, 228, 68, 41, 50},
    {u"Halvorine Naskh", 16, 18, 202, 66, 40, 50},  {u"Halvorine Naskh", 16, 34, 197, 67, 40, 50},
    {u"Halvorine Naskh", 32, 0, 424, 134, 81, 100}, {u"Halvorine Naskh", 32, 2, 424, 134, 81, 100},
    {u"Halvorine Naskh", 32, 18, 397, 133, 81, 100}, {u"Halvorine Naskh", 32, 34, 393, 134, 81, 101},
    {u"Halvorine Naskh", 64, 0, 807, 264, 160, 201}, {u"Halvorine Naskh", 64, 2, 807, 264, 160, 201},
    {u"Halvorine Naskh", 64, 18, 793, 267, 162, 202}, {u"Halvorine Naskh", 64, 34, 789, 267, 163, 202},
    {u"Halvorine Math", 8, 0, 118, 53, 28, 45},     {u"Halvorine Math", 8, 2, 118, 53, 28, 45},
    {u"Halvorine Math", 8, 18, 92, 54, 29, 44},     {u"Halvorine Math", 8, 34, 91, 54, 29, 45},
    {u"Halvorine Math", 16, 0, 203, 107, 57, 93},   {u"Halvorine Math", 16, 2, 203, 107, 57, 93},
    {u"Halvorine Math", 16, 18, 195, 108, 58, 90},  {u"Halvorine Math", 16, 34, 176, 107, 57, 90},
    {u"Halvorine Math", 32, 0, 398, 213, 114, 179}, {u"Halvorine Math", 32, 2, 398, 213, 114, 179},
    {u"Halvorine Math", 32, 18, 371, 213, 114, 180}, {u"Halvorine Math", 32, 34, 371, 212, 114, 179},
    {u"Halvorine Math", 64, 0, 777, 431, 231, 363}, {u"Halvorine Math", 64, 2, 777, 431, 231, 363},
    {u"Halvorine Math", 64, 18, 737, 424, 228, 359}, {u"Halvorine Math", 64, 34, 736, 424, 228, 360},
};

void tallLineFaces() {
    const uint32_t white = PackScreenColor(255, 255, 255);
    for (const TallLine& t : kTallLines) {
        const int h = CreateFontHandleW(nullptr, t.face, t.size, -1, t.type, -1, 0, 0, -1, 0);
        check(h != -1, "tall line made", t.face, t.type, t.size);
        if (h == -1) continue;
        const FontHandleRecord* font = GetFontRecord(h);
        check(GetDrawStringWidthToHandleW(kTallSample, -1, h) == t.width && font->cellHeight == t.line &&
                  font->baseLine == t.base && font->leading == t.leading,
              "tall line measured", t.face, t.type, t.size);
        // Its glyphs draw inside the line, from the pen on (at 8 pixels in the 8x type no
        // pixel is fully covered).
        ClearDrawTarget(nullptr);
        DrawStringToHandleW(20, 20, kTallSample, white, h);
        const Ink ink = inkIn(0, 0, kW, kH);
        const bool inked = ink.bottom > 20 || (t.type == 34 && t.size == 8);
        check(inked && (ink.bottom < 0 || (ink.left >= 18 && ink.top >= 20 - t.leading / 2 - 1 && ink.bottom <= 20 + t.line)),
              "tall line drawn", t.face, t.type, t.size);
        DeleteFontHandle(h);
    }
    // A strike whose pixel size reads 1 and whose descent reads 100 keeps its glyphs: the
    // same widths, base line and ink as the strike it was edited from, on a taller line.
    for (int type : {0, 2, 18, 34}) {
        Ink inks[2];
        int widths[2] = {-1, -1}, bases[2] = {-1, -1};
        const char16_t* strikes[2] = {u"Halvorine Narrow", u"Halvorine Tall Strike"};
        for (int i = 0; i < 2; ++i) {
            const int h = CreateFontHandleW(nullptr, strikes[i], 13, -1, type, -1, 0, 0, -1, 0);
            check(h != -1, "strike made", strikes[i], type);
            if (h == -1) continue;
            widths[i] = GetDrawStringWidthToHandleW(kTallSample, -1, h);
            bases[i] = GetFontRecord(h)->baseLine;
            ClearDrawTarget(nullptr);
            DrawStringToHandleW(20, 20, kTallSample, white, h);
            inks[i] = inkIn(0, 0, kW, kH);
            DeleteFontHandle(h);
        }
        check(widths[0] > 0 && widths[0] == widths[1] && bases[0] == bases[1] && inks[0].left == inks[1].left &&
                  inks[0].top == inks[1].top && inks[0].right == inks[1].right && inks[0].bottom == inks[1].bottom,
              "edited strike as its source", strikes[1], type);
    }
}

// Starts the library headless on the renderer left when `missing` are gone, with the
// faces the fontconfig file `config` names, drawing on the screen.
bool startOnFaces(const char* missing, const std::string& config) {
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    ::setenv("HALVORINE_HEADLESS", "1", 1);
    ::setenv("HALVORINE_MISSING", missing, 1);
    ChangeWindowMode(1);
    SetScreenMode(kW, kH, 32, 0);
    if (InitializeLibrary() != 0) return false;
    SetDrawTarget(-2);
    return true;
}

int facesChild(const char* missing) {
    const std::string config = writeConfig();
    halvorine_test::LogCapture log;
    if (!startOnFaces(missing, config)) return 100;
    const uint32_t white = PackScreenColor(255, 255, 255);

    // Every face, type and edge at every side of the screen, flat and vertical. Faces
    // whose line is a thousandth of their em are refused with a warning and the font is
    // made from the default gothic face instead; a face whose line is 26 ems is made.
    const char16_t* faces[] = {u"Halvorine Narrow", u"Halvorine Mini",    u"Halvorine Cut",
                               u"Halvorine Space",  u"Halvorine Broken",  u"Halvorine Box",
                               u"Halvorine Tall",   u"Halvorine Advance", u"Halvorine Slow"};
    for (const char16_t* face : faces)
        for (int type : {0, 2, 18, 34})
            for (int edge : {0, 3}) {
                const int t = edge ? type | 1 : type;
                const int h = CreateFontHandleW(nullptr, face, 16, -1, t, -1, edge, 0, -1, 0);
                check(h != -1, "made", face, t, edge);
                if (h == -1) continue;
                // Both strikes and faces whose space has no outline draw through the section.
                check(GetFontRecord(h)->gdi->noOutline == (face == faces[0] || face == faces[3]), "outlines", face);
                ClearDrawTarget(nullptr);
                for (int vertical : {0, 1}) {
                    DrawStringToHandleW(-6, -6, kText, white, h, PackScreenColor(255, 0, 0), vertical);
                    DrawStringToHandleW(kW - 12, kH - 10, kText, white, h, PackScreenColor(255, 0, 0), vertical);
                }
                check(GetDrawStringWidthToHandleW(kText, -1, h) >= 0, "width", face, t, edge);
                check(GetDrawStringWidthToHandleW(kText, -1, h, 1) >= 0, "vertical width", face, t, edge);
                DeleteFontHandle(h);
            }

    // A strike glyph whose rows outnumber the face's first cell width keeps every row:
    // 'A' of the narrow strike fills its 6 x 13 cell, body and edge alike.
    for (int edge : {0, 2}) {
        const int h = CreateFontHandleW(nullptr, u"Halvorine Narrow", 13, -1, edge ? 1 : 0, -1, edge, 0, -1, 0);
        ClearDrawTarget(nullptr);
        DrawStringToHandleW(20, 20, u"A", white, h, PackScreenColor(255, 0, 0));
        const Ink ink = inkIn(0, 0, 80, 60);
        const int top = 20 - GetFontRecord(h)->leading / 2;
        check(ink.left == 20 + edge && ink.right == 26 + edge && ink.top == top + edge && ink.bottom == top + edge + 13,
              "narrow strike rows", u"Halvorine Narrow", edge, edge);
        DeleteFontHandle(h);
    }

    // A strike glyph with a box but no bits can't be drawn: the character is skipped in
    // measuring and drawing, in every type, and the program goes on.
    for (int type : {0, 1, 2, 18}) {
        const int h = CreateFontHandleW(nullptr, u"Halvorine No Bits", 13, -1, type, -1, type & 1, 0, -1, 0);
        check(h != -1, "no-bits strike made", u"Halvorine No Bits", type);
        if (h == -1) continue;
        ClearDrawTarget(nullptr);
        check(GetDrawStringWidthToHandleW(u"AA", -1, h) == 0 && DrawStringToHandleW(20, 20, u"AA", white, h) == 0 &&
                  inkIn(0, 0, kW, kH).bottom < 0,
              "glyph without bits skipped", u"Halvorine No Bits", type);
        DeleteFontHandle(h);
    }

    // A face drawn through the section draws as itself in the 4x and 8x types: the same
    // width and ink as the plain type, not glyphs that many times larger than their cells.
    for (const char16_t* face : {u"Halvorine Space", u"Halvorine Narrow"}) {
        Ink plain;
        int plainWidth = 0;
        for (int type : {0, 18, 34}) {
            const int h = CreateFontHandleW(nullptr, face, 14, -1, type, -1, 0, 0, -1, 0);
            ClearDrawTarget(nullptr);
            DrawStringToHandleW(20, 20, kText, white, h);
            const Ink ink = inkIn(0, 0, kW, kH);
            const int width = GetDrawStringWidthToHandleW(kText, -1, h);
            if (type == 0) plain = ink, plainWidth = width;
            check(width == plainWidth && ink.left == plain.left && ink.top == plain.top && ink.right == plain.right &&
                      ink.bottom == plain.bottom && ink.bottom > 0,
                  "section face in a counting type", face, type);
            DeleteFontHandle(h);
        }
    }

    // A damaged face costs no more a frame than a whole one: what was refused is
    // remembered, nothing is rendered again, and no width is negative.
    for (int type : {0, 2, 34}) {
        const FrameCost whole = twoFrames(u"Halvorine Mini", type);
        check(whole.written == 0 && whole.uncached == 0 && whole.width > 0, "whole face frames", u"Mini", type);
        for (const char16_t* face : {u"Halvorine Box", u"Halvorine Cut", u"Halvorine Space", u"Halvorine Broken"}) {
            const FrameCost damaged = twoFrames(face, type);
            check(damaged.written == 0 && damaged.uncached == 0, "damaged face renders again", face, type);
            check(damaged.buffer <= 10 * std::max<size_t>(whole.buffer, 4096), "glyph buffer growth", face, type);
            check(damaged.width >= 0, "damaged width", face, type);
        }
    }
    // A refused glyph takes no room in a line, edged or not: 'A' of the stretched face
    // widens "BAB" beyond "BB" as much in an edged font as in a plain one.
    for (int type : {0, 2}) {
        int plain = -1;
        for (int edge : {0, 3}) {
            const int h = CreateFontHandleW(nullptr, u"Halvorine Box", 16, -1, edge ? type | 1 : type, -1, edge, 0, -1, 0);
            if (h == -1) continue;
            const int added = GetDrawStringWidthToHandleW(u"BAB", -1, h) - GetDrawStringWidthToHandleW(u"BB", -1, h);
            if (edge == 0) plain = added;
            check(added == plain, "refused glyph advance", u"Halvorine Box", type, edge);
            DeleteFontHandle(h);
        }
    }
    // A whole face is made at every size, down to an em of a pixel or two whose rounded
    // ascent and descent reach several ems, and its cells stay near the asked size.
    for (int size = 1; size <= 40; ++size) {
        const int h = CreateFontHandleW(nullptr, u"Halvorine Mini", size, -1, 0, -1, 0, 0, -1, 0);
        check(h != -1, "whole face at a small size", u"Halvorine Mini", size);
        if (h == -1) continue;
        check(GetFontRecord(h)->cellHeight <= 2 * size + 4, "whole face cell", u"Halvorine Mini", size);
        DeleteFontHandle(h);
    }
    // A refused face gives way to the default gothic face: the same widths and cells.
    for (int type : {0, 2, 18, 34}) {
        const int tall = CreateFontHandleW(nullptr, u"Halvorine Tall", 16, -1, type, -1, 0, 0, -1, 0);
        const int gothic = CreateFontHandleW(nullptr, u"ＭＳ ゴシック", 16, -1, type, -1, 0, 0, -1, 0);
        check(tall != -1 && gothic != -1 && GetFontRecord(tall)->cellHeight == GetFontRecord(gothic)->cellHeight &&
                  GetDrawStringWidthToHandleW(kText, -1, tall) == GetDrawStringWidthToHandleW(kText, -1, gothic) &&
                  GetDrawStringWidthToHandleW(kText, -1, tall) > 0,
              "refused face falls back", u"Halvorine Tall", type);
        DeleteFontHandle(tall);
        DeleteFontHandle(gothic);
    }
    // A face whose line is 26 ems asks at most eight times the height when its leading
    // is compensated (before, 26 times): its line and cells stay near eight times the
    // asked size, with what the whole-pixel em rounds up.
    for (int size : {8, 16, 32}) {
        const int h = CreateFontHandleW(nullptr, u"Halvorine Slow", size, -1, 2, -1, 0, 0, -1, 0);
        const FontHandleRecord* font = GetFontRecord(h);
        check(h != -1 && font->cellHeight <= 9 * size && font->cellWidth <= 9 * size + 8, "long line bounded",
              u"Halvorine Slow", size, font ? font->cellHeight : -1);
        DeleteFontHandle(h);
    }
    // A face whose head reads 92 units per em over outlines drawn on 2,048 has characters
    // 13 ems wide: they are as large as asked already, and its leading is left alone
    // (compensated, its cells were 26 times the asked size). It draws at every size.
    for (int size : {8, 16, 32})
        for (int type : {0, 2, 34}) {
            const int h = CreateFontHandleW(nullptr, u"Halvorine Tiny Em", size, -1, type, -1, 0, 0, -1, 0);
            const FontHandleRecord* font = GetFontRecord(h);
            check(h != -1 && font->leading == 0 && font->cellHeight <= 2 * size + 16 &&
                      GetDrawStringWidthToHandleW(kText, -1, h) > 0,
                  "tiny em bounded", u"Halvorine Tiny Em", type, font ? font->cellHeight : -1);
            DeleteFontHandle(h);
        }
    tallLineFaces();
    using halvorine_test::LogCapture;
    check(LogCapture::contains(u"フォント Halvorine Tall は文字の大きさが壊れているため使えません"), "face refused");
    check(LogCapture::contains(u"フォント Halvorine Box の文字 U+0041 は字形が壊れているため描画しません"),
          "glyph refused");
    check(LogCapture::contains(u"フォント Halvorine Broken の文字 U+0067 は字形が壊れているため描画しません"),
          "broken glyph refused");
    TerminateLibrary();
    std::remove(config.c_str());
    return fails;
}

// Real faces cut with their damage kept (tests/media/graphics/font/real_faces, made by
// make_real_damaged_faces.py).
int realFacesChild(const char* missing) {
    const std::string config = writeConfig("real_faces");
    halvorine_test::LogCapture log;
    if (!startOnFaces(missing, config)) return 100;
    const uint32_t white = PackScreenColor(255, 255, 255);

    // Two faces whose Windows descent reads 64,697 and 65,535 units (lines of 32 and 128
    // ems over outlines about an em tall) are sized from their outlines: a bar of Courier
    // Prime Code and the logo (every character of the logo face) are about an em tall,
    // in cells of an ordinary face's size, at every size in every type. Sized from that
    // descent, they drew 2 to 4 pixels tall in lines eight times the size.
    struct Sized {
        const char16_t* face;
        const char16_t* text;
    };
    for (const Sized& s : {Sized{u"Halvorine Code Line", u"|"}, Sized{u"Halvorine Logo", u"P"}})
        for (int size : {12, 16, 32, 48})
            for (int type : {0, 2, 18, 34}) {
                const int h = CreateFontHandleW(nullptr, s.face, size, -1, type, -1, 0, 0, -1, 0);
                check(h != -1, "damaged line made", s.face, type, size);
                if (h == -1) continue;
                const FontHandleRecord* font = GetFontRecord(h);
                ClearDrawTarget(nullptr);
                DrawStringToHandleW(20, 20, s.text, white, h);
                const Ink ink = inkIn(0, 0, kW, kH, true);
                const int tall = ink.bottom - ink.top;
                check(ink.bottom > 0 && 4 * tall >= 3 * size && tall <= 3 * size / 2, "drawn at the asked size", s.face,
                      type, size);
                check(font->cellHeight <= 3 * size / 2 + 2 && font->cellWidth <= 2 * size + 8 &&
                          font->leading <= size / 2,
                      "cells of the asked size", s.face, type, size);
                check(GetDrawStringWidthToHandleW(kText, -1, h) >= 3 * size, "measured at the asked size", s.face, type,
                      size);
                DeleteFontHandle(h);
            }

    // A face whose hinting program fails on every glyph (Ume Gothic S5) refuses each
    // character once, with one line in the log, however often it is measured and drawn,
    // and no frame renders it again.
    const char16_t failing[] = u"Halvorine Failing";
    const char16_t line[] = u"AgB|~ Wxyz0123\u3042AgB|~ Wxyz0123\u3042";  // 30 characters, 14 inked
    for (int type : {0, 2, 34}) {
        const int h = CreateFontHandleW(nullptr, failing, 16, -1, type, -1, 0, 0, -1, 0);
        check(h != -1, "failing face made", failing, type);
        if (h == -1) continue;
        check(GetDrawStringWidthToHandleW(line, -1, h) == 0, "failing face measured", failing, type);
        DrawStringToHandleW(20, 20, line, white, h);
        DrawStringToHandleW(20, 20, line, white, h);
        DeleteFontHandle(h);
        const FrameCost cost = twoFrames(failing, type);
        check(cost.written == 0 && cost.uncached == 0, "failing face renders again", failing, type);
    }
    const std::u16string all = halvorine_test::LogCapture::all();
    // A refused character is logged once: the refusal, after the line of the call that failed.
    const auto count = [&](const char16_t* said) {
        int n = 0;
        for (size_t at = all.find(said); at != std::u16string::npos; at = all.find(said, at + 1)) ++n;
        return n;
    };
    // Three fonts of the line, three of twoFrames' text (its 6 inked characters).
    const int refused = 3 * 14 + 3 * 6;
    check(count(u"の文字 U+") == refused, "one refusal a character");
    check(count(u"Win32API TextOut が失敗しました") + count(u"Win32API GetGlyphOutline が失敗しました") == refused,
          "one failed call a character");
    TerminateLibrary();
    std::remove(config.c_str());
    return fails;
}

TEST(FontFaces, RealDamagedFacesDrawAtTheAskedSizeAndFailOnceOnEveryRenderer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* missing : {"d3d11,d3d9", "d3d11", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_EXIT(std::exit(realFacesChild(missing)), ::testing::ExitedWithCode(0), "");
    }
}

TEST(FontFaces, StrikesAndDamagedFilesDrawSafelyOnEveryRenderer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* missing : {"d3d11,d3d9", "d3d11", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_EXIT(std::exit(facesChild(missing)), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace facestest
