// Sound buffer operations: each branches on the output kind, DirectSound buffer or
// XAudio2 source voice.
#include "media/sound/buffer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "media/sound/buffer_internal.h"

namespace ZaDod {

namespace {
// Every operation below reads this flag on each call to choose the XAudio2 branch.
bool xa() { return SoundOutput.UseXAudio2Flag != 0; }
}  // namespace

// Placement new over the caller's storage gives every field its default value, with pointers null,
// and frees nothing the storage held before.
int SoundBuffer_Initialize(SoundBuffer* buffer) {
  new (buffer) SoundBuffer{};
  return 0;
}

// With source set, its format is used and bytes becomes nBlockAlign x SampleNum (for example 4 x
// 44100 = 176400), and its volumes, pan and frequency are carried over. Otherwise format is
// required. Returns 0 or -1.
int SoundBuffer_Create(SoundBuffer* buffer, std::uint32_t bytes, const pa::WAVEFORMATEX* format, SoundBuffer* source,
                       int is3D) {
  // Cleared first so that a failure leaves no stale pointer and ReleaseXAudio2Objects sees only
  // objects made by this call.
  buffer->DSBuffer = nullptr;
  buffer->XA2SourceVoice = nullptr;
  buffer->XA2SubmixVoice = nullptr;
  buffer->XA2ReverbEffect = nullptr;
  buffer->XA2Callback = nullptr;
  pa::WAVEFORMATEX wave;
  if (source != nullptr) {
    wave = source->Format;
    bytes = static_cast<std::uint32_t>(source->Format.nBlockAlign) * static_cast<std::uint32_t>(source->SampleNum);
  } else {
    if (format == nullptr) return -1;
    wave = *format;
  }
  if (xa()) return CreateXAudio2Buffer(buffer, bytes, wave, source, is3D);

  if (SoundOutput.DirectSound == nullptr) return -1;
  // The global SoftwareMixFlag chooses software mixing; otherwise the buffer is static.
  const pa::DWORD location = SoundOutput.SoftwareMixFlag ? pa::DSBCAPS_LOCSOFTWARE : pa::DSBCAPS_STATIC;
  pa::DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = location | pa::DSBCAPS_GETCURRENTPOSITION2 | pa::DSBCAPS_GLOBALFOCUS | pa::DSBCAPS_CTRLFREQUENCY |
                 pa::DSBCAPS_CTRLPAN | pa::DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &wave;
  // The first attempt also asks for frequency control and position tracking. If the device
  // refuses, a buffer with only pan and volume control is tried, and on that buffer SetFrequency
  // later fails.
  if (SoundOutput.DirectSound->CreateSoundBuffer(&desc, &buffer->DSBuffer, nullptr) < 0) {
    desc.dwFlags = location | pa::DSBCAPS_CTRLPAN | pa::DSBCAPS_CTRLVOLUME;
    if (SoundOutput.DirectSound->CreateSoundBuffer(&desc, &buffer->DSBuffer, nullptr) < 0) {
      buffer->DSBuffer = nullptr;
      return -1;
    }
  }
  buffer->Format = wave;
  // A block alignment of zero would divide by zero, so SampleNum is then left unchanged.
  if (wave.nBlockAlign != 0) buffer->SampleNum = static_cast<std::int32_t>(bytes / wave.nBlockAlign);
  if (source != nullptr) TakeSourceSettings(buffer, source);
  return 0;
}

// Copies all eight channel volumes and applies them. A frequency of 0 or less is not applied, so
// the buffer keeps the rate of its format.
void TakeSourceSettings(SoundBuffer* buffer, const SoundBuffer* source) {
  for (int i = 0; i < 8; ++i) buffer->Volume[i] = source->Volume[i];
  buffer->Frequency = source->Frequency;
  buffer->Pan = source->Pan;
  SoundBuffer_ApplyVolume(buffer);
  if (buffer->Frequency > 0) SoundBuffer_SetFrequency(buffer, static_cast<pa::DWORD>(buffer->Frequency));
}

// Releases the DirectSound buffer, every XAudio2 object and this buffer's reference to the shared
// wave block. It also works on an initialized buffer that never had anything made.
int SoundBuffer_Release(SoundBuffer* buffer) {
  if (buffer->DSBuffer != nullptr) buffer->DSBuffer->Release();
  buffer->DSBuffer = nullptr;
  ReleaseXAudio2Objects(buffer);
  SubSoundBufferMemoryRef(buffer->Wave);
  buffer->Wave = nullptr;
  return 0;
}

int SoundBuffer_Play(SoundBuffer* buffer, int loop) {
  if (xa()) {
    if (buffer->XA2SourceVoice == nullptr) return -1;
    // Loop and Playing are set before Start because the voice callback reads them on its first
    // pass.
    buffer->Loop.store(loop != 0 ? 1 : 0);
    buffer->Playing.store(1);
    if (buffer->XA2SourceVoice->Start(0, pa::XAUDIO2_COMMIT_NOW) < 0) return -1;
    // For a 3D buffer the submix carries the reverb effect; it is enabled on each play and its
    // state is reset.
    if (buffer->XA2SubmixVoice != nullptr) buffer->XA2SubmixVoice->EnableEffect(0, pa::XAUDIO2_COMMIT_NOW);
    buffer->ReverbState = 1;
    buffer->ReverbTime = 0;
    return 0;
  }
  if (buffer->DSBuffer == nullptr) return -1;
  return buffer->DSBuffer->Play(0, 0, loop != 0 ? pa::DSBPLAY_LOOPING : 0) < 0 ? -1 : 0;
}

int SoundBuffer_Stop(SoundBuffer* buffer, int disableReverb) {
  if (xa()) {
    // With disableReverb 0 the reverb effect stays on, so its tail keeps sounding after the source
    // stops.
    if (buffer->XA2SourceVoice != nullptr) buffer->XA2SourceVoice->Stop(0, pa::XAUDIO2_COMMIT_NOW);
    if (buffer->XA2SubmixVoice != nullptr && disableReverb) {
      buffer->XA2SubmixVoice->DisableEffect(0, pa::XAUDIO2_COMMIT_NOW);
    }
    buffer->Playing.store(0);
    return 0;
  }
  if (buffer->DSBuffer != nullptr) buffer->DSBuffer->Stop();
  return 0;
}

int SoundBuffer_IsPlaying(SoundBuffer* buffer) {
  // Under XAudio2 this is the Playing flag, which the voice callback clears when a non-looping
  // sound ends.
  if (xa()) return buffer->Playing.load();
  if (buffer->DSBuffer == nullptr) return -1;
  pa::DWORD status = 0;
  if (buffer->DSBuffer->GetStatus(&status) < 0) return -1;
  // 1 while DirectSound reports the playing bit, 0 otherwise, and -1 for a missing buffer or a
  // failed query.
  return (status & pa::DSBSTATUS_PLAYING) != 0 ? 1 : 0;
}

int SoundBuffer_IsValid(SoundBuffer* buffer) {
  return buffer->DSBuffer != nullptr || buffer->XA2SourceVoice != nullptr ? 1 : 0;
}

int SoundBuffer_GetCurrentPosition(SoundBuffer* buffer, pa::DWORD* play, pa::DWORD* write) {
  // Under XAudio2 the result is 2, distinct from success and failure, and play and write are left
  // untouched.
  if (xa()) return 2;
  if (buffer->DSBuffer == nullptr || buffer->DSBuffer->GetCurrentPosition(play, write) < 0) return -1;
  return 0;
}

int SoundBuffer_SetCurrentPosition(SoundBuffer* buffer, pa::DWORD bytePosition) {
  if (xa()) {
    // A position past the data is refused, as the DirectSound output does, so the
    // mixer never reads beyond the buffer.
    const std::int64_t frame = buffer->Format.nBlockAlign != 0 ? bytePosition / buffer->Format.nBlockAlign : 0;
    if (frame >= buffer->SampleNum) return -1;
    // Example: nBlockAlign 4 and byte 4000 give frame 1000. Both positions jump there, and
    // flushing the queued submissions makes the next callback pass submit from that frame.
    buffer->PlayPos.store(static_cast<std::int32_t>(frame));
    buffer->CompPos.store(static_cast<std::int32_t>(frame));
    if (buffer->XA2SourceVoice != nullptr) buffer->XA2SourceVoice->FlushSourceBuffers();
    return 0;
  }
  if (buffer->DSBuffer == nullptr || buffer->DSBuffer->SetCurrentPosition(bytePosition) < 0) return -1;
  return 0;
}

int SoundBuffer_GetFrequency(SoundBuffer* buffer, pa::DWORD* frequency) {
  if (xa()) return 2;
  if (buffer->DSBuffer == nullptr || buffer->DSBuffer->GetFrequency(frequency) < 0) return -1;
  return 0;
}

// Frequency 0 means the data's own rate (ratio 1). Example: data at 22050 Hz asked for 44100 gives
// ratio 2.0 and is accepted; 48000 gives about 2.18 and is refused.
int SoundBuffer_SetFrequency(SoundBuffer* buffer, pa::DWORD frequency) {
  if (xa()) {
    if (buffer->XA2SourceVoice == nullptr) return -1;
    const float ratio = frequency == 0 ? 1.0f
                                       : static_cast<float>(frequency) /
                                             static_cast<float>(buffer->Format.nSamplesPerSec);
    // A rate the voice would clamp (above twice the data's rate, or below the engine's
    // lowest ratio), or one the DirectSound output refuses, is refused here too, and
    // the voice keeps the rate it had.
    const bool playable = frequency >= pa::DSBFREQUENCY_MIN && frequency <= pa::DSBFREQUENCY_MAX &&
                          ratio <= kSourceVoiceMaxRatio && ratio >= pa::XAUDIO2_MIN_FREQ_RATIO;
    if (frequency != 0 && !playable) return -1;
    buffer->XA2SourceVoice->SetFrequencyRatio(ratio, pa::XAUDIO2_COMMIT_NOW);
    return 0;
  }
  if (buffer->DSBuffer == nullptr || buffer->DSBuffer->SetFrequency(frequency) < 0) return -1;
  return 0;
}

int SoundBuffer_Lock(SoundBuffer* buffer, pa::DWORD offset, pa::DWORD bytes, void** first, pa::DWORD* firstBytes,
                     void** second, pa::DWORD* secondBytes) {
  // Under XAudio2 no pointers are set and 2 is returned; SoundBuffer_Unlock then takes ranges of
  // the wave data instead.
  if (xa()) return 2;
  if (buffer->DSBuffer == nullptr ||
      buffer->DSBuffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, 0) < 0) {
    return -1;
  }
  return 0;
}

int SoundBuffer_Unlock(SoundBuffer* buffer, void* first, pa::DWORD firstBytes, void* second, pa::DWORD secondBytes) {
  // Under XAudio2 the two ranges are written ranges of the wave data. For mono data widened to
  // stereo they are copied into the stereo copy; ranges outside the data are ignored.
  if (xa()) {
    FillStereoCopy(buffer, first, firstBytes);
    FillStereoCopy(buffer, second, secondBytes);
    return 0;
  }
  if (buffer->DSBuffer == nullptr || buffer->DSBuffer->Unlock(first, firstBytes, second, secondBytes) < 0) return -1;
  return 0;
}

int SoundBuffer_ApplyVolume(SoundBuffer* buffer) {
  // At most eight channels are used, matching the fixed eight-entry volume arrays.
  const int channels = buffer->Format.nChannels < 8 ? buffer->Format.nChannels : 8;
  if (xa()) {
    float factors[8];
    // Volumes are in hundredths of a decibel, so the factor is 10^(v/2000): 0 gives 1.0 and -2000
    // gives 0.1.
    for (int i = 0; i < 8; ++i) factors[i] = std::pow(10.0f, static_cast<float>(buffer->Volume[i]) / 100.0f / 20.0f);
    if (channels <= 2) {
      const std::int32_t p = buffer->Pan;
      // A negative pan lowers the right channel by |pan| hundredths of a decibel and a positive
      // pan lowers the left. For example, pan -600 scales the right channel by about 0.5.
      if (p < 0) factors[1] *= std::pow(10.0f, static_cast<float>(p) / 100.0f / 20.0f);
      if (p > 0) factors[0] *= std::pow(10.0f, static_cast<float>(-p) / 100.0f / 20.0f);
    }
    if (buffer->XA2SourceVoice != nullptr) {
      // Only the voice's channel count of factors is passed, so a mono buffer widened to stereo
      // uses factors[0] and factors[1].
      buffer->XA2SourceVoice->SetChannelVolumes(static_cast<pa::UINT32>(buffer->VoiceChannels), factors,
                                                pa::XAUDIO2_COMMIT_NOW);
    }
    return 0;
  }
  if (buffer->DSBuffer == nullptr) return 0;
  // With three or more channels, DirectSound has a single volume: channel 0's volume is used,
  // clamped to -10000..0, and the pan is passed unchanged.
  if (channels >= 3) {
    buffer->DSBuffer->SetVolume(std::clamp(buffer->Volume[0], -10000, 0));
    buffer->DSBuffer->SetPan(buffer->Pan);
    return 0;
  }
  // With one or two channels, the left and right volumes and the pan are folded into the single
  // volume and pan that DirectSound offers.
  const DirectSoundLevels levels = ComputeDirectSoundLevels(buffer);
  buffer->DSBuffer->SetPan(levels.pan);
  buffer->DSBuffer->SetVolume(levels.volume);
  return 0;
}

// Combines left and right volume (mono reuses channel 0) with the pan, all in hundredths of a
// decibel. The louder side sets the volume and the ratio of the quieter side sets the pan.
DirectSoundLevels ComputeDirectSoundLevels(const SoundBuffer* buffer) {
  std::int32_t l = buffer->Volume[0];
  std::int32_t r = buffer->Format.nChannels >= 2 ? buffer->Volume[1] : buffer->Volume[0];
  if (buffer->Is3D) {
    // For 3D, each side becomes a linear factor, is scaled by Pan3D and Volume3DFactor, and is
    // converted back as 2000*log10; for example, a factor of 0.5 gives -602. A factor of zero
    // becomes -10000, the floor.
    float lf = std::pow(10.0f, static_cast<float>(l) / 100.0f / 20.0f);
    float rf = std::pow(10.0f, static_cast<float>(r) / 100.0f / 20.0f);
    // A source on the listener's left (negative pan) quietens the right side.
    const float q = buffer->Pan3D;
    if (q < 0.0f) rf *= 1.0f + q;
    if (q > 0.0f) lf *= 1.0f - q;
    lf *= buffer->Volume3DFactor;
    rf *= buffer->Volume3DFactor;
    l = lf > 0.0f ? static_cast<std::int32_t>(std::lround(2000.0 * std::log10(lf))) : -10000;
    r = rf > 0.0f ? static_cast<std::int32_t>(std::lround(2000.0 * std::log10(rf))) : -10000;
  }
  l = std::clamp(l, -10000, 0);
  r = std::clamp(r, -10000, 0);
  const std::int32_t p = buffer->Pan;
  // Each side is measured as 0..10000 above the floor and scaled down by the pan. For example, l =
  // r = 0 with pan -5000 gives lp 10000 and rp 5000.
  const std::int32_t leftScale = p < 0 ? 10000 : 10000 - p;
  const std::int32_t rightScale = p < 0 ? p + 10000 : 10000;
  const std::int32_t lp = (l + 10000) * leftScale / 10000;
  const std::int32_t rp = (r + 10000) * rightScale / 10000;
  DirectSoundLevels out{};
  // For lp 10000 and rp 5000 this gives volume 0 and pan -5000. With l -2000, r 0 and pan 0 (lp
  // 8000, rp 10000), the next branch gives volume 0 and pan 2000.
  if (rp < lp) {
    out.volume = lp - 10000;
    out.pan = static_cast<std::int32_t>(std::round(10000.0 / lp * rp)) - 10000;
  } else if (lp < rp) {
    out.volume = rp - 10000;
    out.pan = 10000 - static_cast<std::int32_t>(std::round(10000.0 / rp * lp));
  } else {
    out.volume = lp - 10000;
    out.pan = 0;
  }
  return out;
}

}  // namespace ZaDod
