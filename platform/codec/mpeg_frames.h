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
// start of an ID3v1 tag that ends it, or of an APE tag that ends it or comes right before
// that, when those bytes are at hand, else the total.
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
// whose layer-III side information could be an encoder's, and from which the frame walk
// is dense: its frames (and the ID3v2 tags it reads over) fill at least half of the
// bytes it passes on its first 16 frames. Other data holds chains of three by chance,
// but the walk from them passes far more bytes than it takes. The first sync of the
// file is exempt from that when only tags, zero bytes or text lie before it. A header
// before that chain is the first frame instead when it is of the chain's version, layer
// and rate, its side information could be an encoder's, and the frame walk from it
// arrives at the chain (rather than passing over its start inside a frame), densely or
// from a first sync that only tags, zero bytes or text precede: the first frame or two
// of a file with junk, a tag or a cut frame after them. With no such chain, a first
// sync right at the start (or past leading tags) that the next frame confirms is the
// first frame of a file damaged further on; else the file holds no MPEG audio.
// Past the header of an ID3v2 tag whose size is not in 7-bit digits, the tag's frames
// (a cover picture, padding) are searched as any other bytes but never count as plain.
// Every reader searches the whole file: a look at its head could believe what the
// whole refuses.
MpegAudio mpegFindAudio(const std::uint8_t* data, std::size_t size, std::uint64_t total);

// One frame of the audio: where it starts and its bytes.
struct MpegFrame {
  std::uint64_t at = 0;
  std::uint64_t bytes = 0;
};

// The frames of the audio [first, end) of a stream whose first `size` bytes are at
// data, as every reader decodes them, one after another without the bytes between them:
// each frame of the kind of the one before (version, layer and rate) follows where that
// one ended; where there is none, or a header of another kind (a file of another layer
// or rate joined on), the header must be confirmed by the frame after it, else the bytes
// are read on (over ID3v2 tags, padding, junk) to the next confirmed header. A frame cut
// off by the next one (mpegFrameCutAt) is passed over; one cut short by the end of the
// audio is the last, as far as it goes.
class MpegFrameWalk {
 public:
  MpegFrameWalk(const std::uint8_t* data, std::size_t size, std::uint64_t first, std::uint64_t end);
  // The next frame; false at the end of the audio.
  bool next(MpegFrame* frame);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t held_;  // the end of the audio, or of the bytes at hand when sooner
  std::uint64_t end_;
  std::uint64_t at_, last_;
  bool following_ = true;  // at_ is where a frame taken ended
};

}  // namespace plat::codec
