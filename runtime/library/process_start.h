// The process-wide settings every program that runs scripts makes before anything
// else: the game itself, and the programs that test and measure it, so that what they
// measure is what a game gets.
#pragma once

namespace kv {

// Sets how the C heap keeps its pages and makes a write to a closed standard output
// fail rather than end the process. Run first thing in main.
void startProcess();

}  // namespace kv
