// A growable byte queue: network handles keep their received and outgoing bytes in
// one each, and the soft-sound players their samples. Offsets wrap at the buffer end.
//
// Writers reserve room, write at the write offset of DataBuffer (wrapping at its end)
// and add to DataLength. A ring that grows while it holds many bytes leaves them in the
// block they are in and goes on in a new one, so that growth never moves more than
// RingBufferMoveMax bytes: the older blocks are read first and freed once read out.
// Readers therefore go through RingBufferRead, RingBufferPieces and RingBufferSkip
// rather than DataBuffer and Start, which describe only the newest block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ZaDod {

struct RingBlock;

struct RingBuffer {
  unsigned char* DataBuffer;  // the block that new bytes go to
  int Start;                  // read offset in it
  int End;                    // write offset
  int DataLength;             // bytes held, in every block
  int BufferSize;
  RingBlock* Older;  // blocks grown out of, oldest first: read before DataBuffer
  int OlderLength;   // bytes held in them
};

// The most held bytes a growth copies into a new block; past it they stay where they are.
constexpr int RingBufferMoveMax = 256 * 1024;

// A run of held bytes that lie one after another in memory.
struct RingPiece {
  const unsigned char* Data;
  uint32_t Size;
};

int RingBufferInitialize(RingBuffer* ring);
int RingBufferTerminate(RingBuffer* ring);
// Makes room in DataBuffer for `addSize` more bytes beside those held. On failure the
// ring keeps its blocks and its bytes, and -1 is returned.
int RingBufferReserve(RingBuffer* ring, uint32_t addSize);
// Copies `size` bytes from the read offset; without peek they are taken out. -1, with
// nothing changed, when fewer are held.
int RingBufferRead(RingBuffer* ring, void* buffer, int size, int peek);
// The first `size` held bytes (or all, when fewer are held) as up to `max` pieces in
// order, for a caller that hands them on without a copy: the number of pieces.
int RingBufferPieces(const RingBuffer* ring, uint32_t size, RingPiece* pieces, int max);
// Takes `size` bytes out without copying them: 0, or -1 (nothing changed) when fewer are held.
int RingBufferSkip(RingBuffer* ring, int size);
// Bytes that growth has copied from block to block since the process started (any ring,
// any thread): what a growth costs, for tests and benchmarks.
uint64_t RingBufferMovedBytes();

}  // namespace ZaDod
