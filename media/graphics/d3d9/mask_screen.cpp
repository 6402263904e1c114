// The Direct3D 9 mask screen: while masking, draws go to a screen-sized render-target
// texture; each draw's rectangle of the real target is copied in before it, and after it
// copied back through the mask image, whose alpha holds the front's mask bytes: the alpha
// test lets through only the pixels whose mask byte is 0. A target of several tiles is
// masked through a mask screen and image of its own tiles' sizes, one pair a tile, which
// the tiled draws land on in place of the target's tiles.
#include <algorithm>
#include <cstring>
#include <vector>

#include "media/base/log.h"
#include "media/graphics/d3d9/d3d9_filter.h"
#include "media/graphics/d3d9/d3d9_graph.h"
#include "media/graphics/d3d9/d3d9_mask.h"
#include "media/graphics/d3d9/d3d9_tiled.h"
#include "media/graphics/graph.h"
#include "media/graphics/hwdraw/graph_tiles.h"
#include "media/graphics/hardware_types.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/mask.h"
#include "media/system/fatal.h"

namespace ZaDod {

gpu::D3DFORMAT D3D9MaskImageFormatForTest = gpu::D3DFMT_UNKNOWN;

namespace {

using namespace plat::gpu;

struct MaskObjects {
    IDirect3DTexture9* image;
    IDirect3DTexture9* screen;
    IDirect3DSurface9* surface;
    IDirect3DTexture9* oldImage;
    IDirect3DTexture9* oldScreen;
    IDirect3DSurface9* oldSurface;
    D3DFORMAT imageFormat;
    int width, height;         // texture size
    int oldWidth, oldHeight;
    IDirect3DSurface9* real;   // the target saved by the last draw begin
};
MaskObjects M{};

void release(auto*& object) {
    if (object != nullptr) Direct3D9Object_Release(object);
    object = nullptr;
}

bool usable(D3DFORMAT format, DWORD usage) {
    return Direct3D9_CheckDeviceFormat(D3D9DeviceSys.adapter, D3DDEVTYPE_HAL, D3D9DeviceSys.backBufferFormat, usage,
                                       D3DRTYPE_TEXTURE, format) == D3D_OK;
}

// The mask image takes the first usable of A8R8G8B8, A4R4G4B4 and A1R5G5B5.
D3DFORMAT imageFormat() {
    if (D3D9MaskImageFormatForTest != D3DFMT_UNKNOWN) return D3D9MaskImageFormatForTest;
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5})
        if (usable(f, D3DUSAGE_DYNAMIC)) return f;
    return D3DFMT_UNKNOWN;
}

// The mask screen takes the format the screen is drawn in.
D3DFORMAT screenFormat() {
    const D3DFORMAT back = D3D9DeviceSys.backBufferFormat;
    if (back != D3DFMT_UNKNOWN && usable(back, D3DUSAGE_RENDERTARGET)) return back;
    const D3DFORMAT drawable = D3D9TextureFormatTable[34];
    return drawable != D3DFMT_UNKNOWN && usable(drawable, D3DUSAGE_RENDERTARGET) ? drawable : D3DFMT_UNKNOWN;
}

// The mask bytes of a rectangle (target coordinates, clipped to the mask and to the
// image) go to the alpha of a mask image whose texel (0, 0) lies at (x, y) of the target.
// A 16-bit texel's high byte takes 0xFF for any non-zero mask byte, so that it blocks as
// the software mask does whatever bits the format keeps of it.
int upload(IDirect3DTexture9* image, int x, int y, int width, int height, int left, int top, int right, int bottom) {
    int pitch = 0, w = 0, h = 0;
    const uint8_t* buffer = GetMaskBuffer(&pitch, &w, &h);
    if (buffer == nullptr || image == nullptr) return 0;
    left = std::max({left, 0, x}), top = std::max({top, 0, y});
    right = std::min({right, w, x + width}), bottom = std::min({bottom, h, y + height});
    if (right <= left || bottom <= top) return 0;
    const plat::win::RECT r{left - x, top - y, right - x, bottom - y};
    D3DLOCKED_RECT locked{};
    if (Direct3DTexture9_LockRect(image, 0, &locked, &r, 0) != D3D_OK) return -1;
    const bool wide = M.imageFormat == D3DFMT_A8R8G8B8;
    for (int row = 0; row < bottom - top; ++row) {
        const uint8_t* from = buffer + size_t(top + row) * size_t(pitch) + size_t(left);
        uint8_t* to = static_cast<uint8_t*>(locked.pBits) + size_t(row) * size_t(locked.Pitch);
        if (wide)
            for (int i = 0; i < right - left; ++i) to[i * 4 + 3] = from[i];
        else
            for (int i = 0; i < right - left; ++i) to[i * 2 + 1] = from[i] != 0 ? 0xFF : 0;
    }
    Direct3DTexture9_UnlockRect(image, 0);
    return 0;
}

int upload(int left, int top, int right, int bottom) {
    return upload(M.image, 0, 0, M.width, M.height, left, top, right, bottom);
}

// The surface front draws land on when no mask is in the way.
IDirect3DSurface9* realTarget() {
    const GraphData* g = GetGraphData(GraphicsDrawSettings.targets[0].handle);
    if (g != nullptr && g->orig != nullptr && g->pieceCount > 0 && g->pieces[0].tile != nullptr) {
        IDirect3DSurface9* s = D3D9_TileDrawSurface(D3D9_TileTexture(g->pieces[0].tile), 0);
        if (s != nullptr) return s;
    }
    return D3D9_ScreenSurface();
}

bool masking() { return IsDrawingThroughMask() && M.surface != nullptr; }

// Masked 3D tests and writes the draw target's own depth surface (the default one, or a
// canvas's), as unmasked draws do. A depth surface must cover the render target it is
// bound with and have its sample count, and the mask screen grows with the largest mask
// and target: when the mask screen is larger than the target's depth surface, draws go to
// a fitted screen of that depth surface's size instead (made only then). A multisampled
// target's depth surface cannot serve the single-sampled mask screen: there masked draws
// take a single-sampled depth surface of the same size that stands in for it, one for
// each such surface, emptied wherever the target is cleared.
struct MaskColour {
    IDirect3DTexture9* texture;
    IDirect3DSurface9* surface;
    int width, height;
};
struct StandInDepth {
    IDirect3DSurface9* real;     // the multisampled depth surface
    IDirect3DSurface9* surface;  // its single-sampled stand-in
    int width, height;
};
constexpr size_t kMaxFitted = 4;
struct MaskDepthState {
    std::vector<MaskColour> fitted;  // the latest made last
    MaskColour active;               // what draws go to while masking a one-texture target
    IDirect3DSurface9* depth;        // the depth surface bound with it, null for none
    IDirect3DSurface9* depthFor;     // the multisampled one it stands in for, if it does
    D3D9GraphTexture* graph;         // the graph whose own depth surface that is
    std::vector<StandInDepth> standIns;
};
MaskDepthState D{};

MaskColour maskScreen() { return MaskColour{M.screen, M.surface, M.width, M.height}; }

void unbind(IDirect3DSurface9* surface) {
    for (int slot = 0; slot < 8; ++slot)
        if (surface != nullptr && D3D9State.targets[slot] == surface)
            Graphics_D3D9_DeviceState_SetRenderTarget(nullptr, slot);
}

void releaseStandIn(StandInDepth& s) {
    if (s.surface != nullptr && Direct3DDevice9_IsValid()) {
        IDirect3DSurface9* bound = nullptr;
        if (Direct3DDevice9_GetDepthStencilSurface(&bound) == D3D_OK && bound != nullptr) {
            if (bound == s.surface) Direct3DDevice9_SetDepthStencilSurface(nullptr);
            Direct3D9Object_Release(bound);
        }
    }
    if (D.depth == s.surface) D.depth = nullptr, D.depthFor = nullptr;
    release(s.surface);
}

void releaseDepthObjects() {
    for (MaskColour& c : D.fitted) {
        unbind(c.surface);
        release(c.surface);
        release(c.texture);
    }
    for (StandInDepth& s : D.standIns) releaseStandIn(s);
    D = MaskDepthState{};
}

// A render-target texture of the mask screen's format, width x height, kept among the
// fitted screens (the oldest the masked draws are not going to goes when there are too
// many).
const MaskColour* fittedScreen(int width, int height) {
    for (const MaskColour& c : D.fitted)
        if (c.width == width && c.height == height) return &c;
    if (D.fitted.size() >= kMaxFitted) {
        auto old = D.fitted.begin();
        if (old->surface == D.active.surface) ++old;
        unbind(old->surface);
        release(old->surface);
        release(old->texture);
        D.fitted.erase(old);
    }
    MaskColour c{nullptr, nullptr, width, height};
    if (Direct3DDevice9_CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, screenFormat(),
                                      D3DPOOL_DEFAULT, &c.texture) != D3D_OK ||
        Direct3DTexture9_GetSurfaceLevel(c.texture, 0, &c.surface) != D3D_OK) {
        LogFormatUtf16(u"%s  ( %d x %d )\n", u"マスク用スクリーンテクスチャの作成に失敗しました", width, height);
        release(c.surface);
        release(c.texture);
        return nullptr;
    }
    D.fitted.push_back(c);
    return &D.fitted.back();
}

// What masked draws go to with a depth surface of width x height: the mask screen when
// that surface covers it, else a fitted screen of its size; null when that cannot be made.
const MaskColour* colourFor(int width, int height) {
    static MaskColour screen;
    if (width >= M.width && height >= M.height) {
        screen = maskScreen();
        return screen.surface != nullptr ? &screen : nullptr;
    }
    return fittedScreen(width, height);
}

// Depth rectangle `rect` (the whole surface when null) of a stand-in emptied, bound for
// the moment with the screen masked draws go to with it; the device's target, depth
// surface, viewport and scissor are put back as the state cache holds them. A stand-in
// that cannot be bound so goes, to be made again empty when next needed.
void clearStandIn(StandInDepth& s, const ImageRect* rect) {
    const MaskColour* colour = colourFor(s.width, s.height);
    if (colour == nullptr) {
        releaseStandIn(s);
        D.standIns.erase(D.standIns.begin() + (&s - D.standIns.data()));
        return;
    }
    IDirect3DSurface9* depthWas = nullptr;
    if (Direct3DDevice9_GetDepthStencilSurface(&depthWas) != D3D_OK) depthWas = nullptr;
    Direct3DDevice9_SetRenderTarget(0, colour->surface);
    Direct3DDevice9_SetDepthStencilSurface(s.surface);
    const D3DRECT r = rect != nullptr ? D3DRECT{rect->left, rect->top, rect->right, rect->bottom} : D3DRECT{};
    Direct3DDevice9_Clear(rect != nullptr ? 1 : 0, rect != nullptr ? &r : nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const D3D9DeviceStateCache& c = D3D9State;
    Direct3DDevice9_SetRenderTarget(0, c.targets[0] != nullptr ? c.targets[0] : D3D9_ScreenSurface());
    Direct3DDevice9_SetDepthStencilSurface(depthWas);
    if (depthWas != nullptr) Direct3D9Object_Release(depthWas);
    Direct3DDevice9_SetViewport(&c.viewport);
    Direct3DDevice9_SetScissorRect(&c.scissor);
}

StandInDepth* standInOf(IDirect3DSurface9* real) {
    for (StandInDepth& s : D.standIns)
        if (real != nullptr && s.real == real) return &s;
    return nullptr;
}

// The stand-in of a multisampled depth surface, made empty when it has none yet.
StandInDepth* standInFor(IDirect3DSurface9* real, const D3DSURFACE_DESC& d) {
    if (StandInDepth* s = standInOf(real); s != nullptr) return s;
    StandInDepth s{real, nullptr, int(d.Width), int(d.Height)};
    if (Direct3DDevice9_CreateDepthStencilSurface(d.Width, d.Height, d.Format, D3DMULTISAMPLE_NONE, 0,
                                                  plat::win::FALSE, &s.surface) != D3D_OK) {
        LogFormatUtf16(u"%s  ( %d x %d )\n", u"マスク用深度バッファの作成に失敗しました", s.width, s.height);
        release(s.surface);
        return nullptr;
    }
    D.standIns.push_back(s);
    clearStandIn(D.standIns.back(), nullptr);
    return standInOf(real);
}

// What masked draws onto a one-texture target go to, and the depth surface they take: the
// target's own (for a multisampled one, its stand-in) when it covers the mask screen, else
// a fitted screen of its size.
void chooseMaskTargets(IDirect3DSurface9* real) {
    D.active = maskScreen();
    D.depth = nullptr, D.depthFor = nullptr, D.graph = nullptr;
    D3D9GraphTexture* graph = nullptr;
    IDirect3DSurface9* depth = real != nullptr ? D3D9_DepthForTarget(real, &graph) : nullptr;
    D3DSURFACE_DESC d{};
    if (depth == nullptr || Direct3DSurface9_GetDesc(depth, &d) != D3D_OK) return;
    if (d.MultiSampleType != D3DMULTISAMPLE_NONE) {
        const StandInDepth* s = standInFor(depth, d);
        if (s == nullptr) return;
        D.depthFor = depth;
        depth = s->surface, graph = nullptr;
    }
    if (const MaskColour* colour = colourFor(int(d.Width), int(d.Height)); colour != nullptr) {
        D.active = *colour;
        D.depth = depth, D.graph = graph;
        return;
    }
    // Without a fitted screen the masked draws go without depth.
    D.depthFor = nullptr;
}

// While a target of several tiles is masked: per tile, a mask screen and a mask image of
// the tile's texture size, in a graph record of their own that the tiled draws take as
// the target. A texture cannot hold the whole target's mask; a tile's part can.
struct MaskTiles {
    GraphOrigData orig;
    std::vector<GraphTextureTile> tiles;
    std::vector<D3D9GraphTexture> screens;
    std::vector<IDirect3DTexture9*> images;
    const GraphOrigData* real;  // the target graph they stand in for
};
MaskTiles T;

bool onTiles() { return masking() && T.real != nullptr && D3D9_TiledTarget() == &T.orig; }

void releaseTiles() {
    if (D3D9_TiledTarget() == &T.orig) D3D9_SetTiledTarget(TiledDrawTargetGraph());
    for (D3D9GraphTexture& t : T.screens) {
        for (int slot = 0; slot < 8; ++slot)
            if (t.surface != nullptr && D3D9State.targets[slot] == t.surface)
                Graphics_D3D9_DeviceState_SetRenderTarget(nullptr, slot);
        release(t.surface);
        release(t.texture);
    }
    for (IDirect3DTexture9*& image : T.images) release(image);
    T = MaskTiles{};
}

int makeTiles(const GraphOrigData* real) {
    if (T.real == real && SameTilePlaces(T.tiles.data(), int(T.tiles.size()), real)) return 0;
    releaseTiles();
    const D3DFORMAT screen = screenFormat();
    const D3DFORMAT image = M.imageFormat != D3DFMT_UNKNOWN ? M.imageFormat : imageFormat();
    const int n = real->tileCount;
    T.tiles.assign(real->tiles, real->tiles + n);
    T.screens.assign(size_t(n), D3D9GraphTexture{});
    T.images.assign(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        D3D9GraphTexture& t = T.screens[size_t(i)];
        t.width = T.tiles[size_t(i)].textureWidth, t.height = T.tiles[size_t(i)].textureHeight;
        if (Direct3DDevice9_CreateTexture(UINT(t.width), UINT(t.height), 1, D3DUSAGE_RENDERTARGET, screen,
                                          D3DPOOL_DEFAULT, &t.texture) != D3D_OK ||
            Direct3DTexture9_GetSurfaceLevel(t.texture, 0, &t.surface) != D3D_OK ||
            Direct3DDevice9_CreateTexture(UINT(t.width), UINT(t.height), 1, D3DUSAGE_DYNAMIC, image, D3DPOOL_DEFAULT,
                                          &T.images[size_t(i)]) != D3D_OK) {
            LogFormatUtf16(u"%s  ( %d x %d )\n", u"マスク用スクリーンテクスチャの作成に失敗しました", t.width, t.height);
            releaseTiles();
            return -1;
        }
        T.tiles[size_t(i)].texture = &t;
    }
    T.orig = StandInTiles(real, T.tiles.data(), n);
    T.real = real;
    return 0;
}

// Calls fn(i, tile, part) for each tile of the target's graph that rectangle r (target
// coordinates) reaches, with the part in the tile's coordinates.
template <class Fn>
void forEachTilePart(const ImageRect& r, Fn&& fn) {
    ForEachTilePart<plat::win::RECT>(T.real, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     [&](const GraphTextureTile& tile, const plat::win::RECT& part, int, int) {
                                         fn(size_t(&tile - T.real->tiles), tile, part);
                                         return true;
                                     });
}

// The single mask screen grown to cover a target of one texture that is larger than it (the
// mask buffer did not grow for it, having outgrown a texture before).
void coverTarget() {
    const int w = GraphicsDrawSettings.targetWidth, h = GraphicsDrawSettings.targetHeight;
    if (M.surface == nullptr || (w <= M.width && h <= M.height)) return;
    const int oldWidth = M.width, oldHeight = M.height;
    Graphics_D3D9_Mask_CreateScreen_KeepOld();
    if (Graphics_D3D9_Mask_CreateScreen(std::max(w, oldWidth), std::max(h, oldHeight)) == 0) {
        Graphics_D3D9_Mask_CreateScreen_CopyOld(oldWidth, oldHeight);
        return;
    }
    // The old screen stays: masked draws reach the target where it lies.
    M.image = M.oldImage, M.screen = M.oldScreen, M.surface = M.oldSurface;
    M.oldImage = nullptr, M.oldScreen = nullptr, M.oldSurface = nullptr;
    M.width = oldWidth, M.height = oldHeight;
}

// The end of a masked draw onto `target`, whose pixel (0, 0) is (x, y) of the draw target:
// the drawn rectangle r (draw-target coordinates) of the mask screen `screen` (texture size
// tw x th) goes back through the mask image `image` (iw x ih) or the mask graph.
int endPass(IDirect3DSurface9* target, IDirect3DTexture9* screen, IDirect3DTexture9* image, int x0, int y0, float tw,
            float th, float iw, float ih, const ImageRect& rect) {
    int blendType = 0;
    const GraphData* graph = TakeMaskGraph(&blendType);
    const D3D9GraphTexture* graphTexture = graph != nullptr ? D3D9_TileTexture(graph->pieces[0].tile) : nullptr;
    if (graphTexture == nullptr || graphTexture->texture == nullptr) graph = nullptr;
    const bool reversed = GetMaskReverseFlag() != 0;
    // Stage 0 is the mask screen's colour and alpha. Without a mask graph, stage 1 keeps
    // that colour and takes the mask image's alpha, which the alpha test compares with 0
    // (reversed: lets through what is not 0). With one, stage 1 takes the graph's alpha (or
    // a channel, through the channel shader) and the drawn pixels are blended by it.
    D3D9UserBlendInfo info{};
    for (auto& v : info.values) v = kD3D9Leave;
    info.values[kBvSeparateAlphaBlendEnable] = 0;
    info.stageCount = 2;
    info.stages[0] = D3D9Stage{reinterpret_cast<IDirect3DBaseTexture9*>(screen), 0, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                               D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1};
    float su = iw, sv = ih, ou = float(-x0), ov = float(-y0);  // the second texture's size and origin in texels
    IDirect3DBaseTexture9* second = reinterpret_cast<IDirect3DBaseTexture9*>(image);
    IDirect3DPixelShader9* shader = nullptr;
    if (graph == nullptr) {
        info.values[kBvAlphaTestEnable] = 1;
        info.values[kBvAlphaRef] = 0;
        info.values[kBvAlphaFunc] = reversed ? D3DCMP_NOTEQUAL : D3DCMP_EQUAL;
        info.values[kBvAlphaBlendEnable] = 0;
        info.stages[1] = D3D9Stage{second, 1, 0, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                                   D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1};
    } else {
        const GraphDrawPiece& piece = graph->pieces[0];
        second = reinterpret_cast<IDirect3DBaseTexture9*>(graphTexture->texture);
        su = float(piece.tile->textureWidth), sv = float(piece.tile->textureHeight);
        ou = piece.tileXf, ov = piece.tileYf;
        info.values[kBvAlphaTestEnable] = 0;
        info.values[kBvAlphaBlendEnable] = 1;
        info.values[kBvSrcBlend] = D3DBLEND_SRCALPHA;
        info.values[kBvDestBlend] = D3DBLEND_INVSRCALPHA;
        info.values[kBvBlendOp] = D3DBLENDOP_ADD;
        const int alphaArg = reversed ? D3DTA_TEXTURE | D3DTA_COMPLEMENT : D3DTA_TEXTURE;
        info.stages[1] = D3D9Stage{second, 1, 0, alphaArg, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                                   D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1};
        if (ProgrammableShaderFlag && blendType >= 0 && blendType < 4) {
            const D3D9Shaders& sh = D3D9ShaderSys;
            shader = reversed ? sh.maskChannelReverse[blendType] : sh.maskChannel[blendType];
        }
    }
    if (second == nullptr) return -1;
    struct MaskVertex {
        float x, y, z, rhw;
        float u0, v0, u1, v1;
    };
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    const float xs[2] = {l, r}, ys[2] = {t, b};
    MaskVertex quad[4];
    for (int k = 0; k < 4; ++k) {
        const float x = xs[k & 1], y = ys[k >> 1];
        const float lx = x - float(x0), ly = y - float(y0);
        quad[k] = MaskVertex{lx - 0.5f, ly - 0.5f, 0.0f, 1.0f, lx / tw, ly / th, (ou + x) / su, (ov + y) / sv};
    }
    D3D9PassDraw pass{};
    pass.target = target;
    pass.first = reinterpret_cast<IDirect3DBaseTexture9*>(screen);
    pass.second = second;
    pass.shader = shader;
    pass.blend = &info;
    pass.fvf = 0x004 | 0x200;  // XYZRHW | TEX2
    pass.stride = sizeof(MaskVertex);
    pass.vertices = quad;
    return D3D9_DrawPass(pass) < 0 ? -1 : 0;
}

}  // namespace

int Graphics_D3D9_Mask_CreateScreen(int width, int height) {
    if (!Direct3DDevice9_IsValid()) return -1;
    const D3DFORMAT screen = screenFormat();
    if (screen == D3DFMT_UNKNOWN)
        FatalErrorExit(u"マスク描画用カラーバッファで使用できるテクスチャフォーマットがありませんでした");
    const D3DFORMAT image = imageFormat();
    if (image == D3DFMT_UNKNOWN)
        FatalErrorExit(u"マスク描画用アルファチャンネルバッファで使用できるテクスチャフォーマットがありませんでした");
    const GraphicsDeviceCaps& caps = GraphicsDeviceCapsData;
    const DrawSettings& s = GraphicsDrawSettings;
    M.width = MaskScreenSide(width, caps.maxTextureWidth, GraphicsSys.width, s.targetWidth);
    M.height = MaskScreenSide(height, caps.maxTextureHeight, GraphicsSys.height, s.targetHeight);
    // A mask the device cannot make (out of memory): the caller learns so, and no
    // half-made mask is left.
    auto fail = [](const char16_t* text) {
        LogFormatUtf16(u"%s  ( %d x %d )\n", text, M.width, M.height);
        release(M.surface);
        release(M.screen);
        release(M.image);
        return -1;
    };
    if (M.image == nullptr) {
        if (Direct3DDevice9_CreateTexture(UINT(M.width), UINT(M.height), 1, D3DUSAGE_DYNAMIC, image, D3DPOOL_DEFAULT,
                                          &M.image) != D3D_OK)
            return fail(u"マスク用イメージテクスチャの作成に失敗しました");
        M.imageFormat = image;
        D3DLOCKED_RECT locked{};
        if (Direct3DTexture9_LockRect(M.image, 0, &locked, nullptr, 0) == D3D_OK) {
            const size_t row = size_t(M.width) * (image == D3DFMT_A8R8G8B8 ? 4 : 2);
            for (int y = 0; y < M.height; ++y)
                std::memset(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), 0, row);
            Direct3DTexture9_UnlockRect(M.image, 0);
        }
    }
    if (M.screen == nullptr && Direct3DDevice9_CreateTexture(UINT(M.width), UINT(M.height), 1,
                                                             D3DUSAGE_RENDERTARGET, screen, D3DPOOL_DEFAULT,
                                                             &M.screen) != D3D_OK)
        return fail(u"マスク用スクリーンテクスチャの作成に失敗しました");
    if (M.surface == nullptr) Direct3DTexture9_GetSurfaceLevel(M.screen, 0, &M.surface);
    return 0;
}

int Graphics_D3D9_Mask_CreateScreen_KeepOld() {
    M.oldImage = M.image, M.oldScreen = M.screen, M.oldSurface = M.surface;
    M.oldWidth = M.width, M.oldHeight = M.height;
    M.image = nullptr, M.screen = nullptr, M.surface = nullptr;
    return 0;
}

int Graphics_D3D9_Mask_CreateScreen_CopyOld(int width, int height) {
    upload(0, 0, width, height);
    release(M.oldImage);
    if (M.oldSurface != nullptr && M.surface != nullptr) {
        const plat::win::RECT r{0, 0, std::min({width, M.oldWidth, M.width}),
                                std::min({height, M.oldHeight, M.height})};
        Direct3DDevice9_StretchRect(M.oldSurface, &r, M.surface, &r, D3DTEXF_NONE);
        for (int slot = 0; slot < 8; ++slot)
            if (D3D9State.targets[slot] == M.oldSurface) Graphics_D3D9_DeviceState_SetRenderTarget(M.surface, slot);
    }
    // Draws that went to the old screen go to the new one, or to a screen fitted to the
    // target's depth surface when the new one outgrew it.
    if (D.active.surface != nullptr && D.active.surface == M.oldSurface) {
        D.active = maskScreen();
        if (masking() && D3D9_TiledTarget() == nullptr && M.surface != nullptr) {
            chooseMaskTargets(realTarget());
            Graphics_D3D9_DeviceState_SetRenderTarget(D.active.surface, 0);
            Graphics_D3D9_BindDepthBufferForDrawTarget();
            const ImageRect& a = GraphicsDrawSettings.drawArea;
            Graphics_D3D9_DeviceState_SetViewportRect(a.left, a.top, a.right, a.bottom);
        }
    }
    release(M.oldSurface);
    release(M.oldScreen);
    return 0;
}

int Graphics_D3D9_Mask_DrawBegin(const ImageRect* rect) {
    if (!masking() || rect == nullptr) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    if (onTiles()) {
        // Each tile's part of the rectangle into its mask tile, with its mask bytes.
        forEachTilePart(*rect, [&](size_t i, const GraphTextureTile& tile, const plat::win::RECT& part) {
            IDirect3DSurface9* real = D3D9_TileDrawSurface(D3D9_TileTexture(&tile), 0);
            if (real == nullptr) return;
            Direct3DDevice9_StretchRect(real, &part, T.screens[i].surface, &part, D3DTEXF_NONE);
            upload(T.images[i], tile.x, tile.y, tile.textureWidth, tile.textureHeight, rect->left, rect->top,
                   rect->right, rect->bottom);
        });
        M.real = D3D9_TileDrawSurface(D3D9_TileTexture(&T.real->tiles[0]), 0);
        return 0;
    }
    // A target of several tiles whose mask tiles could not be made is drawn unmasked.
    if (D3D9_TiledTarget() != nullptr) return 0;
    M.real = realTarget();
    if (M.real == nullptr) return 0;
    const plat::win::RECT r{rect->left, rect->top, rect->right, rect->bottom};
    Direct3DDevice9_StretchRect(M.real, &r, D.active.surface != nullptr ? D.active.surface : M.surface, &r,
                                D3DTEXF_NONE);
    // The mask image follows the mask buffer where the draw lands.
    upload(rect->left, rect->top, rect->right, rect->bottom);
    return 0;
}

int Graphics_D3D9_Mask_DrawEnd(const ImageRect* rect) {
    if (!masking() || rect == nullptr || M.real == nullptr) return 0;
    if (!onTiles()) {
        if (D3D9_TiledTarget() != nullptr) return 0;
        const MaskColour& from = D.active.surface != nullptr ? D.active : maskScreen();
        return endPass(M.real, from.texture, M.image, 0, 0, float(from.width), float(from.height), float(M.width),
                       float(M.height), *rect);
    }
    // The draws still queued land tile by tile; the passes draw into one real tile each.
    Graphics_D3D9_FlushVertexBatch(0);
    // Each pass puts back the viewport it found, while the first mask tile is the target
    // again and before the tiled draws clip it: the first tile's part of it until the end.
    D3D9DeviceStateCache& c = D3D9State;
    const D3DVIEWPORT9 viewport = c.viewport;
    const D3DVIEWPORT9 first = D3D9_FirstTileViewport(viewport);
    D3D9_SetTiledTarget(nullptr);
    Graphics_D3D9_DeviceState_SetViewport(&first);
    int result = 0;
    forEachTilePart(*rect, [&](size_t i, const GraphTextureTile& tile, const plat::win::RECT& part) {
        IDirect3DSurface9* real = D3D9_TileDrawSurface(D3D9_TileTexture(&tile), 0);
        const ImageRect r{part.left + tile.x, part.top + tile.y, part.right + tile.x, part.bottom + tile.y};
        if (real == nullptr || endPass(real, T.screens[i].texture, T.images[i], tile.x, tile.y,
                                       float(tile.textureWidth), float(tile.textureHeight),
                                       float(tile.textureWidth), float(tile.textureHeight), r) < 0)
            result = -1;
    });
    D3D9_SetTiledTarget(&T.orig);
    const int force = c.force;
    c.force = 1;
    Graphics_D3D9_DeviceState_SetViewport(&viewport);
    c.force = force;
    return result;
}

int Graphics_D3D9_Mask_ReleaseScreen() {
    releaseTiles();
    releaseDepthObjects();
    if (M.surface != nullptr)
        for (int slot = 0; slot < 8; ++slot)
            if (D3D9State.targets[slot] == M.surface) Graphics_D3D9_DeviceState_SetRenderTarget(nullptr, slot);
    release(M.image);
    release(M.surface);
    release(M.screen);
    // A larger screen that could not be made leaves the old one set aside.
    release(M.oldImage);
    release(M.oldSurface);
    release(M.oldScreen);
    M.real = nullptr;
    return 0;
}

// Draws go to the mask screen while masking: for a target of several tiles, to mask tiles
// of its own, which the tiled draws take in place of its tiles; otherwise to the single
// screen, grown first when the target is larger than it.
int Graphics_D3D9_Mask_SetUseMaskScreen() {
    if (!Direct3DDevice9_IsValid()) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    const GraphOrigData* tiled = TiledDrawTargetGraph();
    IDirect3DSurface9* target = realTarget();
    if (masking() && tiled != nullptr && makeTiles(tiled) == 0) {
        D3D9_SetTiledTarget(&T.orig);
        target = T.screens[0].surface;
    } else {
        if (masking() && tiled == nullptr) {
            // Tiles of a canvas no longer drawn are not kept for it.
            releaseTiles();
            coverTarget();
            chooseMaskTargets(target);
            target = D.active.surface;
        }
        D3D9_SetTiledTarget(tiled);
    }
    Graphics_D3D9_DeviceState_SetRenderTarget(target, 0);
    Graphics_D3D9_BindDepthBufferForDrawTarget();
    const ImageRect& a = GraphicsDrawSettings.drawArea;
    Graphics_D3D9_DeviceState_SetViewportRect(a.left, a.top, a.right, a.bottom);
    return 0;
}

IDirect3DSurface9* D3D9_MaskStepAside() {
    if (!masking()) return nullptr;
    IDirect3DSurface9* mask = D3D9State.targets[0];
    if (onTiles()) D3D9_SetTiledTarget(T.real);
    Graphics_D3D9_DeviceState_SetRenderTarget(realTarget(), 0);
    // The clear reaches the target's own depth surface.
    if (D.depthFor != nullptr) Direct3DDevice9_SetDepthStencilSurface(D.depthFor);
    return mask;
}

void D3D9_MaskTargetCleared(const ImageRect* rect) {
    D3D9GraphTexture* graph = nullptr;
    if (StandInDepth* s = standInOf(D3D9_DepthForTarget(realTarget(), &graph)); s != nullptr) clearStandIn(*s, rect);
}

void D3D9_MaskForgetDepth(IDirect3DSurface9* real) {
    if (StandInDepth* s = standInOf(real); s != nullptr) {
        releaseStandIn(*s);
        D.standIns.erase(D.standIns.begin() + (s - D.standIns.data()));
    }
}

bool D3D9_MaskTilesStandIn(IDirect3DSurface9* target) {
    return target != nullptr && onTiles() && target == T.screens[0].surface;
}

void D3D9_MaskStepBack(IDirect3DSurface9* mask) {
    if (mask == nullptr) return;
    if (T.real != nullptr && D3D9_TiledTarget() == T.real) D3D9_SetTiledTarget(&T.orig);
    Graphics_D3D9_DeviceState_SetRenderTarget(mask, 0);
    if (D.depthFor != nullptr) Direct3DDevice9_SetDepthStencilSurface(D.depth);
}

bool D3D9_MaskDepth(IDirect3DSurface9* target, IDirect3DSurface9** depth, D3D9GraphTexture** graph) {
    *depth = nullptr, *graph = nullptr;
    if (!masking() || target == nullptr || onTiles() || target != D.active.surface) return false;
    *depth = D.depth, *graph = D.graph;
    return true;
}

void D3D9_MaskTextures(IDirect3DTexture9** screen, IDirect3DTexture9** image, int* width, int* height) {
    *screen = M.screen, *image = M.image;
    *width = M.screen != nullptr ? M.width : 0;
    *height = M.screen != nullptr ? M.height : 0;
}

}  // namespace ZaDod
