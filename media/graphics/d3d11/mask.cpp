// The Direct3D 11 mask screen: draws go to a screen-sized texture while masking; the
// end of a masked draw copies the drawn rectangle back onto the real target through a
// mask pixel shader that lets through only what the mask image (or a mask graph) allows.
// A target of several tiles is masked through a mask screen and image of its own tiles'
// sizes, one pair a tile, which the tiled draws land on in place of the target's tiles.
#include <algorithm>
#include <vector>

#include "media/base/log.h"
#include "media/graphics/d3d11/d3d11_graph.h"
#include "media/graphics/d3d11/d3d11_mask.h"
#include "media/graphics/d3d11/d3d11_tiled.h"
#include "media/graphics/graph.h"
#include "media/graphics/hwdraw/graph_tiles.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/mask.h"

namespace ZaDod {
namespace {

using namespace plat::gpu;
using plat::win::RECT;
using plat::win::S_OK;

struct MaskScreenObjects {
    ID3D11Texture2D* image;
    ID3D11ShaderResourceView* imageView;
    ID3D11Texture2D* screen;
    ID3D11ShaderResourceView* screenView;
    ID3D11RenderTargetView* screenTarget;
    ID3D11Texture2D* oldScreen;
    ID3D11ShaderResourceView* oldScreenView;
    ID3D11RenderTargetView* oldScreenTarget;
    int textureWidth, textureHeight;
    int oldWidth, oldHeight;
    // The real target saved by the last draw begin.
    ID3D11Texture2D* real;
    ID3D11ShaderResourceView* realView;
    ID3D11RenderTargetView* realTarget;
};
MaskScreenObjects M{};

// Masked 3D tests and writes the draw target's own depth buffer (the screen's, or a
// canvas's), as unmasked draws do. A depth buffer must cover the colour target it is
// bound with and have its sample count, and the mask screen grows with the largest mask
// and target while the screen's depth buffer keeps the screen's size: when the mask
// screen is larger than the target's depth buffer, draws go to a fitted screen of that
// depth buffer's size instead (made only then). A multisampled target's depth buffer
// cannot serve a single-sampled screen: masked draws on such a target take a
// single-sampled depth buffer of that target's own, of its size, emptied with every clear
// of that target only, so what masked draws on one target leave never hides those on
// another; they go to a fitted screen of the target's size.
struct MaskColour {
    ID3D11Texture2D* texture;
    ID3D11ShaderResourceView* view;
    ID3D11RenderTargetView* target;
    int width, height;
};
constexpr size_t kMaxFitted = 4;
// The masked-draw depth buffer of one multisampled target (the screen's back buffer or sub
// back buffer, or a graph's multisampled texture), made when that target is first masked
// and released with it.
struct TargetDepth {
    ID3D11Texture2D* target;
    ID3D11Texture2D* depth;
    ID3D11DepthStencilView* view;
    int width, height;
};
struct MaskDepthState {
    std::vector<MaskColour> fitted;  // the latest made last
    MaskColour active;               // what draws go to while masking a one-texture target
    ID3D11Texture2D* depth;          // the depth buffer bound with it, null for none
    ID3D11DepthStencilView* depthView;
    std::vector<TargetDepth> own;    // per multisampled target
};
MaskDepthState D{};

template <class T, class R>
void release(T*& object, R fn) {
    if (object != nullptr) fn(object);
    object = nullptr;
}

// The mask bytes of a rectangle (target coordinates, clipped to the mask and to the image)
// go to a mask image, one 8-bit channel, as they are; its texel (0, 0) lies at (x, y) of
// the target.
void uploadMask(ID3D11Texture2D* image, int x, int y, int width, int height, int left, int top, int right,
                int bottom) {
    int pitch = 0, w = 0, h = 0;
    const uint8_t* buffer = GetMaskBuffer(&pitch, &w, &h);
    if (buffer == nullptr || image == nullptr) return;
    left = std::max({left, 0, x}), top = std::max({top, 0, y});
    right = std::min({right, w, x + width}), bottom = std::min({bottom, h, y + height});
    if (right <= left || bottom <= top) return;
    const D3D11_BOX box{UINT(left - x), UINT(top - y), 0, UINT(right - x), UINT(bottom - y), 1};
    D3D11DeviceContext_UpdateSubresource(image, 0, &box, buffer + size_t(top) * size_t(pitch) + size_t(left),
                                         UINT(pitch), 0);
}

void uploadMask(int left, int top, int right, int bottom) {
    uploadMask(M.image, 0, 0, M.textureWidth, M.textureHeight, left, top, right, bottom);
}

// The target front draws land on when no mask is in the way.
void drawTarget(ID3D11Texture2D** texture, ID3D11ShaderResourceView** view, ID3D11RenderTargetView** target) {
    const GraphData* g = GetGraphData(GraphicsDrawSettings.targets[0].handle);
    if (g != nullptr && g->orig != nullptr && g->pieceCount > 0 && g->pieces[0].tile != nullptr) {
        const D3D11GraphTexture* t = D3D11_TileTexture(g->pieces[0].tile);
        *texture = D3D11_TileDrawTexture(t), *view = t->view, *target = t->targetView;
        return;
    }
    const D3D11Backend& b = D3D11BackendSys;
    if (b.subBackBuffer != nullptr) {
        *texture = b.subBackBuffer, *view = b.subBackBufferSrv, *target = b.subBackBufferRtv;
        return;
    }
    const D3D11SwapChain& chain = D3D11SwapChainSys.slots[0];
    *texture = chain.backBuffer, *view = chain.srv, *target = chain.rtv;
}

void releaseTexture(ID3D11Texture2D* t) { D3D11Texture2D_Release(t); }

bool masking() { return IsDrawingThroughMask() && M.screen != nullptr; }

MaskColour maskScreen() { return MaskColour{M.screen, M.screenView, M.screenTarget, M.textureWidth, M.textureHeight}; }

// A view about to be released leaves every slot of the state cache it is bound to.
void unbindTargetView(ID3D11RenderTargetView* target) {
    if (target == nullptr) return;
    for (int slot = 0; slot < 8; ++slot)
        if (D3D11State.targetView[slot] == target)
            D3D11State.targetView[slot] = nullptr, D3D11State.targetTexture[slot] = nullptr;
}

void releaseColour(MaskColour& c) {
    unbindTargetView(c.target);
    release(c.target, D3D11RenderTargetView_Release);
    release(c.view, D3D11ShaderResourceView_Release);
    release(c.texture, releaseTexture);
}

void releaseTargetDepth(TargetDepth& t) {
    if (t.view != nullptr && D3D11State.depthView == t.view &&
        (!D3D11Device_IsValid() || Graphics_D3D11_DeviceState_SetDepthBuffer(nullptr, nullptr) != 0))
        D3D11State.depthView = nullptr, D3D11State.depthTexture = nullptr;
    if (D.depthView == t.view) D.depth = nullptr, D.depthView = nullptr;
    release(t.view, [](ID3D11DepthStencilView* v) { D3D11DepthStencilView_Release(v); });
    release(t.depth, releaseTexture);
}

void releaseDepthObjects() {
    for (MaskColour& c : D.fitted) releaseColour(c);
    for (TargetDepth& t : D.own) releaseTargetDepth(t);
    D = MaskDepthState{};
}

DXGI_FORMAT colourFormat();

// A single-sampled colour target of the mask screen's format, width x height, kept among
// the fitted screens (the oldest not in use goes when there are too many).
const MaskColour* fittedScreen(int width, int height) {
    for (const MaskColour& c : D.fitted)
        if (c.width == width && c.height == height) return &c;
    if (D.fitted.size() >= kMaxFitted) {
        releaseColour(D.fitted.front());
        D.fitted.erase(D.fitted.begin());
    }
    MaskColour c{};
    c.width = width, c.height = height;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = UINT(width), desc.Height = UINT(height);
    desc.MipLevels = 1, desc.ArraySize = 1, desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.Format = colourFormat();
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &c.texture) != S_OK ||
        D3D11Device_CreateShaderResourceView(c.texture, nullptr, &c.view) != S_OK ||
        D3D11Device_CreateRenderTargetView(c.texture, nullptr, &c.target) != S_OK) {
        LogFormatUtf16(u"%s  ( %d x %d )\n", u"マスク用スクリーンテクスチャの作成に失敗しました", width, height);
        releaseColour(c);
        return nullptr;
    }
    D.fitted.push_back(c);
    return &D.fitted.back();
}

// The masked-draw depth buffer of the multisampled target `target`, single-sampled, of
// the target's size and in the format of its depth buffer `like`, emptied when made; null
// when it cannot be made.
const TargetDepth* targetDepth(ID3D11Texture2D* target, ID3D11Texture2D* like) {
    D3D11_TEXTURE2D_DESC size{};
    D3D11Texture2D_GetDesc(target, &size);
    for (size_t i = 0; i < D.own.size(); ++i) {
        if (D.own[i].target != target) continue;
        if (D.own[i].width == int(size.Width) && D.own[i].height == int(size.Height)) return &D.own[i];
        releaseTargetDepth(D.own[i]);
        D.own.erase(D.own.begin() + std::ptrdiff_t(i));
        break;
    }
    TargetDepth t{target, nullptr, nullptr, int(size.Width), int(size.Height)};
    D3D11_TEXTURE2D_DESC desc{};
    D3D11Texture2D_GetDesc(like, &desc);
    desc.Width = size.Width, desc.Height = size.Height;
    desc.MipLevels = 1, desc.ArraySize = 1, desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT, desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    desc.CPUAccessFlags = 0, desc.MiscFlags = 0;
    DXGI_FORMAT viewFormat = desc.Format;
    for (int i = 0; i < 3; ++i)
        if (D3D11FormatSys.depthTexture[i] == desc.Format) viewFormat = D3D11FormatSys.depthView[i];
    D3D11_DEPTH_STENCIL_VIEW_DESC view{};
    view.Format = viewFormat;
    view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &t.depth) != S_OK ||
        D3D11Device_CreateDepthStencilView(t.depth, &view, &t.view) != S_OK) {
        LogFormatUtf16(u"%s  ( %d x %d )\n", u"マスク用深度バッファの作成に失敗しました", t.width, t.height);
        releaseTargetDepth(t);
        return nullptr;
    }
    D3D11DeviceContext_ClearDepthStencilView(t.view, D3D11_CLEAR_DEPTH, 1.0f, 0);
    D.own.push_back(t);
    return &D.own.back();
}

// What masked draws onto a one-texture target go to, and the depth buffer they take: the
// target's own when it covers the mask screen, else a fitted screen of its size; for a
// multisampled one, the target's own masked-draw depth buffer, with a screen fitted to it.
void chooseMaskTargets() {
    D.active = maskScreen();
    D.depth = nullptr, D.depthView = nullptr;
    ID3D11Texture2D* real = nullptr;
    ID3D11ShaderResourceView* realView = nullptr;
    ID3D11RenderTargetView* realTarget = nullptr;
    drawTarget(&real, &realView, &realTarget);
    ID3D11Texture2D* depth = nullptr;
    ID3D11DepthStencilView* view = real != nullptr ? D3D11_DepthForTarget(real, &depth) : nullptr;
    if (view == nullptr || depth == nullptr) return;
    D3D11_TEXTURE2D_DESC d{};
    D3D11Texture2D_GetDesc(depth, &d);
    if (d.SampleDesc.Count > 1) {
        const TargetDepth* own = targetDepth(real, depth);
        if (own == nullptr) return;
        depth = own->depth, view = own->view;
        d.Width = UINT(own->width), d.Height = UINT(own->height);
    }
    D.depth = depth, D.depthView = view;
    if (int(d.Width) >= M.textureWidth && int(d.Height) >= M.textureHeight) return;
    if (const MaskColour* fitted = fittedScreen(int(d.Width), int(d.Height)); fitted != nullptr) {
        D.active = *fitted;
        return;
    }
    // Without a fitted screen the masked draws go without depth.
    D.depth = nullptr, D.depthView = nullptr;
}

void bindMaskTargets() {
    chooseMaskTargets();
    Graphics_D3D11_DeviceState_SetDepthBuffer(nullptr, nullptr);
    Graphics_D3D11_DeviceState_SetRenderTarget(D.active.texture, D.active.target, 0);
    Graphics_D3D11_DeviceState_SetDepthBuffer(D.depth, D.depthView);
}

RECT rectOf(const ImageRect* r) { return RECT{r->left, r->top, r->right, r->bottom}; }

// While a target of several tiles is masked: per tile, a mask screen and a mask image of
// the tile's texture size, in a graph record of their own that the tiled draws take as
// the target. A texture cannot hold the whole target's mask; a tile's part can. The tiles
// draw with the target tiles' own depth buffers, or for a multisampled tile with that
// tile's masked-draw depth buffer, single-sampled as the mask tile is.
struct MaskTiles {
    GraphOrigData orig;
    std::vector<GraphTextureTile> tiles;
    std::vector<D3D11GraphTexture> screens;
    std::vector<ID3D11Texture2D*> images;
    std::vector<ID3D11ShaderResourceView*> imageViews;
    const GraphOrigData* real;  // the target graph they stand in for
};
MaskTiles T;

bool onTiles() { return masking() && T.real != nullptr && D3D11_TiledTarget() == &T.orig; }

void releaseTiles() {
    if (D3D11_TiledTarget() == &T.orig) D3D11_SetTiledTarget(TiledDrawTargetGraph());
    for (D3D11GraphTexture& t : T.screens) {
        unbindTargetView(t.targetView);
        release(t.targetView, D3D11RenderTargetView_Release);
        release(t.view, D3D11ShaderResourceView_Release);
        release(t.texture, releaseTexture);
    }
    for (ID3D11ShaderResourceView*& v : T.imageViews) release(v, D3D11ShaderResourceView_Release);
    for (ID3D11Texture2D*& image : T.images) release(image, releaseTexture);
    T = MaskTiles{};
}

// The depth buffer masked draws on the target tile `tile` take: its own; for a
// multisampled one (with a depth buffer of its own or sharing the screen's) its
// masked-draw one, none when that cannot be made.
void tileDepth(const D3D11GraphTexture* tile, ID3D11Texture2D** depth, ID3D11DepthStencilView** view) {
    *depth = tile->depthTexture, *view = tile->depthView;
    if (*view == nullptr && tile->msTexture != nullptr) *view = D3D11_DepthForTarget(tile->msTexture, depth);
    if (*depth == nullptr || *view == nullptr) {
        *depth = nullptr, *view = nullptr;
        return;
    }
    D3D11_TEXTURE2D_DESC d{};
    D3D11Texture2D_GetDesc(*depth, &d);
    if (d.SampleDesc.Count <= 1) return;
    const TargetDepth* own = targetDepth(D3D11_TileDrawTexture(tile), *depth);
    *depth = own != nullptr ? own->depth : nullptr;
    *view = own != nullptr ? own->view : nullptr;
}

// The tiles serve `real` when they lie as its tiles do and take the depth buffers masked
// draws on its tiles take.
bool sameTiles(const GraphOrigData* real) {
    if (T.real != real || !SameTilePlaces(T.tiles.data(), int(T.tiles.size()), real)) return false;
    for (int i = 0; i < real->tileCount; ++i) {
        ID3D11Texture2D* depth = nullptr;
        ID3D11DepthStencilView* view = nullptr;
        tileDepth(D3D11_TileTexture(&real->tiles[i]), &depth, &view);
        if (T.screens[size_t(i)].depthView != view) return false;
    }
    return true;
}

DXGI_FORMAT screenFormat() {
    return D3D11FormatSys.screen != DXGI_FORMAT_UNKNOWN ? D3D11FormatSys.screen : DXGI_FORMAT_R8G8B8A8_UNORM;
}

DXGI_FORMAT colourFormat() { return screenFormat(); }

DXGI_FORMAT imageFormat() {
    return D3D11TextureFormatTable[48] != DXGI_FORMAT_UNKNOWN ? D3D11TextureFormatTable[48] : DXGI_FORMAT_R8_UNORM;
}

int makeTiles(const GraphOrigData* real) {
    if (sameTiles(real)) return 0;
    releaseTiles();
    const int n = real->tileCount;
    T.tiles.assign(real->tiles, real->tiles + n);
    T.screens.assign(size_t(n), D3D11GraphTexture{});
    T.images.assign(size_t(n), nullptr);
    T.imageViews.assign(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        D3D11GraphTexture& t = T.screens[size_t(i)];
        const D3D11GraphTexture* realTile = D3D11_TileTexture(&real->tiles[i]);
        t.width = T.tiles[size_t(i)].textureWidth, t.height = T.tiles[size_t(i)].textureHeight;
        tileDepth(realTile, &t.depthTexture, &t.depthView);
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = UINT(t.width), desc.Height = UINT(t.height);
        desc.MipLevels = 1, desc.ArraySize = 1, desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.Format = screenFormat();
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
        D3D11_TEXTURE2D_DESC imageDesc = desc;
        imageDesc.Format = imageFormat();
        imageDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        if (D3D11Device_CreateTexture2D(&desc, nullptr, &t.texture) != S_OK ||
            D3D11Device_CreateShaderResourceView(t.texture, nullptr, &t.view) != S_OK ||
            D3D11Device_CreateRenderTargetView(t.texture, nullptr, &t.targetView) != S_OK ||
            D3D11Device_CreateTexture2D(&imageDesc, nullptr, &T.images[size_t(i)]) != S_OK ||
            D3D11Device_CreateShaderResourceView(T.images[size_t(i)], nullptr, &T.imageViews[size_t(i)]) != S_OK) {
            LogFormatUtf16(u"%s  ( %d x %d )\n", u"マスク用スクリーンテクスチャの作成に失敗しました", t.width, t.height);
            t.depthTexture = nullptr, t.depthView = nullptr;
            releaseTiles();
            return -1;
        }
        T.tiles[size_t(i)].texture = &t;
    }
    T.orig = StandInTiles(real, T.tiles.data(), n);
    T.real = real;
    return 0;
}

// Calls fn(i, tile, real, part) for each tile of the target's graph that rectangle r
// (target coordinates) reaches, with the part in the tile's coordinates.
template <class Fn>
void forEachTilePart(const ImageRect& r, Fn&& fn) {
    ForEachTilePart<RECT>(T.real, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          [&](const GraphTextureTile& tile, const RECT& part, int, int) {
                              fn(size_t(&tile - T.real->tiles), tile, D3D11_TileTexture(&tile), part);
                              return true;
                          });
}

// The single mask screen grown to cover a target of one texture that is larger than it (the
// mask buffer did not grow for it, having outgrown a texture before).
void coverTarget() {
    const int w = GraphicsDrawSettings.targetWidth, h = GraphicsDrawSettings.targetHeight;
    if (M.screen == nullptr || (w <= M.textureWidth && h <= M.textureHeight)) return;
    const int oldWidth = M.textureWidth, oldHeight = M.textureHeight;
    Graphics_D3D11_Mask_CreateScreen_KeepOld();
    if (Graphics_D3D11_Mask_CreateScreen(std::max(w, oldWidth), std::max(h, oldHeight)) == 0) {
        Graphics_D3D11_Mask_CreateScreen_CopyOld(oldWidth, oldHeight);
        return;
    }
    // The old screen stays (with an image made again): masked draws reach the target where
    // it lies.
    M.screen = M.oldScreen, M.screenView = M.oldScreenView, M.screenTarget = M.oldScreenTarget;
    M.oldScreen = nullptr, M.oldScreenView = nullptr, M.oldScreenTarget = nullptr;
    M.textureWidth = oldWidth, M.textureHeight = oldHeight;
    Graphics_D3D11_Mask_CreateScreen(oldWidth, oldHeight);
}

// The end of a masked draw: rectangle r (draw-target coordinates) of the mask screen
// `screen` onto the real target, whose pixel (0, 0) and the screen's are (x, y) of the draw
// target, through the mask image or the mask graph.
void endCopy(ID3D11Texture2D* screen, ID3D11ShaderResourceView* screenView, ID3D11Texture2D* real,
             ID3D11RenderTargetView* realTarget, ID3D11Texture2D* image, ID3D11ShaderResourceView* imageView, int x,
             int y, const ImageRect& rect) {
    const D3D11Shaders& sh = D3D11ShaderSys;
    const RECT r{rect.left - x, rect.top - y, rect.right - x, rect.bottom - y};
    const bool reversed = GetMaskReverseFlag() != 0;
    int blendType = 0;
    const GraphData* graph = TakeMaskGraph(&blendType);
    const D3D11GraphTexture* t = graph != nullptr ? D3D11_TileTexture(graph->pieces[0].tile) : nullptr;
    if (t == nullptr || t->texture == nullptr) {
        // The mask shader discards the pixels the mask byte blocks.
        Graphics_D3D11_StretchRect(screen, screenView, &r, real, realTarget, &r, 0, 0, nullptr,
                                   reversed ? sh.maskReverse : sh.mask, image, imageView, &r);
        return;
    }
    // The channel shader gives the drawn pixel the mask graph's channel as alpha, and the
    // copy blends it over the old contents by that alpha. Blend types run alpha, red,
    // green, blue; the shader set keeps red, green, blue, alpha.
    static const int kShaderChannel[4] = {3, 0, 1, 2};
    const int channel = kShaderChannel[blendType >= 0 && blendType < 4 ? blendType : 0];
    const GraphDrawPiece& piece = graph->pieces[0];
    const RECT g{rect.left + piece.tileX, rect.top + piece.tileY, rect.right + piece.tileX, rect.bottom + piece.tileY};
    Graphics_D3D11_StretchRect(screen, screenView, &r, real, realTarget, &r, 0, 1, nullptr,
                               reversed ? sh.maskReverseChannel[channel] : sh.maskChannel[channel], t->texture,
                               t->view, &g);
}

}  // namespace

int Graphics_D3D11_Mask_CreateScreen(int width, int height) {
    if (!D3D11Device_IsValid()) return -1;
    const GraphicsDeviceCaps& caps = GraphicsDeviceCapsData;
    const DrawSettings& s = GraphicsDrawSettings;
    M.textureWidth = MaskScreenSide(width, caps.maxTextureWidth, GraphicsSys.width, s.targetWidth);
    M.textureHeight = MaskScreenSide(height, caps.maxTextureHeight, GraphicsSys.height, s.targetHeight);
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = UINT(M.textureWidth), desc.Height = UINT(M.textureHeight);
    desc.MipLevels = 1, desc.ArraySize = 1, desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    // A mask the device cannot make (out of memory): the caller learns so, and no half-made
    // mask is left.
    auto fail = [](const char16_t* text) {
        LogFormatUtf16(u"%s  ( %d x %d )\n", text, M.textureWidth, M.textureHeight);
        release(M.screenTarget, D3D11RenderTargetView_Release);
        release(M.screenView, D3D11ShaderResourceView_Release);
        release(M.screen, releaseTexture);
        release(M.imageView, D3D11ShaderResourceView_Release);
        release(M.image, releaseTexture);
        return -1;
    };
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srv.Texture2D.MostDetailedMip = 0, srv.Texture2D.MipLevels = 1;
    if (M.image == nullptr) {
        desc.Format = imageFormat();
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        if (D3D11Device_CreateTexture2D(&desc, nullptr, &M.image) != S_OK)
            return fail(u"マスクイメージ用テクスチャの作成に失敗しました");
        srv.Format = desc.Format;
        if (D3D11Device_CreateShaderResourceView(M.image, &srv, &M.imageView) != S_OK)
            return fail(u"マスクイメージテクスチャ用シェーダーリソースビューの作成に失敗しました");
        uploadMask(0, 0, width, height);
    }
    if (M.screen == nullptr) {
        desc.Format = screenFormat();
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
        if (D3D11Device_CreateTexture2D(&desc, nullptr, &M.screen) != S_OK)
            return fail(u"マスク用スクリーンテクスチャの作成に失敗しました");
        srv.Format = desc.Format;
        if (D3D11Device_CreateShaderResourceView(M.screen, &srv, &M.screenView) != S_OK)
            return fail(u"マスクスクリーンテクスチャ用シェーダーリソースビューの作成に失敗しました");
        D3D11_RENDER_TARGET_VIEW_DESC rtv{};
        rtv.Format = desc.Format, rtv.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        rtv.Texture2D.MipSlice = 0;
        if (D3D11Device_CreateRenderTargetView(M.screen, &rtv, &M.screenTarget) != S_OK)
            return fail(u"マスクスクリーンテクスチャ用レンダーターゲットビューの作成に失敗しました");
    }
    return 0;
}

int Graphics_D3D11_Mask_CreateScreen_KeepOld() {
    M.oldScreen = M.screen, M.oldScreenView = M.screenView, M.oldScreenTarget = M.screenTarget;
    M.oldWidth = M.textureWidth, M.oldHeight = M.textureHeight;
    M.screen = nullptr, M.screenView = nullptr, M.screenTarget = nullptr;
    // The image is made anew at the new size.
    release(M.imageView, D3D11ShaderResourceView_Release);
    release(M.image, releaseTexture);
    return 0;
}

int Graphics_D3D11_Mask_CreateScreen_CopyOld(int oldWidth, int oldHeight) {
    int w = 0, h = 0;
    GetMaskBuffer(nullptr, &w, &h);
    uploadMask(0, 0, w, h);
    if (M.oldScreen != nullptr && M.screen != nullptr) {
        const RECT r{0, 0, std::min({oldWidth, M.oldWidth, M.textureWidth}),
                     std::min({oldHeight, M.oldHeight, M.textureHeight})};
        Graphics_D3D11_StretchRect(M.oldScreen, M.oldScreenView, &r, M.screen, M.screenTarget, &r);
        for (int slot = 0; slot < 8; ++slot)
            if (D3D11State.targetView[slot] == M.oldScreenTarget)
                Graphics_D3D11_DeviceState_SetRenderTarget(M.screen, M.screenTarget, slot);
    }
    // Draws that went to the old screen go to the new one, or to a screen fitted to the
    // target's depth buffer when the new one outgrew it.
    if (D.active.texture != nullptr && D.active.texture == M.oldScreen) {
        D.active = maskScreen();
        if (masking() && D3D11_TiledTarget() == nullptr) bindMaskTargets();
    }
    // Binding a colour target sets the viewport to all of it; masked draws keep the draw
    // area, as they had it on the old screen.
    if (masking() && D3D11_TiledTarget() == nullptr && D3D11State.targetTexture[0] != nullptr &&
        D3D11State.targetTexture[0] != M.oldScreen) {
        const ImageRect& a = GraphicsDrawSettings.drawArea;
        Graphics_D3D11_DeviceState_SetViewportRect(a.left, a.top, a.right, a.bottom);
    }
    release(M.oldScreenTarget, D3D11RenderTargetView_Release);
    release(M.oldScreenView, D3D11ShaderResourceView_Release);
    release(M.oldScreen, releaseTexture);
    return 0;
}

int Graphics_D3D11_Mask_DrawBegin(const ImageRect* rect) {
    if (!masking() || rect == nullptr) return 0;
    Graphics_D3D11_FlushVertexBatch(-1, 0);
    if (onTiles()) {
        // Each tile's part of the rectangle into its mask tile (read through the tiles'
        // resolve when they are multisampled), with its mask bytes. A part's tiles are
        // resolved in the format of the graph they were cut from.
        D3D11_ResolveGraph(TilesSource(T.real));
        forEachTilePart(*rect, [&](size_t i, const GraphTextureTile& tile, const D3D11GraphTexture* real,
                                   const RECT& part) {
            const D3D11GraphTexture& mask = T.screens[i];
            if (real->view != nullptr)
                Graphics_D3D11_StretchRect(real->texture, real->view, &part, mask.texture, mask.targetView, &part);
            uploadMask(T.images[i], tile.x, tile.y, tile.textureWidth, tile.textureHeight, rect->left, rect->top,
                       rect->right, rect->bottom);
        });
        drawTarget(&M.real, &M.realView, &M.realTarget);
        return 0;
    }
    // A target of several tiles whose mask tiles could not be made is drawn unmasked.
    if (D3D11_TiledTarget() != nullptr) return 0;
    drawTarget(&M.real, &M.realView, &M.realTarget);
    if (M.real == nullptr) return 0;
    const RECT r = rectOf(rect);
    // A multisampled target is read through its resolve: a graph's own texture, or for the
    // screen a texture made for the copy.
    D3D11_TEXTURE2D_DESC desc{};
    D3D11Texture2D_GetDesc(M.real, &desc);
    ID3D11Texture2D* resolved = nullptr;
    ID3D11ShaderResourceView* resolvedView = nullptr;
    ID3D11Texture2D* source = M.real;
    ID3D11ShaderResourceView* sourceView = M.realView;
    if (desc.SampleDesc.Count > 1) {
        if (const GraphData* g = GetGraphData(GraphicsDrawSettings.targets[0].handle); g != nullptr) {
            D3D11_ResolveGraph(g->orig);
        } else {
            D3D11_TEXTURE2D_DESC plain = desc;
            plain.SampleDesc = {1, 0};
            plain.BindFlags = D3D11_BIND_SHADER_RESOURCE;
            if (D3D11Device_CreateTexture2D(&plain, nullptr, &resolved) != S_OK ||
                D3D11Device_CreateShaderResourceView(resolved, nullptr, &resolvedView) != S_OK) {
                release(resolved, releaseTexture);
                return -1;
            }
            D3D11DeviceContext_ResolveSubresource(resolved, 0, M.real, 0, desc.Format);
            source = resolved, sourceView = resolvedView;
        }
    }
    const MaskColour& to = D.active.texture != nullptr ? D.active : maskScreen();
    if (sourceView != nullptr) Graphics_D3D11_StretchRect(source, sourceView, &r, to.texture, to.target, &r);
    release(resolvedView, D3D11ShaderResourceView_Release);
    release(resolved, releaseTexture);
    // The mask image follows the mask buffer where the draw lands.
    uploadMask(rect->left, rect->top, rect->right, rect->bottom);
    return 0;
}

int Graphics_D3D11_Mask_DrawEnd(const ImageRect* rect) {
    if (!masking() || rect == nullptr || M.real == nullptr || M.realTarget == nullptr) return 0;
    Graphics_D3D11_FlushVertexBatch(-1, 0);
    if (!onTiles()) {
        if (D3D11_TiledTarget() != nullptr) return 0;
        const MaskColour& from = D.active.texture != nullptr ? D.active : maskScreen();
        endCopy(from.texture, from.view, M.real, M.realTarget, M.image, M.imageView, 0, 0, *rect);
        return 0;
    }
    forEachTilePart(*rect, [&](size_t i, const GraphTextureTile& tile, const D3D11GraphTexture* real,
                               const RECT& part) {
        if (real->targetView == nullptr) return;
        const D3D11GraphTexture& mask = T.screens[i];
        const ImageRect r{part.left + tile.x, part.top + tile.y, part.right + tile.x, part.bottom + tile.y};
        endCopy(mask.texture, mask.view, D3D11_TileDrawTexture(real), real->targetView, T.images[i], T.imageViews[i],
                tile.x, tile.y, r);
    });
    return 0;
}

int Graphics_D3D11_Mask_ReleaseScreen() {
    releaseTiles();
    releaseDepthObjects();
    if (M.screenTarget != nullptr)
        for (int slot = 0; slot < 8; ++slot)
            if (D3D11State.targetView[slot] == M.screenTarget) D3D11State.targetView[slot] = nullptr;
    release(M.screenTarget, D3D11RenderTargetView_Release);
    release(M.screenView, D3D11ShaderResourceView_Release);
    release(M.screen, releaseTexture);
    release(M.imageView, D3D11ShaderResourceView_Release);
    release(M.image, releaseTexture);
    // A larger screen that could not be made leaves the old one set aside.
    release(M.oldScreenTarget, D3D11RenderTargetView_Release);
    release(M.oldScreenView, D3D11ShaderResourceView_Release);
    release(M.oldScreen, releaseTexture);
    M.real = nullptr, M.realView = nullptr, M.realTarget = nullptr;
    return 0;
}

// Draws go to the mask screen while masking: for a target of several tiles, to mask tiles
// of its own, which the tiled draws take in place of its tiles; otherwise to the single
// screen, grown first when the target is larger than it. The depth buffer follows.
int Graphics_D3D11_Mask_SetUseMaskScreen() {
    if (!D3D11Device_IsValid()) return -1;
    Graphics_D3D11_FlushVertexBatch(-1, 0);
    const GraphOrigData* tiled = TiledDrawTargetGraph();
    // Unbound first, so that a target of another size is bound with its own depth buffer.
    Graphics_D3D11_DeviceState_SetDepthBuffer(nullptr, nullptr);
    if (masking() && tiled != nullptr && makeTiles(tiled) == 0) {
        D3D11_SetTiledTarget(&T.orig);
        Graphics_D3D11_DeviceState_SetRenderTarget(T.screens[0].texture, T.screens[0].targetView, 0);
    } else if (masking() && tiled == nullptr) {
        // Tiles of a canvas no longer drawn are not kept for it.
        releaseTiles();
        coverTarget();
        D3D11_SetTiledTarget(nullptr);
        bindMaskTargets();
        const ImageRect& a = GraphicsDrawSettings.drawArea;
        Graphics_D3D11_DeviceState_SetViewportRect(a.left, a.top, a.right, a.bottom);
        return 0;
    } else {
        D3D11_SetTiledTarget(tiled);
        ID3D11Texture2D* t = nullptr;
        ID3D11ShaderResourceView* v = nullptr;
        ID3D11RenderTargetView* rt = nullptr;
        drawTarget(&t, &v, &rt);
        if (rt != nullptr) Graphics_D3D11_DeviceState_SetRenderTarget(t, rt, 0);
    }
    Graphics_D3D11_BindDepthBufferForDrawTarget();
    const ImageRect& a = GraphicsDrawSettings.drawArea;
    Graphics_D3D11_DeviceState_SetViewportRect(a.left, a.top, a.right, a.bottom);
    return 0;
}

const GraphOrigData* D3D11_MaskedRealTiles() {
    return onTiles() ? T.real : D3D11_TiledTarget();
}

bool D3D11_MaskDepth(ID3D11Texture2D* target, ID3D11Texture2D** depth, ID3D11DepthStencilView** view) {
    *depth = nullptr, *view = nullptr;
    if (!masking() || target == nullptr) return false;
    if (onTiles()) {
        if (target != T.screens[0].texture) return false;
        *depth = T.screens[0].depthTexture, *view = T.screens[0].depthView;
        return true;
    }
    if (target != D.active.texture) return false;
    *depth = D.depth, *view = D.depthView;
    return true;
}

void D3D11_MaskTargetCleared(ID3D11Texture2D* target) {
    for (const TargetDepth& t : D.own)
        if (t.target == target && t.view != nullptr)
            D3D11DeviceContext_ClearDepthStencilView(t.view, D3D11_CLEAR_DEPTH, 1.0f, 0);
}

void D3D11_ForgetMaskDepth(ID3D11Texture2D* target) {
    for (size_t i = 0; i < D.own.size(); ++i)
        if (D.own[i].target == target) {
            // Mask tiles that draw with it go first.
            for (const D3D11GraphTexture& t : T.screens)
                if (t.depthView != nullptr && t.depthView == D.own[i].view) {
                    releaseTiles();
                    break;
                }
            releaseTargetDepth(D.own[i]);
            D.own.erase(D.own.begin() + std::ptrdiff_t(i));
            return;
        }
}

bool D3D11_MaskedRealTarget(ID3D11Texture2D** texture, ID3D11RenderTargetView** target) {
    if (!masking()) return false;
    ID3D11ShaderResourceView* view = nullptr;
    drawTarget(texture, &view, target);
    return *target != nullptr;
}

void D3D11_MaskTextures(ID3D11Texture2D** screen, ID3D11Texture2D** image, int* width, int* height) {
    *screen = M.screen, *image = M.image;
    *width = M.screen != nullptr ? M.textureWidth : 0;
    *height = M.screen != nullptr ? M.textureHeight : 0;
}

}  // namespace ZaDod
