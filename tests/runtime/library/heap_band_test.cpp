// A game near the heap's capacity, swept across the band of kept-object
// counts in small steps so that a count where the heap stops with the
// allocation error cannot hide between two tried ones. It keeps small
// objects and sets of owners of every kind (an array, a closure of two
// captured values, a suspended generator holding an object, an Int32Array
// over an ArrayBuffer), random generators and sprites, throws 150,000
// objects away each frame and makes half its owners again twice; every
// count ends with every value intact. The largest count is where the old
// space and a survivor half together still hold what the game keeps.
// tools/heap_band/run.sh runs the same game through the program, for a
// sweep beside an earlier build. A sample of the corpus of game shapes that
// tools/heap_band/sweep.py sweeps (other kept data and owners, discard rates
// and remake frames) runs too, each at the largest count an earlier build
// ended intact with.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/vm/heap.h"
#include "runtime/vm/scheduler.h"
#include "tests/runtime/library/script_fixture.h"

namespace kvtest {
namespace {


constexpr int kFrames = 80;
constexpr int kRemakeFirst = 45;
constexpr int kRemakeSecond = 70;

// The first tick builds what the game keeps; frame r is tick r + 1. Half
// the owners are made again in a tick of their own, with no garbage, so
// that a run under the stress switch can collect at every allocation there.
std::string game(int kept) {
  return "var N = " + std::to_string(kept) + ", SETS = 2000, FRAMES = " + std::to_string(kFrames) +
         ";\n"
         R"(var layer = new Layer(), sheet = new Picture(16, 16);
var keep = [], arrays = new Array(SETS), closures = new Array(SETS), gens = new Array(SETS), views = new Array(SETS);
var randoms = new Array(40), sprites = new Array(40), generation = new Array(SETS), i, r, t;
function *held(k) { var o = {k: k, w: k * 3}; yield o.k; yield o.w; }
function closureOf(a, b) { return function () { return a * 1000 + b; }; }
function makeSet(k, gen) {
  arrays[k] = [k, k + 1, {v: k}];
  closures[k] = closureOf(k, gen);
  var g = held(k);
  g.next();
  gens[k] = g;
  var v = new Int32Array(new ArrayBuffer(64), 16);
  v[0] = k; v[15] = gen;
  views[k] = v;
  generation[k] = gen;
}
for (i = 0; i < N; i++) keep.push({x: i, y: N - i});
for (i = 0; i < SETS; i++) makeSet(i, 0);
var seed = new Int32Array(new ArrayBuffer(40), 10);
for (i = 0; i < 40; i++) {
  seed[0] = 1000 + i;
  randoms[i] = new RandomGenerator(seed);
  sprites[i] = new Sprite(sheet, 0, 0, 4, 4, 2, 2);
  enlayer(sprites[i], layer);
}
wait;
for (r = 0; r < FRAMES; r++) {
  for (i = 0; i < 150000; i++) t = {a: i, b: r};
  for (i = 0; i < 40; i++) { sprites[i].x = randoms[i].randomInt(0, 600); sprites[i].y = randoms[i].randomInt(0, 440); }
  if (r == )" + std::to_string(kRemakeFirst) +
         " || r == " + std::to_string(kRemakeSecond) + R"() { wait; for (i = 0; i < SETS; i += 2) makeSet(i, r); }
  wait;
}
var bad = 0, g;
for (i = 0; i < N; i++) if (keep[i].x != i || keep[i].y != N - i) bad++;
for (i = 0; i < SETS; i++) {
  if (arrays[i].length != 3 || arrays[i][0] != i || arrays[i][2].v != i) bad++;
  if (closures[i]() != i * 1000 + generation[i]) bad++;
  if (views[i][0] != i || views[i][15] != generation[i]) bad++;
  g = gens[i].next();
  if (g.done || g.value != i * 3) bad++;
}
console.log("lost " @ bad);
)";
}

// The tick in which half the owners are made again the second time (see game).
bool remakeTick(long tick) { return tick == kRemakeSecond + 3; }

bool stressRun() {
  const char* v = std::getenv("HALVORINE_GC_STRESS");
  return v && *v && std::strcmp(v, "0") != 0;
}

// The address checker sees nothing inside the collected heap, which is one
// mapping of its own, so its build runs a lighter band: every third count and
// not the stress switch, which the ordinary build runs.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressChecking = true;
#else
constexpr bool kAddressChecking = false;
#endif

// Plainly every count from 56,000 to the top in steps of 800, and the last
// thousand below the top, where the old space fills, in steps of 100. The
// top is where the old space and a survivor half together still hold what
// the game keeps.
constexpr int kTop = 66400;
std::vector<int> keptCounts() {
  std::vector<int> counts;
  for (int n = 56000; n < kTop - 1000; n += 800) counts.push_back(n);
  for (int n = kTop - 1000; n <= kTop; n += 100) counts.push_back(n);
  return counts;
}

// Parameterised on the stress switch and the kept count. The stress switch
// is on only in the tick that makes owners again the second time: a
// collection at every allocation of the frames' garbage would take hours.
class HeapBandGame : public ScriptRunTest {
 protected:
  std::vector<std::string> runGame(int kept, bool stressRemakes) { return runText(game(kept), stressRemakes); }

  std::vector<std::string> runText(const std::string& text, bool stressRemakes) {
    std::string path = dir_ + "/main.kvj";
    std::ofstream(path, std::ios::binary) << text;
    kv::resetCompilerState();
    kv::compileSourceFile(path.c_str(), true);
    const kv::CompileResults& r = kv::compileResults();
    if (!r.program) return {"no program"};
    kv::setGcStress(false);
    kv::setupMainProgram(ctx_, &r.program->body, r.builtinCount, r.globalCount);
    kv::Scheduler::addThread(ctx_);
    const size_t first = logLines().size();
    std::vector<std::string> out;
    try {
      for (long tick = 0; tick < kFrames + 4 && kv::gMainProgramRunning; ++tick) {
        kv::setGcStress(stressRemakes && remakeTick(tick));
        kv::Scheduler::tick();
      }
    } catch (const kv::RuntimeError& e) {
      out.push_back("error " + std::to_string(e.code));
    }
    kv::setGcStress(false);
    std::vector<std::string> all = logLines();
    for (size_t i = first; i < all.size(); ++i)
      if (all[i].rfind("lost ", 0) == 0 || all[i].rfind("kept ", 0) == 0 || all[i].find("ERROR") != std::string::npos)
        out.push_back(all[i]);
    return out;
  }
};

class HeapBandSweep : public HeapBandGame, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(HeapBandSweep, KeptCountEndsWithEveryValueIntact) {
  const auto [stress, kept] = GetParam();
  // Under the stress switch (on while the owners are made again the second
  // time, about 12,000 collections, each walking every kept object) one count
  // 300 below the top, where a collection at every allocation still leaves
  // room; a collector-stress run checks every collection of the plain runs
  // instead, and of those every other count.
  if (stress && (kept != kTop - 300 || stressRun() || kAddressChecking))
    GTEST_SKIP() << "the stress switch takes one count near the top, in the ordinary build";
  const std::vector<int> counts = keptCounts();
  const auto index = std::find(counts.begin(), counts.end(), kept) - counts.begin();
  if (!stress && (stressRun() || kAddressChecking) && (counts.size() - 1 - index) % 3 != 0)
    GTEST_SKIP() << "a collector-stress run and the address-checking build take every third count";
  std::vector<std::string> out = runGame(kept, stress);
  EXPECT_EQ(out, std::vector<std::string>{"lost 0"});
  EXPECT_FALSE(kv::gHeap.collecting);
  EXPECT_EQ(kv::verifyHeap(), "");
}

INSTANTIATE_TEST_SUITE_P(Band, HeapBandSweep, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(keptCounts())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "stress_" : "plain_") +
                                  std::to_string(std::get<1>(info.param));
                         });

// The sample of the corpus: tests/runtime/library/heap_band_corpus holds the
// games (made by tools/heap_band/shapes.py sample) and the count each runs at.
std::string corpusDir() { return std::string(HALVORINE_SOURCE_DIR) + "/tests/runtime/library/heap_band_corpus"; }

std::vector<std::pair<std::string, int>> corpusSample() {
  std::vector<std::pair<std::string, int>> sample;
  std::ifstream in(corpusDir() + "/counts.txt");
  std::string name;
  int kept;
  while (in >> name >> kept) sample.emplace_back(name, kept);
  return sample;
}

class HeapBandCorpus : public HeapBandGame, public ::testing::WithParamInterface<std::pair<std::string, int>> {};

TEST_P(HeapBandCorpus, ShapeEndsWithEveryValueIntact) {
  const auto& [name, kept] = GetParam();
  if ((stressRun() || kAddressChecking) && name != corpusSample().front().first)
    GTEST_SKIP() << "a collector-stress run and the address-checking build take the first shape";
  std::ifstream in(corpusDir() + "/" + name + ".kvj", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string game = text.str();
  ASSERT_FALSE(game.empty());
  for (size_t at = game.find("@N@"); at != std::string::npos; at = game.find("@N@", at))
    game.replace(at, 3, std::to_string(kept));
  std::vector<std::string> out = runText(game, false);
  ASSERT_EQ(out.size(), 1u) << (out.empty() ? "no result" : out.back());
  EXPECT_NE(out[0].find("every value intact"), std::string::npos) << out[0];
  EXPECT_FALSE(kv::gHeap.collecting);
  EXPECT_EQ(kv::verifyHeap(), "");
}

INSTANTIATE_TEST_SUITE_P(Corpus, HeapBandCorpus, ::testing::ValuesIn(corpusSample()), [](const auto& info) {
  std::string name = info.param.first + "_" + std::to_string(info.param.second);
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
}  // namespace kvtest
