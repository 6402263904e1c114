// The interpreter's loop: operand reads with swizzle, modifiers and relative indices, the
// arithmetic over all lanes, masked writes, and the flow-control stack of lane masks.
#include "platform/gpu/shaders/vm/interpreter.h"

#include "platform/gpu/shaders/vm/alu.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plat::gpu::vm {

namespace {

// Counts every run that returned false, whether the budget stopped it or a malformed construct
// did; only run adds to it and budgetStops reads it, so relaxed ordering is enough for a plain
// tally.
std::atomic<uint64_t> stops{0};
// Null means stops go unreported; setStopReporter stores it with release ordering, which pairs
// with the acquire load in reportStop so the reporter sees whatever was set up before it was
// installed.
std::atomic<void (*)(const char*)> stopReporter{nullptr};

// Tells the reporter, once per program, that an invocation ran into the budget.
void reportStop(const Program& p) {
  // Loaded once, so a reporter swapped in meanwhile cannot be half-seen; the message is truncated
  // to the 160-byte buffer by snprintf if longer.
  void (*reporter)(const char*) = stopReporter.load(std::memory_order_acquire);
  if (reporter == nullptr) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "a %s program (model %d.%d) was stopped after the %u instructions one invocation may run; "
                "what it drew there is undefined",
                p.pixel ? "pixel" : "vertex", int(p.major), int(p.minor), unsigned(p.budget));
  reporter(text);
}

// A branch frame restores lanes at else and endif, a loop frame drives rounds, a call frame holds
// the return point, and a choice frame drives a switch.
enum class FrameKind : uint8_t { branch, loop, call, choice };

// Plain data, so the machine's stack costs nothing until used.
struct Frame {
  FrameKind kind;
  uint32_t saved;  // lanes live when the construct began
  uint32_t taken;  // branch: lanes that took the first side
  int32_t start, end;  // loop: first body instruction, closing instruction
  int32_t remaining, step, savedLoop;
  int32_t back;  // call: where to return
  uint32_t cont;    // loop: lanes waiting for the next round
  uint32_t picked;  // choice: lanes some case names (the rest take the default)
  int32_t select[kLanes];  // choice: each lane's selector
};
// Every field is zeroed first, so fields a kind never sets read as zero: a rep loop keeps step 0
// and so leaves aL unchanged each round, and cont and picked start empty.
inline Frame frameOf(FrameKind kind, uint32_t saved, uint32_t taken) {
  Frame f;
  std::memset(&f, 0, sizeof f);
  f.kind = kind;
  f.saved = saved;
  f.taken = taken;
  return f;
}

// Nesting deeper than this makes push fail, and execute then returns false without marking the
// budget as the cause.
constexpr int kStackDepth = 256;

// One invocation over kLanes lanes: exec holds bit l for each lane l still running, and the frame
// stack records which lanes to bring back as constructs close.
struct Machine {
  const Program& p;
  const Bindings& b;
  Lanes& L;
  Reg temps[kMaxTemps];
  Reg addr{};
  Reg pred{};
  int32_t aL = 0;
  uint32_t exec = kAllLanes;
  Frame stack[kStackDepth];
  int depth = 0, calls = 0;
  bool limitHit = false;  // stopped by the budget, not by a fault

  Machine(const Program& p_, const Bindings& b_, Lanes& l_) : p(p_), b(b_), L(l_) {
    // Only the program's declared temporaries are cleared, a negative count clearing none.
    std::memset(temps, 0, sizeof(Reg) * size_t(p.temps > 0 ? p.temps : 0));
  }

  // A uniform register (constants and literals) as four floats; zeros outside its file.
  void uniformValue(File f, int idx, float out[4], int buffer = 0) const {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    auto fromLiteral = [&](int lit) {
      if (lit >= 0 && size_t(lit) * 4 + 4 <= p.literals.size()) std::memcpy(out, &p.literals[size_t(lit) * 4], 16);
    };
    // A def in the program (defF, defI, defB index 0 or more) takes precedence over the bound
    // constant; literals sit four floats per entry, and an entry past the end leaves zeros.
    switch (f) {
      case File::literal: fromLiteral(idx); break;
      case File::constF:
        if (idx < 0 || idx >= kMaxConstF) break;
        if (p.defF[idx] >= 0) fromLiteral(p.defF[idx]);
        else if (b.constF && idx < b.constFCount) std::memcpy(out, b.constF + size_t(idx) * 4, 16);
        break;
      case File::constI:
        if (idx < 0 || idx >= kMaxConstI) break;
        if (p.defI[idx] >= 0) fromLiteral(p.defI[idx]);
        else if (b.constI)
          for (int c = 0; c < 4; ++c) out[c] = float(b.constI[idx * 4 + c]);
        break;
      case File::constB:
        if (idx < 0 || idx >= kMaxConstB) break;
        if (p.defB[idx] >= 0) fromLiteral(p.defB[idx]);
        else if (b.constB) out[0] = out[1] = out[2] = out[3] = b.constB[idx] ? 1.0f : 0.0f;
        break;
      // The loop counter aL is exposed as the same value in all four components.
      case File::loop: out[0] = out[1] = out[2] = out[3] = float(aL); break;
      case File::cbuffer:
        if (buffer < Bindings::kBuffers && b.buffers[buffer] && idx >= 0 && idx < b.bufferRegs[buffer])
          std::memcpy(out, b.buffers[buffer] + size_t(idx) * 4, 16);
        break;
      default: break;
    }
  }

  // A per-lane register, or null outside its file.
  Reg* laneReg(File f, int idx) {
    // Null tells load to read zeros and store to drop the write, so an out-of-range index never
    // touches memory.
    switch (f) {
      case File::temp: return idx >= 0 && idx < kMaxTemps ? &temps[idx] : nullptr;
      case File::input: return idx >= 0 && idx < kMaxInputs ? &L.in[idx] : nullptr;
      case File::output: return idx >= 0 && idx < kMaxOutputs ? &L.out[idx] : nullptr;
      case File::addr: return idx == 0 ? &addr : nullptr;
      case File::pred: return idx == 0 ? &pred : nullptr;
      default: return nullptr;
    }
  }
  static bool perLane(File f) {
    return f == File::temp || f == File::input || f == File::output || f == File::addr || f == File::pred;
  }

  // An address-register component is truncated toward zero by the int conversion, while a
  // temporary used as an index is read as raw 32-bit integer bits, not as a float.
  int relOffset(const Operand& o, int lane) const {
    if (o.relFile == File::loop) return aL;
    if (o.relFile == File::addr) return int(addr.v[o.relComp & 3][lane]);
    if (o.relFile == File::temp && o.relIndex < kMaxTemps) {
      int32_t k;
      std::memcpy(&k, &temps[o.relIndex].v[o.relComp & 3][lane], 4);
      return k;
    }
    return 0;
  }

  void load(const Operand& o, Reg& r) {
    // With no offset, or the loop counter as offset, every lane reads the same register, so one
    // lookup serves all lanes; this path does not check rangeLo and rangeHi.
    if (o.relFile == File::none || o.relFile == File::loop) {
      const int idx = int(o.index) + (o.relFile == File::loop ? aL : 0);
      if (perLane(o.file)) {
        const Reg* s = laneReg(o.file, idx);
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) r.v[c][l] = s ? s->v[o.swizzle[c] & 3][l] : 0.0f;
      } else {
        float u[4];
        uniformValue(o.file, idx, u, o.buffer);
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) r.v[c][l] = u[o.swizzle[c] & 3];
      }
    } else {
      // A relative index can differ per lane, so each lane is resolved and bounds-checked alone,
      // and a lane outside rangeLo..rangeHi reads zeros.
      for (int l = 0; l < kLanes; ++l) {
        const int idx = int(o.index) + relOffset(o, l);
        float u[4];
        if (idx < o.rangeLo || idx > o.rangeHi) {
          u[0] = u[1] = u[2] = u[3] = 0.0f;
        } else if (perLane(o.file)) {
          const Reg* s = laneReg(o.file, idx);
          for (int c = 0; c < 4; ++c) u[c] = s ? s->v[c][l] : 0.0f;
        } else {
          uniformValue(o.file, idx, u, o.buffer);
        }
        for (int c = 0; c < 4; ++c) r.v[c][l] = u[o.swizzle[c] & 3];
      }
    }
    // Modifiers apply in this order, so abs with negate gives minus the magnitude: -3 becomes 3,
    // then -3.
    if (o.mods & kAbsolute)
      for (auto& c : r.v)
        for (float& x : c) x = std::fabs(x);
    if (o.mods & kNegate)
      for (auto& c : r.v)
        for (float& x : c) x = -x;
    if (o.mods & kNot)
      for (auto& c : r.v)
        for (float& x : c) x = x == 0.0f ? 1.0f : 0.0f;
    // Negates the value's bits as a 32-bit integer, two's complement, so integer bits of 5 become
    // those of -5; the float value is not used.
    if (o.mods & kIntNegate)
      for (auto& c : r.v)
        for (float& x : c) {
          uint32_t k;
          std::memcpy(&k, &x, 4);
          k = 0u - k;
          std::memcpy(&x, &k, 4);
        }
  }

  // Lanes whose src0.x bits are (nonZero) or are not all zero.
  uint32_t bitLanes(const Reg& r, bool nonZero) const {
    // This tests raw bits, unlike truthLanes: -0.0 has its sign bit set, so it counts as nonzero
    // here but as false there.
    uint32_t m = 0;
    for (int l = 0; l < kLanes; ++l) {
      uint32_t k;
      std::memcpy(&k, &r.v[0][l], 4);
      if ((k != 0) == nonZero) m |= 1u << l;
    }
    return m;
  }

  // Lanes of the predicate component `comp` that hold true.
  uint32_t predLanes(int comp, bool negated) const {
    // A lane is set when the component is nonzero exactly when negated is false.
    uint32_t m = 0;
    for (int l = 0; l < kLanes; ++l)
      if ((pred.v[comp & 3][l] != 0.0f) != negated) m |= 1u << l;
    return m;
  }

  // Lanes where src0.x (already swizzled) is true.
  uint32_t truthLanes(const Reg& r) const {
    uint32_t m = 0;
    for (int l = 0; l < kLanes; ++l)
      if (r.v[0][l] != 0.0f) m |= 1u << l;
    return m;
  }

  void store(const Instr& in, Reg& r) {
    const Operand& d = in.dst;
    // Comparisons with NaN are false, which is why NaN falls through to 0 rather than being kept.
    if (in.saturate)
      for (auto& c : r.v)
        for (float& x : c) x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;  // NaN gives 0
    // A component is written only on lanes that are live, selected by the write mask and, when
    // predicated, whose predicate component holds.
    uint32_t compLanes[4];
    for (int c = 0; c < 4; ++c) {
      compLanes[c] = (d.mask >> c & 1) ? exec : 0;
      if (in.predicated) compLanes[c] &= predLanes(in.predSwizzle[c], in.predNot);
    }
    if (d.relFile == File::none || d.relFile == File::loop) {
      Reg* t = laneReg(d.file, int(d.index) + (d.relFile == File::loop ? aL : 0));
      if (!t) return;
      for (int c = 0; c < 4; ++c) {
        // When every lane writes a component it is copied whole; otherwise lanes are merged one at
        // a time, so inactive lanes keep their old values.
        if (compLanes[c] == kAllLanes) {
          std::memcpy(t->v[c], r.v[c], sizeof r.v[c]);
          continue;
        }
        for (int l = 0; l < kLanes; ++l)
          if (compLanes[c] >> l & 1) t->v[c][l] = r.v[c][l];
      }
      return;
    }
    // A relative destination is resolved per lane; lanes whose index is out of range or outside
    // the file write nothing.
    for (int l = 0; l < kLanes; ++l) {
      const int idx = int(d.index) + relOffset(d, l);
      Reg* t = idx < d.rangeLo || idx > d.rangeHi ? nullptr : laneReg(d.file, idx);
      if (!t) continue;
      for (int c = 0; c < 4; ++c)
        if (compLanes[c] >> l & 1) t->v[c][l] = r.v[c][l];
    }
  }

  // Every comparison with NaN is false except ne, which is true.
  static bool compare(Cmp c, float a, float x) {
    switch (c) {
      case Cmp::gt: return a > x;
      case Cmp::eq: return a == x;
      case Cmp::ge: return a >= x;
      case Cmp::lt: return a < x;
      case Cmp::ne: return a != x;
      case Cmp::le: return a <= x;
    }
    return false;
  }
  uint32_t compareLanes(Cmp c, const Reg& a, const Reg& x) const {
    uint32_t m = 0;
    for (int l = 0; l < kLanes; ++l)
      if (compare(c, a.v[0][l], x.v[0][l])) m |= 1u << l;
    return m;
  }

  // The frame a break leaves (the innermost loop or switch) or a continue resumes (the
  // innermost loop); -1 for none.
  int exitFrame(bool loopOnly) const {
    // Branch and call frames are passed over, so a break targets the nearest loop or switch and a
    // continue only the nearest loop.
    for (int k = depth - 1; k >= 0; --k)
      if (stack[k].kind == FrameKind::loop || (!loopOnly && stack[k].kind == FrameKind::choice)) return k;
    return -1;
  }

  // Lanes leaving the innermost loop or switch (break) or the loop's round (continue): they
  // sit out the rest of it, including the branches they are inside, and come back when the
  // construct ends (break) or the next round begins (continue). Then, when nobody is left
  // to run this round, on to the loop's end: returns where to go on, -1 to go straight on,
  // and kOutside on a break outside any construct.
  static constexpr int32_t kOutside = -2;
  int32_t breakLanes(uint32_t lanes, bool cont) {
    const int t = exitFrame(cont);
    if (t < 0) return kOutside;
    // Only live lanes leave; they are cleared from the saved mask of each frame inside the target
    // so an inner else or endif cannot revive them, while the target's own saved mask keeps them
    // for when it closes.
    lanes &= exec;
    if (lanes) {
      exec &= ~lanes;
      for (int k = depth - 1; k > t; --k) stack[k].saved &= ~lanes;
      if (cont) stack[t].cont |= lanes;
    }
    if (!exec && stack[t].kind == FrameKind::loop) {
      // Lanes waiting on the other side of an enclosing branch still run this round; the
      // outermost construct inside the loop holds all of them.
      const int k = t + 1;
      // If the frame just inside the loop saved no lanes, no lane waits on another side of a
      // branch, so the inner frames are dropped and control goes to the loop's closing
      // instruction, which then rejoins continued lanes or ends the loop.
      if (k == depth || stack[k].saved == 0) {
        depth = k;
        return stack[t].end;
      }
    }
    return -1;
  }

  // Lanes that finish the program: out of every construct for good. False when none is left.
  bool finishLanes(uint32_t lanes) {
    // Finished lanes are removed from the saved and continue masks of every frame, so no closing
    // construct restores them; live gathers every lane that could still run.
    exec &= ~lanes;
    uint32_t live = exec;
    for (int k = 0; k < depth; ++k) {
      stack[k].saved &= ~lanes;
      stack[k].cont &= ~lanes;
      live |= stack[k].saved | stack[k].cont;
    }
    return live != 0;
  }

  // Sample-comparison, texel-fetch and size reads.
  void textureExtra(const Instr& in, const Reg& c, const Reg& extra, Reg& r) const {
    // The sampler index comes from the second operand; an unbound or out-of-range sampler yields
    // zeros.
    const int s = in.src[1].index;
    const TextureSampler* t = s < kMaxSamplers ? b.samplers[s] : nullptr;
    for (auto& comp : r.v)
      for (float& x : comp) x = 0.0f;
    const auto kind = TexExtra(in.alu);
    if (kind == TexExtra::compare || kind == TexExtra::compareLevelZero) {
      // Only the plain compare kind derives a level, from the quad as lane 0 sees it; the
      // level-zero kind and non-quad runs use level 0, and src2.x is the reference value.
      const float lod = kind == TexExtra::compare && b.quad ? lodOf(s, c, nullptr, nullptr, 0, false) : 0.0f;
      for (int l = 0; l < kLanes; ++l) {
        const float v = t ? t->sampleCompare(c.v[0][l], c.v[1][l], lod, extra.v[0][l]) : 0.0f;
        for (auto& comp : r.v) comp[l] = v;
      }
      return;
    }
    auto intOf = [](float f) {
      int32_t k;
      std::memcpy(&k, &f, 4);
      return k;
    };
    auto fromBits = [](uint32_t k) {
      float f;
      std::memcpy(&f, &k, 4);
      return f;
    };
    if (kind == TexExtra::fetch || kind == TexExtra::fetchArray) {
      // Coordinates are reinterpreted as integer bits, and the mip level comes from z for a plain
      // fetch and from w for an array fetch, where z holds the layer.
      const int mip = kind == TexExtra::fetch ? 2 : 3;
      for (int l = 0; l < kLanes; ++l) {
        const Float4 v = t ? t->texel(intOf(c.v[0][l]), intOf(c.v[1][l]), intOf(c.v[mip][l])) : Float4{0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) r.v[k][l] = v[k];
      }
      return;
    }
    // Sizes: width, height, 1, level count, at the level src0.x names.
    for (int l = 0; l < kLanes; ++l) {
      int w = 0, h = 0;
      const int levels = t ? t->levels() : 0;
      if (t) t->levelSize(intOf(c.v[0][l]), w, h);
      const float dims[4] = {float(w), float(h), w ? 1.0f : 0.0f, float(levels)};
      for (int k = 0; k < 4; ++k) {
        // The unsigned kind stores the integer bits of each count, and the reciprocal kind turns
        // width and height into 1/size, with 0 for an empty level.
        if (kind == TexExtra::sizeUint) r.v[k][l] = fromBits(uint32_t(dims[k]));
        else if (kind == TexExtra::sizeRcp && k < 2) r.v[k][l] = dims[k] != 0.0f ? 1.0f / dims[k] : 0.0f;
        else r.v[k][l] = dims[k];
      }
    }
  }

  float lodOf(int s, const Reg& c, const Reg* ddx, const Reg* ddy, int lane, bool cube) const {
    float dx[3], dy[3];
    const int n = cube ? 3 : 2;
    for (int k = 0; k < n; ++k) {
      if (ddx) {
        dx[k] = ddx->v[k][lane];
        dy[k] = ddy->v[k][lane];
      } else {  // differences across the quad, as its top-left pixel sees them
        // In a quad lane 1 is right of lane 0 and lane 2 below it, matching dsx and dsy, so one
        // difference serves the whole quad.
        dx[k] = c.v[k][1] - c.v[k][0];
        dy[k] = c.v[k][2] - c.v[k][0];
      }
    }
    float lx, ly, w = b.texSize[s][0], h = b.texSize[s][1];
    if (cube) {
      // The change of the direction against its length, over the face's half edge.
      const float m = std::fmax(std::fabs(c.v[0][lane]), std::fmax(std::fabs(c.v[1][lane]), std::fabs(c.v[2][lane])));
      const float k = m > 0.0f ? 0.5f * w / m : 0.0f;
      lx = (dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]) * k * k;
      ly = (dy[0] * dy[0] + dy[1] * dy[1] + dy[2] * dy[2]) * k * k;
    } else {
      // Squared texel-space lengths; half of log2 of the larger one is log2 of its length, e.g. du
      // = 1/64 on a 256-wide texture gives lx = 16 and a level of 2.
      lx = dx[0] * dx[0] * w * w + dx[1] * dx[1] * h * h;
      ly = dy[0] * dy[0] * w * w + dy[1] * dy[1] * h * h;
    }
    const float m = lx > ly ? lx : ly;
    // Zero change on both axes gives minus infinity, leaving the sampler to treat it as
    // magnification.
    return m > 0.0f ? 0.5f * std::log2(m) : -INFINITY;
  }

  void sample(const Instr& in, Reg& r) {
    Reg c;
    load(in.src[0], c);
    const int s = in.src[1].index;
    const TextureSampler* t = s < kMaxSamplers ? b.samplers[s] : nullptr;
    const bool cube = s < kMaxSamplers && p.samplers[s] == SamplerKind::cube;
    // Projective reads divide x, y and z by w before any level is worked out.
    if (in.texMode == TexMode::project)
      for (int l = 0; l < kLanes; ++l) {
        const float w = c.v[3][l];
        for (int k = 0; k < 3; ++k) c.v[k][l] /= w;
      }
    Reg gx, gy;
    if (in.texMode == TexMode::grad) {
      load(in.src[2], gx);
      load(in.src[3], gy);
    }
    // A 2D read's level of detail is the quad's, the same on every lane.
    const bool quadLod = b.quad && !cube && in.texMode != TexMode::lod && in.texMode != TexMode::grad;
    const float shared = quadLod ? lodOf(s, c, nullptr, nullptr, 0, false) : 0.0f;
    for (int l = 0; l < kLanes; ++l) {
      // Explicit-lod reads take w as the level, gradient reads use src2 and src3, cube reads in a
      // quad get their own level per lane, and reads outside a quad use level 0; a bias mode then
      // adds w.
      float lod = shared;
      if (in.texMode == TexMode::lod) lod = c.v[3][l];
      else if (in.texMode == TexMode::grad) lod = lodOf(s, c, &gx, &gy, l, cube);
      else if (b.quad && cube) lod = lodOf(s, c, nullptr, nullptr, l, cube);
      if (in.texMode == TexMode::bias) lod += c.v[3][l];
      Float4 v{0.0f, 0.0f, 0.0f, 0.0f};
      if (t) v = cube ? t->sampleCube(c.v[0][l], c.v[1][l], c.v[2][l], lod) : t->sample(c.v[0][l], c.v[1][l], lod);
      for (int k = 0; k < 4; ++k) r.v[k][l] = v[k];
    }
  }

  // A false return makes execute fail the invocation as a fault.
  bool push(const Frame& f) {
    if (depth >= kStackDepth) return false;
    stack[depth++] = f;
    return true;
  }

  bool execute();
};

// Sums the first n components of lane l, so n of 3 ignores w.
inline float dot(const Reg& a, const Reg& x, int n, int l) {
  float s = a.v[0][l] * x.v[0][l];
  for (int k = 1; k < n; ++k) s += a.v[k][l] * x.v[k][l];
  return s;
}

// Every component of r from f(lane values of component c of a, x, y).
template <class F>
inline void each(Reg& r, const Reg& a, const Reg& x, const Reg& y, F f) {
  for (int c = 0; c < 4; ++c)
    for (int l = 0; l < kLanes; ++l) r.v[c][l] = f(a.v[c][l], x.v[c][l], y.v[c][l]);
}

// Scalar results are written to all four components of one lane, leaving the destination mask to
// choose components.
inline void splat(Reg& r, int l, float v) {
  for (auto& c : r.v) c[l] = v;
}

bool Machine::execute() {
  const Instr* code = p.code.data();
  const int32_t count = int32_t(p.code.size());
  // Instructions run a straight stretch at a time: what ran is counted where pc jumps, not
  // per instruction, so the count costs the arithmetic nothing. Every loop round and every
  // call jumps, so a stretch is at most the program long, and the invocation stops at the
  // first jump past the budget.
  const uint64_t budget = p.budget;
  uint64_t executed = 0;
  int32_t pc = 0, stretch = 0;
  // The jumping instruction is counted too, since pc is already past it: with stretch at 0 and a
  // jump at index 9, ten instructions are added; a total over the budget sets limitHit and returns
  // false.
  const auto jumpTo = [&](int32_t to) {
    executed += uint64_t(int64_t(pc) - stretch);
    pc = stretch = to;
    return executed <= budget || (limitHit = true, false);
  };
  // At the end: the last stretch counts as well.
  const auto finish = [&] { return jumpTo(pc); };
  const auto leave = [&](uint32_t lanes, bool cont) {
    const int32_t to = breakLanes(lanes, cont);
    // A break outside any loop or switch fails the invocation without touching the budget.
    return to != kOutside && (to < 0 || jumpTo(to));
  };
  Reg s0, s1, s2, s3, r;
  while (pc >= 0 && pc < count) {
    const Instr& in = code[pc++];
    // Texture reads load their own sources in sample, matrix reads its rows itself, and a fourth
    // alu source is loaded in its case.
    if (in.nsrc > 0 && in.op != Op::tex) load(in.src[0], s0);
    if (in.nsrc > 1 && in.op != Op::tex && in.op != Op::matrix) load(in.src[1], s1);
    if (in.nsrc > 2 && in.op != Op::tex) load(in.src[2], s2);
    switch (in.op) {
      case Op::nop:
      case Op::label:
        if (in.op == Op::label) goto returning;  // running into a subroutine ends the one before
        break;
      case Op::mov: store(in, s0); break;
      case Op::add: each(r, s0, s1, s2, [](float a, float x, float) { return a + x; }); store(in, r); break;
      case Op::mul: each(r, s0, s1, s2, [](float a, float x, float) { return a * x; }); store(in, r); break;
      case Op::mad: each(r, s0, s1, s2, [](float a, float x, float y) { return a * x + y; }); store(in, r); break;
      // When either operand is NaN both comparisons fail and the second operand is returned.
      case Op::min: each(r, s0, s1, s2, [](float a, float x, float) { return a < x ? a : x; }); store(in, r); break;
      case Op::max: each(r, s0, s1, s2, [](float a, float x, float) { return a >= x ? a : x; }); store(in, r); break;
      case Op::slt: each(r, s0, s1, s2, [](float a, float x, float) { return a < x ? 1.0f : 0.0f; }); store(in, r); break;
      case Op::sge: each(r, s0, s1, s2, [](float a, float x, float) { return a >= x ? 1.0f : 0.0f; }); store(in, r); break;
      // Selects on a >= 0, so -0.0 picks x and NaN picks y.
      case Op::cmp: each(r, s0, s1, s2, [](float a, float x, float y) { return a >= 0.0f ? x : y; }); store(in, r); break;
      // With a = 0.25, x = 4 and y = 0 this gives 1; a of 1 gives x and 0 gives y.
      case Op::lrp: each(r, s0, s1, s2, [](float a, float x, float y) { return a * (x - y) + y; }); store(in, r); break;
      case Op::abs: each(r, s0, s0, s0, [](float a, float, float) { return std::fabs(a); }); store(in, r); break;
      // Always in [0, 1), even for negatives: -1.25 gives 0.75.
      case Op::frc: each(r, s0, s0, s0, [](float a, float, float) { return a - std::floor(a); }); store(in, r); break;
      case Op::sgn:
        each(r, s0, s0, s0, [](float a, float, float) { return a > 0.0f ? 1.0f : a < 0.0f ? -1.0f : 0.0f; });
        store(in, r);
        break;
      case Op::rcp:
        // An exact 1 for an input of 1 keeps the result free of rounding; only src0.x is read.
        for (int l = 0; l < kLanes; ++l) splat(r, l, s0.v[0][l] == 1.0f ? 1.0f : 1.0f / s0.v[0][l]);
        store(in, r);
        break;
      case Op::rsq:
        for (int l = 0; l < kLanes; ++l) {
          // The magnitude is used, so rsq of -4 is 0.5, as log and pow also use magnitudes.
          const float a = std::fabs(s0.v[0][l]);
          splat(r, l, a == 1.0f ? 1.0f : 1.0f / std::sqrt(a));
        }
        store(in, r);
        break;
      case Op::exp:
        for (int l = 0; l < kLanes; ++l) splat(r, l, std::exp2(s0.v[0][l]));
        store(in, r);
        break;
      case Op::log:
        for (int l = 0; l < kLanes; ++l) splat(r, l, std::log2(std::fabs(s0.v[0][l])));
        store(in, r);
        break;
      case Op::pow:
        for (int l = 0; l < kLanes; ++l) splat(r, l, std::pow(std::fabs(s0.v[0][l]), s1.v[0][l]));
        store(in, r);
        break;
      case Op::dp2add:
        // The x and y products plus src2.x.
        for (int l = 0; l < kLanes; ++l) splat(r, l, dot(s0, s1, 2, l) + s2.v[0][l]);
        store(in, r);
        break;
      case Op::dp3:
        for (int l = 0; l < kLanes; ++l) splat(r, l, dot(s0, s1, 3, l));
        store(in, r);
        break;
      case Op::dp4:
        for (int l = 0; l < kLanes; ++l) splat(r, l, dot(s0, s1, 4, l));
        store(in, r);
        break;
      case Op::matrix: {
        // Starting from src0 means components past the row count keep src0's values, so a
        // three-row product leaves w as src0.w unless the mask excludes it.
        r = s0;
        Operand row = in.src[1];
        for (int k = 0; k < in.rows && k < 4; ++k) {
          load(row, s1);
          for (int l = 0; l < kLanes; ++l) r.v[k][l] = dot(s0, s1, in.cols, l);
          ++row.index;
        }
        store(in, r);
        break;
      }
      case Op::nrm:
        for (int l = 0; l < kLanes; ++l) {
          // W is scaled too: (3, 4, 0, 2) has d = 25 and k = 0.2, giving (0.6, 0.8, 0, 0.4).
          const float d = dot(s0, s0, 3, l);
          const float k = d == 1.0f ? 1.0f : 1.0f / std::sqrt(d);
          for (int c = 0; c < 3; ++c) r.v[c][l] = s0.v[c][l] * k;
          r.v[3][l] = s0.v[3][l] * k;
        }
        store(in, r);
        break;
      case Op::crs:
        for (int l = 0; l < kLanes; ++l) {
          r.v[0][l] = s0.v[1][l] * s1.v[2][l] - s0.v[2][l] * s1.v[1][l];
          r.v[1][l] = s0.v[2][l] * s1.v[0][l] - s0.v[0][l] * s1.v[2][l];
          r.v[2][l] = s0.v[0][l] * s1.v[1][l] - s0.v[1][l] * s1.v[0][l];
          r.v[3][l] = 0.0f;
        }
        store(in, r);
        break;
      case Op::sincos:
        for (int l = 0; l < kLanes; ++l) {
          r.v[0][l] = std::cos(s0.v[0][l]);
          r.v[1][l] = std::sin(s0.v[0][l]);
          r.v[2][l] = r.v[3][l] = 0.0f;
        }
        store(in, r);
        break;
      case Op::lit:
        for (int l = 0; l < kLanes; ++l) {
          const float x = s0.v[0][l], y = s0.v[1][l];
          float w = s0.v[3][l];
          // With x = 0.5, y = 0.25 and w = 2 the result is (1, 0.5, 0.0625, 1); y only raises when
          // both x and y are positive.
          w = w < -127.9961f ? -127.9961f : w > 127.9961f ? 127.9961f : w;
          r.v[0][l] = 1.0f;
          r.v[1][l] = x > 0.0f ? x : 0.0f;
          r.v[2][l] = x > 0.0f && y > 0.0f ? std::pow(y, w) : 0.0f;
          r.v[3][l] = 1.0f;
        }
        store(in, r);
        break;
      case Op::dst:
        for (int l = 0; l < kLanes; ++l) {
          r.v[0][l] = 1.0f;
          r.v[1][l] = s0.v[1][l] * s1.v[1][l];
          r.v[2][l] = s0.v[2][l];
          r.v[3][l] = s1.v[3][l];
        }
        store(in, r);
        break;
      case Op::mova:
        each(r, s0, s0, s0, [](float a, float, float) {
          // Rounds half up: 2.5 gives 3 and -2.5 gives -2.
          const float k = std::floor(a + 0.5f);
          return k < -1024.0f ? -1024.0f : k > 1024.0f ? 1024.0f : k;  // NaN stays NaN, read as index 0
        });
        // The clamp lets NaN through, so it is replaced here and the address register holds 0.
        for (auto& c : r.v)
          for (float& x : c)
            if (!(x == x)) x = 0.0f;
        store(in, r);
        break;
      case Op::setp:
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) r.v[c][l] = compare(in.cmp, s0.v[c][l], s1.v[c][l]) ? 1.0f : 0.0f;
        store(in, r);
        break;
      case Op::tex:
        sample(in, r);
        store(in, r);
        break;
      case Op::texkill:
        for (int l = 0; l < kLanes; ++l)
          if (exec >> l & 1) {
            bool kill = false;
            for (int c = 0; c < 4; ++c)
              if ((in.dst.mask >> c & 1) && s0.v[c][l] < 0.0f) kill = true;
            if (kill) L.discarded |= 1u << l;
          }
        break;
      case Op::dsx:
      case Op::dsy:
        for (int c = 0; c < 4; ++c) {
          const float* v = s0.v[c];
          if (!b.quad) {
            for (int l = 0; l < kLanes; ++l) r.v[c][l] = 0.0f;
          } else if (in.op == Op::dsx) {
            // For v = (1, 3, 2, 6) dsx gives (2, 2, 4, 4) and dsy gives (1, 3, 1, 3); outside a
            // quad both are zero.
            r.v[c][0] = r.v[c][1] = v[1] - v[0];
            r.v[c][2] = r.v[c][3] = v[3] - v[2];
          } else {
            r.v[c][0] = r.v[c][2] = v[2] - v[0];
            r.v[c][1] = r.v[c][3] = v[3] - v[1];
          }
        }
        store(in, r);
        break;

      case Op::ifTrue:
      case Op::ifCmp: {
        // The frame keeps all live lanes and those taking the first side; when none take it the
        // jump lands on the else or endif instruction itself, which then sets exec.
        uint32_t cond = in.op == Op::ifCmp ? compareLanes(in.cmp, s0, s1) : truthLanes(s0);
        if (!push(frameOf(FrameKind::branch, exec, exec & cond))) return false;
        exec &= cond;
        if (!exec && !jumpTo(in.target)) return false;  // to the else or the endif
        break;
      }
      case Op::elseBranch: {
        if (depth == 0) return false;
        Frame& f = stack[depth - 1];
        // The lanes that were live but did not take the first side; if none, on to the endif.
        exec = f.saved & ~f.taken;
        if (!exec && !jumpTo(in.target)) return false;
        break;
      }
      case Op::endIf:
        if (depth == 0) return false;
        // Restores the lanes live before the if, less any that broke or finished inside.
        exec = stack[--depth].saved;
        break;
      case Op::rep:
      case Op::loop: {
        float iv[4];
        uniformValue(File::constI, in.src[in.op == Op::loop ? 1 : 0].index, iv);
        // Counts hold to 0..255 as the integer registers do; the budget bounds the rest.
        const float n = iv[0] > 255.0f ? 255.0f : iv[0] > 0.0f ? iv[0] : 0.0f;
        Frame f = frameOf(FrameKind::loop, exec, 0);
        f.start = pc;
        f.end = in.target;
        f.remaining = int32_t(n);
        f.savedLoop = aL;
        if (in.op == Op::loop) {
          // Loop takes its count from src1 with x as count, y as the starting aL clamped to
          // -128..255 and z as the step clamped to -128..127; rep leaves aL as it is.
          f.step = int32_t(iv[2] < -128.0f ? -128.0f : iv[2] > 127.0f ? 127.0f : iv[2]);
          aL = int32_t(iv[1] < -128.0f ? -128.0f : iv[1] > 255.0f ? 255.0f : iv[1]);
        }
        // Zero rounds or no live lanes skips the body, restoring aL and landing past the closing
        // instruction.
        if (f.remaining == 0 || !exec) {
          aL = f.savedLoop;
          if (!jumpTo(in.target + 1)) return false;
          break;
        }
        if (!push(f)) return false;
        break;
      }
      case Op::endRep:
      case Op::endLoop: {
        if (depth == 0) return false;
        Frame& f = stack[depth - 1];
        aL += f.step;
        exec |= f.cont;
        f.cont = 0;
        // A count of 3 runs the body three times: remaining drops to 2 and 1 with jumps back, then
        // to 0 and the loop ends, also ending early once every lane has left.
        if (--f.remaining > 0 && exec) {
          if (!jumpTo(f.start)) return false;
        } else {
          // Lanes that broke out come back here, since the loop frame's saved mask kept them.
          exec = f.saved;
          aL = f.savedLoop;
          --depth;
        }
        break;
      }
      case Op::breakAlways:
      case Op::breakCmp:
      case Op::breakTrue: {
        const uint32_t lanes = in.op == Op::breakAlways ? exec
                               : in.op == Op::breakCmp  ? compareLanes(in.cmp, s0, s1)
                                                        : truthLanes(s0);
        if (!leave(lanes, false)) return false;
        break;
      }
      case Op::breakBits:
        if (!leave(bitLanes(s0, in.nonZero), false)) return false;
        break;
      case Op::continueAlways:
      case Op::continueBits:
        if (!leave(in.op == Op::continueAlways ? exec : bitLanes(s0, in.nonZero), true)) return false;
        break;
      case Op::alu:
        if (in.nsrc > 3) load(in.src[3], s3);
        aluOp(Alu(in.alu), r, s0, s1, s2, s3, b.quad);
        store(in, r);
        break;
      case Op::texEx:
        textureExtra(in, s0, s2, r);
        store(in, r);
        break;
      case Op::ifBits: {
        const uint32_t cond = bitLanes(s0, in.nonZero);
        if (!push(frameOf(FrameKind::branch, exec, exec & cond))) return false;
        exec &= cond;
        if (!exec && !jumpTo(in.target)) return false;
        break;
      }
      case Op::loopAny: {
        Frame f = frameOf(FrameKind::loop, exec, 0);
        f.start = pc;
        f.end = in.target;
        // Only a break or the budget can end this loop, as the count never runs out in practice.
        f.remaining = INT32_MAX;  // the budget ends a loop nobody leaves
        f.savedLoop = aL;
        if (!exec) {
          if (!jumpTo(in.target + 1)) return false;
          break;
        }
        if (!push(f)) return false;
        break;
      }
      case Op::switchBegin: {
        Frame f = frameOf(FrameKind::choice, exec, 0);
        for (int l = 0; l < kLanes; ++l) std::memcpy(&f.select[l], &s0.v[0][l], 4);
        const int32_t self = pc - 1;
        // Only case labels whose target points back to this switch are gathered, so cases of
        // nested switches are not counted; picked marks lanes some case matches.
        for (int32_t k = pc; k < in.target && k < count; ++k)
          if (code[k].op == Op::caseLabel && code[k].target == self) {
            float v[4];
            uniformValue(code[k].src[0].file, code[k].src[0].index, v);
            int32_t want;
            std::memcpy(&want, &v[0], 4);
            for (int l = 0; l < kLanes; ++l)
              if (f.select[l] == want) f.picked |= 1u << l;
          }
        if (!push(f)) return false;
        // No lane runs until its label, so code before the first case runs for none.
        exec = 0;
        break;
      }
      case Op::caseLabel:
      case Op::defaultLabel: {
        if (depth == 0 || stack[depth - 1].kind != FrameKind::choice) return false;
        const Frame& f = stack[depth - 1];
        // Lanes already running stay in exec, so matched lanes fall through into later cases;
        // default adds the lanes no case picked, and a case compares lane 0's value, its operand
        // being uniform.
        uint32_t join = f.saved & ~f.picked;
        if (in.op == Op::caseLabel) {
          int32_t want;
          std::memcpy(&want, &s0.v[0][0], 4);
          join = 0;
          for (int l = 0; l < kLanes; ++l)
            if (f.select[l] == want) join |= 1u << l;
          join &= f.saved;
        }
        exec |= join;
        break;
      }
      case Op::endSwitch:
        if (depth == 0 || stack[depth - 1].kind != FrameKind::choice) return false;
        // Lanes that broke out of the switch come back here from the saved mask.
        exec = stack[--depth].saved;
        break;
      case Op::retLanes:
        // With a source only lanes whose bits test finish; when no lane is left anywhere the
        // program ends with the last stretch counted.
        if (!finishLanes(in.nsrc ? exec & bitLanes(s0, in.nonZero) : exec)) return finish();
        break;
      case Op::discardBits:
        // Marks lanes discarded without removing them from exec, like texkill.
        L.discarded |= exec & bitLanes(s0, in.nonZero);
        break;
      case Op::call:
      case Op::callTrue: {
        // The condition of a conditional call is src1, and the call is skipped entirely when no
        // lane takes it.
        const uint32_t lanes = in.op == Op::callTrue ? exec & truthLanes(s1) : exec;
        if (!lanes) break;
        if (++calls > kMaxCallDepth) return false;
        Frame f = frameOf(FrameKind::call, exec, 0);
        // The frame saves exec before narrowing it, so return restores the caller's lanes; the
        // jump goes past the subroutine's label, which would otherwise end it at once.
        f.back = pc;
        if (!push(f)) return false;
        exec = lanes;
        if (!jumpTo(in.target + 1)) return false;
        break;
      }
      case Op::ret:
      returning:
        while (depth > 0 && stack[depth - 1].kind != FrameKind::call) --depth;
        if (depth == 0) return finish();
        exec = stack[depth - 1].saved;
        --depth;
        --calls;
        if (!jumpTo(stack[depth].back)) return false;
        break;
      case Op::end: return finish();
    }
  }
  // Running off the end of the code counts the last stretch like an explicit end.
  return finish();
}

}  // namespace

bool run(const Program& p, const Bindings& b, Lanes& lanes) {
  Machine m(p, b, lanes);
  // Discards from an earlier invocation on these lanes are cleared first.
  lanes.discarded = 0;
  lanes.overBudget = !m.execute();
  // A fault and a budget stop both mark the lanes over budget and are counted; only a budget stop
  // can be reported, and only when p.stopReported.first() returns true.
  if (lanes.overBudget) {
    stops.fetch_add(1, std::memory_order_relaxed);
    if (m.limitHit && p.stopReported.first()) reportStop(p);
  }
  return !lanes.overBudget;
}

// Passing null turns reporting off for later stops.
void setStopReporter(void (*reporter)(const char* text)) { stopReporter.store(reporter, std::memory_order_release); }

// The total includes runs ended by faults as well as by the budget.
uint64_t budgetStops() { return stops.load(std::memory_order_relaxed); }

}  // namespace plat::gpu::vm
