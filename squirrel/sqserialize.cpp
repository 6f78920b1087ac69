// Compiled streams: a function prototype tree written in our own format.
//
//   bytes 0xFA 0xFA, "SQIR", u32 format version, u8 sizeof(SQChar),
//   u8 sizeof(SQInteger), u8 sizeof(SQFloat), u8 0, then the main
//   prototype, then "TAIL".
//
// A reader refuses another version or other sizes, and checks every count,
// index, register and jump of what it reads before the prototype can run, so
// a damaged stream fails with "invalid stream" (or "io error" when it ends
// early) and nothing is pushed.
#include "sqclosure.h"
#include "sqstring.h"
#include "sqvm.h"

#include <string>

namespace {

// Saves a closure's prototype tree through a write callback and rebuilds it through a read
// callback. Writer::Proto and Reader::Proto walk the same fields in the same order, recursing into
// nested functions, so a change to one needs the same change in the other. Reader runs Verify on
// each prototype once its children are in, and only then can a closure be made from the tree. Both
// sides raise the error where it happens and return false, which stops the && chains and unwinds
// the recursion. A change of layout or opcode numbering needs a new version here, since the reader
// compares it for equality.
const SQInt32 kFormatVersion = 1;
// 16,777,216: the upper limit for list counts and string lengths read from a stream, and for the
// room a NEWARRAY may ask for.
const SQInteger kMaxCount = 1 << 24;
// Bounds the recursion of Reader::Proto, and so the host stack it uses. The main prototype is
// depth 0, so depth 200 is still accepted and 201 is refused.
const SQInteger kMaxDepth = 200;

// These values are written into the stream as type tags, so reordering them changes the format.
enum : unsigned char { LIT_NULL = 0, LIT_BOOL, LIT_INTEGER, LIT_FLOAT, LIT_STRING };

struct Writer {
  HSQUIRRELVM v;
  SQWRITEFUNC f;
  SQUserPointer up;
  // Succeeds only if the callback reports exactly n bytes taken; a short write is an error and is
  // not retried. With n at 0, as for an empty string's text, the callback is not called.
  bool Bytes(const void *p, SQInteger n) {
    if (n == 0) return true;
    if (f(up, (SQUserPointer)p, n) != n) {
      v->Raise_Error("io error (write function failure)");
      return false;
    }
    return true;
  }
  bool U8(unsigned char c) { return Bytes(&c, 1); }
  bool Int(SQInteger i) { return Bytes(&i, sizeof(i)); }
  bool Tag(const char *t) { return Bytes(t, 4); }
  // Writes a type tag and then the payload: "abc" becomes tag 4, the length 3 and three bytes,
  // with no terminator. Floats go out as raw bits, so they come back exact. Other types have no
  // stream form and raise an error.
  bool Object(const SQObject &o) {
    switch (sqtype(o)) {
    case OT_NULL: return U8(LIT_NULL);
    case OT_BOOL: return U8(LIT_BOOL) && U8(_integer(o) ? 1 : 0);
    case OT_INTEGER: return U8(LIT_INTEGER) && Int(_integer(o));
    case OT_FLOAT: return U8(LIT_FLOAT) && Bytes(&_float(o), sizeof(SQFloat));
    case OT_STRING: return U8(LIT_STRING) && Int(_string(o)->_len) && Bytes(_stringval(o), _string(o)->_len);
    default: v->Raise_Error("cannot serialize a %s", GetTypeName(o)); return false;
    }
  }
  bool Proto(SQFunctionProto *p) {
    if (!Tag("PROT") || !Object(p->_sourcename) || !Object(p->_name)) return false;
    if (!Int(p->_nparameters) || !Int(p->_ndefaultparams) || !Int(p->_stacksize) || !U8(p->_varparams) ||
        !U8(p->_bgenerator))
      return false;
    if (!Int(p->_literals.size())) return false;
    for (SQUnsignedInteger i = 0; i < p->_literals.size(); i++)
      if (!Object(p->_literals[i])) return false;
    if (!Int(p->_outervalues.size())) return false;
    for (SQUnsignedInteger i = 0; i < p->_outervalues.size(); i++) {
      SQOuterVar &o = p->_outervalues[i];
      if (!U8((unsigned char)o._type) || !Object(o._src) || !Object(o._name)) return false;
    }
    if (!Int(p->_localvarinfos.size())) return false;
    for (SQUnsignedInteger i = 0; i < p->_localvarinfos.size(); i++) {
      SQLocalVarInfo &l = p->_localvarinfos[i];
      if (!Object(l._name) || !Int(l._pos) || !Int(l._start_op) || !Int(l._end_op)) return false;
    }
    if (!Int(p->_lineinfos.size())) return false;
    for (SQUnsignedInteger i = 0; i < p->_lineinfos.size(); i++)
      if (!Int(p->_lineinfos[i]._line) || !Int(p->_lineinfos[i]._op)) return false;
    if (!Int(p->_instructions.size())) return false;
    for (SQUnsignedInteger i = 0; i < p->_instructions.size(); i++) {
      const SQInstruction &in = p->_instructions[i];
      // Written field by field, eight bytes in all, so the stream does not depend on how the
      // compiler lays out the struct.
      if (!Bytes(&in._arg1, 4) || !U8(in.op) || !U8(in._arg0) || !U8(in._arg2) || !U8(in._arg3)) return false;
    }
    // Nested prototypes keep their order, because CLOSURE instructions name them by index.
    if (!Int(p->_functions.size())) return false;
    for (SQUnsignedInteger i = 0; i < p->_functions.size(); i++)
      if (!Proto(_funcproto(p->_functions[i]))) return false;
    return true;
  }
};

struct Reader {
  HSQUIRRELVM v;
  SQREADFUNC f;
  SQUserPointer up;
  bool Bytes(void *p, SQInteger n) {
    if (n == 0) return true;
    if (f(up, p, n) != n) {
      v->Raise_Error("io error");
      return false;
    }
    return true;
  }
  bool Invalid() {
    v->Raise_Error("invalid stream");
    return false;
  }
  bool U8(unsigned char &c) { return Bytes(&c, 1); }
  bool Int(SQInteger &i) { return Bytes(&i, sizeof(i)); }
  // A failed read keeps its "io error"; only a number that arrived whole but is out of range
  // becomes "invalid stream".
  bool Count(SQInteger &n) { return Int(n) && (n >= 0 && n <= kMaxCount ? true : Invalid()); }
  bool Tag(const char *t) {
    char b[4];
    if (!Bytes(b, 4)) return false;
    return memcmp(b, t, 4) == 0 ? true : Invalid();
  }
  bool Object(SQObjectPtr &o) {
    unsigned char t;
    if (!U8(t)) return false;
    switch (t) {
    case LIT_NULL: o.Null(); return true;
    case LIT_BOOL: {
      unsigned char b;
      if (!U8(b)) return false;
      // The comparison yields a bool, which selects the assignment that makes an OT_BOOL;
      // assigning b itself would not.
      o = b != 0;
      return true;
    }
    case LIT_INTEGER: {
      SQInteger i;
      if (!Int(i)) return false;
      o = i;
      return true;
    }
    case LIT_FLOAT: {
      SQFloat fl;
      if (!Bytes(&fl, sizeof(fl))) return false;
      o = fl;
      return true;
    }
    case LIT_STRING: {
      SQInteger len;
      if (!Count(len)) return false;
      // read in pieces so a damaged length cannot demand a huge buffer up front
      std::string text;
      char chunk[4096];
      // A length of 10000 is read as 4096, 4096 and 1808 bytes, so the buffer grows only as data
      // really arrives.
      while ((SQInteger)text.size() < len) {
        SQInteger n = len - (SQInteger)text.size();
        if (n > (SQInteger)sizeof(chunk)) n = sizeof(chunk);
        if (!Bytes(chunk, n)) return false;
        text.append(chunk, (size_t)n);
      }
      o = SQString::Create(_ss(v), text.data(), len);
      return true;
    }
    default: return Invalid();
    }
  }
  bool Proto(SQObjectPtr &out, SQInteger depth) {
    if (depth > kMaxDepth) return Invalid();
    SQFunctionProto *p = SQFunctionProto::Create();
    // The caller's pointer takes its reference before anything is read, so every early return
    // below leaves the half-built prototype owned, and it is released along with that pointer.
    out = p;
    unsigned char vp, gen;
    SQInteger n;
    if (!Tag("PROT") || !Object(p->_sourcename) || !Object(p->_name)) return false;
    if (!Int(p->_nparameters) || !Int(p->_ndefaultparams) || !Int(p->_stacksize) || !U8(vp) || !U8(gen)) return false;
    p->_varparams = vp != 0;
    p->_bgenerator = gen != 0;
    // counts are not trusted for allocation: items are added as they are read
    if (!Count(n)) return false;
    for (SQInteger i = 0; i < n; i++) {
      SQObjectPtr o;
      if (!Object(o)) return false;
      p->_literals.push_back(o);
    }
    if (!Count(n)) return false;
    for (SQInteger i = 0; i < n; i++) {
      unsigned char t;
      SQOuterVar o;
      if (!U8(t) || !Object(o._src) || !Object(o._name)) return false;
      // Verify later reads _src with _integer() and no type test of its own, so the type has to be
      // settled here.
      if (t > otOUTER || sqtype(o._src) != OT_INTEGER || sqtype(o._name) != OT_STRING) return Invalid();
      o._type = (SQOuterType)t;
      p->_outervalues.push_back(o);
    }
    if (!Count(n)) return false;
    for (SQInteger i = 0; i < n; i++) {
      SQLocalVarInfo l;
      SQInteger pos, s, e;
      if (!Object(l._name) || !Int(pos) || !Int(s) || !Int(e)) return false;
      // The register is compared with the stack size just read; Verify holds that size itself to 1
      // to 256 further on.
      if (sqtype(l._name) != OT_STRING || pos < 0 || pos >= p->_stacksize || s < 0 || e < s) return Invalid();
      l._pos = pos;
      l._start_op = s;
      l._end_op = e;
      p->_localvarinfos.push_back(l);
    }
    if (!Count(n)) return false;
    for (SQInteger i = 0; i < n; i++) {
      SQLineInfo li;
      if (!Int(li._line) || !Int(li._op)) return false;
      p->_lineinfos.push_back(li);
    }
    if (!Count(n)) return false;
    for (SQInteger i = 0; i < n; i++) {
      SQInstruction in;
      if (!Bytes(&in._arg1, 4) || !U8(in.op) || !U8(in._arg0) || !U8(in._arg2) || !U8(in._arg3)) return false;
      p->_instructions.push_back(in);
    }
    if (!Count(n)) return false;
    for (SQInteger i = 0; i < n; i++) {
      SQObjectPtr child;
      if (!Proto(child, depth + 1)) return false;
      p->_functions.push_back(child);
    }
    // Runs last because CLOSURE checks look into the nested prototypes, which by now have each
    // passed their own Verify.
    return Verify(p) ? true : Invalid();
  }

  // Every operand of every instruction stays inside the prototype's
  // registers, literals, outer values, nested functions and code.
  static bool Verify(SQFunctionProto *p) {
    SQInteger ss = p->_stacksize, nlit = (SQInteger)p->_literals.size(), nfun = (SQInteger)p->_functions.size();
    SQInteger nout = (SQInteger)p->_outervalues.size(), ncode = (SQInteger)p->_instructions.size();
    // Register operands are single bytes, hence at most 256 registers. Register 0 is 'this' and
    // counts as a parameter, so there is at least one, and the defaults must number fewer than the
    // parameters.
    if (ss < 1 || ss > 256 || p->_nparameters < 1 || p->_nparameters > ss || p->_ndefaultparams < 0 ||
        p->_ndefaultparams >= p->_nparameters || ncode < 1)
      return false;
    // With a RETURN at the end and jumps confined to the code, execution cannot run past the last
    // instruction.
    if (p->_instructions[ncode - 1].op != _OP_RETURN) return false;
    auto reg = [&](SQInteger r) { return r >= 0 && r < ss; };
    // For targets that may be dropped: 0xFF means no target here, whatever the stack size.
    auto opt = [&](SQInteger r) { return r == NO_TARGET || reg(r); };
    auto lit = [&](SQInteger l) { return l >= 0 && l < nlit; };
    for (SQInteger i = 0; i < ncode; i++) {
      const SQInstruction &in = p->_instructions[i];
      SQInteger a0 = in._arg0, a1 = in._arg1, a2 = in._arg2, a3 = in._arg3;
      // Offsets count from the next instruction. At i = 5 in a code of 10, -6 reaches instruction
      // 0 and 3 reaches instruction 9; anything beyond either is refused.
      auto jump = [&](SQInteger off) { return i + 1 + off >= 0 && i + 1 + off <= ncode - 1; };
      bool ok;
      switch (in.op) {
      case _OP_LOAD: ok = reg(a0) && lit(a1); break;
      case _OP_LOADINT: case _OP_LOADFLOAT: case _OP_LOADBOOL: case _OP_LOADROOT: case _OP_NEWTABLE:
      case _OP_NEWARRAY: case _OP_VARGC: case _OP_INCL:
        ok = reg(a0) && (in.op != _OP_NEWARRAY || (a1 >= 0 && a1 <= kMaxCount));
        break;
      // The sum is one past the last register cleared, so it may equal the stack size: a0 = 3 and
      // a1 = 2 clear registers 3 and 4 and fit a stack of 5.
      case _OP_LOADNULLS: ok = reg(a0) && a1 >= 0 && a0 + a1 <= ss; break;
      case _OP_MOVE: case _OP_NOT: case _OP_NEG: case _OP_BWNOT: case _OP_TYPEOF: case _OP_CLONE:
      case _OP_RESUME: case _OP_GETPARENT: case _OP_GETVARGV: case _OP_APPENDARRAY:
        ok = reg(a0) && reg(a1);
        break;
      case _OP_GET: case _OP_DELETE: case _OP_INSTANCEOF: case _OP_IN: case _OP_DELEGATE:
      case _OP_ADD: case _OP_SUB: case _OP_MUL: case _OP_DIV: case _OP_MOD: case _OP_EQ: case _OP_NE:
        ok = reg(a0) && reg(a1) && reg(a2);
        break;
      case _OP_BITW: ok = reg(a0) && reg(a1) && reg(a2) && a3 <= BW_USHIFTR; break;
      case _OP_CMP: ok = reg(a0) && reg(a1) && reg(a2) && a3 <= CMP_LE; break;
      case _OP_GETK: ok = reg(a0) && lit(a1) && reg(a2); break;
      case _OP_GETI: ok = reg(a0) && reg(a2); break;
      // With a0 = 4, a1 = 0, a2 = 2 and a3 = 3, registers 4 to 6 receive elements 0 to 2 of r[2].
      // An a2 of 4 to 6 is refused, as a read would overwrite the container that later reads need.
      case _OP_GETIRUN: {
        // the run's other reads follow as GETIs; its targets miss the array
        ok = a3 >= 2 && reg(a2) && reg(a0) && a0 + a3 <= ss && (a2 < a0 || a2 >= a0 + a3) && a1 >= 0 &&
             i + a3 < ncode;
        // The followers must be exactly the reads the run stands for, since they are skipped when
        // the run completes and execute themselves when it does not. In the example above they are
        // GETI 5, 1, 2 and GETI 6, 2, 2.
        for (SQInteger k = 1; ok && k < a3; k++) {
          const SQInstruction &r = p->_instructions[i + k];
          ok = r.op == _OP_GETI && r._arg0 == a0 + k && (SQInteger)r._arg1 == a1 + k && r._arg2 == a2 && r._arg3 == 0;
        }
        break;
      }
      case _OP_GETROOT: ok = reg(a0) && lit(a1); break;
      // The second literal index is split over two bytes, low byte first: a2 = 5 and a3 = 1 give
      // 261. Register a0 + 1 is checked too because the PREPCALLK half writes 'this' there.
      case _OP_PREPCALLROOT: ok = reg(a0) && reg(a0 + 1) && lit(a1) && lit(a2 | (a3 << 8)); break;
      case _OP_GETENV: ok = reg(a0) && lit(a1); break;
      case _OP_PREPCALLENV: ok = reg(a0) && reg(a0 + 1) && lit(a1); break;
      case _OP_SET: case _OP_NEWSLOT: ok = opt(a0) && reg(a1) && reg(a2) && reg(a3); break;
      // Bit 2 of a0 says that attributes sit in the register just below the key, so the key cannot
      // then be register 0.
      case _OP_NEWSLOTA: ok = a0 <= 3 && reg(a1) && reg(a2) && reg(a3) && (!(a0 & 2) || a2 >= 1); break;
      case _OP_SETENV: ok = opt(a0) && lit(a1) && reg(a2); break;
      case _OP_GETOUTER: ok = reg(a0) && a1 >= 0 && a1 < nout; break;
      case _OP_SETOUTER: ok = opt(a0) && a1 >= 0 && a1 < nout && reg(a2); break;
      // The arguments fill a2 to a2 + a3 - 1: a2 = 6 and a3 = 2 use registers 6 and 7 and need a
      // stack of at least 8.
      case _OP_CALL: case _OP_TAILCALL: ok = opt(a0) && reg(a1) && reg(a2) && a3 >= 1 && a2 + a3 <= ss; break;
      case _OP_PREPCALL: ok = reg(a0) && reg(a1) && reg(a2) && reg(a3); break;
      case _OP_PREPCALLK: ok = reg(a0) && lit(a1) && reg(a2) && reg(a3); break;
      case _OP_AND: case _OP_OR: ok = reg(a2) && jump(a1); break;
      case _OP_JMP: ok = jump(a1); break;
      case _OP_JZ: case _OP_JNZ: ok = reg(a0) && jump(a1); break;
      // a1 is looked at only when a0 is 1; with 0 the result is null and a1 may hold anything.
      case _OP_RETURN: case _OP_YIELD: ok = a0 <= 1 && (a0 == 0 || reg(a1)); break;
      case _OP_RETURNI: ok = true; break;
      case _OP_CLOSURE: {
        ok = reg(a0) && a1 >= 0 && a1 < nfun;
        if (!ok) break;
        SQFunctionProto *c = _funcproto(p->_functions[a1]);
        // The defaults are taken from consecutive registers of this enclosing function, so the
        // child's count decides how far past a2 the check reaches. A child without defaults leaves
        // a2 unused.
        ok = c->_ndefaultparams == 0 || (reg(a2) && a2 + c->_ndefaultparams <= ss);
        for (SQUnsignedInteger k = 0; ok && k < c->_outervalues.size(); k++) {
          SQInteger src = _integer(c->_outervalues[k]._src);
          // A child's captured variable comes either from this function's own outer values or from
          // one of its registers, and _src is an index into whichever applies.
          ok = c->_outervalues[k]._type == otOUTER ? (src >= 0 && src < nout) : reg(src);
        }
        break;
      }
      case _OP_NEWCLASS: ok = reg(a0) && (a1 == -1 || reg(a1)) && opt(a2); break;
      case _OP_TRAP: ok = reg(a0) && jump(a1); break;
      case _OP_POPTRAP: ok = a1 >= 0 && a1 <= ncode; break;
      case _OP_THROW: ok = reg(a0); break;
      // The loop owns four consecutive registers, a0 to a0 + 3, so the last of them must exist.
      case _OP_FOREACH: ok = a0 + 3 < ss && jump(a1); break;
      case _OP_NOP: case _OP_LINE: ok = true; break;
      case _OP_ADDK: case _OP_SUBK: case _OP_MULK: case _OP_EQK: case _OP_NEK: ok = reg(a0) && reg(a2); break;
      case _OP_CMPK: ok = reg(a0) && reg(a2) && a3 <= CMP_LE; break;
      case _OP_JCMP: case _OP_JCMPK: case _OP_JEQ: case _OP_JEQK: {
        // the compare-and-jump forms: only with the JZ on their register after them
        const bool k = in.op == _OP_JCMPK || in.op == _OP_JEQK;
        // In the K forms a1 is an integer constant, not a register, so it goes unchecked. The jump
        // offset belongs to the JZ that follows, and is checked when the loop gets to that
        // instruction.
        ok = reg(a0) && (k || reg(a1)) && reg(a2) && a3 <= (in.op == _OP_JCMP || in.op == _OP_JCMPK ? CMP_LE : 1) &&
             i + 1 < ncode && p->_instructions[i + 1].op == _OP_JZ && p->_instructions[i + 1]._arg0 == a0;
        break;
      }
      // An opcode with no case above makes the whole prototype invalid, so a new opcode needs a
      // case here before streams that use it can load.
      default: ok = false; break;
      }
      if (!ok) return false;
    }
    return true;
  }
};

} // namespace

// Writes the closure on top of the stack and leaves it there. Output goes straight to the
// callback, so after a failure the caller may already hold part of a stream.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC w, SQUserPointer up) {
  if (sq_gettop(v) < 1) return sq_throwerror(v, "not enough params in the stack");
  SQObjectPtr o = v->Top();
  if (sqtype(o) != OT_CLOSURE) return sq_throwerror(v, "the object is not a closure");
  // Captured values live in the closure, while only its prototype is written, so they would be
  // lost. Nested functions may still capture, as their closures are created when the code runs.
  if (_closure(o)->_outervalues.size() != 0) return sq_throwerror(v, "a closure with free valiables bound it cannot be serialized");
  Writer wr{v, w, up};
  unsigned char head[2] = {0xFA, 0xFA};
  SQInt32 version = kFormatVersion;
  unsigned char sizes[4] = {(unsigned char)sizeof(SQChar), (unsigned char)sizeof(SQInteger),
                            (unsigned char)sizeof(SQFloat), 0};
  if (!wr.Bytes(head, 2) || !wr.Tag("SQIR") || !wr.Bytes(&version, 4) || !wr.Bytes(sizes, 4)) return SQ_ERROR;
  if (!wr.Proto(_funcproto(_closure(o)->_function)) || !wr.Tag("TAIL")) return SQ_ERROR;
  return SQ_OK;
}

// Pushes a new closure on success. The header is checked before any prototype is read, because the
// widths of all later fields depend on it.
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC r, SQUserPointer up) {
  Reader rd{v, r, up};
  unsigned char head[2];
  SQInt32 version;
  unsigned char sizes[4];
  if (!rd.Bytes(head, 2)) return SQ_ERROR;
  if (head[0] != 0xFA || head[1] != 0xFA) return sq_throwerror(v, "invalid stream");
  if (!rd.Tag("SQIR") || !rd.Bytes(&version, 4) || !rd.Bytes(sizes, 4)) return SQ_ERROR;
  if (version != kFormatVersion) return sq_throwerror(v, "invalid stream: unsupported format version");
  if (sizes[0] != sizeof(SQChar) || sizes[1] != sizeof(SQInteger) || sizes[2] != sizeof(SQFloat) || sizes[3] != 0)
    return sq_throwerror(v, "invalid stream: built for other type sizes");
  SQObjectPtr proto;
  // The closing tag is required even after a complete prototype, so a stream cut just before it is
  // refused.
  if (!rd.Proto(proto, 0) || !rd.Tag("TAIL")) return SQ_ERROR;
  SQClosure *c = SQClosure::Create(_ss(v), _funcproto(proto));
  // Gives the closure one slot per declared outer value, the count against which Verify checked
  // GETOUTER and SETOUTER indices.
  c->_outervalues.resize(_funcproto(proto)->_outervalues.size());
  v->Push(SQObjectPtr(c));
  return SQ_OK;
}
