// Data soft sounds and players: handles, making and loading, format queries, the
// PCM/float conversions and copying.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/base/log.h"
#include "media/base/memory.h"
#include "media/file/async_load.h"
#include "media/sound/sound_handle.h"

namespace ZaDod {

namespace {

constexpr std::uint64_t kMaxSoftBytes = 0x80000000ull;  // 2 GiB per soft sound

// Returns a record only when the handle value's type bits say soft sound and the entry exists. A
// record still loading is refused unless allowLoading is set, as it is during set-up and loading.
SoftSoundHandleRecord* softRecord(int handle, bool allowLoading) {
  if ((handle & HANDLE_TYPE_MASK) != HANDLETYPE_SOFTSOUND << HANDLE_TYPE_SHIFT) return nullptr;
  HandleEntryHeader* h = GetHandleInfo(handle);
  if (h == nullptr || (!allowLoading && HandleASyncLoadCount(h) != 0)) return nullptr;
  return reinterpret_cast<SoftSoundHandleRecord*>(h);
}

// Two data soft sounds of the same length and channels (1 or 2), for a conversion.
bool pairFor(int src, int dst, SoftSoundHandleRecord** a, SoftSoundHandleRecord** b) {
  *a = GetSoftSoundData(src);
  *b = GetSoftSoundData(dst);
  return *a != nullptr && *b != nullptr && (*a)->SampleNum == (*b)->SampleNum &&
         (*a)->Format.nChannels == (*b)->Format.nChannels && (*a)->Format.nChannels <= 2;
}

// Rounds up to a whole number of blocks: 176401 with block 4 gives 176404.
std::uint32_t roundUp(std::uint32_t v, std::uint32_t block) { return (v + block - 1) / block * block; }

}  // namespace

// Only data soft sounds; players and still-loading handles give null.
SoftSoundHandleRecord* GetSoftSoundData(int handle) {
  SoftSoundHandleRecord* r = softRecord(handle, false);
  return r != nullptr && !r->IsPlayer ? r : nullptr;
}

SoftSoundHandleRecord* GetSoftSoundPlayer(int handle) {
  SoftSoundHandleRecord* r = softRecord(handle, false);
  return r != nullptr && r->IsPlayer ? r : nullptr;
}

// Sets up a handle either as data, with a zeroed wave of samples frames, or as a player, with a
// queue and a one-second sound buffer. A float format forces 32 bits. Returns 0, or -1 on bad
// input or allocation failure.
int AddSoftSoundData(int handle, int isPlayer, int channels, int bits, int rate, int isFloat, int samples) {
  SoftSoundHandleRecord* r = softRecord(handle, true);
  if (r == nullptr) return -1;
  if (isFloat) bits = 32;
  // Data soft sounds keep what a file decodes to, 24-bit samples too; a player's buffer
  // takes 8, 16 or 32 bits.
  const bool depthTaken = bits == 8 || bits == 16 || bits == 32 || (bits == 24 && !isPlayer);
  // Requires 1 to 8 channels, a positive rate and, for data, a non-negative sample count.
  if (channels < 1 || channels > 8 || !depthTaken || rate <= 0 || (!isPlayer && samples < 0)) {
    return -1;
  }
  r->IsPlayer = isPlayer;
  pa::WAVEFORMATEX& f = r->Format;
  f = {};
  f.wFormatTag = static_cast<std::uint16_t>(isFloat ? 3 : pa::WAVE_FORMAT_PCM);
  f.nChannels = static_cast<std::uint16_t>(channels);
  f.nSamplesPerSec = static_cast<std::uint32_t>(rate);
  f.wBitsPerSample = static_cast<std::uint16_t>(bits);
  // The block is bytes per frame: 24-bit stereo gives 6.
  f.nBlockAlign = static_cast<std::uint16_t>(bits / 8 * channels);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  if (!isPlayer) {
    // Computed in 64 bits so samples x block cannot wrap, and more than 2 GiB is refused. Zero
    // samples still allocate one byte, so Wave is never null on success.
    const std::uint64_t bytes = static_cast<std::uint64_t>(f.nBlockAlign) * static_cast<std::uint32_t>(samples);
    r->Wave = bytes > kMaxSoftBytes ? nullptr : MemAlloc(std::max<std::uint64_t>(bytes, 1), __FILE__, __LINE__);
    if (r->Wave == nullptr) {
      LogAddTextUtf16(u"ソフトハンドルの波形を格納するメモリ領域の確保に失敗しました in AddSoftSoundData");
      return -1;
    }
    std::memset(r->Wave, 0, static_cast<std::size_t>(bytes));
    r->SampleNum = samples;
    return 0;
  }
  RingBufferInitialize(&r->Queue);
  r->QueuedSamples = 0;
  const std::uint32_t block = f.nBlockAlign;
  // The player's sound buffer holds one second of audio, rounded up to whole frames.
  r->BufferBytes = roundUp(f.nAvgBytesPerSec, block);
  if (SoundBufferFront_Initialize(&r->Buffer, r->BufferBytes, &f, nullptr, 0) != 0) {
    LogAddTextUtf16(u"ソフトサウンドプレイヤー用サウンドバッファの作成に失敗しました");
    // Undoes the queue and clears IsPlayer so the record is not taken for a player.
    RingBufferTerminate(&r->Queue);
    r->IsPlayer = 0;
    return -1;
  }
  r->WritePosition = 0;
  r->EndOffset = -1;
  r->Ended = 0;
  r->Started = 0;
  // Lead is 12/256 and LeadLimit is 51/256 of a second, each rounded up to frames. At 176400 bytes
  // a second they come to 8272 and 35144 bytes.
  r->Lead = roundUp((f.nAvgBytesPerSec * 12 + 255) / 256, block);
  r->LeadLimit = roundUp((f.nAvgBytesPerSec * 51 + 255) / 256, block);
  // Only a fully set-up player is added to the list.
  AddSoftSoundPlayerToList(r);
  return 0;
}

int MakeSoftSoundBase(int handle, int isPlayer, int channels, int bits, int rate, int samples, int isFloat,
                      int formatSourceHandle) {
  // With formatSourceHandle 0 or more, channels, bits, rate and the float flag come from that soft
  // sound; samples still comes from the caller.
  if (formatSourceHandle >= 0 && GetSoftSoundFormat(formatSourceHandle, &channels, &bits, &rate, &isFloat) < 0) {
    return -1;
  }
  return AddSoftSoundData(handle, isPlayer, channels, bits, rate, isFloat, samples);
}

// Soft sounds are made on the calling thread: their set-up reads no file.
int MakeSoftSoundHandle(int isPlayer, int channels, int bits, int rate, int samples, int isFloat,
                        int formatSourceHandle, int) {
  // Returns -1 before the sound system is initialized; a set-up failure releases the new handle.
  if (!SoundSys.InitializeFlag.load()) return -1;
  const int handle = AddHandle(HANDLETYPE_SOFTSOUND, 0, -1);
  if (handle == -1) return -1;
  if (MakeSoftSoundBase(handle, isPlayer, channels, bits, rate, samples, isFloat, formatSourceHandle) < 0) {
    SubHandle(handle);
    return -1;
  }
  return handle;
}

int MakeSoftSound(int channels, int bits, int rate, int samples, int isFloat) {
  return MakeSoftSoundHandle(0, channels, bits, rate, samples, isFloat, -1, 0);
}

// Decodes a file (fileName takes priority over image) or a memory image to PCM, gives handle that
// format and length, and copies the PCM in. Streams and the converter are closed before the copy,
// and the PCM block is freed on every path once made.
int LoadSoftSoundBase(const LoadSoundSettings* settings, int handle, const char16_t* fileName, const void* image,
                      std::uint32_t size) {
  StreamData stream{};
  FileStream file = 0;
  MemStream* mem = nullptr;
  if (fileName != nullptr) {
    file = FileAccessOpen(fileName, 0, 1, 0);
    if (file == 0) return -1;
    stream = StreamData{*GetFileStreamFunctions(), reinterpret_cast<void*>(file)};
  } else {
    mem = MemStreamOpen(image, size);
    if (mem == nullptr) return -1;
    stream = StreamData{*GetMemStreamFunctions(), mem};
  }
  SoundConvert convert;
  void* pcm = nullptr;
  std::uint32_t bytes = 0;
  pa::WAVEFORMATEX format{};
  int result = -1;
  if (SetupSoundConvert(&convert, &stream, settings->ConvertOption[0], 2, settings->ConvertOption[2]) != 0) {
    LogAddTextUtf16(u"ソフトサウンド用の音声ファイルのＰＣＭへの変換に失敗しました");
  } else {
    if (SoundConvertToMemory(&convert, &format, &pcm, &bytes) != 0) {
      LogAddTextUtf16(u"ソフトサウンド用の音声ファイルを格納するメモリ領域の確保に失敗しました");
      pcm = nullptr;
    }
    CloseSoundConvert(&convert);
  }
  if (file != 0) FileAccessClose(file);
  if (mem != nullptr) MemStreamClose(mem);
  if (pcm == nullptr) return -1;
  // Example: 176400 bytes of 4-byte frames give 44100 samples. A block of 0 counts as 1, so there
  // is no division by zero.
  const int samples = static_cast<int>(bytes / std::max<std::uint16_t>(1, format.nBlockAlign));
  if (AddSoftSoundData(handle, 0, format.nChannels, format.wBitsPerSample, static_cast<int>(format.nSamplesPerSec),
                       format.wFormatTag == 3, samples) == 0) {
    // allowLoading is set because this handle may be counted as loading while it is filled.
    SoftSoundHandleRecord* r = softRecord(handle, true);
    // In pieces: a load on a loading worker gives up between them.
    const std::size_t all = static_cast<std::size_t>(samples) * format.nBlockAlign;
    result = 0;
    for (std::size_t at = 0; at < all && result == 0; at += kASyncLoadPiece) {
      std::memcpy(static_cast<std::uint8_t*>(r->Wave) + at, static_cast<const std::uint8_t*>(pcm) + at,
                  std::min<std::size_t>(kASyncLoadPiece, all - at));
      // A give-up makes the result -1, and the caller then releases the handle.
      if (ASyncLoadGiveUp(ASyncLoadStep::PcmCopy)) result = -1;
    }
  }
  MemFree(pcm);
  return result;
}

// Loads on the calling thread; the asynchronous flag is accepted and not used.
int LoadSoftSound(const LoadSoundSettings* settings, const char16_t* fileName, const void* image,
                  std::uint32_t size, int) {
  if (!SoundSys.InitializeFlag.load()) return -1;
  char16_t full[1024];
  // The full path is built before any handle exists, so a bad name leaves nothing to release.
  if (fileName != nullptr && MakeFullPath(fileName, full, sizeof(full), nullptr) != 0) return -1;
  const int handle = AddHandle(HANDLETYPE_SOFTSOUND, 0, -1);
  if (handle == -1) return -1;
  if (LoadSoftSoundBase(settings, handle, fileName != nullptr ? full : nullptr, image, size) != 0) {
    SubHandle(handle);
    return -1;
  }
  return handle;
}

// Works for players and data alike; any null output pointer is skipped.
int GetSoftSoundFormat(int handle, int* channels, int* bits, int* rate, int* isFloat) {
  SoftSoundHandleRecord* r = softRecord(handle, false);
  if (r == nullptr) return -1;
  if (channels != nullptr) *channels = r->Format.nChannels;
  if (bits != nullptr) *bits = r->Format.wBitsPerSample;
  if (rate != nullptr) *rate = static_cast<int>(r->Format.nSamplesPerSec);
  if (isFloat != nullptr) *isFloat = r->Format.wFormatTag == 3;
  return 0;
}

// -1 for players and for unknown or loading handles.
int GetSoftSoundSampleCount(int handle) {
  SoftSoundHandleRecord* r = GetSoftSoundData(handle);
  return r == nullptr ? -1 : r->SampleNum;
}

// Fills a float soft sound from an 8- or 16-bit one of the same length and channels; n counts
// single samples across all channels.
int ConvertSoftSoundPcmToFloat(int src, int dst) {
  SoftSoundHandleRecord *a, *b;
  if (!pairFor(src, dst, &a, &b) || a->Format.wFormatTag != pa::WAVE_FORMAT_PCM || b->Format.wFormatTag != 3) return -1;
  const std::size_t n = static_cast<std::size_t>(a->SampleNum) * a->Format.nChannels;
  float* out = static_cast<float*>(b->Wave);
  if (a->Format.wBitsPerSample != 8 && a->Format.wBitsPerSample != 16) return -1;
  // In pieces: a load on a loading worker gives up between them.
  for (std::size_t from = 0; from < n; from += kASyncLoadPiece) {
    const std::size_t to = std::min<std::size_t>(n, from + kASyncLoadPiece);
    if (a->Format.wBitsPerSample == 8) {
      const auto* in = static_cast<const std::uint8_t*>(a->Wave);
      // 8-bit data is centred on 127 and scaled by 1/128: 255 gives 1.0, 127 gives 0, and 0 gives
      // about -0.992.
      for (std::size_t i = from; i < to; ++i) out[i] = static_cast<float>(in[i] - 127) * 0.0078125f;
    } else {
      const auto* in = static_cast<const std::int16_t*>(a->Wave);
      // 16-bit data is scaled by 1/32768: -32768 gives -1.0 and 16384 gives 0.5.
      for (std::size_t i = from; i < to; ++i) out[i] = static_cast<float>(in[i]) * 3.0517578e-5f;
    }
    if (ASyncLoadGiveUp(ASyncLoadStep::Reshape)) return -1;
  }
  return 0;
}

// The reverse of ConvertSoftSoundPcmToFloat, into an 8- or 16-bit destination; any other depth
// returns -1.
int ConvertSoftSoundFloatToPcm(int src, int dst) {
  SoftSoundHandleRecord *a, *b;
  if (!pairFor(src, dst, &a, &b) || a->Format.wFormatTag != 3 || b->Format.wFormatTag != pa::WAVE_FORMAT_PCM) return -1;
  const std::size_t n = static_cast<std::size_t>(a->SampleNum) * a->Format.nChannels;
  const float* in = static_cast<const float*>(a->Wave);
  // Clamped in float before the integer conversion, so no value (NaN included, which
  // the comparisons send to the top) leaves the integer range.
  if (b->Format.wBitsPerSample == 8) {
    auto* out = static_cast<std::uint8_t*>(b->Wave);
    for (std::size_t i = 0; i < n; ++i) {
      float v = in[i] * 128.0f + 127.0f;
      v = v < 255.0f ? v : 255.0f;
      v = v > 0.0f ? v : 0.0f;
      // Example: 1.0 gives 255, 0.3 gives 165 (165.4 truncated), and -1.0 gives -1, clamped to 0.
      out[i] = static_cast<std::uint8_t>(static_cast<int>(v));
    }
  } else if (b->Format.wBitsPerSample == 16) {
    auto* out = static_cast<std::int16_t*>(b->Wave);
    for (std::size_t i = 0; i < n; ++i) {
      float v = in[i] * 32768.0f;
      v = v < 32767.0f ? v : 32767.0f;
      v = v > -32768.0f ? v : -32768.0f;
      // Example: 1.0 gives 32768, clamped to 32767, and -1.0 gives -32768.
      out[i] = static_cast<std::int16_t>(static_cast<int>(v));
    }
  } else {
    return -1;
  }
  return 0;
}

// Also requires the same depth and format tag, so with equal length and channels both waves have
// the same byte size.
int CopySoftSoundData(int src, int dst) {
  SoftSoundHandleRecord *a, *b;
  if (!pairFor(src, dst, &a, &b) || a->Format.wBitsPerSample != b->Format.wBitsPerSample ||
      a->Format.wFormatTag != b->Format.wFormatTag) {
    return -1;
  }
  std::memcpy(b->Wave, a->Wave, static_cast<std::size_t>(a->SampleNum) * a->Format.nBlockAlign);
  return 0;
}

}  // namespace ZaDod
