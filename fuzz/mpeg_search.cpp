// Finds the MPEG audio of the input as every reader of MP3 files does (the codec's MP3
// reader, the filter graph's decoder, the PCM length estimate), on an exact-size copy so
// that the address checker sees any look past its end, as the whole file and as the
// head of a longer one, and walks the frames from the first one found as they decode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/codec/mpeg_frames.h"

namespace pc = plat::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::uint8_t* bytes = copy.get();
  for (const std::uint64_t total : {static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(size) + 100000}) {
    const pc::MpegAudio audio = pc::mpegFindAudio(bytes, size, total);
    if (audio.first < 0) continue;
    const std::uint64_t first = static_cast<std::uint64_t>(audio.first);
    // The first frame is a whole header within the bytes given and the audio's bounds.
    if (first + 4 > size || first >= audio.end || audio.end > total || pc::mpegFrameLength(bytes + first) == 0)
      std::abort();
    if (total == size) {
      // The walk every reader decodes: frames in order, within the audio, none empty.
      pc::MpegFrameWalk walk(bytes, size, first, audio.end);
      std::uint64_t passed = first;
      for (pc::MpegFrame frame; walk.next(&frame);) {
        if (frame.at < passed || frame.bytes == 0 || frame.at + frame.bytes > audio.end) std::abort();
        passed = frame.at + frame.bytes;
      }
    }
  }
  return 0;
}
