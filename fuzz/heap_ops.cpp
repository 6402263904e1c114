// Input bytes drive allocations, links, dropped roots, collections, text
// concatenation, an old space filled with live blocks and emptied again and
// one whose free room no large block fits, on test objects; the heap verifier
// runs after every collection and after an allocation error, and every
// node's boxed serial is checked against its own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/vm/errors.h"
#include "runtime/vm/heap.h"
#include "tests/runtime/vm/test_objects.h"

using namespace kv;
using kvtest::OwnerNode;
using kvtest::Roots;
using kvtest::TestNode;

namespace {

constexpr size_t kSlots = 16;

// Old-space blocks kept apart from the nodes, so that the old space can be
// filled with live blocks and emptied again. They hold no references and a
// minor collection moves no old block, so only full collections (and the
// verifier, which visits as they do) visit them: tens of thousands of them
// would otherwise cost every collection of a stress run a walk of its own.
struct Filler {
  std::vector<void*> blocks;
  static void visit(bool full, void* data) {
    if (full)
      for (void* b : static_cast<Filler*>(data)->blocks) markBlock(b);
  }
  void attach() { registerRoot(RootRank::LibraryClasses, &Filler::visit, this); }
};

struct Run {
  Roots roots;
  Filler filler;
  int released = 0;
  int owners = 0;
  int64_t serial = 0;

  TestNode* node(uint8_t b) {
    return roots.objects.empty() ? nullptr : static_cast<TestNode*>(roots.objects[b % roots.objects.size()]);
  }

  void fail(const std::string& what) {
    std::fprintf(stderr, "heap_ops: %s\n", what.c_str());
    std::abort();
  }

  void check() {
    std::string fault = verifyHeap();
    if (!fault.empty()) fail(fault);
    for (KVobj* o : roots.objects) {
      auto* n = static_cast<TestNode*>(o);
      if (n->cell && (n->cell->tag != kInt || n->cell->i != static_cast<int32_t>(n->serial))) fail("serial lost");
    }
    if (released > owners) fail("owner released twice");
  }

  void add(uint8_t kind) {
    TestNode* n = kind & 1 ? newYoungObject<OwnerNode>(&released) : newYoungObject<TestNode>();
    if (kind & 1) {
      registerOwner(n);
      ++owners;
    }
    n->serial = ++serial;
    size_t slot = roots.objects.size() < kSlots ? roots.objects.size() : kind % kSlots;
    if (slot == roots.objects.size()) roots.objects.push_back(n);
    else roots.objects[slot] = n;
    Value* cell = newValueCellCopy(Value::makeInt(static_cast<int32_t>(serial)));
    static_cast<TestNode*>(roots.objects[slot])->cell = cell;
  }

  void step(uint8_t op, uint8_t a, uint8_t b) {
    switch (op % 10) {
      case 0: add(a); break;
      case 1:
        if (TestNode* n = node(a)) {
          std::string t(static_cast<size_t>(b) * 33 % 4000, static_cast<char>('a' + b % 26));
          char* text = stringToHeapText(t.c_str());
          if ((n = node(a))) n->text = text;
        }
        break;
      case 2:
        if (TestNode* n = node(a)) n->links[b & 1] = node(b >> 1);
        break;
      case 3:
        if (!roots.objects.empty()) roots.objects.erase(roots.objects.begin() + a % roots.objects.size());
        break;
      case 4:
        minorCollect();
        check();
        break;
      case 5:
        minorCollect();
        fullCollect();
        check();
        break;
      case 6:
        if (TestNode* n = node(a); n && n->text) {
          TestNode* m = node(b);
          std::string right = m && m->text ? m->text : "tail";
          char* joined = appendText(n->text, right.c_str());
          if ((n = node(a))) n->text = joined;
        }
        break;
      case 7: setGcStress(a & 1); break;
      case 8:
        // A rooted boxed value that refers to a node; the copy is rooted
        // while the cell is allocated.
        roots.cells.push_back(newValueCellCopy(Value::makeObject(node(a))));
        if (roots.cells.size() > kSlots) roots.cells.erase(roots.cells.begin());
        break;
      case 9:
        if (a >= 240) {
          // The old space full of live blocks: what survives long enough
          // stays in the survivor halves. Blocks of 512 bytes and more, then
          // small ones for the rest: an old space of 120,000 small blocks
          // made every check of a stress run cost a tenth of a second.
          while (void* p = gcTryAllocOld(size_t{512} << (b % 8))) filler.blocks.push_back(p);
          while (void* p = gcTryAllocOld(64)) filler.blocks.push_back(p);
          break;
        }
        if (a == 239) {
          filler.blocks.clear();
          break;
        }
        if (a == 238) {
          // Old-space room no large block fits: small live blocks between
          // dead ones of 464 bytes, swept, then room for b % 32 large blocks
          // that die. (Dead blocks of a few hundred bytes fill the old space
          // with a sixth of the blocks 64-byte ones take, and their runs hold
          // small blocks, never a large one.)
          const size_t large = sizeof(BlockHeader) + sizeClassOf(8000);
          while (gHeap.oldLimit - gHeap.oldCursor > static_cast<ptrdiff_t>((b % 32) * large)) {
            void* p = gcTryAllocOld(64);
            if (!p || !gcTryAllocOld(448)) break;
            filler.blocks.push_back(p);
          }
          minorCollect();
          fullCollect();
          while (gcTryAllocOld(sizeClassOf(8000))) {
          }
          check();
          break;
        }
        if (a == 237) {
          // The blocks rooted last are met first by the next collection.
          const size_t n = std::min<size_t>(b, roots.blocks.size());
          std::rotate(roots.blocks.begin(), roots.blocks.end() - n, roots.blocks.end());
          break;
        }
        for (int i = 0; i < a % 8; ++i) roots.blocks.push_back(gcAllocYoung(8000));
        if (roots.blocks.size() > 256) roots.blocks.erase(roots.blocks.begin(), roots.blocks.begin() + 64);
        break;
    }
    if (gHeap.stress) check();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Run* run = nullptr;
  Run* next = new Run;
  kvtest::startOver(next->roots);  // releases the previous run's owners while it still exists
  next->filler.attach();
  delete run;
  run = next;
  setWarningLimit(0, -1);
  try {
    for (size_t i = 0; i + 2 < size; i += 3) run->step(data[i], data[i + 1], data[i + 2]);
    setGcStress(false);
    minorCollect();
    fullCollect();
    run->check();
  } catch (const RuntimeError& e) {
    // Only an exhausted old space may end a run; it leaves the heap to be
    // started over, which the next input does.
    if (e.code != kErrInternalAlloc) run->fail("runtime error " + std::to_string(e.code));
    // Raised before anything moved: the heap is sound, every value intact.
    if (gHeap.collecting) run->fail("allocation error inside a collection");
    run->check();
  }
  return 0;
}
