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
    if (tag > 0) {
      p += tag;
      if (!exact && inexact != nullptr) *inexact = true;
    } else if (data[p] == 0xFF && (data[p + 1] & 0xE0) == 0xE0) {
      return p;
    } else {
      ++p;
    }
  }
  return end;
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

// Frames a header found among bytes that may be the rest of a cut frame must begin:
// such bytes (an encoder's runs of 0xFF above all) hold pairs of chance headers, one
// a frame's length after the other, but not three.
constexpr int kChanceChain = 3;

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
  // A file cut inside a frame starts with the rest of that frame, whose bytes (like any
  // frame's) may hold sync patterns, and its first whole frame lies at most a frame's
  // length on. So when the first sync is no confirmed header, the syncs within that
  // length of it are passed over to one that is, and whose side information could be an
  // encoder's: data of another kind with frame headers among runs of 0xFF is refused.
  // Past a tag whose stated size ends inside it, the syncs in the rest of the tag are
  // passed over as those of a cut frame are, but however far the tag goes.
  // The first sync is believed when three frames follow it. One right at the start (or
  // right after a tag there) that the next frame alone confirms is the first frame of a
  // file damaged further on, unless a longer chain begins within a frame of it: a file
  // can be cut just at a chance header too.
  const std::uint64_t searched = std::min<std::uint64_t>(size, audio.end);
  bool inexact = false;
  std::uint64_t at = mpegNextSync(data, searched, from, &inexact);
  if (at >= searched) return audio;
  const bool plausible = !inexact || sideInfoPlausible(data, size, at);
  if (plausible && chainConfirmed(data, size, at, audio.end, kChanceChain)) {
    audio.first = static_cast<std::int64_t>(at);
    return audio;
  }
  const std::int64_t start = inexact ? -1 : mpegStrictStart(data + from, size - from, audio.end - from);
  const std::int64_t damaged = start < 0 ? -1 : static_cast<std::int64_t>(from) + start;
  for (const std::uint64_t within = inexact ? searched : at + kLongestFrame; at < searched && at < within;
       at = mpegNextSync(data, searched, at + 1)) {
    if (chainConfirmed(data, size, at, audio.end, kChanceChain) && sideInfoPlausible(data, size, at)) {
      audio.first = static_cast<std::int64_t>(at);
      return audio;
    }
  }
  audio.first = damaged;
  return audio;
}

}  // namespace plat::codec
