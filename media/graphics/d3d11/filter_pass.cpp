// Direct3D 11 filter passes: the device steps the shared pass plan and workers draw
// through (the common quad, copies between graphs, piece assembly), the filter constant
// buffer, and the filter shaders loaded by name from the filter archive.
#include <cstring>
#include <vector>

#include "media/base/decode.h"
#include "media/base/handle.h"
#include "media/base/log.h"
#include "media/file/archive.h"
#include "media/graphics/d3d11/d3d11_filter.h"
#include "media/graphics/d3d11/d3d11_graph.h"
#include "media/graphics/graph.h"
#include "media/graphics/shader.h"
#include "tools/shaderpack/shader_packages.h"

namespace ZaDod {

namespace {

using namespace plat::gpu;
using plat::win::RECT;

// The blobs are decoded in place once per process. The channel-mix table is unpacked
// once and kept for the run; the archive's image and table (a block of the media heap)
// go with the back end, so that the shut-down lists no block of theirs, and the next
// filter after a new start-up unpacks them again.
struct FilterPackages {
    // `archiveDecoded` stays set once the blob has been decoded in place, so the blob is never
    // decoded twice. Nothing in this file clears `archiveBroken`, so after one failed unpack or
    // open every later `openArchive` fails without retrying.
    bool archiveDecoded = false, archiveBroken = false;
    // `archiveImage` holds the unpacked archive bytes; shader loads read at offsets into it. It is
    // emptied on a failed open and on close.
    std::vector<uint8_t> archiveImage;
    Archive archive{};
    // `mixTried` makes the table's unpack run only on the first `openMixTable` call, whether or
    // not it succeeds.
    bool mixDecoded = false, mixTried = false;
    std::vector<uint8_t> mix;
    // These are per-entry pointers into `mix` and byte lengths; a null pointer with size 0 marks
    // an entry whose length ran past the end of the table.
    const uint8_t* mixCode[kD3D11RGBAMixEntries] = {};
    int mixSize[kD3D11RGBAMixEntries] = {};
};
FilterPackages packages;

// `DecompressLZ` is called twice: first with a null output to learn the unpacked size, then to
// fill `out`. A decode failure or a size of zero or less returns false and leaves `out` untouched.
bool unpack(char* blob, bool& decoded, std::vector<uint8_t>& out) {
    if (!decoded) {
        // Source and destination are the same buffer. On a negative result `decoded` stays false,
        // so a later call decodes again.
        if (DecodeTextPackedData(blob, blob) < 0) return false;
        decoded = true;
    }
    const int size = DecompressLZ(blob, nullptr);
    if (size <= 0) return false;
    out.resize(size_t(size));
    DecompressLZ(blob, out.data());
    return true;
}

bool openArchive() {
    FilterPackages& p = packages;
    // An open archive already has its image in place, so nothing is unpacked.
    if (p.archive.OpenFlag) return true;
    if (p.archiveBroken) return false;
    // The open unscrambles the image in place, so each open needs a fresh unpack.
    p.archiveBroken = !unpack(D3D11ShaderFilterArchive, p.archiveDecoded, p.archiveImage) ||
                      ArchiveOpenFromMemory(&p.archive, p.archiveImage.data(), p.archiveImage.size(), 0, 0, nullptr,
                                            u"D3D11Filter") != 0;
    // A failed unpack or open frees the image. The broken flag keeps later calls from unpacking
    // again.
    if (p.archiveBroken) p.archiveImage = {};
    return !p.archiveBroken;
}

// The table starts with `kD3D11RGBAMixEntries` little-endian 16-bit lengths, followed by the
// entries' code back to back in the same order. For example, header bytes 0x10, 0x02 give an entry
// 0x0210 = 528 bytes long, starting where the previous entry ended.
bool openMixTable() {
    FilterPackages& p = packages;
    if (!p.mixTried) {
        p.mixTried = true;
        // A table too short for its own length header counts as a failure. Emptying `mix` makes
        // every later call return false, because `mixTried` is already set.
        if (!unpack(D3D11ShaderRGBAMixPackage, p.mixDecoded, p.mix) || p.mix.size() < size_t(kD3D11RGBAMixEntries) * 2) {
            p.mix.clear();
            return false;
        }
        size_t at = size_t(kD3D11RGBAMixEntries) * 2;
        for (int i = 0; i < kD3D11RGBAMixEntries; ++i) {
            const int size = p.mix[i * 2] | p.mix[i * 2 + 1] << 8;
            // An entry that would run past the end gets size 0. `at` then does not advance, so the
            // next entry starts at the same offset.
            p.mixSize[i] = at + size_t(size) <= p.mix.size() ? size : 0;
            p.mixCode[i] = p.mixSize[i] != 0 ? p.mix.data() + at : nullptr;
            at += size_t(p.mixSize[i]);
        }
    }
    // Success is judged by a non-empty table, which also answers every call after the first.
    return !p.mix.empty();
}

// The result is non-null only when the graph, its `orig`, at least one piece, that piece's tile
// and the tile's texture all exist. `*out` receives the graph data even when the result is null.
const GraphDrawPiece* firstPiece(int graph, GraphData** out = nullptr) {
    GraphData* g = GetGraphData(graph);
    if (out != nullptr) *out = g;
    if (g == nullptr || g->orig == nullptr || g->pieceCount < 1 || g->pieces[0].tile == nullptr) return nullptr;
    if (D3D11_TileTexture(g->pieces[0].tile)->texture == nullptr) return nullptr;
    return &g->pieces[0];
}

// What a pass draws into a graph through: a drawable graph's target view, or the pass view
// of a picture of one piece (a cell cut from a picture of several tiles is one).
ID3D11RenderTargetView* passTarget(const GraphDrawPiece* p) {
    // The target view is preferred, and the pass view is used only when there is none.
    const D3D11GraphTexture* t = D3D11_TileTexture(p->tile);
    return t->targetView != nullptr ? t->targetView : t->passView;
}

// A graph of several pieces whose first tile has no target view is not drawable, even if it has a
// pass view.
bool drawable(int graph) {
    GraphData* g = nullptr;
    const GraphDrawPiece* p = firstPiece(graph, &g);
    if (p == nullptr) return false;
    return D3D11_TileTexture(p->tile)->targetView != nullptr ||
           (g->pieceCount == 1 && passTarget(p) != nullptr);
}

// Draws every piece of a graph into a work screen at its place in the graph.
int assemble(int graph, int work) {
    // Each piece's rectangle in its tile is copied at the same size to its place in the work
    // screen's first tile. For example, a 256x256 piece at tile (0,0) placed at x=256 gives src
    // {0,0,256,256} and dst {256,0,512,256}.
    GraphData* g = GetGraphData(graph);
    const GraphDrawPiece* w = firstPiece(work);
    if (g == nullptr || w == nullptr) return -1;
    const D3D11GraphTexture* target = D3D11_TileTexture(w->tile);
    // The source is resolved before any piece is read, as passes read resolved textures.
    D3D11_ResolveGraph(g->orig);
    for (int i = 0; i < g->pieceCount; ++i) {
        const GraphDrawPiece& p = g->pieces[i];
        const D3D11GraphTexture* t = D3D11_TileTexture(p.tile);
        // A piece without a texture stops the assembly; pieces already drawn stay, and the work
        // screen is not resolved.
        if (t->texture == nullptr) return -1;
        const RECT src{p.tileX, p.tileY, p.tileX + p.width, p.tileY + p.height};
        const RECT dst{p.x, p.y, p.x + p.width, p.y + p.height};
        Graphics_D3D11_StretchRect(t->texture, t->view, &src, D3D11_TileDrawTexture(target), target->targetView, &dst);
    }
    return D3D11_ResolveGraph(GetGraphData(work)->orig);
}

// Each row is four floats, 16 bytes. The copy is capped at the buffer's size: 10 rows (160 bytes)
// into a 128-byte buffer copy 8 rows. With no buffer, the rows are dropped.
void setRows(const float (*rows)[4], int count) {
    D3D11ConstantBuffer* b = Graphics_D3D11_GetFilterConstantBuffer();
    if (b == nullptr) return;
    const size_t bytes = std::min(size_t(count) * 16, size_t(b->size));
    std::memcpy(b->copy, rows, bytes);
    // The dirty mark is picked up when `drawQuad` calls `Graphics_D3D11_ConstantBuffer_Update`
    // before drawing.
    b->dirty = 1;
}

// Reports the first tile's whole texture size, which can exceed the graph's own size.
bool textureSize(int graph, int* width, int* height) {
    const GraphDrawPiece* p = firstPiece(graph);
    if (p == nullptr) return false;
    *width = p->tile->textureWidth;
    *height = p->tile->textureHeight;
    return true;
}

// An unavailable table or an out-of-range index returns null and leaves `*size` unchanged.
const void* mixCode(int index, int* size) {
    if (!openMixTable() || index < 0 || index >= kD3D11RGBAMixEntries) return nullptr;
    *size = packages.mixSize[index];
    return packages.mixCode[index];
}

// Both rectangles are relative to each graph's first piece and shifted by its tile offset. Only
// that piece is read or written, and the destination needs a pass target.
int copyRect(int fromGraph, int x1, int y1, int x2, int y2, int toGraph, int dx1, int dy1, int dx2, int dy2) {
    const GraphDrawPiece* from = firstPiece(fromGraph);
    const GraphDrawPiece* to = firstPiece(toGraph);
    if (from == nullptr || to == nullptr || passTarget(to) == nullptr) return -1;
    const RECT src{from->tileX + x1, from->tileY + y1, from->tileX + x2, from->tileY + y2};
    const RECT dst{to->tileX + dx1, to->tileY + dy1, to->tileX + dx2, to->tileY + dy2};
    const D3D11GraphTexture* s = D3D11_TileTexture(from->tile);
    const D3D11GraphTexture* t = D3D11_TileTexture(to->tile);
    // The source is resolved before it is read, and the destination's resolve result becomes the
    // return value.
    D3D11_ResolveGraph(GetGraphData(fromGraph)->orig);
    if (Graphics_D3D11_StretchRect(s->texture, s->view, &src, D3D11_TileDrawTexture(t), passTarget(to), &dst) < 0)
        return -1;
    return D3D11_ResolveGraph(GetGraphData(toGraph)->orig);
}

// The rectangle lands at the same top-left position in `toGraph`.
int copyResult(const ImageRect* rect, int fromGraph, int toGraph) {
    return Graphics_D3D11_CopyGraphRectToGraph(rect, fromGraph, toGraph, rect->left, rect->top);
}

// The destination rectangle is the source size divided by `divisor`, placed at the pass origin.
// For example, a 640x480 source with divisor 2 draws 320x240.
int drawQuad(int shaderHandle, GraphFilterInfo* info, int linear, int divisor, int extraGraph,
             const HwFilterVertex8* custom) {
    const GraphDrawPiece* sp = firstPiece(info->source);
    GraphData* targetGraph = nullptr;
    const GraphDrawPiece* tp = firstPiece(info->destination, &targetGraph);
    if (sp == nullptr || tp == nullptr || passTarget(tp) == nullptr) return -1;
    const ShaderHandleData* shader = GetShaderData(shaderHandle, 0);
    // The device object is bound as a pixel shader, so shaders flagged as vertex shaders are
    // refused.
    if (shader == nullptr || shader->deviceObject == nullptr || shader->vertexFlag) return -1;
    const D3D11GraphTexture* s = D3D11_TileTexture(sp->tile);
    const D3D11GraphTexture* t = D3D11_TileTexture(tp->tile);
    // A divisor of zero or below is treated as 1, so the division below never divides by zero.
    divisor = std::max(divisor, 1);
    const int w = info->x2 - info->x1, h = info->y2 - info->y1;
    const RECT srcRect{sp->tileX + info->x1, sp->tileY + info->y1, sp->tileX + info->x2, sp->tileY + info->y2};
    int x, y;
    HwFilterPassOrigin(info, &x, &y);
    const RECT dstRect{tp->tileX + x, tp->tileY + y, tp->tileX + x + w / divisor, tp->tileY + y + h / divisor};

    // A set blend takes the second texture slot over `extraGraph`; a negative handle means no
    // second texture.
    const int secondGraph = info->blendFlag ? info->blendGraph : extraGraph;
    const D3D11GraphTexture* second = nullptr;
    RECT secondRect{};
    if (secondGraph >= 0) {
        const GraphDrawPiece* bp = firstPiece(secondGraph);
        if (bp == nullptr) return -1;
        second = D3D11_TileTexture(bp->tile);
        // With a blend position, the second rectangle is the pass's size at (`blendX`, `blendY`);
        // otherwise it is the second graph's whole first piece.
        secondRect = info->blendFlag && info->blendPosFlag
                         ? RECT{bp->tileX + info->blendX, bp->tileY + info->blendY, bp->tileX + info->blendX + w,
                                bp->tileY + info->blendY + h}
                         : RECT{bp->tileX, bp->tileY, bp->tileX + bp->width, bp->tileY + bp->height};
    }
    D3D11StretchVertex8 quad[4];
    // Only corner positions and texture coordinates come from the custom vertices.
    if (custom != nullptr)
        for (int i = 0; i < 4; ++i) {
            quad[i].x = custom[i].x, quad[i].y = custom[i].y;
            std::memcpy(quad[i].uv, custom[i].uv, sizeof quad[i].uv);
        }
    // Uploads the rows `setRows` wrote, before the draw reads them.
    Graphics_D3D11_ConstantBuffer_Update(Graphics_D3D11_GetFilterConstantBuffer());
    // Passes read textures: multisampled sources are resolved first, and a multisampled
    // destination, drawn through its sample view, is resolved after.
    D3D11_ResolveGraph(GetGraphData(info->source)->orig);
    if (secondGraph >= 0) D3D11_ResolveGraph(GetGraphData(secondGraph)->orig);
    const int drawn = Graphics_D3D11_StretchRect(
        s->texture, s->view, &srcRect, D3D11_TileDrawTexture(t), passTarget(tp), &dstRect, linear, 0, nullptr,
        static_cast<ID3D11PixelShader*>(shader->deviceObject), second != nullptr ? second->texture : nullptr,
        second != nullptr ? second->view : nullptr, second != nullptr ? &secondRect : nullptr,
        custom != nullptr ? quad : nullptr);
    // The destination is resolved only after a successful draw; `targetGraph` is non-null here
    // because `tp` was found.
    if (drawn >= 0) D3D11_ResolveGraph(targetGraph->orig);
    return drawn;
}

}  // namespace

// The table through which the shared `HwFilterPass` routines reach this back end. Entries are
// positional, so their order must follow `HwFilterDevice`'s members.
const HwFilterDevice D3D11FilterDevice = {
    Graphics_D3D11_Filter_LoadShader, mixCode, setRows, nullptr, drawQuad, textureSize, drawable, assemble,
    copyRect, copyResult, 0};

// `archiveDecoded` stays set, so the next `openArchive` unpacks the already decoded blob again
// without decoding it.
void Graphics_D3D11_Filter_CloseArchive() {
    ArchiveClose(&packages.archive);
    packages.archiveImage = {};
}

D3D11ConstantBuffer* Graphics_D3D11_GetFilterConstantBuffer() { return D3D11BuiltinConstantBuffers[kCBFilter]; }

int Graphics_D3D11_Filter_LoadShader(const char* name) {
    if (!openArchive()) return -1;
    uint64_t offset = 0, size = 0;
    // A missing entry or an empty one fails. The 64-bit size is narrowed to `int` for the loader.
    if (ArchiveGetFileLocation(&packages.archive, 65001, name, &offset, &size) != 0 || size == 0) return -1;
    return LoadShaderFromMemBase(0, packages.archiveImage.data() + offset, int(size), 0, 0, 0);
}

int Graphics_D3D11_Filter_CreateWorkScreen(int colorKind, int width, int height, int slot) {
    return HwFilter_CreateWorkScreen(colorKind, width, height, slot);
}

int Graphics_D3D11_FilterPass_SelectSampling(GraphFilterInfo* info, const GraphFilterParam* param) {
    // Passes this back end's device table to the shared sampling choice with its flag off.
    return HwFilterPass_SelectSampling(D3D11FilterDevice, info, param, false);
}

int Graphics_D3D11_FilterPass_Begin(GraphFilterInfo* info, int* sourceHandle, int* destHandle) {
    return HwFilterPass_Begin(D3D11FilterDevice, info, sourceHandle, destHandle);
}

int Graphics_D3D11_FilterPass_CopyResult(GraphFilterInfo* info, int lastDest, int lastResult) {
    return HwFilterPass_CopyResult(D3D11FilterDevice, info, lastDest, lastResult);
}

}  // namespace ZaDod
