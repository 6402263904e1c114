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
  std::uint64_t end = total;
  if (total >= 129 && total - 128 + 3 <= size && std::memcmp(data + total - 128, "TAG", 3) == 0) end = total - 128;
  // An APE tag before it (or last): its footer gives the bytes of its items and footer,
  // and a flag whether a header of the same size comes first.
  if (end >= 32 && end <= size && std::memcmp(data + end - 32, "APETAGEX", 8) == 0) {
    const std::uint8_t* footer = data + end - 32;
    const std::uint64_t tag = le32(footer + 12) + ((footer[23] & 0x80) != 0 ? 32u : 0u);
    if (tag >= 32 && tag <= end) end -= tag;
  }
  return end;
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
    if (data[p] != 'I' && data[p] != 0xFF) {  // neither a tag nor a sync starts here
      ++p;
      continue;
    }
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
  if (length == 0 || next + 4 > held || (mpegFrameLength(data + next) != 0 && mpegFramesAgree(data + at, data + next)))
    return 0;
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

// Frames of the walk from a chain's first frame whose bytes are weighed against the
// bytes the walk passes (kDenseFrames), and the share they must fill: a stream's walk
// passes junk, zeros or a cut frame now and then, chance headers among other bytes pass
// several times the bytes of their frames to reach the next one.
constexpr int kDenseFrames = 16;

// The bytes of the ID3v2 tags in [from, to) that end within it: a tag whose size is no
// 7-bit number (a plain number as some writers put it) by that plain reading.
std::uint64_t tagBytesIn(const std::uint8_t* data, std::uint64_t from, std::uint64_t to) {
  std::uint64_t tags = 0;
  for (std::uint64_t p = from; p < to;) {
    const void* head = std::memchr(data + p, 'I', to - p);
    if (head == nullptr) break;
    p = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(head) - data);
    bool exact = true;
    std::uint64_t tag = id3v2TagBytes(data + p, to - p, &exact);
    if (tag > 0 && !exact) {
      tag = 10 + (static_cast<std::uint64_t>(data[p + 6]) << 24 | static_cast<std::uint64_t>(data[p + 7]) << 16 |
                  static_cast<std::uint64_t>(data[p + 8]) << 8 | data[p + 9]);
    }
    if (tag > 0 && tag <= to - p) {
      tags += tag;
      p += tag;
    } else {
      ++p;
    }
  }
  return tags;
}

// Whether the frame walk from the header at `from` is dense up to `to` (or over its
// first kDenseFrames frames when `to` is 0): its frames and the tags between them fill
// at least half of the bytes it passes. `arrives` (when given) tells whether a frame
// of the walk starts at `to` rather than the walk passing over it inside a frame or
// ending first.
bool walkDense(const std::uint8_t* data, std::size_t size, std::uint64_t from, std::uint64_t to, std::uint64_t end,
               bool* arrives = nullptr) {
  MpegFrameWalk walk(data, size, from, end);
  std::uint64_t filled = 0, passed = from;
  bool whole = to != 0;  // a chain's walk takes three whole frames at least
  if (arrives != nullptr) *arrives = false;
  MpegFrame frame;
  for (int n = 0; to != 0 || n < kDenseFrames; ++n) {
    const bool more = walk.next(&frame);
    if (to != 0 && (!more || frame.at >= to)) {
      if (arrives != nullptr) *arrives = more && frame.at == to;
      if (passed < to) filled += tagBytesIn(data, passed, to), passed = to;
      break;
    }
    if (!more) break;
    filled += frame.bytes + tagBytesIn(data, passed, frame.at);
    passed = frame.at + frame.bytes;
    // Past the point where frames all the way on could no longer make up the rest.
    const std::uint64_t rest = to != 0 ? to - std::min(to, passed) : kDenseFrames * kLongestFrame;
    if (passed - from - filled > filled + rest) return false;
    // Three frames whole, not a chain cut short by the end of the data after two.
    if (to == 0 && n + 1 == kChanceChain && static_cast<std::int64_t>(frame.bytes) == mpegFrameLength(data + frame.at))
      whole = true;
  }
  return whole && 2 * filled >= passed - from;
}

// How much of the audio the frame walk from the file's first sync fills from a point on:
// the frames of a stream fill most of the bytes from its first frame to the end, the
// chance frames of other data a small part, however long their runs of regular records.
// The points asked about go forward; the walk is made twice, once for the whole and
// once up to the point asked about.
class WalkShare {
 public:
  WalkShare(const std::uint8_t* data, std::size_t size, std::uint64_t first, std::uint64_t end)
      : data_(data), end_(std::min<std::uint64_t>(size, end)), behind_(data, size, first, end), passed_(first) {
    MpegFrameWalk walk(data, size, first, end);
    std::uint64_t passed = first;
    for (MpegFrame frame; walk.next(&frame);) {
      filled_ += frame.bytes + tagBytesIn(data, passed, frame.at);
      passed = frame.at + frame.bytes;
    }
    filled_ += tagBytesIn(data, passed, end_);
    if (!behind_.next(&pending_)) pending_ = MpegFrame{end_, 0};
  }
  // Whether frames and tags fill at least half of the bytes from `at` to the end.
  bool mostFrom(std::uint64_t at) {
    while (pending_.at < at && pending_.bytes > 0) {
      filledBefore_ += pending_.bytes + tagBytesIn(data_, passed_, pending_.at);
      passed_ = pending_.at + pending_.bytes;
      if (!behind_.next(&pending_)) pending_ = MpegFrame{end_, 0};
    }
    return at < end_ && 2 * (filled_ - filledBefore_) >= end_ - at;
  }

 private:
  const std::uint8_t* data_;
  std::uint64_t end_;
  MpegFrameWalk behind_;
  MpegFrame pending_;  // the next frame of the second walk, not counted yet
  std::uint64_t passed_;
  std::uint64_t filled_ = 0, filledBefore_ = 0;
};

// Whether the bytes [from, to) hold nothing a frame's rest or a picture could: zero
// padding or text, no byte with its top bit set, but for ID3v2 tags (by their 7-bit
// sizes) that end within them.
bool plainBytes(const std::uint8_t* data, std::uint64_t from, std::uint64_t to) {
  for (std::uint64_t p = from; p < to;) {
    bool exact = true;
    const std::uint64_t tag = id3v2TagBytes(data + p, to - p, &exact);
    if (tag > 0 && exact && tag <= to - p) {
      p += tag;
    } else if (data[p] >= 0x80) {
      return false;
    } else {
      ++p;
    }
  }
  return true;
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
  // Nothing but tags, padding or text before the first sync: no chance header could
  // lie there, and the first sync is where the stream would begin.
  const bool plainLead = !inexact && lead <= first && plainBytes(data, lead, first);
  // The stream is believed where a chain of three frames begins whose layer-III side
  // information could be an encoder's (no granule codes more than 288 value pairs),
  // whose walk is dense, and from which frames fill most of the audio: syncs before it
  // lie in bytes that are no frame (the rest of a cut frame, a picture in a tag, junk,
  // another kind of file), or are frames damaged or cut off from the rest by junk.
  WalkShare share(data, size, first, audio.end);
  std::uint64_t anchor = first;
  while (anchor < searched &&
         !(chainConfirmed(data, size, anchor, audio.end, kChanceChain) && sideInfoPlausible(data, size, anchor) &&
           ((anchor == first && plainLead) ||
            (walkDense(data, size, anchor, 0, audio.end) && share.mostFrom(anchor))))) {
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
  // junk, a tag or a cut frame. It must be confirmed by the next frame and its walk to
  // the chain dense, unless it is the first sync after a plain lead.
  int tried = 0;
  for (std::uint64_t at = first; at < anchor && tried < kMostTried; at = mpegNextSync(data, searched, at + 1)) {
    if (mpegFrameLength(data + at) == 0 || !mpegFramesAgree(data + at, data + anchor)) continue;
    ++tried;
    if (!sideInfoPlausible(data, size, at)) continue;
    const bool lone = at == first && plainLead;
    if (!lone && !mpegFrameConfirmed(data, size, at, audio.end)) continue;
    bool arrives = false;
    const bool dense = walkDense(data, size, at, anchor, audio.end, &arrives);
    if (arrives && (lone || dense)) {
      audio.first = static_cast<std::int64_t>(at);
      return audio;
    }
  }
  audio.first = static_cast<std::int64_t>(anchor);
  return audio;
}

MpegFrameWalk::MpegFrameWalk(const std::uint8_t* data, std::size_t size, std::uint64_t first, std::uint64_t end)
    : data_(data), size_(size), held_(std::min<std::uint64_t>(size, end)), end_(end), at_(first), last_(first) {}

bool MpegFrameWalk::next(MpegFrame* frame) {
  while (at_ + 4 <= held_) {
    const std::int64_t length = mpegFrameLength(data_ + at_);
    const bool ofKind = mpegFramesAgree(data_ + last_, data_ + at_);
    // Past bytes that are no frame, a header of the stream's kind is taken when the next
    // frame confirms it; one of another kind (a file of another layer or rate joined on)
    // when it begins a chain of three as the stream's first frame does, as chance
    // headers in junk confirm one another now and then.
    if (length > 0 && ((following_ && ofKind) ||
                       (ofKind ? mpegFrameConfirmed(data_, size_, at_, end_)
                               : chainConfirmed(data_, size_, at_, end_, kChanceChain) &&
                                     sideInfoPlausible(data_, size_, at_)))) {
      // A frame cut off mid-way by the next one is not decoded: the decoder would take
      // that frame's start for its data.
      if (const std::uint64_t cut = mpegFrameCutAt(data_, size_, at_, end_); cut != 0) {
        at_ = cut;
        following_ = false;
        continue;
      }
      frame->at = at_;
      frame->bytes = std::min(at_ + static_cast<std::uint64_t>(length), held_) - at_;
      last_ = at_;
      at_ += frame->bytes;
      following_ = true;
      return true;
    }
    const bool tag = id3v2TagBytes(data_ + at_, held_ - at_) > 0;
    at_ = mpegNextSync(data_, held_, tag ? at_ : at_ + 1);
    following_ = false;
  }
  return false;
}

}  // namespace plat::codec
