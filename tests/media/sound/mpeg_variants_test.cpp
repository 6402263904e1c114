// Every structural variant of a few clean MPEG audio files, as damaged or dressed files
// come: bytes before the first frame (up to hundreds of KiB, an APE tag too), junk,
// random bytes, zero bytes, tags or a cut frame after one of the first frames or further
// on, leading tags of every kind (damaged ones too), an ID3v1 or APE tag last, and parts
// of another layer or rate joined on. Each must load every whole frame the clean file
// holds, and decode them to the clean file's samples, through the codec and through the
// filter graph alike. And bytes of other kinds, dense in sync patterns, load on neither.
#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include "media/sound/sound_convert_methods.h"
#include "platform/codec/mpeg_frames.h"
#include "tests/media/sound/converter_fixture.h"
#include "tests/media/sound/reference_decode.h"

namespace halvorine_test {
namespace {

using namespace ZaDod;
using Bytes = std::vector<std::uint8_t>;

using MpegVariantsTest = CompressedTest;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes text(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>("Lorem ipsum dolor sit amet\n"[i % 27]);
  return b;
}

// Bytes of every value but 0xFF (no frame sync among them), or of every value.
Bytes junk(std::size_t n, unsigned seed, bool syncs = false) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(syncs ? g() & 0xFF : g() % 0xFF);
  return b;
}

// An ID3v2.3 tag of `body` bytes (a title frame, then zero padding). `size` bytes, when
// given, are written as its size instead of the 7-bit digits.
Bytes id3(std::size_t body, const Bytes& size = {}) {
  Bytes tag = {'I', 'D', '3', 3, 0, 0};
  if (size.empty()) {
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<std::uint8_t>((body >> shift) & 0x7F));
  } else {
    tag.insert(tag.end(), size.begin(), size.end());
  }
  const Bytes title = {'T', 'I', 'T', '2', 0, 0, 0, 10, 0, 0, 0, 'A', ' ', 'T', 'i', 't', 'l', 'e', '!', '!'};
  tag.insert(tag.end(), title.begin(), title.end());
  tag.resize(10 + std::max(body, title.size()), 0);
  return tag;
}

// An ID3v2.4 tag with a footer.
Bytes id3Footer(std::size_t body) {
  Bytes tag = id3(body);
  tag[3] = 4, tag[5] = 0x10;
  Bytes footer(tag.begin(), tag.begin() + 10);
  footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
  return cat({tag, footer});
}

// A tag whose size is a plain number (a byte with its top bit set) holding `inside`.
Bytes plainSizeTag(const Bytes& inside) {
  std::size_t body = inside.size();
  while ((body & 0x80) == 0) ++body;
  Bytes tag = {'I',
               'D',
               '3',
               3,
               0,
               0,
               static_cast<std::uint8_t>(body >> 24),
               static_cast<std::uint8_t>(body >> 16),
               static_cast<std::uint8_t>(body >> 8),
               static_cast<std::uint8_t>(body)};
  tag.insert(tag.end(), inside.begin(), inside.end());
  tag.resize(10 + body, 0);
  return tag;
}

// An APEv2 tag with a header: a title and a cover of `cover` random bytes.
Bytes ape(std::size_t cover, unsigned seed) {
  const auto le = [](Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  Bytes items;
  const auto item = [&](const std::string& key, const Bytes& value) {
    le(items, static_cast<std::uint32_t>(value.size()));
    le(items, 0);
    items.insert(items.end(), key.begin(), key.end());
    items.push_back(0);
    items.insert(items.end(), value.begin(), value.end());
  };
  item("Title", text(20));
  item("Cover Art (Front)", cat({{'c', '.', 'j', 'p', 'g', 0}, junk(cover, seed, true)}));
  const auto head = [&](std::uint32_t flags) {
    Bytes h = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
    le(h, 2000);
    le(h, static_cast<std::uint32_t>(items.size() + 32));
    le(h, 2);
    le(h, flags);
    h.resize(32, 0);
    return h;
  };
  return cat({head(0xA0000000u), items, head(0x80000000u)});
}

// Where each frame of a clean file starts (past a leading tag), and where the last ends.
std::vector<std::size_t> frameStarts(const Bytes& f) {
  std::size_t at = plat::codec::id3v2TagBytes(f.data(), f.size());
  std::vector<std::size_t> starts;
  while (at + 4 <= f.size()) {
    const std::int64_t length = plat::codec::mpegFrameLength(&f[at]);
    if (length == 0 || at + static_cast<std::size_t>(length) > f.size()) break;
    starts.push_back(at);
    at += static_cast<std::size_t>(length);
  }
  starts.push_back(at);
  return starts;
}

Bytes slice(const Bytes& f, std::size_t from, std::size_t to) {
  return Bytes(f.begin() + static_cast<std::ptrdiff_t>(from), f.begin() + static_cast<std::ptrdiff_t>(to));
}

struct Variant {
  std::string name;
  Bytes file;
};

// The variants of a clean file whose frames start at `starts` (the last entry its end).
std::vector<Variant> variantsOf(const Bytes& clean, const std::vector<std::size_t>& starts) {
  const std::size_t frames = starts.size() - 1;
  const Bytes head = slice(clean, 0, starts[0]), body = slice(clean, starts[0], starts[frames]);
  // The frames, with `inserted` after frame n (counting from 1).
  const auto after = [&](std::size_t n, const Bytes& inserted) {
    return cat({head, slice(clean, starts[0], starts[n]), inserted, slice(clean, starts[n], starts[frames])});
  };
  // The end of a frame from the middle of the file: a file cut inside a frame starts so.
  const Bytes cutRest = slice(clean, starts[frames / 2] + 40, starts[frames / 2 + 1]);
  const Bytes cutFrame =
      slice(clean, starts[frames / 2],
            starts[frames / 2] + std::min<std::size_t>(60, (starts[frames / 2 + 1] - starts[frames / 2]) * 3 / 4));
  Bytes latin1Tag = id3(200);
  latin1Tag[24] = 0xE9;  // in the title
  std::vector<Variant> v = {
      {"as written", clean},
      {"300 zero bytes first", cat({Bytes(300, 0), clean})},
      {"300 bytes of text first", cat({text(300), clean})},
      {"300 bytes of junk first", cat({junk(300, 1), clean})},
      {"300 random bytes first", cat({junk(300, 2, true), clean})},
      {"the rest of a cut frame first", cat({cutRest, body})},
      {"an ID3v2 tag first", cat({id3(500), body})},
      {"an ID3v2 tag with 3000 bytes of padding", cat({id3(3000), body})},
      {"an ID3v2.4 tag with a footer", cat({id3Footer(200), body})},
      {"two ID3v2 tags", cat({id3(40), id3(700), body})},
      {"an ID3v2 tag, then zero bytes", cat({id3(100), Bytes(500, 0), body})},
      {"a tag whose size is a plain number", cat({plainSizeTag(Bytes(300, 0)), body})},
      {"a tag whose plain-number size holds random bytes", cat({plainSizeTag(junk(5000, 3, true)), body})},
      {"a tag whose size runs past the end", cat({id3(0, {0x00, 0x00, 0x7F, 0xFF}), body})},
      {"a tag whose size runs far past the end", cat({id3(0, {0x7F, 0xFF, 0xFF, 0xFF}), body})},
      {"an ID3v1 tag last", cat({clean, Bytes{'T', 'A', 'G'}, text(125)})},
      {"an APE tag with a cover last", cat({clean, ape(3000, 5)})},
      {"an APE tag with a cover of 70000 bytes first", cat({ape(70000, 6), body})},
      {"65536 bytes of text first", cat({text(65536), clean})},
      {"300000 spaces first", cat({Bytes(300000, ' '), clean})},
      {"100000 bytes of junk first", cat({junk(100000, 7), clean})},
      {"100000 random bytes first", cat({junk(100000, 8, true), clean})},
      {"300 bytes of text first, 1000 zero bytes after frame 2", cat({text(300), after(2, Bytes(1000, 0))})},
      {"300 zero bytes first, text after frame 1", cat({Bytes(300, 0), after(1, text(400))})},
      {"text and a tag of Latin-1 text first, 1000 zero bytes after frame 2",
       cat({text(300), latin1Tag, slice(clean, starts[0], starts[2]), Bytes(1000, 0),
            slice(clean, starts[2], starts[frames])})},
  };
  v.push_back({"an ID3v2 tag first, junk after frame 1", cat({id3(200), slice(clean, starts[0], starts[1]),
                                                              junk(300, 4), slice(clean, starts[1], starts[frames])})});
  for (const std::size_t n : {1, 2, 3, 5, 20}) {
    if (n >= frames) continue;
    const std::string at = " after frame " + std::to_string(n);
    v.push_back({"400 bytes of text" + at, after(n, text(400))});
    v.push_back({"1000 zero bytes" + at, after(n, Bytes(1000, 0))});
    v.push_back({"300 bytes of junk" + at, after(n, junk(300, 10 + static_cast<unsigned>(n)))});
    v.push_back({"an ID3v2 tag" + at, after(n, id3(600))});
    v.push_back({"300 random bytes" + at, after(n, junk(300, 20 + static_cast<unsigned>(n), true))});
    v.push_back({"a cut frame" + at, after(n, cutFrame)});
  }
  return v;
}

}  // namespace

TEST_F(MpegVariantsTest, EveryWholeFrameOfEveryVariantLoadsAsInTheCleanFile) {
  if (!haveTool("ffmpeg") || !haveTool("sox")) GTEST_SKIP() << "ffmpeg or sox is not installed";
  HALVORINE_NEED_FILE(
      "lame", "v_25.mp3",
      "sox -R -n -r 44100 -c 2 -b 16 v_src.wav synth 1.0 sine 440 sine 660 vol 0.6 && "
      "lame --quiet -b 128 v_src.wav v_cbr.mp3 && lame --quiet -V 2 v_src.wav v_vbr.mp3 && "
      "lame --quiet -b 64 -m m --resample 22.05 v_src.wav v_22.mp3 && "
      "ffmpeg -v error -y -i v_src.wav -id3v2_version 0 -write_xing 0 -c:a libshine -b:a 128k v_shine.mp3 "
      "-c:a mp2 -b:a 192k -f mp2 v.mp2 && "
      "lame --quiet -b 32 --resample 11.025 v_src.wav v_25.mp3");
  struct Clean {
    const char* file;
    const char* joinedTo;  // a file of another layer or rate joined on, or none
    bool codec;            // whether the codec takes it (MPEG-2.5 is the filter graph's alone)
  } cleans[] = {
      {"v_cbr.mp3", nullptr, true},   {"v_vbr.mp3", nullptr, true},    {"v_22.mp3", nullptr, true},
      {"v_shine.mp3", nullptr, true}, {"v.mp2", nullptr, true},        {"v_25.mp3", nullptr, false},
      {"v_cbr.mp3", "v.mp2", true},   {"v_cbr.mp3", "v_22.mp3", true},
  };
  for (const Clean& k : cleans) {
    const Bytes first = readBytes(k.file);
    const Bytes clean = k.joinedTo == nullptr ? first : cat({first, readBytes(k.joinedTo)});
    SCOPED_TRACE(std::string(k.file) + (k.joinedTo != nullptr ? std::string(" + ") + k.joinedTo : ""));
    std::vector<std::size_t> starts = frameStarts(first);
    ASSERT_GT(starts.size(), 21u);
    if (k.joinedTo != nullptr) starts.back() = clean.size();  // the joined part counts as the last frame's
    // The clean file's decode on each path, checked against the independent decoder's
    // sample count.
    const int channels = (first[starts[0] + 3] >> 6) == 3 ? 1 : 2;
    const long rate = plat::codec::mpegFrameRate(&first[starts[0]]);
    std::vector<int> paths = {SOUNDCONVERT_NO_ACM | SOUNDCONVERT_NO_ACM_MP3};
    if (k.codec) paths.insert(paths.begin(), SOUNDCONVERT_NO_DSMP3);
    std::vector<std::vector<std::int16_t>> want;
    for (const int flags : paths) {
      Converter c(clean, flags);
      ASSERT_EQ(c.result, 0);
      want.push_back(c.all());
    }
    if (k.joinedTo == nullptr) {
      EXPECT_EQ(want[0].size(), mpg123Reference(clean, rate, channels).size());
    }
    if (k.codec) EXPECT_TRUE(want[0] == want[1]);
    for (const Variant& v : variantsOf(clean, starts)) {
      SCOPED_TRACE(v.name);
      for (std::size_t p = 0; p < paths.size(); ++p) {
        SCOPED_TRACE(paths[p] == SOUNDCONVERT_NO_DSMP3 ? "codec" : "filter graph");
        Converter c(v.file, paths[p]);
        EXPECT_EQ(c.result, 0);
        if (c.result == 0) EXPECT_TRUE(c.all() == want[p]);
      }
      const int h = load(v.file);
      EXPECT_NE(h, -1);
      if (h == -1) continue;
      EXPECT_EQ(GetSoundMemTotalSample(h), static_cast<int>(want[0].size()) / channels);
      DeleteSoundMem(h);
    }
  }
}

// Bytes of other kinds in which chance frame headers chain: seeded random bytes with a
// tenth to a half of them 0xFF, and the stub table of a program, whose 16-byte entries
// hold a layer-I header every fourth entry, for hundreds of frames, amid other code.
// Neither path takes them for MPEG audio.
TEST_F(MpegVariantsTest, BytesOfOtherKindsDenseInSyncsAreRefused) {
  std::vector<Variant> others;
  for (unsigned i = 0; i < 12; ++i) {
    std::mt19937 g(127 + i);
    const unsigned share = 10 + 40 * i / 11;  // percent of 0xFF bytes
    Bytes b(i % 3 == 0 ? 300000 : 65536);
    for (auto& v : b) v = static_cast<std::uint8_t>(g() % 100 < share ? 0xFF : g() & 0xFF);
    others.push_back({std::to_string(share) + " % 0xFF bytes, seed " + std::to_string(127 + i), b});
  }
  for (unsigned table : {100u, 600u}) {
    // Jumps through a table of addresses, each entry pushing its number and jumping back.
    Bytes stubs;
    for (std::uint32_t e = 0; e < table; ++e) {
      const std::uint32_t address = 0x2C25C2 + 8 * e, back = 0xFFFFFFF0u - 16 * e;
      stubs.insert(stubs.end(), {0xFF, 0x25});
      for (int i = 0; i < 4; ++i) stubs.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
      stubs.insert(stubs.end(), {0x68, static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e >> 8), 0, 0, 0xE9});
      for (int i = 0; i < 4; ++i) stubs.push_back(static_cast<std::uint8_t>(back >> (8 * i)));
    }
    others.push_back({std::to_string(table) + " stubs in a program",
                      cat({{0x7F, 'E', 'L', 'F', 2, 1, 1, 0}, junk(40000, 30, true), stubs, junk(60000, 31, true)})});
  }
  for (const Variant& v : others) {
    SCOPED_TRACE(v.name);
    for (const int flags : {SOUNDCONVERT_NO_DSMP3, SOUNDCONVERT_NO_ACM | SOUNDCONVERT_NO_ACM_MP3}) {
      SCOPED_TRACE(flags == SOUNDCONVERT_NO_DSMP3 ? "codec" : "filter graph");
      Converter c(v.file, flags | SOUNDCONVERT_NO_WAVE | SOUNDCONVERT_NO_OGG | SOUNDCONVERT_NO_OPUS);
      EXPECT_NE(c.result, 0);
    }
  }
}

}  // namespace halvorine_test
