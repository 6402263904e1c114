// Direct3D 11 draw targets drawn tile by tile: a drawable graph wider or higher than the
// largest texture, and a part of a larger graph away from its first tile's corner.
#pragma once
#include <functional>

#include "media/graphics/d3d11/d3d11_graph.h"

namespace ZaDod {

// The draw target's tiles (TargetTiles) while it is drawn tile by tile (its first tile is
// what the state cache binds), or null; forgotten when the graph's textures go.
void D3D11_SetTiledTarget(const GraphOrigData* orig);
const GraphOrigData* D3D11_TiledTarget();
void D3D11_ForgetTiledTarget(const GraphOrigData* orig);

// Runs a draw of the cached state on every tile of the draw target the viewport reaches,
// with that tile's target view bound and the viewport moved by the tile's place: each
// pixel lands where it lands on the whole target.
void D3D11_DrawOnTiles(const std::function<void()>& draw);

}  // namespace ZaDod
