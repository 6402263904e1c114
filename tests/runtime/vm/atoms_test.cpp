// Tests of runtime/vm/atoms: member-name atoms.
#include <gtest/gtest.h>

#include <stdexcept>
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
