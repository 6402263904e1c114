// A game on the network beside hostile peers, through the media layer's network functions
// only, so that the same source builds against earlier trees for side-by-side runs.
//
// BM_GameAmongHostilePeers: a game that reads every connection it accepts, one pump pass
// and its reads a 16 ms frame, while peers connect and drop, reset, send garbage, huge or
// partial length prefixes, floods of empty messages, half-sent messages and floods of
// 64 KiB messages (a new one every few ms, each held a while), and eight more flood the
// whole run. A good client sends a request every 20 ms and waits for the reply. The
// counters give the frames' work (longest, 99th percentile, middle), the replies' delays,
// the connections made, the peak resident memory and the shut-down's time.
//
// BM_ReadConnectionsThroughput: 1 or 4 peers each send 4,096 messages of 16 KiB as fast as
// their sockets take them to a game that reads every message every 16 ms frame: the time
// to the last message and the rate.
//
// BM_ReaderBesideHalfSentMessages: 30 peers flood unread and hold the process's receive
// cap while 0 or 5 unread peers stop halfway through 16 MiB messages; then a connection
// the game reads sends 12 MiB: the time from its last byte to the game's read (10 s when
// it never comes).
//
// Besides the public functions it reads the count of unread bytes, to know when the
// flooders hold the cap. Every peer talks to 127.0.0.1 only; every loop is bounded in
// count or time.
// HALVORINE_BENCH_SECONDS sets the hostile run's length (20 s by default).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "media/base/handle.h"
#include "media/base/log.h"
#include "media/network/network.h"
#include "media/network/network_record.h"

using namespace ZaDod;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Peak resident memory since the last reset, in MiB.
double peakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::string frameOf(const std::string& body) {
  std::string f(4, '\0');
  const uint32_t n = static_cast<uint32_t>(body.size());
  std::memcpy(f.data(), &n, 4);
  return f + body;
}

// The network started with a listener on a free loopback port; stopped by `stop`, which
// answers the shut-down's time in ms.
struct Game {
  int listener = -1, port = 0;

  bool start() {
    setenv("HALVORINE_HEADLESS", "1", 1);
    SetLogFileOutput(0);
    if (StartNetwork() != 0) return false;
    for (int p = 24000 + getpid() % 20000, tries = 0; tries < 300; ++p, ++tries) {
      listener = ListenNetwork(p, 0);
      if (listener != -1) {
        port = p;
        return true;
      }
    }
    return false;
  }

  double stop() {
    const auto t = Clock::now();
    TerminateNetWork();
    return msSince(t);
  }

  // Every network handle but the listener: the connections the game has accepted.
  std::vector<int> connections() const {
    std::vector<int> out;
    const HandleTypeManager& m = HandleManageArray[HANDLETYPE_NETWORK];
    if (!m.InitializeFlag || m.Num == 0) return out;
    for (int i = m.AreaMin; i <= m.AreaMax; ++i)
      if (m.Handle[i] && m.Handle[i]->Handle != listener) out.push_back(m.Handle[i]->Handle);
    return out;
  }

  // A blocking POSIX client of the listener, or -1 (also when the connection is not made
  // within 200 ms: a game that stalls leaves its backlog full).
  int dial() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // A client, and the handle accept made for it (pumping until it is there).
  int dialAccepted(int* handle) const {
    const int before = GetLastAcceptedNetworkHandle();
    const int fd = dial();
    for (int i = 0; fd >= 0 && i < 100000 && GetLastAcceptedNetworkHandle() == before; ++i) ProcessNetworkEvents(1);
    *handle = GetLastAcceptedNetworkHandle();
    return fd;
  }
};

// Writes as much of `out` from `*at` as the non-blocking socket takes now; the bytes taken.
size_t writeSome(int fd, const std::string& out, size_t* at) {
  size_t wrote = 0;
  while (*at < out.size()) {
    ssize_t n = send(fd, out.data() + *at, out.size() - *at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    *at += static_cast<size_t>(n);
    wrote += static_cast<size_t>(n);
  }
  return wrote;
}

const std::string& floodBytes() {
  static const std::string f = [] {
    std::string one = frameOf(std::string(65536, 'f'));
    std::string s;
    for (int i = 0; i < 16; ++i) s += one;
    return s;
  }();
  return f;
}

// Writes 64 KiB messages on every socket as fast as they take them, until `stop` or
// `end`.
void floodUntil(const std::vector<int>& fds, const std::atomic<bool>& stop,
                Clock::time_point end = Clock::time_point::max()) {
  const std::string& f = floodBytes();
  std::vector<size_t> at(fds.size(), 0);
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back({fd, POLLOUT, 0});
  while (!stop.load(std::memory_order_relaxed) && Clock::now() < end) {
    poll(polls.data(), polls.size(), 10);
    for (size_t i = 0; i < fds.size(); ++i) {
      writeSome(fds[i], f, &at[i]);
      if (at[i] == f.size()) at[i] = 0;
    }
  }
}

// The hostile peers: a new connection every `every`, of each kind in turn, each held
// for a while and then closed, until `stop` or `end` (a game stuck in one pass does not
// keep them going). Counts the connections made.
struct Hostiles {
  enum Kind { drop, reset, garbage, hugePrefix, partialPrefix, emptyFlood, halfSent, burst, kinds };
  struct Peer {
    int fd;
    Kind kind;
    std::string out;
    size_t at;
    Clock::time_point until;
  };
  std::atomic<uint64_t> made{0};

  void run(const Game& game, std::chrono::microseconds every, const std::atomic<bool>& stop, Clock::time_point end) {
    std::mt19937 random(12345);
    std::vector<Peer> open;
    const std::string& flood = floodBytes();
    auto next = Clock::now();
    for (uint64_t n = 0; !stop.load(std::memory_order_relaxed) && Clock::now() < end; ++n) {
      const Kind kind = static_cast<Kind>(n % kinds);
      const int fd = game.dial();
      if (fd >= 0) {
        made.fetch_add(1, std::memory_order_relaxed);
        Peer p{fd, kind, {}, 0, Clock::now() + std::chrono::milliseconds(300 + random() % 1700)};
        switch (kind) {
          case drop: break;
          case reset: {
            linger l{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            break;
          }
          case garbage:
            p.out.resize(65536);
            for (char& c : p.out) c = static_cast<char>(random());
            break;
          case hugePrefix: p.out = std::string(4, '\xff') + std::string(1000, 'h'); break;
          case partialPrefix: p.out = std::string(2, '\x01'); break;
          case emptyFlood: p.out = std::string(4 * 20000, '\0'); break;
          case halfSent:
            p.out = frameOf(std::string(4u << 20, 's'));
            p.out.resize(4 + (2u << 20));
            break;
          case burst: p.out = flood; break;
          default: break;
        }
        if (kind == drop || kind == reset)
          close(fd);
        else
          open.push_back(std::move(p));
      }
      // Writes what each open peer still has, and closes those whose time is up.
      const auto now = Clock::now();
      for (size_t i = 0; i < open.size();) {
        Peer& p = open[i];
        writeSome(p.fd, p.out, &p.at);
        if (p.kind == burst && p.at == p.out.size()) p.at = 0;
        if (now >= p.until) {
          close(p.fd);
          open[i] = std::move(open.back());
          open.pop_back();
        } else {
          ++i;
        }
      }
      next += every;
      std::this_thread::sleep_until(next);
    }
    for (Peer& p : open) close(p.fd);
  }
};

// A client that sends a 64-byte request every 20 ms and waits for its reply (a blocking
// socket, at most 2 s a reply), until `stop` or `end`: the delays, and the requests that
// got no reply (the first ends the client).
struct GoodClient {
  int fd = -1;
  std::vector<double> delays;
  int missed = 0;

  void run(const std::atomic<bool>& stop, Clock::time_point end) {
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (uint32_t k = 0; !stop.load(std::memory_order_relaxed) && k < 100000 && Clock::now() < end; ++k) {
      std::string body(64, 'q');
      std::memcpy(body.data(), "REQ!", 4);
      std::memcpy(body.data() + 4, &k, 4);
      const std::string f = frameOf(body);
      const auto sent = Clock::now();
      if (send(fd, f.data(), f.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(f.size())) break;
      char reply[68];
      size_t got = 0;
      while (got < sizeof reply) {
        ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (got < sizeof reply) {
        ++missed;
        break;
      }
      delays.push_back(msSince(sent));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

void percentiles(benchmark::State& state, const char* name, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  state.counters[std::string(name) + "_longest_ms"] = v.back();
  state.counters[std::string(name) + "_p99_ms"] = v[v.size() * 99 / 100];
  state.counters[std::string(name) + "_middle_ms"] = v[v.size() / 2];
}

void BM_GameAmongHostilePeers(benchmark::State& state) {
  const char* env = std::getenv("HALVORINE_BENCH_SECONDS");
  const int seconds = env ? std::max(1, std::min(600, std::atoi(env))) : 20;
  for (auto _ : state) {
    Game game;
    if (!game.start()) {
      state.SkipWithError("no network");
      return;
    }
    resetPeak();
    std::atomic<bool> stop{false};
    std::vector<int> flooders;
    for (int i = 0; i < 8; ++i) {
      int h;
      flooders.push_back(game.dialAccepted(&h));
    }
    GoodClient good;
    int goodHandle = -1;
    good.fd = game.dialAccepted(&goodHandle);
    Hostiles hostiles;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::thread floodThread([&] { floodUntil(flooders, stop, end); });
    std::thread hostileThread([&] { hostiles.run(game, std::chrono::microseconds(13800), stop, end); });
    std::thread clientThread([&] { good.run(stop, end); });
    std::vector<double> frames;
    std::string buffer(NetworkMessageMax, '\0');
    auto next = Clock::now();
    uint64_t messages = 0;
    while (Clock::now() < end) {
      const auto start = Clock::now();
      ProcessNetworkEvents(1);
      for (int h : game.connections()) {
        for (int n; (n = ReadNetworkMessage(h, buffer.data(), static_cast<uint32_t>(buffer.size()))) >= 0;) {
          ++messages;
          if (n == 64 && std::memcmp(buffer.data(), "REQ!", 4) == 0) SendNetworkMessage(h, buffer.data(), 64);
        }
      }
      frames.push_back(msSince(start));
      next += std::chrono::milliseconds(16);
      if (next > Clock::now())
        std::this_thread::sleep_until(next);
      else
        next = Clock::now();
    }
    stop = true;
    // The client may wait for a last reply: the game goes on for a few more frames.
    for (int i = 0; i < 20; ++i) {
      ProcessNetworkEvents(1);
      for (int h : game.connections())
        for (int n; (n = ReadNetworkMessage(h, buffer.data(), static_cast<uint32_t>(buffer.size()))) >= 0;)
          if (n == 64 && std::memcmp(buffer.data(), "REQ!", 4) == 0) SendNetworkMessage(h, buffer.data(), 64);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    shutdown(good.fd, SHUT_RDWR);
    clientThread.join();
    hostileThread.join();
    floodThread.join();
    const double peak = peakMiB();
    const double shutdownMs = game.stop();
    for (int fd : flooders) close(fd);
    close(good.fd);
    percentiles(state, "frame", frames);
    percentiles(state, "reply", good.delays);
    state.counters["replies"] = static_cast<double>(good.delays.size());
    state.counters["replies_missed"] = good.missed;
    state.counters["connections"] = static_cast<double>(hostiles.made.load());
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["peak_MiB"] = peak;
    state.counters["shutdown_ms"] = shutdownMs;
  }
}

void BM_ReadConnectionsThroughput(benchmark::State& state) {
  const int peers = static_cast<int>(state.range(0));
  constexpr int kMessages = 4096;
  constexpr size_t kBody = 16 * 1024;
  for (auto _ : state) {
    Game game;
    if (!game.start()) {
      state.SkipWithError("no network");
      return;
    }
    std::vector<int> fds(static_cast<size_t>(peers)), handles(static_cast<size_t>(peers));
    for (int i = 0; i < peers; ++i) fds[static_cast<size_t>(i)] = game.dialAccepted(&handles[static_cast<size_t>(i)]);
    std::string frame = frameOf(std::string(kBody, 'm'));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      std::string all;
      for (int k = 0; k < kMessages; ++k) all += frame;
      std::vector<size_t> at(fds.size(), 0);
      std::vector<pollfd> polls;
      for (int fd : fds) polls.push_back({fd, POLLOUT, 0});
      for (bool left = true; left && !stop.load(std::memory_order_relaxed);) {
        poll(polls.data(), polls.size(), 10);
        left = false;
        for (size_t i = 0; i < fds.size(); ++i) {
          writeSome(fds[i], all, &at[i]);
          left = left || at[i] < all.size();
        }
      }
    });
    std::string buffer(kBody, '\0');
    int got = 0, frames = 0;
    const auto start = Clock::now();
    auto next = start;
    while (got < peers * kMessages && msSince(start) < 60000) {
      ProcessNetworkEvents(1);
      for (int h : handles)
        while (ReadNetworkMessage(h, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0) ++got;
      ++frames;
      next += std::chrono::milliseconds(16);
      if (next > Clock::now())
        std::this_thread::sleep_until(next);
      else
        next = Clock::now();
    }
    const double seconds = msSince(start) / 1000;
    stop = true;
    writer.join();
    for (int fd : fds) close(fd);
    game.stop();
    state.counters["last_message_s"] = seconds;
    state.counters["MB_per_s"] = static_cast<double>(got) * (kBody + 4) / 1e6 / seconds;
    state.counters["frames"] = frames;
    state.counters["lost"] = peers * kMessages - got;
  }
}

void BM_ReaderBesideHalfSentMessages(benchmark::State& state) {
  const int stallers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Game game;
    if (!game.start()) {
      state.SkipWithError("no network");
      return;
    }
    resetPeak();
    std::vector<int> flooders;
    for (int i = 0; i < 30; ++i) {
      int h;
      flooders.push_back(game.dialAccepted(&h));
    }
    std::atomic<bool> stop{false};
    std::thread flood([&] { floodUntil(flooders, stop); });
    // The flooders fill the process's cap (256 MiB, at most 2 MiB a pass), within 30 s.
    for (const auto t = Clock::now(); Network.RecvUnread < NetworkRecvTotalMax && msSince(t) < 30000;) {
      ProcessNetworkEvents(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::vector<int> halves;
    std::string half = frameOf(std::string(16u << 20, 'h'));
    half.resize(4 + (8u << 20));
    for (int i = 0; i < stallers; ++i) {
      int h;
      halves.push_back(game.dialAccepted(&h));
    }
    std::thread halfWriter([&] {
      std::vector<size_t> at(halves.size(), 0);
      for (bool left = true; left && !stop.load(std::memory_order_relaxed);) {
        left = false;
        for (size_t i = 0; i < halves.size(); ++i) {
          writeSome(halves[i], half, &at[i]);
          left = left || at[i] < half.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // The half-sent messages go in as far as the library takes them: 2 s of passes.
    for (const auto t = Clock::now(); msSince(t) < 2000;) {
      ProcessNetworkEvents(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double held = static_cast<double>(Network.RecvUnread) / (1 << 20);
    int reader = -1;
    const int fd = game.dialAccepted(&reader);
    std::string buffer(NetworkMessageMax, '\0');
    GetNetworkMessageSize(reader);
    const std::string out = frameOf(std::string(12u << 20, 'r'));
    std::atomic<int64_t> lastByte{0};
    std::thread client([&] {
      size_t at = 0;
      for (int k = 0; k < 1000000 && at < out.size() && !stop; ++k) {
        lastByte = Clock::now().time_since_epoch().count();
        writeSome(fd, out, &at);
        pollfd p{fd, POLLOUT, 0};
        if (at < out.size()) poll(&p, 1, 1);
      }
    });
    const auto begin = Clock::now();
    double delay = 10000;
    while (msSince(begin) < 10000) {
      ProcessNetworkEvents(1);
      if (ReadNetworkMessage(reader, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0) {
        delay = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch() -
                                                          Clock::duration(lastByte.load()))
                    .count();
        break;
      }
    }
    stop = true;
    client.join();
    flood.join();
    halfWriter.join();
    const double peak = peakMiB();
    close(fd);
    for (int f : halves) close(f);
    for (int f : flooders) close(f);
    game.stop();
    state.counters["held_MiB"] = held;
    state.counters["12MiB_delay_ms"] = delay;
    state.counters["lost"] = delay >= 10000 ? 1 : 0;
    state.counters["peak_MiB"] = peak;
  }
}

BENCHMARK(BM_GameAmongHostilePeers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadConnectionsThroughput)->Arg(4)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderBesideHalfSentMessages)->Arg(0)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
