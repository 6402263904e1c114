// The MPEG audio sweep: every file named on standard input (one path a line) is put
// through the converter's MP3 paths, the codec path and the filter-graph path, each on
// its own, and one line per file tells what each made of it: "path<TAB>codec<TAB>graph",
// each "-" for refused or the sample count and a hash of the samples. Built at two
// commits, the same list swept by both shows what one loads, refuses or decodes
// differently from the other (bench/mpeg_sweep.py compares them).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/sound_bench.h"

namespace {

using namespace ZaDod;

// Everything but the MP3 paths is switched off, so what loads was taken as MPEG audio.
constexpr int kOthers = SOUNDCONVERT_NO_WAVE | SOUNDCONVERT_NO_OGG | SOUNDCONVERT_NO_OPUS | SOUNDCONVERT_NO_ACM;

std::string convertWith(std::vector<std::uint8_t>& bytes, int disable) {
  MemStream* m = MemStreamOpen(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  StreamData data{*GetMemStreamFunctions(), m};
  SoundConvert c;
  if (SetupSoundConvert(&c, &data, disable, 2, 0) != 0) {
    MemStreamClose(m);
    return "-";
  }
  std::vector<std::uint8_t> out(1 << 16);
  std::uint64_t hash = 1469598103934665603ull, bytesOut = 0;
  for (int got; (got = RunSoundConvert(&c, out.data(), static_cast<int>(out.size()))) > 0;) {
    for (int i = 0; i < got; ++i) hash = (hash ^ out[static_cast<std::size_t>(i)]) * 1099511628211ull;
    bytesOut += static_cast<std::uint64_t>(got);
  }
  const int channels = c.OutFormat.nChannels > 0 ? c.OutFormat.nChannels : 1;
  CloseSoundConvert(&c);
  MemStreamClose(m);
  char line[64];
  std::snprintf(line, sizeof(line), "%llu:%016llx", static_cast<unsigned long long>(bytesOut / 2 / channels),
                static_cast<unsigned long long>(hash));
  return line;
}

}  // namespace

int main() {
  sound_bench::startSound();
  for (std::string path; std::getline(std::cin, path);) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) continue;
    const std::string codec = convertWith(bytes, kOthers | SOUNDCONVERT_NO_DSMP3);
    const std::string graph = convertWith(bytes, kOthers | SOUNDCONVERT_NO_ACM_MP3);
    std::cout << path << '\t' << codec << '\t' << graph << '\n' << std::flush;
  }
  return 0;
}
