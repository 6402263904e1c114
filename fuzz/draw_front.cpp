// Fuzz target: random sequences of drawing-front calls (shapes, graph draws with random
// transforms, part draws, draw areas and targets, the mask with random bytes and sizes)
// on a headless software screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/graphics_fuzz.h"
#include "media/graphics/draw.h"
#include "media/graphics/graph.h"
#include "media/graphics/graphics.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/mask.h"
#include "media/graphics/render_settings.h"

using namespace ZaDod;

namespace {

// Reads the input front to back; once it runs out every read returns 0, so a short input still
// completes whatever call it is in.
struct Input {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // Two bytes, low then high, as a signed 16-bit value divided by 16, giving -2048 to 2047;
    // bytes 0x00 0x80 give -32768 / 16 = -2048.
    int coord() { return static_cast<int16_t>(byte() | byte() << 8) / 16; }
    // A whole part from coord plus a fraction in 256ths: coord 3 and byte 128 give 3.5.
    float real() { return static_cast<float>(coord()) + byte() / 256.0f; }
};

// Built once for the process: three graphs of unlike sizes, down to 1 x 1, and a 64 x 48 drawable
// graph that case 10 switches drawing to.
struct Setup {
    int graphs[3];
    int target;
    Setup() {
        fuzzgraphics::startSoftwareScreen(320, 240);
        graphs[0] = MakeGraph(16, 16);
        graphs[1] = MakeGraph(5, 33);
        graphs[2] = MakeGraph(1, 1);
        target = MakeDrawableGraph(64, 48, 0);
    }
    // Ends graphics at exit, so the leak checker sees only what an input leaked.
    ~Setup() { TerminateGraphics(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    Input in{data, size};
    // Every input starts from the same target, area, blend mode and no mask, so what one input set
    // does not carry into the next.
    SetDrawTarget(-2);
    SetDrawAreaFull();
    SetDrawBlendMode(0, 255);
    DeleteMaskScreen();
    // At most 64 steps; each reads an op, a graph and three colour bytes before the op's own
    // arguments.
    for (int steps = 0; !in.empty() && steps < 64; ++steps) {
        const uint8_t op = in.byte();
        const int graph = setup.graphs[in.byte() % 3];
        const unsigned int color = PackScreenColor(in.byte(), in.byte(), in.byte());
        switch (op % 16) {
            case 0: DrawBox(in.coord(), in.coord(), in.coord(), in.coord(), color, in.byte() & 1); break;
            // Thickness runs from -2 to 9, so zero and negative values are tried.
            case 1: DrawLine(in.coord(), in.coord(), in.coord(), in.coord(), color, in.byte() % 12 - 2); break;
            case 2: DrawCircle(in.coord(), in.coord(), in.coord(), color, in.byte() & 1, in.byte() % 9 - 2); break;
            case 3:
                DrawOval(in.coord(), in.coord(), in.coord(), in.coord(), color, in.byte() & 1, in.byte() % 9 - 2);
                break;
            case 4: DrawTriangle(in.coord(), in.coord(), in.coord(), in.coord(), in.coord(), in.coord(), color, 1); break;
            case 5: DrawGraph(in.coord(), in.coord(), graph, in.byte() & 1); break;
            case 6: DrawStretchedGraphF(in.real(), in.real(), in.real(), in.real(), graph, in.byte() & 1); break;
            case 7:
                // The two scales run from -2.0 to about 5.97 and the angle from 0 to 12.75.
                DrawRotatedGraphF(in.real(), in.real(), in.real(), in.real(), in.byte() / 32.0 - 2.0,
                                  in.byte() / 32.0 - 2.0, in.byte() / 20.0, graph, 1, in.byte() & 1);
                break;
            case 8:
                // Part sizes run from -2 to 17 and -2 to 37, past the edges of the 16 x 16 graph.
                DrawPartGraph(in.coord(), in.coord(), in.byte() % 20 - 2, in.byte() % 40 - 2, in.byte() % 20 - 2,
                              in.byte() % 40 - 2, graph, 1, in.byte() & 1);
                break;
            case 9: SetDrawArea(in.coord(), in.coord(), in.coord(), in.coord()); break;
            case 10: SetDrawTarget(in.byte() & 1 ? setup.target : -2); break;
            // Mask sizes run from 1 to 766 wide and 1 to 511 high.
            case 11: CreateMaskScreen(1, in.byte() * 3 + 1, in.byte() * 2 + 1); break;
            case 12: SetUseMaskScreenFlag(in.byte() & 1); break;
            case 13: {
                int pitch, width, height;
                uint8_t* mask = GetMaskBufferForTest(&pitch, &width, &height);
                if (mask != nullptr) {
                    // The offset is taken modulo the buffer's bytes and the length capped at what
                    // remains after it: with pitch 10 and height 5, offset 47 allows at most 3
                    // bytes.
                    const size_t at = (static_cast<size_t>(in.byte()) << 8 | in.byte()) % (size_t(pitch) * height);
                    std::memset(mask + at, in.byte() & 1, std::min<size_t>(in.byte(), size_t(pitch) * height - at));
                }
                break;
            }
            case 14: SetDrawBlendMode(in.byte() % 8, in.byte()); break;
            // Op 15: begins or ends a mask draw over a rectangle, then clears that rectangle or
            // the whole target.
            default: {
                const ImageRect r{in.coord(), in.coord(), in.coord(), in.coord()};
                if (in.byte() & 1) BeginMaskDraw(&r);
                else EndMaskDraw(&r);
                ClearDrawTarget(in.byte() & 1 ? &r : nullptr);
                break;
            }
        }
    }
    return 0;
}
