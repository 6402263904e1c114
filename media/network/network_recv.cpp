// Receiving: length prefixes and message bodies from the socket into the receive ring,
// and complete messages handed out one by one.
#include <algorithm>
#include <cstring>

#include "media/base/log.h"
#include "media/network/network.h"
#include "media/network/network_record.h"
#include "media/system/winapi.h"

namespace ZaDod {

NetworkCaps NetworkLimits;

namespace {

// What a handle holds unread: bodies in the ring, and 4 bytes for each complete message.
uint64_t unreadOf(const NetworkHandleRecord* r) {
  return uint64_t(r->RecvBuffer.DataLength) + uint64_t(r->MessageSizes.DataLength);
}

// Brings the handle's share of the process's unread bytes up to date.
void countUnread(NetworkHandleRecord* r) {
  const uint64_t now = unreadOf(r);
  Network.RecvUnread = Network.RecvUnread - r->RecvCounted + now;
  r->RecvCounted = now;
}

// Gives back the handle's reservation: its message is complete, or the handle goes.
void releaseReserved(NetworkHandleRecord* r) {
  Network.RecvReserved -= r->RecvReserved;
  r->RecvReserved = 0;
}

// A message the ring cannot take (too long, or no memory) puts the handle in error and
// nothing more is taken from the socket: the pump closes it.
int refuseMessage(NetworkHandleRecord* r, uint32_t size) {
  LogFormatUtf16(u"受信データを保存するリングバッファのリサイズに失敗しました(データサイズ %u byte)", size);
  r->ErrorFlag = 1;
  return -1;
}

// A read between messages, or near the end of one, takes up to this many bytes at once:
// a small message and its prefix, and the next ones, come in one call.
constexpr uint32_t kReadChunk = 8192;

// Starts the message whose prefix is complete: 0, or -1 refused.
int beginMessage(NetworkHandleRecord* r) {
  r->RecvPrefixHave = 0;
  const uint8_t* prefix = r->RecvPrefix;
  uint32_t size = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (static_cast<uint32_t>(prefix[3]) << 24);
  if (size > NetworkMessageMax || RingBufferReserve(&r->RecvBuffer, size) != 0 ||
      RingBufferReserve(&r->MessageSizes, 4) != 0)
    return refuseMessage(r, size);
  // An empty ring starts again at its beginning, so that a body lies in one piece.
  if (r->RecvBuffer.DataLength == 0) r->RecvBuffer.Start = r->RecvBuffer.End = 0;
  r->RecvMessageSize = size;
  r->RecvRemain = size;
  r->RecvInMessage = 1;
  return 0;
}

void completeMessage(NetworkHandleRecord* r) {
  r->RecvInMessage = 0;
  releaseReserved(r);
  r->RecvPrefixOnly = r->RecvMessageSize >= kReadChunk;
  r->RecvCompleteSize += r->RecvMessageSize;
  uint32_t size = r->RecvMessageSize;
  NetworkRingPut(&r->MessageSizes, &size, 4);
}

// Runs bytes read from the socket through the framing: prefix bytes into the record
// (a prefix may come in pieces), bodies into the receive ring. 0, or -1 refused.
int takeBytes(NetworkHandleRecord* r, const uint8_t* data, uint32_t n) {
  while (n > 0) {
    if (!r->RecvInMessage) {
      uint32_t k = 4 - static_cast<uint32_t>(r->RecvPrefixHave);
      if (k > n) k = n;
      std::memcpy(r->RecvPrefix + r->RecvPrefixHave, data, k);
      r->RecvPrefixHave += static_cast<int>(k);
      data += k;
      n -= k;
      if (r->RecvPrefixHave < 4) break;
      if (beginMessage(r) != 0) return -1;
    }
    uint32_t k = r->RecvRemain < n ? r->RecvRemain : n;
    NetworkRingPut(&r->RecvBuffer, data, k);
    data += k;
    n -= k;
    r->RecvRemain -= k;
    if (r->RecvRemain == 0) completeMessage(r);
  }
  return 0;
}

// Receives up to `want` body bytes straight into the ring at its write offset: the
// count, or -1.
int receiveInto(NetworkHandleRecord* r, uint32_t want) {
  RingBuffer& ring = r->RecvBuffer;
  if (ring.End >= ring.BufferSize) ring.End = 0;
  uint32_t first = static_cast<uint32_t>(ring.BufferSize - ring.End);
  if (first > want) first = want;
  int n = WinAPI.recvFunc(r->Socket, reinterpret_cast<char*>(ring.DataBuffer + ring.End), static_cast<int>(first), 0);
  if (n <= 0) return -1;
  ring.End += n;
  int got = n;
  if (static_cast<uint32_t>(n) == first && first < want) {
    ring.End = 0;
    int m = WinAPI.recvFunc(r->Socket, reinterpret_cast<char*>(ring.DataBuffer), static_cast<int>(want - first), 0);
    if (m > 0) {
      ring.End = m;
      got += m;
    }
  }
  ring.DataLength += got;
  return got;
}

// The most of a body one read takes, so that a pass keeps to its share.
constexpr uint32_t kBodyStep = 256u * 1024;

// Receives up to `want` bytes (at most the rest) of the current body into the ring: the
// count, or -1.
int receiveBody(NetworkHandleRecord* r, uint32_t want) {
  int got = receiveInto(r, want);
  if (got <= 0) return got;
  r->RecvRemain -= static_cast<uint32_t>(got);
  if (r->RecvRemain == 0) completeMessage(r);
  return got;
}

// Whether the socket holds the rest of the current body and nothing after it. Bytes
// behind the body are received as ever, so that a program waiting for several messages,
// or for the peer's close, sees them.
bool bodyWaits(NetworkHandleRecord* r) {
  unsigned long queued = 0;
  return WinAPI.ioctlsocketFunc && WinAPI.ioctlsocketFunc(r->Socket, plat::net::FIONREAD, &queued) == 0 &&
         queued == r->RecvRemain;
}

// Completes the current message with the rest of its body still in the socket. A
// zero-length peek makes the socket's next read event wait for more bytes than are
// there now: those after the body, or the peer's close.
void leaveBodyInSocket(NetworkHandleRecord* r) {
  r->RecvBodyInSocket = r->RecvRemain;
  r->RecvRemain = 0;
  completeMessage(r);
  char none;
  WinAPI.recvFunc(r->Socket, &none, 0, plat::net::MSG_PEEK);
}

// Takes a body left in the socket into the ring, behind its first bytes: 0, or -1 (the
// connection failed under it; the handle is put in error).
int takeBodyInSocket(NetworkHandleRecord* r) {
  while (r->RecvBodyInSocket > 0) {
    int got = receiveInto(r, r->RecvBodyInSocket);
    if (got <= 0) {
      r->ErrorFlag = 1;
      return -1;
    }
    r->RecvBodyInSocket -= static_cast<uint32_t>(got);
  }
  return 0;
}

// Receives exactly `size` bytes that are known to be in the socket: 0, or -1.
int receiveAll(NetworkHandleRecord* r, char* into, uint32_t size) {
  while (size > 0) {
    int n = WinAPI.recvFunc(r->Socket, into, static_cast<int>(size), 0);
    if (n <= 0) return -1;
    into += n;
    size -= static_cast<uint32_t>(n);
  }
  return 0;
}

}  // namespace

bool NetworkIsRead(const NetworkHandleRecord* r) { return r->GameReads != 0; }

// A handle the game never asked has no message the game waits for, whatever it holds: a
// peer that stops halfway through its first long message is not the game's to wait for.
bool NetworkCaughtUp(const NetworkHandleRecord* r) { return r->GameReads && r->MessageSizes.DataLength == 0; }

bool NetworkRecvRoom(NetworkHandleRecord* r) {
  const uint64_t own = unreadOf(r);
  if (own >= NetworkLimits.RecvQueueMax) return false;
  if (Network.RecvUnread < NetworkLimits.RecvTotalMax) return true;
  // At the process's cap only the handles that hold the most wait: one below its even
  // share of the cap receives on, so that connections nobody reads cannot stop one the
  // game reads. All handles together stay below twice the cap, plus the reservations
  // below.
  const int live = HandleManageArray[HANDLETYPE_NETWORK].Num;
  if (own < NetworkLimits.RecvTotalMax / static_cast<uint64_t>(live > 1 ? live : 1)) return true;
  // A message longer than the share would never complete on its share alone while
  // others hold the cap. When the game reads this handle and has read all that came
  // before it there, it is the message the game waits for: it goes on to its end on a reservation of its
  // whole size, made once. The reservations together stay within their cap, so memory
  // stays bounded however many handles stop halfway through long messages, and a
  // message that has one always completes (as its peer sends), so they cannot all wait on
  // each other. A handle the game never asked reserves nothing, however long its
  // message: it stays at its share, so peers nobody reads cannot take the room kept for
  // those that are read.
  if (r->RecvReserved > 0) return true;
  if (!r->RecvInMessage || !NetworkCaughtUp(r)) return false;
  if (Network.RecvReserved + r->RecvMessageSize > NetworkLimits.RecvReserveMax) return false;
  r->RecvReserved = r->RecvMessageSize;
  Network.RecvReserved += r->RecvReserved;
  return true;
}

void NetworkForgetUnread(NetworkHandleRecord* r) {
  Network.RecvUnread -= r->RecvCounted;
  r->RecvCounted = 0;
  releaseReserved(r);
}

int RecvSocket(int handle) {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  return ReceiveOn(NetworkRecord(handle));
}

int ReceiveOn(NetworkHandleRecord* r, uint64_t turn) {
  r = BeginTransfer(r, &Network.RecvRunning, &NetworkHandleRecord::RecvPending, u"RecvSocket");
  if (!r) return -1;
  int result = 0;
  // Bytes came after a body left in the socket, or the peer is gone: the body is taken
  // into the ring first, so that what follows is received and a close is seen.
  if (r->RecvBodyInSocket > 0 && takeBodyInSocket(r) != 0) result = -1;
  countUnread(r);
  // What this pump pass took from the handle's socket, over every receive it made.
  if (r->RecvPass != Network.PumpPass) {
    r->RecvPass = Network.PumpPass;
    r->RecvPassTaken = 0;
  }
  uint64_t taken = 0;
  while (result == 0 && r->LengthPrefixFlag) {
    r->RecvPending = 0;
    // A full queue (the handle's, or all handles') leaves the bytes in the socket, where
    // they hold the peer back; a pass that took its share, or the whole pass's, leaves
    // the rest to the next pump pass.
    if (!NetworkRecvRoom(r)) {
      r->RecvHeld = 1;
      break;
    }
    // The second half of a pass's budget is kept for the connections the game reads: one
    // finds room in the pass its bytes come in, however many unread connections took
    // their turns first. A turn of the pass ends at its share.
    const uint64_t passMax =
        NetworkIsRead(r) ? NetworkLimits.PassTotalMax : NetworkLimits.PassTotalMax - NetworkLimits.PassTotalMax / 2;
    if (r->RecvPassTaken >= NetworkLimits.RecvPassMax || Network.PassTaken >= passMax || taken >= turn) {
      r->RecvPending = 1;
      break;
    }
    // A long body that is all in the socket stays there until the message is read; one
    // still coming goes straight into the ring. Prefixes and short bodies are read a
    // chunk at a time, so that one call takes several small messages. A read takes no
    // more than is left of the turn, so that turns come out even. The loop goes on
    // after a read that took all it asked for, over the ends of messages, until the
    // socket runs dry or the turn or the budget ends.
    const uint64_t turnLeft = turn - taken;
    bool full;
    int got;
    if (r->RecvInMessage && r->RecvRemain >= kReadChunk && bodyWaits(r)) {
      leaveBodyInSocket(r);
      countUnread(r);
      break;
    }
    if (r->RecvInMessage && r->RecvRemain >= kReadChunk) {
      const uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>({r->RecvRemain, kBodyStep, turnLeft}));
      got = receiveBody(r, ask);
      full = got > 0 && static_cast<uint32_t>(got) == ask;
    } else {
      uint8_t chunk[kReadChunk];
      const int ask = static_cast<int>(std::min<uint64_t>(
          !r->RecvInMessage && r->RecvPrefixOnly ? 4 - r->RecvPrefixHave : kReadChunk, turnLeft));
      got = WinAPI.recvFunc(r->Socket, reinterpret_cast<char*>(chunk), ask, 0);
      full = got == ask;
      if (got > 0 && takeBytes(r, chunk, static_cast<uint32_t>(got)) != 0) result = -1;
    }
    countUnread(r);
    if (got <= 0 || result != 0) break;
    r->RecvPassTaken += static_cast<uint64_t>(got);
    Network.PassTaken += static_cast<uint64_t>(got);
    taken += static_cast<uint64_t>(got);
    r = TransferPumpStep(r);
    if (!r) break;
    if (!full && !r->RecvPending) break;
  }
  Network.RecvRunning = 0;
  return result;
}

namespace {

// The record of a handle with a complete message, and that message's size.
NetworkHandleRecord* oldestMessage(int handle, uint32_t* size) {
  NetworkHandleRecord* r = NetworkRecord(handle);
  if (!r) return nullptr;
  r->GameReads = 1;
  if (r->MessageSizes.DataLength < 4) return nullptr;
  RingBufferRead(&r->MessageSizes, size, 4, 1);
  return r;
}

}  // namespace

int GetNetworkMessageSize(int handle) {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  uint32_t size;
  return oldestMessage(handle, &size) ? static_cast<int>(size) : -1;
}

int ReadNetworkMessage(int handle, void* buffer, uint32_t bufferSize) {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  uint32_t size;
  NetworkHandleRecord* r = oldestMessage(handle, &size);
  if (!r || size > bufferSize || (size > 0 && !buffer)) return -1;
  // The message whose last bytes wait in the socket is the newest: the only one left.
  const uint32_t inSocket = r->MessageSizes.DataLength == 4 ? r->RecvBodyInSocket : 0;
  const uint32_t inRing = size - inSocket;
  if (inRing > 0 && RingBufferRead(&r->RecvBuffer, buffer, static_cast<int>(inRing), 0) != 0) return -1;
  if (inSocket > 0) {
    r->RecvBodyInSocket = 0;
    if (receiveAll(r, static_cast<char*>(buffer) + inRing, inSocket) != 0) {
      // The connection failed under the message: it goes with the handle.
      r->ErrorFlag = 1;
      countUnread(r);
      return -1;
    }
  }
  RingBufferRead(&r->MessageSizes, &size, 4, 0);
  r->RecvCompleteSize -= size;
  // Once there is room again below the caps, the next pump pass receives what the
  // socket holds.
  countUnread(r);
  return static_cast<int>(size);
}

}  // namespace ZaDod
