// When a full collection comes before a minor one: a game keeping 60,000
// objects alive while it makes garbage, run under the heap's rule (a full
// collection only when a minor one cannot promote what survives) and under
// the two rules it kept before: the old space's free bytes against every
// young byte, and the same only when the old space took blocks since the
// last full collection. Each rule runs in turns with the others, and the
// processor time of its fastest and middle run is printed with the
// collections it made.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/script_game_start.h"

namespace {

constexpr int kTurns = 5;

// 60,000 two-member objects kept in an array, one replaced now and then;
// between the replacements, short-lived objects and texts. Ten ticks.
const char kGame[] =
    "var keep = new Array(60000), i, r, t, s = 0;\n"
    "for (i = 0; i < 60000; i++) keep[i] = {x: i, y: i};\n"
    "for (r = 0; r < 10; r++) {\n"
    "  for (i = 0; i < 200000; i++) {\n"
    "    t = {a: i, b: r, c: \"g\" @ (i % 10)};\n"
    "    s += t.a;\n"
    "    if (i % 50 == 0) keep[(i * 7 + r) % 60000] = {x: s, y: i};\n"
    "  }\n"
    "  wait;\n"
    "}\n"
    "if (keep.length != 60000) console.log(\"lost objects\");\n";

struct Rule {
  const char* name;
  kv::FullBeforeMinor rule;
  std::vector<double> seconds;
  uint32_t minors = 0, fulls = 0;
};

// Compiles and runs the game under the rule; false when it did not run.
bool runOnce(const std::string& path, Rule& rule) {
  kv::KVContext* ctx = benchgame::startGame(path);
  if (!ctx) return false;
  kv::gHeap.fullBeforeMinor = rule.rule;
  bool ran = true;
  const double start = benchgame::processorSeconds();
  try {
    for (int tick = 0; tick < 12; ++tick) kv::Scheduler::tick();
  } catch (const kv::RuntimeError& e) {
    std::fprintf(stderr, "runtime error %d under %s\n", e.code, rule.name);
    ran = false;
  }
  rule.seconds.push_back(benchgame::processorSeconds() - start);
  rule.minors = kv::gHeap.minorCount;
  rule.fulls = kv::gHeap.fullCount;
  benchgame::endGame(ctx);
  return ran;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv-full-trigger-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::string folder = tmpl, path = folder + "/main.kvj";
  std::ofstream(path, std::ios::binary) << kGame;
  kv::initGcHeap();
  if (!kv::openLogFile((folder + "/kvlog.txt").c_str())) return 2;
  Rule rules[] = {
      {"full when promotion fails (the heap's rule)", kv::FullBeforeMinor::WhenPromotionFails, {}},
      {"free bytes against young bytes, after growth", kv::FullBeforeMinor::WhenYoungExceedsFreeAfterGrowth, {}},
      {"free bytes against young bytes, always", kv::FullBeforeMinor::WhenYoungExceedsFree, {}},
  };
  int failures = 0;
  for (int turn = 0; turn < kTurns; ++turn)
    for (Rule& rule : rules) failures += !runOnce(path, rule);
  std::printf("%-46s %9s %9s %7s %6s\n", "60,000 live objects and garbage", "fastest s", "middle s", "minor", "full");
  for (Rule& rule : rules) {
    std::sort(rule.seconds.begin(), rule.seconds.end());
    std::printf("%-46s %9.3f %9.3f %7u %6u\n", rule.name, rule.seconds.front(), rule.seconds[rule.seconds.size() / 2],
                rule.minors, rule.fulls);
  }
  const double ours = rules[0].seconds[kTurns / 2], before = rules[1].seconds[kTurns / 2];
  std::printf("the heap's rule against the rule after growth (middle runs): %+.1f %%\n", 100 * (ours / before - 1));
  kv::initGcHeap();
  kv::closeLogFile();
  std::remove((folder + "/kvlog.txt").c_str());
  std::remove(path.c_str());
  rmdir(folder.c_str());
  return failures ? 1 : 0;
}
