// Where MPEG audio starts, on bytes that end inside a frame header: every look stays
// within the bytes given (the address checker sees the exact-size copies).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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

}  // namespace
}  // namespace halvorine_test
