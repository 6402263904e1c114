// The Direct3D 11 mask screen's objects as tests and other back-end files see them.
#pragma once
#include "media/graphics/d3d11/d3d11_backend.h"

namespace ZaDod {

// The mask screen and mask image textures (null when absent) and their size.
// While draws go to the mask screen: true, with the real target it stands in for.
bool D3D11_MaskedRealTarget(gpu::ID3D11Texture2D** texture, gpu::ID3D11RenderTargetView** target);
void D3D11_MaskTextures(gpu::ID3D11Texture2D** screen, gpu::ID3D11Texture2D** image, int* width, int* height);
// The draw target's graph of several tiles (also while mask tiles stand in for it), or null.
const GraphOrigData* D3D11_MaskedRealTiles();
// While mask tiles stand in for a target of several tiles and `target` is the first: the
// depth buffer of the target's first tile (its texture in `depth`); null otherwise.
gpu::ID3D11DepthStencilView* D3D11_MaskTilesDepth(gpu::ID3D11Texture2D* target, gpu::ID3D11Texture2D** depth);

}  // namespace ZaDod
