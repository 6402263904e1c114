// Decoding of shader-model 2 and 3 token streams: one pass over the words that checks each
// token before reading the next, then a pass that pairs the flow-control instructions and
// resolves labels and the program's own constants.
#include "platform/gpu/d3d9/sm3_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gpu/d3d9/sm3_tokens.h"

namespace plat::gpu::sm3 {

namespace {

using vm::File;
using vm::Op;
using vm::Operand;

// pairFlow's stack holds at most this many open if, rep and loop constructs at once, so the
// twenty-fifth nested opening fails; its arrays are one longer than this.
constexpr int kMaxNesting = 24;
// Label numbers run below this. mapRegister refuses any label register at or past it, so labelAt
// can be indexed by a label operand's number without a further check.
constexpr int kLabels = 2048;

// State of one decode. run reads the version token and then hands each instruction token to
// instruction(), which moves pos through the words. After the end token, pairFlow links the flow
// instructions and callsFit walks the calls. Every refusal goes through fail, which writes into
// the caller's reason string.
struct Decoder {
  const uint32_t* w;
  size_t count;
  // Index of the next word to read. After a successful run it is one past the end token, and
  // decode reports it as the words used.
  size_t pos = 0;
  vm::Program& p;
  std::string& reason;
  bool pixel = false;
  int major = 0, minor = 0;
  // Only fail reads these two fields, to say where a refusal happened. run sets them before each
  // token, and pairFlow and callsFit set them afresh.
  uint32_t opcode = 0;
  size_t instrStart = 0;
  // Code index of each label's instruction, or -1 while that label is undefined. It catches
  // duplicate labels and resolves calls in pairFlow, where a call may name a label that comes
  // later.
  int32_t labelAt[kLabels];
  std::vector<int> callLabel;  // per instruction: the label a call names, or -1
  uint32_t executedLimit;      // the most instructions the device runs in one invocation

  Decoder(const uint32_t* words, size_t n, vm::Program& out, std::string& r, uint32_t limit)
      : w(words), count(n), p(out), reason(r), executedLimit(limit) {
    // The array starts uninitialised, so every slot is set to -1 before any label can be looked
    // up.
    for (auto& l : labelAt) l = -1;
  }

  // Always returns false, so callers can write "return fail(...)". The offset is in bytes: an
  // instruction starting at word 5 is reported at byte offset 20.
  bool fail(const char* what) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "byte offset %zu, opcode %u: %s", instrStart * 4, unsigned(opcode), what);
    reason = buf;
    return false;
  }
  bool model3() const { return major == 3; }

  // The next word of the current instruction, or false past its length or the count.
  bool next(size_t end, uint32_t& t) {
    // end is the current instruction's bound from its length, and count is the caller's bound. A
    // parameter read stops at whichever comes first.
    if (pos >= end || pos >= count) return false;
    t = w[pos++];
    return true;
  }

  // A register's file and index in the machine, from its token type and number.
  bool mapRegister(uint32_t type, uint32_t num, bool dst, File& f, uint32_t& idx) {
    // idx starts as the token's number, and only the cases that remap a register overwrite it.
    idx = num;
    switch (type) {
      case rTemp: f = File::temp; return num < vm::kMaxTemps;
      case rInput:
        f = File::input;
        // Pixel 3.0 has v0 to v9, pixel 2.x only the two colour registers v0 and v1, and vertex
        // programs v0 to v15.
        return pixel ? (model3() ? num < 10 : num < 2) : num < 16;
      case rConst: f = File::constF; return num < uint32_t(pixel ? 224 : 256);
      // In pixel 2.x this type is t#, placed after the two colour inputs: t3 becomes input slot 5.
      case rAddr:  // a0 in vertex programs, t# in pixel programs before model 3
        if (pixel) {
          if (model3() || num >= 8) return false;
          f = File::input;
          idx = 2 + num;
          return true;
        }
        f = File::addr;
        return num == 0;
      case rConstInt: f = File::constI; return num < 16;
      case rConstBool: f = File::constB; return num < 16;
      case rSampler: f = File::sampler; return pixel && num < 16;
      case rLoop: f = File::loop; return num == 0;
      // p0 is accepted in model 3 and in any model 2 stream whose minor number is 1.
      case rPredicate: f = File::pred; return num == 0 && (major == 3 || minor == 1);
      // vPos and vFace, only as sources in pixel 3.0, become input slots 18 and 19.
      case rMisc:
        if (!pixel || !model3() || num > 1 || dst) return false;
        f = File::input;
        idx = num == 0 ? 18 : 19;
        return true;
      case rLabel: f = File::none; return num < kLabels;
      default: break;
    }
    // Every remaining type is an output, and outputs are valid only as destinations.
    if (!dst) return false;
    f = File::output;
    // Pixel outputs: oC0 to oC3 take slots 0 to 3, and oDepth takes slot 4 and marks the program
    // as writing depth.
    if (pixel) {
      if (type == rColorOut && num < 4) return true;
      if (type == rDepthOut && num == 0) {
        idx = 4;
        p.writesDepth = true;
        return true;
      }
      return false;
    }
    // Vertex 3.0 names o0 to o11 directly. Earlier models pack oPos, oFog and oPts into 0 to 2,
    // oD0 and oD1 into 3 and 4, and oT0 to oT7 into 5 to 12, so oT2 becomes 7.
    if (model3()) return type == rOutput && num < 12;
    if (type == rRastOut && num < 3) return true;  // oPos, oFog, oPts
    if (type == rAttrOut && num < 2) {
      idx = 3 + num;
      return true;
    }
    if (type == rTexCrdOut && num < 8) {
      idx = 5 + num;
      return true;
    }
    return false;
  }

  // The relative-address token that follows a parameter with the relative bit.
  bool relative(size_t end, Operand& o) {
    // The address token must be a parameter naming a0 (vertex programs only) or aL, with number 0.
    // Bits 16 and 17 choose which component supplies the offset.
    uint32_t t;
    if (!next(end, t)) return fail("relative address past the instruction");
    if (!(t & kParamBit)) return fail("relative address is not a parameter token");
    const uint32_t type = regType(t);
    if (regNumber(t) != 0 || (type != rAddr && type != rLoop) || (type == rAddr && pixel))
      return fail("relative address through a register other than a0 or aL");
    o.relFile = type == rAddr ? File::addr : File::loop;
    o.relComp = uint8_t((t >> 16) & 3);
    return true;
  }

  // Reads one source token. The swizzle takes two bits per component from bit 16 up, so an
  // identity swizzle gives 0, 1, 2, 3. The modifier sits in bits 24 to 27, and modifier 13 is
  // taken as a not, only on the predicate or a bool constant.
  bool source(size_t end, Operand& o) {
    uint32_t t;
    if (!next(end, t)) return fail("source parameter past the instruction");
    if (!(t & kParamBit)) return fail("source parameter token expected");
    const uint32_t type = regType(t);
    uint32_t idx;
    if (!mapRegister(type, regNumber(t), false, o.file, idx)) return fail("register index past its file");
    o.index = uint16_t(idx);
    if (type == rLabel) o.index = uint16_t(regNumber(t));
    for (int c = 0; c < 4; ++c) o.swizzle[c] = uint8_t((t >> (16 + 2 * c)) & 3);
    const uint32_t mod = (t >> 24) & 0xF;
    if (mod == kModNeg) o.mods = vm::kNegate;
    else if (mod == kModAbs) o.mods = vm::kAbsolute;
    else if (mod == kModAbsNeg) o.mods = vm::kAbsolute | vm::kNegate;
    else if (mod == 13 && (o.file == File::pred || o.file == File::constB)) o.mods = vm::kNot;
    else if (mod != kModNone) return fail("source modifier not accepted");
    // Relative reads are allowed on float constants, on inputs in pixel or model 3 programs, and
    // on outputs in model 3.
    if (t & kRelativeBit) {
      if (o.file != File::constF && !(o.file == File::input && (pixel || model3())) &&
          !(o.file == File::output && model3()))
        return fail("relative addressing of this register");
      if (!relative(end, o)) return false;
    }
    return true;
  }
  // The write mask comes from bits 16 to 19. The result modifiers in bits 20 to 23 may only be
  // saturate, partial or centroid, and only saturate is kept. The shift in bits 24 to 27 must be
  // zero.
  bool destination(size_t end, vm::Instr& in) {
    uint32_t t;
    if (!next(end, t)) return fail("destination parameter past the instruction");
    if (!(t & kParamBit)) return fail("destination parameter token expected");
    Operand& o = in.dst;
    uint32_t idx;
    if (!mapRegister(regType(t), regNumber(t), true, o.file, idx)) return fail("register index past its file");
    o.index = uint16_t(idx);
    o.mask = uint8_t((t >> 16) & 15);
    const uint32_t res = (t >> 20) & 15;
    if (res & ~(kResSaturate | kResPartial | kResCentroid)) return fail("result modifier not accepted");
    if ((t >> 24) & 15) return fail("result shift not accepted");
    in.saturate = res & kResSaturate;
    // A zero mask would write no component, so it is refused rather than kept as an instruction
    // with no effect.
    if (o.mask == 0) return fail("empty write mask");
    if (t & kRelativeBit) {
      // Only vertex 3.0 outputs may be written through an address register.
      if (!(o.file == File::output && model3() && !pixel)) return fail("relative addressing of this register");
      if (!relative(end, o)) return false;
    }
    return true;
  }

  // A dcl carries a usage token and then a register token. It adds no instruction; it only fills
  // the program's samplers, inputs or outputs.
  bool declaration(size_t end) {
    uint32_t u, d;
    if (!next(end, u)) return fail("declaration past the instruction");
    if (!(u & kParamBit)) return fail("declaration token expected");
    if (!next(end, d) || !(d & kParamBit)) return fail("declared register expected");
    const uint32_t type = regType(d), num = regNumber(d);
    if (type == rSampler) {
      if (!pixel) return fail("texture fetch in a vertex program is not supported");
      if (num >= 16) return fail("register index past its file");
      // The sampler kind is in bits 27 to 30. Only 2D and cube are recorded, and tex refuses any
      // sampler left without a kind.
      const uint32_t kind = (u >> 27) & 15;
      if (kind == kSampler2D) p.samplers[num] = vm::SamplerKind::tex2d;
      else if (kind == kSamplerCube) p.samplers[num] = vm::SamplerKind::cube;
      else if (kind == kSamplerVolume) return fail("volume samplers are not supported");
      else return fail("unknown sampler kind");
      return true;
    }
    File f;
    uint32_t idx;
    // A vPos or vFace declaration records nothing here; slots 18 and 19 are added as inputs when
    // run finds them read.
    if (type == rMisc) return pixel && model3() && num <= 1 ? true : fail("register index past its file");
    // Inputs and pixel t# pass as sources; every other register type is checked as a destination,
    // so it maps to an output slot.
    if (!mapRegister(type, num, type != rInput && !(pixel && type == rTexture), f, idx))
      return fail("register index past its file");
    // Usage is in bits 0 to 4 and the usage index in bits 16 to 19.
    vm::Usage usage = vm::Usage(u & 31);
    uint8_t index = uint8_t((u >> 16) & 15);
    if ((u & 31) > uSample) return fail("unknown declaration usage");
    // Pixel 2.x declarations carry no usable semantic, so the register type decides: t# becomes a
    // texture coordinate and v# a colour, each indexed by the register number.
    if (pixel && !model3()) {  // colours and texture coordinates by register
      usage = type == rTexture ? vm::Usage::texcoord : vm::Usage::colour;
      index = uint8_t(type == rTexture ? num : num);
    }
    // An input register may be declared only once. Outputs may be declared only in vertex 3.0, and
    // anything else declared is refused.
    if (f == File::input) {
      for (const vm::Signature& s : p.inputs)
        if (s.reg == idx) return fail("input declared twice");
      p.inputs.push_back({uint16_t(idx), usage, index});
    } else if (f == File::output && model3() && !pixel) {
      for (const vm::Signature& s : p.outputs)
        if (s.reg == idx) return fail("output declared twice");
      p.outputs.push_back({uint16_t(idx), usage, index});
    } else {
      return fail("declaration of this register");
    }
    return true;
  }

  // Handles def, defi and defb. Each stores four floats as one slot in p.literals, and defF, defI
  // or defB maps the register to that slot. defi values become floats; defb reads one word and
  // fills all four components with 1 or 0.
  bool literal(size_t end, uint32_t op) {
    uint32_t d;
    if (!next(end, d) || !(d & kParamBit)) return fail("defined register expected");
    const uint32_t type = regType(d), num = regNumber(d);
    const uint32_t want = op == oDef ? rConst : op == oDefi ? rConstInt : rConstBool;
    if (type != want || num >= uint32_t(op == oDef ? (pixel ? 224 : 256) : 16)) return fail("register index past its file");
    float v[4] = {0, 0, 0, 0};
    const int words = op == oDefb ? 1 : 4;
    for (int k = 0; k < words; ++k) {
      uint32_t x;
      if (!next(end, x)) return fail("definition past the instruction");
      if (op == oDef) std::memcpy(&v[k], &x, 4);
      else if (op == oDefi) v[k] = float(int32_t(x));
      else v[0] = v[1] = v[2] = v[3] = x ? 1.0f : 0.0f;
    }
    // The slot index is taken before the four values are inserted, so the first definition is slot
    // 0. A later definition of the same register repoints the map to its new slot.
    if (p.literals.size() / 4 >= size_t(vm::kMaxLiterals)) return fail("too many definitions");
    const int16_t at = int16_t(p.literals.size() / 4);
    p.literals.insert(p.literals.end(), v, v + 4);
    (op == oDef ? p.defF[num] : op == oDefi ? p.defI[num] : p.defB[num]) = at;
    return true;
  }

  bool instruction(uint32_t t);
  bool pairFlow();
  bool callsFit();
  bool run();
};

// The most instructions one invocation of a paired program can run, as the machine counts
// them: both sides of every branch, every rep and loop at its largest count (its defined
// count, else 255, the most an integer register holds), and each call running its whole
// routine. Calls nest at most as deep as the machine follows them.
struct WorstCase {
  // Computes the worst-case instruction count for callsFit; the result saturates instead of
  // overflowing.
  const vm::Program& p;
  // With a limit of 1000 this is 1001, and any larger sum or product is clamped to 1001.
  const uint64_t kOver;            // one past the limit: every larger count reads as this
  std::vector<uint64_t> routine;   // per label index: its cost, 0 while unknown
  std::vector<int> depthOf;        // per label index: the call depth below it, -1 while walking
  bool tooDeep = false;

  WorstCase(const vm::Program& program, uint32_t limit) : p(program), kOver(uint64_t(limit) + 1) {}

  // Saturating sum: with kOver 1001, add(900, 200) gives 1001.
  uint64_t add(uint64_t a, uint64_t b) const { return a + b > kOver ? kOver : a + b; }

  // A loop's count register is its second source and a rep's its first. A defined integer register
  // gives its x value, clamped to 0..255; an undefined one gives 255.
  uint64_t count(const vm::Instr& in) const {
    const vm::Operand& o = in.src[in.op == Op::loop ? 1 : 0];
    if (o.index < vm::kMaxConstI && p.defI[o.index] >= 0) {
      const float n = p.literals[size_t(p.defI[o.index]) * 4];
      return n > 255.0f ? 255 : n > 0.0f ? uint64_t(n) : 0;
    }
    return 255;
  }

  // Instructions [from, to) of one routine; `depth` is how deep its calls nest below it.
  uint64_t span(int from, int to, int& depth) {
    // The walk stops once the total reaches kOver, since nothing past it changes the result.
    uint64_t total = 0;
    for (int i = from; i < to && total < kOver; ++i) {
      const vm::Instr& in = p.code[size_t(i)];
      // Only a loop whose end falls inside this span is expanded; any other loop opening counts as
      // one instruction.
      if ((in.op == Op::rep || in.op == Op::loop) && in.target > i && in.target < to) {
        const uint64_t body = span(i + 1, in.target, depth);
        const uint64_t n = count(in);
        // n rounds of the body plus its closing instruction, unless that product would exceed
        // kOver. A rep with a defined count of 10 and a 3-instruction body costs 1 + 10 × 4 = 41.
        // Jumping to the target skips the closing instruction, which the +1 per round already
        // counts.
        const uint64_t rounds = body + 1 > kOver / (n ? n : 1) ? kOver : n * (body + 1);
        total = add(total, add(1, rounds));
        i = in.target;
        continue;
      }
      total = add(total, 1);
      // A call costs itself plus its whole routine, and deepens this span's depth to one more than
      // the routine's own.
      if ((in.op == Op::call || in.op == Op::callTrue) && in.target >= 0) {
        int below = 0;
        total = add(total, call(in.target, below));
        if (below + 1 > depth) depth = below + 1;
      }
    }
    return total;
  }

  // Routine costs are cached by the label's code index. depthOf is -1 while a routine is being
  // walked, so reaching that routine again means it calls itself, and the walk is marked too deep.
  uint64_t call(int label, int& depth) {
    const size_t at = size_t(label);
    if (depthOf[at] == -1 || tooDeep) return tooDeep = true, kOver;  // reaches itself
    if (routine[at] == 0) {
      depthOf[at] = -1;
      int below = 0;
      // A routine runs from just after its label up to the next label or the end instruction.
      int end = label + 1;
      while (end < int(p.code.size()) && p.code[size_t(end)].op != Op::label && p.code[size_t(end)].op != Op::end) ++end;
      // The +1 also keeps a cached cost above zero, so 0 always means not yet walked.
      routine[at] = add(span(label + 1, end, below), 1);  // and the label or end it runs into
      depthOf[at] = below;
    }
    depth = depthOf[at];
    // Recursive calls already refused, this catches a call chain deeper than the machine follows.
    if (depth + 1 > vm::kMaxCallDepth) tooDeep = true;
    return routine[at];
  }

  // The main part runs from instruction 0 up to the first label or the end, plus that closing
  // instruction. The arrays are indexed by code index, which is what call targets hold.
  uint64_t program() {
    routine.assign(p.code.size(), 0);
    depthOf.assign(p.code.size(), 0);
    int end = 0;
    while (end < int(p.code.size()) && p.code[size_t(end)].op != Op::label && p.code[size_t(end)].op != Op::end) ++end;
    int depth = 0;
    const uint64_t total = add(span(0, end, depth), 1);
    if (depth > vm::kMaxCallDepth) tooDeep = true;
    return total;
  }
};

// Refuses calls the machine could not follow and gives the program the device's limit as
// its budget. The walk's count stops at one past the limit; it refuses nothing, since an
// invocation that runs past the limit is stopped where it runs (a run-time loop count is
// often far below the worst case).
bool Decoder::callsFit() {
  // The count the walk returns is not used; only tooDeep decides anything here.
  WorstCase w(p, executedLimit);
  w.program();
  // No single instruction is at fault here, so the refusal reports byte offset 0.
  opcode = 0;
  instrStart = 0;
  if (w.tooDeep) return fail("calls nest deeper than 8 or a routine calls itself");
  p.budget = executedLimit;
  return true;
}

bool arithmeticFile(File f) {
  return f == File::temp || f == File::input || f == File::constF || f == File::literal;
}

// The length from the token sets end, and end is checked against count before any parameter is
// read. Bit 30 (co-issue) is refused. Predication is refused in 2.0.
bool Decoder::instruction(uint32_t t) {
  opcode = opcodeOf(t);
  if (t & kParamBit) return fail("instruction token expected");
  const size_t len = lengthOf(t);
  const size_t end = pos + len;
  if (end > count) return fail("instruction runs past the end");
  if (t & (1u << 30)) return fail("co-issue is not accepted");
  const bool predicated = t & kPredicatedBit;
  if (predicated && major == 2 && minor == 0) return fail("predication needs model 2.x or 3");
  const uint32_t control = controlOf(t);

  // dcl and the def forms are handled before the opcode table and add no instruction. Each must
  // use exactly the words its length gives.
  if (opcode == oDcl) {
    if (!declaration(end)) return false;
    return pos == end ? true : fail("instruction length does not match its parameters");
  }
  if (opcode == oDef || opcode == oDefi || opcode == oDefb) {
    if (!literal(end, opcode)) return false;
    return pos == end ? true : fail("instruction length does not match its parameters");
  }
  const OpInfo* info = opInfo(opcode);
  if (!info) return fail("unknown opcode");
  if (opcode == oNop) return pos == end ? true : fail("instruction length does not match its parameters");

  vm::Instr in;
  in.offset = uint32_t(instrStart * 4);
  // Parameters come in a fixed order: the destination, then the predicate if predicated, then the
  // sources.
  if (info->dst && opcode != oTexkill && !destination(end, in)) return false;
  if (predicated) {
    if (!info->dst) return fail("predication of this instruction");
    Operand pr;
    if (!source(end, pr)) return false;
    if (pr.file != File::pred || (pr.mods & ~vm::kNot)) return fail("predicate register expected");
    in.predicated = true;
    in.predNot = pr.mods & vm::kNot;
    std::memcpy(in.predSwizzle, pr.swizzle, 4);
  }
  // texkill's only parameter is a destination-form token that names the register to test; its
  // file, index and mask are kept.
  if (opcode == oTexkill) {  // reads the register its destination token names
    vm::Instr tmp;
    if (!destination(end, tmp)) return false;
    in.src[0].file = tmp.dst.file;
    in.src[0].index = tmp.dst.index;
    in.dst.mask = tmp.dst.mask;
    in.nsrc = 1;
  }
  // At most four sources, read while words of this instruction remain.
  while (pos < end && in.nsrc < 4 && opcode != oTexkill)
    if (!source(end, in.src[in.nsrc++])) return false;
  if (pos != end) return fail("instruction length does not match its parameters");
  const int n = in.nsrc;
  // sincos takes one source in model 3 and three in model 2, and sgn is also accepted with one.
  // Any other instruction needs exactly the count in its table entry.
  const bool wantsN = opcode == oTexkill || n == info->nsrc || (opcode == oSincos && n == (model3() ? 1 : 3)) ||
                      (opcode == oSgn && n == 1);
  if (!wantsN || (opcode == oSincos && n != (model3() ? 1 : 3))) return fail("wrong number of operands");

  // Control values 1 to 6 map to vm::Cmp values 0 to 5; anything else is refused.
  auto cmpOf = [&](vm::Cmp& c) {
    if (control < 1 || control > 6) return false;
    c = vm::Cmp(control - 1);
    return true;
  };
  // Which files each operand may name.
  auto checkArith = [&]() {
    for (int k = 0; k < n; ++k)
      if (!arithmeticFile(in.src[k].file) || (in.src[k].mods & vm::kNot)) return fail("register not valid here");
    if (in.dst.file != File::temp && in.dst.file != File::output) return fail("destination not valid here");
    return true;
  };
  auto boolOrPred = [&](const Operand& o) { return o.file == File::constB || o.file == File::pred; };

  switch (opcode) {
    case oMov: in.op = Op::mov; break;
    case oAdd: in.op = Op::add; break;
    // sub becomes add with the second source's negation flipped: sub r0, r1, -r2 turns into add
    // r0, r1, r2.
    case oSub:
      in.op = Op::add;
      in.src[1].mods ^= vm::kNegate;
      break;
    case oMad: in.op = Op::mad; break;
    case oMul: in.op = Op::mul; break;
    case oRcp: in.op = Op::rcp; break;
    case oRsq: in.op = Op::rsq; break;
    case oDp3: in.op = Op::dp3; break;
    case oDp4: in.op = Op::dp4; break;
    case oMin: in.op = Op::min; break;
    case oMax: in.op = Op::max; break;
    case oSlt: in.op = Op::slt; break;
    case oSge: in.op = Op::sge; break;
    case oExp:
    case oExpp: in.op = Op::exp; break;
    case oLog:
    case oLogp: in.op = Op::log; break;
    case oLit: in.op = Op::lit; break;
    case oDst: in.op = Op::dst; break;
    case oLrp: in.op = Op::lrp; break;
    case oFrc: in.op = Op::frc; break;
    case oPow: in.op = Op::pow; break;
    case oCrs: in.op = Op::crs; break;
    case oSgn: in.op = Op::sgn; break;
    case oAbs: in.op = Op::abs; break;
    case oNrm: in.op = Op::nrm; break;
    case oSincos: in.op = Op::sincos; break;
    case oCmp: in.op = Op::cmp; break;
    case oDp2add: in.op = Op::dp2add; break;
    // m4x4 and m4x3 take 4 columns, the rest 3; m4x4 and m3x4 take 4 rows, m3x2 takes 2 and the
    // others 3. So m4x3 gives cols 4 and rows 3.
    case oM4x4: case oM4x3: case oM3x4: case oM3x3: case oM3x2:
      in.op = Op::matrix;
      in.cols = opcode == oM4x4 || opcode == oM4x3 ? 4 : 3;
      in.rows = opcode == oM4x4 || opcode == oM3x4 ? 4 : opcode == oM3x2 ? 2 : 3;
      break;
    // mova must write a0 from an arithmetic file.
    case oMova:
      if (pixel) return fail("mova in a pixel program");
      in.op = Op::mova;
      if (in.dst.file != File::addr || !arithmeticFile(in.src[0].file)) return fail("register not valid here");
      break;
    case oSetp:
      in.op = Op::setp;
      if (!cmpOf(in.cmp)) return fail("unknown comparison");
      if (in.dst.file != File::pred) return fail("setp writes the predicate register");
      break;
    case oDsx:
    case oDsy:
      if (!pixel) return fail("derivatives in a vertex program");
      in.op = opcode == oDsx ? Op::dsx : Op::dsy;
      break;
    case oTex:
    case oTexldl:
    case oTexldd:
      // texldl and texldd pick their mode from the opcode; tex picks it from control, 1 for
      // projected and 2 for biased. The second source must be a sampler declared 2D or cube.
      if (!pixel) return fail(opcode == oTexldl ? "texture fetch in a vertex program is not supported" : "texture read in a vertex program");
      in.op = Op::tex;
      if (opcode == oTexldl) in.texMode = vm::TexMode::lod;
      else if (opcode == oTexldd) in.texMode = vm::TexMode::grad;
      else if (control == 1) in.texMode = vm::TexMode::project;
      else if (control == 2) in.texMode = vm::TexMode::bias;
      else if (control != 0) return fail("unknown texture-read variant");
      if (in.src[1].file != File::sampler) return fail("sampler expected");
      if (p.samplers[in.src[1].index] == vm::SamplerKind::none) return fail("sampler not declared");
      if (in.dst.file != File::temp && in.dst.file != File::output) return fail("destination not valid here");
      if (!arithmeticFile(in.src[0].file)) return fail("register not valid here");
      for (int k = 2; k < n; ++k)
        if (!arithmeticFile(in.src[k].file)) return fail("register not valid here");
      p.usesLod = true;
      // These cases return directly, skipping checkArith. The comma expression pushes the
      // instruction and a -1 call label, keeping code and callLabel the same length.
      return p.code.push_back(in), callLabel.push_back(-1), true;
    case oTexkill:
      if (!pixel) return fail("texkill in a vertex program");
      in.op = Op::texkill;
      p.kills = true;
      if (in.src[0].file != File::temp && in.src[0].file != File::input) return fail("register not valid here");
      return p.code.push_back(in), callLabel.push_back(-1), true;
    // Flow control.
    case oIf:
      if (!boolOrPred(in.src[0])) return fail("if takes a bool or the predicate");
      in.op = Op::ifTrue;
      break;
    case oIfc:
    case oBreakc:
      if (!cmpOf(in.cmp)) return fail("unknown comparison");
      if (!arithmeticFile(in.src[0].file) || !arithmeticFile(in.src[1].file)) return fail("register not valid here");
      in.op = opcode == oIfc ? Op::ifCmp : Op::breakCmp;
      break;
    case oElse: in.op = Op::elseBranch; break;
    case oEndif: in.op = Op::endIf; break;
    case oRep:
      if (in.src[0].file != File::constI) return fail("rep takes an integer register");
      in.op = Op::rep;
      break;
    case oEndrep: in.op = Op::endRep; break;
    case oLoop:
      if (in.src[0].file != File::loop || in.src[1].file != File::constI) return fail("loop takes aL and an integer register");
      in.op = Op::loop;
      break;
    case oEndloop: in.op = Op::endLoop; break;
    case oBreak: in.op = Op::breakAlways; break;
    case oBreakp:
      if (in.src[0].file != File::pred) return fail("breakp takes the predicate");
      in.op = Op::breakTrue;
      break;
    case oCall:
    case oCallnz:
      // A label operand maps to the none file, and its index is the label number. That number goes
      // into callLabel and is resolved in pairFlow, because the label may come later in the
      // stream.
      if (in.src[0].file != File::none) return fail("call takes a label");
      if (opcode == oCallnz && !boolOrPred(in.src[1])) return fail("callnz takes a bool or the predicate");
      in.op = opcode == oCall ? Op::call : Op::callTrue;
      p.code.push_back(in);
      callLabel.push_back(in.src[0].index);
      return true;
    case oRet: in.op = Op::ret; break;
    case oLabel:
      if (in.src[0].file != File::none) return fail("label expected");
      // labelAt records the code index the label instruction will take.
      if (labelAt[in.src[0].index] >= 0) return fail("label defined twice");
      labelAt[in.src[0].index] = int32_t(p.code.size());
      in.op = Op::label;
      break;
    default: return fail("instruction not accepted in this model");
  }
  // Only ops placed before mova in vm::Op, other than nop, get the arithmetic operand check.
  if (in.op <= Op::mova && in.op != Op::nop && in.op != Op::mova && !checkArith()) return false;
  p.code.push_back(in);
  // Every pushed instruction gets a callLabel entry, so the two vectors stay indexed alike.
  callLabel.push_back(-1);
  return true;
}

// Pairs each opening flow instruction with its partners, checks that breaks sit inside
// loops and that no construct spans a label, and resolves calls.
bool Decoder::pairFlow() {
  // Holds the code index of each open construct. An if or else gets its partner's index as target,
  // and a loop opening gets its end's index. hasElse refuses a second else, and loops counts the
  // open loops for the break check.
  int32_t stack[kMaxNesting + 1];
  bool hasElse[kMaxNesting + 1];
  int depth = 0, loops = 0;
  for (size_t i = 0; i < p.code.size(); ++i) {
    vm::Instr& in = p.code[i];
    opcode = 0;
    // Refusals from here use the instruction's stored byte offset.
    instrStart = in.offset / 4;
    auto isLoop = [](Op o) { return o == Op::rep || o == Op::loop; };
    switch (in.op) {
      case Op::ifTrue:
      case Op::ifCmp:
      case Op::rep:
      case Op::loop:
        if (depth == kMaxNesting) return fail("flow control nested too deep");
        if (isLoop(in.op)) ++loops;
        hasElse[depth] = false;
        stack[depth++] = int32_t(i);
        break;
      case Op::elseBranch: {
        if (depth == 0 || isLoop(p.code[size_t(stack[depth - 1])].op) || hasElse[depth - 1]) return fail("else without if");
        p.code[size_t(stack[depth - 1])].target = int32_t(i);
        hasElse[depth - 1] = true;
        // After an else, the else becomes the stack top, so endif sets its target. With if at 3,
        // else at 7 and endif at 10, code[3].target is 7 and code[7].target is 10.
        stack[depth - 1] = int32_t(i);
        break;
      }
      case Op::endIf: {
        if (depth == 0) return fail("endif without if");
        vm::Instr& open = p.code[size_t(stack[depth - 1])];
        if (isLoop(open.op)) return fail("endif without if");
        open.target = int32_t(i);
        --depth;
        break;
      }
      case Op::endRep:
      case Op::endLoop: {
        if (depth == 0) return fail("end of loop without loop");
        vm::Instr& open = p.code[size_t(stack[depth - 1])];
        if (open.op != (in.op == Op::endRep ? Op::rep : Op::loop)) return fail("end of loop without loop");
        open.target = int32_t(i);
        --depth;
        --loops;
        break;
      }
      case Op::breakAlways:
      case Op::breakCmp:
      case Op::breakTrue:
        if (loops == 0) return fail("break outside a loop");
        break;
      case Op::label:
      case Op::end:
        // Every construct must close before a label or the end, so no construct spans two
        // routines.
        if (depth) return fail("flow control left open");
        break;
      default: break;
    }
    // By now every label is recorded, so each call's target becomes its label's code index.
    if (callLabel[i] >= 0) {
      if (labelAt[callLabel[i]] < 0) return fail("call of an undefined label");
      in.target = labelAt[callLabel[i]];
    }
  }
  return true;
}

bool Decoder::run() {
  if (count == 0) return fail("empty stream");
  const uint32_t v = w[0];
  const uint32_t kind = v & 0xFFFF0000u;
  // The high half of the version token selects vertex or pixel. Bits 8 to 15 give the major number
  // and bits 0 to 7 the minor. Only 2.0, 2.1 and 3.0 are accepted.
  if (kind != kVertexVersion && kind != kPixelVersion) return fail("not a shader version token");
  pixel = kind == kPixelVersion;
  p.pixel = pixel;
  major = int((v >> 8) & 0xFF);
  minor = int(v & 0xFF);
  if (major < 2) return fail("shader model 1 is not supported");
  if (!((major == 2 && (minor == 0 || minor == 1)) || (major == 3 && minor == 0)))
    return fail("shader version not supported");
  p.major = uint8_t(major);
  p.minor = uint8_t(minor);
  pos = 1;
  for (;;) {
    instrStart = pos;
    opcode = 0;
    // pos is checked against count before each token, so a missing end token fails instead of
    // reading past count.
    if (pos >= count) return fail("no end token within the length");
    const uint32_t t = w[pos++];
    if (t == kEndToken) break;
    if (opcodeOf(t) == kCommentOpcode && !(t & kParamBit)) {
      opcode = kCommentOpcode;
      const size_t n = commentWords(t);
      // Comparing against count - pos instead of adding to pos keeps a huge comment length from
      // overflowing.
      if (n > count - pos) return fail("comment runs past the end");
      pos += n;
      continue;
    }
    if (!instruction(t)) return false;
    // More than 32768 instructions are refused.
    if (p.code.size() > 32768) return fail("program too long");
  }
  // An end instruction at the end token's offset closes the last routine, and pairFlow and
  // WorstCase stop there.
  vm::Instr e;
  e.op = Op::end;
  e.offset = uint32_t((pos - 1) * 4);
  p.code.push_back(e);
  callLabel.push_back(-1);
  if (!pairFlow() || !callsFit()) return false;

  // Constants the program defines: direct reads become literals, relative ones look up
  // the definitions at run time.
  for (vm::Instr& in : p.code)
    for (int k = 0; k < in.nsrc; ++k) {
      Operand& o = in.src[k];
      // Direct, non-matrix reads of a defined float constant become literal reads of its slot.
      // Relative reads and matrix operands keep the constant file.
      if (o.file == File::constF && o.relFile == File::none && p.defF[o.index] >= 0 && in.op != Op::matrix) {
        o.file = File::literal;
        o.index = uint16_t(p.defF[o.index]);
      }
    }
  // Registers in use, and the outputs models before 3 name by register.
  int temps = 0;
  // temps ends as the highest temp index plus one: reading or writing r0 and r5 gives 6.
  auto noteOut = [&](const Operand& o) {
    if (o.file == File::temp && o.index + 1 > temps) temps = o.index + 1;
  };
  for (const vm::Instr& in : p.code) {
    noteOut(in.dst);
    for (int k = 0; k < in.nsrc; ++k) noteOut(in.src[k]);
    // Every stream except vertex 3.0 names outputs by slot, so the usage comes from the slot. For
    // pixel programs slot 4 is depth and 0 to 3 are colours. For vertex programs 0 is position, 1
    // fog, 2 point size, 3 and 4 colours, and 5 on texture coordinates numbered from slot minus 5.
    if (in.dst.file == File::output && !(model3() && !pixel)) {
      vm::Usage u;
      uint8_t index = 0;
      const int r = in.dst.index;
      if (pixel) {
        u = r == 4 ? vm::Usage::depth : vm::Usage::colour;
        index = uint8_t(r == 4 ? 0 : r);
      } else if (r < 3) {
        u = r == 0 ? vm::Usage::position : r == 1 ? vm::Usage::fog : vm::Usage::pointSize;
      } else if (r < 5) {
        u = vm::Usage::colour;
        index = uint8_t(r - 3);
      } else {
        u = vm::Usage::texcoord;
        index = uint8_t(r - 5);
      }
      // Each output register is listed once, however many instructions write it.
      bool known = false;
      for (const vm::Signature& s : p.outputs) known |= s.reg == r;
      if (!known) p.outputs.push_back({uint16_t(r), u, index});
    }
  }
  // Inputs read without a declaration (t# and v# before model 3 may go undeclared).
  for (const vm::Instr& in : p.code)
    for (int k = 0; k < in.nsrc; ++k)
      if (in.src[k].file == File::input && in.src[k].relFile == File::none) {
        const int r = in.src[k].index;
        bool known = false;
        for (const vm::Signature& s : p.inputs) known |= s.reg == r;
        if (known) continue;
        // Undeclared vPos and vFace become their own usages. In pixel 2.x an undeclared v# is a
        // colour and t# is a texture coordinate indexed by slot minus 2. In any other stream an
        // undeclared input read is refused. Relative input reads are not checked here.
        if (r == 18) p.inputs.push_back({uint16_t(r), vm::Usage::pixelPos, 0});
        else if (r == 19) p.inputs.push_back({uint16_t(r), vm::Usage::face, 0});
        else if (pixel && !model3())
          p.inputs.push_back({uint16_t(r), r < 2 ? vm::Usage::colour : vm::Usage::texcoord, uint8_t(r < 2 ? r : r - 2)});
        else if (!pixel || model3())
          return fail("input register read without a declaration");
      }
  p.temps = temps;
  return true;
}

}  // namespace

// out is reset at the start and again on failure, so a failed decode leaves an empty Program. The
// limit is raised to at least vm::kMinExecutedInstructionLimit, and wordsUsed gets the count of
// words through the end token.
bool decode(const uint32_t* words, size_t count, vm::Program& out, std::string& reason, size_t* wordsUsed,
            uint32_t executedLimit) {
  out = vm::Program();
  reason.clear();
  if (!words) {
    reason = "no code";
    return false;
  }
  Decoder d(words, count, out, reason, std::max(executedLimit, vm::kMinExecutedInstructionLimit));
  if (!d.run()) {
    out = vm::Program();
    return false;
  }
  if (wordsUsed) *wordsUsed = d.pos;
  return true;
}

}  // namespace plat::gpu::sm3
