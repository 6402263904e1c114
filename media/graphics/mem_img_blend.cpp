// Lookup tables of software blending: they replace divisions by 255 and 63 in the
// blending loops, and map a blend graph's value to a coverage.
#include <algorithm>

#include "media/graphics/mem_img.h"

namespace ZaDod {

namespace {

// The fixed tables are made by the compiler: they sit in the program's read-only data,
// so start-up neither computes them nor touches their megabyte, and only the pages a
// blend reads are ever loaded.
struct FixedTables {
    int32_t signedProduct[256][512];
    int32_t product[256][256];
    uint8_t mix6[64][64][64];
};

constexpr FixedTables makeFixedTables() {
    FixedTables t{};
    for (int a = 0; a < 256; ++a) {
        for (int j = 0; j < 511; ++j) t.signedProduct[a][j] = a * (j - 255) / 255;
        t.signedProduct[a][511] = 0;
        for (int b = 0; b < 256; ++b) t.product[a][b] = a * b / 255;
    }
    for (int k = 0; k < 64; ++k)
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) t.mix6[k][r][c] = static_cast<uint8_t>((r * k + c * (63 - k)) / 63);
    return t;
}

constexpr FixedTables kFixedTables = makeFixedTables();

}  // namespace

const int32_t (&MemImgSignedProductTable)[256][512] = kFixedTables.signedProduct;
const int32_t (&MemImgProductTable)[256][256] = kFixedTables.product;
const uint8_t (&MemImgMix6Table)[64][64][64] = kFixedTables.mix6;
uint8_t MemImgBlendGraphTable[256];

// Graphics start-up's step for the blending tables: they are made when the program is
// compiled, so there is nothing left to build here.
void InitMemImgBlendTables() {}

void CreateMemImgBlendGraphTable(int border, int range) {
    const int d = range + 1;
    const int s = 65536 / d;
    const int offset = 256 - ((s + 256) * border) / 256;
    for (int i = 0; i < 256; ++i) MemImgBlendGraphTable[i] = static_cast<uint8_t>(std::clamp(i * 256 / d + offset, 0, 255));
}

}  // namespace ZaDod
