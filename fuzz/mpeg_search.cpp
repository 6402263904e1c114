// Finds the MPEG audio of the input as every reader of MP3 files does (the codec's MP3
// reader, the filter graph's decoder and its look at a stream's head, the PCM length
// estimate), on an exact-size copy so that the address checker sees any look past its
// end, as the whole file and as the head of a longer one, and walks the frames from the
// first one found.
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
      // The walk over the rest: every step forward, within the audio.
      const std::uint64_t end = audio.end;
      for (std::uint64_t at = first; at + 4 <= end;) {
        const std::int64_t length = pc::mpegFrameLength(bytes + at);
        const std::uint64_t next = length > 0 && pc::mpegFrameConfirmed(bytes, size, at, end)
                                       ? at + static_cast<std::uint64_t>(length)
                                       : pc::mpegNextSync(bytes, end, at + 1);
        if (next <= at) std::abort();
        at = next;
      }
    }
  }
  return 0;
}
