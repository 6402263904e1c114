// Network handles against plain POSIX peers on loopback: accept, framing, sending to a
// slow reader, and the bad input a peer can send.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "platform/net/socket_looks.h"
#include "posix_peer.h"

namespace {

using namespace halvorine_test;
using namespace ZaDod;

class PeerTest : public NetworkTest {
 protected:
  // A POSIX client accepted by the library: its descriptor (non-blocking) and handle.
  void accepted(int* fd, int* handle, int receiveBuffer = 0) {
    int port = 0;
    ASSERT_NE(listenHandle(&port), -1);
    *fd = dialLoopback(port, receiveBuffer);
    ASSERT_GE(*fd, 0);
    ASSERT_TRUE(pumpUntil([] { return GetLastAcceptedNetworkHandle() != -1; }));
    *handle = GetLastAcceptedNetworkHandle();
    fds_.push_back(*fd);
  }

  void TearDown() override {
    for (int fd : fds_) ::close(fd);
    NetworkTest::TearDown();
  }

  // True once the peer sees the connection end (end of stream or reset).
  static bool peerSeesClose(int fd) {
    return pumpUntil([fd] {
      char c;
      ssize_t n = ::recv(fd, &c, 1, 0);
      return n == 0 || (n < 0 && errno != EAGAIN);
    });
  }

  // A POSIX peer of the library with the bytes it has still to write.
  struct Flood {
    int fd = -1, handle = -1;
    std::string out;
    size_t at = 0;
  };

  // Writes what each peer's socket takes now; true when any took bytes.
  static bool feed(std::vector<Flood>& peers) {
    bool wrote = false;
    for (Flood& p : peers) {
      while (p.at < p.out.size()) {
        ssize_t n = ::send(p.fd, p.out.data() + p.at, p.out.size() - p.at, MSG_NOSIGNAL);
        if (n <= 0) break;
        p.at += static_cast<size_t>(n);
        wrote = true;
      }
    }
    return wrote;
  }

  // The peers write while the game reads nothing, until for many passes no peer writes
  // and no handle takes anything: only a cap can have stopped them. The most unread
  // bytes one pump pass added.
  static uint64_t floodWithoutReading(std::vector<Flood>& peers) {
    uint64_t largestPass = 0;
    for (int stalled = 0, passes = 0; stalled < 200 && passes < 20000; ++passes) {
      const bool wrote = feed(peers);
      const uint64_t before = Network.RecvUnread;
      ProcessNetworkEvents(1);
      const uint64_t taken = Network.RecvUnread - before;
      largestPass = std::max(largestPass, taken);
      stalled = wrote || taken > 0 ? 0 : stalled + 1;
    }
    return largestPass;
  }

  // Connects each peer to a new listening handle; peer i is to send kFrames messages
  // of kBody bytes, patterned by its index.
  void acceptPeers(std::vector<Flood>& peers, int frames, size_t body) {
    int port = 0;
    ASSERT_NE(listenHandle(&port), -1);
    for (size_t i = 0; i < peers.size(); ++i) {
      Flood& p = peers[i];
      const int before = GetLastAcceptedNetworkHandle();
      p.fd = dialLoopback(port);
      ASSERT_GE(p.fd, 0);
      fds_.push_back(p.fd);
      ASSERT_TRUE(pumpUntil([&] { return GetLastAcceptedNetworkHandle() != before; }));
      p.handle = GetLastAcceptedNetworkHandle();
      for (int f = 0; f < frames; ++f) p.out += frame(pattern(body, static_cast<unsigned>(i * frames + f)));
    }
  }

  // The game reads every handle in turn while the peers finish writing: every message
  // acceptPeers gave each peer, whole and in order.
  static void readAll(std::vector<Flood>& peers, int frames, size_t body) {
    std::vector<int> got(peers.size(), 0);
    size_t done = 0;
    for (int round = 0; round < 100000 && done < peers.size(); ++round) {
      feed(peers);
      done = 0;
      for (size_t i = 0; i < peers.size(); ++i) {
        for (std::optional<std::string> m; (m = take(peers[i].handle));) {
          ASSERT_EQ(*m, pattern(body, static_cast<unsigned>(i * frames + got[i])))
              << "peer " << i << " frame " << got[i];
          ++got[i];
        }
        done += got[i] == frames;
      }
      ProcessNetworkEvents(1);
    }
    EXPECT_EQ(got, std::vector<int>(peers.size(), frames));
  }

  std::vector<int> fds_;
};

// One read past a cap: a chunk of short messages, with the lengths of those it completes.
constexpr uint64_t kCapSlack = 8192 + 64;

TEST_F(PeerTest, AcceptMakesConnectedHandlesThatRememberThePeer) {
  int first = -1;
  for (int round = 0; round < 20; ++round) {
    int fd, handle;
    accepted(&fd, &handle);
    if (round == 0) first = handle;
    else EXPECT_NE(handle, first);
    EXPECT_EQ((handle & HANDLE_TYPE_MASK) >> HANDLE_TYPE_SHIFT, HANDLETYPE_NETWORK);
    EXPECT_EQ(connected(handle), 1);
    NetworkHandleRecord* r = record(handle);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::memcmp(r->AddressV4, "\x7F\0\0\x01", 4), 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    EXPECT_EQ(r->Port, local.sin_port);
    // Closed by the library every other round, by the peer otherwise.
    if (round % 2) {
      EXPECT_EQ(CloseNetworkHandle(handle), 0);
      EXPECT_TRUE(peerSeesClose(fd));
    } else {
      ::shutdown(fd, SHUT_RDWR);
      EXPECT_TRUE(pumpUntil([handle] { return gone(handle); }));
    }
    EXPECT_EQ(CloseNetworkHandle(Network.ListenHandle), 0);
  }
  EXPECT_EQ(networkHandleCount(), 0);
}

TEST_F(PeerTest, MessagesArriveWholeAndInOrderHoweverTheyAreCut) {
  int fd, handle;
  accepted(&fd, &handle);
  // Sizes from empty to 1 MiB, sent as one stream in 1000-byte pieces.
  const size_t sizes[] = {0, 1, 4095, 1u << 20};
  std::string stream;
  for (size_t i = 0; i < std::size(sizes); ++i) stream += frame(pattern(sizes[i], static_cast<unsigned>(i)));
  for (size_t at = 0; at < stream.size(); at += 1000) write(fd, stream.substr(at, 1000));
  for (size_t i = 0; i < std::size(sizes); ++i) {
    ASSERT_TRUE(pumpUntil([&] { return GetNetworkMessageSize(handle) != -1; })) << i;
    EXPECT_EQ(take(handle), pattern(sizes[i], static_cast<unsigned>(i))) << sizes[i];
  }

  // A prefix split at every byte, and a body cut too, short and long (one left in the
  // socket): nothing until complete, then the message once.
  for (const std::string& body : {std::string("0123456789"), std::string(), pattern(70001, 9)}) {
    const std::string message = frame(body);
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{9}, size_t{13}}) {
      if (cut >= message.size()) continue;
      write(fd, message.substr(0, cut));
      pumpPasses(20);
      EXPECT_EQ(GetNetworkMessageSize(handle), -1) << cut;
      write(fd, message.substr(cut));
      ASSERT_TRUE(pumpUntil([&] { return GetNetworkMessageSize(handle) != -1; })) << cut;
      EXPECT_EQ(take(handle), body) << body.size() << " cut " << cut;
      EXPECT_EQ(GetNetworkMessageSize(handle), -1);
    }
  }
  std::string byByte = frame("abc");
  for (size_t i = 0; i < byByte.size(); ++i) {
    EXPECT_EQ(GetNetworkMessageSize(handle), -1) << i;
    write(fd, byByte.substr(i, 1));
    pumpPasses(5);
  }
  EXPECT_TRUE(pumpUntil([&] { return GetNetworkMessageSize(handle) != -1; }));
  EXPECT_EQ(take(handle), "abc");

  // Two messages in one send come out as two.
  write(fd, frame("first") + frame("second"));
  ASSERT_TRUE(pumpUntil([&] { return record(handle)->MessageSizes.DataLength == 8; }));
  char small[3];
  EXPECT_EQ(ReadNetworkMessage(handle, small, sizeof small), -1);  // too small: it stays
  EXPECT_EQ(take(handle), "first");
  EXPECT_EQ(take(handle), "second");
  EXPECT_EQ(take(handle), std::nullopt);
  EXPECT_EQ(record(handle)->RecvCompleteSize, 0u);
}

TEST_F(PeerTest, ALargeMessageToASlowReaderGoesOutInPartsPrefixFirst) {
  int fd, handle;
  accepted(&fd, &handle, 32 * 1024);
  const std::string body = pattern(4u << 20, 7);
  ASSERT_EQ(SendNetworkMessage(handle, body.data(), static_cast<uint32_t>(body.size())), 0);
  ASSERT_EQ(SendNetworkMessage(handle, "tail", 4), 0);
  pumpPasses(20);
  EXPECT_GT(record(handle)->SendBuffer.DataLength, 0);  // the peer has not read: still queued
  EXPECT_EQ(read(fd, 4), std::string("\0\0\x40\0", 4));
  EXPECT_EQ(read(fd, body.size()) == body, true);
  EXPECT_EQ(read(fd, 8), frame("tail"));
  EXPECT_EQ(record(handle)->SendBuffer.DataLength, 0);
  EXPECT_EQ(record(handle)->SendInMessage, 0);
  std::string tooLong;
  EXPECT_EQ(SendNetworkMessage(handle, tooLong.data(), NetworkMessageMax + 1), -1);
}

TEST_F(PeerTest, OversizedPrefixesPutTheHandleInErrorAndTheConnectionIsClosed) {
  struct Case {
    uint32_t prefix;
    const char16_t* logged;
  } cases[] = {
      {0xFFFFFFFFu, u"受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 4294967295 byte)"},
      {NetworkMessageMax + 1, u"受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 16777217 byte)"},
  };
  for (const Case& c : cases) {
    capture_.emplace();
    int fd, handle;
    accepted(&fd, &handle);
    std::string bytes = {static_cast<char>(c.prefix), static_cast<char>(c.prefix >> 8),
                         static_cast<char>(c.prefix >> 16), static_cast<char>(c.prefix >> 24)};
    write(fd, bytes + pattern(3000, 1));
    ASSERT_TRUE(pumpUntil([&] { return gone(handle); })) << c.prefix;
    EXPECT_TRUE(LogCapture::contains(c.logged));
    EXPECT_TRUE(peerSeesClose(fd));
    EXPECT_EQ(CloseNetworkHandle(Network.ListenHandle), 0);
  }
}

TEST_F(PeerTest, AFrameCutShortByTheCloseIsDroppedAfterEarlierMessagesAreRead) {
  struct Case {
    const char* name;
    std::string tail;
    bool reset;
  } cases[] = {
      {"two prefix bytes", std::string("\x10\0", 2), false},
      {"half a body", std::string("\x64\0\0\0", 4) + pattern(50, 3), false},
      {"reset after half a body", std::string("\x64\0\0\0", 4) + pattern(50, 3), true},
  };
  for (const Case& c : cases) {
    int fd, handle;
    accepted(&fd, &handle);
    write(fd, frame("kept") + c.tail);
    ASSERT_TRUE(pumpUntil([&] { return GetNetworkMessageSize(handle) == 4; })) << c.name;
    if (c.reset) {
      linger hard{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd);
    fds_.pop_back();
    if (!c.reset) {
      // Closed by the peer, but the complete message waits to be read.
      ASSERT_TRUE(pumpUntil([&] { return connected(handle) == 0; })) << c.name;
      pumpPasses(20);
      EXPECT_FALSE(gone(handle)) << c.name;
    }
    EXPECT_EQ(take(handle), "kept") << c.name;
    EXPECT_EQ(take(handle), std::nullopt) << c.name;
    EXPECT_TRUE(pumpUntil([&] { return gone(handle); })) << c.name;
    EXPECT_EQ(CloseNetworkHandle(Network.ListenHandle), 0);
  }
  EXPECT_EQ(networkHandleCount(), 0);
}

// A long body that is all in the socket may wait there until it is read; whatever the
// peer does around it, every message comes whole and in order and a close is seen.
TEST_F(PeerTest, ALongBodyWaitingInTheSocketIsReadWholeWhateverFollowsIt) {
  const std::string big = pattern(70000, 1), big2 = pattern(9000, 2), small = pattern(40, 3);
  enum class End { open, close, reset };
  struct Case {
    const char* name;
    std::vector<std::string> first, later;  // later: written once the first are complete
    End end;
    bool waitForClose;  // the program waits for the close before reading anything
  } cases[] = {
      {"long then short, in one write", {big, small}, {}, End::open, false},
      {"short after a complete long one", {big}, {small, big2}, End::open, false},
      {"long ones back to back", {big, big2, big}, {}, End::open, false},
      {"long, then the peer closes", {big}, {}, End::close, true},
      {"long and short, then the peer closes", {big, small, big2}, {}, End::close, true},
      {"long, then a reset", {big}, {}, End::reset, false},
  };
  for (const Case& c : cases) {
    int fd, handle;
    accepted(&fd, &handle);
    std::string bytes;
    for (const std::string& m : c.first) bytes += frame(m);
    write(fd, bytes);
    const int firstCount = static_cast<int>(c.first.size());
    ASSERT_TRUE(pumpUntil([&] { return record(handle)->MessageSizes.DataLength == 4 * firstCount; })) << c.name;
    bytes.clear();
    for (const std::string& m : c.later) bytes += frame(m);
    write(fd, bytes);
    std::vector<std::string> all = c.first;
    all.insert(all.end(), c.later.begin(), c.later.end());
    ASSERT_TRUE(pumpUntil([&] { return record(handle)->MessageSizes.DataLength == 4 * static_cast<int>(all.size()); }))
        << c.name;
    if (c.end != End::open) {
      if (c.end == End::reset) {
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      ::close(fd);
      fds_.pop_back();
    }
    if (c.waitForClose) {
      ASSERT_TRUE(pumpUntil([&] { return connected(handle) == 0; })) << c.name;
      pumpPasses(5);
    }
    // A buffer one byte short leaves the message where it is.
    std::string shortBuffer(all[0].size() - 1, '\0');
    EXPECT_EQ(ReadNetworkMessage(handle, shortBuffer.data(), static_cast<uint32_t>(shortBuffer.size())), -1) << c.name;
    for (size_t i = 0; i < all.size(); ++i) {
      std::optional<std::string> got = take(handle);
      // A reset may take the bytes still in the socket with it: the handle is then in
      // error and goes, never handing out a part.
      if (c.end == End::reset && !got) {
        int error = 0;
        EXPECT_TRUE(GetNetworkHandleState(handle, nullptr, &error) == -1 || error == 1) << c.name;
        break;
      }
      EXPECT_EQ(got, all[i]) << c.name << " message " << i;
    }
    EXPECT_EQ(take(handle), std::nullopt) << c.name;
    if (c.end == End::open) {
      EXPECT_EQ(CloseNetworkHandle(handle), 0);
    } else {
      EXPECT_TRUE(pumpUntil([&] { return gone(handle); })) << c.name;
    }
    EXPECT_EQ(CloseNetworkHandle(Network.ListenHandle), 0);
  }
  EXPECT_EQ(networkHandleCount(), 0);
}

// A peer that sends faster than the game reads is held back by the transport: the
// handle keeps at most its receive cap, one pump pass takes at most its share, and every
// message arrives whole and in order once the game reads.
TEST_F(PeerTest, AFastPeerIsHeldAtTheReceiveCapAndLosesNothing) {
  // A cap of 4 MiB, read 1 MiB a pass: the ring grows well past what a growth may move.
  constexpr uint64_t kQueue = 4u << 20, kPass = 1u << 20;
  lowerCaps(kQueue, kPass, NetworkRecvTotalMax, NetworkPassTotalMax);
  int fd, handle;
  accepted(&fd, &handle);
  const size_t frameSize = 65536;
  std::string pending;  // the rest of the frame the peer's socket did not take
  uint32_t framesSent = 0, passes = 0, stalledPasses = 0;
  uint64_t largestPass = 0, largestMove = 0;
  // The peer writes until its socket stays full for many passes: the game is reading
  // nothing, so only the cap can have stopped it.
  while (stalledPasses < 300 && passes < 100000) {
    bool wrote = false;
    for (;;) {
      if (pending.empty()) pending = frame(pattern(frameSize, framesSent++));
      ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      wrote = true;
      pending.erase(0, static_cast<size_t>(n));
    }
    const int before = record(handle)->RecvBuffer.DataLength;
    const uint64_t moved = RingBufferMovedBytes();
    ProcessNetworkEvents(1);
    largestMove = std::max(largestMove, RingBufferMovedBytes() - moved);
    ++passes;
    const int after = record(handle)->RecvBuffer.DataLength;
    if (after > before) largestPass = std::max<uint64_t>(largestPass, static_cast<uint64_t>(after - before));
    stalledPasses = wrote || after != before ? 0 : stalledPasses + 1;
  }
  ASSERT_LT(passes, 100000u);
  NetworkHandleRecord* r = record(handle);
  EXPECT_EQ(r->ErrorFlag, 0);
  EXPECT_EQ(connected(handle), 1);
  EXPECT_LE(unread(handle), kQueue + frameSize);
  // The peer is held either by the cap or, when its writes happened to stop at a frame's
  // end, by a long body left whole in the socket until it is read (a slow build meets
  // that now and then); either way nothing more is taken.
  if (r->RecvBodyInSocket == 0) {
    EXPECT_GE(unread(handle), kQueue);
    EXPECT_EQ(r->RecvHeld, 1);
  }
  EXPECT_LE(largestPass, kPass + frameSize + 8192);
  // Growing the ring to the cap moved no more than a few growths' worth in any pass.
  EXPECT_LE(largestMove, uint64_t{4 * RingBufferMoveMax});
  // The game reads: every frame the peer made, in order, while the peer finishes.
  const uint32_t made = framesSent;
  uint32_t got = 0;
  for (int i = 0; i < 200000 && got < made; ++i) {
    if (!pending.empty()) {
      ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (n > 0) pending.erase(0, static_cast<size_t>(n));
    }
    std::optional<std::string> m = take(handle);
    if (!m) {
      ProcessNetworkEvents(1);
      continue;
    }
    ASSERT_EQ(*m, pattern(frameSize, got)) << "frame " << got;
    ++got;
  }
  EXPECT_EQ(got, made);
  EXPECT_EQ(CloseNetworkHandle(handle), 0);
}

// Empty messages fill the receive cap as the send cap counts them, 4 bytes each: a peer
// that sends nothing else is held there too, and every message arrives once read.
TEST_F(PeerTest, APeerSendingEmptyMessagesIsHeldAtTheReceiveCapAndLosesNothing) {
  constexpr uint64_t kQueue = 64 * 1024;
  constexpr uint32_t kMessages = 40000;  // 160,000 bytes
  lowerCaps(kQueue, NetworkRecvPassMax, NetworkRecvTotalMax, NetworkPassTotalMax);
  std::vector<Flood> peers(1);
  accepted(&peers[0].fd, &peers[0].handle);
  const int handle = peers[0].handle;
  peers[0].out.assign(4 * kMessages, '\0');
  floodWithoutReading(peers);
  EXPECT_EQ(record(handle)->RecvHeld, 1);
  EXPECT_GE(unread(handle), kQueue);
  EXPECT_LE(unread(handle), kQueue + kCapSlack);
  uint32_t got = 0;
  for (int i = 0; i < 100000 && got < kMessages; ++i) {
    feed(peers);
    std::optional<std::string> m;
    for (; (m = take(handle)); ++got) ASSERT_EQ(*m, "") << got;
    ProcessNetworkEvents(1);
  }
  EXPECT_EQ(got, kMessages);
  EXPECT_EQ(CloseNetworkHandle(handle), 0);
  EXPECT_EQ(Network.RecvUnread, 0u);
}

// Many peers flooding at once are held together: no handle past its cap, all of them not
// past the process's, no pump pass past its budget; once the game reads, every message
// of every peer arrives whole and in order.
TEST_F(PeerTest, ManyFloodingPeersAreHeldAtTheProcessCapsAndLoseNothing) {
  constexpr uint64_t kQueue = 64 * 1024, kPass = 16 * 1024, kTotal = 512 * 1024, kPassTotal = 64 * 1024;
  constexpr int kPeers = 24, kFrames = 96, kBody = 1000;  // about 96 KB a peer
  lowerCaps(kQueue, kPass, kTotal, kPassTotal);
  std::vector<Flood> peers(kPeers);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  const uint64_t largestPass = floodWithoutReading(peers);
  // With the process's cap met, a handle waits once it holds its even share of the cap
  // (the listening handle counts as one): all of them together stay below twice the cap.
  const uint64_t share = kTotal / (kPeers + 1);
  uint64_t sum = 0;
  for (const Flood& p : peers) {
    EXPECT_LE(unread(p.handle), kQueue + kCapSlack);
    EXPECT_GE(unread(p.handle), share);
    sum += unread(p.handle);
  }
  EXPECT_EQ(sum, Network.RecvUnread);
  EXPECT_GE(sum, kTotal);
  EXPECT_LE(sum, 2 * kTotal);
  EXPECT_LE(largestPass, kPassTotal + kCapSlack);
  // The game reads every handle in turn while the peers finish writing.
  readAll(peers, kFrames, kBody);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
  EXPECT_EQ(Network.RecvUnread, 0u);
}

// Connections flooding unread past the process's cap hold back only themselves: a
// connection the game reads every frame gets each reply within a few pump passes, and
// the flooders lose nothing once they are read.
TEST_F(PeerTest, FloodingPeersAtTheProcessCapDoNotHoldBackAConnectionThatIsRead) {
  constexpr uint64_t kQueue = 256 * 1024, kTotal = 512 * 1024;
  constexpr int kFlooders = 5, kFrames = 200, kBody = 4000;  // 800 KB a flooder
  lowerCaps(kQueue, 64 * 1024, kTotal, 256 * 1024);
  std::vector<Flood> peers(kFlooders + 1);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  Flood& game = peers[kFlooders];
  game.out.clear();
  std::vector<Flood> flooders(peers.begin(), peers.begin() + kFlooders);
  floodWithoutReading(flooders);
  ASSERT_GE(Network.RecvUnread, kTotal);
  // Request and reply, 50 times, with the flooders writing on; each reply must come
  // within a few passes, where the process's cap alone would hold it for good.
  int slowest = 0;
  for (unsigned reply = 0; reply < 50; ++reply) {
    const std::string sent = frame(pattern(300 + reply * 97, 9000 + reply));
    ASSERT_EQ(::send(game.fd, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
    std::optional<std::string> m;
    int passes = 0;
    for (; passes < 20 && !(m = take(game.handle)); ++passes) {
      feed(flooders);
      ProcessNetworkEvents(1);
    }
    ASSERT_TRUE(m.has_value()) << "reply " << reply;
    EXPECT_EQ(*m, pattern(300 + reply * 97, 9000 + reply)) << "reply " << reply;
    slowest = std::max(slowest, passes);
    EXPECT_LE(Network.RecvUnread, 2 * kTotal);
  }
  EXPECT_LE(slowest, 3);
  for (int i = 0; i < kFlooders; ++i) EXPECT_LE(unread(flooders[static_cast<size_t>(i)].handle), kQueue + kCapSlack);
  readAll(flooders, kFrames, kBody);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
  EXPECT_EQ(Network.RecvUnread, 0u);
}

// A connection the game reads sends messages far longer than its even share of the
// process's cap (here 128 KiB) while thirty others flood unread and hold that cap: each
// message is one the game waits for, so it completes whatever its size, and arrives
// whole and in order. The flooders lose nothing once they are read, and memory stays
// within the flooders' bound plus the reader's messages.
TEST_F(PeerTest, MessagesOfAnySizeReachAReaderWhileThirtyUnreadPeersHoldTheProcessCap) {
  constexpr uint64_t kTotal = 4u << 20;
  constexpr int kFlooders = 30, kFrames = 48, kBody = 4000;  // 30 x 192 KB: past the cap
  lowerCaps(NetworkRecvQueueMax, NetworkRecvPassMax, kTotal, NetworkPassTotalMax);
  std::vector<Flood> peers(kFlooders + 1);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  std::vector<Flood> flooders(peers.begin(), peers.begin() + kFlooders);
  std::vector<Flood> writers{peers[kFlooders]};
  Flood& reader = writers[0];
  floodWithoutReading(flooders);
  ASSERT_GE(Network.RecvUnread, kTotal);
  // From 1 KiB to 12 MiB, most of them longer than the share, all written at once.
  const std::vector<size_t> sizes = {1024,     4096,      65536, 200000,    1u << 20, (4u << 20) + 3,
                                     8u << 20, 12u << 20, 3000,  12u << 20, 600000,   (12u << 20) - 1};
  reader.out.clear();
  for (size_t k = 0; k < sizes.size(); ++k) reader.out += frame(pattern(sizes[k], static_cast<unsigned>(7000 + k)));
  size_t got = 0;
  uint64_t most = 0;
  for (int pass = 0; pass < 100000 && got < sizes.size(); ++pass) {
    feed(writers);
    feed(flooders);
    ProcessNetworkEvents(1);
    most = std::max(most, Network.RecvUnread);
    for (std::optional<std::string> m; got < sizes.size() && (m = take(reader.handle)); ++got)
      ASSERT_EQ(*m, pattern(sizes[got], static_cast<unsigned>(7000 + got))) << "message " << got;
  }
  EXPECT_EQ(got, sizes.size());
  EXPECT_LE(most, 2 * kTotal + 2 * (12u << 20) + kCapSlack);
  // The flooders were held all along below twice the cap.
  uint64_t held = 0;
  for (const Flood& p : flooders) held += unread(p.handle);
  EXPECT_LE(held, 2 * kTotal);
  readAll(flooders, kFrames, kBody);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
  EXPECT_EQ(Network.RecvUnread, 0u);
}

// Unread connections that always have bytes waiting spend only the first half of each
// pump pass's budget: a request on a connection the game reads is served in the first
// pass after its bytes reached the library's socket, however many flooders' events
// come before its own. (Once they were served round the handles, first in the rotation
// first, and a request waited for the rotation to reach it.)
TEST_F(PeerTest, ARequestOnAConnectionThatIsReadIsServedInTheNextPassWhileFloodersSpendTheBudget) {
  constexpr int kFlooders = 30, kFrames = 400, kBody = 4000;
  lowerCaps(NetworkRecvQueueMax, 16 * 1024, NetworkRecvTotalMax, 64 * 1024);
  std::vector<Flood> peers(kFlooders + 1);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  std::vector<Flood> flooders(peers.begin(), peers.begin() + kFlooders);
  const Flood& game = peers[kFlooders];
  // Each flooder holds a complete message; the game never asks them.
  auto allHoldOne = [&] {
    return std::all_of(flooders.begin(), flooders.end(),
                       [](const Flood& p) { return record(p.handle)->MessageSizes.DataLength >= 4; });
  };
  for (int i = 0; i < 10000 && !allHoldOne(); ++i) {
    feed(flooders);
    ProcessNetworkEvents(1);
  }
  ASSERT_TRUE(allHoldOne());
  int slowest = 0;
  for (unsigned request = 0; request < 40; ++request) {
    feed(flooders);
    // Every flooder has more waiting than the pass can take from all of them.
    ProcessNetworkEvents(1);
    const std::string sent = frame(pattern(200 + request * 31, 4000 + request));
    ASSERT_EQ(::send(game.fd, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
    // The request is in the library's socket once the peer's socket holds nothing
    // unacknowledged.
    int unacked = 1;
    for (int i = 0; i < 1000000 && unacked > 0; ++i) ioctl(game.fd, SIOCOUTQ, &unacked);
    ASSERT_EQ(unacked, 0);
    std::optional<std::string> m;
    int passes = 0;
    while (passes < 200 && !(m = take(game.handle))) {
      ProcessNetworkEvents(1);
      ++passes;
    }
    ASSERT_TRUE(m.has_value()) << "request " << request;
    EXPECT_EQ(*m, pattern(200 + request * 31, 4000 + request)) << "request " << request;
    slowest = std::max(slowest, passes);
  }
  EXPECT_EQ(slowest, 1);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
}

// Connections the game has caught up with take their next message past their share of
// the process's cap only within the pool for such messages: forty that stop halfway
// through long messages, while ten flood unread, hold no more than their shares and the
// pool (where unbounded they would hold all they sent). Once they finish, every message
// of every peer arrives whole.
TEST_F(PeerTest, ConnectionsThatStopHalfwayThroughLongMessagesHoldNoMoreThanThePool) {
  constexpr uint64_t kTotal = 2u << 20, kPool = 1u << 20;
  constexpr int kFlooders = 10, kStallers = 40, kFrames = 64, kBody = 4000;  // 10 x 256 KB: past the cap
  constexpr size_t kLong = 1u << 20, kHalf = 600000;
  lowerCaps(NetworkRecvQueueMax, NetworkRecvPassMax, kTotal, NetworkPassTotalMax);
  NetworkLimits.RecvReserveMax = kPool;
  std::vector<Flood> peers(kFlooders + kStallers);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  std::vector<Flood> flooders(peers.begin(), peers.begin() + kFlooders);
  std::vector<Flood> stallers(peers.begin() + kFlooders, peers.end());
  floodWithoutReading(flooders);
  ASSERT_GE(Network.RecvUnread, kTotal);
  for (size_t i = 0; i < stallers.size(); ++i) {
    stallers[i].out = frame(pattern(kLong, static_cast<unsigned>(i)));
    stallers[i].out.resize(4 + kHalf);
  }
  floodWithoutReading(stallers);
  // Each may pass its share, and the pool, by the one read that found room.
  const uint64_t share = kTotal / (kFlooders + kStallers + 1);
  constexpr uint64_t kStep = 256u << 10;
  uint64_t held = 0;
  for (const Flood& p : stallers) held += unread(p.handle);
  EXPECT_LE(held, kStallers * (share + kStep) + kPool);
  EXPECT_LT(held, uint64_t{kStallers} * kHalf);
  EXPECT_LE(Network.RecvReserved, kPool);
  // They finish: held at their shares now, they lose nothing once the game reads.
  for (size_t i = 0; i < stallers.size(); ++i) stallers[i].out = frame(pattern(kLong, static_cast<unsigned>(i)));
  readAll(flooders, kFrames, kBody);
  readAll(stallers, 1, kLong);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
  EXPECT_EQ(Network.RecvUnread, 0u);
  EXPECT_EQ(Network.RecvReserved, 0u);
}

// The send queue counts each message's length prefix: empty messages fill it too, and
// the message that would pass the cap is refused.
TEST_F(PeerTest, EmptyMessagesToAPeerThatNeverReadsEndAtTheSendCap) {
  int fd, handle;
  accepted(&fd, &handle, 4096);
  const std::string body(1 << 20, 'x');
  int big = 0;
  while (big < 200 && SendNetworkMessage(handle, body.data(), static_cast<uint32_t>(body.size())) == 0) ++big;
  ASSERT_LT(big, 200);
  NetworkHandleRecord* r = record(handle);
  auto queued = [&] { return uint64_t(r->SendBuffer.DataLength) + uint64_t(r->SendSizes.DataLength); };
  EXPECT_LE(queued(), uint64_t{NetworkSendQueueMax});
  const uint64_t room = NetworkSendQueueMax - queued();
  // Each send also hands the socket what it takes, and the kernel grows a socket's
  // buffers when it pleases (later on a busy machine), so how many empty messages fit
  // is not fixed: at least the room's worth of length words, and they end when those
  // fill the queue. Free empty messages would run to the guard.
  uint64_t empty = 0;
  while (empty <= (room + (8u << 20)) / 4 && SendNetworkMessage(handle, nullptr, 0) == 0) ++empty;
  EXPECT_GE(empty, room / 4);
  EXPECT_GT(queued() + 4, uint64_t{NetworkSendQueueMax});
  EXPECT_EQ(SendNetworkMessage(handle, nullptr, 0), -1);
  EXPECT_LE(queued(), uint64_t{NetworkSendQueueMax});
  EXPECT_EQ(CloseNetworkHandle(handle), 0);
}

// What the handle took from its socket in the pump pass that ran last.
uint64_t takenThisPass(int handle) {
  NetworkHandleRecord* r = NetworkRecord(handle);
  return r && r->RecvPass == Network.PumpPass ? r->RecvPassTaken : 0;
}

// Flooders nobody reads, each with more waiting than a pass takes: a pass asks the
// readiness set a few times and the answers name each socket a few times at most, so
// that its cost grows with the connections, not with their square (once every receive a
// pass served asked again, and every answer named every waiting socket).
TEST_F(PeerTest, APassLooksAtTheSocketsAFewTimesHoweverManyConnectionsWait) {
  lowerCaps(NetworkRecvQueueMax, 8 * 1024, NetworkRecvTotalMax, 32 * 1024);
  for (const int count : {8, 48}) {
    std::vector<Flood> peers(static_cast<size_t>(count));
    ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, 64, 4000));
    uint64_t mostLooks = 0, mostSockets = 0;
    for (int pass = 0; pass < 30; ++pass) {
      feed(peers);
      const plat::net::SocketLookCounts before = plat::net::SocketLooks();
      ProcessNetworkEvents(1);
      const plat::net::SocketLookCounts after = plat::net::SocketLooks();
      mostLooks = std::max(mostLooks, after.looks - before.looks);
      mostSockets = std::max(mostSockets, after.sockets - before.sockets);
    }
    EXPECT_LE(mostLooks, 4u) << count << " connections";
    EXPECT_LE(mostSockets, 2u * count + 4) << count << " connections";
    for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
    EXPECT_EQ(CloseNetworkHandle(Network.ListenHandle), 0);
  }
}

// Five peers nobody reads stop halfway through messages longer than their share while
// flooders hold the process's cap: they reserve nothing (once each took room for its
// whole message, and the pool was gone), and a long message on the connection the game
// reads arrives whole.
TEST_F(PeerTest, PeersNobodyReadsStoppingHalfwayThroughLongMessagesStarveNoReadConnection) {
  constexpr uint64_t kTotal = 2u << 20, kPool = 4u << 20;
  constexpr int kFlooders = 10, kStallers = 5, kFrames = 64, kBody = 4000;
  constexpr size_t kLong = 1536u << 10, kWanted = 1280u << 10;
  lowerCaps(NetworkRecvQueueMax, NetworkRecvPassMax, kTotal, NetworkPassTotalMax);
  NetworkLimits.RecvReserveMax = kPool;
  std::vector<Flood> peers(kFlooders + kStallers + 1);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  std::vector<Flood> flooders(peers.begin(), peers.begin() + kFlooders);
  std::vector<Flood> stallers(peers.begin() + kFlooders, peers.begin() + kFlooders + kStallers);
  std::vector<Flood> writers{peers.back()};
  Flood& reader = writers[0];
  floodWithoutReading(flooders);
  ASSERT_GE(Network.RecvUnread, kTotal);
  for (size_t i = 0; i < stallers.size(); ++i) {
    stallers[i].out = frame(pattern(kLong, static_cast<unsigned>(i)));
    stallers[i].out.resize(4 + kLong / 2);
  }
  floodWithoutReading(stallers);
  EXPECT_EQ(Network.RecvReserved, 0u);
  reader.out = frame(pattern(kWanted, 77));
  std::optional<std::string> m;
  for (int pass = 0; pass < 5000 && !(m = take(reader.handle)); ++pass) {
    feed(writers);
    feed(flooders);
    ProcessNetworkEvents(1);
  }
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m, pattern(kWanted, 77));
  EXPECT_EQ(Network.RecvReserved, 0u);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
  EXPECT_EQ(Network.RecvUnread, 0u);
}

// Four connections the game reads, each with more waiting than a pass takes, the game
// taking every message after each pass: every pass spends its whole budget, and each
// connection gets an even part of it (once a connection holding a message it had not
// yet read counted as unread, and all four shared the half of the budget left to those).
TEST_F(PeerTest, FourConnectionsTheGameReadsEachGetAnEvenPartOfEveryPass) {
  constexpr uint64_t kPassTotal = 32 * 1024;
  constexpr int kPeers = 4, kFrames = 400, kBody = 16 * 1024;
  lowerCaps(NetworkRecvQueueMax, kPassTotal / 2, NetworkRecvTotalMax, kPassTotal);
  std::vector<Flood> peers(kPeers);
  ASSERT_NO_FATAL_FAILURE(acceptPeers(peers, kFrames, kBody));
  // Small send buffers: a peer's writes stop while the library's socket still holds
  // more than a pass's part.
  for (const Flood& p : peers) {
    int size = 64 * 1024;
    setsockopt(p.fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  }
  std::vector<int> got(kPeers, 0);
  int measured = 0;
  for (int pass = 0; pass < 400 && measured < 20; ++pass) {
    feed(peers);
    for (size_t i = 0; i < peers.size(); ++i)
      for (std::optional<std::string> m; (m = take(peers[i].handle));) {
        ASSERT_EQ(*m, pattern(kBody, static_cast<unsigned>(i * kFrames + got[i])));
        ++got[i];
      }
    // Measured only while every peer has far more than its part waiting: its writes
    // stopped at full socket buffers.
    bool allWaiting = true;
    for (const Flood& p : peers) allWaiting = allWaiting && p.at < p.out.size();
    ProcessNetworkEvents(1);
    if (!allWaiting || pass < 2) continue;
    ++measured;
    uint64_t sum = 0;
    for (const Flood& p : peers) {
      const uint64_t taken = takenThisPass(p.handle);
      sum += taken;
      EXPECT_EQ(taken, kPassTotal / kPeers) << "pass " << pass;
    }
    EXPECT_GE(sum, kPassTotal) << "pass " << pass;
  }
  EXPECT_GE(measured, 10);
  for (const Flood& p : peers) EXPECT_EQ(CloseNetworkHandle(p.handle), 0);
}

}  // namespace
