// The class census of a collection: 20,000 live classes of script
// constructors, each with an instance, beside 40,000 objects of a built-in
// class, with class ids consecutive (1), spaced by powers of two (2, 1024,
// 65536) or drawn at random (0). A full collection notes every object's class;
// the census alone is the notes and the settling after them. Every spacing
// should cost what consecutive ids cost.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "runtime/vm/atoms.h"
#include "runtime/vm/errors.h"
#include "runtime/vm/heap.h"
#include "tests/runtime/vm/test_objects.h"

using namespace kv;
using kvtest::Roots;
using kvtest::TestNode;

namespace {

constexpr size_t kLiveClasses = 20000;
constexpr int kBuiltinPerClass = 2;
constexpr int32_t kBuiltinClass = 12;  // never tracked

std::vector<int32_t> classIds(int32_t spacing) {
  std::vector<int32_t> ids;
  if (spacing == 0) {
    std::mt19937 random(121);
    std::uniform_int_distribution<int32_t> pick(1024, INT32_MAX);
    std::set<int32_t> seen;
    while (ids.size() < kLiveClasses)
      if (int32_t id = pick(random); seen.insert(id).second) ids.push_back(id);
  } else {
    for (size_t k = 0; k < kLiveClasses; ++k) ids.push_back(1024 + static_cast<int32_t>(k) * spacing);
  }
  return ids;
}

void trackAll(const std::vector<int32_t>& ids) {
  initAtomTables();
  for (int32_t id : ids) trackClassSlots(id);
}

// The classes of the objects in the order a collection meets them: each
// script class's instance, then two built-in objects.
std::vector<int32_t> objectClasses(const std::vector<int32_t>& ids) {
  std::vector<int32_t> classes;
  for (int32_t id : ids) {
    classes.push_back(id);
    for (int i = 0; i < kBuiltinPerClass; ++i) classes.push_back(kBuiltinClass);
  }
  return classes;
}

void BM_ClassCensusFullCollect(benchmark::State& state) {
  Roots roots;
  kvtest::startOver(roots);
  setWarningLimit(0, -1);
  const std::vector<int32_t> ids = classIds(static_cast<int32_t>(state.range(0)));
  trackAll(ids);
  const std::vector<int32_t> classes = objectClasses(ids);
  roots.objects.assign(1, nullptr);
  for (int32_t classId : classes) {
    auto* node = new (gcAllocOld(sizeof(TestNode))) TestNode();
    node->classId = classId;
    node->links[0] = roots.objects[0];
    roots.objects[0] = node;
  }
  for (auto _ : state) {
    state.PauseTiming();
    minorCollect();  // a full collection runs at most once between two minor ones
    state.ResumeTiming();
    fullCollect();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(classes.size()));
  roots.objects.clear();
  initGcHeap();
}
BENCHMARK(BM_ClassCensusFullCollect)->Arg(1)->Arg(2)->Arg(1024)->Arg(65536)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ClassCensusNotes(benchmark::State& state) {
  const std::vector<int32_t> ids = classIds(static_cast<int32_t>(state.range(0)));
  trackAll(ids);
  const std::vector<int32_t> classes = objectClasses(ids);
  for (auto _ : state) {
    beginClassCensus();
    for (int32_t classId : classes) noteInstanceOf(classId);
    settleOrphanClasses();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(classes.size()));
  initAtomTables();
}
BENCHMARK(BM_ClassCensusNotes)->Arg(1)->Arg(2)->Arg(1024)->Arg(65536)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
