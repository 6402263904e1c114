// Runs one test of this test program in a child process with the given environment;
// the sound tests use it to play into a capture file in a fresh process.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_test.h"

namespace halvorine_test {

// The child's exit status, or -1 when it could not be started or did not exit.
inline int runTestInChild(const std::string& testName, std::vector<std::string> env) {
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=" + testName;
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Waits until the sink has mixed `frames` frames in all. A child counts its waits in
// mixed frames, not in time, so that a child kept off the processor still captures as
// much sound as its parent's checks read.
inline void waitForMixedFrames(std::uint64_t frames) {
  while (plat::audio::MixedAudioFramesForTest() < frames) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace halvorine_test
