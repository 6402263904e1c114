// The heap verifier: a read-only walk of every area and of every reference
// reachable from the roots. Tests, the fuzzer and the stress switch's users
// run it after collections to catch a corrupted heap where it starts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/vm/heap.h"
#include "runtime/vm/object.h"

// The verifier checks the heap; it does not steer a fuzzer. Its loops over
// every block and reference are left out of the coverage a fuzzing build
// counts, which made a check of a heap of many blocks cost several times its
// work there.
#if defined(__clang__)
#define KV_VERIFIER_CODE __attribute__((no_sanitize("coverage")))
#else
#define KV_VERIFIER_CODE
#endif

namespace kv {
namespace {

// One bit for each 8 bytes of the heap, where blocks and payloads start: a
// look-up per reference costs the same however many blocks the heap holds,
// so a heap full of small blocks is checked in time after every collection.
// The words are kept from one check to the next; only those set are cleared.
struct HeapBits {
  std::vector<uint64_t> words = std::vector<uint64_t>(kHeapSize / 8 / 64);
  std::vector<uint32_t> touched;
  KV_VERIFIER_CODE static size_t bit(const void* p) { return heapOffset(p) / 8; }
  KV_VERIFIER_CODE bool test(const void* p) const { return words[bit(p) / 64] >> (bit(p) % 64) & 1; }
  KV_VERIFIER_CODE void set(const void* p) {
    uint64_t& w = words[bit(p) / 64];
    if (w == 0) touched.push_back(static_cast<uint32_t>(bit(p) / 64));
    w |= uint64_t{1} << (bit(p) % 64);
  }
  KV_VERIFIER_CODE void clear() {
    for (uint32_t i : touched) words[i] = 0;
    touched.clear();
  }
};
HeapBits gStartBits, gSeenBits, gRunBits, gEnteredBits;
std::vector<std::pair<const char*, const char*>> gWalkedRuns;

struct Verifier {
  HeapBits& starts = gStartBits;  // payload of every live block
  // The old space's free runs as the walk finds them, in address order; the
  // vector is kept from one check to the next, so that a heap of many runs
  // allocates nothing anew.
  std::vector<std::pair<const char*, const char*>>& runs = gWalkedRuns;
  HeapBits& seen = gSeenBits;
  std::string fault;

  Verifier() {
    starts.clear();
    seen.clear();
    runs.clear();
  }

  void fail(const std::string& what, const void* at) {
    if (!fault.empty()) return;
    char buf[48];
    std::snprintf(buf, sizeof buf, " at heap offset 0x%zx", heapOffset(at));
    fault = what + buf;
  }

  KV_VERIFIER_CODE void walk(const char* area, char* start, char* cursor, bool freeRunsAllowed) {
    char* p = start;
    while (p < cursor && fault.empty()) {
      BlockHeader* h = reinterpret_cast<BlockHeader*>(p);
      char* end = heapAt(h->end);
      if (h->end == 0 || end < p + sizeof(BlockHeader) || end > cursor) {
        fail(std::string("block end outside the ") + area, p);
        return;
      }
      if (h->marker == kBlockMarker) starts.set(p + sizeof(BlockHeader));
      else if (h->marker == kFreeRunMarker && freeRunsAllowed) runs.emplace_back(p, end);
      else fail(std::string("bad block marker in the ") + area, p);
      p = end;
    }
  }

  // Every entry of the free-run map must be a run the walk found, entered
  // once: with as many entries as runs, the two are then the same. Checked
  // by bits, not by sorting the map, as a heap of many runs is checked
  // after every collection.
  KV_VERIFIER_CODE void checkFreeRunMap() {
    HeapBits& walked = gRunBits;
    HeapBits& entered = gEnteredBits;
    walked.clear();
    entered.clear();
    for (const auto& [start, end] : runs) walked.set(start);
    size_t count = 0;
    for (auto [size, start] : freeRuns()) {
      const char* p = heapAt(start);
      ++count;
      if (!walked.test(p)) return fail("free-run map differs from the old space", p);
      if (entered.test(p)) return fail("a free run entered twice", p);
      entered.set(p);
      if (heapAt(reinterpret_cast<const BlockHeader*>(p)->end) != p + size)
        return fail("free-run map differs from the old space", p);
    }
    if (count != runs.size()) fail("free-run map differs from the old space", gHeap.oldStart);
  }

  KV_VERIFIER_CODE bool visit(const void* payload) {
    const char* p = static_cast<const char*>(payload);
    bool live = (p >= gHeap.nurseryStart && p < gHeap.nurseryCursor) || (p >= gHeap.fromStart && p < gHeap.fromCursor) ||
                (p >= gHeap.tenuredStart && p < gHeap.tenuredEnd) ||
                (p >= gHeap.oldStart && p < gHeap.oldCursor) || (p >= gHeap.staticStart && p < gHeap.staticCursor);
    if (!live) {
      fail(p >= gHeap.toStart && p < gHeap.toLimit ? "reference into the emptied survivor half"
                                                   : "reference past an area's cursor",
           p);
      return false;
    }
    if (heapOffset(p) % 8 != 0 || !starts.test(p)) {
      auto inRun = std::find_if(runs.begin(), runs.end(), [p](auto& r) { return p >= r.first && p < r.second; });
      fail(inRun != runs.end() ? "reference into a free run" : "reference into the middle of a block", p);
      return false;
    }
    if (seen.test(p)) return false;
    seen.set(p);
    return true;
  }
};

Verifier* gVerifier = nullptr;

}  // namespace

KV_VERIFIER_CODE bool verifyVisit(const void* payload) { return gVerifier && gVerifier->visit(payload); }

std::string verifyHeap() {
  Verifier v;
  v.walk("nursery", gHeap.nurseryStart, gHeap.nurseryCursor, false);
  v.walk("survivor half", gHeap.fromStart, gHeap.fromCursor, false);
  v.walk("stretch tenured in place", gHeap.tenuredStart, gHeap.tenuredEnd, false);
  v.walk("old space", gHeap.oldStart, gHeap.oldCursor, true);
  v.walk("static area", gHeap.staticStart, gHeap.staticCursor, false);
  if (!v.fault.empty()) return v.fault;
  v.checkFreeRunMap();
  if (!v.fault.empty()) return v.fault;
  gVerifier = &v;
  gHeap.verifying = true;
  beginObjectMarking();
  try {
    visitAllRoots(true);
  } catch (...) {
    gHeap.verifying = false;
    gVerifier = nullptr;
    throw;
  }
  gHeap.verifying = false;
  gVerifier = nullptr;
  return v.fault;
}

}  // namespace kv
