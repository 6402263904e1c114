// Where the MPEG audio of a stream lies: one rule for every path that takes MPEG audio
// from a file (the conversion codec's MP3 and MP3-in-WAVE readers and the filter graph's
// decoder), so that they take and refuse the same data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::codec {

// The length in bytes of the frame whose four header bytes are at h; 0 when they are no
// usable header (free-format frames have no length of their own and are not taken).
std::int64_t mpegFrameLength(const std::uint8_t* h);

// The samples of the frame whose header is at h (a usable one): 384 for layer I, 576
// for layer III of MPEG-2 and 2.5, 1152 for the rest.
int mpegFrameSamples(const std::uint8_t* h);

// The sampling rate in Hz of the frame whose header is at h (a usable one).
int mpegFrameRate(const std::uint8_t* h);

// Whether the header at b can follow the one at a in one stream: same version, layer
// and rate.
bool mpegFramesAgree(const std::uint8_t* a, const std::uint8_t* b);

// The bytes of the ID3v2 tag at p as its header states them (header, body and footer),
// the size bytes read as 7-bit digits even when one has its top bit set; 0 when p holds
// no tag head within the `left` bytes there. `exact` (when given) tells whether every
// size byte is a 7-bit digit: some writers put the size in as a plain number, whose
// digits read so give a length that ends inside the tag.
std::uint64_t id3v2TagBytes(const std::uint8_t* p, std::uint64_t left, bool* exact = nullptr);

// The end of the audio of a stream of `total` bytes whose first `size` are at data: the
// start of an ID3v1 tag that ends it, when those bytes are at hand, else the total.
std::uint64_t mpegAudioEnd(const std::uint8_t* data, std::size_t size, std::uint64_t total);

// Whether a header at `at` is believed: its frame has a length and ends at `end`, or
// where another header of the same version, layer and rate begins.
bool mpegFrameConfirmed(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint64_t end);

// The first frame sync (0xFF, then a byte with its top three bits set) at or after
// `from` and before `end`, reading over ID3v2 tags as whole; `end` when there is none.
// A tag whose size is not in 7-bit digits is read over only as far as its header (its
// size says nothing sure); `inexact` (when given) is then set, since the syncs after it
// may lie inside the tag.
std::uint64_t mpegNextSync(const std::uint8_t* data, std::uint64_t end, std::uint64_t from, bool* inexact = nullptr);

// Where the frame whose header is at `at` is cut short by the frames after it: no
// header follows where it ends, and a header of its version, layer and rate that the
// next frame confirms begins inside it (a frame cut off mid-way, then the stream going
// on). 0 when the frame is whole, or nothing at hand tells.
std::uint64_t mpegFrameCutAt(const std::uint8_t* data, std::size_t size, std::uint64_t at, std::uint64_t end);

// The first frame of MPEG data that must begin with it: right at the start or right
// after an ID3v2 tag there, and confirmed. -1 otherwise.
std::int64_t mpegStrictStart(const std::uint8_t* data, std::size_t size, std::uint64_t end);

// The MPEG audio of a file: its first frame (-1 when none) and where its audio ends.
struct MpegAudio {
  std::int64_t first = -1;
  std::uint64_t end = 0;
};

// Finds the first frame of a file whose first `size` of `total` bytes are at data.
// Files that begin with another container's signature (Ogg, FLAC, PNG, ...) are not
// searched; a RIFF file is searched only when it is a WAVE of MPEG-1 audio (format tag
// 0x50), within its data chunk. Otherwise the bytes are read one by one from the start
// to the first frame sync, reading over ID3v2 tags, zero padding, text and the like.
// The stream is believed from the first sync that begins a chain of three frames, each
// a header confirmed by the next (mpegFrameConfirmed; a chain that reaches the end, or
// runs past the bytes at hand after its first link, is confirmed as far as it goes),
// whose layer-III side information could be an encoder's. A header before that chain
// is the first frame instead when it is of the chain's version, layer and rate, its
// side information could be an encoder's, the frame walk from it arrives at the chain
// (rather than passing over its start inside a frame), and the next frame confirms it
// or nothing but tags, zero bytes or text lie before it: the first frame or two of a
// file with junk, a tag or a cut frame after them. With no such chain, a first sync
// right at the start (or past leading tags) that the next frame confirms is the first
// frame of a file damaged further on; else the file holds no MPEG audio.
// Past the header of an ID3v2 tag whose size is not in 7-bit digits, the tag's frames
// (a cover picture, padding) are searched as any other bytes but never count as plain.
MpegAudio mpegFindAudio(const std::uint8_t* data, std::size_t size, std::uint64_t total);

// Whether the first `size` bytes of a stream of `total` hold nothing but ID3v2 tags
// (one the bytes end inside included) and zero padding: where a look at a stream's head
// found no frame, only then may the frames lie further on.
bool mpegOnlyTagsOrPadding(const std::uint8_t* data, std::size_t size, std::uint64_t total);

}  // namespace plat::codec
