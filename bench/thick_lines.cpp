// Thick lines through the drawing front at 640x480, headless with vsync off: 500 lines of
// thickness 2 to 9 in every direction a round, opaque and blended at half, on Direct3D 9,
// Direct3D 11 and the software renderer in the same run. Each line on a device is a strip
// of four user vertices that joins the device's vertex batch as two triangles, so a run of
// them costs about what the same triangles cost as batched shapes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "renderer_bench_start.h"
#include "media/graphics/d3d11/d3d11_state.h"
#include "media/graphics/d3d9/d3d9_state.h"
#include "media/graphics/draw.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/hardware_types.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/screen.h"

namespace {

constexpr int kLines = 500;

struct Renderer {
  const char* name;
  const char* missing;  // HALVORINE_MISSING
  int api;
};
const Renderer kRenderers[] = {
    {"direct3d9", "d3d11", ZaDod::kGraphicsApiD3D9},
    {"direct3d11", nullptr, ZaDod::kGraphicsApiD3D11},
    {"software", "d3d11,d3d9", ZaDod::kGraphicsApiSoftware},
};

struct Line {
  int x1, y1, x2, y2, thickness;
};

void thickLines(benchmark::State& state, const Renderer& r, int param) {
  ZaDod::SetWaitVSyncFlag(0);
  if (!startOnRenderer(r.missing) || ZaDod::GraphicsApiType != r.api) {
    ZaDod::TerminateLibrary();
    return state.SkipWithError("graphics did not start there");
  }
  ZaDod::SetDrawBlendMode(param < 255 ? 1 : 0, param);
  std::mt19937 rng(7);
  std::vector<Line> lines;
  for (int i = 0; i < kLines; ++i) {
    const int x = int(rng() % 600) + 20, y = int(rng() % 440) + 20;
    lines.push_back({x, y, x + int(rng() % 81) - 40, y + int(rng() % 81) - 40, 2 + int(rng() % 8)});
  }
  const unsigned colour = ZaDod::PackScreenColor(240, 120, 40);
  for (auto _ : state) {
    for (const Line& l : lines) ZaDod::DrawLine(l.x1, l.y1, l.x2, l.y2, colour, l.thickness);
    // What is still queued is drawn, so the GPU's work is inside the measure.
    if (r.api == ZaDod::kGraphicsApiD3D9) ZaDod::Graphics_D3D9_FlushVertexBatch(0);
    if (r.api == ZaDod::kGraphicsApiD3D11) ZaDod::Graphics_D3D11_FlushVertexBatch(-1, 0);
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
  ZaDod::TerminateLibrary();
}

}  // namespace

int main(int argc, char** argv) {
  for (const int param : {255, 128})
    for (const Renderer& r : kRenderers)
      benchmark::RegisterBenchmark(
          (std::string("thickLines/") + (param < 255 ? "half/" : "opaque/") + r.name).c_str(),
          [&r, param](benchmark::State& st) { thickLines(st, r, param); });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
