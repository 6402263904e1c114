// A growable byte queue.
#include "media/base/ring_buffer.h"

#include <atomic>
#include <cstring>

#include "media/base/log.h"
#include "media/base/memory.h"

namespace ZaDod {

// A block the ring grew out of, with the bytes it still holds.
struct RingBlock {
  RingBlock* Next;
  unsigned char* Data;
  int Start;
  int Length;
  int Size;
};

namespace {

constexpr int64_t kSizeLimit = 0x7FFFFFFF;  // the record's fields are 32-bit

std::atomic<uint64_t> movedBytes{0};

void normalise(RingBuffer* ring) {
  if (ring->Start == ring->BufferSize) ring->Start = 0;
  if (ring->End == ring->BufferSize) ring->End = 0;
}

// Copies `size` bytes that start at `from` in a block of `blockSize`, wrapping at its end.
void copyOut(const unsigned char* block, int blockSize, int from, int size, unsigned char* out) {
  int first = blockSize - from;
  if (first >= size) {
    std::memcpy(out, block + from, size);
  } else {
    std::memcpy(out, block + from, first);
    std::memcpy(out + first, block, size - first);
  }
}

// Up to two pieces for `size` bytes from `from` in a block; the number added.
int piecesOf(const unsigned char* block, int blockSize, int from, int size, RingPiece* pieces, int max) {
  if (size <= 0 || max <= 0) return 0;
  const int first = blockSize - from < size ? blockSize - from : size;
  pieces[0] = {block + from, static_cast<uint32_t>(first)};
  if (first == size || max < 2) return 1;
  pieces[1] = {block, static_cast<uint32_t>(size - first)};
  return 2;
}

int refuseGrowth(int64_t size) {
  LogFormatUtf16(u"リングバッファの再確保に失敗しました(確保しようとしたサイズ %lld byte)",
                 static_cast<long long>(size));
  return -1;
}

// Copies the first `size` held bytes to `out` (when not null) and takes them out when
// `take` is set. The caller has checked that they are held.
void consume(RingBuffer* ring, unsigned char* out, int size, bool take) {
  normalise(ring);
  RingBlock* b = ring->Older;
  while (size > 0 && b) {
    const int k = b->Length < size ? b->Length : size;
    if (out) {
      copyOut(b->Data, b->Size, b->Start, k, out);
      out += k;
    }
    size -= k;
    if (!take) {
      b = b->Next;
      continue;
    }
    b->Start = (b->Start + k) % b->Size;
    b->Length -= k;
    ring->OlderLength -= k;
    ring->DataLength -= k;
    if (b->Length > 0) break;  // size is 0 now
    ring->Older = b->Next;
    MemFree(b->Data);
    MemFree(b);
    b = ring->Older;
  }
  if (size <= 0) return;
  if (out) copyOut(ring->DataBuffer, ring->BufferSize, ring->Start, size, out);
  if (take) {
    ring->Start = (ring->Start + size) % ring->BufferSize;
    ring->DataLength -= size;
  }
}

}  // namespace

int RingBufferInitialize(RingBuffer* ring) {
  std::memset(ring, 0, sizeof(*ring));
  return 0;
}

int RingBufferTerminate(RingBuffer* ring) {
  for (RingBlock* b = ring->Older; b;) {
    RingBlock* next = b->Next;
    MemFree(b->Data);
    MemFree(b);
    b = next;
  }
  MemFree(ring->DataBuffer);
  std::memset(ring, 0, sizeof(*ring));
  return 0;
}

int RingBufferReserve(RingBuffer* ring, uint32_t addSize) {
  normalise(ring);
  const int64_t held = ring->DataLength;
  const int64_t current = held - ring->OlderLength;
  if (static_cast<int64_t>(ring->BufferSize) >= current + addSize) return 0;

  // The ring gains half what it holds beside the request, as one block would grow.
  const int64_t gain = held / 2 + static_cast<int64_t>(addSize) + 1000;
  if (current <= RingBufferMoveMax) {
    const int64_t newSize = current + gain;
    unsigned char* block = nullptr;
    if (newSize <= kSizeLimit && held + addSize <= kSizeLimit)
      block = static_cast<unsigned char*>(MemAlloc(static_cast<size_t>(newSize), "ring_buffer.cpp", __LINE__));
    if (block == nullptr) return refuseGrowth(newSize);
    if (current > 0) copyOut(ring->DataBuffer, ring->BufferSize, ring->Start, static_cast<int>(current), block);
    movedBytes.fetch_add(static_cast<uint64_t>(current), std::memory_order_relaxed);
    MemFree(ring->DataBuffer);
    ring->DataBuffer = block;
    ring->BufferSize = static_cast<int>(newSize);
    ring->Start = 0;
    ring->End = static_cast<int>(current);
    return 0;
  }

  // Too much to move: the block keeps its bytes behind the older ones, and new bytes go
  // to a block of their own.
  unsigned char* block = nullptr;
  RingBlock* node = nullptr;
  if (gain <= kSizeLimit && held + addSize <= kSizeLimit) {
    block = static_cast<unsigned char*>(MemAlloc(static_cast<size_t>(gain), "ring_buffer.cpp", __LINE__));
    node = static_cast<RingBlock*>(MemAlloc(sizeof(RingBlock), "ring_buffer.cpp", __LINE__));
  }
  if (block == nullptr || node == nullptr) {
    MemFree(block);
    MemFree(node);
    return refuseGrowth(gain);
  }
  *node = RingBlock{nullptr, ring->DataBuffer, ring->Start, static_cast<int>(current), ring->BufferSize};
  RingBlock** tail = &ring->Older;
  while (*tail) tail = &(*tail)->Next;
  *tail = node;
  ring->OlderLength += static_cast<int>(current);
  ring->DataBuffer = block;
  ring->BufferSize = static_cast<int>(gain);
  ring->Start = 0;
  ring->End = 0;
  return 0;
}

int RingBufferRead(RingBuffer* ring, void* buffer, int size, int peek) {
  if (size < 0 || ring->DataLength < size) return -1;
  if (size > 0) consume(ring, static_cast<unsigned char*>(buffer), size, !peek);
  return 0;
}

int RingBufferSkip(RingBuffer* ring, int size) {
  if (size < 0 || ring->DataLength < size) return -1;
  if (size > 0) consume(ring, nullptr, size, true);
  return 0;
}

int RingBufferPieces(const RingBuffer* ring, uint32_t size, RingPiece* pieces, int max) {
  if (size > static_cast<uint32_t>(ring->DataLength)) size = static_cast<uint32_t>(ring->DataLength);
  int count = 0;
  int left = static_cast<int>(size);
  for (const RingBlock* b = ring->Older; b && left > 0 && count < max; b = b->Next) {
    const int k = b->Length < left ? b->Length : left;
    count += piecesOf(b->Data, b->Size, b->Start, k, pieces + count, max - count);
    left -= k;
  }
  if (left > 0 && count < max) {
    const int from = ring->Start == ring->BufferSize ? 0 : ring->Start;
    count += piecesOf(ring->DataBuffer, ring->BufferSize, from, left, pieces + count, max - count);
  }
  return count;
}

uint64_t RingBufferMovedBytes() { return movedBytes.load(std::memory_order_relaxed); }

}  // namespace ZaDod
