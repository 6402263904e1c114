// XAudio2 sound buffers: the shared wave-data block, the callback that feeds a voice
// from it, creation and release of the voices, and the stereo copy of mono data.
#include <algorithm>
#include <cstring>
#include <new>

#include "media/base/memory.h"
#include "media/sound/buffer_internal.h"
#include "media/system/winapi.h"

namespace ZaDod {

namespace {

// Alignment of the wave data and of the stereo copy inside a block.
constexpr std::size_t kAlign = 16;

// Rounds up to the next multiple of 16: 0x1003 becomes 0x1010, and 0x1010 stays the same.
std::uintptr_t alignUp(std::uintptr_t p) { return (p + kAlign - 1) & ~(kAlign - 1); }

}  // namespace

// The data starts at the first 16-byte boundary after the header, and the stereo copy
// at the next boundary after the data; the block has room for both paddings whatever
// the allocator's alignment.
SoundBufferMemory* AllocSoundBufferMemory(std::size_t size, int withStereoCopy) {
  // The stereo copy of mono data needs twice its bytes plus its own alignment padding. For
  // example, size 1000 allocates header + 15 + 1000 + 2015 bytes.
  const std::size_t copy = withStereoCopy ? 2 * size + (kAlign - 1) : 0;
  const std::size_t total = sizeof(SoundBufferMemory) + (kAlign - 1) + size + copy;
  void* memory = MemAlloc(total, "SoundBuffer", __LINE__);
  if (memory == nullptr) return nullptr;
  // The header sits at the start of the allocation, so freeing the block pointer also frees the
  // data and the stereo copy.
  auto* block = new (memory) SoundBufferMemory{};
  const std::uintptr_t data = alignUp(reinterpret_cast<std::uintptr_t>(memory) + sizeof(SoundBufferMemory));
  block->Data = reinterpret_cast<void*>(data);
  block->StereoCopy = withStereoCopy ? reinterpret_cast<void*>(alignUp(data + size)) : nullptr;
  block->Size = size;
  // The creator holds the first reference.
  block->RefCount.store(1);
  return block;
}

// Adds one holder of the block; a null block gives -1.
int AddSoundBufferMemoryRef(SoundBufferMemory* block) {
  if (block == nullptr) return -1;
  block->RefCount.fetch_add(1);
  return 0;
}

// Drops one reference. The call that takes the count from 1 to 0 destroys and frees the block; a
// null block is ignored.
int SubSoundBufferMemoryRef(SoundBufferMemory* block) {
  if (block == nullptr) return 0;
  if (block->RefCount.fetch_sub(1) == 1) {
    block->~SoundBufferMemory();
    MemFree(block);
  }
  return 0;
}

// Called by the voice before each processing pass. It submits pieces of the wave data from CompPos
// until bytesRequired is covered, wrapping to frame 0 when looping, then stores the next frame to
// submit back in CompPos.
void SOUNDBUFFER_CALLBACK::OnVoiceProcessingPassStart(pa::UINT32 bytesRequired) {
  SoundBuffer* b = Buffer;
  // A piece is one sixtieth of a second of frames, for example 735 frames at 44100 Hz.
  const std::int32_t chunk = static_cast<std::int32_t>(b->Format.nSamplesPerSec / 60);
  // The frame size follows the voice's channel count, so 16-bit mono data widened to stereo has
  // 4-byte frames.
  const std::uint32_t frameSize = static_cast<std::uint32_t>(b->Format.wBitsPerSample) * b->VoiceChannels / 8;
  // Widened mono data plays from the stereo copy; all other data plays from the data itself.
  const auto* data = static_cast<const pa::BYTE*>(b->Wave->StereoCopy != nullptr ? b->Wave->StereoCopy
                                                                                   : b->Wave->Data);
  const std::int32_t frames = b->SampleNum;
  std::int32_t p = b->CompPos.load();
  if (bytesRequired == 0 || frameSize == 0) {
    b->CompPos.store(p);
    return;
  }
  // A looping buffer shorter than a submission would need more submissions a pass
  // than the voice queues and fall silent between them: it plays from copies of itself
  // laid end to end, so each submission is a whole one.
  std::int32_t span = frames;
  const bool unrolled = b->Loop.load() && frames > 0 && frames < chunk;
  if (unrolled) {
    const std::size_t one = static_cast<std::size_t>(frames) * frameSize;
    // Example: 100 frames and a chunk of 735 give 9 copies (735/100 + 2), a span of 900 frames, so
    // a piece starting anywhere in the first copy fits whole.
    const std::size_t copies = static_cast<std::size_t>(chunk / frames) + 2;
    Unrolled.resize(copies * one);
    for (std::size_t k = 0; k < copies; ++k) std::memcpy(Unrolled.data() + k * one, data, one);
    data = Unrolled.data();
    span = static_cast<std::int32_t>(copies) * frames;
  }
  std::uint32_t count = 0;
  for (;;) {
    if (p >= frames) {
      if (!b->Loop.load()) {
        // Everything is submitted. When it has all been heard too (or there was
        // nothing), stop now; otherwise the end of the last buffer stops the voice.
        if (b->PlayPos.load() >= frames) {
          b->Playing.store(0);
          b->XA2SourceVoice->Stop(0, pa::XAUDIO2_COMMIT_NOW);
        }
        break;
      }
      p = 0;
    }
    // A piece is at most one chunk and never runs past the end of the span; in an unrolled buffer
    // that end lies several copies away.
    std::int32_t n = std::min(chunk, span - p);
    std::uint32_t bytes = static_cast<std::uint32_t>(n) * frameSize;
    const std::uint32_t left = bytesRequired - count;
    if (bytes > left) {
      // Trimmed to whole frames of what is still required: 1000 bytes left with 4-byte frames
      // allow 250 frames.
      n = static_cast<std::int32_t>(left / frameSize);
      bytes = static_cast<std::uint32_t>(n) * frameSize;
    }
    // Nothing to submit (an empty looping buffer, a request under one frame): done.
    if (n == 0) break;
    pa::XAUDIO2_BUFFER submit{};
    submit.AudioBytes = bytes;
    submit.pAudioData = data + static_cast<std::size_t>(p) * frameSize;
    submit.pContext = b;
    // A refused submission ends the pass, and CompPos keeps only what was accepted.
    if (b->XA2SourceVoice->SubmitSourceBuffer(&submit, nullptr) < 0) break;
    p += n;
    // Every copy starts at the same phase, so the position is brought back into the first copy.
    if (unrolled) p %= frames;
    count += bytes;
    if (count >= bytesRequired) break;
  }
  b->CompPos.store(p);
}

// Called as each submitted piece finishes (pContext carries the buffer). PlayPos takes the frame
// reached by submission at that moment.
void SOUNDBUFFER_CALLBACK::OnBufferEnd(void* context) {
  auto* b = static_cast<SoundBuffer*>(context);
  if (b == nullptr) return;
  const std::int32_t submitted = b->CompPos.load();
  b->PlayPos.store(submitted);
  // The last piece of a buffer played once has been heard: the voice stops here, so
  // the sound ends with its last sample.
  if (!b->Loop.load() && submitted >= b->SampleNum && b->Playing.load()) {
    pa::XAUDIO2_VOICE_STATE state{};
    b->XA2SourceVoice->GetState(&state, 0);
    // The voice is stopped only when no other piece is still queued, so nothing already submitted
    // is cut off.
    if (state.BuffersQueued == 0) {
      b->Playing.store(0);
      b->XA2SourceVoice->Stop(0, pa::XAUDIO2_COMMIT_NOW);
    }
  }
}

// Tears down in order: the source voice, then the submix it sends to, the reverb effect, and last
// the callback the source voice calls into. Each pointer is nulled, so a second call does nothing.
void ReleaseXAudio2Objects(SoundBuffer* buffer) {
  if (buffer->XA2SourceVoice != nullptr) buffer->XA2SourceVoice->DestroyVoice();
  buffer->XA2SourceVoice = nullptr;
  if (buffer->XA2SubmixVoice != nullptr) buffer->XA2SubmixVoice->DestroyVoice();
  buffer->XA2SubmixVoice = nullptr;
  if (buffer->XA2ReverbEffect != nullptr) buffer->XA2ReverbEffect->Release();
  buffer->XA2ReverbEffect = nullptr;
  delete buffer->XA2Callback;
  buffer->XA2Callback = nullptr;
}

// Builds the XAudio2 side of a buffer: an optional reverb submix for 3D, the wave block (shared
// with source or newly made), the callback, and the source voice. Any failure releases what was
// made and returns -1.
int CreateXAudio2Buffer(SoundBuffer* buffer, std::uint32_t bytes, const pa::WAVEFORMATEX& format, SoundBuffer* source,
                        int is3D) {
  SoundOutputState& s = SoundOutput;
  // The XAudio2 8 engine is used when it is present; otherwise the 2.7 engine is used.
  pa::IXAudio2* engine8 = s.XAudio2;
  pa::IXAudio2_7* engine7 = s.XAudio2_7;
  if (engine8 == nullptr && engine7 == nullptr) return -1;
  if (format.nBlockAlign == 0) return -1;
  pa::WAVEFORMATEX voiceFormat = format;
  bool widened = false;
  auto fail = [&] {
    ReleaseXAudio2Objects(buffer);
    return -1;
  };

  // Non-3D mono data feeds a stereo voice. For example, 16-bit mono at 44100 Hz gets a block of 4
  // and 176400 bytes a second, and its samples come from the stereo copy.
  if (!is3D) {
    if (format.nChannels == 1) {
      voiceFormat.nChannels = 2;
      voiceFormat.nBlockAlign = static_cast<pa::WORD>(format.wBitsPerSample * 2 / 8);
      voiceFormat.nAvgBytesPerSec = voiceFormat.nBlockAlign * voiceFormat.nSamplesPerSec;
      widened = true;
    }
  } else {
    // For 3D, a reverb effect is made through the version 8 factory, or through COM for 2.7. It
    // sits on a submix voice with the data's channel count at the output rate.
    void* effect = nullptr;
    if (s.XAudio2Version == 8) {
      plat::win::IUnknown* made = nullptr;
      if (s.CreateAudioReverbFunc == nullptr || s.CreateAudioReverbFunc(&made) < 0) return fail();
      effect = made;
    } else if (CoCreateInstanceASync(pa::CLSID_AudioReverb_2_7, nullptr, plat::win::CLSCTX_INPROC_SERVER,
                                     plat::win::IID_IUnknown, &effect, 0) < 0) {
      return fail();
    }
    buffer->XA2ReverbEffect = static_cast<plat::win::IUnknown*>(effect);
    pa::XAUDIO2_EFFECT_DESCRIPTOR descriptor{buffer->XA2ReverbEffect, 1, format.nChannels};
    pa::XAUDIO2_EFFECT_CHAIN chain{1, &descriptor};
    const plat::win::HRESULT hr = engine8 != nullptr
                             ? engine8->CreateSubmixVoice(&buffer->XA2SubmixVoice, format.nChannels,
                                                          s.OutputSampleRate, 0, 0, nullptr, &chain)
                             : engine7->CreateSubmixVoice(&buffer->XA2SubmixVoice, format.nChannels,
                                                          s.OutputSampleRate, 0, 0, nullptr, &chain);
    if (hr < 0) return fail();
    // The submix starts with the first reverb preset and the effect disabled; SoundBuffer_Play
    // enables it. The parameter size depends on the engine version.
    buffer->ReverbParam = s.ReverbPresets[0];
    const pa::UINT32 size = s.XAudio2Version == 7 ? pa::kReverbParameters27Size
                                                  : sizeof(pa::XAUDIO2FX_REVERB_PARAMETERS);
    buffer->XA2SubmixVoice->SetEffectParameters(0, &buffer->ReverbParam, size, pa::XAUDIO2_COMMIT_NOW);
    buffer->XA2SubmixVoice->DisableEffect(0, pa::XAUDIO2_COMMIT_NOW);
  }

  buffer->VoiceChannels = voiceFormat.nChannels;
  // A copy shares the source's wave block and adds a reference. Otherwise a new block is made,
  // with a stereo copy only when the voice was widened.
  if (source != nullptr && source->Wave != nullptr) {
    AddSoundBufferMemoryRef(source->Wave);
    buffer->Wave = source->Wave;
  } else {
    buffer->Wave = AllocSoundBufferMemory(bytes, widened ? 1 : 0);
  }
  if (buffer->Wave == nullptr) return fail();
  // Format and SampleNum describe the data's own layout, such as mono, even when the voice is
  // stereo.
  buffer->Format = format;
  buffer->SampleNum = static_cast<std::int32_t>(bytes / format.nBlockAlign);

  buffer->XA2Callback = new (std::nothrow) SOUNDBUFFER_CALLBACK(buffer);
  if (buffer->XA2Callback == nullptr) return fail();
  pa::XAUDIO2_SEND_DESCRIPTOR sends[2] = {};
  pa::XAUDIO2_VOICE_SENDS sendList{2, sends};
  // 3D voices send both to the mastering voice and to the reverb submix; other voices pass a null
  // send list.
  if (is3D) {
    sends[0] = {pa::XAUDIO2_SEND_USEFILTER, s.XAudio2Version == 7 ? s.MasteringVoice27 : s.MasteringVoice};
    sends[1] = {pa::XAUDIO2_SEND_USEFILTER, buffer->XA2SubmixVoice};
  }
  // The maximum ratio fixed here, 2.0, is the upper bound that SoundBuffer_SetFrequency checks
  // against.
  const plat::win::HRESULT hr =
      engine8 != nullptr
          ? engine8->CreateSourceVoice(&buffer->XA2SourceVoice, &voiceFormat, 0, kSourceVoiceMaxRatio,
                                       buffer->XA2Callback, is3D ? &sendList : nullptr, nullptr)
          : engine7->CreateSourceVoice(&buffer->XA2SourceVoice, &voiceFormat, 0, kSourceVoiceMaxRatio,
                                       buffer->XA2Callback, is3D ? &sendList : nullptr, nullptr);
  if (hr < 0) {
    buffer->XA2SourceVoice = nullptr;
    return fail();
  }
  buffer->PlayPos.store(0);
  buffer->CompPos.store(0);
  buffer->Playing.store(0);
  if (source != nullptr) TakeSourceSettings(buffer, source);
  return 0;
}

// Every mono sample is written twice, left then right, at twice its offset in the copy. A range
// that is not wholly inside the data is not copied.
void FillStereoCopy(SoundBuffer* buffer, const void* range, pa::DWORD bytes) {
  if (range == nullptr || bytes == 0 || buffer->Wave == nullptr || buffer->Wave->StereoCopy == nullptr) return;
  const auto* data = static_cast<const pa::BYTE*>(buffer->Wave->Data);
  const auto* from = static_cast<const pa::BYTE*>(range);
  if (from < data || from + bytes > data + buffer->Wave->Size) return;
  const std::size_t offset = static_cast<std::size_t>(from - data);
  auto* copy = static_cast<pa::BYTE*>(buffer->Wave->StereoCopy);
  if (buffer->Format.wBitsPerSample == 8) {
    for (std::size_t k = 0; k < bytes; ++k) {
      // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080, one byte for left
      // and one for right.
      const std::uint16_t v = static_cast<std::uint16_t>(from[k] * 257u);
      std::memcpy(copy + 2 * (offset + k), &v, 2);
    }
  } else {
    // The sample is taken unsigned, so a negative one is the same in both halves.
    for (std::size_t k = 0; k + 2 <= bytes; k += 2) {
      std::uint16_t s;
      std::memcpy(&s, from + k, 2);
      // Multiplying by 65537 puts s in both 16-bit halves: 0x1234 becomes 0x12341234. A trailing
      // odd byte is skipped.
      const std::uint32_t v = static_cast<std::uint32_t>(s) * 65537u;
      std::memcpy(copy + 2 * (offset + k), &v, 4);
    }
  }
}

}  // namespace ZaDod
