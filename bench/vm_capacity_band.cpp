// A game keeping N small objects alive near the heap's capacity while it
// throws 150,000 away each frame, for N from 76,000 (the old space holds the
// kept objects with room to spare) into the band where part of them has to
// live on in the survivor halves. Each N runs under the heap's rules, under
// them with nothing tenured in place (the kept objects the old space cannot
// take copied between the halves at every minor collection), and under the
// rule the heap kept before (a full collection before every minor one while
// the old space has fewer free bytes than the survivor half in use), in turns
// with the others; the processor time per frame of its fastest and middle
// run is printed with the collections the frames made, the ratio of the
// middle run to the 76,000-object one under the same rules, and the bytes
// tenured in place after the frames.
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
constexpr int kFrames = 60;
constexpr int kCounts[] = {70000, 76000, 80000, 82000, 84000, 87000};
constexpr int kAnchor = 76000;

// The first tick builds the kept objects; every later one is a frame.
std::string game(int count) {
  return "var N = " + std::to_string(count) +
         ", keep = [], i, r, t;\n"
         "for (i = 0; i < N; i++) keep.push({x: i, y: i});\n"
         "wait;\n"
         "for (r = 0; r < " +
         std::to_string(kFrames) +
         "; r++) {\n"
         "  for (i = 0; i < 150000; i++) t = {a: i, b: r};\n"
         "  wait;\n"
         "}\n"
         "if (keep.length != N || keep[N - 1].y != N - 1) console.log(\"lost objects\");\n";
}

struct Rules {
  const char* title;
  kv::FullBeforeMinor full;
  bool tenure;
};
constexpr Rules kRules[] = {
    {"the heap's rules", kv::FullBeforeMinor::WhenPromotionFails, true},
    {"nothing tenured in place", kv::FullBeforeMinor::WhenPromotionFails, false},
    {"full while free old bytes are fewer than the survivor half's", kv::FullBeforeMinor::WhenSurvivorsExceedFree, false},
};

struct Band {
  int count;
  const Rules* rule;
  std::string path;
  std::vector<double> seconds;  // per frame
  uint32_t minors = 0, fulls = 0;
  size_t tenured = 0;  // bytes tenured in place in a survivor half after the frames
};

// Runs the game's frames; false when it did not run.
bool runOnce(Band& band) {
  kv::KVContext* ctx = benchgame::startGame(band.path);
  if (!ctx) return false;
  kv::gHeap.fullBeforeMinor = band.rule->full;
  kv::gHeap.tenureInPlace = band.rule->tenure;
  bool ran = true;
  try {
    kv::Scheduler::tick();
    const uint32_t minors = kv::gHeap.minorCount, fulls = kv::gHeap.fullCount;
    const double start = benchgame::processorSeconds();
    for (int frame = 0; frame < kFrames; ++frame) kv::Scheduler::tick();
    band.seconds.push_back((benchgame::processorSeconds() - start) / kFrames);
    band.minors = kv::gHeap.minorCount - minors;
    band.fulls = kv::gHeap.fullCount - fulls;
    band.tenured = kv::gHeap.tenuredEnd - kv::gHeap.tenuredStart;
  } catch (const kv::RuntimeError& e) {
    std::fprintf(stderr, "runtime error %d with %d objects\n", e.code, band.count);
    ran = false;
  }
  benchgame::endGame(ctx);
  return ran;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kv-capacity-band-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::string folder = tmpl;
  std::vector<Band> bands;
  for (const Rules& rule : kRules)
    for (int count : kCounts) {
      Band band{count, &rule, folder + "/band" + std::to_string(count) + ".kvj", {}};
      std::ofstream(band.path, std::ios::binary) << game(count);
      bands.push_back(band);
    }
  kv::initGcHeap();
  if (!kv::openLogFile((folder + "/kvlog.txt").c_str())) return 2;
  int failures = 0;
  for (int turn = 0; turn < kTurns; ++turn)
    for (Band& band : bands) failures += !runOnce(band);
  if (failures) return 1;
  for (const Rules& rules : kRules) {
    const Rules* rule = &rules;
    std::printf("%s\n", rule->title);
    std::printf("  %-26s %12s %12s %7s %6s %9s %12s\n", "kept objects, 150,000 made", "fastest ms", "middle ms", "minor",
                "full", "to 76,000", "tenured KB");
    double anchor = 0;
    for (Band& band : bands) {
      std::sort(band.seconds.begin(), band.seconds.end());
      if (band.rule == rule && band.count == kAnchor) anchor = band.seconds[band.seconds.size() / 2];
    }
    for (Band& band : bands) {
      if (band.rule != rule) continue;
      const double middle = band.seconds[band.seconds.size() / 2];
      std::printf("  %-26d %12.3f %12.3f %7u %6u %9.2f %12zu\n", band.count, 1e3 * band.seconds.front(), 1e3 * middle,
                  band.minors, band.fulls, middle / anchor, band.tenured >> 10);
    }
  }
  std::printf("(per frame, over %d frames; minor and full collections of those frames)\n", kFrames);
  kv::initGcHeap();
  kv::closeLogFile();
  std::remove((folder + "/kvlog.txt").c_str());
  for (int count : kCounts) std::remove((folder + "/band" + std::to_string(count) + ".kvj").c_str());
  rmdir(folder.c_str());
  return 0;
}
