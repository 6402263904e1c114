// The body and virtual interface every script object shares.
#include "runtime/vm/object.h"

#include <algorithm>
#include <vector>

#include "runtime/vm/atoms.h"
#include "runtime/vm/errors.h"

namespace kv {
namespace {

// Objects whose hooks still have to run in the current collection.
std::vector<KVobj*> gPending;
// Objects outside the heap carry no header to flag; a full collection
// remembers which it has followed so that a cycle among them ends.
std::vector<KVobj*> gOutsideMarked;

void requireInHeap(const void* p) {
  if (p && !inHeap(p)) throw RuntimeError(kErrUnexpected);
}

// How many objects deep a minor collection walks objects as it meets them;
// deeper ones wait in the queue.
constexpr int kInlineWalkDepth = 4;
int gInlineDepth = 0;

// Minor collection: walks the object now, while it is in the cache, so that a
// long array of old objects reads each of them once instead of again when the
// queue comes back to it; queues it when the walk is already deep enough.
void walkOrQueue(KVobj* obj) {
  if (gInlineDepth >= kInlineWalkDepth) {
    gPending.push_back(obj);
    return;
  }
  struct Depth {
    Depth() { ++gInlineDepth; }
    ~Depth() { --gInlineDepth; }
  } depth;
  noteInstanceOf(obj->classId);
  obj->forwardReferences();
  forwardPropertyCells(obj);
  forwardPropertyList(obj);
}

}  // namespace

Value* KVobj::elementAt(int32_t) { return nullptr; }
KVobj* KVobj::constructorPrototype() { return nullptr; }
size_t KVobj::byteSize() const { return sizeof(KVobj); }
void KVobj::forwardReferences() {}
void KVobj::markReferences() {}
KVobj* KVobj::getIterator() { return nullptr; }
void KVobj::getIterationHooks(IterFinishedHook&, IterStepHook&) { throw RuntimeError(kErrUnexpected); }

void KVstring::forwardReferences() { text = static_cast<char*>(forwardBlock(text)); }
void KVstring::markReferences() { markBlock(text); }

KVobj* forwardObject(KVobj* obj) {
  if (!obj) return nullptr;
  if (staysInMinor(obj)) {
    // Objects outside the heap, old and static ones (most of what a walk
    // meets) and those tenured in place are noted as visited by their epoch,
    // which needs no clearing when the collection ends; a header flagged on
    // the way (a block promoted by this collection) counts too.
    if (obj->epoch == gHeap.walkEpoch || (inHeap(obj) && headerOf(obj)->forwarded)) return obj;
    obj->epoch = gHeap.walkEpoch;
    if (isYoung(obj)) [[unlikely]]
      noteTenuredReached(obj);
    walkOrQueue(obj);
    return obj;
  }
  // Only a young block met for the first time is copied and needs its size.
  const bool copies = !headerOf(obj)->forwarded && !isCopyOfThisCollection(obj);
  bool first;
  KVobj* moved = static_cast<KVobj*>(forwardSized(obj, copies ? bodyBytes(obj, obj->byteSize()) : 0, first));
  if (first) walkOrQueue(moved);
  return moved;
}

void markObject(KVobj* obj) {
  if (!obj) return;
  if (!inHeap(obj)) {
    if (gHeap.verifying) return;  // only heap references are checked
    if (std::find(gOutsideMarked.begin(), gOutsideMarked.end(), obj) != gOutsideMarked.end()) return;
    gOutsideMarked.push_back(obj);
  } else if (!markFirst(obj)) {
    return;
  }
  gPending.push_back(obj);
}

void drainObjectWork(bool full) {
  while (!gPending.empty()) {
    KVobj* obj = gPending.back();
    gPending.pop_back();
    if (gPending.size() >= 4) prefetchObject(gPending[gPending.size() - 4]);
    if (full) {
      noteInstanceOf(obj->classId);
      obj->markReferences();
      markPropertyTable(obj);
      markPropertyList(obj);
    } else {
      walkOrQueue(obj);
    }
  }
}

void forwardPropertyCells(KVobj* obj) {
  PropertyTable& t = obj->props;
  if (obj->tableInline) {
    // The body may have moved.
    t.cells.base = obj->tableInline == kTableAfterFields ? obj->tableAfterFields() : obj->inlineTable();
  } else if (t.cells.base) {
    requireInHeap(t.cells.base);
    t.cells.base = static_cast<Value*>(forwardBlock(t.cells.base));
  }
  for (int32_t i = 0; i < t.count; ++i) visitValue(t.cells.base[i], false);
  MemberEntry* e = obj->inlineMembers();
  for (int32_t i = 0; i < obj->inlineUsed; ++i) visitValue(e[i].value, false);
}

void forwardPropertyList(KVobj* obj) {
  if (!obj->list) return;
  requireInHeap(obj->list);
  obj->list = static_cast<PropList*>(forwardBlock(obj->list));
  PropNode** link = &obj->list->head;
  while (PropNode* node = *link) {
    bool first;
    PropNode* moved = static_cast<PropNode*>(forwardSized(node, sizeof(PropNode), first));
    *link = moved;
    if (!first) break;  // the rest of the list was handled when this node was
    visitValue(moved->value, false);
    link = &moved->next;
  }
}

void markPropertyTable(KVobj* obj) {
  PropertyTable& t = obj->props;
  if (!obj->tableInline && t.cells.base) markBlock(t.cells.base);
  for (int32_t i = 0; i < t.count; ++i) visitValue(t.cells.base[i], true);
  MemberEntry* e = obj->inlineMembers();
  for (int32_t i = 0; i < obj->inlineUsed; ++i) visitValue(e[i].value, true);
}

void markPropertyList(KVobj* obj) {
  if (!obj->list || !markFirst(obj->list)) return;
  for (PropNode* node = obj->list->head; node; node = node->next) {
    if (!markFirst(node)) break;
    visitValue(node->value, true);
  }
}

void beginObjectMarking() { gOutsideMarked.clear(); }

}  // namespace kv
