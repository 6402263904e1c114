// A 1920 x 1080 frame of a game that makes no mask: the draw target cleared (colour and
// depth) and one 3D quad drawn through the Z buffer, on Direct3D 11 and Direct3D 9 over
// the software GPU. The counters give the screen's depth buffer size and the process's
// resident memory, so a change that makes every game pay for the mask's depth shows in
// the time of the clear and in the memory; the depth clear is also timed alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "media/graphics/d3d11/d3d11_backend.h"
#include "media/graphics/d3d11/d3d11_graph.h"
#include "media/graphics/d3d11/d3d11_state.h"
#include "media/graphics/d3d9/d3d9_state.h"
#include "media/graphics/draw.h"
#include "media/graphics/graphics.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/hardware_types.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/screen.h"
#include "media/system/system.h"
#include "media/system/window.h"

namespace {

using namespace ZaDod;

struct Vertex3D {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v, u2, v2;
};

bool startOn(int api) {
    static int running = -1;
    if (running == api) return true;
    if (running >= 0) TerminateLibrary();
    running = -1;
    setenv("HALVORINE_HEADLESS", "1", 1);
    if (api == kGraphicsApiD3D11)
        unsetenv("HALVORINE_MISSING");
    else
        setenv("HALVORINE_MISSING", "d3d11", 1);
    GraphicsSys.colorBits = 32;
    SetMainScreenSize(1920, 1080);
    ChangeWindowMode(1);
    SetWaitVSyncFlag(0);
    if (InitializeLibrary() != 0 || GraphicsApiType != api) return false;
    running = api;
    Matrix4x4D id{};
    for (int i = 0; i < 4; ++i) id.m[i][i] = 1.0;
    SetTransformToWorld(&id);
    SetTransformToView(&id);
    SetTransformToProjection(&id);
    SetTransformToViewport(&id);
    return true;
}

// Resident memory of the process in megabytes.
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

// A flat red quad of half side `side` (in clip space) over the middle of the screen at
// depth 0.5, through identity matrices.
void quad3D(float side = 0.5f) {
    auto at = [](float x, float y) { return Vertex3D{x, y, 0.5f, 0, 0, -1, 0xFFFF0000u, 0, 0, 0, 0, 0}; };
    const std::vector<Vertex3D> v = {at(-side, -side), at(side, -side), at(-side, side),
                                     at(side, -side),  at(side, side),  at(-side, side)};
    const int key = 0x4000 | 0x800 | 0x400 | 0x200 | 0x80 | 0x8;
    if (GraphicsApiType == kGraphicsApiD3D9) {
        Graphics_D3D9_BeginScene();
        Graphics_D3D9_DeviceState_SetTexture(nullptr);
        Graphics_D3D9_DrawPreparation(key);
        Graphics_D3D9_DeviceState_SetFVF(0x2D2);
        Direct3DDevice9_DrawPrimitiveUP(plat::gpu::D3DPT_TRIANGLELIST, 2, v.data(), sizeof(Vertex3D));
    } else {
        Graphics_D3D11_DeviceState_SetTexture(nullptr, nullptr);
        Graphics_D3D11_DrawPreparation(key);
        Graphics_D3D11_DrawCommonVertexBuffer(5, plat::gpu::D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, v.data(), 6, 1);
    }
}

void runFrame(benchmark::State& state, int api) {
    if (!startOn(api)) return state.SkipWithError("graphics did not start on the wanted API");
    SetUseZBuffer3D(1);
    for (auto _ : state) {
        ClearDrawTarget(nullptr);
        quad3D();
        FlushDrawBatch();
    }
    SetUseZBuffer3D(0);
    int depthWidth = 0, depthHeight = 0;
    if (api == kGraphicsApiD3D11)
        depthWidth = D3D11BackendSys.depthWidth, depthHeight = D3D11BackendSys.depthHeight;
    else
        depthWidth = D3D9BackendSys.depthWidth, depthHeight = D3D9BackendSys.depthHeight;
    state.counters["depth_w"] = depthWidth;
    state.counters["depth_h"] = depthHeight;
    state.counters["resident_MB"] = residentMegabytes();
}

// The depth clear alone: a 3D quad of a few pixels marks the depth buffer written, and
// the whole buffer is cleared again (a clear of a buffer nothing wrote since is skipped).
void BM_DepthClearD3D11(benchmark::State& state) {
    if (!startOn(kGraphicsApiD3D11)) return state.SkipWithError("graphics did not start on Direct3D 11");
    SetUseZBuffer3D(1);
    for (auto _ : state) {
        quad3D(0.002f);
        D3D11DeviceContext_ClearDepthStencilView(D3D11BackendSys.depthView, plat::gpu::D3D11_CLEAR_DEPTH, 1.0f, 0);
    }
    SetUseZBuffer3D(0);
    state.counters["depth_w"] = D3D11BackendSys.depthWidth;
    state.counters["depth_h"] = D3D11BackendSys.depthHeight;
}

void BM_ClearAndQuadD3D11(benchmark::State& state) { runFrame(state, kGraphicsApiD3D11); }
void BM_ClearAndQuadD3D9(benchmark::State& state) { runFrame(state, kGraphicsApiD3D9); }

}  // namespace

BENCHMARK(BM_DepthClearD3D11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearAndQuadD3D11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearAndQuadD3D9)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
