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

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/base/log.h"
#include "media/base/ring_buffer.h"
#include "media/network/network.h"
#include "media/network/network_record.h"

using namespace ZaDod;

namespace {

using Clock = std::chrono::steady_clock;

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

// This thread's processor time in milliseconds.
double threadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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

// A POSIX client that sends the game one message at a time from a thread of its own and
// waits until the game has it: the time from the message's last byte leaving the client
// to the game reading the message is its delay.
struct TimedReader {
  int fd = -1, handle = -1;
  std::vector<size_t> sizes;
  std::vector<Clock::time_point> sent, got;
  std::atomic<size_t> received{0};
  std::atomic<bool> stop{false};

  void run() {
    for (size_t k = 0; k < sizes.size() && !stop; ++k) {
      std::string f(4 + sizes[k], static_cast<char>('a' + k % 26));
      const uint32_t n = static_cast<uint32_t>(sizes[k]);
      std::memcpy(f.data(), &n, 4);
      // The clock is read before each write: the game may read the message before this
      // thread runs again after the write that took its last byte.
      for (size_t at = 0; at < f.size() && !stop;) {
        sent[k] = Clock::now();
        ssize_t w = send(fd, f.data() + at, f.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
          at += static_cast<size_t>(w);
        } else {
          pollfd p{fd, POLLOUT, 0};
          poll(&p, 1, 10);
        }
      }
      // Waiting sleeps, so that the client takes no core from the game meanwhile.
      for (size_t now; (now = received.load(std::memory_order_acquire)) <= k && !stop;) received.wait(now);
    }
  }
};

// Writes 64 KiB messages from every peer as fast as their sockets take them, from a
// thread of its own (the peers are other programs), until `stop`.
void floodUntil(std::vector<Flooder>& peers, const std::atomic<bool>& stop) {
  const std::string& f = floodFrame();
  std::vector<pollfd> fds;
  for (const Flooder& p : peers) fds.push_back({p.fd, POLLOUT, 0});
  while (!stop.load(std::memory_order_relaxed)) {
    poll(fds.data(), fds.size(), 10);
    for (Flooder& p : peers) {
      ssize_t n;
      while ((n = send(p.fd, f.data() + p.at, f.size() - p.at, MSG_NOSIGNAL | MSG_DONTWAIT)) > 0)
        p.at = (p.at + static_cast<size_t>(n)) % f.size();
    }
  }
}

// 30 peers flood the library unread while one more client, whose connection the game
// reads every pass, sends messages of 1 KiB to 12 MiB, each once the last has arrived:
// while the flooders fill the process's cap, while they hold it, and while the game
// drains them (one message of each a pass). The peers write from threads of their own;
// the benchmark's thread is the game's: a pump pass, then its reads. The counters give
// each message's delay from its last byte to the game's read: the longest and the
// middle of each phase, and the longest of the 8 and 12 MiB messages. A message still
// missing after 10 s counts as 10 s and ends its phase (`lost` is then 1).
void BM_ReadConnectionAmongFlooders(benchmark::State& state) {
  HandlePair& pair = handles();
  if (!pair.ready) {
    state.SkipWithError("no loopback pair");
    return;
  }
  auto dial = [&](int* handle) {
    const int before = GetLastAcceptedNetworkHandle();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(pair.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    for (int i = 0; i < 100000 && GetLastAcceptedNetworkHandle() == before; ++i) ProcessNetworkEvents(1);
    *handle = GetLastAcceptedNetworkHandle();
    return fd;
  };
  std::vector<Flooder> peers(static_cast<size_t>(state.range(0)));
  for (Flooder& p : peers) p.fd = dial(&p.handle);
  if (std::any_of(peers.begin(), peers.end(), [](const Flooder& p) { return p.fd < 0; })) {
    state.SkipWithError("no connection");
    return;
  }
  const std::vector<size_t> kinds = {1024, 4096, 65536, 256u << 10, 1u << 20, 4u << 20, 8u << 20, 12u << 20};
  const char* phaseNames[] = {"fill", "hold", "drain"};
  std::vector<double> delays[3];
  double longestBig = 0, held = 0, longestPass[3] = {0, 0, 0}, longestPassCpu[3] = {0, 0, 0};
  bool lost = false;
  std::string in(NetworkMessageMax, '\0');
  std::string sink(65536, '\0');
  for (auto _ : state) {
    std::atomic<bool> stopFlood{false};
    std::thread flood([&] { floodUntil(peers, stopFlood); });
    for (int phase = 0; phase < 3; ++phase) {
      // Holding: the flooders have filled the cap and the sockets behind them.
      for (int stalled = 0, i = 0; phase == 1 && stalled < 50 && i < 1000000; ++i) {
        const uint64_t before = Network.RecvUnread;
        ProcessNetworkEvents(1);
        stalled = Network.RecvUnread == before ? stalled + 1 : 0;
      }
      if (phase == 1) held = static_cast<double>(Network.RecvUnread) / (1 << 20);
      TimedReader reader;
      // Each phase has a connection of its own, so that a message that never came leaves
      // no half of itself before the next phase's.
      int readerHandle = -1;
      const int readerFd = dial(&readerHandle);
      reader.fd = readerFd;
      reader.handle = readerHandle;
      for (int round = 0; round < (phase == 1 ? 2 : 1); ++round)
        reader.sizes.insert(reader.sizes.end(), kinds.begin(), kinds.end());
      reader.sent.resize(reader.sizes.size());
      reader.got.resize(reader.sizes.size());
      std::thread client([&reader] { reader.run(); });
      auto waitingSince = Clock::now();
      size_t got = 0;
      while (got < reader.sizes.size()) {
        const auto passStart = Clock::now();
        const double cpu = threadMs();
        ProcessNetworkEvents(1);
        longestPassCpu[phase] = std::max(longestPassCpu[phase], threadMs() - cpu);
        longestPass[phase] =
            std::max(longestPass[phase], std::chrono::duration<double, std::milli>(Clock::now() - passStart).count());
        const int size = ReadNetworkMessage(readerHandle, in.data(), static_cast<uint32_t>(in.size()));
        if (phase == 2)
          for (Flooder& p : peers) ReadNetworkMessage(p.handle, sink.data(), static_cast<uint32_t>(sink.size()));
        if (size >= 0) {
          reader.got[got] = Clock::now();
          reader.received.store(++got, std::memory_order_release);
          reader.received.notify_one();
          waitingSince = Clock::now();
        } else if (Clock::now() - waitingSince > std::chrono::seconds(10)) {
          break;
        }
      }
      reader.stop = true;
      reader.received.fetch_add(1);
      reader.received.notify_one();
      client.join();
      CloseNetworkHandle(readerHandle);
      close(readerFd);
      lost = lost || got < reader.sizes.size();
      for (size_t k = 0; k < reader.sizes.size() && k <= got; ++k) {
        const double ms =
            k < got ? std::chrono::duration<double, std::milli>(reader.got[k] - reader.sent[k]).count() : 10000.0;
        delays[phase].push_back(ms);
        if (reader.sizes[k] >= (8u << 20)) longestBig = std::max(longestBig, ms);
      }
    }
    stopFlood = true;
    flood.join();
    // The peers stop; the game reads until a pass finds nothing more.
    for (int idle = 0; idle < 50;) {
      bool any = false;
      for (Flooder& p : peers)
        while (ReadNetworkMessage(p.handle, sink.data(), static_cast<uint32_t>(sink.size())) >= 0) any = true;
      ProcessNetworkEvents(1);
      idle = any ? 0 : idle + 1;
    }
  }
  for (int phase = 0; phase < 3; ++phase) {
    std::vector<double>& v = delays[phase];
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    state.counters[std::string(phaseNames[phase]) + "_longest_ms"] = v.back();
    state.counters[std::string(phaseNames[phase]) + "_middle_ms"] = v[v.size() / 2];
    state.counters[std::string(phaseNames[phase]) + "_longest_pass_ms"] = longestPass[phase];
    state.counters[std::string(phaseNames[phase]) + "_longest_pass_cpu_ms"] = longestPassCpu[phase];
  }
  state.counters["8_12MiB_longest_ms"] = longestBig;
  state.counters["held_MiB"] = held;
  state.counters["lost"] = lost ? 1 : 0;
  for (Flooder& p : peers) {
    CloseNetworkHandle(p.handle);
    close(p.fd);
  }
}

BENCHMARK(BM_NetworkHandles)->Arg(64)->Arg(64 * 1024)->UseRealTime();
BENCHMARK(BM_ReadConnectionAmongFlooders)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloodingPeersPumpPass)->Arg(1)->Arg(24)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosixBlocking)->Arg(64)->Arg(64 * 1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
