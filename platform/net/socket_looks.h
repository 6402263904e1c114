// For tests and benchmarks: how much the pump steps have asked of the readiness sets.
// Kept apart from sockets.h so that callers may include the system's socket headers
// beside it.
#pragma once
#include <cstdint>

namespace plat::net {

// How many times the pump steps have asked the readiness sets which sockets are ready,
// and how many sockets those answers named, so far.
struct SocketLookCounts {
  uint64_t looks;
  uint64_t sockets;
};
SocketLookCounts SocketLooks();

}  // namespace plat::net
