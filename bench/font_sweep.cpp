// Not a timing: a sweep of face files for comparing two builds. Each file named on
// standard input (one path a line) is made the only face fontconfig offers, and fonts of
// it are made at 8, 16, 32 and 64 pixels in the plain, anti-aliased, 4x and 8x types.
// For each, one line goes to standard output:
//   file <TAB> size <TAB> type <TAB> made <TAB> width <TAB> line height <TAB> base line
//   <TAB> leading <TAB> checksum of the drawn sample
// where a font that cannot be made prints made 0 and nothing after it. The sample is
// drawn on a 512 x 256 software screen; the checksum covers every pixel of it.
// Run: bench_font_sweep < files > table (see docs/fonts.md for the comparison made).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fuzz/graphics_fuzz.h"
#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"
#include "media/graphics/graphics.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/render_settings.h"
#include "platform/font/face_state.h"

using namespace ZaDod;

namespace {

constexpr int kW = 512, kH = 256;
// Latin, a bar and a tilde, Arabic, Tibetan, kana and a kanji: every face draws some.
const char16_t kSample[] = u"AgB|~ Wxyz 0123 \u0627\u0644\u0639\u0631\u0628 \u0f40\u0f0b \u3042\u6f22";

uint64_t screenSum() {
    uint64_t sum = 1469598103934665603ull;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            sum ^= GetDrawTargetPixel(x, y) & 0xFFFFFF;
            sum *= 1099511628211ull;
        }
    return sum;
}

}  // namespace

int main() {
    char folder[] = "/tmp/halvorine-font-sweep-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string config = std::string(folder) + "/fonts.conf";
    FILE* f = std::fopen(config.c_str(), "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n", folder);
    std::fclose(f);
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    fuzzgraphics::startSoftwareScreen(kW, kH);

    std::string file;
    while (std::getline(std::cin, file)) {
        if (file.empty()) continue;
        {
            std::lock_guard lock(plat::font::faceLock());
            FcConfig* fc = plat::font::fontConfig();
            if (fc == nullptr) return 1;
            FcConfigAppFontClear(fc);
            FcConfigAppFontAddFile(fc, reinterpret_cast<const FcChar8*>(file.c_str()));
        }
        for (int size : {8, 16, 32, 64})
            for (int type : {0, 2, 18, 34}) {
                const int h = CreateFontHandleW(nullptr, u"", size, -1, type, -1, 0, 0, -1, 0);
                if (h == -1) {
                    std::printf("%s\t%d\t%d\t0\n", file.c_str(), size, type);
                    continue;
                }
                const FontHandleRecord* font = GetFontRecord(h);
                const int width = GetDrawStringWidthToHandleW(kSample, -1, h, 0);
                ClearDrawTarget(nullptr);
                DrawStringToHandleW(4, 4, kSample, PackScreenColor(255, 255, 255), h, 0, 0);
                std::printf("%s\t%d\t%d\t1\t%d\t%d\t%d\t%d\t%016llx\n", file.c_str(), size, type, width,
                            font ? font->cellHeight : -1, font ? font->baseLine : -1, font ? font->leading : -1,
                            static_cast<unsigned long long>(screenSum()));
                DeleteFontHandle(h);
            }
        std::fflush(stdout);
    }
    TerminateGraphics();
    std::remove(config.c_str());
    rmdir(folder);
    return 0;
}
