// How long the library's shut-down takes with 90 loads on the loading workers: long
// sounds of every format (plain and IMA ADPCM WAVE, Ogg Vorbis, Opus, MP3, a WAVE with
// its pitch raised) and large pictures, started together, given a moment to get into
// their work, then the library ends. Prints each shut-down's time and their spread.
//
//   bench_loader_shutdown [runs (50)] [loads (90)] [settle ms (200)] [kinds (all): wave,mp3,...]
//
// It uses only the library's public functions, so the same file builds against an
// earlier commit for a side-by-side run.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "media/base/log.h"
#include "media/base/thread.h"
#include "media/file/async_load.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_load.h"
#include "media/graphics/graphics.h"
#include "media/sound/sound_handle.h"
#include "media/system/system.h"
#include "media/system/window.h"

namespace {

using namespace ZaDod;

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void put(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP of 4096 x 2048 (24 MiB of pixels).
void writeBmp(const std::string& path) {
  const int w = 4096, h = 2048, pitch = w * 3;
  std::vector<std::uint8_t> b{'B', 'M'};
  put(b, 54 + pitch * h, 4);
  put(b, 0, 4);
  put(b, 54, 4);
  put(b, 40, 4);
  put(b, w, 4);
  put(b, h, 4);
  put(b, 1, 2);
  put(b, 24, 2);
  for (int i = 0; i < 6; ++i) put(b, 0, 4);
  b.resize(b.size() + static_cast<std::size_t>(pitch) * h, 0x5A);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

struct Kind {
  const char* name;
  std::string path;
  bool graph;
  bool pitch;
};

// The sources, made once into a folder kept between runs of the program.
std::vector<Kind> makeSources(const std::string& dir) {
  shell("mkdir -p " + dir);
  auto have = [&](const char* name) { return access((dir + "/" + name).c_str(), R_OK) == 0; };
  auto tool = [](const char* t) { return shell(std::string("command -v ") + t + " >/dev/null 2>&1"); };
  // 170 s stays a memory sound (longer ones stream).
  const std::string src = dir + "/src.wav";
  if (!have("src.wav")) shell("sox -n -r 44100 -c 2 -b 16 " + src + " synth 170 sine 440 sine 660 vol 0.6");
  std::vector<Kind> kinds;
  kinds.push_back({"wave", src, false, false});
  kinds.push_back({"pitch", src, false, true});
  if (!have("ima.wav")) shell("sox " + src + " -e ima-adpcm " + dir + "/ima.wav");
  if (have("ima.wav")) kinds.push_back({"ima_adpcm", dir + "/ima.wav", false, false});
  if (tool("oggenc") && !have("a.ogg")) shell("oggenc -Q -o " + dir + "/a.ogg " + src);
  if (have("a.ogg")) kinds.push_back({"vorbis", dir + "/a.ogg", false, false});
  if (tool("opusenc") && !have("a.opus")) shell("opusenc --quiet " + src + " " + dir + "/a.opus");
  if (have("a.opus")) kinds.push_back({"opus", dir + "/a.opus", false, false});
  if (tool("lame") && !have("a.mp3")) shell("lame --quiet -b 128 " + src + " " + dir + "/a.mp3");
  if (have("a.mp3")) kinds.push_back({"mp3", dir + "/a.mp3", false, false});
  if (!have("big.bmp")) writeBmp(dir + "/big.bmp");
  kinds.push_back({"graph", dir + "/big.bmp", true, false});
  return kinds;
}

// When the shut-down began, and the last time a load logged that it gave up.
std::atomic<std::int64_t> shutDownStart{0}, lastGaveUp{0};
std::atomic<int> gaveUp{0};

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void logged(const char16_t* text) {
  if (std::u16string_view(text).find(u"非同期読み込みを中止しました") == std::u16string_view::npos) return;
  ++gaveUp;
  lastGaveUp = nowNs();
}

int start(const Kind& k) {
  if (k.graph) return LoadGraph(k.path.c_str());
  LoadSoundSettings s;
  InitLoadSoundSettings(&s);
  if (k.pitch) {
    s.EnablePitchRate = 1;
    s.PitchRate = 1.5f;
  }
  const std::u16string wide(k.path.begin(), k.path.end());
  return LoadSoundMemWithParams(&s, wide.c_str(), 3, -1, 1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
  const int loads = argc > 2 ? std::atoi(argv[2]) : 90;
  const int settleMs = argc > 3 ? std::atoi(argv[3]) : 200;
  setenv("HALVORINE_HEADLESS", "1", 1);
  std::vector<Kind> kinds = makeSources("/tmp/halvorine-bench-loader-shutdown");
  if (argc > 4) {
    const std::string only = std::string(",") + argv[4] + ",";
    std::erase_if(kinds, [&](const Kind& k) { return only.find(std::string(",") + k.name + ",") == std::string::npos; });
    if (kinds.empty()) {
      std::printf("no such kind\n");
      return 1;
    }
  }
  std::printf("kinds:");
  for (const Kind& k : kinds) std::printf(" %s", k.name);
  std::printf("\n");
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    SetLogFileOutput(0);
    ChangeWindowMode(1);
    SetUseHardwareFlag(0);
    if (InitializeLibrary() != 0) {
      std::printf("the library did not start\n");
      return 1;
    }
    SetUseASyncLoadFlag(1);
    for (int i = 0; i < loads; ++i) start(kinds[static_cast<std::size_t>(i) % kinds.size()]);
    SetUseASyncLoadFlag(0);
    // The workers get into their loads: reading, decoding, making buffers, copying.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
    while (std::chrono::steady_clock::now() < settle) {
      ProcessWindowMessages();
      Thread_Sleep(1);
    }
    gaveUp = 0;
    lastGaveUp = 0;
    SetLogTestHook(&logged);
    const auto t0 = std::chrono::steady_clock::now();
    shutDownStart = nowNs();
    TerminateLibrary();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    SetLogTestHook(nullptr);
    times.push_back(s);
    // The last load that gave up: how long the shut-down waited for the workers.
    const double last = gaveUp > 0 ? static_cast<double>(lastGaveUp - shutDownStart) / 1e9 : 0.0;
    std::printf("run %2d: %.3f s (%d loads gave up, the last after %.3f s)\n", run + 1, s, gaveUp.load(), last);
    std::fflush(stdout);
  }
  std::sort(times.begin(), times.end());
  const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
  const long over = std::count_if(times.begin(), times.end(), [](double t) { return t > 1.0; });
  std::printf("shut-down over %d runs: min %.3f  median %.3f  p90 %.3f  max %.3f s; %ld over 1 s\n", runs, times.front(),
              at(0.5), at(0.9), times.back(), over);
  return 0;
}
