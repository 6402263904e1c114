// The record of a network handle and the library-wide network state. Internal to
// media/network (tests read it).
#pragma once
#include <cstdint>

#include "media/base/handle.h"
#include "media/base/ring_buffer.h"
#include "media/network/network.h"
#include "platform/win/win_window.h"

namespace ZaDod {

struct NetworkHandleRecord {
  HandleEntryHeader HandleInfo;
  int IsUDP;
  int IsValid;
  int IsIPv6;
  int ErrorFlag;
  int ConnectingFlag;
  int ConnectedFlag;
  int ClosingFlag;
  int AcceptedFlag0;  // set to 0 and 1 by accept; nothing reads them
  int AcceptedFlag1;
  int LengthPrefixFlag;
  int AutoDeleteFlag;
  uintptr_t Socket;
  uint32_t RecvRemain;       // bytes still to receive of the current message
  RingBuffer RecvBuffer;
  uint32_t RecvMessageSize;  // size of the current received message
  uint64_t RecvCompleteSize; // total bytes of complete messages not yet read
  RingBuffer SendBuffer;
  uint32_t SendRemain;       // bytes still to send of the current message: its prefix
  int SendPrefixRemain;      // prefix bytes still owed
  uint8_t AddressV4[4];
  uint8_t AddressV6[16];
  uint16_t Port;             // network order, as in the socket address
  int UDPReadWaiting;
  int UDPWriteEnable;
  // The sizes of the complete messages, oldest first, as 32-bit values.
  RingBuffer MessageSizes;
  int RecvInMessage;         // a prefix has been taken and its body is under way
  // The sizes of the queued outgoing messages: each goes out with its own prefix.
  RingBuffer SendSizes;
  int SendInMessage;         // a message's prefix or body is under way
  int RecvPending;           // a read event came while a receive ran elsewhere
  int SendPending;
  uint8_t RecvPrefix[4];     // the bytes of a length prefix that came in pieces
  int RecvPrefixHave;        // how many of them are in
  // The newest complete message's last bytes, still in the socket: the body was all
  // there, and ReadNetworkMessage takes them straight into the caller's buffer. Nothing
  // more is received until then.
  uint32_t RecvBodyInSocket;
  // The last message was long: the next read takes only a prefix, so that a long body
  // after it is found whole in the socket rather than begun in a chunk.
  int RecvPrefixOnly;
  // Receiving stopped at NetworkRecvQueueMax; reading a message takes it up again.
  int RecvHeld;
  // The pump pass this handle last received in, and the bytes it took in that pass.
  uint64_t RecvPass;
  uint64_t RecvPassTaken;
  // A send failed for good: the connection is closed and sends answer -1.
  int SendFailed;
  // What this handle adds to NetworkState::RecvUnread.
  uint64_t RecvCounted;
  // The size of the message under way when it went on past the handle's share of the
  // process's cap: what it holds of NetworkState::RecvReserved until the message is complete.
  uint64_t RecvReserved;
  // The game has asked this handle for a message: a connection the game reads. Only such
  // handles reserve room for a long message and take the whole of a pass's budget.
  int GameReads;
};

struct NetworkState {
  int Started;
  int ListenHandle;
  int LastAccepted;
  plat::win::HWND Window;
  int NoLengthPrefix;
  int KeepClosedHandles;
  int RecvRunning;
  int SendRunning;
  int AcceptFailing;  // the last accept failed; the next failure is not logged again
  int Dispatching;    // the pump is handing a socket event to its handle
  // Where the next pass's turns of receiving start, among the handles the game reads
  // and among the others: at the first that had no turn when the last budget ran out.
  int ReadTurn;
  int UnreadTurn;
  int InPass;         // a pump pass runs: read events wait for its turns, and no receive
                      // or send inside it looks at the sockets again
  uint64_t PumpPass;  // counts the pump's passes, for each handle's share of a pass
  uint64_t PassTaken;   // bytes taken from all sockets in that pass
  uint64_t RecvUnread;  // received bytes all handles hold unread, as each counts them
  // The bytes reserved for messages under way past their handles' shares (at most
  // NetworkCaps::RecvReserveMax).
  uint64_t RecvReserved;
};

extern NetworkState Network;

// The receive caps in force: those of network.h. Tests lower them, so that a flood that
// meets them stays small.
struct NetworkCaps {
  uint64_t RecvQueueMax = NetworkRecvQueueMax;
  uint64_t RecvPassMax = NetworkRecvPassMax;
  uint64_t RecvTotalMax = NetworkRecvTotalMax;
  uint64_t PassTotalMax = NetworkPassTotalMax;
  uint64_t RecvReserveMax = NetworkRecvReserveMax;
};
extern NetworkCaps NetworkLimits;

// Whether the handle may take more from its socket: it is below its cap of unread bytes,
// and all handles together are below theirs, or it holds less than its even share, or its
// message under way has a reservation: one it holds already, or one made now because the
// game has caught up with the handle and the message fits in what is left of
// NetworkCaps::RecvReserveMax.
bool NetworkRecvRoom(NetworkHandleRecord* r);
// Whether the game reads the handle: it has asked it for a message. Such handles come
// first in a pump pass's budget.
bool NetworkIsRead(const NetworkHandleRecord* r);
// Whether the game reads the handle and has taken every complete message it received: the
// game is waiting for its next one.
bool NetworkCaughtUp(const NetworkHandleRecord* r);
// Takes a handle that goes out of the count of unread bytes.
void NetworkForgetUnread(NetworkHandleRecord* r);
// Drops what is queued to send: nothing more can go (the peer reset, or a send failed
// for good); later sends answer -1.
void NetworkDropSends(NetworkHandleRecord* r);

// The record of a usable TCP handle (decodes, not being loaded, not UDP), or null.
NetworkHandleRecord* NetworkRecord(int handle);

// The type's critical section, held by every operation while the network runs.
class NetworkLock {
 public:
  explicit NetworkLock(int line);
  ~NetworkLock();
  NetworkLock(const NetworkLock&) = delete;
  NetworkLock& operator=(const NetworkLock&) = delete;

 private:
  bool held_;
};

// The start of a receive or a send on the handle's record `r` (null for a handle that is
// not there): refuses a call while one of its kind runs (marking the handle to be served
// again), sets `*running`, runs the pump step (unless `look` is false) and checks the
// handle. The record, or null (with `*running` clear again) for -1.
NetworkHandleRecord* BeginTransfer(NetworkHandleRecord* r, int* running, int NetworkHandleRecord::*pending,
                                   const char16_t* name, bool look = true);

// The pump step a receive or send on `r` makes between its calls (none inside an event
// the pump dispatches: that pump looks again itself, and the record stays where it is),
// and the handle's record after it, or null. Under the type's lock.
NetworkHandleRecord* TransferPumpStep(NetworkHandleRecord* r);

// RecvSocket and SendSocket on a record already looked up (null: -1), under the type's
// lock. A receive stops once it has taken `turn` bytes or more, with the handle left
// pending for the pass's next turn.
int ReceiveOn(NetworkHandleRecord* r, uint64_t turn = UINT64_MAX);
int SendOn(NetworkHandleRecord* r);

// The handle of each open socket, so that an event finds its handle at once: a socket
// is entered once it is the handle's and leaves when the handle goes.
void NetworkMapSocket(NetworkHandleRecord* r);
void NetworkUnmapSocket(NetworkHandleRecord* r);

// Appends bytes at the ring's write offset, wrapping at its end; room must be reserved.
void NetworkRingPut(RingBuffer* ring, const void* data, uint32_t size);

}  // namespace ZaDod
