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

// A look at a stream's head that found no frame reads on only while the head is tags
// and padding.
TEST(MpegFrames, OnlyTagsAndPaddingLetTheLookGrow) {
  using plat::codec::mpegOnlyTagsOrPadding;
  std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x08, 0};  // 1024 bytes of body
  tag.resize(10 + 1024, 0);
  const auto head = [](std::vector<std::uint8_t> bytes, std::size_t kept) {
    bytes.resize(kept);
    return bytes;
  };
  std::vector<std::uint8_t> random(4096);
  std::uint32_t x = 7;
  for (auto& b : random) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
  std::vector<std::uint8_t> tagThenZeros = tag;
  tagThenZeros.resize(4096, 0);
  std::vector<std::uint8_t> tagThenRandom = tag;
  tagThenRandom.insert(tagThenRandom.end(), random.begin(), random.end());
  EXPECT_TRUE(mpegOnlyTagsOrPadding(tagThenZeros.data(), tagThenZeros.size(), 1 << 20));
  EXPECT_TRUE(mpegOnlyTagsOrPadding(tag.data(), 500, 1 << 20));  // the look ends inside the tag
  EXPECT_TRUE(mpegOnlyTagsOrPadding(std::vector<std::uint8_t>(4096, 0).data(), 4096, 1 << 20));
  EXPECT_TRUE(mpegOnlyTagsOrPadding(head(tagThenZeros, 4093).data(), 4093, 1 << 20));
  EXPECT_FALSE(mpegOnlyTagsOrPadding(random.data(), random.size(), 1 << 20));
  EXPECT_FALSE(mpegOnlyTagsOrPadding(tagThenRandom.data(), tagThenRandom.size(), 1 << 20));
  // A size that is no 7-bit number and runs past the stream is no tag.
  std::vector<std::uint8_t> pastEnd = tagThenZeros;
  pastEnd[6] = 0x7F, pastEnd[9] = 0xFF;  // neither reading ends within 4096 bytes
  EXPECT_FALSE(mpegOnlyTagsOrPadding(pastEnd.data(), 1000, 4096));
}

}  // namespace
}  // namespace halvorine_test
