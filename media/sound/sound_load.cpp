// Sound loading: a file or a memory image becomes a memory sound (decoded PCM in up to
// ten buffers) or a stream sound when it is long, has loop points or the load settings
// ask for streaming; file loads can run as asynchronous jobs.
#include <algorithm>
#include <cstring>

#include "media/base/charcode.h"
#include "media/base/log.h"
#include "media/base/memory.h"
#include "media/file/async_job.h"
#include "media/file/async_load.h"
#include "media/sound/sound_handle.h"

namespace ZaDod {

namespace {
// Size of each step in which a file is read or PCM is copied into buffers; between steps a load
// asks ASyncLoadGiveUp whether to stop.
constexpr std::uint32_t kPiece = kASyncLoadPiece;

// Loop points count as set when either pair differs; a pair with equal start and end, such as the
// defaults of zero, means none.
bool hasLoopPoints(const LoadSoundSettings* s) {
  return s->LoopStartTime != s->LoopEndTime || s->LoopStartSample != s->LoopEndSample;
}

// The time pair wins over the sample pair. When both pairs are equal, nothing is set and the
// handle keeps whatever loop the data or earlier calls gave it.
void applyLoopPoints(const LoadSoundSettings* s, int handle) {
  if (s->LoopStartTime != s->LoopEndTime) {
    SetSoundMemLoopTimePos(s->LoopStartTime, s->LoopEndTime, handle, 1);
  } else if (s->LoopStartSample != s->LoopEndSample) {
    SetSoundMemLoopSamplePos(s->LoopStartSample, s->LoopEndSample, handle, 1);
  }
}

// Reads the parameters in exactly the order packLoadJob wrote them, each call moving the shared
// offset past the one before. A different order would misread every later value. The load always
// runs with asyncFlag 1, and its failure is reported through EndHandleASyncLoadStep's second
// argument, not the job's return value.
int loadJob(AsyncLoadJob* job) {
  int offset = 0;
  const auto* settings = static_cast<const LoadSoundSettings*>(GetASyncLoadParamStruct(job->Data, &offset));
  const int handle = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
  const char16_t* path = GetASyncLoadParamString(job->Data, &offset);
  const int bufferNum = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
  const int source = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
  const int result = LoadSoundMemFromFile(settings, handle, path, bufferNum, source, 1);
  EndHandleASyncLoadStep(handle, result < 0 ? 1 : 0);
  return 0;
}

// The order of the adds must match the reads in loadJob. The && chain stops at the first add that
// fails and reports -1, leaving the rest unwritten. The settings go in as sizeof(*s) bytes.
int packLoadJob(void* data, int* offset, const LoadSoundSettings* s, int handle, const char16_t* path, int bufferNum,
                int source) {
  const bool packed = AddASyncLoadParamStruct(data, offset, s, sizeof(*s)) == 0 &&
                      AddASyncLoadParamInt(data, offset, handle) == 0 &&
                      AddASyncLoadParamString(data, offset, path) == 0 &&
                      AddASyncLoadParamInt(data, offset, bufferNum) == 0 &&
                      AddASyncLoadParamInt(data, offset, source) == 0;
  return packed ? 0 : -1;
}
}  // namespace

// With null, resets the shared defaults: everything zero except the two rates at 1.0 and
// ConvertOption[1]. With a pointer, fills it from those defaults, so later changes to
// SoundSys.LoadSettings do not reach settings already handed out.
void InitLoadSoundSettings(LoadSoundSettings* settings) {
  if (settings == nullptr) {
    SoundSys.LoadSettings = LoadSoundSettings{};
    SoundSys.LoadSettings.PitchRate = 1.0f;
    SoundSys.LoadSettings.TimeStretchRate = 1.0f;
    SoundSys.LoadSettings.ConvertOption[1] = 2;
    return;
  }
  *settings = SoundSys.LoadSettings;
}

// On success the caller owns *image and must release it with MemFree. On any failure, -1 is
// returned and *image and *size are left as they were. Only the open failure is logged
// conditionally; allocation failures are always logged.
int LoadWholeFile(const char16_t* fileName, void** image, std::uint32_t* size, int logOpenFailure) {
  const FileStream f = FileAccessOpen(fileName, 0, 1, 0);
  if (f == 0) {
    if (logOpenFailure) LogFormatUtf16(u"File Open Error : %s", fileName);
    return -1;
  }
  // The length comes from seeking to the end and reading the position; the read then starts again
  // from the beginning.
  FileAccessSeek(f, 0, 2);
  const std::int64_t bytes = FileAccessTell(f);
  FileAccessSeek(f, 0, 0);
  // A failed tell (negative) or a length at or above 0x7FFFFFFF leaves data null and is reported
  // as an allocation error. The extra byte gives even an empty file a non-empty allocation.
  void* data = bytes >= 0 && bytes < 0x7FFFFFFF ? MemAlloc(static_cast<std::size_t>(bytes) + 1, __FILE__, __LINE__)
                                                : nullptr;
  if (data == nullptr) {
    LogFormatUtf16(u"File Load : Memory Alloc Error : %s", fileName);
    FileAccessClose(f);
    return -1;
  }
  // In pieces, so that a load on a worker gives up (and fails) when the library ends
  // rather than make the shut-down wait for the rest of a long file.
  const auto want = static_cast<std::size_t>(bytes);
  std::size_t got = 0;
  bool gaveUp = false;
  // For a file two and a half pieces long, this reads a full piece, a full piece, then a half. A
  // short read ends the loop without asking to give up, and *size reports only the bytes that
  // arrived. Give-up is asked after every full piece, including the last, so a give-up then still
  // throws the whole file away.
  while (got < want && !gaveUp) {
    const std::size_t piece = std::min<std::size_t>(kPiece, want - got);
    const std::size_t n = FileAccessRead(static_cast<std::uint8_t*>(data) + got, 1, piece, f);
    got += n;
    if (n < piece) break;
    gaveUp = ASyncLoadGiveUp(ASyncLoadStep::FileRead);
  }
  FileAccessClose(f);
  if (gaveUp) {
    MemFree(data);
    return -1;
  }
  *image = data;
  *size = static_cast<std::uint32_t>(got);
  return 0;
}

// Uses a snapshot of the default settings and the global async flag; insideJob is 0, so an
// asynchronous load is queued as a job.
int LoadSoundMem(const char16_t* fileName, int bufferNum, int sourceHandle) {
  LoadSoundSettings s;
  InitLoadSoundSettings(&s);
  return LoadSoundMemWithParams(&s, fileName, bufferNum, sourceHandle, GetUseASyncLoadFlag(), 0);
}

// The handle is made before anything is read, so an asynchronous call returns a valid handle while
// the data are still loading. The path is resolved into a 1024-unit buffer, and a failed
// resolution removes the handle again.
int LoadSoundMemWithParams(const LoadSoundSettings* s, const char16_t* fileName, int bufferNum, int sourceHandle,
                           int asyncFlag, int insideJob) {
  const int handle = AddSoundHandle(s->Create3DSoundFlag, s->NotInitSoundFlag, asyncFlag);
  if (handle == -1) return -1;
  char16_t path[1024];
  if (MakeFullPath(fileName, path, sizeof(path), nullptr) != 0) {
    SubHandle(handle);
    return -1;
  }
  if (asyncFlag && !insideJob) {
    // The handle was made with its first asynchronous step counted; the job, registered
    // with the handle so that deleting the handle first withdraws it, takes that step
    // over, and the handle is ready when the job ends.
    const bool queued = QueueHandleASyncJob(handle, loadJob, [&](void* data, int* offset) {
      return packLoadJob(data, offset, s, handle, path, bufferNum, sourceHandle) == 0;
    });
    // Runs whether or not the job was queued. On failure the handle is removed here, since no job
    // will end its step.
    DecHandleASyncLoadCount(handle);
    if (queued) return handle;
    SubHandle(handle);
    return -1;
  }
  // Synchronous route: asyncFlag is 0, or the caller is already inside a job. A failure removes
  // the handle, so the caller gets either a loaded handle or -1.
  if (LoadSoundMemFromFile(s, handle, path, bufferNum, sourceHandle, asyncFlag) != 0) {
    SubHandle(handle);
    return -1;
  }
  return handle;
}

// Tries three routes in order. Pitch or time-stretch settings go through a soft sound; a non-zero
// CreateSoundDataType streams straight from the file; otherwise the whole file is read and handed
// to LoadSoundMemByMemImageBase, which may still decide to stream. On failure it returns -1 and
// leaves removing the handle to its caller.
int LoadSoundMemFromFile(const LoadSoundSettings* settings, int handle, const char16_t* path, int bufferNum,
                         int sourceHandle, int asyncFlag) {
  if (!IsSoundOutputReady()) return -1;
  // A load that a worker starts once the library ends reads nothing.
  if (ASyncLoadGiveUp()) return -1;
  // A local copy, because loop points from a tag file and a changed data type must not reach the
  // caller's settings, which may be shared defaults or a job's packed data.
  LoadSoundSettings s = *settings;
  // A tag file is only looked for when the settings give no loop points. Its points are taken as
  // sample positions, and finding them switches an undecided data type to streaming. For example,
  // a tag of 1000 to 5000 sets LoopStartSample 1000 and LoopEndSample 5000, and
  // CreateSoundDataType changes from 0 to 2.
  if (!hasLoopPoints(&s)) {
    char16_t tag[1536];
    std::int32_t start = 0, end = 0;
    MakeLoopTagFileName(path, tag, sizeof(tag));
    if (ReadLoopTagFile(tag, &start, &end) == 0) {
      s.LoopStartSample = start;
      s.LoopEndSample = end;
      if (s.CreateSoundDataType == 0) s.CreateSoundDataType = 2;
    }
  }
  if (s.EnablePitchRate || s.EnableTimeStretch) {
    const int soft = LoadSoftSound(&s, path, nullptr, 0, 0);
    if (soft < 0) {
      LogFormatUtf16(u"Sound File Load Error 2 : %s", path);
      return -1;
    }
    // The buffer count is capped here, whereas LoadSoundMemByMemImageBase rejects a count above
    // kMaxSoundBuffers. The soft sound is deleted whether or not the setup succeeded, and the
    // negative result is logged as a positive code.
    const int result = ApplySoundPitchAndStretch(handle, &s, soft, std::min(bufferNum, kMaxSoundBuffers), asyncFlag);
    DeleteSoftSound(soft);
    if (result < 0) {
      LogFormatUtf16(u"Sound File Setup Error %d : %s", -result, path);
      return -1;
    }
    applyLoopPoints(&s, handle);
    return 0;
  }
  if (s.CreateSoundDataType != 0) {
    // The file is added as the handle's only entry with repeatCount 0. StartStreamSoundMem gets
    // asyncFlag 1, which skips its is-playing check, and the loop points are applied after the
    // stream exists.
    if (AddStreamSoundMemToFile(&s, path, 0, handle, s.CreateSoundDataType, sourceHandle, asyncFlag) != 0) return -1;
    StartStreamSoundMem(handle, 1);
    applyLoopPoints(&s, handle);
    return 0;
  }
  void* image = nullptr;
  std::uint32_t size = 0;
  if (LoadWholeFile(path, &image, &size, 1) != 0) {
    LogFormatUtf16(u"Sound File Load Error : %s", path);
    return -1;
  }
  // Counts one more asynchronous step on the handle for the length of the decode; asynchronous
  // loads only. Source -1 means a file loaded this way never shares another sound's buffers.
  if (asyncFlag) IncHandleASyncLoadCount(handle, -1);
  const int result = LoadSoundMemByMemImageBase(&s, handle, image, size, std::min(bufferNum, kMaxSoundBuffers), -1,
                                                asyncFlag);
  if (asyncFlag) DecHandleASyncLoadCount(handle);
  // Freed on every outcome. The memory route keeps its own decoded PCM, and the stream route reads
  // the image into an allocation of its own.
  MemFree(image);
  if (result != 0) {
    LogFormatUtf16(u"Sound File Setup Error : %s", path);
    return -1;
  }
  return 0;
}

// With makeHandle, a new handle is made, returned on success and removed on failure. Otherwise the
// data go into the given handle and 0 is returned. The unnamed int is ignored.
int LoadSoundMemByMemImageWithParams(const LoadSoundSettings* s, int makeHandle, int handle, const void* image,
                                     std::uint32_t size, int bufferNum, int sourceHandle, int, int asyncFlag) {
  if (makeHandle) {
    handle = AddSoundHandle(s->Create3DSoundFlag, s->NotInitSoundFlag, asyncFlag);
    if (handle == -1) return -1;
  }
  if (LoadSoundMemByMemImageBase(s, handle, image, size, bufferNum, sourceHandle, asyncFlag) != 0) {
    if (makeHandle) SubHandle(handle);
    return -1;
  }
  return makeHandle ? handle : 0;
}

// Default settings, a new handle, no source handle and a synchronous load.
int LoadSoundMemByMemImage(const void* image, std::uint32_t size, int bufferNum) {
  LoadSoundSettings s;
  InitLoadSoundSettings(&s);
  return LoadSoundMemByMemImageWithParams(&s, 1, -1, image, size, bufferNum, -1, 0, 0);
}

int LoadSoundMemByMemImageBase(const LoadSoundSettings* settings, int handle, const void* image, std::uint32_t size,
                               int bufferNum, int sourceHandle, int asyncFlag) {
  // A count above kMaxSoundBuffers fails; zero or a negative count becomes one buffer.
  if (bufferNum > kMaxSoundBuffers) return -1;
  if (bufferNum < 1) bufferNum = 1;
  LoadSoundSettings s = *settings;
  if (s.EnablePitchRate || s.EnableTimeStretch) {
    const int soft = LoadSoftSound(&s, nullptr, image, size, 0);
    if (soft < 0) {
      LogAddTextUtf16(u"LoadSoundMemByMemImageBase Error 1");
      return -1;
    }
    const int result = ApplySoundPitchAndStretch(handle, &s, soft, bufferNum, asyncFlag);
    DeleteSoftSound(soft);
    if (result < 0) {
      LogFormatUtf16(u"LoadSoundMemByMemImageBase Error %d", -result);
      return -1;
    }
    applyLoopPoints(&s, handle);
    return 0;
  }
  // Kind 0 means undecided. The image is decoded to PCM and kept in memory unless the decoder
  // reports loop points, the sound runs past 180 seconds, or its buffers can't be made. In those
  // cases it streams as kind 2 from the image instead.
  int dataKind = s.CreateSoundDataType;
  if (dataKind == 0) {
    MemStream* stream = MemStreamOpen(image, size);
    if (stream == nullptr) return -1;
    StreamData data{*GetMemStreamFunctions(), stream};
    SoundConvert convert;
    if (SetupSoundConvert(&convert, &data, 0, 2, 0) != 0) {
      LogAddTextUtf16(u"音声ファイルのＰＣＭへの変換に失敗しました");
      MemStreamClose(stream);
      return -1;
    }
    pa::WAVEFORMATEX format;
    void* pcm = nullptr;
    std::uint32_t pcmSize = 0;
    if (SoundConvertToMemory(&convert, &format, &pcm, &pcmSize) != 0) {
      LogAddTextUtf16(u"音声ファイルを格納するメモリ領域の確保に失敗しました");
      CloseSoundConvert(&convert);
      MemStreamClose(stream);
      return -1;
    }
    // A file that only looked like a known format decodes to nothing: no sound, rather
    // than a silent one that claims a length.
    if (pcmSize < format.nBlockAlign || pcmSize == 0) {
      LogAddTextUtf16(u"音声ファイルのＰＣＭへの変換に失敗しました");
      MemFree(pcm);
      CloseSoundConvert(&convert);
      MemStreamClose(stream);
      return -1;
    }
    // -1 marks no loop points. The converter is only asked when the settings have none of their
    // own.
    std::int32_t loopStart = -1, loopEnd = -1;
    if (!hasLoopPoints(&s)) GetSoundConvertLoopPoints(&convert, &loopStart, &loopEnd);
    CloseSoundConvert(&convert);
    MemStreamClose(stream);
    SoundHandleRecord* r = GetSoundRecord(handle, 1);
    if (r == nullptr) {
      MemFree(pcm);
      return -1;
    }
    // Worked case: a byte rate of 176400 and 40000000 bytes of PCM give 226 seconds by integer
    // division. That is over 180, so the sound streams. A zero byte rate also streams and is never
    // divided by. Buffers are only attempted for shorter sounds, and failing to make them also
    // falls back to streaming.
    if (loopStart >= 0 && loopEnd >= 0) {
      s.LoopStartSample = loopStart;
      s.LoopEndSample = loopEnd;
      dataKind = 2;
    } else if (format.nAvgBytesPerSec == 0 || pcmSize / format.nAvgBytesPerSec > 180 ||
               SetupSoundMemBuffers(&format, pcmSize, 0, bufferNum, handle, -1, asyncFlag) != 0) {
      // Buffers not made because the load gave up are no reason to stream the sound.
      if (ASyncLoadGiveUp()) {
        MemFree(pcm);
        return -1;
      }
      dataKind = 2;
    }
    // A streamed sound drops the decoded PCM; the stream decodes again from the image at the end
    // of this function.
    if (dataKind != 0) {
      MemFree(pcm);
    } else {
      // From here the record owns pcm: WaveData holds it with a use count of one.
      r->Frequency = static_cast<std::int32_t>(format.nSamplesPerSec);
      r->WaveDataUseCount = static_cast<std::int32_t*>(MemAlloc(sizeof(std::int32_t), __FILE__, __LINE__));
      if (r->WaveDataUseCount == nullptr) {
        LogAddTextUtf16(u"サウンドデータの参照数を保存するメモリ領域の確保に失敗しました");
        MemFree(pcm);
        return -1;
      }
      *r->WaveDataUseCount = 1;
      r->WaveFormat = format;
      r->WaveData = pcm;
      r->WaveSize = pcmSize;
      // Copied a piece at a time (whole blocks), so that a load on a worker that gives up
      // when the library ends leaves the rest uncopied.
      const std::uint32_t piece = std::max<std::uint32_t>(1, kPiece - kPiece % std::max<std::uint32_t>(1, format.nBlockAlign));
      // Every buffer gets the whole PCM. A lock can hand back a second region (p2, n2) where the
      // first ends, and it is filled from the bytes that follow n1.
      for (int i = 0; i < r->BufferNum; ++i) {
        for (std::uint32_t at = 0; at < pcmSize; at += piece) {
          const std::uint32_t bytes = std::min(piece, pcmSize - at);
          void *p1 = nullptr, *p2 = nullptr;
          std::uint32_t n1 = 0, n2 = 0;
          // On a failed lock or unlock, or a give-up, -1 is returned with the PCM already owned by
          // the record and the buffers partly filled.
          if (SoundBufferFront_Lock(&r->Buffer[i], at, bytes, &p1, &n1, &p2, &n2) != 0) {
            LogAddTextUtf16(u"サウンドデータの転送に失敗しました_1");
            return -1;
          }
          std::memcpy(p1, static_cast<const std::uint8_t*>(pcm) + at, n1);
          if (p2 != nullptr) std::memcpy(p2, static_cast<const std::uint8_t*>(pcm) + at + n1, n2);
          if (SoundBufferFront_Unlock(&r->Buffer[i], p1, n1, p2, n2) != 0) {
            LogAddTextUtf16(u"サウンドデータの転送に失敗しました_2");
            return -1;
          }
          if (ASyncLoadGiveUp(ASyncLoadStep::BufferCopy)) return -1;
        }
      }
      applyLoopPoints(&s, handle);
      return 0;
    }
  }
  // Stream route: the image becomes the handle's single entry with repeatCount 0, and filling
  // starts at once.
  if (AddStreamSoundMemToMem(&s, image, size, 0, handle, dataKind, sourceHandle, asyncFlag) != 0) return -1;
  StartStreamSoundMem(handle, 1);
  applyLoopPoints(&s, handle);
  return 0;
}

// With a source handle, the format and size come from that memory sound, and the new buffers are
// duplicates of its first. The source must not stream, and neither may the request. A stream gets
// exactly one buffer of byteSize and joins the stream list, under its lock, so it can be refilled.
// A memory sound gets count buffers, each holding the whole sound.
int SetupSoundMemBuffers(const pa::WAVEFORMATEX* format, std::uint32_t byteSize, int streamFlag, int count, int handle,
                         int sourceHandle, int asyncFlag) {
  SoundHandleRecord* r = GetSoundRecord(handle, asyncFlag);
  if (r == nullptr) return -1;
  SoundHandleRecord* source = nullptr;
  if (sourceHandle != -1) {
    source = GetSoundRecord(sourceHandle, asyncFlag);
    if (source == nullptr || streamFlag || source->StreamFlag) return -1;
    format = &source->WaveFormat;
    byteSize = source->WaveSize;
  }
  // A sound's buffers hold integer PCM of 8 or 16 bits; deeper samples (which soft
  // sounds keep) have no buffer to play from.
  if (format->wFormatTag != pa::WAVE_FORMAT_PCM || (format->wBitsPerSample != 8 && format->wBitsPerSample != 16)) {
    LogFormatUtf16(u"サウンドバッファが扱えない形式です  ビット精度:%dbit", static_cast<int>(format->wBitsPerSample));
    return -1;
  }
  if (streamFlag) {
    if (SoundBufferFront_Initialize(&r->Buffer[0], byteSize, format, nullptr, r->Is3DSound) != 0) {
      LogAddTextUtf16(u"ストリーム風サウンドバッファの作成に失敗しました\n");
      return -1;
    }
    r->BufferNum = 1;
    CriticalSection_Lock(&SoundSys.StreamListLock, __FILE__, __LINE__);
    AddHandleList(&SoundSys.StreamFirst, &r->StreamList, handle, r);
    CriticalSection_Unlock(&SoundSys.StreamListLock);
    r->StreamFlag = 1;
    return 0;
  }
  int made = 0;
  for (int i = 0; i < count; ++i) {
    // Each buffer holds the whole sound: a load on a worker asks between them.
    if (i > 0 && ASyncLoadGiveUp(ASyncLoadStep::SoundBuffers)) {
      for (int j = i - 1; j >= 0; --j) SoundBufferFront_Terminate(&r->Buffer[j]);
      return -1;
    }
    SoundBuffer* b = &r->Buffer[i];
    int result;
    // Buffer 0 of a sound with no source is made fresh; every other buffer is duplicated from the
    // source's first buffer or the sound's own. If duplicating buffer 0 fails, it is made fresh
    // instead. A later failure just stops the loop: with count 4 and the fourth duplicate failing,
    // BufferNum is 3 and the call succeeds.
    if (i == 0 && source == nullptr) {
      result = SoundBufferFront_Initialize(b, byteSize, format, nullptr, r->Is3DSound);
    } else {
      result = SoundBufferFront_Duplicate(b, source != nullptr ? &source->Buffer[0] : &r->Buffer[0], r->Is3DSound);
      if (result != 0 && i == 0) result = SoundBufferFront_Initialize(b, byteSize, format, nullptr, r->Is3DSound);
      if (result != 0 && i != 0) break;
    }
    if (result != 0) {
      for (int j = i - 1; j >= 0; --j) SoundBufferFront_Terminate(&r->Buffer[j]);
      LogAddTextUtf16(u"DirectSoundBuffer の作成に失敗しました\n");
      return -1;
    }
    ++made;
  }
  r->BufferNum = made;
  r->StreamFlag = 0;
  return 0;
}

}  // namespace ZaDod
