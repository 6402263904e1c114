// Cost of rendering glyphs into a font's memory cache at large sizes: the 94 printable
// ASCII characters of DejaVu Sans (a face with a bold of its own) and IPA Gothic (one
// whose bold is made up) cached afresh each iteration, plain and bold, in the 1-bit,
// 16-level and 8x-counted types at 64 and 150 pixels; and a software frame whose label
// of 26 distinct letters at 170 pixels makes the 20 slots of the cache cycle, so that
// every glyph is rendered again on every frame.
#include <benchmark/benchmark.h>

#include "bench/renderer_bench_start.h"
#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"

using namespace ZaDod;

namespace {

bool started() {
    static const bool ready = startOnRenderer("d3d11,d3d9");
    return ready;
}

// range(0): size; range(1): type; range(2): 0 plain, 1 bold.
void cacheAscii(benchmark::State& state, const char16_t* face) {
    if (!started()) return state.SkipWithError("graphics did not start");
    const int size = static_cast<int>(state.range(0)), type = static_cast<int>(state.range(1));
    const int thickness = state.range(2) ? 9 : 4;
    const int handle = CreateFontHandleW(nullptr, face, size, thickness, type, -1, -1, 0, -1, 0);
    FontHandleRecord* font = GetFontRecord(handle);
    if (font == nullptr) return state.SkipWithError("the face is not installed");
    for (auto _ : state) {
        ClearFontCache(font, 0);
        BeginTextCacheDC(font);
        for (uint32_t code = 0x21; code < 0x7F; ++code) {
            RenderGlyphWithGdi(font, &font->slots[font->cursor], code, 0);
            if (++font->cursor >= font->slotCount) font->cursor = 0;
        }
        EndTextCacheDC(font);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 94);
    DeleteFontHandle(handle);
}

void BM_CacheAsciiDejaVu(benchmark::State& state) { cacheAscii(state, u"DejaVu Sans"); }
void BM_CacheAsciiIPAGothic(benchmark::State& state) { cacheAscii(state, u"IPAGothic"); }

void sizesAndTypes(benchmark::internal::Benchmark* b) {
    for (int size : {64, 150})
        for (int type : {0, 2, 34})
            for (int bold : {0, 1}) b->Args({size, type, bold});
}

// One frame: the label drawn once; the cache holds 20 cells at this size, so each of
// the 26 letters is rendered again.
void BM_CyclingCacheFrame(benchmark::State& state) {
    if (!started()) return state.SkipWithError("graphics did not start");
    const int type = static_cast<int>(state.range(0));
    const int handle = CreateFontHandleW(nullptr, u"DejaVu Sans", 170, -1, type, -1, -1, 0, -1, 0);
    if (handle == -1) return state.SkipWithError("DejaVu Sans is not installed");
    const unsigned white = PackScreenColor(255, 255, 255);
    for (auto _ : state) {
        ClearDrawTarget(nullptr);
        benchmark::DoNotOptimize(DrawStringToHandleW(-40, 100, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", white, handle));
    }
    DeleteFontHandle(handle);
}

}  // namespace

BENCHMARK(BM_CacheAsciiDejaVu)->Apply(sizesAndTypes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheAsciiIPAGothic)->Apply(sizesAndTypes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CyclingCacheFrame)->Arg(0)->Arg(2)->Arg(34)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
