// Member names turned into negative ids, once each, and back.
#include "runtime/vm/atoms.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "runtime/vm/errors.h"
#include "runtime/vm/heap.h"

namespace kv {
namespace {

CensusSlot gNoCensus[1] = {{0, 0}};
std::vector<CensusSlot> gCensusTable;

}  // namespace

CensusSlot* gCensusSlots = gNoCensus;
uint32_t gCensusMask = 0;
int32_t gCensusFloor = INT32_MAX;

namespace {

std::unique_ptr<AtomTable> gAtoms;
std::unique_ptr<ProgramNameTable> gProgramNames;
std::unordered_map<uint64_t, int32_t> gSlotMap;
// The atoms of each tracked class's slots.
std::unordered_map<int32_t, std::vector<int32_t>> gTrackedClassAtoms;
// Tracked classes whose constructor died but whose instances the last
// collection met.
std::vector<int32_t> gOrphanClasses;

// The classes the census holds, counted from its own slots.
size_t gCensusCount = 0;

// Lays the census out afresh in a table of the given number of slots (a
// power of two, or 0 for none), keeping the marks. The table is never laid
// out less than twice as large as what it holds, whatever it is asked for,
// so every entry finds a free slot within one pass.
void resizeCensus(size_t slots) {
  size_t held = 0;
  int32_t floor = INT32_MAX;
  for (uint32_t k = 0; gCensusSlots != gNoCensus && k <= gCensusMask; ++k) {
    if (gCensusSlots[k].classId == 0) continue;
    ++held;
    floor = std::min(floor, gCensusSlots[k].classId);
  }
  if (held) slots = std::max(slots, std::bit_ceil(2 * held));
  std::vector<CensusSlot> table(slots, CensusSlot{0, 0});
  const uint32_t mask = slots ? static_cast<uint32_t>(slots - 1) : 0;
  for (uint32_t k = 0; held && k <= gCensusMask; ++k) {
    const CensusSlot& s = gCensusSlots[k];
    if (s.classId == 0) continue;
    uint32_t at = censusHome(s.classId);
    for (uint32_t n = 0; n < mask && table[at & mask].classId != 0; ++n) ++at;
    table[at & mask] = s;
  }
  gCensusTable.swap(table);
  gCensusSlots = slots ? gCensusTable.data() : gNoCensus;
  gCensusMask = mask;
  gCensusCount = held;
  gCensusFloor = floor;
}

void clearCensus() {
  std::vector<CensusSlot>().swap(gCensusTable);
  gNoCensus[0] = CensusSlot{0, 0};
  gCensusSlots = gNoCensus;
  gCensusMask = 0;
  gCensusCount = 0;
  gCensusFloor = INT32_MAX;
}

// Enters a class. The table doubles before it would pass half full; should
// a probe still find no room (the count out of step with the slots), it is
// laid out afresh from what it holds, which always leaves room.
void addToCensus(int32_t classId) {
  if (classId == 0) return;  // the free slots' mark: class 0 is never tracked
  if (2 * (gCensusCount + 1) > gCensusTable.size()) resizeCensus(std::max<size_t>(8, 2 * gCensusTable.size()));
  CensusSlot* s = findCensusSlot(classId);
  if (s == nullptr) {
    resizeCensus(2 * gCensusTable.size());
    s = findCensusSlot(classId);
  }
  if (s->classId == classId) return;
  *s = CensusSlot{classId, 0};
  ++gCensusCount;
  gCensusFloor = std::min(gCensusFloor, classId);
}

// Empties the class's slot, moving back each later entry of its run that
// may sit there, so that every probe still ends on the first free slot. The
// walk ends at the run's end, and at the latest after one pass of the table.
void dropFromCensus(int32_t classId) {
  if (classId == 0) return;
  CensusSlot* hole = findCensusSlot(classId);
  if (hole == nullptr || hole->classId != classId) return;
  uint32_t free = static_cast<uint32_t>(hole - gCensusSlots);
  uint32_t k = free;
  for (uint32_t n = 0; n < gCensusMask; ++n) {
    k = (k + 1) & gCensusMask;
    if (gCensusSlots[k].classId == 0) break;
    const uint32_t home = censusHome(gCensusSlots[k].classId) & gCensusMask;
    if (((k - home) & gCensusMask) >= ((k - free) & gCensusMask)) {
      gCensusSlots[free] = gCensusSlots[k];
      free = k;
    }
  }
  gCensusSlots[free] = CensusSlot{0, 0};
  if (gCensusCount) --gCensusCount;
}

uint64_t slotKey(int32_t classId, int32_t atom) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(classId)) << 32) | static_cast<uint32_t>(atom);
}

int32_t enter(AtomTable& t, const char* text) {
  int32_t known = t.names.find(text);
  if (known != kAtomNotFound) return known;
  int32_t id = t.nextId--;
  t.names.set(text, id);
  if (&t == gAtoms.get() && std::strcmp(text, "prototype") == 0) gPrototypeAtom = id;
  return id;
}

}  // namespace

int32_t gPrototypeAtom = kAtomNotFound;
uint32_t gCensusEpoch = 1;

int32_t NameMap::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? kAtomNotFound : order_[it->second].second;
}

void NameMap::set(std::string_view name, int32_t id) {
  auto it = index_.find(name);
  if (it != index_.end()) {
    order_[it->second].second = id;
    return;
  }
  order_.emplace_back(std::string(name), id);
  index_.emplace(order_.back().first, order_.size() - 1);
}

AtomTable::AtomTable() {
  names.set("__proto__", kAtomProto);
  char item[] = "item0";
  for (int k = 0; k < 9; ++k) {
    item[4] = static_cast<char>('1' + k);
    itemIds[k] = internNameInTable(*this, item);
  }
  firstItemId = itemIds[0];
  lastItemId = itemIds[8];
}

AtomTable& atomTable() {
  if (!gAtoms) initAtomTables();
  return *gAtoms;
}

ProgramNameTable& programNameTable() {
  if (!gProgramNames) initAtomTables();
  return *gProgramNames;
}

void initAtomTables() {
  gPrototypeAtom = kAtomNotFound;
  gAtoms = std::make_unique<AtomTable>();
  gProgramNames = std::make_unique<ProgramNameTable>();
  gSlotMap.clear();
  gTrackedClassAtoms.clear();
  gOrphanClasses.clear();
  clearCensus();
  advanceMemberEpoch();
  for (int k = 0; k < 9; ++k) gSlotMap[slotKey(kItemClassId, gAtoms->itemIds[k])] = k + 1;
}

int32_t lookupAtom(const char* text) { return atomTable().names.find(text); }

int32_t internAtom(const char* text) {
  AtomTable& t = atomTable();
  if (t.nextId == INT32_MIN) throw RuntimeError(kErrTooManyProperties);
  if (t.sealed) throw std::runtime_error("Set:");
  return enter(t, text);
}

int32_t internAtomUnchecked(const char* text) { return enter(atomTable(), text); }

int32_t internNameInTable(AtomTable& table, const char* text) {
  if (table.nextId == INT32_MAX) throw RuntimeError(kErrTooManyProperties);
  if (table.sealed) {
    int32_t known = table.names.find(text);
    if (known == kAtomNotFound) throw RuntimeError(kErrUnexpected);
    return known;
  }
  return enter(table, text);
}

void defineAtom(ProgramNameTable& table, const char* text, int32_t id) { table.names.set(text, id); }

int32_t slotIndexOf(int32_t classId, int32_t atom) {
  if (atom == kAtomProto) return 0;
  auto it = gSlotMap.find(slotKey(classId, atom));
  return it == gSlotMap.end() ? -1 : it->second;
}

int32_t prototypeSlotOf(int32_t classId) {
  auto [it, added] = gSlotMap.try_emplace(slotKey(classId, internAtomUnchecked("prototype")), 0);
  if (added) advanceMemberEpoch();
  return it->second;
}

void setSlotIndex(int32_t classId, const char* text, int32_t slot) {
  gSlotMap[slotKey(classId, internAtom(text))] = slot;
  advanceMemberEpoch();
}

void setSlotIndexOfAtom(int32_t classId, int32_t atom, int32_t slot) {
  auto [it, added] = gSlotMap.insert_or_assign(slotKey(classId, atom), slot);
  if (added && !gTrackedClassAtoms.empty())
    if (auto tracked = gTrackedClassAtoms.find(classId); tracked != gTrackedClassAtoms.end())
      tracked->second.push_back(atom);
  advanceMemberEpoch();
}

void trackClassSlots(int32_t classId) {
  if (!gTrackedClassAtoms.try_emplace(classId).second) return;
  addToCensus(classId);
}

void forgetClassSlots(int32_t classId) {
  auto tracked = gTrackedClassAtoms.find(classId);
  if (tracked == gTrackedClassAtoms.end()) return;
  for (int32_t atom : tracked->second) gSlotMap.erase(slotKey(classId, atom));
  gTrackedClassAtoms.erase(tracked);
  dropFromCensus(classId);
  // Class numbers are not used again, but the slot cache may still hold the
  // class's answers.
  advanceMemberEpoch();
}

namespace {

bool metInCensus(int32_t classId) {
  const CensusSlot* s = findCensusSlot(classId);
  return s && s->classId == classId && s->met == gCensusEpoch;
}

// The table shrinks with the classes it holds, so that classes made and
// forgotten cost nothing lasting either: below an eighth full it is laid out
// again a quarter to a half full, so growing and shrinking never take turns.
void trimCensus() {
  if (gCensusCount == 0) {
    if (!gCensusTable.empty()) resizeCensus(0);
  } else if (gCensusTable.size() > 8 && 8 * gCensusCount < gCensusTable.size()) {
    resizeCensus(std::max<size_t>(8, std::bit_ceil(2 * gCensusCount)));
  }
}

}  // namespace

size_t classCensusBytes() { return gCensusTable.capacity() * sizeof(CensusSlot); }

void beginClassCensus() {
  if (++gCensusEpoch == 0) gCensusEpoch = 1;
}

void orphanClassSlots(int32_t classId) {
  if (!gTrackedClassAtoms.contains(classId)) return;
  // Outside a collection the heap is being emptied: no instance is left.
  if (gHeap.collecting && metInCensus(classId)) gOrphanClasses.push_back(classId);
  else forgetClassSlots(classId);
}

void settleOrphanClasses() {
  size_t keep = 0;
  for (int32_t classId : gOrphanClasses) {
    if (metInCensus(classId)) gOrphanClasses[keep++] = classId;
    else forgetClassSlots(classId);
  }
  gOrphanClasses.resize(keep);
  trimCensus();
}

}  // namespace kv
