// Tests of runtime/vm/heap: the collected heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/vm/errors.h"
#include "runtime/vm/heap.h"
#include "runtime/vm/runtime_log.h"
#include "tests/runtime/vm/test_objects.h"

using namespace kv;
using kvtest::Roots;

namespace {

int32_t errorCodeOf(void (*fn)()) {
  try {
    fn();
  } catch (const RuntimeError& e) {
    return e.code;
  }
  return -1;
}

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { kvtest::startOver(roots); }
  void expectSound() { EXPECT_EQ(verifyHeap(), ""); }
  Roots roots;
};

TEST_F(Heap, SizeClassesAndLimits) {
  void* p = gcAllocYoung(9);
  EXPECT_EQ(blockPayloadSize(p), 32u);
  EXPECT_EQ(headerOf(p)->marker, kBlockMarker);
  EXPECT_EQ(blockPayloadSize(gcAllocYoung(0)), 8u);
  EXPECT_EQ(blockPayloadSize(gcAllocYoung(8192)), 8192u);
  EXPECT_EQ(sizeClassOf(129), 512u);
  EXPECT_EQ(sizeClassOf(2049), 8192u);
  EXPECT_EQ(errorCodeOf([] { gcAllocYoung(8193); }), 8);
  EXPECT_EQ(errorCodeOf([] {
              for (;;) gcAllocStatic(4000);
            }),
            8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gHeap.base) % kHeapSize, 0u);
}

TEST_F(Heap, NurseryNeverRunsOut) {
  for (int i = 0; i < 5000; ++i) gcAllocYoung(2048);
  EXPECT_GT(gHeap.minorCount, 0u);
  EXPECT_LE(gHeap.nurseryCursor, gHeap.nurseryEnd);
}

TEST_F(Heap, RootedBlockAgesThenIsPromotedAt33) {
  char* text = stringToHeapText("survivor");
  roots.blocks.push_back(text);
  for (int i = 1; i <= 32; ++i) {
    minorCollect();
    ASSERT_TRUE(isYoung(roots.blocks[0])) << i;
    EXPECT_EQ(headerOf(roots.blocks[0])->age, i);
  }
  minorCollect();
  EXPECT_FALSE(isYoung(roots.blocks[0]));
  EXPECT_GE(roots.blocks[0], static_cast<void*>(gHeap.oldStart));
  EXPECT_STREQ(static_cast<char*>(roots.blocks[0]), "survivor");
  expectSound();
}

TEST_F(Heap, UnrootedBlocksVanish) {
  char* dead = stringToHeapText("gone");
  roots.blocks.push_back(stringToHeapText("kept"));
  minorCollect();
  EXPECT_EQ(gHeap.nurseryCursor, gHeap.nurseryStart);
  EXPECT_EQ(static_cast<size_t>(gHeap.fromCursor - gHeap.fromStart), sizeof(BlockHeader) + 8);
  EXPECT_STREQ(static_cast<char*>(roots.blocks[0]), "kept");
  EXPECT_EQ(stringToHeapText("next"), dead);  // the nursery starts over
  expectSound();
}

TEST_F(Heap, ClearedBlocksOverUsedNursery) {
  // The nursery is not cleared after a collection: blocks of the clearing
  // allocator must read as zero wherever earlier blocks left their bytes.
  setGcStress(false);
  for (int round = 0; round < 3000; ++round) {
    size_t bytes = 8 + (round * 40) % 400;
    char* junk = static_cast<char*>(gcAllocYoung(bytes));
    std::memset(junk, 0xA5, blockPayloadSize(junk));
    if (round % 100 == 99) minorCollect();
    char* fresh = static_cast<char*>(gcAllocYoungExact(bytes));
    for (size_t i = 0; i < roundUp8(bytes); ++i) ASSERT_EQ(fresh[i], 0) << round << " " << i;
    Value* cell = newValueCell();
    ASSERT_EQ(cell->tag, static_cast<uint32_t>(kUndefined));
    ASSERT_EQ(cell->bits, 0u);
  }
  minorCollect();
  expectSound();
}

TEST_F(Heap, FullSurvivorHalfEvacuatesIntoOldSpace) {
  // The survivor half must fill at one collection, not one block per collection.
  setGcStress(false);
  for (int i = 0; i < 200; ++i) {
    char* b = static_cast<char*>(gcAllocYoung(8000));
    std::memset(b, 'a' + i % 26, 8000);
    roots.blocks.push_back(b);
  }
  ::testing::internal::CaptureStdout();
  minorCollect();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("warning: (Wr0027) F:0 L:0 emergent evac KV1"), std::string::npos);
  int old = 0;
  for (int i = 0; i < 200; ++i) {
    char* b = static_cast<char*>(roots.blocks[i]);
    ASSERT_EQ(b[0], 'a' + i % 26);
    ASSERT_EQ(b[7999], 'a' + i % 26);
    old += !isYoung(b);
  }
  EXPECT_GT(old, 0);
  expectSound();
}

TEST_F(Heap, FusedEvacuationWarningRaisesAfterTheCollection) {
  // The survivor half must fill at one collection, not one block per collection.
  setGcStress(false);
  setWarningLimit(0, kWarnEmergentEvac);
  setWarningFuse(1, kWarnEmergentEvac);
  for (int i = 0; i < 200; ++i) roots.blocks.push_back(gcAllocYoung(8000));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(errorCodeOf([] { minorCollect(); }), 21);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(gHeap.collecting);
  expectSound();
}

TEST_F(Heap, AdjacentDeadOldBlocksJoinAndPromotionReusesTheRun) {
  char* a = static_cast<char*>(gcAllocOld(64));
  gcAllocOld(64);
  roots.blocks.push_back(gcAllocOld(64));
  minorCollect();
  fullCollect();
  auto runs = freeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, 2 * (sizeof(BlockHeader) + 64));
  EXPECT_EQ(heapAt(runs[0].second), a - sizeof(BlockHeader));
  expectSound();

  char* young = stringToHeapText("promote me");
  headerOf(young)->age = kPromotionAge;
  roots.blocks.push_back(young);
  minorCollect();
  EXPECT_EQ(roots.blocks[1], a);
  EXPECT_STREQ(a, "promote me");
  // The rest of the run stays free, with a header of its own.
  runs = freeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, 2 * (sizeof(BlockHeader) + 64) - (sizeof(BlockHeader) + 32));
  expectSound();
}

// A run's tail stays a free run when a block of its own fits there (a header and
// 8 bytes); a shorter one goes with the block, lost until the block dies. Near
// the heap's capacity those lost tails decide whether a burst of survivors fits.
TEST_F(Heap, RunTailStaysFreeDownToTheLeastBlock) {
  const struct {
    size_t tail;
    bool staysFree;
  } cases[] = {{8, false}, {16, false}, {24, true}, {40, true}};
  const size_t run = 2 * (sizeof(BlockHeader) + 64);
  for (const auto& c : cases) {
    char* a = static_cast<char*>(gcAllocOld(64));
    gcAllocOld(64);
    roots.blocks.push_back(gcAllocOld(64));  // parts the run from the room above
    fullCollect();
    char* start = a - sizeof(BlockHeader);
    char* p = static_cast<char*>(gcAllocOld(run - sizeof(BlockHeader) - c.tail));
    ASSERT_EQ(p, a) << "tail " << c.tail;
    roots.blocks.push_back(p);
    EXPECT_EQ(static_cast<size_t>(heapAt(headerOf(p)->end) - start), c.staysFree ? run - c.tail : run) << "tail " << c.tail;
    bool listed = false;
    for (const auto& [size, at] : freeRuns()) listed |= heapAt(at) == start + run - c.tail && size == c.tail;
    EXPECT_EQ(listed, c.staysFree) << "tail " << c.tail;
    expectSound();
  }
}

TEST_F(Heap, RunFreeAcrossTwoSweepsIsHandedOutOnce) {
  char* a = static_cast<char*>(gcAllocOld(200));
  roots.blocks.push_back(gcAllocOld(200));
  fullCollect();
  minorCollect();
  fullCollect();
  ASSERT_EQ(freeRuns().size(), 1u);
  expectSound();
  EXPECT_EQ(gcAllocFromFreeRuns(200), a);
  EXPECT_EQ(gcAllocFromFreeRuns(200), nullptr);
}

TEST_F(Heap, FullOldSpaceRaises8) {
  EXPECT_EQ(errorCodeOf([] {
              for (;;) gcAllocOld(1 << 20);
            }),
            8);
}

// Young blocks that must be moved (one at the promotion age), an old space then filled to the last byte, either with
// garbage or with live blocks.
void fillOldSpaceBehindYoungBlocks(Roots& roots, bool live) {
  setGcStress(false);  // both in the nursery
  roots.blocks.push_back(stringToHeapText("promote me"));
  roots.blocks.push_back(stringToHeapText("stay young"));
  headerOf(roots.blocks[0])->age = kPromotionAge;
  for (size_t size : {size_t{1} << 20, size_t{1} << 12, size_t{64}})
    while (void* p = gcTryAllocOld(size))
      if (live) roots.blocks.push_back(p);
  ASSERT_LT(oldSpaceFree(), 2 * (sizeof(BlockHeader) + 64));
}

TEST_F(Heap, PromotionThatDoesNotFitFreesTheOldSpaceAndMovesWhatIsLeft) {
  // The minor collection cannot place the aged block; a full collection
  // frees the old space's garbage and a second minor collection moves it.
  fillOldSpaceBehindYoungBlocks(roots, false);
  const uint32_t fulls = gHeap.fullCount, minors = gHeap.minorCount;
  minorCollect();
  EXPECT_EQ(gHeap.fullCount, fulls + 1);
  EXPECT_EQ(gHeap.minorCount, minors + 2);
  EXPECT_FALSE(isYoung(roots.blocks[0]));
  EXPECT_STREQ(static_cast<char*>(roots.blocks[0]), "promote me");
  EXPECT_STREQ(static_cast<char*>(roots.blocks[1]), "stay young");
  EXPECT_EQ(gHeap.nurseryCursor, gHeap.nurseryStart);
  expectSound();
}

TEST_F(Heap, PromotionIntoAnOldSpaceOfLiveBlocksRaises8AndLeavesTheHeapSound) {
  // Only when a full collection just made leaves no room: the block stays
  // where it was, the references to it still good.
  fillOldSpaceBehindYoungBlocks(roots, true);
  const uint32_t fulls = gHeap.fullCount;
  EXPECT_EQ(errorCodeOf([] { minorCollect(); }), 8);
  EXPECT_EQ(gHeap.fullCount, fulls + 1);
  EXPECT_FALSE(gHeap.collecting);
  EXPECT_TRUE(isYoung(roots.blocks[0]));
  EXPECT_STREQ(static_cast<char*>(roots.blocks[0]), "promote me");
  EXPECT_STREQ(static_cast<char*>(roots.blocks[1]), "stay young");
  expectSound();
}

TEST_F(Heap, YoungGarbageBeyondTheOldSpacesRoomBringsNoFullCollection) {
  setGcStress(false);
  while (oldSpaceFree() > (1u << 20)) roots.blocks.push_back(gcAllocOld(1 << 16));
  while (gHeap.nurseryCursor - gHeap.nurseryStart < (2 << 20)) gcAllocYoung(2048);
  roots.blocks.push_back(stringToHeapText("live"));
  const uint32_t fulls = gHeap.fullCount;
  collectYoung();
  EXPECT_EQ(gHeap.fullCount, fulls);
  EXPECT_STREQ(static_cast<char*>(roots.blocks.back()), "live");
  expectSound();
}

// Blocks of 8,000 bytes, each filled with its own letter, rooted in turn.
void addLettered(Roots& roots, int count, char first) {
  for (int i = 0; i < count; ++i) {
    char* b = static_cast<char*>(gcAllocYoung(8000));
    std::memset(b, first + i % 26, 8000);
    roots.blocks.push_back(b);
  }
}

bool letteredIntact(const Roots& roots, size_t from, int count, char first) {
  for (int i = 0; i < count; ++i) {
    const char* b = static_cast<const char*>(roots.blocks[from + i]);
    if (b[0] != first + i % 26 || b[7999] != first + i % 26) return false;
  }
  return true;
}

// 600 KB of live blocks in the survivor half (rooted first), then an old
// space filled to its last bytes with blocks live or dead.
void fillOldSpaceBehindSurvivors(Roots& roots, bool live) {
  setGcStress(false);
  addLettered(roots, 75, 'a');
  minorCollect();
  ASSERT_GT(gHeap.fromCursor - gHeap.fromStart, 600000);
  for (size_t size : {size_t{1} << 20, size_t{1} << 12, size_t{64}})
    while (void* p = gcTryAllocOld(size))
      if (live) roots.blocks.push_back(p);
  ASSERT_LT(oldSpaceFree(), 2 * (sizeof(BlockHeader) + 64));
}

TEST_F(Heap, SurvivorsTheFullOldSpaceCannotTakeCostNoFullCollections) {
  // A full collection could free nothing here; the survivors go on between
  // the halves, past their promotion age too, while garbage comes and goes.
  fillOldSpaceBehindSurvivors(roots, true);
  const uint32_t fulls = gHeap.fullCount;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 500; ++i) gcAllocYoung(2048);
    minorCollect();
  }
  EXPECT_EQ(gHeap.fullCount, fulls);
  EXPECT_TRUE(letteredIntact(roots, 0, 75, 'a'));
  EXPECT_TRUE(isYoung(roots.blocks[0]));
  expectSound();
}

TEST_F(Heap, YoungBlocksCrowdedOutByATenuredStretchTakeItsRoomBack) {
  // The survivors past their promotion age are tenured in place; 30 of the 75
  // die. A burst of young blocks that the halves narrowed by the stretch cannot
  // take, but the whole half can beside the live ones, brings no full
  // collection: the stretch goes back. Each copy that found the narrowed half
  // full logged warning 27 (the full old space refused it too, so it waited for
  // the stretch to go back). The stretch is
  // not tenured again at once, though its blocks are all aged again, but in time.
  fillOldSpaceBehindSurvivors(roots, true);
  auto keptIntact = [this] {
    for (int i = 30; i < 75; ++i) {
      const char* b = static_cast<const char*>(roots.blocks[i]);
      if (b[0] != 'a' + i % 26 || b[7999] != 'a' + i % 26) return false;
    }
    return true;
  };
  for (int i = 0; i < 36; ++i) minorCollect();
  const size_t tenured = gHeap.tenuredEnd - gHeap.tenuredStart;
  ASSERT_GE(tenured, 75 * (sizeof(BlockHeader) + 8000));
  for (int i = 0; i < 30; ++i) roots.blocks[i] = nullptr;
  minorCollect();
  ASSERT_EQ(static_cast<size_t>(gHeap.tenuredEnd - gHeap.tenuredStart), tenured);
  const size_t burst = roots.blocks.size();
  addLettered(roots, 60, 'A');
  const uint32_t fulls = gHeap.fullCount;
  setWarningLimit(1024, kWarnEmergentEvac);  // every one is counted
  ::testing::internal::CaptureStdout();
  minorCollect();

  std::string out = ::testing::internal::GetCapturedStdout();
  size_t warned = 0;
  for (size_t at = out.find("emergent evac"); at != std::string::npos; at = out.find("emergent evac", at + 1)) ++warned;
  const size_t fitted = (kSurvivorHalfSize - tenured) / (sizeof(BlockHeader) + sizeClassOf(8000));
  EXPECT_EQ(warned, 60 - fitted) << out;
  EXPECT_EQ(gHeap.fullCount, fulls);
  EXPECT_EQ(gHeap.tenuredEnd, gHeap.tenuredStart);
  EXPECT_TRUE(keptIntact());
  EXPECT_TRUE(letteredIntact(roots, burst, 60, 'A'));
  expectSound();
  roots.blocks.resize(burst);
  for (int i = 0; i < 3; ++i) minorCollect();
  EXPECT_EQ(gHeap.tenuredEnd, gHeap.tenuredStart);
  for (int i = 0; i < 70; ++i) minorCollect();
  EXPECT_GE(static_cast<size_t>(gHeap.tenuredEnd - gHeap.tenuredStart), 45 * (sizeof(BlockHeader) + 8000));
  EXPECT_LE(static_cast<size_t>(gHeap.tenuredEnd - gHeap.tenuredStart), tenured - 30 * (sizeof(BlockHeader) + 8000));
  EXPECT_TRUE(keptIntact());
  EXPECT_EQ(gHeap.fullCount, fulls);
  expectSound();
}

TEST_F(Heap, OldSpaceRoomNoBlockFitsLeavesTheSurvivorsTheirHalf) {
  // The old space's free bytes are many but lie in runs too small for any of
  // the blocks below; its only room for them comes from dead blocks a full
  // collection frees. Nursery blocks met before the survivor half's blocks
  // must not take the half's room those need: they wait (warning 27 each),
  // so no block is left without a place once blocks have moved, a full
  // collection frees the dead blocks and every block ends intact.
  setGcStress(false);
  addLettered(roots, 75, 'a');
  minorCollect();
  const size_t whole = sizeof(BlockHeader) + sizeClassOf(8000);
  while (gHeap.oldLimit - gHeap.oldCursor > static_cast<ptrdiff_t>(20 * whole))
    for (int i = 0; i < 2; ++i) {
      void* p = gcTryAllocOld(64);
      ASSERT_NE(p, nullptr);
      if (i == 0) roots.blocks.push_back(p);
    }
  fullCollect();
  while (gcTryAllocOld(sizeClassOf(8000))) {
  }
  ASSERT_GT(oldSpaceFree(), 4u << 20);
  for (const auto& [size, offset] : freeRuns()) ASSERT_LT(size, whole);
  const size_t nursery = roots.blocks.size();
  addLettered(roots, 60, 'A');
  // The nursery's blocks first, so the collection meets them first.
  std::rotate(roots.blocks.begin(), roots.blocks.begin() + nursery, roots.blocks.end());
  setWarningLimit(1024, kWarnEmergentEvac);
  const uint32_t fulls = gHeap.fullCount;
  ::testing::internal::CaptureStdout();
  const int32_t code = errorCodeOf([] { minorCollect(); });
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(gHeap.fullCount, fulls + 1);
  EXPECT_FALSE(gHeap.collecting);
  size_t warned = 0;
  for (size_t at = out.find("emergent evac"); at != std::string::npos; at = out.find("emergent evac", at + 1)) ++warned;
  EXPECT_GT(warned, 0u);
  EXPECT_TRUE(letteredIntact(roots, 0, 60, 'A'));
  EXPECT_TRUE(letteredIntact(roots, 60, 75, 'a'));
  expectSound();
}

TEST_F(Heap, YoungBlocksBeyondTheHalfAndAFullOldSpaceBringAFullCollectionOrError8) {
  // The survivor half's blocks and as many from the nursery: together more
  // than the other half takes. With the old space's blocks dead, a full
  // collection makes room and every block is placed; with them live, the
  // memory is exhausted, and the heap stays sound with every block intact.
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "old blocks live" : "old blocks dead");
    kvtest::startOver(roots);
    fillOldSpaceBehindSurvivors(roots, live);
    const size_t nursery = roots.blocks.size();
    addLettered(roots, 75, 'A');
    const uint32_t fulls = gHeap.fullCount;
    ::testing::internal::CaptureStdout();
    const int32_t code = errorCodeOf([] { minorCollect(); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, live ? 8 : -1);
    EXPECT_GT(gHeap.fullCount, fulls);
    EXPECT_FALSE(gHeap.collecting);
    EXPECT_TRUE(letteredIntact(roots, 0, 75, 'a'));
    EXPECT_TRUE(letteredIntact(roots, nursery, 75, 'A'));
    expectSound();
  }
}

// Blocks of 128 bytes (144 with the header) carrying their index.
void addNumbered(Roots& roots, int count, int first) {
  for (int i = 0; i < count; ++i) {
    auto* b = static_cast<int32_t*>(gcAllocYoung(128));
    for (int k = 0; k < 32; ++k) b[k] = first + i;
    roots.blocks.push_back(b);
  }
}

bool numberedIntact(const Roots& roots, size_t from, int count, int first) {
  for (int i = 0; i < count; ++i) {
    const auto* b = static_cast<const int32_t*>(roots.blocks[from + i]);
    if (b[0] != first + i || b[31] != first + i) return false;
  }
  return true;
}

TEST_F(Heap, MinorCollectionPlacesEveryBlockThatARoomOrFittingRunHoldsAndRaises8ForTheFirstThatNoneHolds) {
  // 5,000 blocks of 144 bytes in the survivor half; an old space of live
  // blocks with 1,000 runs of 160 bytes between them (each holds one such
  // block) and about 50 KB above its cursor. Nursery blocks of the same size,
  // met before the survivor half's blocks, fill the other half, then the
  // runs and the room above the cursor: every count up to what these hold
  // ends with every block placed and no full collection, and one more block
  // raises system error 8 with nothing moved, at a block that neither the
  // half's room, the room above the cursor nor any run left could hold.
  constexpr size_t kWhole = sizeof(BlockHeader) + 128;
  for (int extra : {-200, 0, 1}) {
    SCOPED_TRACE(extra);
    kvtest::startOver(roots);
    setGcStress(false);
    addNumbered(roots, 5000, 0);
    minorCollect();
    for (int i = 0; i < 1000; ++i) {
      roots.blocks.push_back(gcTryAllocOld(64));
      ASSERT_NE(gcTryAllocOld(144), nullptr);  // dies: a run of 160 bytes
    }
    const ptrdiff_t above = 50168;
    while (gHeap.oldLimit - gHeap.oldCursor > above + (1 << 20)) roots.blocks.push_back(gcTryAllocOld(1 << 20));
    roots.blocks.push_back(gcTryAllocOld(gHeap.oldLimit - gHeap.oldCursor - above - sizeof(BlockHeader)));
    ASSERT_EQ(gHeap.oldLimit - gHeap.oldCursor, above);
    fullCollect();
    ASSERT_EQ(freeRuns().size(), 1000u);
    // Every block has the same size and goes to the other half first, so the
    // count that fits is plain: the half's room, the runs, the room above.
    const int fits = static_cast<int>(kSurvivorHalfSize / kWhole + 1000 + above / kWhole) - 5000;
    const int young = fits + extra;
    addNumbered(roots, young, 5000);
    // The nursery's blocks first, so the collection meets them first.
    std::rotate(roots.blocks.begin(), roots.blocks.end() - young, roots.blocks.end());
    setWarningLimit(1 << 30, kWarnEmergentEvac);
    const uint32_t fulls = gHeap.fullCount;
    ::testing::internal::CaptureStdout();
    const int32_t code = errorCodeOf([] { minorCollect(); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, extra > 0 ? 8 : -1);
    EXPECT_EQ(gHeap.fullCount, fulls + (extra > 0 ? 1 : 0));
    EXPECT_FALSE(gHeap.collecting);
    EXPECT_TRUE(numberedIntact(roots, 0, young, 5000));
    EXPECT_TRUE(numberedIntact(roots, young, 5000, 0));
    if (extra > 0) {
      const PlacementRefusal r = lastPlacementRefusal();
      EXPECT_EQ(r.block, kWhole);
      EXPECT_LT(r.toRoom, kWhole);
      EXPECT_LT(r.oldRoom, kWhole);
      EXPECT_LT(r.largestRun, kWhole);
      // Counted on the heap as the error leaves it: what the other half, the
      // room above the cursor and the runs hold is one block short of the
      // young blocks, all still unmoved.
      size_t holds = (gHeap.toLimit - gHeap.toCursor) / kWhole + (gHeap.oldLimit - gHeap.oldCursor) / kWhole;
      for (const auto& [size, at] : freeRuns()) holds += size / kWhole;
      const size_t unmoved = std::count_if(roots.blocks.begin(), roots.blocks.end(), [](void* b) { return isYoung(b); });
      EXPECT_EQ(unmoved, holds + 1);
    } else {
      EXPECT_EQ(gHeap.nurseryCursor, gHeap.nurseryStart);
    }
    expectSound();
  }
}

// Fills the old space with `runs` live blocks of 64 bytes, each followed by a dead one
// of `dead` bytes, and the rest of it with live blocks, then collects: what the old
// space has free is then `runs` runs of the dead blocks' size, and nothing above its
// cursor.
// Live blocks for the rest of the old space, to its last byte.
void fillOldSpace(Roots& roots) {
  while (gHeap.oldLimit - gHeap.oldCursor > (2 << 20)) roots.blocks.push_back(gcTryAllocOld(1 << 20));
  roots.blocks.push_back(gcTryAllocOld(gHeap.oldLimit - gHeap.oldCursor - sizeof(BlockHeader)));
}

void oldSpaceOfRuns(Roots& roots, int runs, size_t dead) {
  for (int i = 0; i < runs; ++i) {
    roots.blocks.push_back(gcTryAllocOld(64));
    ASSERT_NE(gcTryAllocOld(dead), nullptr);
  }
  fillOldSpace(roots);
  fullCollect();
  ASSERT_EQ(freeRuns().size(), static_cast<size_t>(runs));
}

TEST_F(Heap, BlocksThatRunsHoldGoToTheRunsWhenTheHalfIsWantedForOneNoRunHolds) {
  // A survivor half of 7,281 blocks of 144 bytes, which fill the other half
  // to its last 112 bytes, and an old space of live blocks with as many runs
  // of 160 bytes and no room above its cursor. A nursery block of 8 KB met
  // after them finds no place when they take the half first, and a full
  // collection frees nothing (the old blocks live); placed the largest
  // first, it takes the half and they the runs, with no full collection and
  // no error.
  setGcStress(false);
  constexpr int kBlocks = static_cast<int>(kSurvivorHalfSize / (sizeof(BlockHeader) + 128));
  addNumbered(roots, kBlocks, 0);
  minorCollect();
  ASSERT_NO_FATAL_FAILURE(oldSpaceOfRuns(roots, kBlocks, 144));  // runs of 160 bytes
  char* large = static_cast<char*>(gcAllocYoung(8000));
  std::memset(large, 'L', 8000);
  roots.blocks.push_back(large);
  const uint32_t fulls = gHeap.fullCount;
  ::testing::internal::CaptureStdout();
  const int32_t code = errorCodeOf([] { minorCollect(); });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(gHeap.fullCount, fulls);
  EXPECT_TRUE(numberedIntact(roots, 0, kBlocks, 0));
  large = static_cast<char*>(roots.blocks.back());
  EXPECT_TRUE(isYoung(large));
  EXPECT_EQ(large[0], 'L');
  EXPECT_EQ(large[7999], 'L');
  EXPECT_GE(std::count_if(roots.blocks.begin(), roots.blocks.begin() + kBlocks, [](void* b) { return !isYoung(b); }),
            kBlocks - static_cast<int>((kSurvivorHalfSize - 8016) / (sizeof(BlockHeader) + 128)));
  expectSound();
}

// Young blocks of `payload` bytes carrying their index in every word.
void addSized(Roots& roots, int count, size_t payload, int first) {
  for (int i = 0; i < count; ++i) {
    auto* b = static_cast<int32_t*>(gcAllocYoung(payload));
    std::fill(b, b + payload / 4, first + i);
    roots.blocks.push_back(b);
  }
}

bool sizedIntact(const Roots& roots, size_t from, int count, size_t payload, int first) {
  for (int i = 0; i < count; ++i) {
    const auto* b = static_cast<const int32_t*>(roots.blocks[from + i]);
    if (std::any_of(b, b + payload / 4, [&](int32_t v) { return v != first + i; })) return false;
  }
  return true;
}

TEST_F(Heap, YoungBlocksThatFitOnlyPackedAreStillPlaced) {
  // A survivor half of 7,281 blocks of 144 bytes, which fill the other half
  // to its last 112 bytes; an old space of live blocks with 1,000 runs of 192
  // bytes between them and no room above its cursor. The nursery holds 1,000
  // blocks of 48 bytes (and up to three more), met first, then 1,000 of 144:
  // a large and a small one fill a run. Placed in the order the copy meets
  // them, each in the smallest run that holds it, the small blocks take a
  // quarter of the runs, and the large ones left over find no place;
  // packed, the largest first, they all fit, two more small ones in the
  // half's last 112 bytes, and only a third more raises system error 8, with
  // every block where it was.
  constexpr int kBlocks = static_cast<int>(kSurvivorHalfSize / (sizeof(BlockHeader) + 128));
  constexpr int kRuns = 1000;
  for (int extra : {0, 2, 3}) {
    SCOPED_TRACE(extra);
    kvtest::startOver(roots);
    setGcStress(false);
    addNumbered(roots, kBlocks, 0);
    minorCollect();
    ASSERT_NO_FATAL_FAILURE(oldSpaceOfRuns(roots, kRuns, 176));  // runs of 192 bytes
    const size_t young = roots.blocks.size();
    addSized(roots, kRuns + extra, 32, 100000);
    addSized(roots, kRuns, 128, 200000);
    // The nursery's blocks first, so the collection meets them first.
    std::rotate(roots.blocks.begin(), roots.blocks.begin() + young, roots.blocks.end());
    setWarningLimit(1 << 30, kWarnEmergentEvac);
    ::testing::internal::CaptureStdout();
    const int32_t code = errorCodeOf([] { minorCollect(); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, extra > 2 ? 8 : -1);
    EXPECT_FALSE(gHeap.collecting);
    EXPECT_TRUE(sizedIntact(roots, 0, kRuns + extra, 32, 100000));
    EXPECT_TRUE(sizedIntact(roots, kRuns + extra, kRuns, 128, 200000));
    EXPECT_TRUE(numberedIntact(roots, 2 * kRuns + extra, kBlocks, 0));
    if (extra <= 2) {
      EXPECT_EQ(gHeap.nurseryCursor, gHeap.nurseryStart);
      EXPECT_TRUE(freeRuns().empty());
    }
    expectSound();
  }
}

TEST_F(Heap, RunsOfDeadOwnersAreRefilledByBlocksOfTheirOwnSizeAfterAFullCollection) {
  // A game near the heap's capacity makes its owners again: 400 owners of 144
  // bytes die in a full old space and leave runs of their size between live
  // blocks, while kept blocks of 128 bytes past their promotion age wait in
  // the survivor half for a run, and 400 new owners of 144 bytes lie in the
  // nursery. Met in the copy's order, the kept blocks would take the runs and
  // lose 16 bytes of each; placed largest first, the new owners fill the runs
  // exactly and the kept blocks keep their half. Three remakes lose nothing,
  // with 400 kept blocks and with 7,000, which the old space's refusal makes
  // a stretch tenured in place that goes back when the owners are made again.
  constexpr int kSets = 400;
  for (int keptCount : {400, 7000}) {
    SCOPED_TRACE(keptCount);
    kvtest::startOver(roots);
    setGcStress(false);
    for (int i = 0; i < keptCount; ++i) {  // kept, never dropped: blocks of exactly 112 bytes of payload
      auto* b = static_cast<int32_t*>(gcAllocYoungExact(112));
      std::fill(b, b + 112 / 4, i);
      roots.blocks.push_back(b);
    }
    std::vector<void*> owners;
    for (int i = 0; i < kSets; ++i) {
      roots.blocks.push_back(gcTryAllocOld(64));
      owners.push_back(gcTryAllocOld(128));
      ASSERT_NE(owners.back(), nullptr);
    }
    fillOldSpace(roots);
    const size_t lived = roots.blocks.size();
    roots.blocks.insert(roots.blocks.end(), owners.begin(), owners.end());
    for (int i = 0; i <= kPromotionAge + 1; ++i) minorCollect();
    ASSERT_TRUE(isYoung(roots.blocks[0]));
    ASSERT_GE(headerOf(roots.blocks[0])->age, kPromotionAge);
    ASSERT_EQ(gHeap.tenuredEnd != gHeap.tenuredStart, keptCount > kSets);
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      roots.blocks.resize(lived);  // the owners die
      fullCollect();
      ASSERT_EQ(freeRuns().size(), static_cast<size_t>(kSets));
      addSized(roots, kSets, 128, round * 1000);
      minorCollect();
      EXPECT_TRUE(freeRuns().empty());
      EXPECT_TRUE(sizedIntact(roots, 0, keptCount, 112, 0));
      EXPECT_TRUE(sizedIntact(roots, lived, kSets, 128, round * 1000));
      int tailed = 0, young = 0;
      for (int i = 0; i < keptCount; ++i) tailed += blockPayloadSize(roots.blocks[i]) != 112u;
      for (int i = 0; i < kSets; ++i) young += isYoung(roots.blocks[lived + i]);
      EXPECT_EQ(tailed, 0);
      EXPECT_EQ(young, 0);
    }
    expectSound();
  }
}

TEST_F(Heap, AppendText) {
  std::string big(8000, 'a'), tail(500, 'b');
  char* left = stringToHeapText(big.c_str());
  EXPECT_EQ(appendText(left, tail.c_str()), left);
  EXPECT_EQ(strlen(left), 8000u);

  char* room = stringToHeapText("abc");  // a 32-byte block
  EXPECT_EQ(appendText(room, "def"), room);
  EXPECT_STREQ(room, "abcdef");
  roots.blocks.push_back(room);  // kept, so the bigger copy cannot take its place
  char* moved = appendText(room, "0123456789012345678901234567890123456789");
  room = static_cast<char*>(roots.blocks.back());
  EXPECT_NE(moved, room);
  EXPECT_STREQ(moved, "abcdef0123456789012345678901234567890123456789");
  char constant[] = "const";
  char* copy = appendText(constant, "ant");
  EXPECT_NE(copy, constant);
  EXPECT_STREQ(copy, "constant");
  EXPECT_STREQ(constant, "const");
}

TEST_F(Heap, AppendTextStagesTextsAcrossACollection) {
  char* left = stringToHeapText("left ");
  while (gHeap.nurseryLimit - gHeap.nurseryCursor >= static_cast<ptrdiff_t>(nurseryNeed(128)))
    gcAllocYoung(8);
  uint32_t before = gHeap.minorCount;
  char* joined = appendText(left, "and a right part that does not fit in place");
  EXPECT_EQ(gHeap.minorCount, before + 1);
  EXPECT_STREQ(joined, "left and a right part that does not fit in place");
}

TEST_F(Heap, VerifierCatchesBadReferences) {
  char* text = stringToHeapText("some text here");
  roots.blocks.push_back(text);
  expectSound();

  roots.blocks.push_back(text + 8);
  EXPECT_NE(verifyHeap().find("middle of a block"), std::string::npos);
  roots.blocks.pop_back();

  char* dead = static_cast<char*>(gcAllocOld(64));
  roots.blocks.push_back(gcAllocOld(64));
  fullCollect();
  roots.blocks.push_back(dead);
  EXPECT_NE(verifyHeap().find("free run"), std::string::npos);
  roots.blocks.pop_back();

  roots.blocks.push_back(gHeap.toStart + sizeof(BlockHeader));
  EXPECT_NE(verifyHeap().find("emptied survivor half"), std::string::npos);
  roots.blocks.pop_back();
  expectSound();

  // The free-run map against the old space: a run taken as a block behind
  // the map's back, and a run cut in two that the map still has whole.
  ASSERT_EQ(freeRuns().size(), 1u);
  auto* run = reinterpret_cast<BlockHeader*>(heapAt(freeRuns()[0].second));
  const BlockHeader whole = *run;
  run->marker = kBlockMarker;
  EXPECT_NE(verifyHeap().find("free-run map differs"), std::string::npos);
  *run = whole;
  expectSound();
  auto* cut = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(run) + 40);
  cut->marker = kFreeRunMarker;
  cut->end = run->end;
  run->end = heapOffset(cut);
  EXPECT_NE(verifyHeap().find("free-run map differs"), std::string::npos);
  *run = whole;
  expectSound();
}

}  // namespace
