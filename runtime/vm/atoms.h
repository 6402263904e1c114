// Member-name atoms: every member name becomes a negative 32-bit id once, and
// member access works on (class id, atom) pairs through the global slot map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv {

constexpr int32_t kAtomProto = -1;     // "__proto__"
constexpr int32_t kAtomNotFound = -4;  // answer of a lookup that finds nothing
constexpr int32_t kFirstAtom = -5;
constexpr int32_t kItemClassId = 180;  // the class whose members are item1 .. item9

// Names map to ids in insertion order, so whatever is written from a table
// comes out the same on every run.
class NameMap {
 public:
  int32_t find(std::string_view name) const;  // kAtomNotFound when absent
  void set(std::string_view name, int32_t id);
  const std::deque<std::pair<std::string, int32_t>>& entries() const { return order_; }
  size_t size() const { return order_.size(); }

 private:
  std::deque<std::pair<std::string, int32_t>> order_;  // never moves its strings
  std::unordered_map<std::string_view, size_t> index_;  // views into order_
};

struct AtomTable {
  AtomTable();
  AtomTable(const AtomTable&) = delete;
  AtomTable& operator=(const AtomTable&) = delete;
  int32_t nextId = kFirstAtom;
  bool sealed = false;
  NameMap names;
  int32_t itemIds[9];
  int32_t firstItemId;
  int32_t lastItemId;
};

// The simpler table of a program's names that object files save and load.
struct ProgramNameTable {
  int32_t nextId = 0;
  NameMap names;
};

// The runtime's tables; initAtomTables builds them afresh (the object-system
// start-up calls it first) together with the seeded slot map.
AtomTable& atomTable();
ProgramNameTable& programNameTable();
void initAtomTables();

int32_t lookupAtom(const char* text);
// The atom of "prototype", which the member look-ups test on every miss on a
// closure; kAtomNotFound until the name is entered. initAtomTables resets it
// with the table.
extern int32_t gPrototypeAtom;
int32_t internAtom(const char* text);  // throws std::runtime_error("Set:") once sealed
int32_t internAtomUnchecked(const char* text);
int32_t internNameInTable(AtomTable& table, const char* text);
void defineAtom(ProgramNameTable& table, const char* text, int32_t id);

// The global slot map from (class id, atom) to slot index.
int32_t slotIndexOf(int32_t classId, int32_t atom);
int32_t prototypeSlotOf(int32_t classId);
void setSlotIndex(int32_t classId, const char* text, int32_t slot);
void setSlotIndexOfAtom(int32_t classId, int32_t atom, int32_t slot);
// A class whose slots go once its constructor is dead and no instance is
// left (a script function's instances' class): the atoms given slots from
// here on are noted, and forgetClassSlots removes them and the note.
void trackClassSlots(int32_t classId);
void forgetClassSlots(int32_t classId);
// The constructor of a tracked class died in a collection. Its instances may
// live on and find their members through the class's slots, so the class
// is kept while a collection meets one of them.
void orphanClassSlots(int32_t classId);
// Every collection takes a census of the tracked classes: it begins one
// before it walks the heap, notes the class of each object it reaches
// (noteInstanceOf) and, when done, forgets the orphaned classes it met no
// instance of.
void beginClassCensus();
void settleOrphanClasses();

// The census marks, keyed by tracked class: an open-addressing table with
// linear probing, at most half full, so that it costs in proportion to the
// classes tracked however many class ids were handed out, and noting an
// object costs a probe or two whatever ids the classes have. A free slot has
// class id 0, which no tracked class has; with no class tracked the table is
// one free slot. An entry that goes moves later entries of its run back
// instead of leaving a marker, so every probe ends on a free slot.
struct CensusSlot {
  int32_t classId;
  uint32_t met;  // the census number of the last collection that met an instance
};
extern CensusSlot* gCensusSlots;
extern uint32_t gCensusMask;
extern uint32_t gCensusEpoch;
// No class the census holds has an id below this one (the lowest entered since
// the table was last laid out), so the objects of the built-in classes, whose
// ids come first, are noted without a probe.
extern int32_t gCensusFloor;
// Every bit of the id stirs every bit of the home, so ids that differ only in
// their high bits (spaced by a power of two) spread over the whole table as
// consecutive ones do, instead of sharing a handful of homes.
inline uint32_t censusHome(int32_t classId) {
  uint32_t h = static_cast<uint32_t>(classId);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}
// The class's slot, or else the free slot its probe ends on. A probe looks at
// each slot once at most: a table with no free slot (which the growth rule
// never leaves) answers null for a class it does not hold, rather than
// circling for ever.
inline CensusSlot* findCensusSlot(int32_t classId) {
  uint32_t k = censusHome(classId);
  for (uint32_t n = 0; n <= gCensusMask; ++n, ++k) {
    CensusSlot* s = &gCensusSlots[k & gCensusMask];
    if (s->classId == classId || s->classId == 0) return s;
  }
  return nullptr;
}
// A class not tracked marks the free slot its probe ends on, if any, which
// counts for nothing: a slot's mark is set afresh when a class takes it.
inline void noteInstanceOf(int32_t classId) {
  if (classId < gCensusFloor) return;
  if (CensusSlot* s = findCensusSlot(classId)) s->met = gCensusEpoch;
}
// Bytes the census holds (its table), for tests.
size_t classCensusBytes();

}  // namespace kv
