// Message transfer over loopback: two network handles driven by the pump, beside the
// same framed transfer made with plain blocking POSIX send and recv, in one run. Each
// iteration moves one message from one end to the other; the counters give messages
// per second and bytes per second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/base/log.h"
#include "media/base/ring_buffer.h"
#include "media/network/network.h"
#include "media/network/network_record.h"

using namespace ZaDod;

namespace {

struct HandlePair {
  int client = -1, server = -1, port = 0;
  bool ready = false;
};

// One connected pair for the whole run.
HandlePair& handles() {
  static HandlePair pair = [] {
    HandlePair p;
    setenv("HALVORINE_HEADLESS", "1", 1);
    SetLogFileOutput(0);
    if (StartNetwork() != 0) return p;
    for (int port = 23000 + getpid() % 20000, tries = 0; tries < 300; ++port, ++tries) {
      if (ListenNetwork(port, 0) == -1) continue;
      p.client = ConnectNetwork("127.0.0.1", port);
      p.port = port;
      break;
    }
    for (int i = 0; i < 100000 && p.client != -1; ++i) {
      ProcessNetworkEvents(1);
      int connected = 0;
      GetNetworkHandleState(p.client, &connected, nullptr);
      p.server = GetLastAcceptedNetworkHandle();
      if (connected && p.server != -1) {
        p.ready = true;
        break;
      }
    }
    return p;
  }();
  return pair;
}

void BM_NetworkHandles(benchmark::State& state) {
  HandlePair& p = handles();
  if (!p.ready) {
    state.SkipWithError("no loopback pair");
    return;
  }
  const std::string message(static_cast<size_t>(state.range(0)), 'm');
  std::string in(message.size(), '\0');
  for (auto _ : state) {
    SendNetworkMessage(p.client, message.data(), static_cast<uint32_t>(message.size()));
    int passes = 0;
    while (GetNetworkMessageSize(p.server) < 0 && ++passes < 10000000) ProcessNetworkEvents(1);
    if (ReadNetworkMessage(p.server, in.data(), static_cast<uint32_t>(in.size())) < 0) {
      state.SkipWithError("message lost");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

bool recvAll(int fd, char* data, size_t size) {
  while (size > 0) {
    ssize_t n = recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void BM_PosixBlocking(benchmark::State& state) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    state.SkipWithError("no loopback socket");
    close(listener);
    return;
  }
  int client = socket(AF_INET, SOCK_STREAM, 0);
  connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int server = accept(listener, nullptr, nullptr);
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::string out(4 + n, 'm');
  std::memcpy(out.data(), &n, 4);
  std::string in(4 + n, '\0');
  for (auto _ : state) {
    send(client, out.data(), out.size(), MSG_NOSIGNAL);
    uint32_t size = 0;
    recvAll(server, reinterpret_cast<char*>(&size), 4);
    recvAll(server, in.data() + 4, size);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
  close(client);
  close(server);
  close(listener);
}

// A POSIX client of the pair's listener that writes 64 KiB messages as fast as its socket
// takes them, and the handle accept made for it.
struct Flooder {
  int fd = -1, handle = -1;
  size_t at = 0;  // where in the frame the next write starts
};

const std::string& floodFrame() {
  static const std::string frame = [] {
    std::string f(4 + 65536, 'f');
    const uint32_t n = 65536;
    std::memcpy(f.data(), &n, 4);
    return f;
  }();
  return frame;
}

// Writes up to 1 MiB from each peer; true when any socket took bytes.
bool feedFlooders(std::vector<Flooder>& peers) {
  const std::string& f = floodFrame();
  bool wrote = false;
  for (Flooder& p : peers) {
    for (size_t budget = 1u << 20; budget > 0;) {
      ssize_t n = send(p.fd, f.data() + p.at, std::min(budget, f.size() - p.at), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;
      wrote = true;
      budget -= std::min(budget, static_cast<size_t>(n));
      p.at = (p.at + static_cast<size_t>(n)) % f.size();
    }
  }
  return wrote;
}

// 24 peers flood the library while the game reads nothing, until the caps hold them all;
// then the game reads everything. Each iteration is one fill and one drain; the counters
// give the longest pump pass of the run (the figure to keep under a 16 ms frame), the
// unread bytes at the hold, and the most bytes ring growth moved in one pass.
void BM_FloodingPeersPumpPass(benchmark::State& state) {
  HandlePair& pair = handles();
  if (!pair.ready) {
    state.SkipWithError("no loopback pair");
    return;
  }
  std::vector<Flooder> peers(static_cast<size_t>(state.range(0)));
  for (Flooder& p : peers) {
    const int before = GetLastAcceptedNetworkHandle();
    p.fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(pair.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      state.SkipWithError("no connection");
      return;
    }
    for (int i = 0; i < 100000 && GetLastAcceptedNetworkHandle() == before; ++i) ProcessNetworkEvents(1);
    p.handle = GetLastAcceptedNetworkHandle();
  }
  // The pass's time on this thread's clock as well as the wall's: a loaded machine that
  // lends the core elsewhere stretches the second alone.
  auto threadMs = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  using Clock = std::chrono::steady_clock;
  double longest = 0, longestCpu = 0, held = 0;
  uint64_t passes = 0, mostMoved = 0, mostTaken = 0;
  std::vector<double> full;  // thread time of each pass that took a handle's whole budget or more
  auto timedPass = [&] {
    const uint64_t moved = RingBufferMovedBytes();
    const auto start = Clock::now();
    const double cpu = threadMs();
    ProcessNetworkEvents(1);
    const double spent = threadMs() - cpu;
    longestCpu = std::max(longestCpu, spent);
    if (Network.PassTaken >= NetworkRecvPassMax) full.push_back(spent);
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    mostMoved = std::max(mostMoved, RingBufferMovedBytes() - moved);
    mostTaken = std::max(mostTaken, Network.PassTaken);
    ++passes;
  };
  std::string in(65536, '\0');
  for (auto _ : state) {
    for (int stalled = 0; stalled < 50;) {
      const bool wrote = feedFlooders(peers);
      const uint64_t before = Network.RecvUnread;
      timedPass();
      stalled = wrote || Network.RecvUnread != before ? 0 : stalled + 1;
    }
    held = static_cast<double>(Network.RecvUnread) / (1 << 20);
    // The peers stop; the game reads until a pass finds nothing more.
    for (int idle = 0; idle < 50;) {
      bool got = false;
      for (Flooder& p : peers)
        while (ReadNetworkMessage(p.handle, in.data(), static_cast<uint32_t>(in.size())) >= 0) got = true;
      timedPass();
      idle = got ? 0 : idle + 1;
    }
  }
  state.counters["longest_pass_ms"] = longest;
  state.counters["longest_pass_cpu_ms"] = longestCpu;
  state.counters["most_taken_MiB_a_pass"] = static_cast<double>(mostTaken) / (1 << 20);
  state.counters["held_MiB"] = held;
  state.counters["most_moved_KiB_a_pass"] = static_cast<double>(mostMoved) / 1024;
  state.counters["passes"] = static_cast<double>(passes);
  // A loaded machine stretches some passes many times over: the fastest and the middle
  // of the passes that took a full budget show what such a pass costs without that.
  std::sort(full.begin(), full.end());
  if (!full.empty()) {
    state.counters["fastest_full_pass_cpu_ms"] = full.front();
    state.counters["median_full_pass_cpu_ms"] = full[full.size() / 2];
  }
  for (Flooder& p : peers) {
    CloseNetworkHandle(p.handle);
    close(p.fd);
  }
}

BENCHMARK(BM_NetworkHandles)->Arg(64)->Arg(64 * 1024)->UseRealTime();
BENCHMARK(BM_FloodingPeersPumpPass)->Arg(1)->Arg(24)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosixBlocking)->Arg(64)->Arg(64 * 1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
