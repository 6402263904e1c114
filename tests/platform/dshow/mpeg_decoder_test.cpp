// The MPEG audio decoder filter in a graph: files rendered from the file source through
// the decoder to a capturing renderer give the codec stand-in's own decode, byte for
// byte, at the stream's rate and channels; streams without frames are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/audio/wave_format.h"
#include "platform/codec/decoder.h"
#include "platform/dshow/filter_graph.h"
#include "platform/dshow/filter_parts.h"
#include "platform/dshow/filter_registry.h"
#include "platform/dshow/system_filters.h"
#include "tests/platform/codec/codec_files.h"

namespace {

namespace ds = plat::dshow;
namespace win = plat::win;
using plat::audio::WAVEFORMATEX;
using halvorine_test::codecFolder;
using halvorine_test::haveTool;
using halvorine_test::inFolder;
using win::S_FALSE;
using win::S_OK;

// Class identifier under which SetUp registers makeCapture as the "Capture" filter and TearDown
// removes it; the tests find the filter again by that name.
const win::CLSID kCaptureClass = {0x48A17E60, 0, 0, {2, 2, 2, 2, 2, 2, 2, 2}};

// Takes PCM only, keeps every byte and the format, and completes at end of stream.
class CaptureInput final : public ds::StandInPin, public ds::IMemInputPin {
 public:
  // The only pin of the capture filter, an input named "In"; it keeps its filter so EndOfStream
  // can post the completion event through it.
  explicit CaptureInput(ds::StandInFilter* filter) : StandInPin(filter, u"In", ds::PINDIR_INPUT) {}
  // Drops the one reference NotifyAllocator took; nothing is held if the upstream pin never called
  // it.
  ~CaptureInput() override {
    if (allocator_ != nullptr) allocator_->Release();
  }
  // The three IUnknown methods forward to StandInPin, so the pin and its IMemInputPin face share
  // one reference count and one QueryInterface.
  win::HRESULT QueryInterface(const win::IID& iid, void** out) override { return StandInPin::QueryInterface(iid, out); }
  win::ULONG AddRef() override { return StandInPin::AddRef(); }
  win::ULONG Release() override { return StandInPin::Release(); }
  // Offering no allocator of its own leaves the upstream pin to supply one and hand it over
  // through NotifyAllocator.
  win::HRESULT GetAllocator(ds::IMemAllocator**) override { return ds::VFW_E_NO_ALLOCATOR; }
  // AddRef comes before releasing the old allocator, so being handed the same allocator twice
  // never drops its count to zero in between.
  win::HRESULT NotifyAllocator(ds::IMemAllocator* allocator, win::BOOL) override {
    allocator->AddRef();
    if (allocator_ != nullptr) allocator_->Release();
    allocator_ = allocator;
    return S_OK;
  }
  win::HRESULT GetAllocatorRequirements(ds::ALLOCATOR_PROPERTIES*) override { return win::E_NOTIMPL; }
  // Appends each sample's payload to bytes and checks that sample times join up: each start must
  // equal the previous stop, the first one zero. Samples stamped 0–10 then 10–20 keep
  // timesInOrder; 0–10 then 12–20 clears it, and nothing sets it again.
  win::HRESULT Receive(ds::IMediaSample* sample) override {
    win::BYTE* data = nullptr;
    sample->GetPointer(&data);
    ds::REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    // The test body reads bytes and timesInOrder under this same lock after completion.
    std::lock_guard guard(lock);
    if (start != nextStart) timesInOrder = false;
    nextStart = stop;
    bytes.insert(bytes.end(), data, data + sample->GetActualDataLength());
    return S_OK;
  }
  win::HRESULT ReceiveMultiple(ds::IMediaSample**, win::LONG, win::LONG*) override { return win::E_NOTIMPL; }
  // Tells the upstream pin that Receive does not block.
  win::HRESULT ReceiveCanBlock() override { return S_FALSE; }
  win::HRESULT EndOfStream() override;

  // Guards bytes, nextStart and timesInOrder between Receive and the test's checks.
  std::mutex lock;
  std::vector<win::BYTE> bytes;
  // Stop time of the last sample, which the next sample's start must match.
  ds::REFERENCE_TIME nextStart = 0;
  bool timesInOrder = true;
  // Copy of the format from the last media type checkType accepted; all zero until one is
  // accepted.
  WAVEFORMATEX format{};

 protected:
  // Accepts only PCM audio whose format block is at least a WAVEFORMATEX long, returning S_FALSE
  // for anything else; on acceptance it keeps a copy of the format, which the test reads for rate,
  // channels, alignment and bits.
  win::HRESULT checkType(const ds::AM_MEDIA_TYPE& type) override {
    if (!(type.majortype == ds::MEDIATYPE_Audio) || !(type.subtype == ds::MEDIASUBTYPE_PCM) ||
        type.cbFormat < sizeof(WAVEFORMATEX))
      return S_FALSE;
    // Copies only the fixed WAVEFORMATEX part; any extra bytes of a longer block are ignored.
    std::memcpy(&format, type.pbFormat, sizeof format);
    return S_OK;
  }
  win::HRESULT queryOther(const win::IID& iid, void** out) override {
    // Hands out the IMemInputPin face with a reference added; every other interface goes to the
    // base pin.
    if (iid == ds::IID_IMemInputPin) {
      AddRef();
      *out = static_cast<ds::IMemInputPin*>(this);
      return S_OK;
    }
    return StandInPin::queryOther(iid, out);
  }

 private:
  ds::IMemAllocator* allocator_ = nullptr;
};

// The capture filter has one CaptureInput pin, added in the constructor, so in() at index 0 always
// finds it.
class Capture final : public ds::StandInFilter {
 public:
  Capture() : StandInFilter(kCaptureClass) { addPin(std::make_unique<CaptureInput>(this)); }
  CaptureInput* in() { return static_cast<CaptureInput*>(pins_[0].get()); }
};

// End of stream becomes an EC_COMPLETE event carrying the filter as its second parameter; this is
// the event WaitForCompletion in the test waits for.
win::HRESULT CaptureInput::EndOfStream() {
  return filter_->notify(ds::EC_COMPLETE, S_OK, reinterpret_cast<ds::LONG_PTR>(static_cast<ds::IBaseFilter*>(filter_)));
}

// Factory registered in SetUp under kCaptureClass; each call makes a fresh Capture and returns
// S_OK.
win::HRESULT makeCapture(ds::IBaseFilter** filter) {
  *filter = new Capture;
  return S_OK;
}

// The codec stand-in's decode of a whole file, as the codec path makes it.
std::vector<win::BYTE> codecDecode(const std::vector<std::uint8_t>& mp3, const WAVEFORMATEX& format) {
  // Copies the format the capture received and marks it as MPEG layer 3, so the reference decoder
  // is built with the same rate and channels as the graph's output.
  WAVEFORMATEX coded = format;
  coded.wFormatTag = plat::codec::WAVE_FORMAT_MPEGLAYER3;
  auto decoder = plat::codec::makeMpegDecoder(&coded);
  std::vector<std::int16_t> pcm;
  decoder->decode(mp3.data(), mp3.size(), pcm);
  // A second call with no input follows the whole file, and whatever it appends is part of the
  // reference.
  decoder->decode(nullptr, 0, pcm);
  // Two bytes per 16-bit sample, copied as they lie in memory, to compare byte for byte with the
  // graph's PCM.
  std::vector<win::BYTE> bytes(pcm.size() * 2);
  std::memcpy(bytes.data(), pcm.data(), bytes.size());
  return bytes;
}

// Turns a POSIX path into the drive-letter form RenderFile takes: "/tmp/a.mp3" becomes
// "C:\tmp\a.mp3"; each byte becomes one UTF-16 unit.
std::u16string windowsPath(const std::string& posix) {
  std::u16string path = u"C:";
  for (char c : posix) path += c == '/' ? u'\\' : static_cast<char16_t>(c);
  return path;
}

class MpegDecoderTest : public ::testing::Test {
 protected:
  // Registers the capture filter at normal merit before each test so the rendered chain can end in
  // it; TearDown removes it again.
  void SetUp() override { ds::RegisterFilter(kCaptureClass, u"Capture", ds::MERIT_NORMAL, &makeCapture); }
  void TearDown() override { ds::UnregisterFilter(kCaptureClass); }
};

TEST_F(MpegDecoderTest, RendersFilesToTheCodecDecodeAtTheirRateAndChannels) {
  // The commands make a one-second 44.1 kHz stereo file at 128 kbit/s and, below, a 1.2-second 8
  // kHz mono file at 16 kbit/s, so both frame sizes checked at the end of the loop are covered.
  HALVORINE_NEED_FILE("lame", "graph_one.mp3",
                      "sox -n -r 44100 -c 2 -b 16 g44.wav synth 1 sine 440 sine 550 vol 0.6 && "
                      "lame --quiet -t -b 128 g44.wav graph_one.mp3");
  HALVORINE_NEED_FILE("lame", "graph_8k.mp3",
                      "sox -n -r 8000 -c 1 -b 16 g8.wav synth 1.2 sine 300 vol 0.5 && "
                      "lame --quiet -t -m m -b 16 g8.wav graph_8k.mp3");
  // Frames behind a tag and 70000 other bytes (text-like, and a tag first, as the file
  // source takes a stream for MPEG audio by its start): the decoder searches the whole
  // stream, not a first look at its head.
  std::vector<win::BYTE> farOn = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
  // Pads the ten-byte tag header to 70000 bytes; the loop below overwrites bytes from index 20 on,
  // so bytes 10 to 19 stay zero.
  farOn.resize(70000, 0);
  // A linear congruential sequence seeded with 99; taking bits 16 and up and masking with 0x7F
  // keeps every byte below 0x80, so no byte is 0xFF and none can start an MPEG frame sync.
  std::uint32_t x = 99;
  for (std::size_t i = 20; i < farOn.size(); ++i)
    farOn[i] = static_cast<win::BYTE>(((x = x * 1103515245 + 12345) >> 16) & 0x7F);
  const std::vector<std::uint8_t> frames8k = halvorine_test::readBytes("graph_8k.mp3");
  // The real frames follow the filler, so the file decodes to the same PCM as graph_8k.mp3.
  farOn.insert(farOn.end(), frames8k.begin(), frames8k.end());
  // Written beside the other fixtures on every run, replacing any earlier copy.
  std::ofstream(halvorine_test::codecFolder() + "/graph_far.mp3", std::ios::binary)
      .write(reinterpret_cast<const char*>(farOn.data()), static_cast<std::streamsize>(farOn.size()));
  // framesOf names the file whose bytes codecDecode gets; graph_far.mp3 is checked against
  // graph_8k.mp3's decode because its filler holds no frames.
  struct Case {
    const char* file;
    win::DWORD rate;
    win::WORD channels;
    const char* framesOf;  // the file of the frames it holds
  } cases[] = {{"graph_one.mp3", 44100, 2, "graph_one.mp3"},
               {"graph_8k.mp3", 8000, 1, "graph_8k.mp3"},
               {"graph_far.mp3", 8000, 1, "graph_8k.mp3"}};
  // Every case runs twice, so a graph built after an earlier one was released must give the same
  // output.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      const std::vector<std::uint8_t> mp3 = halvorine_test::readBytes(c.framesOf);
      ds::IGraphBuilder* graph = nullptr;
      ds::CreateFilterGraph(&graph);
      const std::u16string path = windowsPath(halvorine_test::codecFolder() + "/" + c.file);
      // RenderFile has to build the whole chain from the file source to Capture; the filter is
      // looked up by name next.
      ASSERT_EQ(graph->RenderFile(path.c_str(), nullptr), S_OK);
      ds::IBaseFilter* found = nullptr;
      ASSERT_EQ(graph->FindFilterByName(u"Capture", &found), S_OK);
      // The cast relies on the filter named "Capture" being the one makeCapture built.
      CaptureInput* capture = static_cast<Capture*>(found)->in();
      // Values, not references: the record is packed.
      const unsigned rate = capture->format.nSamplesPerSec, channels = capture->format.nChannels;
      const unsigned align = capture->format.nBlockAlign, bits = capture->format.wBitsPerSample;
      EXPECT_EQ(rate, c.rate);
      EXPECT_EQ(channels, c.channels);
      // At 16 bits the block is two bytes per channel: 4 for stereo, 2 for mono.
      EXPECT_EQ(align, c.channels * 2u);
      EXPECT_EQ(bits, 16u);
      void* face = nullptr;
      graph->QueryInterface(ds::IID_IMediaControl, &face);
      auto* control = static_cast<ds::IMediaControl*>(face);
      graph->QueryInterface(ds::IID_IMediaEvent, &face);
      auto* events = static_cast<ds::IMediaEvent*>(face);
      // Run starts streaming; WaitForCompletion with -1 waits without a time limit until the
      // EC_COMPLETE posted by CaptureInput::EndOfStream.
      ASSERT_EQ(control->Run(), S_OK);
      ds::LONG code = 0;
      ASSERT_EQ(events->WaitForCompletion(-1, &code), S_OK);
      EXPECT_EQ(code, ds::EC_COMPLETE);
      {
        std::lock_guard guard(capture->lock);
        // The reference is decoded with the format the capture received, so a wrong rate or
        // channel count also shows as differing bytes.
        const std::vector<win::BYTE> reference = codecDecode(mp3, capture->format);
        EXPECT_FALSE(reference.empty());
        EXPECT_EQ(capture->bytes, reference);
        EXPECT_TRUE(capture->timesInOrder);
        // Every frame gives its full count of samples.
        EXPECT_EQ(capture->bytes.size() % (c.rate >= 32000 ? 1152 : 576), 0u);
      }
      // Stops the graph before releasing; the graph's count must reach zero, so every reference
      // taken in this case has to be returned.
      control->Stop();
      found->Release();
      events->Release();
      control->Release();
      EXPECT_EQ(graph->Release(), 0u);
    }
  }
}

TEST_F(MpegDecoderTest, StreamsWithoutFramesAreRefused) {
  struct Case {
    const char* name;
    std::vector<win::BYTE> bytes;
  } cases[] = {
      {"text", std::vector<win::BYTE>(4000, 'x')},
      {"tag only", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4, 'z', 'z'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string posix = halvorine_test::codecFolder() + "/refused.bin";
    // Each case overwrites refused.bin: 4000 'x' bytes, or a tag header whose size field covers
    // the four bytes after it, then two more bytes, so no frame appears anywhere.
    std::ofstream(posix, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    ds::IGraphBuilder* graph = nullptr;
    ds::CreateFilterGraph(&graph);
    // Any failing HRESULT is negative; the test asks only that rendering fails.
    EXPECT_LT(graph->RenderFile(windowsPath(posix).c_str(), nullptr), 0);
    ds::IEnumFilters* list = nullptr;
    graph->EnumFilters(&list);
    ds::IBaseFilter* f = nullptr;
    ds::ULONG fetched = 0;
    // Next returning S_FALSE shows a failed render leaves no filter in the graph, not even the
    // file source.
    EXPECT_EQ(list->Next(1, &f, &fetched), S_FALSE);
    list->Release();
    EXPECT_EQ(graph->Release(), 0u);
  }
}

}  // namespace
