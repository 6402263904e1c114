// Which texture tiles of a graph an upload or a read reaches, and with what edge padding.
#pragma once

#include <cstdint>
#include <cstring>

#include "media/graphics/base_image.h"
#include "media/graphics/graph.h"
#include "media/graphics/graphics_state.h"

namespace ZaDod {

// Where an upload of colorImage (and alphaImage, if any) lands: the source rectangle
// clipped to the images and to the graph's area (the whole original with redrawFlag), and
// its top-left corner in the original's coordinates. False when nothing is left to send.
inline bool ClipGraphUpload(const GraphData* g, const ImageRect* srcRect, int destX, int destY,
                            const BaseImage* colorImage, const BaseImage* alphaImage, int redrawFlag, ImageRect* src,
                            int* x, int* y) {
    const GraphOrigData* orig = g->orig;
    const int baseX = redrawFlag ? 0 : g->area.x, baseY = redrawFlag ? 0 : g->area.y;
    const int areaW = redrawFlag ? orig->width : g->area.width, areaH = redrawFlag ? orig->height : g->area.height;
    int srcW = colorImage->width, srcH = colorImage->height;
    if (alphaImage != nullptr) {
        srcW = srcW < alphaImage->width ? srcW : alphaImage->width;
        srcH = srcH < alphaImage->height ? srcH : alphaImage->height;
    }
    if (ClipBltRectToImage(srcW, srcH, areaW, areaH, srcRect, destX, destY, src, x, y) != 0) return false;
    *x += baseX;
    *y += baseY;
    return true;
}

// The part of one tile an upload of the rectangle (x, y, w, h) of the original image
// reaches: [left, right) x [top, bottom) in image coordinates, and whether the used edge
// of a larger texture is reached on the right or at the bottom (to be padded by one).
struct UploadTilePart {
    const GraphTextureTile* tile;
    int left, top, right, bottom;
    int padRight, padBottom;
};

// Calls fn(part) for each tile the rectangle reaches, in tile order; the first non-zero
// result stops the walk and is returned.
template <class Fn>
int ForEachUploadTile(const GraphOrigData* orig, int x, int y, int w, int h, Fn&& fn) {
    for (int i = 0; i < orig->tileCount; ++i) {
        const GraphTextureTile& tile = orig->tiles[i];
        UploadTilePart p{&tile, x > tile.x ? x : tile.x, y > tile.y ? y : tile.y, 0, 0, 0, 0};
        p.right = x + w < tile.x + tile.usedWidth ? x + w : tile.x + tile.usedWidth;
        p.bottom = y + h < tile.y + tile.usedHeight ? y + h : tile.y + tile.usedHeight;
        if (p.left >= p.right || p.top >= p.bottom) continue;
        p.padRight = p.right == tile.x + tile.usedWidth && tile.usedWidth < tile.textureWidth ? 1 : 0;
        p.padBottom = p.bottom == tile.y + tile.usedHeight && tile.usedHeight < tile.textureHeight ? 1 : 0;
        if (const int r = fn(p)) return r;
    }
    return 0;
}

// Each tile's part of the rectangle (x, y, w, h) of the original image, as a Rect
// {left, top, right, bottom} in the tile's coordinates, with where the part lies in the
// rectangle: fn(tile, part, dx, dy) answers false to stop. False when fn stopped or the
// tiles do not cover the rectangle whole.
template <class Rect, class Fn>
bool ForEachTilePart(const GraphOrigData* orig, int x, int y, int w, int h, Fn&& fn) {
    long long covered = 0;
    const int failed = ForEachUploadTile(orig, x, y, w, h, [&](const UploadTilePart& p) {
        const GraphTextureTile& t = *p.tile;
        if (!fn(t, Rect{p.left - t.x, p.top - t.y, p.right - t.x, p.bottom - t.y}, p.left - x, p.top - y)) return 1;
        covered += (long long)(p.right - p.left) * (p.bottom - p.top);
        return 0;
    });
    return failed == 0 && covered == (long long)w * h;
}

// Whether a draw target's tiles (as TargetTiles gives them) are drawn tile by tile: there
// are several, or the first does not lie at the target's corner.
inline bool DrawnTileByTile(const GraphOrigData* tiles) {
    return tiles != nullptr && tiles->tiles != nullptr && tiles->tileCount >= 1 && !tiles->request.cubeMap &&
           (tiles->tileCount > 1 || tiles->tiles[0].x != 0 || tiles->tiles[0].y != 0);
}

// The tiles a drawable graph is drawn into, placed in the graph's own coordinates, when it
// is drawn tile by tile; else null. A plain graph of several tiles (wider or higher than
// the largest texture) answers its own record. A graph cut from a larger one (a part of a
// canvas) answers a record of the tiles its rectangle lies on, each placed where it lies
// from the part's corner, of the part's size: drawing into the part lands at its place in
// the image it was cut from. One record serves the last graph asked about.
const GraphOrigData* TargetTiles(const GraphData* graph);
// TargetTiles of the draw target (slot 0).
inline const GraphOrigData* TiledDrawTargetGraph() {
    return TargetTiles(GetGraphData(GraphicsDrawSettings.targets[0].handle));
}
// The graph record whose tiles `tiles` (a TargetTiles answer) are.
const GraphOrigData* TilesSource(const GraphOrigData* tiles);

// A graph record for `count` tiles at `tiles` that stand in for the tiles of `real` (each
// tile naming its own texture record), for the tiled draws to take as the draw target.
inline GraphOrigData StandInTiles(const GraphOrigData* real, GraphTextureTile* tiles, int count) {
    GraphOrigData orig{};
    orig.request = real->request;
    orig.width = real->width, orig.height = real->height;
    orig.tileCount = count;
    orig.tiles = tiles;
    return orig;
}

// Whether `count` tiles at `tiles` lie where the graph's tiles lie, with the same texture
// sizes: objects made per tile of one graph serve the other.
inline bool SameTilePlaces(const GraphTextureTile* tiles, int count, const GraphOrigData* orig) {
    if (count != orig->tileCount) return false;
    for (int i = 0; i < count; ++i) {
        const GraphTextureTile &a = tiles[i], &b = orig->tiles[i];
        if (a.x != b.x || a.y != b.y || a.usedWidth != b.usedWidth || a.usedHeight != b.usedHeight ||
            a.textureWidth != b.textureWidth || a.textureHeight != b.textureHeight)
            return false;
    }
    return true;
}

// A side of a hardware mask screen: the power of two at or above `side`. A side the mask
// has outgrown a texture in (`limit`; it grew to a target of several tiles, which is masked
// through tiles of its own) is made only as large as the screen or a current target of one
// texture needs.
inline int MaskScreenSide(int side, int limit, int screen, int target) {
    auto pow2 = [](int v) {
        int p = 1;
        while (p < v) p <<= 1;
        return p;
    };
    const int p = pow2(side);
    if (limit <= 0 || p <= limit) return p;
    const int need = pow2(screen > target || target > limit ? screen : target);
    return need < limit ? need : limit;
}

// Copies `rows` rows of `rowBytes` bytes between two pitches.
inline void CopyPitchedRows(const uint8_t* from, int fromPitch, uint8_t* to, int toPitch, int rowBytes, int rows) {
    for (int r = 0; r < rows; ++r)
        std::memcpy(to + size_t(r) * size_t(toPitch), from + size_t(r) * size_t(fromPitch), size_t(rowBytes));
}

// The tile that holds the whole of rect (graph coordinates), with rect moved into the
// tile; null when the rectangle spans tiles.
inline const GraphTextureTile* TileHoldingRect(const GraphData* graph, ImageRect* rect) {
    const GraphOrigData* orig = graph->orig;
    const int x = rect->left + graph->area.x, y = rect->top + graph->area.y;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    for (int i = 0; i < orig->tileCount; ++i) {
        const GraphTextureTile& t = orig->tiles[i];
        if (x >= t.x && y >= t.y && x + w <= t.x + t.usedWidth && y + h <= t.y + t.usedHeight) {
            *rect = ImageRect{x - t.x, y - t.y, x - t.x + w, y - t.y + h};
            return &t;
        }
    }
    return nullptr;
}

}  // namespace ZaDod
