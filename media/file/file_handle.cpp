// File handles (handle type 17 "File").
#include "media/file/file_handle.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "media/base/charcode.h"
#include "media/base/memory.h"
#include "media/base/thread.h"
#include "media/file/async_job.h"
#include "media/file/async_load.h"
#include "media/file/convert.h"

namespace ZaDod {

namespace {

// Size of the on-stack UTF-16 path buffer in char16_t units, which is 1024 bytes; OpenFileHandle
// uses a heap block for longer converted paths.
constexpr std::size_t StackPathUnits = 512;
// Bytes of the full-path buffer an asynchronous open builds, 2048 UTF-16 units; MakeFullPath is
// given this byte size.
constexpr std::size_t FullPathBytes = 2048 * sizeof(char16_t);
// Set by InitializeFileHandles and cleared by TerminateFileHandles; openHandle registers the
// handle type on its first use.
bool started = false;

// Delete callback registered for the type: it closes the stream and zeroes File, which the read
// functions test before they touch the stream.
int closeOnDelete(HandleEntryHeader* record)
{
  auto* file = reinterpret_cast<FileHandleData*>(record);
  if (file->File) FileAccessClose(file->File);
  file->File = 0;
  return 0;
}

// Gives the record only for a live file handle. Callers on the main side pass allowLoading false,
// so a handle with an asynchronous step still counted yields null; the worker running that step
// passes true.
FileHandleData* fileData(int handle, bool allowLoading)
{
  HandleEntryHeader* record = GetHandleInfo(handle);
  if (!record || (!allowLoading && HandleASyncLoadCount(record) != 0)) return nullptr;
  if ((handle & HANDLE_TYPE_MASK) != (HANDLETYPE_FILE << HANDLE_TYPE_SHIFT)) return nullptr;
  return reinterpret_cast<FileHandleData*>(record);
}

// Opens the file into the handle's record; 0 or -1.
int openInto(int handle, const char16_t* path, int useASyncReadFlag, bool onWorker)
{
  FileHandleData* file = fileData(handle, onWorker);
  // Only a record whose SourceKind is 0 takes an open; a failed open leaves File at 0.
  if (!file || file->SourceKind != 0) return -1;
  const FileStream stream = FileAccessOpen(path, 0, 1, useASyncReadFlag);
  if (!stream) return -1;
  file->File = stream;
  // Reads then go through the copied stream function table, with the open stream as its data
  // pointer.
  file->Stream.ReadShred = *GetFileStreamFunctions();
  file->Stream.DataPoint = reinterpret_cast<void*>(stream);
  return 0;
}

// Reads and waits until the bytes are there: a file opened for asynchronous reads
// only starts them.
std::size_t readWhole(FileHandleData* file, void* buffer, std::size_t size)
{
  // Read may only start the transfer, so the loop spins with Thread_Sleep(0) until IdleCheck
  // reports the stream idle; the count returned is the one Read reported.
  const StreamFunctions& s = file->Stream.ReadShred;
  const std::size_t read = s.Read(buffer, 1, size, file->Stream.DataPoint);
  while (!s.IdleCheck(file->Stream.DataPoint)) Thread_Sleep(0);
  return read;
}

int openJob(AsyncLoadJob* job)
{
  int offset = 0;
  // Parameters come back in the order openHandle wrote them: handle, path, read flag.
  const int handle = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
  const char16_t* path = GetASyncLoadParamString(job->Data, &offset);
  const int useASyncReadFlag = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
  const int result = ASyncLoadGiveUp() ? -1 : openInto(handle, path, useASyncReadFlag, true);
  // A file that cannot be opened takes its handle with it, in the same step under the
  // handle type's lock that ends the load: a waiter wakes to find it gone, never to a
  // handle that is being freed while it looks at it.
  EndHandleASyncLoadStep(handle, result != 0 ? 1 : 0);
  return result;
}

// Worker side of ReadFileHandle. The result lands in the handle's ASyncResult: the bytes read, or
// -1 when the load gave up. The count is released even when the handle is gone.
int readJob(AsyncLoadJob* job)
{
  int offset = 0;
  const int handle = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
  void* buffer = reinterpret_cast<void*>(GetASyncLoadParamInt(job->Data, &offset));
  const auto size = static_cast<std::size_t>(GetASyncLoadParamInt(job->Data, &offset));
  if (FileHandleData* file = fileData(handle, true)) {
    // In pieces, so that a read in flight when the library ends gives up (and fails)
    // rather than make the shut-down wait for the rest.
    constexpr std::size_t kPiece = kASyncLoadPiece;
    std::size_t done = 0;
    bool gaveUp = false;
    for (;;) {
      // Example: a size of 600000 gives pieces of 262144, 262144 and 75712, after which done
      // equals size. A size of 0 reads nothing and ends at once with a result of 0.
      const std::size_t want = std::min(kPiece, size - done);
      const std::size_t got = want > 0 ? readWhole(file, static_cast<std::uint8_t*>(buffer) + done, want) : 0;
      done += got;
      gaveUp = ASyncLoadGiveUp();
      // A short piece ends the loop, and the partial count becomes the result.
      if (gaveUp || got < want || done == size) break;
    }
    file->HandleInfo.ASyncResult = gaveUp ? -1 : static_cast<int>(done);
  }
  DecHandleASyncLoadCount(handle);
  return 0;
}

// Returns the handle, or 0 when the open or the queuing fails (the handle is freed first), or -1
// when no handle could be made.
int openHandle(const char16_t* path, int useASyncReadFlag)
{
  if (!started) InitializeFileHandles();
  const int handle = AddHandle(HANDLETYPE_FILE, 0, -1);
  if (handle == -1) return -1;
  if (!GetUseASyncLoadFlag()) {
    if (openInto(handle, path, useASyncReadFlag, false) != 0) {
      SubHandle(handle);
      return 0;
    }
    return handle;
  }
  // The path is made full before queuing, and openJob opens that full path on the worker.
  char16_t full[FullPathBytes / sizeof(char16_t)];
  const bool queued = MakeFullPath(path, full, sizeof full, nullptr) == 0 &&
                      QueueHandleASyncJob(handle, openJob, [&](void* buffer, int* offset) {
                        return AddASyncLoadParamInt(buffer, offset, handle) == 0 &&
                               AddASyncLoadParamString(buffer, offset, full) == 0 &&
                               AddASyncLoadParamInt(buffer, offset, useASyncReadFlag) == 0;
                      });
  if (!queued) {
    SubHandle(handle);
    return 0;
  }
  return handle;
}

}  // namespace

int InitializeFileHandles()
{
  // Returns -1 when already started; the record size, the limit and the close callback are
  // registered under the name "File".
  if (started) return -1;
  if (InitializeHandleManage(HANDLETYPE_FILE, sizeof(FileHandleData), FileHandleMax, nullptr, closeOnDelete, u"File") != 0)
    return -1;
  started = true;
  return 0;
}

int TerminateFileHandles()
{
  if (!started) return -1;
  TerminateHandleManage(HANDLETYPE_FILE);
  started = false;
  return 0;
}

int OpenFileHandle(const char* path, int useASyncReadFlag)
{
  const int page = GetDefaultNarrowCodePage();
  // This first call only measures the UTF-16LE size of the path in the default narrow code page.
  const int needed = ConvertWholeString(path, page, nullptr, 0x7FFFFFFF, CodePageUtf16LE);
  if (needed <= 0) return -1;
  char16_t onStack[StackPathUnits];
  char16_t* wide = onStack;
  // needed is compared against the stack buffer's byte size and is allocated as bytes.
  if (static_cast<std::size_t>(needed) > sizeof onStack) {
    wide = static_cast<char16_t*>(MemAlloc(static_cast<std::size_t>(needed), "file_handle", __LINE__));
    if (!wide) return -1;
  }
  ConvertString(path, page, wide, static_cast<std::size_t>(needed), CodePageUtf16LE);
  const int result = openHandle(wide, useASyncReadFlag);
  // The synchronous open has already used the path, and the asynchronous one wrote a full-path
  // copy into its parameter block.
  if (wide != onStack) MemFree(wide);
  return result;
}

// When synchronous, returns the byte count. When asynchronous, returns 0 once queued; readJob
// later fills buffer and ASyncResult, so buffer must stay valid until that step ends.
std::int64_t ReadFileHandle(void* buffer, std::size_t size, int handle)
{
  FileHandleData* file = fileData(handle, false);
  if (!file || !file->File) return -1;
  if (!GetUseASyncLoadFlag()) return static_cast<std::int64_t>(readWhole(file, buffer, size));
  const bool queued = QueueHandleASyncJob(handle, readJob, [&](void* block, int* offset) {
    return AddASyncLoadParamInt(block, offset, handle) == 0 &&
           AddASyncLoadParamInt(block, offset, reinterpret_cast<intptr_t>(buffer)) == 0 &&
           AddASyncLoadParamInt(block, offset, static_cast<intptr_t>(size)) == 0;
  });
  return queued ? 0 : -1;
}

// Measures by seeking to the end, reading the position and seeking back; returns 1 at the end, 0
// before it, and -1 for a bad or closed handle.
int IsFileHandleAtEnd(int handle)
{
  FileHandleData* file = fileData(handle, false);
  if (!file || !file->File) return -1;
  const StreamFunctions& s = file->Stream.ReadShred;
  void* data = file->Stream.DataPoint;
  const std::int64_t here = s.Tell(data);
  s.Seek(data, 0, FileSeekEnd);
  const std::int64_t end = s.Tell(data);
  s.Seek(data, here, FileSeekSet);
  return here == end ? 1 : 0;
}

// Returns 0 for a bad or closed handle and -1 at end of file; the byte is read as signed char, so
// bytes 0x80 to 0xFF come back negative.
int ReadFileHandleChar(int handle)
{
  FileHandleData* file = fileData(handle, false);
  if (!file || !file->File) return 0;
  const StreamFunctions& s = file->Stream.ReadShred;
  void* data = file->Stream.DataPoint;
  if (s.Eof(data)) return -1;
  signed char c = 0;
  const std::size_t read = s.Read(&c, 1, 1, data);
  while (!s.IdleCheck(data)) Thread_Sleep(0);
  return read == 1 ? c : -1;
}

}  // namespace ZaDod
