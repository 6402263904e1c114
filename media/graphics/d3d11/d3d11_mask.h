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
// While masked draws go to `target` (a mask screen or the first mask tile): true, with the
// depth buffer they take (null for none): the draw target's own, or for a multisampled
// target its own masked-draw one. False for any other target.
bool D3D11_MaskDepth(gpu::ID3D11Texture2D* target, gpu::ID3D11Texture2D** depth, gpu::ID3D11DepthStencilView** view);
// The depth buffer draws into `target` take without the mask (its texture in `depth`):
// a shadow map's or a graph's own, or the screen's when it covers the target with its
// sample count; null for none.
gpu::ID3D11DepthStencilView* D3D11_DepthForTarget(gpu::ID3D11Texture2D* target, gpu::ID3D11Texture2D** depth);
// The draw target `target` (a multisampled one's multisampled texture, or a multisampled
// tile's of a target drawn tile by tile) was cleared: its masked-draw depth buffer empties
// with it.
void D3D11_MaskTargetCleared(gpu::ID3D11Texture2D* target);
// The target texture `target` goes: its masked-draw depth buffer goes with it.
void D3D11_ForgetMaskDepth(gpu::ID3D11Texture2D* target);

}  // namespace ZaDod
