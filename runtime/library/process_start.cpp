// The process-wide settings made before a game starts.
#include "runtime/library/process_start.h"

#include <malloc.h>
#include <signal.h>

namespace kv {

namespace {

// Array element blocks and media buffers come and go every few megabytes.
// With the C heap's own sliding limits a freed block at the heap's top is
// given back to the system and its pages are faulted in again by the next
// growth; a game keeps its working set, so the heap keeps up to 32 MB free at
// its top, grows by 4 MB at a time, and maps only blocks of 32 MB and more
// on their own.
void keepHeapPages() {
  constexpr int kKeepFree = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeepFree);
  mallopt(M_TOP_PAD, 4 << 20);
  mallopt(M_MMAP_THRESHOLD, kKeepFree);
}

}  // namespace

void startProcess() {
  keepHeapPages();
  // Every log line also goes to standard output. When its reader goes away (`| head`,
  // a closed terminal) the write fails and the log stops using it; the game plays on.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace kv
