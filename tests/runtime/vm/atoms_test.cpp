// Tests of runtime/vm/atoms: member-name atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/vm/atoms.h"
#include "runtime/vm/errors.h"
#include "runtime/vm/heap.h"

using namespace kv;

namespace {

class Atoms : public ::testing::Test {
 protected:
  void SetUp() override { initAtomTables(); }
};

TEST_F(Atoms, FreshTableIds) {
  EXPECT_EQ(lookupAtom("__proto__"), -1);
  EXPECT_EQ(lookupAtom("item1"), -5);
  EXPECT_EQ(lookupAtom("item9"), -13);
  EXPECT_EQ(atomTable().firstItemId, -5);
  EXPECT_EQ(atomTable().lastItemId, -13);
  EXPECT_EQ(internAtom("x"), -14);
  EXPECT_EQ(internAtom("x"), -14);
  EXPECT_EQ(internAtomUnchecked("y"), -15);
  EXPECT_EQ(atomTable().nextId, -16);
}

TEST_F(Atoms, UnknownLookupAddsNothing) {
  size_t before = atomTable().names.size();
  EXPECT_EQ(lookupAtom("nothing"), -4);
  EXPECT_EQ(atomTable().names.size(), before);
  EXPECT_EQ(internAtom("nothing"), -14);
}

TEST_F(Atoms, ThePrototypeAtomIsHeldFromItsEntryUntilTheTableIsMadeAgain) {
  EXPECT_EQ(gPrototypeAtom, kAtomNotFound);
  internAtom("x");
  int32_t id = internAtomUnchecked("prototype");
  EXPECT_EQ(gPrototypeAtom, id);
  EXPECT_EQ(lookupAtom("prototype"), id);
  EXPECT_EQ(internAtom("prototype"), id);
  EXPECT_EQ(gPrototypeAtom, id);
  initAtomTables();
  EXPECT_EQ(gPrototypeAtom, kAtomNotFound);
  EXPECT_EQ(internAtom("prototype"), -14);
  EXPECT_EQ(gPrototypeAtom, -14);
}

TEST_F(Atoms, NamesAreCaseSensitiveAndKeepInsertionOrder) {
  internAtom("b");
  internAtom("B");
  internAtom("a");
  auto& e = atomTable().names.entries();
  ASSERT_EQ(e.size(), 13u);
  EXPECT_EQ(e[0].first, "__proto__");
  EXPECT_EQ(e[10].first, "b");
  EXPECT_EQ(e[11].first, "B");
  EXPECT_EQ(e[12].first, "a");
  EXPECT_NE(lookupAtom("b"), lookupAtom("B"));
}

TEST_F(Atoms, SealedTable) {
  internAtom("x");
  atomTable().sealed = true;
  EXPECT_THROW(
      {
        try {
          internAtom("x");
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), "Set:");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(internNameInTable(atomTable(), "x"), -14);
  try {
    internNameInTable(atomTable(), "new");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, 23);
  }
  EXPECT_EQ(internAtomUnchecked("late"), -15);
}

TEST_F(Atoms, ExhaustedCounterRaises4) {
  atomTable().nextId = INT32_MIN;
  try {
    internAtom("z");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, 4);
  }
}

TEST_F(Atoms, ProgramNameTable) {
  ProgramNameTable& t = programNameTable();
  EXPECT_EQ(t.nextId, 0);
  defineAtom(t, "speed", -20);
  defineAtom(t, "speed", -21);
  EXPECT_EQ(t.names.find("speed"), -21);
  EXPECT_EQ(t.names.size(), 1u);
}

TEST_F(Atoms, SlotMap) {
  EXPECT_EQ(slotIndexOf(12345, -1), 0);
  EXPECT_EQ(slotIndexOf(kItemClassId, lookupAtom("item1")), 1);
  EXPECT_EQ(slotIndexOf(kItemClassId, lookupAtom("item9")), 9);
  EXPECT_EQ(slotIndexOf(kItemClassId + 1, lookupAtom("item1")), -1);
  setSlotIndex(7, "width", 3);
  EXPECT_EQ(slotIndexOf(7, lookupAtom("width")), 3);
  EXPECT_EQ(prototypeSlotOf(7), 0);
  setSlotIndex(7, "prototype", 1);
  EXPECT_EQ(prototypeSlotOf(7), 1);
  // A negative class id keeps its own key.
  setSlotIndex(-2, "width", 5);
  EXPECT_EQ(slotIndexOf(-2, lookupAtom("width")), 5);
  EXPECT_EQ(slotIndexOf(7, lookupAtom("width")), 3);
}

// A class made early that lives on beside one made thirty million function
// objects later: the census holds two classes, not the ids between.
TEST_F(Atoms, ClassCensusCostsByTheClassesTracked) {
  trackClassSlots(2000);
  trackClassSlots(2000 + 30000000);
  EXPECT_LE(classCensusBytes(), 256u);
}

// What the census table holds, read from its slots: the classes in it and how
// far each sits from its home slot (the length of the probe that finds it).
struct CensusShape {
  size_t held = 0;
  uint32_t longestProbe = 0;
  double meanProbe = 0;
};

CensusShape censusShape() {
  CensusShape shape;
  uint64_t probes = 0;
  for (uint32_t k = 0; k <= gCensusMask; ++k) {
    const int32_t id = gCensusSlots[k].classId;
    if (id == 0) continue;
    const uint32_t probe = ((k - censusHome(id)) & gCensusMask) + 1;
    ++shape.held;
    probes += probe;
    shape.longestProbe = std::max(shape.longestProbe, probe);
  }
  if (shape.held) shape.meanProbe = static_cast<double>(probes) / static_cast<double>(shape.held);
  return shape;
}

// Class ids from the first script class on, spaced evenly, or at random (0).
std::vector<int32_t> spacedClassIds(int32_t spacing, size_t count) {
  std::vector<int32_t> ids;
  if (spacing == 0) {
    std::mt19937 random(121);
    std::uniform_int_distribution<int32_t> pick(1, INT32_MAX);
    std::set<int32_t> seen;
    while (ids.size() < count)
      if (int32_t id = pick(random); seen.insert(id).second) ids.push_back(id);
  } else {
    for (size_t k = 0; k < count; ++k) ids.push_back(1024 + static_cast<int32_t>(k) * spacing);
  }
  return ids;
}

// 20,000 classes whose ids are consecutive, spaced by a power of two or drawn
// at random go into the census, three in four go, they come back, and
// collections keep those they meet: at every step the table holds exactly the
// classes tracked, each found by a short probe, and its size follows what it
// holds, down to nothing.
TEST_F(Atoms, ClassCensusOfEveryIdSpacingKeepsCountsAndShortProbes) {
  constexpr size_t kClasses = 20000;
  for (int32_t spacing : {1, 2, 1024, 65536, 0}) {
    SCOPED_TRACE("spacing " + std::to_string(spacing));
    initAtomTables();
    const std::vector<int32_t> ids = spacedClassIds(spacing, kClasses);
    const int32_t hp = internAtom("hp");
    auto track = [&](size_t from, size_t step) {
      for (size_t k = from; k < ids.size(); k += step) {
        trackClassSlots(ids[k]);
        setSlotIndexOfAtom(ids[k], hp, 1);
      }
    };
    // held: whether ids[k] is tracked.
    auto check = [&](const char* step, auto held) {
      SCOPED_TRACE(step);
      const CensusShape shape = censusShape();
      size_t expected = 0;
      for (size_t k = 0; k < ids.size(); ++k) {
        const bool in = held(k);
        expected += in;
        const CensusSlot* s = findCensusSlot(ids[k]);
        ASSERT_NE(s, nullptr) << ids[k];
        ASSERT_EQ(s->classId == ids[k], in) << ids[k];
        ASSERT_EQ(slotIndexOf(ids[k], hp), in ? 1 : -1) << ids[k];
      }
      EXPECT_EQ(shape.held, expected);
      EXPECT_LT(shape.meanProbe, 2.0);
      EXPECT_LE(shape.longestProbe, 64u);
      // At most half full once grown, and laid out again below an eighth full.
      EXPECT_LE(classCensusBytes(), 16 * std::max<size_t>(expected, 1) * sizeof(CensusSlot));
      EXPECT_GE(classCensusBytes(), 2 * expected * sizeof(CensusSlot));
    };
    auto collect = [&](size_t every) {  // meets every every-th class; 0: none
      gHeap.collecting = true;
      beginClassCensus();
      for (size_t k = 0; every && k < ids.size(); k += every) noteInstanceOf(ids[k]);
      noteInstanceOf(1);  // classes not tracked count for nothing
      gHeap.collecting = false;
      settleOrphanClasses();
    };

    track(0, 1);
    check("inserted", [](size_t) { return true; });
    for (size_t k = 0; k < ids.size(); ++k)
      if (k % 4 != 0) forgetClassSlots(ids[k]);
    check("three in four removed", [](size_t k) { return k % 4 == 0; });
    collect(1);  // lays the table out again for the quarter left
    check("table shrunk", [](size_t k) { return k % 4 == 0; });
    EXPECT_LE(classCensusBytes(), 4 * (kClasses / 4) * sizeof(CensusSlot));
    for (size_t from = 1; from < 4; ++from) track(from, 4);
    check("reinserted", [](size_t) { return true; });
    // Every constructor dies in a collection that meets every third class.
    gHeap.collecting = true;
    beginClassCensus();
    for (size_t k = 0; k < ids.size(); k += 3) noteInstanceOf(ids[k]);
    for (int32_t id : ids) orphanClassSlots(id);
    gHeap.collecting = false;
    settleOrphanClasses();
    check("orphans met", [](size_t k) { return k % 3 == 0; });
    collect(6);
    check("orphans met again", [](size_t k) { return k % 6 == 0; });
    collect(0);
    check("orphans met by none", [](size_t) { return false; });
    EXPECT_EQ(classCensusBytes(), 0u);
  }
}

// A census table left with no free slot (its bookkeeping out of step with its
// slots) still answers: a probe for a class it does not hold ends after one
// pass of the table, an instance of such a class is noted nowhere, and a class
// entered or removed then finds its way.
TEST_F(Atoms, ClassCensusWithoutAFreeSlotEndsEveryProbe) {
  for (int32_t id = 1024; id < 1030; ++id) trackClassSlots(id);
  for (uint32_t k = 0; k <= gCensusMask; ++k)
    if (gCensusSlots[k].classId == 0) gCensusSlots[k] = CensusSlot{900000 + static_cast<int32_t>(k), 0};
  EXPECT_EQ(findCensusSlot(42), nullptr);
  EXPECT_EQ(findCensusSlot(2000000), nullptr);
  beginClassCensus();
  noteInstanceOf(42);
  noteInstanceOf(2000000);
  noteInstanceOf(1024);
  EXPECT_EQ(findCensusSlot(1024)->met, gCensusEpoch);
  trackClassSlots(5000);
  ASSERT_NE(findCensusSlot(5000), nullptr);
  EXPECT_EQ(findCensusSlot(5000)->classId, 5000);
  forgetClassSlots(1025);
  const CensusSlot* gone = findCensusSlot(1025);
  EXPECT_TRUE(gone == nullptr || gone->classId != 1025);
  for (int32_t id : {1024, 1026, 1027, 1028, 1029, 5000}) {
    ASSERT_NE(findCensusSlot(id), nullptr) << id;
    EXPECT_EQ(findCensusSlot(id)->classId, id);
  }
}

// Orphaned classes keep their slots while a collection meets an instance and
// lose them at the first that meets none. Consecutive and widely spread ids,
// so that probes run into each other and entries move back as others go.
TEST_F(Atoms, OrphanedClassesLastWhileACensusMeetsThem) {
  std::vector<int32_t> ids;
  for (int32_t k = 0; k < 300; ++k) ids.push_back(1024 + k);
  for (int32_t k = 0; k < 300; ++k) ids.push_back(5000000 + k * 4096);
  const int32_t hp = internAtom("hp");
  for (int32_t id : ids) {
    trackClassSlots(id);
    setSlotIndexOfAtom(id, hp, 1);
  }
  auto collect = [&](size_t every) {  // 0: meets none
    gHeap.collecting = true;
    beginClassCensus();
    for (size_t k = 0; every && k < ids.size(); k += every) noteInstanceOf(ids[k]);
    noteInstanceOf(1);  // classes not tracked count for nothing
    noteInstanceOf(0);
    gHeap.collecting = false;
    settleOrphanClasses();
  };
  // Every constructor dies in a collection that meets every third class.
  gHeap.collecting = true;
  beginClassCensus();
  for (size_t k = 0; k < ids.size(); k += 3) noteInstanceOf(ids[k]);
  for (int32_t id : ids) orphanClassSlots(id);
  gHeap.collecting = false;
  settleOrphanClasses();
  for (size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(slotIndexOf(ids[k], hp), k % 3 == 0 ? 1 : -1) << ids[k];
  collect(6);
  for (size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(slotIndexOf(ids[k], hp), k % 6 == 0 ? 1 : -1) << ids[k];
  collect(12);
  for (size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(slotIndexOf(ids[k], hp), k % 12 == 0 ? 1 : -1) << ids[k];
  collect(0);
  for (int32_t id : ids) ASSERT_EQ(slotIndexOf(id, hp), -1) << id;
  EXPECT_EQ(classCensusBytes(), 0u);
}

}  // namespace
