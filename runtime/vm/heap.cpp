// The collected heap: allocation, the young and old spaces and collection.
#include "runtime/vm/heap.h"

#include "runtime/vm/activation.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <map>
#include <utility>
#include <vector>

#include "runtime/vm/atoms.h"
#include "runtime/vm/errors.h"
#include "runtime/vm/object.h"
#include "runtime/vm/value.h"

namespace kv {

GcHeap gHeap;
uint64_t gMemberStamp = 0;

namespace {

// Old-space runs of free memory, by size (whole length, header included).
std::multimap<uint32_t, uint32_t> gFreeRuns;
size_t gFreeRunBytes = 0;
// Old and static blocks flagged visited in this minor collection, and young
// and static blocks marked in this full collection: their flags are cleared
// when the collection ends, so no area has to be walked for it.
std::vector<BlockHeader*> gVisited;
std::vector<BlockHeader*> gMarkedOutsideOld;
std::vector<std::pair<RootVisitor, void*>> gRoots[static_cast<int>(RootRank::Count)];
std::vector<KVobj*> gYoungOwners;
std::vector<KVobj*> gOldOwners;
// A runtime warning whose fuse fired inside a collection is raised once the
// collection has completed, so the heap is never left half moved.
int32_t gDeferredError = -1;
// Young blocks the minor collection under way could place nowhere.
std::vector<BlockHeader*> gPinned;
// Bytes of the survivor half in use that the minor collection under way has
// not moved yet: room the old space keeps for them.
size_t gFromLeft = 0;
// The smallest block the old space refused in this minor collection: a
// collection frees nothing there, so a block as large is refused too.
size_t gOldRefusedFrom = SIZE_MAX;
// Bytes of blocks past their promotion age that the last minor collection
// copied between the halves because the old space had no room for them.
size_t gAgedKept = 0;
// The stretch tenured in place goes back to the survivor half at the next
// minor collection that empties its half: it crowded out young blocks, or
// most of its blocks are dead.
bool gThawWanted = false;
// The stretch crowded out young blocks: once it has gone back, no stretch is
// tenured for the next kTenureHoldOff minor collections, so a game whose young
// survivors come in bursts does not have one made and given back again and again.
bool gCrowded = false;
uint32_t gTenureHoldOff = 0;
constexpr uint32_t kTenureHoldOff = 64;
// A stretch is tenured in place when at least this many bytes of the survivor
// half are past their promotion age and the old space has no room for them.
constexpr size_t kTenureAtLeast = 64u << 10;
// The shortest free run: a header and the smallest payload, the least block the
// old space hands out. A shorter tail of a run goes with the block put in it and
// is lost until that block dies, so the bar is kept as low as a block can be.
constexpr size_t kLeastRun = sizeof(BlockHeader) + 8;

char* reserveAligned() {
  // Twice the size, then trim, so that the heap is aligned to its size.
  size_t span = 2 * kHeapSize;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) throw RuntimeError(7);
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kHeapSize - 1) & ~(uintptr_t{kHeapSize} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  uintptr_t tail = aligned + kHeapSize;
  if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
  return reinterpret_cast<char*>(aligned);
}

char* bump(char*& cursor, char* limit, size_t payload) {
  if (static_cast<size_t>(limit - cursor) < sizeof(BlockHeader) + payload) return nullptr;
  char* at = cursor;
  cursor = at + sizeof(BlockHeader) + payload;
  writeBlockHeader(at, cursor);
  return at + sizeof(BlockHeader);
}

// Warning 27 for a block that finds the survivor half full; one whose fuse
// fires is raised when the collection has completed.
void noteEvacuation() {
  try {
    raiseRuntimeWarning(kWarnEmergentEvac);
  } catch (const RuntimeError& e) {
    if (!gHeap.collecting) throw;
    gDeferredError = e.code;
  }
}

// A lower bound of the old-space bytes that the survivor half's blocks not
// yet moved can surely take, worked out when a nursery block first needs it
// in a minor collection. A block of at most B bytes (header included) that
// the old space refuses finds every run and the room above the cursor
// shorter than itself, and a run's tail shorter than kLeastRun goes with the
// block put in it; so each of them, of r bytes, takes at least
// r - (B + kLeastRun - 1) of those blocks before one is refused. A run too
// small for any of them counts nothing. Every copy into the old space lowers
// the bound by its size, at least what it takes from that sum. It only lets
// the first try of a minor collection go ahead without a plan; a block it
// refuses is placed by the plan (see minorCollect).
size_t gOldSure = 0;
bool gOldSureKnown = false;

size_t oldSpaceSureRoom() {
  if (gOldSureKnown) return gOldSure;
  size_t largest = 0;
  for (char* p = gHeap.fromStart; p < gHeap.fromCursor; p = heapAt(reinterpret_cast<BlockHeader*>(p)->end))
    largest = std::max<size_t>(largest, heapAt(reinterpret_cast<BlockHeader*>(p)->end) - p);
  const size_t waste = largest + kLeastRun - 1;
  size_t sure = 0;
  const size_t above = gHeap.oldLimit - gHeap.oldCursor;
  if (above > waste) sure += above - waste;
  for (auto it = gFreeRuns.upper_bound(static_cast<uint32_t>(std::min<size_t>(waste, UINT32_MAX))); it != gFreeRuns.end(); ++it)
    sure += it->first - waste;
  gOldSure = sure;
  gOldSureKnown = true;
  return sure;
}

void noteOldCopy(size_t whole) {
  if (gOldSureKnown) gOldSure -= std::min(gOldSure, whole);
}

// The placement plan of a minor collection: the walk from the roots run once
// without moving anything, each young block met placed, in the order the copy
// meets it, by the copy's own steps on a copy of the survivor half's room and
// of the old space's cursor and free runs. When every block finds a place the
// collection that follows makes the same choices and refuses nothing.
// How a plan orders the blocks it places: as the copy meets them, each in
// the smallest fitting run first, or packed (see packYoungBlocks).
// PackedKeep: packed, and a nursery block that finds no place stays where it
// is (the collection keeps the nursery) instead of failing the plan.
enum class PlanOrder : uint8_t { Walk, RunsFirst, Packed, PackedKeep };
bool packedOrder(PlanOrder order) { return order == PlanOrder::Packed || order == PlanOrder::PackedKeep; }

struct PlacementPlan {
  bool active = false;
  bool runsFirst = false;
  bool packed = false;
  bool keepNursery = false;
  size_t toRoom = 0;
  size_t oldRoom = 0;  // above the old space's cursor
  std::multimap<uint32_t, uint32_t> runs;
  size_t refusedFrom = SIZE_MAX;
  PlacementRefusal refusal;
};
PlacementPlan gPlan;
PlacementRefusal gLastRefusal;
// The collection under way follows a plan that placed every block.
bool gPlanned = false;
// The collection under way puts each young block in the old space's smallest
// fitting run before anywhere else (see minorCollect).
bool gRunsFirst = false;
// The last full collection freed old-space bytes near the heap's capacity:
// the next minor collection packs its blocks (see minorCollect).
bool gPackAfterFull = false;
// The last minorCollectOnce made a plan that found no place for a block, and
// moved nothing.
bool gPlanRefused = false;

// A packed plan: the young blocks the walk met (payload offset and bytes,
// header included), and where each was given its place: the header's
// offset in the old space and the block's end, or one of the two marks
// below for the survivor half taking copies and the room above the old
// space's cursor, where blocks are bumped in the order the copy meets them.
std::vector<std::pair<uint32_t, uint32_t>> gPackBlocks;
struct PackedPlace {
  uint32_t at;
  uint32_t end;
};
constexpr uint32_t kPackedInHalf = 0;
constexpr uint32_t kPackedAbove = 1;
constexpr uint32_t kPackedStays = 2;
std::unordered_map<uint32_t, PackedPlace> gPackedPlaces;
// The collection under way puts each young block where the packed plan put it.
bool gFollowPacked = false;

// Packs the blocks a packed plan's walk met, the largest first, each in the
// smallest run that it fills exactly or leaves a run of its own in (a tail
// shorter than the least block would go with it), else the smallest that
// holds it at all; the blocks no run takes go to the survivor half taking
// copies while it holds them (not a nursery block past its promotion age),
// then above the old space's cursor. Near the
// capacity the runs dead owners leave are many and small, and placing them
// in the order the copy meets blocks loses to tails and to small blocks in
// runs a larger one needed what the half could have taken. When every block
// finds a place, the old space's runs are cut as planned (what a run keeps
// is entered again) and the copy follows gPackedPlaces; else nothing changes.
bool packYoungBlocks() {
  std::stable_sort(gPackBlocks.begin(), gPackBlocks.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::multimap<uint32_t, uint32_t> runs = gFreeRuns;
  size_t toRoom = gHeap.toLimit - gHeap.toCursor;
  size_t oldRoom = gHeap.oldLimit - gHeap.oldCursor;
  gPackedPlaces.clear();
  gPackedPlaces.reserve(gPackBlocks.size());
  // A run the block fills exactly or leaves a run of its own in; with
  // `lossy`, any run that holds it.
  const uint32_t least = std::max(static_cast<uint32_t>(kLeastRun), gPackBlocks.empty() ? 0 : gPackBlocks.back().second);
  auto takeRun = [&runs, least](uint32_t block, uint32_t whole, bool lossy) {
    auto it = runs.find(whole);
    if (it == runs.end()) it = runs.lower_bound(whole + least);
    if (it == runs.end() && lossy) it = runs.lower_bound(whole);
    if (it == runs.end()) return false;
    const uint32_t at = it->second, rest = it->first - whole;
    runs.erase(it);
    uint32_t end = at + whole;
    if (rest >= kLeastRun) runs.emplace(rest, end);
    else end += rest;
    gPackedPlaces.emplace(block, PackedPlace{at, end});
    return true;
  };
  // First every block that a run takes without losing a tail, then the others
  // in the half, above the cursor, or in a run whose tail they lose.
  std::vector<std::pair<uint32_t, uint32_t>> left;
  for (const auto& [block, whole] : gPackBlocks)
    if (!takeRun(block, whole, false)) left.emplace_back(block, whole);
  for (const auto& [block, whole] : left) {
    if (takeRun(block, whole, false)) continue;
    // As in the copy, a nursery block past its promotion age goes to the old space.
    const bool halfTakes = heapAt(block) >= gHeap.nurseryEnd || headerOf(heapAt(block))->age < kPromotionAge;
    if (halfTakes && toRoom >= whole) {
      toRoom -= whole;
      gPackedPlaces.emplace(block, PackedPlace{kPackedInHalf, 0});
    } else if (oldRoom >= whole) {
      oldRoom -= whole;
      gPackedPlaces.emplace(block, PackedPlace{kPackedAbove, 0});
    } else if (!takeRun(block, whole, true)) {
      if (gPlan.keepNursery && heapAt(block) < gHeap.nurseryEnd) {
        gPackedPlaces.emplace(block, PackedPlace{kPackedStays, 0});
        continue;
      }
      gPlan.refusal.block = whole;
      gPlan.refusal.young = heapAt(block) < gHeap.nurseryEnd;
      gPlan.refusal.toRoom = toRoom;
      gPlan.refusal.oldRoom = oldRoom;
      gPlan.refusal.largestRun = runs.empty() ? 0 : runs.rbegin()->first;
      gPackedPlaces.clear();
      return false;
    }
  }
  gFreeRunBytes = 0;
  for (const auto& [size, at] : runs) {
    BlockHeader* run = reinterpret_cast<BlockHeader*>(heapAt(at));
    run->marker = kFreeRunMarker;
    run->end = at + size;
    gFreeRunBytes += size;
  }
  gFreeRuns.swap(runs);
  return true;
}

// Where the packed plan put a block (see packYoungBlocks).
char* placePackedCopy(char* block, const BlockHeader* h, size_t size) {
  auto found = gPackedPlaces.find(offsetOf(block));
  if (found == gPackedPlaces.end()) throw RuntimeError(kErrUnexpected);
  const PackedPlace place = found->second;
  if (place.at == kPackedStays) {
    if (h->age < kPromotionAge) noteEvacuation();
    return nullptr;
  }
  char* p;
  if (place.at == kPackedInHalf) {
    p = bump(gHeap.toCursor, gHeap.toLimit, size);
    if (p) headerOf(p)->age = static_cast<uint16_t>(h->age < kPromotionAge ? h->age + 1 : h->age);
  } else if (place.at == kPackedAbove) {
    p = bump(gHeap.oldCursor, gHeap.oldLimit, size);
  } else {
    writeBlockHeader(heapAt(place.at), heapAt(place.end));
    p = heapAt(place.at) + sizeof(BlockHeader);
  }
  if (!p) throw RuntimeError(kErrUnexpected);
  if (!isYoung(p)) gHeap.promotedSinceFull += sizeof(BlockHeader) + size;
  return p;
}

// The smallest run of the plan's copy that holds the block, taken as
// gcAllocFromFreeRuns takes it.
bool planRun(size_t payload) {
  const size_t need = sizeof(BlockHeader) + payload;
  auto it = gPlan.runs.lower_bound(static_cast<uint32_t>(need));
  if (it == gPlan.runs.end()) return false;
  const size_t rest = it->first - need;
  const uint32_t tail = static_cast<uint32_t>(it->second + need);
  gPlan.runs.erase(it);
  if (rest >= kLeastRun) gPlan.runs.emplace(static_cast<uint32_t>(rest), tail);
  return true;
}

// gcTryAllocOld on the plan's copy of the old space: the smallest fitting
// run, its tail kept as a run down to the least block, else the room above
// the cursor.
bool planOld(size_t payload) {
  const size_t need = sizeof(BlockHeader) + payload;
  if (planRun(payload)) return true;
  if (gPlan.oldRoom < need) return false;
  gPlan.oldRoom -= need;
  return true;
}

// placeYoungCopy's steps on the plan; false when the block finds no place.
bool planYoungCopy(char* block, const BlockHeader* h, size_t size) {
  const size_t whole = sizeof(BlockHeader) + size;
  if (gPlan.packed) {
    gPackBlocks.emplace_back(offsetOf(block), static_cast<uint32_t>(whole));
    return true;
  }
  if (gPlan.runsFirst && planRun(size)) return true;
  if (h->age < kPromotionAge && gPlan.toRoom >= whole) {
    gPlan.toRoom -= whole;
    return true;
  }
  if (size < gPlan.refusedFrom) {
    if (planOld(size)) return true;
    gPlan.refusedFrom = size;
  }
  if (block >= gHeap.nurseryEnd && gPlan.toRoom >= whole) {
    gPlan.toRoom -= whole;
    return true;
  }
  if (gPlan.refusal.block == 0) {
    gPlan.refusal.block = whole;
    gPlan.refusal.young = block < gHeap.nurseryEnd;
    gPlan.refusal.toRoom = gPlan.toRoom;
    gPlan.refusal.oldRoom = gPlan.oldRoom;
    gPlan.refusal.largestRun = gPlan.runs.empty() ? 0 : gPlan.runs.rbegin()->first;
  }
  return false;
}

// Where a young block's copy goes: the other survivor half below the
// promotion age (its age raised by one), else, or when that half has no room
// for it, the old space; a copy that does not fit the half it was meant for
// logs warning 27. The survivor half's blocks not yet moved must always find
// a place, in that half or the old space: without a plan, a nursery block is
// let into either only while the half's room and what the old space surely
// takes of them (oldSpaceSureRoom) still hold them all after it, or while the
// half alone holds them; else it is refused (null: the block stays where it
// is, and the collection keeps the nursery). So no block of the survivor half
// ever finds no place once blocks have moved. Following a plan, nothing is
// refused. Its blocks at the promotion age go to the old space when a run fits
// them, else they stay in the halves.
char* placeYoungCopy(char* block, BlockHeader* h, size_t size) {
  if (gFollowPacked) return placePackedCopy(block, h, size);
  const bool nursery = block < gHeap.nurseryEnd;
  const size_t whole = sizeof(BlockHeader) + size;
  if (!nursery) gFromLeft -= std::min<size_t>(gFromLeft, heapAt(h->end) - reinterpret_cast<char*>(h));
  const size_t room = gHeap.toLimit - gHeap.toCursor;
  // Only a nursery block can crowd out the survivor half's blocks.
  const bool spare =
      gPlanned || !nursery || room >= whole + gFromLeft || room + oldSpaceSureRoom() >= whole + gFromLeft;
  if (gRunsFirst && !gFreeRuns.empty())
    if (void* p = gcAllocFromFreeRuns(size)) {
      gHeap.promotedSinceFull += whole;
      return static_cast<char*>(p);
    }
  if (h->age < kPromotionAge) {
    if (spare && room >= whole) {
      char* p = bump(gHeap.toCursor, gHeap.toLimit, size);
      headerOf(p)->age = static_cast<uint16_t>(h->age + 1);
      return p;
    }
    // A half narrowed by blocks tenured in place goes back whole soon.
    if (gHeap.tenuredEnd != gHeap.tenuredStart) gThawWanted = gCrowded = true;
    noteEvacuation();
  }
  if (size < gOldRefusedFrom && (spare || room >= gFromLeft)) {
    if (void* p = gcTryAllocOld(size)) {
      noteOldCopy(whole);
      return static_cast<char*>(p);
    }
    gOldRefusedFrom = size;
  }
  if (nursery) return nullptr;
  if (char* p = bump(gHeap.toCursor, gHeap.toLimit, size)) {
    headerOf(p)->age = h->age;
    if (h->age >= kPromotionAge) gAgedKept += whole;
    return p;
  }
  // Unreachable while the rule above holds: the heap is half moved here.
  throw RuntimeError(kErrUnexpected);
}

bool inOldSpace(const void* p) {
  size_t off = heapOffset(p);
  return off >= kOldOffset && off < kStaticOffset;
}

void visitRange(RootRank from, RootRank to, bool full) {
  for (int r = static_cast<int>(from); r <= static_cast<int>(to); ++r) {
    if (r == static_cast<int>(RootRank::PropertyNode)) {
      visitValue(gCellCopyRoot, full);
      drainObjectWork(full);
    }
    if (r == static_cast<int>(RootRank::Concat)) {
      scanConcatRoots(full);
      drainObjectWork(full);
    }
    for (auto& [visit, data] : gRoots[r]) {
      visit(full, data);
      drainObjectWork(full);
    }
  }
}

// Young owners that were not copied are dead: their destructors run before
// the nursery is cleared. Copied ones are followed to their new address;
// those tenured in place are live when the collection reached them.
void settleYoungOwners() {
  size_t keep = 0;
  for (KVobj* obj : gYoungOwners) {
    BlockHeader* h = headerOf(obj);
    if (isTenuredInPlace(obj)) {
      if (obj->epoch == gHeap.walkEpoch || h->forwarded) gYoungOwners[keep++] = obj;
      else obj->~KVobj();
      continue;
    }
    if (!h->forwarded) {
      obj->~KVobj();
      continue;
    }
    KVobj* moved = reinterpret_cast<KVobj*>(heapAt(h->forward));
    if (isYoung(moved)) gYoungOwners[keep++] = moved;
    else gOldOwners.push_back(moved);
  }
  gYoungOwners.resize(keep);
}

void releaseUnmarkedOldOwners() {
  size_t keep = 0;
  for (KVobj* obj : gOldOwners) {
    if (headerOf(obj)->marked) gOldOwners[keep++] = obj;
    else obj->~KVobj();
  }
  gOldOwners.resize(keep);
}

// The map's nodes of the last sweep, entered again for the runs of this one:
// an old space of many runs is swept without a node allocated or freed each.
std::vector<std::multimap<uint32_t, uint32_t>::node_type> gSpareRunNodes;

void closeRun(char* start, char* end) {
  std::memset(start, 0, end - start);
  BlockHeader* h = reinterpret_cast<BlockHeader*>(start);
  h->marker = kFreeRunMarker;
  h->end = offsetOf(end);
  if (gSpareRunNodes.empty()) {
    gFreeRuns.emplace(static_cast<uint32_t>(end - start), offsetOf(start));
  } else {
    auto node = std::move(gSpareRunNodes.back());
    gSpareRunNodes.pop_back();
    node.key() = static_cast<uint32_t>(end - start);
    node.mapped() = offsetOf(start);
    gFreeRuns.insert(std::move(node));
  }
  gFreeRunBytes += end - start;
}

}  // namespace

void collectYoung() {
  size_t young = (gHeap.nurseryCursor - gHeap.nurseryStart) + (gHeap.fromCursor - gHeap.fromStart);
  switch (gHeap.fullBeforeMinor) {
    case FullBeforeMinor::WhenPromotionFails:
      break;
    case FullBeforeMinor::WhenYoungExceedsFree:
      if (oldSpaceFree() < young) fullCollect();
      break;
    case FullBeforeMinor::WhenYoungExceedsFreeAfterGrowth:
      if (!gHeap.fullDone && gHeap.promotedSinceFull > 0 && oldSpaceFree() < young) fullCollect();
      break;
    case FullBeforeMinor::WhenSurvivorsExceedFree:
      if (oldSpaceFree() < static_cast<size_t>(gHeap.fromCursor - gHeap.fromStart)) fullCollect();
      break;
  }
  minorCollect();
}

namespace {

// A collector-stress run (HALVORINE_GC_STRESS=1 in the environment) collects
// at every young allocation and checks the whole heap after every collection,
// so a root the collector misses fails at the step that misses it. It is read
// once: a run is stressed from its first allocation or not at all.
bool stressRun() {
  static const bool on = [] {
    const char* v = std::getenv("HALVORINE_GC_STRESS");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

void verifyAfterCollection(const char* which) {
  if (!stressRun()) return;
  std::string fault = verifyHeap();
  if (fault.empty()) return;
  std::fprintf(stderr, "heap fault after %s collection: %s\n", which, fault.c_str());
  std::abort();
}

}  // namespace

void initGcHeap() {
  if (!gHeap.base) {
    gHeap.base = reserveAligned();
  } else {
    // Starting over: owners release their storage, then the pages go back,
    // which leaves them zero-filled.
    for (KVobj* o : gYoungOwners) o->~KVobj();
    for (KVobj* o : gOldOwners) o->~KVobj();
    madvise(gHeap.base, kHeapSize, MADV_DONTNEED);
  }
  char* b = gHeap.base;
  gHeap.nurseryStart = gHeap.nurseryCursor = b + kNurseryOffset;
  gHeap.nurseryEnd = gHeap.nurseryLimit = b + kNurseryOffset + kNurserySize;
  gHeap.toStart = gHeap.toCursor = b + kSurvivorOffset;
  gHeap.toLimit = gHeap.toStart + kSurvivorHalfSize;
  gHeap.fromStart = gHeap.fromCursor = gHeap.toLimit;
  gHeap.fromLimit = gHeap.fromStart + kSurvivorHalfSize;
  gHeap.tenuredStart = gHeap.tenuredEnd = gHeap.toStart;
  gHeap.tenuredBlocks = gHeap.tenuredSeen = 0;
  gAgedKept = 0;
  gThawWanted = gCrowded = gPackAfterFull = false;
  gTenureHoldOff = 0;
  gHeap.oldStart = gHeap.oldCursor = b + kOldOffset;
  gHeap.oldLimit = gHeap.staticStart = gHeap.staticCursor = b + kStaticOffset;
  gHeap.staticEnd = b + kHeapSize;
  gHeap.minorCount = 0;
  gHeap.fullCount = 0;
  gHeap.fullBeforeMinor = FullBeforeMinor::WhenPromotionFails;
  gHeap.tenureInPlace = true;
  advanceMemberEpoch();
  gHeap.externalSinceMinor = 0;
  gHeap.externalSinceFull = 0;
  gHeap.externalLive = 0;
  gHeap.externalPeak = 0;
  gHeap.promotedSinceFull = 0;
  gHeap.reservedEnd = gHeap.nurseryStart;
  gHeap.fullDone = false;
  gHeap.collecting = false;
  gHeap.stress = false;
  gHeap.verifying = false;
  gHeap.stressCredit = 0;
  gFreeRuns.clear();
  gFreeRunBytes = 0;
  gLastRefusal = PlacementRefusal();
  gVisited.clear();
  gMarkedOutsideOld.clear();
  for (auto& rank : gRoots) rank.clear();
  gYoungOwners.clear();
  gOldOwners.clear();
  gDeferredError = -1;
  gPinned.clear();
  gConcatValueRoot = nullptr;
  gConcatObjectRoot = nullptr;
  gCellCopyRoot = Value();
  if (stressRun()) setGcStress(true);
}

void raiseInternalAllocError() { throw RuntimeError(kErrInternalAlloc); }

char* gcMakeNurseryRoom(size_t need) {
  if (gHeap.collecting) throw RuntimeError(kErrUnexpected);  // a hook must not allocate young blocks
  if (gHeap.stress && gHeap.stressCredit >= need) {
    // Inside a reservation: the caller was promised no collection here.
    gHeap.stressCredit -= need - kNurseryReserve;
    return gHeap.nurseryCursor;
  }
  collectYoung();
  gHeap.stressCredit = 0;
  return gHeap.nurseryCursor;
}

void ensureNurseryRoom(size_t bytes) {
  if (gHeap.stress) {
    collectYoung();
    gHeap.stressCredit = bytes;
    return;
  }
  if (gHeap.nurseryLimit - gHeap.nurseryCursor < static_cast<ptrdiff_t>(bytes)) collectYoung();
  gHeap.reservedEnd = std::max(gHeap.reservedEnd, gHeap.nurseryCursor + bytes);
}

void noteExternalBytes(size_t bytes) {
  gHeap.externalLive += bytes;
  gHeap.externalPeak = std::max(gHeap.externalPeak, gHeap.externalLive);
  gHeap.externalSinceMinor += bytes;
  gHeap.externalSinceFull += bytes;
  // Lowering the limit makes the next young allocation outside the current
  // reservation take the slow path, which collects.
  if (gHeap.externalSinceMinor >= kExternalMinorTrigger && !gHeap.stress)
    gHeap.nurseryLimit = std::max(gHeap.nurseryCursor, std::min(gHeap.reservedEnd, gHeap.nurseryEnd));
}

void releaseExternalBytes(size_t bytes) { gHeap.externalLive -= std::min(bytes, gHeap.externalLive); }

size_t oldSpaceFree() { return (gHeap.oldLimit - gHeap.oldCursor) + gFreeRunBytes; }

bool fullCollectionDue() {
  return !gHeap.fullDone && (gHeap.promotedSinceFull >= (kStaticOffset - kOldOffset) / 4 ||
                             gHeap.externalSinceFull >= kExternalFullTrigger);
}

void setGcStress(bool on) {
  gHeap.stress = on;
  gHeap.stressCredit = 0;
  gHeap.nurseryLimit = on ? gHeap.nurseryStart : gHeap.nurseryEnd;
}

void* gcAllocStatic(size_t n) {
  void* p = bump(gHeap.staticCursor, gHeap.staticEnd, roundUp8(n));
  if (!p) throw RuntimeError(kErrInternalAlloc);
  return p;
}

void* gcAllocOld(size_t n) {
  if (void* p = gcTryAllocOld(n)) return p;
  throw RuntimeError(kErrInternalAlloc);
}

void* gcTryAllocOld(size_t n) {
  // Freed runs are reused before the untouched space above the cursor, so
  // the old space fills its holes instead of growing past them.
  n = roundUp8(n);
  if (!gFreeRuns.empty())
    if (void* p = gcAllocFromFreeRuns(n)) {
      gHeap.promotedSinceFull += sizeof(BlockHeader) + n;
      return p;
    }
  void* p = bump(gHeap.oldCursor, gHeap.oldLimit, n);
  if (p) gHeap.promotedSinceFull += sizeof(BlockHeader) + n;
  return p;
}

void* gcAllocFromFreeRuns(size_t n) {
  size_t need = sizeof(BlockHeader) + roundUp8(n);
  auto it = gFreeRuns.lower_bound(static_cast<uint32_t>(need));
  if (it == gFreeRuns.end()) return nullptr;
  size_t size = it->first;
  char* start = heapAt(it->second);
  // The run's map entry is taken out whole and goes back as its tail's, so
  // an old space filled block by block from its runs allocates no map node.
  auto entry = gFreeRuns.extract(it);
  gFreeRunBytes -= size;
  char* end = start + size;
  size_t rest = size - need;
  if (rest >= kLeastRun) {
    // The tail stays a free run of its own.
    BlockHeader* tail = reinterpret_cast<BlockHeader*>(start + need);
    tail->marker = kFreeRunMarker;
    tail->end = offsetOf(end);
    entry.key() = static_cast<uint32_t>(rest);
    entry.mapped() = offsetOf(tail);
    gFreeRuns.insert(std::move(entry));
    gFreeRunBytes += rest;
    end = start + need;
  }
  writeBlockHeader(start, end);
  return start + sizeof(BlockHeader);
}

void* forwardSized(void* block, size_t bytes, bool& first) {
  if (!inHeap(block)) {
    first = true;
    return block;
  }
  BlockHeader* h = headerOf(block);
  if (staysInMinor(block)) {
    first = !h->forwarded;
    if (first) {
      h->forwarded = 1;
      gVisited.push_back(h);
      if (isYoung(block)) {
        h->forward = offsetOf(block);
        noteTenuredReached(block);
      }
    }
    return block;
  }
  if (isCopyOfThisCollection(block)) {
    first = false;  // already this collection's copy
    return block;
  }
  if (h->forwarded) {
    first = false;
    return heapAt(h->forward);
  }
  if (gPlan.active) {
    // Planning: the block keeps its place for now, met once like a pinned one.
    planYoungCopy(static_cast<char*>(block), h, roundUp8(bytes));
    h->forwarded = 1;
    h->forward = offsetOf(block);
    gPinned.push_back(h);
    first = true;
    return block;
  }
  char* moved = placeYoungCopy(static_cast<char*>(block), h, roundUp8(bytes));
  if (!moved) {
    // Nowhere to go: the block stays where it is, its own forward, and the
    // collection keeps the nursery (see minorCollect).
    h->forwarded = 1;
    h->forward = offsetOf(block);
    gPinned.push_back(h);
    first = true;
    return block;
  }
  if (!isYoung(moved)) {
    // Promoted (or evacuated) blocks count as visited, so reaching them
    // again in this collection does not walk them twice.
    headerOf(moved)->forwarded = 1;
    gVisited.push_back(headerOf(moved));
  }
  std::memcpy(moved, block, bytes);
  if (bytes & 7) std::memset(static_cast<char*>(moved) + bytes, 0, roundUp8(bytes) - bytes);
  h->forwarded = 1;
  h->forward = offsetOf(moved);
  first = true;
  return moved;
}

void* forwardBlock(void* block) {
  if (!block || !inHeap(block)) return block;
  bool first;
  return forwardSized(block, blockPayloadSize(block), first);
}

bool markFirst(const void* block) {
  if (!inHeap(block)) return true;
  if (gHeap.verifying) return verifyVisit(block);
  BlockHeader* h = headerOf(block);
  if (h->marked) return false;
  h->marked = 1;
  if (!inOldSpace(block)) gMarkedOutsideOld.push_back(h);
  return true;
}

void markBlock(const void* block) {
  if (block) markFirst(block);
}

void visitBlockRoot(void*& block, bool full) {
  if (full) markBlock(block);
  else block = forwardBlock(block);
}

void registerRoot(RootRank rank, RootVisitor visit, void* data) {
  gRoots[static_cast<int>(rank)].emplace_back(visit, data);
}

void unregisterRoot(RootVisitor visit, void* data) {
  for (auto& rank : gRoots) std::erase(rank, std::make_pair(visit, data));
}

void scanRuntimeRoots(bool full) { visitRange(RootRank::CallerPairs, RootRank::Interpreter, full); }

void visitAllRoots(bool full) {
  scanRuntimeRoots(full);
  visitRange(RootRank::Contexts, RootRank::GlobalObject, full);
}

std::vector<std::pair<uint32_t, uint32_t>> freeRuns() { return {gFreeRuns.begin(), gFreeRuns.end()}; }

void registerOwner(KVobj* obj) {
  if (!inHeap(obj) || heapOffset(obj) >= kStaticOffset) return;  // never dies
  (isYoung(obj) ? gYoungOwners : gOldOwners).push_back(obj);
}

size_t ownerCount() { return gYoungOwners.size() + gOldOwners.size(); }

namespace {

bool hasTenuredStretch() { return gHeap.tenuredEnd != gHeap.tenuredStart; }

// Before a minor collection: the survivor half's blocks are tenured in place
// when the old space refused most of them past their promotion age, and
// what else survives takes no more than a quarter of the rest of the half;
// copying them at every collection would gain nothing. A stretch grows so
// while its half is the one to empty, and goes back then when the old space
// has room for it or it is wanted back (see gThawWanted). Answers the bytes
// of the survivor half in use that are known dead: those of a stretch gone
// back that the last collection did not reach.
size_t settleTenuredStretch(bool mayTenure) {
  const size_t aged = gAgedKept;
  const size_t reached = gHeap.tenuredSeenBytes;
  gAgedKept = 0;
  gHeap.tenuredSeen = 0;
  gHeap.tenuredSeenBytes = 0;
  if (gTenureHoldOff) --gTenureHoldOff;
  const bool stretch = hasTenuredStretch();
  if (stretch) {
    if (gHeap.fromStart != gHeap.tenuredEnd) return 0;  // its half takes this collection's copies
    const size_t bytes = gHeap.tenuredEnd - gHeap.tenuredStart;
    if (gThawWanted || oldSpaceFree() >= bytes) {
      gHeap.fromStart = gHeap.tenuredStart;
      gHeap.toLimit = gHeap.toStart + kSurvivorHalfSize;
      gHeap.tenuredStart = gHeap.tenuredEnd = gHeap.toStart;
      gHeap.tenuredBlocks = 0;
      if (gCrowded) gTenureHoldOff = kTenureHoldOff;
      gThawWanted = gCrowded = false;
      return bytes - std::min(bytes, reached);
    }
  }
  gThawWanted = gCrowded = false;
  const size_t used = gHeap.fromCursor - gHeap.fromStart;
  const size_t left = kSurvivorHalfSize - (gHeap.fromCursor - (stretch ? gHeap.tenuredStart : gHeap.fromStart));
  if (!mayTenure || !gHeap.tenureInPlace || gTenureHoldOff || aged < kTenureAtLeast || aged * 4 < used * 3 || (used - aged) * 4 > left)
    return 0;
  if (!stretch) gHeap.tenuredStart = gHeap.fromStart;
  for (char* p = gHeap.fromStart; p < gHeap.fromCursor; p = heapAt(reinterpret_cast<BlockHeader*>(p)->end))
    ++gHeap.tenuredBlocks;
  gHeap.tenuredEnd = gHeap.fromStart = gHeap.fromCursor;
  // Both halves take copies up to what the stretch's half has left, so
  // either can take all that the other holds.
  gHeap.toLimit = gHeap.toStart + left;
  return 0;
}

// Clears what a walk from the roots left on the blocks it met: the marks and forward
// addresses of the blocks visited, and those of the pinned blocks, which stayed where
// they were and are moved by the next collection, which finds them young again.
void clearWalkMarks() {
  for (BlockHeader* h : gVisited) {
    h->forwarded = 0;
    h->marked = 0;
  }
  gVisited.clear();
  for (BlockHeader* h : gPinned) h->forwarded = 0;
  gPinned.clear();
}

// The walk of a minor collection with the plan on (see PlacementPlan): every
// young block met is flagged as met, as a pinned one is, and given its place
// on the plan; the flags are cleared after. Nothing moves, no warning is
// logged and no owner is released. True when every block found a place; else
// the first block that found none is noted (lastPlacementRefusal).
bool placementPlanFits(PlanOrder order) {
  gPlan.active = true;
  gPlan.runsFirst = order == PlanOrder::RunsFirst;
  gPlan.packed = packedOrder(order);
  gPlan.keepNursery = order == PlanOrder::PackedKeep;
  gPackBlocks.clear();
  gPlan.toRoom = gHeap.toLimit - gHeap.toCursor;
  gPlan.oldRoom = gHeap.oldLimit - gHeap.oldCursor;
  // A packed plan places from its own copy of the runs (packYoungBlocks).
  if (!gPlan.packed) gPlan.runs = gFreeRuns;
  gPlan.refusedFrom = SIZE_MAX;
  gPlan.refusal = PlacementRefusal();
  const uint32_t tenuredSeen = gHeap.tenuredSeen;
  const size_t tenuredSeenBytes = gHeap.tenuredSeenBytes;
  ++gHeap.walkEpoch;
  beginClassCensus();
  advanceMemberEpoch();
  newScopeEpoch();
  visitAllRoots(false);
  clearWalkMarks();
  gHeap.tenuredSeen = tenuredSeen;
  gHeap.tenuredSeenBytes = tenuredSeenBytes;
  gPlan.active = false;
  gPlan.runs.clear();
  if (gPlan.packed) {
    packYoungBlocks();
    std::vector<std::pair<uint32_t, uint32_t>>().swap(gPackBlocks);
  }
  if (gPlan.refusal.block == 0) return true;
  gLastRefusal = gPlan.refusal;
  return false;
}

// One minor collection. False when some young blocks found no place: they
// stayed where they were, and so the nursery is kept as it is (its cursor
// where it was), every reference to them sound. A stretch is tenured in
// place only when `mayTenure`. `byPlan`: the collection's placement is
// planned first (placementPlanFits), and when the plan finds no place for a
// block nothing is moved at all; `order`: how the plan, and so the
// collection, orders the blocks it places (PlanOrder).
bool minorCollectOnce(bool mayTenure, bool byPlan, PlanOrder order = PlanOrder::Walk) {
  if (gHeap.collecting) throw RuntimeError(kErrUnexpected);
  gHeap.collecting = true;
  const size_t dead = settleTenuredStretch(mayTenure);
  gPlanRefused = false;
  if (byPlan && !placementPlanFits(order)) {
    gPlanRefused = true;
    gHeap.collecting = false;
    settleOrphanClasses();
    verifyAfterCollection("planned");
    return false;
  }
  ++gHeap.minorCount;
  ++gHeap.walkEpoch;
  gPlanned = byPlan;
  gRunsFirst = byPlan && order == PlanOrder::RunsFirst;
  gFollowPacked = byPlan && packedOrder(order);
  gFromLeft = gHeap.fromCursor - gHeap.fromStart - dead;
  gOldSureKnown = false;
  gOldRefusedFrom = SIZE_MAX;
  beginClassCensus();
  advanceMemberEpoch();
  newScopeEpoch();
  visitAllRoots(false);
  gPlanned = gRunsFirst = gFollowPacked = false;
  gPackedPlaces.clear();
  settleYoungOwners();
  // The nursery is left as it is: its allocators clear what they need. So is
  // the survivor half just emptied: a copy into it clears the rest of its block
  // beyond the bytes it copies.
  std::swap(gHeap.fromStart, gHeap.toStart);
  std::swap(gHeap.fromLimit, gHeap.toLimit);
  gHeap.fromCursor = gHeap.toCursor;
  gHeap.toCursor = gHeap.toStart;
  const bool placed = gPinned.empty();
  if (placed) {
    gHeap.nurseryCursor = gHeap.nurseryStart;
    gHeap.reservedEnd = gHeap.nurseryStart;
  }
  gHeap.nurseryLimit = gHeap.stress ? gHeap.nurseryStart : gHeap.nurseryEnd;
  gHeap.externalSinceMinor = 0;
  clearWalkMarks();
  if (hasTenuredStretch() && gHeap.tenuredSeen * 2 < gHeap.tenuredBlocks) gThawWanted = true;
  gHeap.fullDone = false;
  gHeap.collecting = false;
  settleOrphanClasses();
  verifyAfterCollection("minor");
  // A plan that placed every block is followed to the letter.
  if (byPlan && !placed && order != PlanOrder::PackedKeep) throw RuntimeError(kErrUnexpected);
  if (gDeferredError >= 0) {
    int32_t code = gDeferredError;
    gDeferredError = -1;
    throw RuntimeError(code);
  }
  return placed;
}

}  // namespace

void minorCollect() {
  // The runs a full collection frees are the places of dead blocks, and the
  // blocks made again in their stead have their sizes: packed, each fills
  // the run of its own size. Met in the copy's order, blocks of other sizes
  // that wait for a run would take them first and lose the tails too short
  // for a block, for as long as they live; near the heap's capacity, a game
  // that makes its owners again loses that much room at every remake. The
  // nursery blocks a packed collection finds no place for stay where they
  // are, as the quick rule leaves them, so that a stretch tenured in place
  // can go back through packed collections too; a plan that finds no place
  // for a survivor-half block moves nothing, and the quick rule goes on.
  const bool pack = gPackAfterFull;
  gPackAfterFull = false;
  auto collectOnce = [pack](bool mayTenure) {
    if (pack) {
      if (minorCollectOnce(mayTenure, true, PlanOrder::PackedKeep)) return true;
      if (!gPlanRefused) return false;
    }
    return minorCollectOnce(mayTenure, false);
  };
  // The survivor half's blocks always find a place (see placeYoungCopy).
  if (collectOnce(true)) return;
  // A stretch tenured in place narrows both halves: it goes back first, at
  // the latest in the second collection, which empties its half.
  for (int i = 0; i < 2 && hasTenuredStretch(); ++i) {
    gThawWanted = gCrowded = true;
    if (collectOnce(false)) return;
  }
  // The old space's sure room refused blocks: the plan decides. The blocks
  // are packed first, the largest first, so that neither the order the copy
  // meets them in nor tails too short for a block lose what fits; then
  // placed in the copy's order. Only when neither finds a place for every
  // block do the old space's dead blocks go, and only when the plans after
  // that find none either is the old space exhausted: nothing has moved
  // then, and the heap is sound. The last plan puts every block that a free
  // run holds in the run first, which leaves the survivor half to the blocks
  // too large for any run: near the capacity the runs the dead owners left
  // are many and small.
  if (minorCollectOnce(false, true, PlanOrder::Packed)) return;
  if (minorCollectOnce(false, true)) return;
  fullCollect();
  if (minorCollectOnce(false, true, PlanOrder::Packed)) return;
  if (minorCollectOnce(false, true)) return;
  if (!minorCollectOnce(false, true, PlanOrder::RunsFirst)) throw RuntimeError(kErrInternalAlloc);
}

PlacementRefusal lastPlacementRefusal() { return gLastRefusal; }

bool fullCollectionFresh() {
  return gHeap.fullDone && gHeap.promotedSinceFull == 0 && gHeap.nurseryCursor == gHeap.nurseryAtFull;
}

void fullCollect() {
  if (fullCollectionFresh()) return;
  if (gHeap.collecting) throw RuntimeError(kErrUnexpected);
  gHeap.fullDone = true;
  gHeap.nurseryAtFull = gHeap.nurseryCursor;
  gHeap.collecting = true;
  ++gHeap.fullCount;
  beginClassCensus();
  advanceMemberEpoch();
  newScopeEpoch();
  beginObjectMarking();
  visitAllRoots(true);
  const size_t runsBefore = gFreeRunBytes;
  sweepOldSpace();
  // Only an old space that one collection's young blocks could fill loses
  // what matters to the tails; one with room for the whole young generation
  // is not near its capacity, and the copy's order costs it nothing.
  gPackAfterFull = gFreeRunBytes > runsBefore && oldSpaceFree() < kNurserySize + kSurvivorHalfSize;
  gHeap.promotedSinceFull = 0;
  gHeap.externalSinceFull = 0;
  for (BlockHeader* h : gMarkedOutsideOld) h->marked = 0;
  gMarkedOutsideOld.clear();
  gHeap.collecting = false;
  settleOrphanClasses();
  verifyAfterCollection("full");
}

void sweepOldSpace() {
  // The map is rebuilt from the whole old space: a run still free from an
  // earlier sweep is found again by the walk and must not be entered twice.
  gSpareRunNodes.reserve(gFreeRuns.size());
  while (!gFreeRuns.empty()) gSpareRunNodes.push_back(gFreeRuns.extract(gFreeRuns.begin()));
  gFreeRunBytes = 0;
  releaseUnmarkedOldOwners();
  char* run = nullptr;
  char* p = gHeap.oldStart;
  while (p < gHeap.oldCursor) {
    BlockHeader* h = reinterpret_cast<BlockHeader*>(p);
    if (h->end == 0) break;
    char* next = heapAt(h->end);
    if (h->marker == kBlockMarker && h->marked) {
      h->marked = 0;
      h->forwarded = 0;
      if (run) closeRun(run, p);
      run = nullptr;
    } else if (!run) {
      run = p;
    }
    p = next;
  }
  if (run) closeRun(run, p);
  gSpareRunNodes.clear();
}

char* appendText(char* left, const char* right) {
  size_t la = strnlen(left, kMaxYoungRequest);
  size_t lb = strnlen(right, kMaxYoungRequest);
  if (la >= kMaxYoungRequest || la + lb >= kMaxYoungRequest) return left;
  size_t joined = la + lb + 1;
  size_t off = heapOffset(left);
  if (off >= sizeof(BlockHeader) && off < kHeapSize) {
    BlockHeader* h = headerOf(left);
    if (h->marker == kBlockMarker && h->end > off && h->end <= kHeapSize && h->end - off >= joined) {
      std::memmove(left + la, right, lb + 1);
      return left;
    }
  }
  size_t payload = sizeClassOf(joined);
  if (gHeap.stress || gHeap.nurseryLimit - gHeap.nurseryCursor < static_cast<ptrdiff_t>(nurseryNeed(payload))) {
    // The allocation may collect and move both texts: stage them first.
    char staged[kMaxYoungRequest];
    std::memcpy(staged, left, la);
    std::memcpy(staged + la, right, lb + 1);
    char* out = static_cast<char*>(gcAllocYoung(joined));
    std::memcpy(out, staged, joined);
    return out;
  }
  char* out = static_cast<char*>(gcAllocYoung(joined));
  std::memcpy(out, left, la);
  std::memcpy(out + la, right, lb + 1);
  return out;
}

}  // namespace kv
