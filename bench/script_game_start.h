// Starting and ending a script game inside a benchmark program: a fresh
// heap and object system, the game compiled from its file and set up as the
// main thread, and the scheduler's ticks left to the caller.
#pragma once

#include <time.h>

#include <cstdio>
#include <string>

#include "runtime/compiler/compile_driver.h"
#include "runtime/compiler/compile_scope.h"
#include "runtime/library/library_hooks.h"
#include "runtime/vm/activation.h"
#include "runtime/vm/bootstrap.h"
#include "runtime/vm/context.h"
#include "runtime/vm/errors.h"
#include "runtime/vm/heap.h"
#include "runtime/vm/runtime_log.h"
#include "runtime/vm/scheduler.h"

namespace benchgame {

inline double processorSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game's main thread, ready for its first tick; null when it did not
// compile.
inline kv::KVContext* startGame(const std::string& path) {
  kv::initGcHeap();
  kv::installRuntimeLibrary();
  kv::bootstrapObjectSystem();
  kv::initRuntimeConstants();
  kv::setWarningLimit(0, -1);  // evacuation warnings would only measure the console
  try {
    kv::resetCompilerState();
    kv::compileSourceFile(path.c_str(), true);
  } catch (const kv::CompileError& e) {
    std::fprintf(stderr, "compile error %d\n", e.code);
    return nullptr;
  }
  const kv::CompileResults& r = kv::compileResults();
  if (!r.program) return nullptr;
  kv::KVContext* ctx = kv::createMainContext();
  kv::setupMainProgram(ctx, &r.program->body, r.builtinCount, r.globalCount);
  kv::Scheduler::addThread(ctx);
  return ctx;
}

inline void endGame(kv::KVContext* ctx) {
  kv::Scheduler::reset();
  kv::destroyContext(ctx);
}

}  // namespace benchgame
