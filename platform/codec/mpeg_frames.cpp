// Where MPEG audio lies in a stream (mpeg_frames.h).
#include "platform/codec/mpeg_frames.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/codec/mpeg_rates.h"

namespace plat::codec {

namespace {

// Signatures of files of other kinds, at their first byte (or at the given offset),
// whose contents may hold sync patterns by chance.
struct Signature {
  std::size_t at;
  const char* bytes;
  std::size_t length;
};
constexpr Signature kOtherKinds[] = {
    {0, "OggS", 4}, {0, "fLaC", 4}, {0, "\x89PNG", 4},          {0, "GIF8", 4},       {0, "MThd", 4}, {0, "FORM", 4},
    {0, "RIFX", 4}, {0, "RF64", 4}, {0, "\x1A\x45\xDF\xA3", 4}, {0, "PK\x03\x04", 4}, {0, "%PDF", 4}, {0, "caff", 4},
    {0, "wvpk", 4}, {0, "MAC ", 4}, {0, "\x30\x26\xB2\x75", 4}, {0, "#!AMR", 5},      {4, "ftyp", 4},
};

// The longest frame there is: MPEG-1 layer II at 384 kbit/s and 32 kHz, padded.
constexpr std::uint64_t kLongestFrame = 1729;

// Whether the side information of the layer-III frame at `at` could be an encoder's:
// no granule of any channel codes more than the 288 value pairs a granule holds. Frames
// of other layers are taken as they are.
bool sideInfoPlausible(const std::uint8_t* data, std::size_t size, std::uint64_t at) {
  if (at + 4 > size) return false;  // no whole header here
  const std::uint8_t* h = data + at;
  if (((h[1] >> 1) & 3) != 1) return true;
  const bool mpeg1 = ((h[1] >> 3) & 3) == 3, mono = (h[3] >> 6) == 3;
  const int channels = mono ? 1 : 2, granules = mpeg1 ? 2 : 1;
  const std::uint64_t start = at + 4 + ((h[1] & 1) == 0 ? 2 : 0);  // past the CRC when there is one
  // Bits before the first granule, and each granule's bits per channel.
  const int head = mpeg1 ? 9 + (mono ? 5 : 3) + 4 * channels : 8 + (mono ? 1 : 2);
  const int perChannel = mpeg1 ? 59 : 63;
  if (start + static_cast<std::uint64_t>(head + granules * channels * perChannel + 7) / 8 > size) return false;
  const auto bits = [&](int from, int count) {
    std::uint32_t v = 0;
    for (int i = from; i < from + count; ++i) v = v << 1 | ((data[start + i / 8] >> (7 - i % 8)) & 1);
    return v;
  };
  for (int g = 0; g < granules * channels; ++g) {
    if (bits(head + g * perChannel + 12, 9) > 288) return false;  // big_values, after part2_3_length
  }
  return true;
}

// A JPEG file: its start-of-image marker, then the marker a JPEG file goes on with
// (a frame, tables, an application segment or a comment). The reserved markers F0-FD
// never follow it, and the rest of a frame cut just there must not pass for a picture.
bool jpegStart(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return false;
  const std::uint8_t m = data[3];
  return (m & 0xF0) == 0xC0 || (m & 0xF0) == 0xE0 || (m >= 0xDB && m <= 0xDD) || m == 0xFE;
}

bool otherKind(const std::uint8_t* data, std::size_t size) {
  return jpegStart(data, size) || std::any_of(std::begin(kOtherKinds), std::end(kOtherKinds), [&](const Signature& s) {
           return s.at + s.length <= size && std::memcmp(data + s.at, s.bytes, s.length) == 0;
         });
}

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The data chunk of a RIFF WAVE file of MPEG-1 audio (format tag 0x50): its start and
// end. False for any other RIFF file, or one whose chunks are not at hand.
bool mpegWaveData(const std::uint8_t* data, std::size_t size, std::uint64_t total, std::uint64_t* start,
                  std::uint64_t* end) {
  if (size < 12 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  int tag = -1;
  for (std::uint64_t p = 12; p + 8 <= size;) {
    const std::uint32_t chunk = le32(data + p + 4);
    if (std::memcmp(data + p, "fmt ", 4) == 0 && chunk >= 2 && p + 10 <= size) tag = data[p + 8] | data[p + 9] << 8;
    if (std::memcmp(data + p, "data", 4) == 0) {
      *start = p + 8;
      *end = std::min<std::uint64_t>(*start + chunk, total);
      return tag == 0x50;
    }
    p += 8 + static_cast<std::uint64_t>(chunk) + (chunk & 1);
  }
  return false;
}

constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

}  // namespace

std::int64_t mpegFrameLength(const std::uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  const int bitrate = h[2] >> 4, rate = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  if (version == 1 || layer == 0 || bitrate == 0 || bitrate == 15 || rate == 3) return 0;
  const std::int64_t kbps = kMpegBitRates[version == 3 ? 0 : 1][3 - layer][bitrate - 1];
  const std::int64_t hz = kRates[version][rate];
  if (layer == 3) return (12000 * kbps / hz + padding) * 4;
  if (layer == 1 && version != 3) return 72000 * kbps / hz + padding;
  return 144000 * kbps / hz + padding;
}

int mpegFrameSamples(const std::uint8_t* h) {
  const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  if (layer == 3) return 384;
  return layer == 1 && version != 3 ? 576 : 1152;
}

int mpegFrameRate(const std::uint8_t* h) { return kRates[(h[1] >> 3) & 3][(h[2] >> 2) & 3]; }

bool mpegFramesAgree(const std::uint8_t* a, const std::uint8_t* b) {
  return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

std::uint64_t id3v2TagBytes(const std::uint8_t* p, std::uint64_t left, bool* exact) {
  if (left < 10 || p[0] != 'I' || p[1] != 'D' || p[2] != '3' || p[3] == 0xFF || p[4] == 0xFF) return 0;
  if (exact != nullptr) *exact = ((p[6] | p[7] | p[8] | p[9]) & 0x80) == 0;
  const std::uint64_t body = ((static_cast<std::uint64_t>(p[6]) * 128 + p[7]) * 128 + p[8]) * 128 + p[9];
  return 10 + body + (p[3] == 4 && (p[5] & 0x10) != 0 ? 10 : 0);
}

std::uint64_t mpegAudioEnd(const std::uint8_t* data, std::size_t size, std::uint64_t total) {
  if (total >= 129 && total - 128 + 3 <= size && std::memcmp(data + total - 128, "TAG", 3) == 0) return total - 128;
  return total;
}

bool mpegFrameConfirmed(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint64_t end) {
  if (at + 4 > size) return false;
  const std::int64_t length = mpegFrameLength(data + at);
  if (length == 0) return false;
  const std::uint64_t next = at + static_cast<std::uint64_t>(length);
  if (next == end) return true;
  return next + 4 <= std::min<std::uint64_t>(size, end) && mpegFrameLength(data + next) != 0 &&
         mpegFramesAgree(data + at, data + next);
}

std::uint64_t mpegNextSync(const std::uint8_t* data, std::uint64_t end, std::uint64_t from, bool* inexact) {
  for (std::uint64_t p = from; p + 1 < end;) {
    bool exact = true;
    const std::uint64_t tag = id3v2TagBytes(data + p, end - p, &exact);
    if (tag > 0 && !exact) {
      // Its size says nothing sure (read as 7-bit digits it may end inside the tag or
      // past the file, read as a plain number past frames): the search goes on from the
      // end of its header, through the tag's frames, a picture, padding.
      p += 10;
      if (inexact != nullptr) *inexact = true;
    } else if (tag > 0) {
      p += tag;
    } else if (data[p] == 0xFF && (data[p + 1] & 0xE0) == 0xE0) {
      return p;
    } else {
      ++p;
    }
  }
  return end;
}

std::uint64_t mpegFrameCutAt(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint64_t end) {
  const std::uint64_t held = std::min<std::uint64_t>(size, end);
  if (at + 4 > held) return 0;
  const std::int64_t length = mpegFrameLength(data + at);
  const std::uint64_t next = at + static_cast<std::uint64_t>(length);
  if (length == 0 || next + 4 > held || mpegFrameLength(data + next) != 0) return 0;
  for (std::uint64_t p = at + 1; p < next; ++p) {
    if (data[p] == 0xFF && (data[p + 1] & 0xE0) == 0xE0 && mpegFramesAgree(data + at, data + p) &&
        mpegFrameConfirmed(data, size, p, end))
      return p;
  }
  return 0;
}

std::int64_t mpegStrictStart(const std::uint8_t* data, std::size_t size, std::uint64_t end) {
  const std::uint64_t at = id3v2TagBytes(data, size);
  return mpegFrameConfirmed(data, size, at, end) ? static_cast<std::int64_t>(at) : -1;
}

namespace {

// Whether the header at `at` begins a chain of `frames` frames, each confirmed by the
// next (mpegFrameConfirmed); a chain that reaches the end, or runs past the bytes at
// hand after its first link, is whole.
bool chainConfirmed(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint64_t end, int frames) {
  if (at + 4 > size) return false;
  for (int i = 0; i < frames; ++i) {  // a whole header at `at` (the last link confirmed it)
    const std::uint64_t next = at + static_cast<std::uint64_t>(mpegFrameLength(data + at));
    if (i > 0 && next != end && next + 4 > std::min<std::uint64_t>(size, end)) return true;
    if (!mpegFrameConfirmed(data, size, at, end)) return false;
    if (next == end) return true;
    at = next;
  }
  return true;
}

// Frames a header found among bytes that may be the rest of a cut frame or a picture
// must begin to be taken for the stream itself: such bytes (an encoder's runs of 0xFF
// above all) hold pairs of chance headers, one a frame's length after the other, but
// not three.
constexpr int kChanceChain = 3;

// Headers before the stream's first chain of three that are tried as its first frame:
// the real one is the first or second of them; the bound keeps the work of data made
// of little else than sync patterns in proportion to its size.
constexpr int kMostTried = 64;

// Whether the frame walk from the header at `from` (as the readers walk: on where a
// frame ends while a header follows it, else read on to the next confirmed header)
// arrives at `to` rather than passing over it inside a frame.
bool walkArrives(const std::uint8_t* data, std::size_t size, std::uint64_t from, std::uint64_t to, std::uint64_t end) {
  std::uint64_t at = from, last = from;
  bool following = true;
  while (at < to) {
    const std::int64_t length = at + 4 <= size ? mpegFrameLength(data + at) : 0;
    if (length > 0 && (at == from || (following && mpegFramesAgree(data + last, data + at)) ||
                       mpegFrameConfirmed(data, size, at, end))) {
      if (const std::uint64_t cut = mpegFrameCutAt(data, size, at, end); cut != 0) {
        at = cut;  // the frame is dropped, and the walk goes on with the frame inside it
        following = false;
        continue;
      }
      last = at;
      at += static_cast<std::uint64_t>(length);
      following = true;
      continue;
    }
    const bool tag = id3v2TagBytes(data + at, std::min<std::uint64_t>(size, end) - at) > 0;
    at = mpegNextSync(data, std::min<std::uint64_t>(size, end), tag ? at : at + 1);
    following = false;
  }
  return at == to;
}

// Whether the bytes [from, to) hold nothing a frame's rest or a picture could: zero
// padding or text, no byte with its top bit set.
bool plainBytes(const std::uint8_t* data, std::uint64_t from, std::uint64_t to) {
  return std::all_of(data + from, data + to, [](std::uint8_t b) { return b < 0x80; });
}

}  // namespace

MpegAudio mpegFindAudio(const std::uint8_t* data, std::size_t size, std::uint64_t total) {
  MpegAudio audio;
  std::uint64_t from = 0;
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
    if (!mpegWaveData(data, size, total, &from, &audio.end)) return audio;
  } else if (otherKind(data, size)) {
    return audio;
  } else {
    audio.end = mpegAudioEnd(data, size, total);
  }
  const std::uint64_t searched = std::min<std::uint64_t>(size, audio.end);
  // Where the leading tags end: a header right there (or past zero padding or text)
  // stands on its own.
  std::uint64_t lead = from;
  for (bool exact = true;;) {
    const std::uint64_t tag = lead < searched ? id3v2TagBytes(data + lead, searched - lead, &exact) : 0;
    if (tag == 0 || !exact) break;
    lead += tag;
  }
  bool inexact = false;
  const std::uint64_t first = mpegNextSync(data, searched, from, &inexact);
  if (first >= searched) return audio;
  // The stream is believed where a chain of three frames begins whose layer-III side
  // information could be an encoder's (no granule codes more than 288 value pairs):
  // syncs before it lie in bytes that are no frame (the rest of a cut frame, a picture
  // in a tag, junk), or are frames damaged or cut off from the rest by junk.
  std::uint64_t anchor = first;
  while (anchor < searched &&
         !(chainConfirmed(data, size, anchor, audio.end, kChanceChain) && sideInfoPlausible(data, size, anchor))) {
    anchor = mpegNextSync(data, searched, anchor + 1);
  }
  if (anchor >= searched) {
    // No such chain: a file damaged every frame or two still plays from a first header
    // right at its start (or past its tags) that the next frame confirms.
    if (!inexact && first == lead && mpegFrameConfirmed(data, size, first, audio.end)) {
      audio.first = static_cast<std::int64_t>(first);
    }
    return audio;
  }
  // A header before that chain is the first frame when it is of the chain's kind, could
  // be an encoder's, and the walk from it arrives at the chain: a frame or two before
  // junk, a tag or a cut frame. It must be confirmed by the next frame, unless nothing
  // but tags, padding or text lies before it, where no chance header could be.
  const bool plainLead = !inexact && lead <= first && plainBytes(data, lead, first);
  int tried = 0;
  for (std::uint64_t at = first; at < anchor && tried < kMostTried; at = mpegNextSync(data, searched, at + 1)) {
    if (mpegFrameLength(data + at) == 0 || !mpegFramesAgree(data + at, data + anchor)) continue;
    ++tried;
    if (sideInfoPlausible(data, size, at) &&
        ((at == first && plainLead) || mpegFrameConfirmed(data, size, at, audio.end)) &&
        walkArrives(data, size, at, anchor, audio.end)) {
      audio.first = static_cast<std::int64_t>(at);
      return audio;
    }
  }
  audio.first = static_cast<std::int64_t>(anchor);
  return audio;
}

}  // namespace plat::codec

namespace plat::codec {

bool mpegOnlyTagsOrPadding(const std::uint8_t* data, std::size_t size, std::uint64_t total) {
  for (std::uint64_t p = 0; p < size;) {
    if (data[p] == 0) {
      ++p;
      continue;
    }
    if (size - p < 10) return std::memcmp(data + p, "ID3", std::min<std::uint64_t>(3, size - p)) == 0;
    bool exact = true;
    std::uint64_t tag = id3v2TagBytes(data + p, size - p, &exact);
    if (tag == 0) return false;
    if (!exact) {
      // Written as a plain number, the size may reach further than its 7-bit reading.
      const std::uint64_t plain =
          10 + (static_cast<std::uint64_t>(data[p + 6]) << 24 | static_cast<std::uint64_t>(data[p + 7]) << 16 |
                static_cast<std::uint64_t>(data[p + 8]) << 8 | data[p + 9]);
      if (p + plain <= total) tag = std::max(tag, plain);
      if (p + tag > total) return false;  // nothing says where it ends
    }
    p += tag;
  }
  return true;
}

}  // namespace plat::codec
