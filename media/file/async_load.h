// Asynchronous loading: loaders pack their arguments into a job and return at once; a
// pool of 32 suspended workers runs the jobs, oldest first, with a limited number
// running at a time. Work that must run on the main thread is posted to it as a
// MainThreadRequest, which the main thread runs from its message pump and its waits.
#pragma once
#include <cstdint>

namespace ZaDod {

constexpr int ASYNCLOAD_THREAD_MAX = 32;
constexpr int ASYNCLOAD_JOB_MAX = 32768;

struct AsyncLoadJob;
using AsyncLoadProcessFunction = int (*)(AsyncLoadJob* job);  // the result is not used

struct AsyncLoadJob {
  int Index;                // slot in the job table, set by AddASyncLoadData
  int Handle;               // the handle whose step the job is, -1 when none is registered
  int Running;
  int Time;                 // registration time in milliseconds
  AsyncLoadProcessFunction ProcessFunction;
  unsigned char* Data;      // the parameter block, right behind the record
};

// A call posted to the main thread. The poster owns the record for the duration of
// the call; a call that needs more than the five words derives from it.
struct MainThreadRequest {
  int (*Function)(MainThreadRequest* request);
  int ThreadIndex;          // the posting worker, -1 for another thread
  int Result;
  uintptr_t Param[5];
};

int InitializeASyncLoad(uint32_t mainThreadId);
int TerminateASyncLoad();
int SetupASyncLoadThread(int processorNum);
int TerminateASyncLoadThread();
int SetASyncLoadThreadNum(int threadNum);
// Waits (running the workers' main-thread calls meanwhile) until no worker is inside a
// job for a handle of this type. A worker still tells the handle its job ended after the
// load's last step has let the handle go, so a handle type is torn down only after this.
void WaitASyncLoadJobsOfType(int handleType);

AsyncLoadJob* AllocASyncLoadData(int dataSize);
// 0 and the job's table index in *index (when given), or -1.
int AddASyncLoadData(AsyncLoadJob* job, int* index = nullptr);
// 0, -1 for an empty index, -2 when onlyIfNotRunning is set and the job runs.
int DeleteASyncLoadData(int jobIndex, int onlyIfNotRunning);
// The number of jobs registered and not yet ended, read under the loader's lock.
int GetASyncLoadNum();

// Parameter blocks: written and read in the same order; a null buffer only measures
// (the offset advances all the same). A value too long for its length field gives -1.
int AddASyncLoadParamInt(void* buffer, int* offset, intptr_t value);
int AddASyncLoadParamString(void* buffer, int* offset, const char16_t* string);
int AddASyncLoadParamStruct(void* buffer, int* offset, const void* data, int size);
intptr_t GetASyncLoadParamInt(void* buffer, int* offset);
char16_t* GetASyncLoadParamString(void* buffer, int* offset);
void* GetASyncLoadParamStruct(void* buffer, int* offset);

// Runs the request on the main thread and returns its result. The main thread (and any
// thread before the loader knows one) runs it at once.
int AddASyncLoadRequestMainThread(MainThreadRequest* request);
// Main thread only (-1 elsewhere): runs posted calls for about 2 ms and wakes workers.
int ProcessASyncLoadRequestMainThread();
int ResumeASyncLoadThread(int extra);
int CheckMainThread();

int GetUseASyncLoadFlag();
int SetUseASyncLoadFlag(int flag);

// Formats a message of up to 1024 characters and ends the program through the fatal exit.
[[noreturn]] void ASyncLoadErrorExit(const char16_t* format, ...);

// The most bytes a load on a worker reads, copies or walks between two asks whether it
// gives up: with every worker busy and the memory being given back by a shut-down, a
// piece still takes only a few milliseconds.
constexpr std::uint32_t kASyncLoadPiece = 1 << 18;

// The kinds of step between which a load asks whether to give up. A step that can
// take long is cut into pieces that each take a bounded time, asking after each.
enum class ASyncLoadStep {
  Other,
  FileRead,      // a whole file read into memory, a piece at a time
  Decode,        // one decoded piece of a compressed sound
  PcmCopy,       // plain PCM taken from a memory image, a piece at a time
  SoundBuffers,  // one playback buffer made
  BufferCopy,    // decoded sound copied into a playback buffer, a piece at a time
  Reshape,       // pitch and time-stretch work, 64 Ki output samples at a time
  ImageRead,     // a picture decoder's read of its file
};

// Whether a load running on a loading worker gives up: the library is ending (or its
// window has closed), so what the load would make is only thrown away, and the
// shut-down would wait for it. Loads ask between steps of their work and fail as a
// failed load does; a worker logs one line for each job that gave up. False on every
// other thread.
bool ASyncLoadGiveUp(ASyncLoadStep step = ASyncLoadStep::Other);

// For tests: called on the worker with every step a load asks at, before the answer is
// taken, so that a test can end the library at a chosen step. Null removes it.
void SetASyncLoadStepHook(void (*hook)(ASyncLoadStep step));

int SetEndRequestFlag();
int GetEndRequestFlag();
int ClearEndRequestFlag();

}  // namespace ZaDod
