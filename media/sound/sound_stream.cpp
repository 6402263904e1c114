// Stream sounds: adding up to three sources to a handle, the buffer a stream plays
// through (its own or another stream's), starting, playing, stopping, seeking, and
// turning a memory sound into a stream sound.
#include <algorithm>
#include <cstring>

#include "media/base/log.h"
#include "media/base/memory.h"
#include "media/sound/sound_handle.h"

namespace ZaDod {

namespace {

// Reads a whole stream into one allocation.
int readWholeStream(const StreamData* stream, void** image, std::uint32_t* size) {
  // The length comes from seeking to the end and reading the position, and the read then starts
  // from the beginning. *size is what Read returned, which can be less than the length. The extra
  // allocated byte gives an empty stream a non-empty allocation.
  stream->ReadShred.Seek(stream->DataPoint, 0, 2);
  const std::int64_t bytes = stream->ReadShred.Tell(stream->DataPoint);
  stream->ReadShred.Seek(stream->DataPoint, 0, 0);
  void* data = bytes >= 0 && bytes < 0x7FFFFFFF ? MemAlloc(static_cast<std::size_t>(bytes) + 1, __FILE__, __LINE__)
                                                : nullptr;
  if (data == nullptr) {
    LogAddTextUtf16(u"ストリームの読み込みに必要なメモリの確保に失敗しました");
    return -1;
  }
  *size = static_cast<std::uint32_t>(stream->ReadShred.Read(data, 1, static_cast<std::size_t>(bytes), stream->DataPoint));
  *image = data;
  return 0;
}

// Opens a memory stream over the entry's image and the decoder on it.
int openImage(StreamSoundEntry* e, const LoadSoundSettings* s) {
  // The memory stream is kept in the entry so the decoder can read from the image for as long as
  // the entry lives. On failure it is closed and DataPoint is cleared so ReleaseStreamEntry won't
  // close it twice. FileImage stays with the caller to free.
  MemStream* m = MemStreamOpen(e->FileImage, e->FileImageSize);
  if (m == nullptr) return -1;
  e->Stream = StreamData{*GetMemStreamFunctions(), m};
  if (SetupSoundConvert(&e->Convert, &e->Stream, s->ConvertOption[0], 2, s->ConvertOption[2]) != 0) {
    MemStreamClose(m);
    e->Stream.DataPoint = nullptr;
    return -1;
  }
  return 0;
}

// Only fills in loop points when the settings carry none, and ignores negative points from the
// decoder. The settings written here are the caller's, through the const_cast in AddSreamSound.
void takeLoopPoints(LoadSoundSettings* s, StreamSoundEntry* e) {
  if (s->LoopStartTime != s->LoopEndTime || s->LoopStartSample != s->LoopEndSample) return;
  std::int32_t start, end;
  if (GetSoundConvertLoopPoints(&e->Convert, &start, &end) == 0 && start >= 0 && end >= 0) {
    s->LoopStartSample = start;
    s->LoopEndSample = end;
  }
}

// The buffer size of one second for a format: whole blocks, at least one.
std::uint32_t streamBufferSize(const pa::WAVEFORMATEX& f) {
  // Only the low 24 bits of the byte rate are used, rounded up to whole blocks. A rate of 1001
  // with a block of 4 gives 1004; a zero rate gives one block.
  const std::uint32_t a = f.nAvgBytesPerSec & 0xFFFFFF;
  const std::uint32_t b = std::max<std::uint32_t>(1, f.nBlockAlign);
  return std::max<std::uint32_t>(b, (a + b - 1) / b * b);
}

// A pending Next value wins over the stored one and its flag is cleared, so each pending change is
// applied once. Pan is clamped to ±10000. The frequency is scaled only when it is positive, and a
// non-positive one is passed on as 0. 3D position, distance and velocity are set only for 3D
// sounds.
void applyPlaySettings(SoundHandleRecord* r, SoundBuffer* b) {
  for (int i = 0; i < 8; ++i) {
    std::int32_t v = r->Volume[i];
    if (r->NextVolumeFlag[i]) v = r->NextVolume[i], r->NextVolumeFlag[i] = 0;
    b->Volume[i] = v;
  }
  std::int32_t pan = r->Pan;
  if (r->NextPanFlag) pan = r->NextPan, r->NextPanFlag = 0;
  SoundBufferFront_SetPan(b, std::clamp(pan, -10000, 10000));
  std::int32_t f = r->Frequency;
  if (r->NextFrequencyFlag) f = r->NextFrequency, r->NextFrequencyFlag = 0;
  if (r->FrequencyScaleFlag && f > 0) f = static_cast<std::int32_t>(static_cast<float>(f) * r->FrequencyScale);
  SoundBufferFront_SetFrequency(b, f > 0 ? static_cast<std::uint32_t>(f) : 0);
  if (r->Is3DSound) {
    SoundBuffer_Set3DPosition(b, r->NextPos3DFlag ? r->NextPos3D : r->Pos3D);
    SoundBuffer_Set3DDistanceScale(b, r->NextRadius3DFlag ? r->NextRadius3D : r->Radius3D);
    SoundBuffer_Set3DVelocity(b, r->NextVelocity3DFlag ? r->NextVelocity3D : r->Velocity3D);
    r->NextPos3DFlag = r->NextRadius3DFlag = r->NextVelocity3DFlag = 0;
    SoundBuffer_Update3D(b);
  }
}
}  // namespace

void ApplySoundPlaySettings(SoundHandleRecord* r, SoundBuffer* b) { applyPlaySettings(r, b); }

// Closes the decoder, then the stream under it. An entry with its own FileImage closes its memory
// stream and frees the image. A caller's stream is closed only when OwnsStream says the entry owns
// it. DataPoint and ownership are then cleared.
void ReleaseStreamEntry(SoundHandleRecord* r, int index) {
  StreamSoundEntry* e = &r->Entries[index];
  if (e->Convert.InitializeFlag) CloseSoundConvert(&e->Convert);
  if (e->FileImage != nullptr) {
    if (e->Stream.DataPoint != nullptr) MemStreamClose(static_cast<MemStream*>(e->Stream.DataPoint));
    MemFree(e->FileImage);
    e->FileImage = nullptr;
  } else if (r->OwnsStream[index] && e->Stream.DataPoint != nullptr) {
    e->Stream.ReadShred.Close(e->Stream.DataPoint);
  }
  e->Stream.DataPoint = nullptr;
  r->OwnsStream[index] = 0;
}

// Appends an entry at EntryCount. Kind 3 decodes straight from the caller's stream. Kind 2 copies
// the whole stream and decodes from the copy. Kind 0 decodes to PCM, wraps it in a wave image and
// decodes from that. The first entry fixes the handle's format and buffer, and later ones must
// match it byte for byte.
int AddSreamSound(const LoadSoundSettings* settings, const StreamData* stream, int repeatCount, int handle,
                  int dataKind, int* ownsStream, int sourceHandle, int asyncFlag) {
  SoundHandleRecord* r = GetSoundRecord(handle, asyncFlag);
  if (r == nullptr) return -1;
  if (r->EntryCount > 0) {
    if (!r->StreamFlag) {
      LogAddTextUtf16(u"ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
      return -1;
    }
    SoundBuffer* b = nullptr;
    // If another stream holds a shared buffer, the acquire fails and the playing check is skipped,
    // so adding can still go ahead.
    if (AcquireStreamBuffer(handle, r, &b, 0) == 0 && SoundBufferFront_IsPlaying(b) == 1) {
      LogAddTextUtf16(u"既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
      return -1;
    }
    if (r->EntryCount >= kMaxStreamEntries) {
      LogAddTextUtf16(u"ストリーム風サウンドの制御データ領域がいっぱいです\n");
      return -1;
    }
  }
  const int index = r->EntryCount;
  StreamSoundEntry* e = &r->Entries[index];
  std::memset(static_cast<void*>(e), 0, sizeof(*e));
  e->DataType = dataKind;
  e->LoopEndSamplePosition = -1;
  // The caller's stream is rewound, so every kind reads from the start whatever position it was
  // left at.
  stream->ReadShred.Seek(stream->DataPoint, 0, 0);
  LoadSoundSettings* s = const_cast<LoadSoundSettings*>(settings);
  int owns = 0;
  // The entry reads the caller's stream itself, so owns stays 0 and the caller decides who closes
  // it.
  if (dataKind == 3) {
    e->Stream = *stream;
    if (SetupSoundConvert(&e->Convert, &e->Stream, s->ConvertOption[0], 2, s->ConvertOption[2]) != 0) {
      LogAddTextUtf16(u"音声データのオープンに失敗しました");
      e->Stream.DataPoint = nullptr;
      return -1;
    }
    takeLoopPoints(s, e);
  } else if (dataKind == 2) {
    if (readWholeStream(stream, &e->FileImage, &e->FileImageSize) != 0) return -1;
    if (openImage(e, s) != 0) {
      MemFree(e->FileImage);
      e->FileImage = nullptr;
      LogAddTextUtf16(u"音声データのオープンに失敗しました");
      return -1;
    }
    takeLoopPoints(s, e);
    owns = 1;
  } else if (dataKind == 0) {
    void* raw = nullptr;
    std::uint32_t rawSize = 0;
    if (readWholeStream(stream, &raw, &rawSize) != 0) return -1;
    MemStream* m = MemStreamOpen(raw, rawSize);
    StreamData data{*GetMemStreamFunctions(), m};
    SoundConvert convert;
    pa::WAVEFORMATEX format;
    void* pcm = nullptr;
    std::uint32_t pcmSize = 0;
    // A failed MemStreamOpen makes ok false, so nothing reads from a null stream; cleanup then
    // releases only what was opened.
    const bool ok = m != nullptr && SetupSoundConvert(&convert, &data, s->ConvertOption[0], 2, s->ConvertOption[2]) == 0;
    const bool converted = ok && SoundConvertToMemory(&convert, &format, &pcm, &pcmSize) == 0;
    if (ok) CloseSoundConvert(&convert);
    if (m != nullptr) MemStreamClose(m);
    MemFree(raw);
    if (!converted) {
      LogAddTextUtf16(u"音声データの変換に失敗しました");
      return -1;
    }
    const int made = MakeTempWaveImage(&e->FileImage, &e->FileImageSize, &format, sizeof(format), pcm, pcmSize);
    MemFree(pcm);
    if (made != 0 || openImage(e, s) != 0) {
      MemFree(e->FileImage);
      e->FileImage = nullptr;
      LogAddTextUtf16(u"音声データのオープンに失敗しました");
      return -1;
    }
    owns = 1;
  } else {
    // No load setting selects raw data: such an entry has nothing to play.
    LogAddTextUtf16(u"音声データのオープンに失敗しました");
    return -1;
  }

  pa::WAVEFORMATEX format;
  GetSoundConvertFormat(&e->Convert, &format);
  // The first entry may share another stream's buffer. That needs a stream that owns its buffer
  // rather than borrowing one, and an identical format. Sharing adds the source's BufferUserNum;
  // otherwise the handle gets its own one-second buffer. Either way the handle is listed as a
  // stream.
  if (index == 0) {
    r->WaveFormat = format;
    SoundHandleRecord* source = sourceHandle != -1 ? GetSoundRecord(sourceHandle, asyncFlag) : nullptr;
    if (source != nullptr && source->StreamFlag && source->BufferSourceHandle == -1 &&
        std::memcmp(&source->WaveFormat, &format, sizeof(format)) == 0) {
      r->StreamFlag = 1;
      r->BufferNum = 1;
      CriticalSection_Lock(&SoundSys.StreamListLock, __FILE__, __LINE__);
      AddHandleList(&SoundSys.StreamFirst, &r->StreamList, handle, r);
      CriticalSection_Unlock(&SoundSys.StreamListLock);
      r->BufferSourceHandle = sourceHandle;
      ++source->BufferUserNum;
      r->StreamBufferSize = source->StreamBufferSize;
    } else {
      const std::uint32_t size = streamBufferSize(format);
      if (SetupSoundMemBuffers(&format, size, 1, 1, handle, -1, asyncFlag) != 0) {
        ReleaseStreamEntry(r, index);
        return -1;
      }
      r->BufferSourceHandle = -1;
      r->StreamBufferSize = size;
    }
    r->Frequency = static_cast<std::int32_t>(format.nSamplesPerSec);
    r->BufferUserNum = 0;
    r->BufferCurrentUser = -1;
    r->DeletePending = 0;
  } else if (std::memcmp(&r->WaveFormat, &format, sizeof(format)) != 0) {
    ReleaseStreamEntry(r, index);
    LogAddTextUtf16(u"フォーマットの違う音声データは同時に使うことは出来ません");
    return -1;
  }
  // The repeat count is stored in eight bits, so it is taken modulo 256.
  e->LoopNum = static_cast<std::uint8_t>(repeatCount);
  r->OwnsStream[index] = static_cast<std::uint8_t>(owns);
  if (ownsStream != nullptr) *ownsStream = owns;
  ++r->EntryCount;
  r->TotalSample = 0;
  // TotalSample is recounted over all entries from their decoded sizes in blocks; entries with no
  // known size add nothing. Entries of 400000 and 200000 bytes with a block of 4 give 150000.
  for (int i = 0; i < r->EntryCount; ++i) {
    const std::int32_t bytes = GetSoundConvertDestSize(&r->Entries[i].Convert);
    if (bytes > 0) r->TotalSample += bytes / std::max<int>(1, r->WaveFormat.nBlockAlign);
  }
  return 0;
}

// The file is closed at once when the entry copied its data (kinds 0 and 2). For kind 3 it stays
// open, and the newest entry is marked as its owner, so ReleaseStreamEntry closes it later.
int AddStreamSoundMemToFile(const LoadSoundSettings* s, const char16_t* fileName, int repeatCount, int handle,
                            int dataKind, int sourceHandle, int asyncFlag) {
  const FileStream f = FileAccessOpen(fileName, 0, 1, 0);
  if (f == 0) {
    LogFormatUtf16(u"Sound File Open Error : %s \n", fileName);
    return -1;
  }
  const StreamData stream{*GetFileStreamFunctions(), reinterpret_cast<void*>(f)};
  int owns = 0;
  if (AddSreamSound(s, &stream, repeatCount, handle, dataKind, &owns, sourceHandle, asyncFlag) != 0) {
    FileAccessClose(f);
    LogFormatUtf16(u"Sound File Setup Error : %s \n", fileName);
    return -1;
  }
  SoundHandleRecord* r = GetSoundRecord(handle, asyncFlag);
  if (owns) {
    FileAccessClose(f);  // the data was copied
  } else if (r != nullptr) {
    r->OwnsStream[r->EntryCount - 1] = 1;
  }
  return 0;
}

int AddStreamSoundMemToMem(const LoadSoundSettings* s, const void* image, std::uint32_t size, int repeatCount,
                           int handle, int dataKind, int sourceHandle, int asyncFlag) {
  MemStream* m = MemStreamOpen(image, size);
  if (m == nullptr) {
    LogAddTextUtf16(u"ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
    return -1;
  }
  const StreamData stream{*GetMemStreamFunctions(), m};
  int owns = 0;
  // Kind 3 becomes 2 because the memory stream m is closed before returning; an entry reading m
  // directly would keep a closed stream, while kind 2 reads the image into its own copy.
  const int result = AddSreamSound(s, &stream, repeatCount, handle, dataKind == 3 ? 2 : dataKind, &owns,
                                   sourceHandle, asyncFlag);
  MemStreamClose(m);  // kinds 0 and 2 copied the data
  if (result != 0) {
    LogAddTextUtf16(u"ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
    return -1;
  }
  return 0;
}

// A memory sound always plays from its own first buffer. A stream plays from its owner's buffer,
// either its own or a source's, which one handle uses at a time through BufferCurrentUser. If
// another handle holds it, the call fails unless takeOver is set; with takeOver, that stream is
// stopped first. On success the caller becomes the current user.
int AcquireStreamBuffer(int handle, SoundHandleRecord* r, SoundBuffer** buffer, int takeOver) {
  if (!r->StreamFlag) {
    *buffer = &r->Buffer[0];
    return 0;
  }
  SoundHandleRecord* owner = r;
  if (r->BufferSourceHandle != -1) {
    owner = GetSoundRecord(r->BufferSourceHandle, 1);
    if (owner == nullptr) return -1;
  }
  if (owner->BufferCurrentUser != -1 && owner->BufferCurrentUser != handle) {
    if (!takeOver) return -1;
    const int other = owner->BufferCurrentUser;
    owner->BufferCurrentUser = -1;
    StopStreamSoundMem(other);
  }
  owner->BufferCurrentUser = handle;
  *buffer = &owner->Buffer[0];
  return 0;
}

// Fails for a non-stream, an empty stream, a buffer held by another handle, an already active
// stream, or, when synchronous, a buffer already playing. Otherwise it resets the ring, seeks the
// current entry's decoder to CompFileSize in samples, and fills once ahead. CompFileSize 8000 with
// a block of 4 seeks to sample 2000.
int StartStreamSoundMem(int handle, int asyncFlag) {
  SoundHandleLock lock;
  SoundHandleRecord* r = GetSoundRecord(handle, asyncFlag);
  if (r == nullptr || !r->StreamFlag || r->EntryCount == 0) return -1;
  SoundBuffer* b = nullptr;
  if (AcquireStreamBuffer(handle, r, &b, 0) != 0) return -1;
  if (!asyncFlag && SoundBufferFront_IsPlaying(b) == 1) return -1;
  if (r->Active) return -1;
  SoundBufferFront_SetCurrentPosition(b, 0);
  r->WritePosition = kStreamUnfilled;
  r->Threshold = -1;
  r->LastCursor = 0;
  r->LastRefillCursor = 0;
  r->EndReached = 0;
  StreamSoundEntry* e = &r->Entries[r->CurrentEntry];
  SetSoundConvertPosition(&e->Convert, r->CompFileSize / std::max<int>(1, r->WaveFormat.nBlockAlign));
  r->Active = 1;
  ProcessStreamSoundMem(handle, asyncFlag);
  return 0;
}

// Takes the buffer over from any stream sharing it. Handle locking is manual, and every return
// unlocks.
int PlayStreamSoundMem(int handle, int playType, int restartFlag) {
  LockSoundHandles(__LINE__);
  SoundHandleRecord* r = GetSoundRecord(handle);
  SoundBuffer* b = nullptr;
  if (r == nullptr || AcquireStreamBuffer(handle, r, &b, 1) != 0) {
    UnlockSoundHandles();
    return -1;
  }
  if (!restartFlag && SoundBufferFront_IsPlaying(b) == 1) {
    UnlockSoundHandles();
    return -1;
  }
  SoundBufferFront_Stop(b, 0);
  // Switching the loop bit after the sound has played through resets position, repeat and entry,
  // so the next play starts from the beginning.
  if (((playType ^ r->PlayType) & DX_PLAYTYPE_LOOPBIT) != 0 && r->PlayedThrough) {
    r->WrapCount = r->WrapHead = 0;
    r->PlayedThrough = 0;
    r->CompFileSize = r->PlayPosition = r->RepeatCounter = r->CurrentEntry = 0;
    r->Active = 0;
  }
  if (restartFlag) {
    r->PlayedThrough = 0;
    if (r->PlayPosition != 0) {
      r->CompFileSize = r->PlayPosition = r->RepeatCounter = r->CurrentEntry = 0;
      r->WrapCount = r->WrapHead = 0;
      r->Active = 0;
    }
  }
  r->PlayType = playType;
  // The result is not checked. If the stream is still Active, the ring is left as it was and play
  // resumes from it.
  StartStreamSoundMem(handle, 0);
  applyPlaySettings(r, b);
  const int played = SoundBufferFront_Play(b, 1);
  // A 3D sound joins the play list only once, guarded by AddPlayListFlag under the list's lock.
  if (played == 0 && r->Is3DSound && !r->AddPlayListFlag) {
    CriticalSection_Lock(&SoundSys.PlayListLock, __FILE__, __LINE__);
    AddHandleList(&SoundSys.PlayFirst, &r->PlayList, handle, r);
    r->AddPlayListFlag = 1;
    CriticalSection_Unlock(&SoundSys.PlayListLock);
  }
  UnlockSoundHandles();
  return played == 0 ? 0 : -1;
}

// The play position is updated before stopping, so PlayPosition holds where it stopped. If another
// handle holds the shared buffer, this returns 0 without touching it. A borrowing stream gives the
// source's buffer back, and the pause flags are cleared so the stopped sound is not later reported
// as paused. Active stays set.
int StopStreamSoundMem(int handle) {
  SoundHandleLock lock;
  SoundHandleRecord* r = GetSoundRecord(handle, 1);
  if (r == nullptr) return -1;
  UpdateStreamSoundPlayPosition(handle, -1, 1);
  SoundBuffer* b = nullptr;
  if (AcquireStreamBuffer(handle, r, &b, 0) != 0) return 0;
  if (r->BufferSourceHandle != -1) {
    SoundHandleRecord* source = GetSoundRecord(r->BufferSourceHandle, 1);
    if (source != nullptr) source->BufferCurrentUser = -1;
  }
  const int playing = SoundBufferFront_IsPlaying(b);
  if (playing < 0) return -1;
  if (playing) {
    SoundBufferFront_Stop(b, 1);
    r->BufferPauseFlag[0] = 0;
    r->BufferPlayStateBackupFlag[0] = 0;
  }
  return 0;
}

int CheckStreamSoundMemPlaying(int handle) {
  SoundHandleLock lock;
  SoundHandleRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  SoundBuffer* b = nullptr;
  if (AcquireStreamBuffer(handle, r, &b, 0) != 0) return 0;
  SoundHandleRecord* owner = r->BufferSourceHandle != -1 ? GetSoundRecord(r->BufferSourceHandle, 1) : r;
  // A paused owner reports the play state saved when it paused, not the stopped buffer's.
  if (owner != nullptr && owner->BufferPauseFlag[0]) return owner->BufferPlayStateBackupFlag[0];
  return SoundBufferFront_IsPlaying(b) == 1 ? 1 : 0;
}

// Only sounds with fewer than two entries can be positioned, by byte. With a block of 4 and
// TotalSample 1000, position 4003 is accepted (1000 samples), while 4004 (1001) is refused. The
// position becomes CompFileSize, which StartStreamSoundMem turns into the decoder's sample
// position.
int SetStreamSoundMemBytePosition(int position, int handle, int asyncFlag) {
  SoundHandleLock lock;
  SoundHandleRecord* r = GetSoundRecord(handle, asyncFlag);
  if (r == nullptr || position < 0 || r->EntryCount >= 2) return -1;
  if (position / std::max<int>(1, r->WaveFormat.nBlockAlign) > r->TotalSample) return -1;
  // A sound that plays (or waits, paused, to play on) goes on from the new position:
  // its ring is filled anew from there. Left as it was, the ring would repeat what it
  // holds with nothing refilling it.
  SoundBuffer* b = nullptr;
  int playing = 0, paused = 0;
  if (r->Active && AcquireStreamBuffer(handle, r, &b, 0) == 0) {
    SoundHandleRecord* owner = r->BufferSourceHandle != -1 ? GetSoundRecord(r->BufferSourceHandle, 1) : r;
    paused = owner != nullptr && owner->BufferPauseFlag[0] && owner->BufferPlayStateBackupFlag[0];
    playing = !paused && SoundBufferFront_IsPlaying(b) == 1;
    if (playing) SoundBufferFront_Stop(b, 0);
  }
  r->RepeatCounter = 0;
  r->WrapCount = r->WrapHead = 0;
  r->CurrentEntry = 0;
  r->Active = 0;
  r->EndReached = 0;
  r->PlayPosition = r->CompFileSize = position;
  // A paused sound gets its ring refilled from the new position but is not played; a playing one
  // restarts at once.
  if (playing || paused) StartStreamSoundMem(handle, asyncFlag);
  if (playing) SoundBufferFront_Play(b, 1);
  return 0;
}

// The position is in bytes, brought up to date before it is read.
int GetStreamSoundMemCurrentPosition(int handle) {
  SoundHandleLock lock;
  SoundHandleRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  UpdateStreamSoundPlayPosition(handle, -1, 0);
  return r->PlayPosition;
}

// PlayPosition 176400 with a block of 4 at 44100 Hz is 44100 samples, or 1000 ms. The result never
// exceeds the length of TotalSample.
int GetStreamSoundMemCurrentTime(int handle) {
  SoundHandleLock lock;
  SoundHandleRecord* r = GetSoundRecord(handle);
  if (r == nullptr || r->WaveFormat.nSamplesPerSec == 0) return -1;
  UpdateStreamSoundPlayPosition(handle, -1, 0);
  const std::int64_t samples = r->PlayPosition / std::max<int>(1, r->WaveFormat.nBlockAlign);
  const std::int64_t ms = samples * 1000 / r->WaveFormat.nSamplesPerSec;
  const std::int64_t total = static_cast<std::int64_t>(r->TotalSample) * 1000 / r->WaveFormat.nSamplesPerSec;
  return static_cast<int>(std::min(ms, total));
}

// Volume, pan, frequency and position are read before the memory sound is torn down. The handle is
// then removed and asked back under the same number, and any other number counts as failure. The
// new sound streams as kind 0 from a wave image of the old PCM, synchronously, and the saved
// settings are applied again afterwards. On failure the handle is removed.
int ConvertSoundMemToStream(int handle) {
  SoundHandleRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  if (r->StreamFlag) return 0;
  void* image = nullptr;
  std::uint32_t size = 0;
  if (MakeTempWaveImage(&image, &size, &r->WaveFormat, sizeof(r->WaveFormat), r->WaveData, r->WaveSize) != 0) {
    return -1;
  }
  const int volume = GetSoundMemChannelVolume(0, handle);
  const int pan = GetSoundMemPan(handle);
  const int frequency = r->Frequency;
  const int position = GetSoundMemCurrentPosition(handle);
  StopSoundMem(handle);
  SubHandle(handle);
  const int again = AddHandle(HANDLETYPE_SOUND, 0, handle);
  LoadSoundSettings s;
  InitLoadSoundSettings(&s);
  s.CreateSoundDataType = 0;
  const int added = again == handle ? AddStreamSoundMemToMem(&s, image, size, 0, handle, 0, -1, 0) : -1;
  MemFree(image);
  if (added != 0) {
    LogAddTextUtf16(u"ストリームサウンドハンドルの作成に失敗しました\n");
    if (again != -1) SubHandle(again);
    return -1;
  }
  SetSoundMemVolumeHundredths(volume, handle);
  SetSoundMemBytePosition(position, handle);
  SetSoundMemFrequency(frequency, handle);
  SetSoundMemPan(pan, handle);
  return 0;
}

}  // namespace ZaDod
