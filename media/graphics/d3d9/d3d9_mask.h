// The Direct3D 9 mask screen's depth as the draw-target code sees it.
#pragma once
#include "media/graphics/d3d9/d3d9_graph.h"

namespace ZaDod {

// The depth surface draws into `target` take without the mask: a drawable graph's own (its
// tile in `graph`), or the default depth buffer when it covers the target; null for none.
gpu::IDirect3DSurface9* D3D9_DepthForTarget(gpu::IDirect3DSurface9* target, D3D9GraphTexture** graph);
// While masked draws go to `target` (the mask screen or a screen fitted to the target's
// depth buffer): true, with the depth surface they take (null for none) and, when that is
// a graph's own, the graph's tile. False for any other target.
bool D3D9_MaskDepth(gpu::IDirect3DSurface9* target, gpu::IDirect3DSurface9** depth, D3D9GraphTexture** graph);

}  // namespace ZaDod
