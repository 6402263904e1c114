// Fuzz target: the input is a font file, the only face fontconfig offers. Fonts of it in
// plain, edged and anti-aliased types are made, measured and drawn, flat and vertical,
// into a small software screen.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/graphics_fuzz.h"
#include "fuzz/input_file.h"
#include "media/graphics/font/font.h"
#include "media/graphics/graphics.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/render_settings.h"
#include "platform/font/face_state.h"

using namespace ZaDod;

namespace {

struct Setup {
    std::string dir;
    Setup() {
        char folder[] = "/tmp/halvorine-font-face-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        dir = folder;
        // No font folder: the face added for each input is the only one.
        const std::string config = dir + "/fonts.conf";
        FILE* f = std::fopen(config.c_str(), "w");
        if (f == nullptr) std::abort();
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n", folder);
        std::fclose(f);
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        fuzzgraphics::startSoftwareScreen(160, 120);
    }
    ~Setup() {
        TerminateGraphics();
        std::remove((dir + "/fonts.conf").c_str());
        rmdir(dir.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::string file = setup.dir + "/face.ttf";
    fuzzinput::writeInputFile(file, data, size);
    {
        std::lock_guard lock(plat::font::faceLock());
        FcConfig* config = plat::font::fontConfig();
        if (config == nullptr) return 0;
        FcConfigAppFontClear(config);
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
    const char16_t text[] = u"Ag|~ W\u3042";
    for (int type : {0, 3, 34}) {
        const int handle = CreateFontHandleW(nullptr, u"", 12 + type % 5, -1, type, -1, type == 3 ? 2 : 0, 0, -1, 0);
        if (handle == -1) continue;
        GetDrawStringWidthToHandleW(text, -1, handle, 0);
        GetDrawStringWidthToHandleW(text, -1, handle, 1);
        DrawStringToHandleW(3, 5, text, PackScreenColor(255, 255, 255), handle, PackScreenColor(0, 0, 0), 0);
        DrawStringToHandleW(150, -4, text, PackScreenColor(10, 200, 30), handle, 0, 1);
        DeleteFontHandle(handle);
    }
    std::remove(file.c_str());
    return 0;
}
