// The halvorine program: runs the game named on the command line.
#include <cstdio>
#include <exception>

#include "runtime/library/process_start.h"
#include "runtime/library/runtime_main.h"

int main(int argc, char** argv) {
  kv::startProcess();
  try {
    return kv::runtimeMain(argc, argv);
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
}
