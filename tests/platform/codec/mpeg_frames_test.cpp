// Where MPEG audio starts, on bytes that end inside a frame header: every look stays
// within the bytes given (the address checker sees the exact-size copies).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec/mpeg_frames.h"

namespace halvorine_test {
namespace {

TEST(MpegFrames, HeadersCutShortAtTheEndAreNotReadPast) {
  const std::uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
  for (const std::size_t lead : {0, 1, 2, 10})
    for (std::size_t kept = 1; kept <= 4; ++kept) {
      const std::size_t size = lead + kept;
      const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
      std::memset(bytes.get(), 0x55, lead);
      std::memcpy(bytes.get() + lead, header, kept);
      EXPECT_EQ(plat::codec::mpegFindAudio(bytes.get(), size, size).first, -1) << lead << " + " << kept;
      EXPECT_EQ(plat::codec::mpegFindAudio(bytes.get(), size, size + 5000).first, -1) << lead << " + " << kept;
    }
}

// Files found damaged: each is searched on an exact-size copy.
struct Found {
  const char* file;
  std::int64_t first;  // where the first frame is found; -1 for none
};

std::vector<std::uint8_t> foundFile(const char* name) {
  std::ifstream in(std::string(HALVORINE_SOURCE_DIR "/fuzz/corpus/mpeg_search/") + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MpegFrames, DamagedTagsAreReadPastWithinTheFile) {
  const Found found[] = {
      // A tag whose size has a top bit set, then a sync in the file's last two bytes.
      {"mpeg-tag-overread.mp3", -1},
      // A tag whose size runs past the end: its 16-byte title frame, then 8 frames.
      {"id3-size-past-end.mp3", 26},
  };
  for (const Found& f : found) {
    SCOPED_TRACE(f.file);
    const std::vector<std::uint8_t> bytes = foundFile(f.file);
    ASSERT_FALSE(bytes.empty());
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    EXPECT_EQ(plat::codec::mpegFindAudio(exact.get(), bytes.size(), bytes.size()).first, f.first);
  }
}

}  // namespace
}  // namespace halvorine_test
