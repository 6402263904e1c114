// Loads on the loading workers that can take long (reading a file, decoding, taking
// plain PCM, making playback buffers, copying into them, reshaping pitch and length,
// reading a picture) ask whether to give up after each bounded piece of work. A full
// load of each kind asks at every step it goes through, once per piece; then the
// library is made to end at the first ask of each step in turn, and the load must fail
// there: that step does no further piece and no later step starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "media/base/handle.h"
#include "media/base/thread.h"
#include "media/file/async_load.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_load.h"
#include "media/graphics/graphics.h"
#include "media/sound/sound_handle.h"
#include "tests/media/sound/sound_system_fixture.h"
#include "tests/media/system/media_library_fixture.h"
#include "tests/platform/codec/codec_files.h"

namespace {
using namespace halvorine_test;
using namespace ZaDod;

constexpr int kSteps = static_cast<int>(ASyncLoadStep::ImageRead) + 1;

const char* stepName(ASyncLoadStep step) {
  static const char* const names[] = {"other",   "file read",   "decode",  "pcm copy",
                                      "buffers", "buffer copy", "reshape", "image read"};
  return names[static_cast<int>(step)];
}

// What the workers asked at: every ask by step, and the asks after the library was made
// to end at the chosen step.
struct Asks {
  static inline std::array<std::atomic<int>, kSteps> count{}, after{};
  static inline std::atomic<int> endAt{-1};
  static inline std::atomic<bool> ended{false};

  static void reset(int endAtStep) {
    for (int i = 0; i < kSteps; ++i) count[i] = after[i] = 0;
    ended = false;
    endAt = endAtStep;
  }
  static void hook(ASyncLoadStep step) {
    const int s = static_cast<int>(step);
    if (ended) ++after[s];
    ++count[s];
    if (s == endAt && !ended.exchange(true)) SetEndRequestFlag();
  }
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

int loadSound(const std::string& path, int buffers, float pitch = 0.0f) {
  LoadSoundSettings s;
  InitLoadSoundSettings(&s);
  if (pitch > 0.0f) {
    s.EnablePitchRate = 1;
    s.PitchRate = pitch;
  }
  return LoadSoundMemWithParams(&s, wide(path).c_str(), buffers, -1, 1, 0);
}

// A 24-bit BMP of 1024 x 1024 (3 MiB of pixels).
std::string writeBmp() {
  const int w = 1024, h = 1024, pitch = w * 3;
  std::vector<std::uint8_t> b{'B', 'M'};
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(54 + pitch * h, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(w, 4);
  put(h, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int i = 0; i < pitch * h; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  writeBytes("big.bmp", b);
  return "big.bmp";
}

// 20 s of 16-bit stereo at 44.1 kHz: 3.4 MiB of PCM.
std::string writeWave() {
  const std::vector<std::int16_t> samples = ramp(44100 * 2 * 20);
  writeBytes("long.wav", makeWave(1, 2, 44100, 16, samples.data(), static_cast<std::uint32_t>(samples.size() * 2)));
  return "long.wav";
}

std::string codecFile(const char* tool, const char* name, const std::string& command) {
  if (!haveTool(tool) || !haveTool("sox")) return "";
  const std::string path = codecFolder() + "/" + name;
  if (access(path.c_str(), R_OK) != 0 && !inFolder(command)) return "";
  return path;
}

// One kind of load: its source (empty: the tools to make it are missing), how it
// starts, and the steps it must ask at, each at least so many times in a full load.
struct Kind {
  const char* name;
  std::function<std::string()> source;
  std::function<int(const std::string&)> load;
  std::vector<std::pair<ASyncLoadStep, int>> steps;
};

const Kind kKinds[] = {
    // Three pieces read and taken as PCM, two more buffers made, three pieces into each
    // of the three.
    {"wave", writeWave, [](const std::string& p) { return loadSound(p, 3); },
     {{ASyncLoadStep::FileRead, 3},
      {ASyncLoadStep::PcmCopy, 3},
      {ASyncLoadStep::SoundBuffers, 2},
      {ASyncLoadStep::BufferCopy, 9}}},
    {"ima_adpcm",
     [] {
       return codecFile("sox", "give_up_ima.wav",
                        "sox -n -r 44100 -c 2 -b 16 gu_i.wav synth 20 sine 440 && sox gu_i.wav -e ima-adpcm "
                        "give_up_ima.wav");
     },
     [](const std::string& p) { return loadSound(p, 2); },
     {{ASyncLoadStep::Decode, 2}, {ASyncLoadStep::SoundBuffers, 1}, {ASyncLoadStep::BufferCopy, 6}}},
    {"vorbis",
     [] {
       return codecFile("oggenc", "give_up.ogg",
                        "sox -n -r 44100 -c 2 -b 16 gu_o.wav synth 20 sine 440 && oggenc -Q gu_o.wav -o give_up.ogg");
     },
     [](const std::string& p) { return loadSound(p, 2); },
     {{ASyncLoadStep::Decode, 2}, {ASyncLoadStep::SoundBuffers, 1}, {ASyncLoadStep::BufferCopy, 6}}},
    {"opus",
     [] {
       return codecFile("opusenc", "give_up.opus",
                        "sox -n -r 48000 -c 2 -b 16 gu_p.wav synth 20 sine 440 && opusenc --quiet gu_p.wav "
                        "give_up.opus");
     },
     [](const std::string& p) { return loadSound(p, 2); },
     {{ASyncLoadStep::Decode, 2}, {ASyncLoadStep::SoundBuffers, 1}, {ASyncLoadStep::BufferCopy, 6}}},
    {"mp3",
     [] {
       return codecFile("lame", "give_up.mp3",
                        "sox -n -r 44100 -c 2 -b 16 gu_m.wav synth 20 sine 440 && lame --quiet -b 128 gu_m.wav "
                        "give_up.mp3");
     },
     [](const std::string& p) { return loadSound(p, 2); },
     {{ASyncLoadStep::Decode, 2}, {ASyncLoadStep::SoundBuffers, 1}, {ASyncLoadStep::BufferCopy, 6}}},
    // Raised pitch: the sound is stretched and resampled, 64 Ki output samples a piece.
    {"pitch", writeWave, [](const std::string& p) { return loadSound(p, 1, 1.5f); },
     {{ASyncLoadStep::Reshape, 10}, {ASyncLoadStep::BufferCopy, 2}}},
    {"graph", writeBmp, [](const std::string& p) { return LoadGraph(p.c_str()); }, {{ASyncLoadStep::ImageRead, 3}}},
};

class LoadGiveUp : public LibraryTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    SetUseHardwareFlag(0);
    ASSERT_EQ(startWindowed(), 0);
    SetASyncLoadStepHook(&Asks::hook);
  }
  void TearDown() override {
    SetASyncLoadStepHook(nullptr);
    ClearEndRequestFlag();
    SetUseASyncLoadFlag(0);
    LibraryTest::TearDown();
  }

  // Starts one load on a worker and waits, pumping, until no load is left (a bound
  // against a hang, not a time limit); answers the handle.
  int loadOnWorker(const Kind& kind, const std::string& source) {
    SetUseASyncLoadFlag(1);
    const int h = kind.load(source);
    SetUseASyncLoadFlag(0);
    for (int i = 0; i < 60000 && GetASyncLoadNum() != 0; ++i) {
      ProcessWindowMessages();
      Thread_Sleep(1);
    }
    EXPECT_EQ(GetASyncLoadNum(), 0);
    return h;
  }
};

TEST_P(LoadGiveUp, EveryLongStepAsksAndGivesUpAtOnce) {
  const Kind& kind = kKinds[GetParam()];
  const std::string source = kind.source();
  if (source.empty()) GTEST_SKIP() << "the tools that make the source are missing";

  // A full load asks at each of its steps once a piece.
  Asks::reset(-1);
  const int whole = loadOnWorker(kind, source);
  ASSERT_NE(whole, -1);
  EXPECT_EQ(CheckHandleASyncLoad(whole), 0);
  for (auto [step, least] : kind.steps) EXPECT_GE(Asks::count[static_cast<int>(step)].load(), least) << stepName(step);
  SubHandle(whole);

  // Ended at the first ask of each step: the load fails with one line, and neither that
  // step nor any later one does more work.
  for (auto [step, least] : kind.steps) {
    SCOPED_TRACE(stepName(step));
    const int gaveUpBefore = logCount(u"非同期読み込みを中止しました");
    Asks::reset(static_cast<int>(step));
    const int h = loadOnWorker(kind, source);
    ClearEndRequestFlag();
    ASSERT_TRUE(Asks::ended.load());
    EXPECT_EQ(Asks::count[static_cast<int>(step)].load(), 1);
    for (int s = 1; s < kSteps; ++s) EXPECT_EQ(Asks::after[s].load(), 0) << stepName(static_cast<ASyncLoadStep>(s));
    EXPECT_EQ(CheckHandleASyncLoad(h), -1);
    EXPECT_EQ(logCount(u"非同期読み込みを中止しました"), gaveUpBefore + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoadGiveUp, ::testing::Range(0, static_cast<int>(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kKinds[info.param].name); });

}  // namespace
