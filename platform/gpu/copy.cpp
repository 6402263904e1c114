// Copies, stretches, uploads, fills and maps. Formats are chosen once per call: same-layout
// copies move bytes, others run rows of texels through the formats' row routines.
#include "platform/gpu/copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/journal.h"

namespace plat::gpu {

namespace {

// Bounds the stack arrays of Float4 in convertRect and resolveBox, so a row of any width is
// converted in pieces of at most this many texels.
constexpr int kChunk = 64;  // texels converted per step

// Argument text for the journal: a null box reads "all", any other box reads
// "left,top-right,bottom".
std::string boxText(const Box* b) {
  if (!b) return "all";
  return std::to_string(b->left) + "," + std::to_string(b->top) + "-" + std::to_string(b->right) + "," +
         std::to_string(b->bottom);
}

bool validSub(const Texture& t, int sub) { return sub >= 0 && sub < t.subresourceCount(); }

// The box inside a subresource (null: all of it); false when any edge lies outside.
bool clipBox(const Subresource& s, const Box* in, Box& out) {
  // A zero-size box such as {3,2,3,5} passes and gives an empty copy; a box whose right is below
  // its left, or whose far edge passes the subresource, fails.
  out = in ? *in : Box{0, 0, s.width, s.height};
  return out.left >= 0 && out.top >= 0 && out.left <= out.right && out.top <= out.bottom && out.right <= s.width &&
         out.bottom <= s.height;
}

// A block-format box: it starts on a block and its far edges round up to whole blocks,
// which may pass the edge of a level smaller than a block but not its last block.
bool blockBox(const Subresource& s, const Box* in, Box& out) {
  // The box stays in texels, with its far edges rounded up to multiples of 4. For example, on a 2
  // x 2 level the box {0,0,2,2} becomes {0,0,4,4}, because (2 + 3) & ~3 = 4 does not pass the
  // level's one rounded block. On a 4 x 4 level the box {0,0,5,4} fails, since 8 > 4.
  out = in ? *in : Box{0, 0, s.width, s.height};
  if (out.left < 0 || out.top < 0 || out.left > out.right || out.top > out.bottom) return false;
  if ((out.left & 3) || (out.top & 3)) return false;
  // The rounding is done in 64 bits so that a right or bottom near INT_MAX cannot overflow when 3
  // is added.
  const int64_t right = (int64_t(out.right) + 3) & ~int64_t(3), bottom = (int64_t(out.bottom) + 3) & ~int64_t(3);
  if (right > ((s.width + 3) & ~3) || bottom > ((s.height + 3) & ~3)) return false;
  out.right = int(right);
  out.bottom = int(bottom);
  return true;
}

// Rows move bottom-up when the destination lies after the source, so that a copy inside one
// subresource reads every row before overwriting it.
void copyBytesRect(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, size_t bytes, int rows) {
  // std::less gives a total order even for pointers into unrelated storage, so user data and
  // texture storage can be compared. memmove covers overlap inside a single row.
  if (std::less<const uint8_t*>()(src, dst)) {
    for (int r = rows - 1; r >= 0; --r) std::memmove(dst + size_t(r) * dstPitch, src + size_t(r) * srcPitch, bytes);
  } else {
    for (int r = 0; r < rows; ++r) std::memmove(dst + size_t(r) * dstPitch, src + size_t(r) * srcPitch, bytes);
  }
}

// Converts a w x h texel rectangle between formats, a chunk of a row at a time.
void convertRect(Format df, uint8_t* dst, size_t dstPitch, int dx, int dy, Format sf, const uint8_t* src,
                 size_t srcPitch, int sx, int sy, int w, int h) {
  // Each piece of a source row is decoded into Float4 by loadTexels and encoded by the destination
  // format's storeRow. Callers check that storeRow exists.
  const StoreRowFn store = formatInfo(df).storeRow;
  const size_t dbytes = formatInfo(df).bytes;
  Float4 buf[kChunk];
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dst + size_t(dy + y) * dstPitch + size_t(dx) * dbytes;
    for (int x = 0; x < w; x += kChunk) {
      const int n = w - x < kChunk ? w - x : kChunk;
      loadTexels(sf, src, srcPitch, sx + x, sy + y, n, buf);
      store(buf, row + size_t(x) * dbytes, n);
    }
  }
}

Status copyPlane(Texture& dst, int dstSub, int dstX, int dstY, Texture& src, int srcSub, const Box* srcBox,
                 int dstPlane, int srcPlane) {
  const Subresource& ds = dst.sub(dstSub);
  const Subresource& ss = src.sub(srcSub);
  const Format df = dst.format(), sf = src.format();
  // Formats of one family share a byte layout, so their texels are copied as bytes with no
  // conversion.
  const bool raw = sameFamily(df, sf);
  Box b;
  // A block copy works in 4 x 4 blocks: texel coordinates divide by 4, and a subresource's pitch
  // spans one row of blocks. For example, the box {4,8,12,16} copies 2 blocks from each of 2 block
  // rows, starting at block row 2 and block column 1.
  if (isBlock(sf) && raw) {
    // The destination must start on a block edge, and the rounded box must fit inside the
    // destination's size rounded up to whole blocks.
    if (!blockBox(ss, srcBox, b) || (dstX & 3) || (dstY & 3) || dstX < 0 || dstY < 0) return Status::invalidArgument;
    if (int64_t(dstX) + (b.right - b.left) > ((ds.width + 3) & ~3) ||
        int64_t(dstY) + (b.bottom - b.top) > ((ds.height + 3) & ~3))
      return Status::invalidArgument;
    // This empty-box test runs only after validation, so an empty box at a bad position still
    // fails.
    if (b.left == b.right || b.top == b.bottom) return Status::ok;
    const size_t bytes = formatInfo(sf).bytes;
    copyBytesRect(dst.plane(dstSub, dstPlane) + size_t(dstY / 4) * ds.pitch + size_t(dstX / 4) * bytes, ds.pitch,
                  src.plane(srcSub, srcPlane) + size_t(b.top / 4) * ss.pitch + size_t(b.left / 4) * bytes, ss.pitch,
                  size_t((b.right - b.left) / 4) * bytes, (b.bottom - b.top) / 4);
    return Status::ok;
  }
  if (isBlock(df)) return Status::unsupported;  // nothing encodes blocks
  // The sums are taken in 64 bits so that a large dstX or dstY cannot wrap past the bounds test.
  if (!clipBox(ss, srcBox, b) || dstX < 0 || dstY < 0 || int64_t(dstX) + (b.right - b.left) > ds.width ||
      int64_t(dstY) + (b.bottom - b.top) > ds.height)
    return Status::invalidArgument;
  const int w = b.right - b.left, h = b.bottom - b.top;
  if (w == 0 || h == 0) return Status::ok;
  if (raw) {
    const size_t bytes = formatInfo(sf).bytes;
    copyBytesRect(dst.plane(dstSub, dstPlane) + size_t(dstY) * ds.pitch + size_t(dstX) * bytes, ds.pitch,
                  src.plane(srcSub, srcPlane) + size_t(b.top) * ss.pitch + size_t(b.left) * bytes, ss.pitch, size_t(w) * bytes, h);
    return Status::ok;
  }
  // The destination format has no row encoder, so no converted copy into it can be made.
  if (!formatInfo(df).storeRow) return Status::unsupported;
  convertRect(df, dst.plane(dstSub, dstPlane), ds.pitch, dstX, dstY, sf, src.plane(srcSub, srcPlane), ss.pitch, b.left, b.top, w, h);
  return Status::ok;
}

// A copy between textures of one sample count moves each sample plane; a single-sample
// source is copied into every plane of a multisampled destination. A multisampled source
// reaches a single-sample texture only through a resolve.
Status copyRegionImpl(Texture& dst, int dstSub, int dstX, int dstY, Texture& src, int srcSub, const Box* srcBox) {
  if (!validSub(dst, dstSub) || !validSub(src, srcSub)) return Status::invalidArgument;
  // Sample counts must match, or the source must have a single sample.
  if (src.samples() != dst.samples() && src.samples() != 1) return Status::invalidArgument;
  // A copy within one multisampled texture is refused outright.
  if (&dst == &src && dst.samples() != 1) return Status::invalidArgument;
  // The source plane is 0 for a single-sample source and p otherwise. A 4-sample destination fed
  // by a 1-sample source therefore gets plane 0 written four times. On the first failing plane the
  // call returns, and any planes already copied keep their new contents.
  for (int p = 0; p < dst.samples(); ++p)
    if (const Status st = copyPlane(dst, dstSub, dstX, dstY, src, srcSub, srcBox, p, src.samples() == 1 ? 0 : p);
        st != Status::ok)
      return st;
  return Status::ok;
}

// The average of the samples of box b of a multisampled subresource, stored in its format
// at `out` (rows `pitch` bytes apart).
void resolveBox(const Texture& src, int sub, const Box& b, uint8_t* out, size_t pitch) {
  // Sample plane 0 is loaded into sum, every other plane is added into it, and the result is
  // scaled by 1/n, so four samples give a scale of 0.25. Output texel (x, y) lands at out offset
  // (x - b.left, y - b.top), so out holds only the box.
  const Format f = src.format();
  const Subresource& s = src.sub(sub);
  const StoreRowFn store = formatInfo(f).storeRow;
  const size_t bytes = formatInfo(f).bytes;
  const int n = src.samples();
  const float scale = 1.0f / float(n);
  Float4 sum[kChunk], one[kChunk];
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; x += kChunk) {
      const int m = b.right - x < kChunk ? b.right - x : kChunk;
      loadTexels(f, src.plane(sub, 0), s.pitch, x, y, m, sum);
      for (int p = 1; p < n; ++p) {
        loadTexels(f, src.plane(sub, p), s.pitch, x, y, m, one);
        for (int i = 0; i < m; ++i)
          for (int c = 0; c < 4; ++c) sum[i][c] += one[i][c];
      }
      for (int i = 0; i < m; ++i)
        for (int c = 0; c < 4; ++c) sum[i][c] *= scale;
      store(sum, out + size_t(y - b.top) * pitch + size_t(x - b.left) * bytes, m);
    }
  }
}

// Source columns (or rows) and their 1/256 weights for a linear stretch of n source texels
// from `first` onto m destination texels.
void linearTaps(int first, int n, int m, std::vector<int>& i0, std::vector<int>& i1, std::vector<int>& wt) {
  // Source position f is where the centre of destination texel x falls. Tracing n = 2 and m = 4:
  // scale = 0.5. At x=0, f=-0.25, so a=-1 is clamped to 0 with weight 0. At x=1, f=0.25 gives a=0,
  // b=1, w=64. At x=2, f=0.75 gives a=0, b=1, w=192. At x=3, f=1.25 gives a=1, w=64, and b=2 is
  // clamped to 1. Every index returned is offset by `first`.
  i0.resize(size_t(m));
  i1.resize(size_t(m));
  wt.resize(size_t(m));
  const float scale = float(n) / float(m);
  for (int x = 0; x < m; ++x) {
    const float f = (float(x) + 0.5f) * scale - 0.5f;
    const float fl = std::floor(f);
    int a = int(fl), w = int((f - fl) * 256.0f);
    // Keeps the weight within 0..255 when float rounding puts f - fl at or near 1.
    if (w > 255) w = 255;
    int b = a + 1;
    if (a < 0) a = 0, w = 0;
    if (b > n - 1) b = n - 1;
    if (a > n - 1) a = n - 1;
    i0[size_t(x)] = first + a;
    i1[size_t(x)] = first + b;
    wt[size_t(x)] = w;
  }
}

}  // namespace

Status copyRegion(Texture& dst, int dstSub, int dstX, int dstY, Texture& src, int srcSub, const Box* srcBox) {
  // journalCall gets the call name and a function that builds the argument text. When it returns
  // false, the call ends with injectedFailure before any argument is checked or any byte is moved.
  if (!journalCall("CopyRegion", [&] {
        return std::to_string(dstSub) + " at " + std::to_string(dstX) + "," + std::to_string(dstY) + " from " +
               std::to_string(srcSub) + " " + boxText(srcBox);
      }))
    return Status::injectedFailure;
  return copyRegionImpl(dst, dstSub, dstX, dstY, src, srcSub, srcBox);
}

Status copyResource(Resource& dst, Resource& src) {
  if (!journalCall("CopyResource", [] { return std::string(); })) return Status::injectedFailure;
  // A resource cannot be copied onto itself, and a buffer cannot be copied onto a texture or the
  // reverse.
  if (&dst == &src || dst.kind() != src.kind()) return Status::invalidArgument;
  if (dst.kind() == Resource::Kind::buffer) {
    auto& d = static_cast<Buffer&>(dst);
    auto& s = static_cast<Buffer&>(src);
    if (d.size() != s.size()) return Status::invalidArgument;
    std::memcpy(d.data(), s.data(), d.size());
    return Status::ok;
  }
  auto& d = static_cast<Texture&>(dst);
  auto& s = static_cast<Texture&>(src);
  const TextureDesc &dd = d.desc(), &sd = s.desc();
  if (dd.width != sd.width || dd.height != sd.height || dd.levels != sd.levels || dd.slices != sd.slices ||
      dd.samples != sd.samples)
    return Status::invalidArgument;
  // Conversion cannot write block formats, so a block destination accepts only a source of its own
  // family.
  if (isBlock(dd.format) && !sameFamily(dd.format, sd.format)) return Status::unsupported;
  if (sameFamily(dd.format, sd.format)) {
    // Matching descriptions and byte layout mean the whole storage is copied in one step,
    // including every sample plane.
    std::memcpy(d.storage(), s.storage(), d.storageSize());
    return Status::ok;
  }
  // The descriptions match, so subresource i has the same size in both textures, and each is
  // converted with its whole area.
  for (int i = 0; i < d.subresourceCount(); ++i)
    if (const Status st = copyRegionImpl(d, i, 0, 0, s, i, nullptr); st != Status::ok) return st;
  return Status::ok;
}

Status stretchRect(Texture& dst, int dstSub, const Box* dstRect, Texture& src, int srcSub, const Box* srcRect,
                   StretchFilter filter) {
  if (!journalCall("StretchRect", [&] {
        return std::to_string(dstSub) + " " + boxText(dstRect) + " from " + std::to_string(srcSub) + " " +
               boxText(srcRect) + (filter == StretchFilter::point ? " point" : " linear");
      }))
    return Status::injectedFailure;
  if (!validSub(dst, dstSub) || !validSub(src, srcSub)) return Status::invalidArgument;
  // Stretching a subresource onto itself is refused, since reads and writes would share the same
  // texels.
  if (&dst == &src && dstSub == srcSub) return Status::invalidArgument;
  const Subresource& ds = dst.sub(dstSub);
  const Subresource& ss = src.sub(srcSub);
  Box db, sb;
  if (!clipBox(ds, dstRect, db) || !clipBox(ss, srcRect, sb)) return Status::invalidArgument;
  const Format df = dst.format(), sf = src.format();
  if (isBlock(df)) return Status::unsupported;
  const int dw = db.right - db.left, dh = db.bottom - db.top, sw = sb.right - sb.left, sh = sb.bottom - sb.top;
  // Any empty rectangle, on either side, succeeds without writing anything.
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return Status::ok;
  if (dst.samples() != 1) {
    // Into a multisampled texture only a same-size copy of one sample count or a
    // single-sample source, written to every sample.
    if (dw != sw || dh != sh || (src.samples() != 1 && src.samples() != dst.samples())) return Status::invalidArgument;
    return copyRegionImpl(dst, dstSub, db.left, db.top, src, srcSub, &sb);
  }
  // The single-sample path writes only the destination's data(dstSub).
  uint8_t* dbase = dst.data(dstSub);
  const uint8_t* sbase = src.data(srcSub);
  size_t spitch = ss.pitch;
  const size_t dbytes = formatInfo(df).bytes;
  const StoreRowFn store = formatInfo(df).storeRow;
  // A multisampled source is resolved first (its box only), then stretched as it is.
  std::vector<uint8_t> resolved;
  // The resolved box is kept in the source format with tight rows of sw texels. sb is moved to the
  // buffer's origin, so all later source indexing reads the resolved copy.
  if (src.samples() != 1) {
    if (isBlock(sf) || !formatInfo(sf).storeRow) return Status::unsupported;
    spitch = size_t(sw) * formatInfo(sf).bytes;
    resolved.resize(spitch * size_t(sh));
    resolveBox(src, srcSub, sb, resolved.data(), spitch);
    sbase = resolved.data();
    sb = Box{0, 0, sw, sh};
  }

  if (filter == StretchFilter::point) {
    // Destination texel x takes the source texel under its centre.
    std::vector<int> col(static_cast<size_t>(dw));
    // Column x takes floor((2x + 1) * sw / (2 * dw)), the source texel under its centre. For
    // example, with sw = 3 and dw = 2, the two columns read source texels 0 and 2. The product is
    // formed in 64 bits.
    for (int x = 0; x < dw; ++x) col[size_t(x)] = sb.left + int((int64_t(2 * x + 1) * sw) / (int64_t(2) * dw));
    // In the same family each texel is copied as its bytes. The resolved buffer keeps the source
    // format, so this path also serves multisampled sources.
    const bool raw = sameFamily(df, sf) && !isBlock(sf);
    std::vector<Float4> srcRow(raw ? 0 : size_t(sw)), out(raw ? 0 : size_t(dw));
    // The last decoded source row is kept. When magnifying vertically, destination rows that map
    // to the same source row decode it only once.
    int loaded = -1;
    for (int y = 0; y < dh; ++y) {
      const int sy = sb.top + int((int64_t(2 * y + 1) * sh) / (int64_t(2) * dh));
      uint8_t* drow = dbase + size_t(db.top + y) * ds.pitch + size_t(db.left) * dbytes;
      if (raw) {
        const uint8_t* srow = sbase + size_t(sy) * spitch;
        for (int x = 0; x < dw; ++x) std::memcpy(drow + size_t(x) * dbytes, srow + size_t(col[size_t(x)]) * dbytes, dbytes);
        continue;
      }
      if (sy != loaded) {
        loadTexels(sf, sbase, spitch, sb.left, sy, sw, srcRow.data());
        loaded = sy;
      }
      // srcRow starts at sb.left, so column indices are made relative to it.
      for (int x = 0; x < dw; ++x) out[size_t(x)] = srcRow[size_t(col[size_t(x)] - sb.left)];
      store(out.data(), drow, dw);
    }
    return Status::ok;
  }

  std::vector<int> cx0, cx1, wx, ry0, ry1, wy;
  // Columns are tapped from 0 because the top and bottom rows are loaded starting at sb.left. Rows
  // are tapped from sb.top because they are passed to loadTexels as absolute row numbers.
  linearTaps(0, sw, dw, cx0, cx1, wx);
  linearTaps(sb.top, sh, dh, ry0, ry1, wy);
  std::vector<Float4> top(static_cast<size_t>(sw)), bottom(static_cast<size_t>(sw)), out(static_cast<size_t>(dw));
  int topRow = -1, bottomRow = -1;
  for (int y = 0; y < dh; ++y) {
    const int y0 = ry0[size_t(y)], y1 = ry1[size_t(y)];
    if (y0 != topRow) {
      // Moving down by one source row turns the old bottom row into the new top row, so the rows
      // are swapped instead of decoded again. For example, taps (3,4) followed by (4,5) swap, then
      // load only row 5.
      if (y0 == bottomRow) std::swap(top, bottom), std::swap(topRow, bottomRow);
      else loadTexels(sf, sbase, spitch, sb.left, y0, sw, top.data()), topRow = y0;
    }
    if (y1 != bottomRow) loadTexels(sf, sbase, spitch, sb.left, y1, sw, bottom.data()), bottomRow = y1;
    const int v = wy[size_t(y)];
    for (int x = 0; x < dw; ++x) {
      const size_t a = size_t(cx0[size_t(x)]), b = size_t(cx1[size_t(x)]);
      // wx and v are the horizontal and vertical weights in 1/256 units taken from linearTaps.
      out[size_t(x)] = bilerp(top[a], top[b], bottom[a], bottom[b], wx[size_t(x)], v);
    }
    store(out.data(), dbase + size_t(db.top + y) * ds.pitch + size_t(db.left) * dbytes, dw);
  }
  return Status::ok;
}

Status updateSubresource(Texture& dst, int sub, const Box* box, const void* data, size_t rowPitch) {
  if (!journalCall("UpdateSubresource", [&] {
        return std::to_string(sub) + " " + boxText(box) + " pitch " + std::to_string(rowPitch);
      }))
    return Status::injectedFailure;
  if (!validSub(dst, sub) || data == nullptr || dst.samples() != 1) return Status::invalidArgument;
  const Subresource& s = dst.sub(sub);
  const Format f = dst.format();
  const size_t bytes = formatInfo(f).bytes;
  Box b;
  size_t rowLen, first;
  int rows;
  // For a block format, rows and row length are counted in blocks, and the box is rounded out as
  // blockBox describes.
  if (isBlock(f)) {
    if (!blockBox(s, box, b)) return Status::invalidArgument;
    rowLen = size_t((b.right - b.left) / 4) * bytes;
    rows = (b.bottom - b.top) / 4;
    first = size_t(b.top / 4) * s.pitch + size_t(b.left / 4) * bytes;
  } else {
    if (!clipBox(s, box, b)) return Status::invalidArgument;
    rowLen = size_t(b.right - b.left) * bytes;
    rows = b.bottom - b.top;
    first = size_t(b.top) * s.pitch + size_t(b.left) * bytes;
  }
  if (rowLen == 0 || rows == 0) return Status::ok;
  // rowPitch matters only between rows, so a single row is accepted with any pitch, even 0.
  if (rows > 1 && rowPitch < rowLen) return Status::invalidArgument;
  copyBytesRect(dst.data(sub) + first, s.pitch, static_cast<const uint8_t*>(data), rowPitch, rowLen, rows);
  return Status::ok;
}

Status updateBuffer(Buffer& dst, const Box* box, const void* data) {
  if (!journalCall("UpdateBuffer", [&] { return boxText(box); })) return Status::injectedFailure;
  if (data == nullptr) return Status::invalidArgument;
  size_t left = 0, right = dst.size();
  // A buffer box gives a byte range in left and right, and it must have top 0 and bottom 1. A null
  // box writes the whole buffer.
  if (box) {
    if (box->left < 0 || box->left > box->right || size_t(box->right) > dst.size() || box->top != 0 ||
        box->bottom != 1)
      return Status::invalidArgument;
    left = size_t(box->left);
    right = size_t(box->right);
  }
  // memmove still copies correctly when data points into the buffer itself.
  std::memmove(dst.data() + left, data, right - left);
  return Status::ok;
}

Status resolveSubresource(Texture& dst, int dstSub, Texture& src, int srcSub, Format format) {
  if (!journalCall("ResolveSubresource", [&] { return std::to_string(dstSub) + " from " + std::to_string(srcSub); }))
    return Status::injectedFailure;
  if (!validSub(dst, dstSub) || !validSub(src, srcSub)) return Status::invalidArgument;
  // The given format must share a byte layout with both textures. The resolve stores in the source
  // format, straight into the destination's bytes.
  if (!sameFamily(format, dst.format()) || !sameFamily(format, src.format())) return Status::invalidArgument;
  if (dst.sub(dstSub).width != src.sub(srcSub).width || dst.sub(dstSub).height != src.sub(srcSub).height ||
      dst.samples() != 1)
    return Status::invalidArgument;
  // A single-sample source needs no averaging, so the resolve becomes a plain whole-subresource
  // copy.
  if (src.samples() == 1) return copyRegionImpl(dst, dstSub, 0, 0, src, srcSub, nullptr);
  if (isBlock(format) || !formatInfo(format).storeRow || !formatInfo(dst.format()).storeRow)
    return Status::unsupported;
  const Subresource& d = dst.sub(dstSub);
  resolveBox(src, srcSub, Box{0, 0, d.width, d.height}, dst.data(dstSub), d.pitch);
  return Status::ok;
}

namespace {

// Repeats one stored texel over a rectangle: the first row texel by texel, then row copies.
void fillStored(uint8_t* base, size_t pitch, size_t bytes, const Box& b, const uint8_t* texel) {
  const int w = b.right - b.left;
  // With 4-byte texels, each row is written straight from the word. With SSE2, four texels are
  // stored per unaligned 16-byte store, and the remainder is stored one at a time.
  if (bytes == 4) {
    // Every row stored from the word itself: no row is read back to copy it.
    uint32_t word;
    std::memcpy(&word, texel, 4);
    for (int y = b.top; y < b.bottom; ++y) {
      uint8_t* row = base + size_t(y) * pitch + size_t(b.left) * 4;
      int x = 0;
#if defined(__SSE2__)
      const __m128i four = _mm_set1_epi32(int(word));
      for (; x + 4 <= w; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + size_t(x) * 4), four);
#endif
      for (; x < w; ++x) std::memcpy(row + size_t(x) * 4, &word, 4);
    }
    return;
  }
  // For any other texel size, the first row is built texel by texel, and each later row is a copy
  // of it.
  uint8_t* first = base + size_t(b.top) * pitch + size_t(b.left) * bytes;
  if (bytes == 1) {
    std::memset(first, texel[0], size_t(w));
  } else {
    for (int x = 0; x < w; ++x) std::memcpy(first + size_t(x) * bytes, texel, bytes);
  }
  for (int y = b.top + 1; y < b.bottom; ++y)
    std::memcpy(base + size_t(y) * pitch + size_t(b.left) * bytes, first, size_t(w) * bytes);
}

Status fillImpl(Texture& dst, int sub, const Box* rect, const Float4& colour, Format as) {
  if (!validSub(dst, sub)) return Status::invalidArgument;
  // Format::Unknown means the texture's own format. Any other format must share its byte layout.
  if (as == Format::Unknown) as = dst.format();
  if (!sameFamily(as, dst.format())) return Status::invalidArgument;
  const FormatInfo& info = formatInfo(as);
  if (!info.storeRow) return Status::unsupported;
  const Subresource& s = dst.sub(sub);
  Box b;
  if (!clipBox(s, rect, b)) return Status::invalidArgument;
  if (b.left == b.right || b.top == b.bottom) return Status::ok;
  uint8_t texel[16];
  // The colour is encoded once into a single texel, which can hold up to 16 bytes, and every texel
  // of the box is then set to those bytes.
  info.storeRow(&colour, texel, 1);
  // A new graph is cleared to zero once it is made; its storage already is.
  if (dst.blank() && std::all_of(texel, texel + info.bytes, [](uint8_t v) { return v == 0; })) return Status::ok;
  // Each sample plane receives the fill.
  for (int p = 0; p < dst.samples(); ++p) fillStored(dst.plane(sub, p), s.pitch, info.bytes, b, texel);
  return Status::ok;
}

}  // namespace

Status fillRect(Texture& dst, int sub, const Box* rect, const Float4& colour, Format as) {
  if (!journalCall("FillRect", [&] { return std::to_string(sub) + " " + boxText(rect); })) return Status::injectedFailure;
  return fillImpl(dst, sub, rect, colour, as);
}

Status clearRenderTarget(View& target, const Float4& colour) {
  if (!journalCall("ClearRenderTarget", [] { return std::string(); })) return Status::injectedFailure;
  if (target.desc().kind != ViewKind::renderTarget) return Status::invalidArgument;
  // Each slice of the view is cleared at the view's first level, and the clear stops at the first
  // slice that fails.
  for (int slice = 0; slice < target.desc().sliceCount; ++slice)
    if (const Status s = fillImpl(target.texture(), target.subresource(0, slice), nullptr, colour, target.format());
        s != Status::ok)
      return s;
  return Status::ok;
}

Status clearDepthStencil(View& depth, bool clearDepth, float value, bool clearStencil, uint8_t stencil) {
  if (!journalCall("ClearDepthStencil", [&] { return std::to_string(value) + " " + std::to_string(stencil); }))
    return Status::injectedFailure;
  if (depth.desc().kind != ViewKind::depthStencil) return Status::invalidArgument;
  Texture& t = depth.texture();
  const Format f = depth.format();
  // A screen clear comes every frame whether or not anything tested depth since: when no
  // byte of the texture was written since this view's last clear, and that clear filled
  // what this one asks for, the buffer already holds it.
  View::Cleared& last = depth.cleared();
  // The depth value is compared by its bit pattern. So 0.0 and -0.0 count as different values, and
  // a NaN matches only the same bits.
  uint32_t depthBits;
  std::memcpy(&depthBits, &value, 4);
  bool mapped = false;
  // While any subresource is mapped, the shortcut is off and the clear is always done.
  for (int sub = 0; sub < t.subresourceCount(); ++sub) mapped = mapped || t.isMapped(sub);
  // The clear is skipped only when the write count is unchanged and each part asked for was filled
  // with the same value by the last clear.
  if (!mapped && last.writes == t.writes() && (!clearDepth || (last.depth && last.depthBits == depthBits)) &&
      (!clearStencil || (last.stencil && last.stencilValue == stencil)))
    return Status::ok;
  // Taken before clearing, so it reports whether anything wrote to the texture between the two
  // clears.
  const bool untouched = last.writes == t.writes();
  for (int slice = 0; slice < depth.desc().sliceCount; ++slice) {
    const int sub = depth.subresource(0, slice);
    const Subresource& s = t.sub(sub);
    if (f == Format::D24S8) {
      // Depth and stencil share each word: clear only the asked parts.
      const uint32_t keep = (clearDepth ? 0u : 0x00FFFFFFu) | (clearStencil ? 0u : 0xFF000000u);
      const uint32_t set = (clearDepth ? floatToUnorm(value, 24) : 0u) | (clearStencil ? uint32_t(stencil) << 24 : 0u);
      // With neither part asked for, every bit is kept and the slice is left alone.
      if (keep == 0xFFFFFFFFu) continue;
      uint8_t* base = t.data(sub);
      const Box rows{0, 0, s.width, s.height * t.samples()};  // sample planes follow one another
      // With nothing kept, each word becomes `set`, written by the plain 4-byte fill across every
      // sample plane.
      if (keep == 0) {
        uint8_t texel[4];
        std::memcpy(texel, &set, 4);
        fillStored(base, s.pitch, 4, rows, texel);
        continue;
      }
      // Otherwise each word is read, masked and rewritten, so the part not asked for keeps its
      // bits.
      for (int y = 0; y < rows.bottom; ++y) {
        uint8_t* p = base + size_t(y) * s.pitch;
        for (int x = 0; x < s.width; ++x, p += 4) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          v = (v & keep) | set;
          std::memcpy(p, &v, 4);
        }
      }
    } else if (clearDepth) {
      fillImpl(t, sub, nullptr, Float4{value, 0.0f, 0.0f, 1.0f}, f);
    }
  }
  // What this clear filled adds to what the last one left while nothing came between.
  last.depth = clearDepth || (untouched && last.depth);
  last.stencil = clearStencil || (untouched && last.stencil);
  if (clearDepth) last.depthBits = depthBits;
  if (clearStencil) last.stencilValue = stencil;
  last.writes = t.writes();
  return Status::ok;
}

Status map(Resource& resource, int sub, MapMode mode, Mapped& out) {
  if (!journalCall("Map", [&] { return std::to_string(sub) + " mode " + std::to_string(int(mode)); }))
    return Status::injectedFailure;
  // A subresource can be mapped only once at a time, and its index must be in range.
  if (sub < 0 || sub >= resource.subresourceCount() || resource.isMapped(sub)) return Status::invalidArgument;
  const uint32_t cpu = resource.cpuAccess();
  bool allowed = false;
  switch (mode) {
    // Staging resources map for reading or writing when the matching CPU flag is set. readWrite
    // needs exactly both flags. The two write-only modes need a Dynamic resource with write
    // access.
    case MapMode::read: allowed = resource.usage() == Usage::Staging && (cpu & kCpuRead); break;
    case MapMode::write: allowed = resource.usage() == Usage::Staging && (cpu & kCpuWrite); break;
    case MapMode::readWrite: allowed = resource.usage() == Usage::Staging && cpu == (kCpuRead | kCpuWrite); break;
    case MapMode::writeDiscard:
    case MapMode::writeNoOverwrite: allowed = resource.usage() == Usage::Dynamic && (cpu & kCpuWrite); break;
  }
  if (!allowed) return Status::invalidArgument;
  if (resource.kind() == Resource::Kind::buffer) {
    auto& b = static_cast<Buffer&>(resource);
    // A buffer passes its size in the places where a texture passes the subresource's pitch and
    // its size.
    out = Mapped{b.data(), b.size(), b.size()};
  } else {
    auto& t = static_cast<Texture&>(resource);
    out = Mapped{t.data(sub), t.sub(sub).pitch, t.sub(sub).size};
  }
  resource.setMapped(sub, true);
  return Status::ok;
}

Status unmap(Resource& resource, int sub) {
  if (!journalCall("Unmap", [&] { return std::to_string(sub); })) return Status::injectedFailure;
  // Unmapping a subresource that is not mapped returns notMapped and changes nothing.
  if (!resource.isMapped(sub)) return Status::notMapped;
  resource.setMapped(sub, false);
  return Status::ok;
}

}  // namespace plat::gpu
