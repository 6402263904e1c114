// Pictures, part pictures and framer pictures: makers, draws and the
// Picture methods.
#include "runtime/library/picture.h"

#include <algorithm>
#include <string>

#include "media/base/handle.h"
#include "media/graphics/draw.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_load.h"
#include "media/graphics/render_settings.h"
#include "media/sound/sound_handle.h"
#include "runtime/library/canvas.h"
#include "runtime/library/handle_limit.h"
#include "runtime/library/native_args.h"
#include "runtime/library/runtime_state.h"
#include "runtime/vm/context.h"
#include "runtime/vm/property.h"
#include "runtime/vm/roots.h"
#include "runtime/vm/runtime_log.h"

namespace kv {
namespace {

// Property cells of a plain or part picture; a glyph gets 5.
constexpr int32_t kPictureCells = 4;
// Two cells more than a plain picture, where the framer keeps its piece counts across and down.
constexpr int32_t kFramerCells = 6;
// Piece counts are clamped to 0..255 when a framer is made and again at each draw, because draw
// reads them back from the cells.
constexpr int32_t kMaxFramePieces = 255;

// Filled by the setup functions below; every maker reads its prototype from here, so setup must
// run before the first maker.
PictureProtos gProtos;

template <class T>
T* placePicture(int32_t cells, KVobj* proto, int32_t classId) {
  // Space is reserved before placement; placement may move existing objects, which is why callers
  // that hold a source root it and re-read it afterwards.
  reserveNursery(objectBytes<T>(cells));
  T* p = placeYoungObject<T>(cells, proto, classId);
  // Every new picture starts at 0, 0 and visible.
  p->props.cells[kSlotX]->setInt(0);
  p->props.cells[kSlotY]->setInt(0);
  p->props.cells[kSlotVisible]->setBool(true);
  return p;
}

// The subclasses' short copy: the source's handle and flag only.
template <class T>
T* shortCopy(KVPicture* source, int32_t cells, KVobj* proto, int32_t classId) {
  // The source is rooted because placing the new object can move it; its address is read again
  // from the root after placement.
  ObjectRoot keep(source);
  T* p = placePicture<T>(cells, proto, classId);
  auto* src = static_cast<KVPicture*>(keep.get());
  p->graph = src->graph;
  p->loadFailed = src->loadFailed;
  return p;
}

// Null when there is no receiver or it is not a picture; the methods then only push undefined.
KVPicture* receiverPicture(KVContext* ctx) {
  KVobj* self = ctx->receiver();
  return self && self->isPicture() ? static_cast<KVPicture*>(self) : nullptr;
}

// A graph of its own: the picture drawn into a new drawable graph. The draw
// target in force (a canvas being painted, say) is put back afterwards.
void duplicateMethod(KVContext* ctx) {
  KVPicture* self = receiverPicture(ctx);
  if (!self) {
    ctx->pushUndefined();
    return;
  }
  // If no handle is left, takeScriptGraph logs the limit once and the copy keeps the negative
  // handle.
  int graph = ZaDod::MakeDrawableGraph(self->width, self->height, drawableAlphaFlag());
  takeScriptGraph(graph, "Picture.duplicate", "a picture's copy");
  // The target in force is kept so it can be restored after the copy is drawn.
  int target = ZaDod::GetDrawTarget();
  // Nothing is drawn when the new graph cannot be the target: the draw would
  // land on the target in force.
  if (ZaDod::SetDrawTarget(graph) == 0) {
    // The whole source graph is drawn at the new graph's origin, full size, so the copy matches
    // pixel for pixel.
    ZaDod::DrawPartGraph(0, 0, 0, 0, self->width, self->height, self->graph, 1, 0);
    ZaDod::SetDrawTarget(target);
  }
  // The copy takes the source's position and size, then gets the new graph in place of the shared
  // one.
  KVPicture* copy = copyPicture(self);
  copy->graph = graph;
  ctx->pushObject(copy);
}

void disposePicture(KVContext* ctx) {
  if (KVPicture* self = receiverPicture(ctx)) {
    // Copies made by copyPicture and shortCopy carry the same handle number, so disposing any one
    // of them frees the graph for all of them; only this picture's field is set to -1.
    ZaDod::DeleteAnyHandle(self->graph, 0);
    self->graph = -1;
  }
  ctx->pushUndefined();
}

void setRangeMethod(KVContext* ctx) {
  KVobj* self = ctx->receiver();
  // Only part pictures take a range; anything else gets undefined with no warning.
  if (!self || self->classId != kPartPictureClassId) {
    ctx->pushUndefined();
    return;
  }
  // All four arguments are checked before any is stored, so one wrong argument warns and leaves
  // the whole range as it was.
  for (int32_t i = 0; i < 4; ++i)
    if (!isIntArg(ctx, i)) {
      raiseRuntimeWarning(kWarnWrongArgument);
      ctx->pushUndefined();
      return;
    }
  auto* p = static_cast<KVPartPicture*>(self);
  p->srcX = ctx->arg(0)->i;
  p->srcY = ctx->arg(1)->i;
  p->partWidth = ctx->arg(2)->i;
  p->partHeight = ctx->arg(3)->i;
  ctx->pushUndefined();
}

}  // namespace

PictureProtos& pictureProtos() { return gProtos; }

void KVPicture::forwardReferences() {
  GraphicalFactor::forwardReferences();
  // The rotation object is an ordinary heap reference, so it is forwarded after a move and marked
  // below to keep it alive.
  rota = forwardObject(rota);
}

void KVPicture::markReferences() {
  GraphicalFactor::markReferences();
  markObject(rota);
}

void KVPicture::draw() {
  int32_t x, y;
  renderPosition(this, x, y);
  Transform t = transformOf(rota);
  ZaDod::DrawRotatedGraph(x, y, t.cx, t.cy, t.ex, t.ey, t.rad, graph, 1, t.flip);
}

void KVPartPicture::draw() {
  int32_t x, y;
  renderPosition(this, x, y);
  // Only the source rectangle set by newPartPicture or setRange is drawn.
  ZaDod::DrawPartGraph(x, y, srcX, srcY, partWidth, partHeight, graph, 1, 0);
}

// Corners, then edges, in rows from the top; the middle piece is never drawn.
void KVFramerPicture::draw() {
  int32_t x, y;
  renderPosition(this, x, y);
  // Example: cells of 16 by 16 with across 2 and down 1 give right 48 and bottom 32, so ten pieces
  // are drawn: four corners, two edges along each of the top and bottom rows, and one at each
  // side.
  const int32_t across = std::clamp(memberInt(this, kSlotFramerWidth), 0, kMaxFramePieces);
  const int32_t down = std::clamp(memberInt(this, kSlotFramerHeight), 0, kMaxFramePieces);
  const int32_t cw = cellWidth, ch = cellHeight, h = graph;
  // Offsets wrap at 32 bits like every render position.
  auto piece = [&](int32_t dx, int32_t dy, int32_t col, int32_t row) {
    // col and row pick a cell from the source's 3 by 3 grid; cell 1, 1 is the unused middle.
    ZaDod::DrawPartGraph(wrapAdd(x, dx), wrapAdd(y, dy), wrapMul(cw, col), wrapMul(ch, row), cw, ch, h, 1, 0);
  };
  // The right and bottom edges sit one cell beyond the last middle piece.
  const int32_t right = wrapMul(cw, across + 1), bottom = wrapMul(ch, down + 1);
  piece(0, 0, 0, 0);
  for (int32_t i = 1; i <= across; ++i) piece(wrapMul(cw, i), 0, 1, 0);
  piece(right, 0, 2, 0);
  for (int32_t j = 1; j <= down; ++j) {
    piece(0, wrapMul(ch, j), 0, 1);
    piece(right, wrapMul(ch, j), 2, 1);
  }
  piece(0, bottom, 0, 2);
  for (int32_t i = 1; i <= across; ++i) piece(wrapMul(cw, i), bottom, 1, 2);
  piece(right, bottom, 2, 2);
}

bool warnWhenGraphHandlesRunOut(const char* maker, const char* what, const char* kind) {
  return warnWhenHandlesRunOut(ZaDod::HANDLETYPE_GRAPH, "graph", maker, what, kind);
}

// A negative handle means the maker got none: it is logged only when the table is full, otherwise
// nothing is said; the handle is returned unchanged.
int32_t takeScriptGraph(int32_t graph, const char* maker, const char* what) {
  if (graph < 0) warnWhenGraphHandlesRunOut(maker, what, "pictures");
  else noteScriptGraph(graph);
  return graph;
}

KVPicture* loadPicture(const char* path) {
  // A null path is loaded as an empty one; the size is read only when the load gave a handle.
  int graph = ZaDod::LoadGraph(path ? path : "", 0);
  noteScriptGraph(graph);
  KVPicture* p = placePicture<KVPicture>(kPictureCells, gProtos.picture, kPictureClassId);
  p->graph = graph;
  p->loadFailed = graph < 0;
  if (graph >= 0) ZaDod::GetGraphSize(graph, &p->width, &p->height);
  return p;
}

KVPicture* newBlankPicture(int32_t width, int32_t height) {
  int graph = ZaDod::MakeGraph(width, height, 0);
  takeScriptGraph(graph, "Picture", "a picture");
  KVPicture* p = placePicture<KVPicture>(kPictureCells, gProtos.picture, kPictureClassId);
  p->graph = graph;
  p->loadFailed = graph < 0;
  // The requested size is stored even when no graph could be made.
  p->width = width;
  p->height = height;
  return p;
}

KVPicture* copyPicture(KVPicture* source) {
  ObjectRoot keep(source);
  KVPicture* p = placePicture<KVPicture>(kPictureCells, gProtos.picture, kPictureClassId);
  auto* src = static_cast<KVPicture*>(keep.get());
  p->graph = src->graph;
  p->loadFailed = src->loadFailed;
  p->width = src->width;
  p->height = src->height;
  // Position is copied, while visibility is the fresh true set by placePicture.
  p->props.cells[kSlotX]->setInt(memberInt(src, kSlotX));
  p->props.cells[kSlotY]->setInt(memberInt(src, kSlotY));
  return p;
}

KVPartPicture* newPartPicture(KVPicture* source, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  // A part picture shares the source's handle; its range comes from the arguments.
  auto* p = shortCopy<KVPartPicture>(source, kPictureCells, gProtos.part, kPartPictureClassId);
  p->srcX = sx;
  p->srcY = sy;
  p->partWidth = w;
  p->partHeight = h;
  return p;
}

KVFramerPicture* newFramerPicture(KVPicture* source, int32_t cw, int32_t ch, int32_t w, int32_t h) {
  auto* p = shortCopy<KVFramerPicture>(source, kFramerCells, gProtos.framer, kFramerPictureClassId);
  p->cellWidth = cw;
  p->cellHeight = ch;
  // For example, 300 is stored as 255 and -1 as 0.
  p->props.cells[kSlotFramerWidth]->setInt(std::clamp(w, 0, kMaxFramePieces));
  p->props.cells[kSlotFramerHeight]->setInt(std::clamp(h, 0, kMaxFramePieces));
  return p;
}

KVGlyph* newGlyph(KVPicture* source, int32_t sx, int32_t sy, int32_t cw, int32_t ch, int32_t cols, int32_t rows) {
  constexpr int32_t kGlyphCells = 5;
  auto* g = shortCopy<KVGlyph>(source, kGlyphCells, gProtos.sprite, kGlyphClassId);
  // A new glyph starts in state 0 and is registered before its frames are divided.
  g->props.cells[kSlotState]->setInt(0);
  registerOwner(g);
  g->divideFrames(sx, sy, cw, ch, cols, rows);
  return g;
}

void getRota3Method(KVContext* ctx) {
  KVPicture* self = receiverPicture(ctx);
  if (self && self->rota) ctx->pushObject(self->rota);
  else ctx->pushNull();
}

// Anything but a Rota3 changes nothing, without a warning.
void setRota3Method(KVContext* ctx) {
  KVPicture* self = receiverPicture(ctx);
  // objectArg yields null for anything but a Rota3, so the rotation changes only when both the
  // receiver and the argument are valid.
  if (KVobj* r = objectArg(ctx, 0, &KVobj::isRota3); self && r) self->rota = r;
  ctx->pushUndefined();
}

void delRota3Method(KVContext* ctx) {
  if (KVPicture* self = receiverPicture(ctx)) self->rota = nullptr;
  ctx->pushUndefined();
}

void setupPictureClass(KVfobj* ctor) {
  // Pictures alone get the six shared filter rows and dispose.
  const MethodRow* f = kFilterMethods;
  gProtos.picture = makeDisplayPrototype(
      kPictureClassId, {{"getRota3", 0, &getRota3Method}, {"setRota3", 1, &setRota3Method},
                        {"delRota3", 0, &delRota3Method}, {"duplicate", 0, &duplicateMethod},
                        f[0], f[1], f[2], f[3], f[4], f[5], {"dispose", 0, &disposePicture}});
  linkConstructorPrototype(ctor, gProtos.picture);
}

void setupPartPictureClass(KVfobj* ctor) {
  gProtos.part = makeDisplayPrototype(kPartPictureClassId,
                                      {{"getRota3", 0, &getRota3Method}, {"setRota3", 1, &setRota3Method},
                                       {"delRota3", 0, &delRota3Method}, {"setRange", 4, &setRangeMethod}});
  linkConstructorPrototype(ctor, gProtos.part);
}

void setupFramerPictureClass(KVfobj* ctor) {
  gProtos.framer = makeDisplayPrototype(kFramerPictureClassId, {{"getRota3", 0, &getRota3Method},
                                                                {"setRota3", 1, &setRota3Method},
                                                                {"delRota3", 0, &delRota3Method}});
  linkConstructorPrototype(ctor, gProtos.framer);
}

}  // namespace kv
