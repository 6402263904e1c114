// Cost of a frame of labels in a face whose units per em are damaged, beside the same
// frame in a whole face: 16 fonts (12, 16, 24 and 32 pixels in types 0 to 3, edged ones
// with an edge of 2) each drawing one label per frame, on the software renderer,
// Direct3D 9 and Direct3D 11. The damaged face (a test file whose head reads 92 units
// per em over outlines drawn on 2,048, so its line is 26 ems) is set by
// HALVORINE_DAMAGED_FACE, by default ../shared/data/font_slow_frames.ttf beside the
// source tree; the whole face is DejaVu Sans. Counters: bytes the media layer holds once
// the fonts are made and drawn (cache pages and buffers), and the glyph cells' side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "bench/renderer_bench_start.h"
#include "media/base/memory.h"
#include "media/graphics/d3d11/d3d11_state.h"
#include "media/graphics/d3d9/d3d9_state.h"
#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/screen.h"
#include "media/system/system.h"

using namespace ZaDod;

namespace {

struct Renderer {
    const char* name;
    const char* missing;
    int api;
};
const Renderer kRenderers[] = {
    {"software", "d3d11,d3d9", kGraphicsApiSoftware},
    {"direct3d9", "d3d11", kGraphicsApiD3D9},
    {"direct3d11", nullptr, kGraphicsApiD3D11},
};

std::string damagedFile() {
    if (const char* f = std::getenv("HALVORINE_DAMAGED_FACE")) return f;
    return std::string(HALVORINE_SOURCE_DIR) + "/../shared/data/font_slow_frames.ttf";
}

// A fontconfig configuration with only the two faces, linked into a folder of its own;
// the damaged face has no readable name, so fontconfig names it after its file.
bool configure() {
    static const bool done = [] {
        char folder[] = "/tmp/halvorine-damaged-face-XXXXXX";
        if (mkdtemp(folder) == nullptr) return false;
        const std::string dir = folder;
        if (symlink(damagedFile().c_str(), (dir + "/damaged.ttf").c_str()) != 0) return false;
        if (symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", (dir + "/whole.ttf").c_str()) != 0) return false;
        const std::string config = dir + "/fonts.conf";
        FILE* f = std::fopen(config.c_str(), "w");
        if (f == nullptr) return false;
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n",
                     dir.c_str(), dir.c_str());
        std::fclose(f);
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        return true;
    }();
    return done;
}

void frame(benchmark::State& state, const Renderer& r, const char16_t* face) {
    if (!configure()) return state.SkipWithError("the faces could not be set up");
    SetWaitVSyncFlag(0);
    if (!startOnRenderer(r.missing) || GraphicsApiType != r.api) {
        TerminateLibrary();
        return state.SkipWithError("graphics did not start there");
    }
    const size_t before = MemGetTotalAllocSize();
    int fonts[16];
    int n = 0, widest = 0;
    for (int size : {12, 16, 24, 32})
        for (int type : {0, 1, 2, 3}) {
            fonts[n] = CreateFontHandleW(nullptr, face, size, -1, type, -1, type & 1 ? 2 : 0, 0, -1, 0);
            if (fonts[n] == -1) continue;
            widest = std::max<int>(widest, GetFontRecord(fonts[n])->cellWidth);
            ++n;
        }
    if (n < 16) {
        TerminateLibrary();
        return state.SkipWithError("a font could not be made");
    }
    const unsigned white = PackScreenColor(255, 255, 255), red = PackScreenColor(255, 0, 0);
    auto draw = [&] {
        ClearDrawTarget(nullptr);
        for (int i = 0; i < n; ++i) DrawStringToHandleW(10 + 150 * (i % 4), 10 + 28 * i, u"AgB|~ Wxyz 0123", white, fonts[i], red);
        if (r.api == kGraphicsApiD3D9) Graphics_D3D9_FlushVertexBatch(0);
        if (r.api == kGraphicsApiD3D11) Graphics_D3D11_FlushVertexBatch(-1, 0);
    };
    draw();
    state.counters["media_bytes"] = static_cast<double>(MemGetTotalAllocSize() - before);
    state.counters["cell"] = widest;
    for (auto _ : state) draw();
    for (int i = 0; i < n; ++i) DeleteFontHandle(fonts[i]);
    TerminateLibrary();
}

}  // namespace

// Each renderer with the whole face and then the damaged one, so the figures to compare
// sit together.
int main(int argc, char** argv) {
    for (const Renderer& r : kRenderers)
        for (const auto& [name, face] : {std::pair{"whole", u"DejaVu Sans"}, std::pair{"damaged", u"damaged"}})
            benchmark::RegisterBenchmark((std::string("labelFrame/") + r.name + "/" + name).c_str(),
                                         [&r, face = face](benchmark::State& st) { frame(st, r, face); })
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
