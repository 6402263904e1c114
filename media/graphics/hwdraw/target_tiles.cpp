// The tiles a drawable graph is drawn into, placed in its own coordinates: for a part of a
// larger graph, the tiles under the part moved by its place, for both hardware back ends.
#include <vector>

#include "media/graphics/hwdraw/graph_tiles.h"

namespace ZaDod {
namespace {

struct PartTiles {
    GraphOrigData record{};
    std::vector<GraphTextureTile> tiles;
    const GraphOrigData* source = nullptr;
};
PartTiles part;

}  // namespace

const GraphOrigData* TargetTiles(const GraphData* graph) {
    const GraphOrigData* orig = graph != nullptr ? graph->orig : nullptr;
    if (orig == nullptr || orig->tiles == nullptr || orig->tileCount < 1 || orig->request.cubeMap) return nullptr;
    const GraphArea& a = graph->area;
    if (a.x == 0 && a.y == 0 && a.width == orig->width && a.height == orig->height)
        return DrawnTileByTile(orig) ? orig : nullptr;
    // The pieces are the tiles under the part, each with the part's corner in it.
    std::vector<GraphTextureTile> tiles;
    for (int i = 0; i < graph->pieceCount; ++i) {
        const GraphDrawPiece& p = graph->pieces[i];
        if (p.tile == nullptr) continue;
        GraphTextureTile t = *p.tile;
        t.x = p.x - p.tileX;
        t.y = p.y - p.tileY;
        tiles.push_back(t);
    }
    if (tiles.empty()) return nullptr;
    part.tiles = std::move(tiles);
    part.record = StandInTiles(orig, part.tiles.data(), int(part.tiles.size()));
    part.record.width = a.width;
    part.record.height = a.height;
    part.source = orig;
    return DrawnTileByTile(&part.record) ? &part.record : nullptr;
}

const GraphOrigData* TilesSource(const GraphOrigData* tiles) {
    return tiles != nullptr && tiles == &part.record ? part.source : tiles;
}

}  // namespace ZaDod
