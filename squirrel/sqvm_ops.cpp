// The VM's object operations: indexing, slots, arithmetic, comparison,
// conversion to text and iteration, with their metamethods.
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

// The index is the bit position of a raw type, so the order must follow the type bits: entry i
// names the type whose raw value is 1 << i. IdType2Name and Raise_ParamTypeError both index it
// that way, and several kinds of callable share the name "function".
static const SQChar *const kTypeNames[] = {"null", "integer", "float", "bool", "string", "table", "array",
                                           "userdata", "function", "function", "generator", "userpointer",
                                           "thread", "function", "class", "instance", "weakref"};
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == 17, "one name per raw type");

// The flag bits are stripped first, leaving the single bit that tells the kind: a raw value of 4
// is 1 << 2 and gives "float". A value that matches no single bit gives "unknown", so the result
// can always be printed.
const SQChar *IdType2Name(SQObjectType type) {
  SQUnsignedInteger raw = _RAW_TYPE((SQUnsignedInteger)type);
  for (int i = 0; i < 17; i++)
    if (raw == (1u << i)) return kTypeNames[i];
  return "unknown";
}

const SQChar *GetTypeName(const SQObject &obj) { return IdType2Name(sqtype(obj)); }

namespace {
// Per host thread: a VM runs on one thread at a time, and the queue is empty
// between top-level releases, so VMs on different threads never share it.
struct ReleaseQueue {
  // Set while the outermost sq_releaseobject on this thread is working; nested calls then only
  // queue.
  bool draining = false;
  std::vector<SQRefCounted *> pending;
  std::vector<SQSharedState *> hookstates; // states that deferred a hook in this drain
};
thread_local ReleaseQueue t_release;
} // namespace

// Releasing an object can drop the last reference to others, which comes back here. Only the
// outermost call releases; nested calls queue their object for its loop. A chain of 100000 tables
// therefore goes one by one instead of nesting 100000 releases on the host stack.
void sq_releaseobject(SQRefCounted *o) {
  ReleaseQueue &q = t_release;
  if (q.draining) {
    q.pending.push_back(o);
    return;
  }
  q.draining = true;
  o->Release();
  while (!q.pending.empty()) {
    // The entry is taken off before its Release, because that call may push more objects and move
    // the vector's storage.
    SQRefCounted *p = q.pending.back();
    q.pending.pop_back();
    p->Release();
  }
  // Cleared before any hook runs, so that an object released by a hook starts a drain of its own
  // instead of waiting in a queue nobody is emptying.
  q.draining = false;
  if (q.hookstates.empty()) return;
  // the cascade is over; with no script running, this is a safe point
  std::vector<SQSharedState *> states;
  // The list is moved to a local one because a hook may release objects and so defer further
  // hooks, which changes t_release.hookstates during the loop. A state still executing is skipped
  // here; the end of its outermost SQExecutionScope runs its hooks.
  states.swap(q.hookstates);
  for (SQSharedState *ss : states)
    if (ss->_executing == 0) ss->RunReleaseHooks();
}

// Queues the hook on its state and lists the state once for the drain on this thread, however many
// hooks it defers. While hooks are running, the ready flag stays down, since the loop in
// RunReleaseHooks reaches the new entry by itself.
void SQSharedState::DeferReleaseHook(const SQDeadHook &h) {
  _deadhooks.push_back(h);
  if (!_runninghooks) _hooksready = true;
  std::vector<SQSharedState *> &states = t_release.hookstates;
  if (std::find(states.begin(), states.end(), this) == states.end()) states.push_back(this);
}

void SQSharedState::RunReleaseHooks() {
  // A hook that starts and ends an execution can come back here. The inner call leaves the work to
  // the outer loop, so each entry runs once.
  if (_runninghooks) return;
  _runninghooks = true;
  _hooksready = false;
  // a hook may let more objects die; their hooks join the list and run here
  for (SQUnsignedInteger i = 0; i < _deadhooks.size(); i++) {
    // Copied out because the hook may append to _deadhooks and move its storage. The size is read
    // again on every pass for the same reason.
    SQDeadHook h = _deadhooks[i];
    h.hook(h.up, h.size);
    sq_vm_free(h.block, h.blocksize);
  }
  _deadhooks.resize(0);
  _runninghooks = false;
}

// The weak reference is an object of its own and may outlive its target. Turning it into null here
// keeps it from holding a dangling pointer.
SQRefCounted::~SQRefCounted() {
  if (_weakref) {
    _weakref->_obj._type = OT_NULL;
    _weakref->_obj._unVal.raw = 0;
  }
}

// Detaches the weak reference while the object itself lives on. Forgetting the pointer as well
// means that a later GetWeakRef makes a new one, and that the old one, now null, no longer reaches
// this object when it is released.
void SQRefCounted::ClearWeakRef() {
  if (!_weakref) return;
  _weakref->_obj._type = OT_NULL;
  _weakref->_obj._unVal.raw = 0;
  _weakref = nullptr;
}

// An object has at most one weak reference, made on first demand and then shared. It keeps a plain
// pointer without adding to the target's count, so it does not keep the target alive.
SQWeakRef *SQRefCounted::GetWeakRef(SQObjectType type) {
  if (!_weakref) {
    _weakref = sq_new<SQWeakRef>();
    _weakref->_obj._type = type;
    // The whole union is cleared before the pointer is stored, so that no stale bits remain in raw
    // where a pointer is narrower than it.
    _weakref->_obj._unVal.raw = 0;
    _weakref->_obj._unVal.pRefCounted = this;
  }
  return _weakref;
}

void SQWeakRef::Release() {
  // A live target must forget this weak reference, or it would later write to freed memory. If the
  // target went first, the type is already null and there is nothing to follow.
  if (ISREFCOUNTED(_obj._type)) _obj._unVal.pRefCounted->_weakref = nullptr;
  sq_delete(this);
}

// Refuses a delegate whose chain leads back to this object: if b is a's delegate, b.SetDelegate(a)
// returns false. Get and Set walk the chain until it ends, so a cycle would keep them looping
// forever. A null mt removes the delegate.
bool SQDelegable::SetDelegate(SQTable *mt) {
  SQTable *temp = mt;
  if (temp && static_cast<SQDelegable *>(temp) == this) return false;
  while (temp) {
    if (temp->_delegate && static_cast<SQDelegable *>(temp->_delegate) == this) return false; // cycle
    temp = temp->_delegate;
  }
  // The new delegate is counted before the old one is released. Setting the same table again with
  // a count of 1 goes to 2 and back to 1, never through 0, which would free the table still in
  // use.
  if (mt) mt->_uiRef++;
  SQTable *old = _delegate;
  _delegate = mt;
  if (old && --old->_uiRef == 0) sq_releaseobject(old);
  return true;
}

// Metamethods are looked up in the delegate and not in the object's own slots. _metamethods[mm] is
// the key under which the delegate holds the function.
bool SQDelegable::GetMetaMethod(SQVM *v, SQInteger mm, SQObjectPtr &res) {
  if (_delegate) return _delegate->Get(v->_sharedstate->_metamethods[mm], res);
  return false;
}

// Only stores the message in _lasterror, replacing the previous one; the caller still has to
// return false to make the operation fail. Text beyond 1023 characters is cut off.
void SQVM::Raise_Error(const SQChar *fmt, ...) {
  char buf[1024];
  va_list vl;
  va_start(vl, fmt);
  vsnprintf(buf, sizeof(buf), fmt, vl);
  va_end(vl);
  _lasterror = SQString::Create(_sharedstate, buf);
}

void SQVM::Raise_Error(const SQObjectPtr &desc) { _lasterror = desc; }

void SQVM::Raise_IdxError(const SQObject &o) {
  // The local holds the string while its characters are being formatted; the message shows at most
  // 50 of them.
  SQObjectPtr oval(PrintObjVal(o));
  Raise_Error("the index '%.50s' does not exist", _stringval(oval));
}

void SQVM::Raise_CompareError(const SQObject &o1, const SQObject &o2) {
  // numbers and strings by value, other kinds by their type name
  SQObjectPtr a(PrintObjVal(o1)), b(PrintObjVal(o2));
  Raise_Error("comparsion between '%.50s' and '%.50s'", _stringval(a), _stringval(b));
}

// Lists each type whose bit is in typemask, joined by bars: a mask of 6 has bits 1 and 2 set and
// reads "integer|float".
void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type) {
  std::string exptypes;
  for (int i = 0; i < 17; i++) {
    SQInteger mask = 1 << i;
    if (typemask & mask) {
      if (!exptypes.empty()) exptypes += "|";
      exptypes += kTypeNames[i];
    }
  }
  Raise_Error("parameter %d has an invalid type '%s' ; expected: '%s'", (int)nparam,
              IdType2Name((SQObjectType)type), exptypes.c_str());
}

// Decimal text of n into buf (at least 21 bytes); returns its length.
static SQInteger IntegerText(SQInteger n, char *buf) {
  char tmp[24];
  char *p = tmp + sizeof(tmp);
  // The magnitude is taken in unsigned arithmetic because the smallest integer has no positive
  // counterpart. Digits are then written backwards from the end of tmp: for -5 the '5' comes
  // first, then '-' in front of it, and the length is 2. The loop runs at least once, so 0 gives
  // "0".
  SQUnsignedInteger u = n < 0 ? 0 - (SQUnsignedInteger)n : (SQUnsignedInteger)n;
  do {
    *--p = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) *--p = '-';
  SQInteger len = tmp + sizeof(tmp) - p;
  memcpy(buf, p, (size_t)len);
  buf[len] = 0;
  return len;
}

// The text of a plain value (number, bool, null) into buf (at least 64
// bytes); -1 for kinds whose text needs an object (strings, _tostring).
static SQInteger PlainText(const SQObject &o, char *buf, bool nullpointer) {
  switch (sqtype(o)) {
  case OT_INTEGER: return IntegerText(_integer(o), buf);
  case OT_FLOAT: return snprintf(buf, 64, "%g", (double)_float(o));
  case OT_BOOL: return snprintf(buf, 64, "%s", _integer(o) ? "true" : "false");
  case OT_NULL: return snprintf(buf, 64, "%s", nullpointer ? "(null : 0x0000000000000000)" : "null");
  default: return -1;
  }
}

// Gives the text used in error messages and never calls a metamethod, so reporting an error cannot
// run script code. A string is returned as it is and anything else as a new string, which callers
// hold in an SQObjectPtr while reading it.
SQString *SQVM::PrintObjVal(const SQObject &o) {
  char buf[128];
  switch (sqtype(o)) {
  case OT_STRING: return _string(o);
  case OT_INTEGER: IntegerText(_integer(o), buf); break;
  // More digits than the %g of PlainText: a single-precision 0.1 reads "0.10000000149012" here and
  // "0.1" when converted by ToString.
  case OT_FLOAT: snprintf(buf, sizeof(buf), "%.14g", (double)_float(o)); break;
  default:
    snprintf(buf, sizeof(buf), "%s", GetTypeName(o));
    break;
  }
  return SQString::Create(_sharedstate, buf);
}

// Only finds the function and raises no error when there is none; what a missing metamethod means
// is left to the caller. Tables and userdata ask their delegate, instances go through SQInstance.
bool SQVM::GetMetaMethod(const SQObjectPtr &o, SQMetaMethod mm, SQObjectPtr &closure) {
  switch (sqtype(o)) {
  case OT_TABLE:
  case OT_USERDATA: return _delegable(o)->GetMetaMethod(this, mm, closure);
  case OT_INSTANCE: return _instance(o)->GetMetaMethod(this, mm, closure);
  default: return false;
  }
}

bool SQVM::ToString(const SQObjectPtr &o, SQObjectPtr &res) {
  char buf[128];
  switch (sqtype(o)) {
  case OT_STRING: res = o; return true;
  case OT_FLOAT:
  case OT_INTEGER:
  case OT_BOOL:
  case OT_NULL: {
    SQInteger n = PlainText(o, buf, false);
    res = SQString::Create(_sharedstate, buf, n);
    return true;
  }
  case OT_TABLE:
  case OT_USERDATA:
  case OT_INSTANCE: {
    SQObjectPtr closure;
    // a failing _tostring leaves the default text
    if (GetMetaMethod(o, MT_TOSTRING, closure)) {
      Push(o);
      // A result that is not a string counts as a failure too; res is then overwritten with the
      // default text below.
      if (CallMetaMethod(closure, 1, res) && sqtype(res) == OT_STRING) return true;
    }
  }
    [[fallthrough]];
  default:
    snprintf(buf, sizeof(buf), "(%s : 0x%016llX)", GetTypeName(o), (unsigned long long)_rawval(o));
  }
  res = SQString::Create(_sharedstate, buf);
  return true;
}

// One side of a string concatenation: a string's own text, a plain value's
// text in buf (null reads as a null pointer value there,
// "(null : 0x0000000000000000)", not as "null"), or an object's text held in
// keep.
static bool CatText(SQVM *v, const SQObjectPtr &o, char *buf, SQObjectPtr &keep, const SQChar *&text,
                    SQInteger &len) {
  if (sqtype(o) == OT_STRING) {
    text = _stringval(o);
    len = _string(o)->_len;
    return true;
  }
  len = PlainText(o, buf, true);
  if (len >= 0) {
    text = buf;
    return true;
  }
  if (!v->ToString(o, keep)) return false;
  text = _stringval(keep);
  len = _string(keep)->_len;
  return true;
}

bool SQVM::StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest) {
  char ba[64], bb[64];
  // These keep converted objects' text alive: ta and tb may point into them until Concat has read
  // both sides.
  SQObjectPtr ka, kb;
  const SQChar *ta, *tb;
  SQInteger la, lb;
  if (!CatText(this, str, ba, ka, ta, la) || !CatText(this, obj, bb, kb, tb, lb)) return false;
  if (la + lb > SQ_MAX_STRING_LENGTH) {
    Raise_Error("string too long");
    return false;
  }
  dest = _sharedstate->_stringtable->Concat(_sharedstate, ta, la, tb, lb);
  return true;
}

bool SQVM::TypeOf(const SQObjectPtr &obj, SQObjectPtr &dest) {
  SQObjectPtr closure;
  // a failing _typeof leaves the type's own name
  if (is_delegable(obj) && GetMetaMethod(obj, MT_TYPEOF, closure)) {
    Push(obj);
    // The result is passed on whatever its type, unlike that of _tostring, which must be a string.
    if (CallMetaMethod(closure, 1, dest)) return true;
  }
  dest = SQString::Create(_sharedstate, GetTypeName(obj));
  return true;
}

// The caller pushes 'this' and the arguments, then passes their count. With _top at 10 and two
// values, the call starts at slot 8. The values are popped on success and on failure alike, so
// callers never clean up after it.
bool SQVM::CallMetaMethod(SQObjectPtr &closure, SQInteger nparams, SQObjectPtr &outres) {
  // the arguments are the top nparams values; they are popped
  SQObjectPtr c = closure;
  bool ok = Call(c, nparams, _top - nparams, outres, SQFalse);
  Pop(nparams);
  return ok;
}

// Indexed by ArithOp's op, in the same order as the operator characters in kOps.
static const SQMetaMethod kArithMM[] = {MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_MODULO};

// Tries two integers, then two numbers as floats, then concatenation for '+', then the left
// operand's metamethod. The right operand's metamethod is never asked.
bool SQVM::ArithOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2) {
  // op: 0 + 1 - 2 * 3 / 4 %
  SQInteger tmask = sqtype(o1) | sqtype(o2);
  if (sqtype(o1) == OT_INTEGER && sqtype(o2) == OT_INTEGER) {
    SQInteger a = _integer(o1), b = _integer(o2), r;
    switch (op) {
    // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined in C++:
    // the largest integer plus 1 gives the smallest.
    case 0: r = (SQInteger)((SQUnsignedInteger)a + (SQUnsignedInteger)b); break;
    case 1: r = (SQInteger)((SQUnsignedInteger)a - (SQUnsignedInteger)b); break;
    case 2: r = (SQInteger)((SQUnsignedInteger)a * (SQUnsignedInteger)b); break;
    case 3:
      if (b == 0) {
        Raise_Error("division by zero");
        return false;
      }
      // The smallest integer divided by -1 does not fit and can trap on the processor. Negating in
      // unsigned arithmetic gives the smallest integer back; the modulo below avoids the same
      // division, its remainder being 0 anyway.
      r = (b == -1) ? (SQInteger)(0 - (SQUnsignedInteger)a) : a / b;
      break;
    default:
      if (b == 0) {
        Raise_Error("modulo by zero");
        return false;
      }
      r = (b == -1) ? 0 : a % b;
      break;
    }
    trg = r;
    return true;
  }
  // One float operand is enough to compute in floats: 7 / 2 is 3 above, but 7 / 2.0 is 3.5 here. A
  // zero divisor raises no error in this branch, and fmodf keeps the dividend's sign, so -5.5 % 2
  // is -1.5.
  if ((tmask & ~(OT_INTEGER | OT_FLOAT) & _RT_MASK) == 0 && (sqtype(o1) & SQOBJECT_NUMERIC) &&
      (sqtype(o2) & SQOBJECT_NUMERIC)) {
    SQFloat a = tofloat(o1), b = tofloat(o2), r;
    switch (op) {
    case 0: r = a + b; break;
    case 1: r = a - b; break;
    case 2: r = a * b; break;
    case 3: r = a / b; break;
    default: r = fmodf(a, b); break;
    }
    trg = r;
    return true;
  }
  if (op == 0 && (sqtype(o1) == OT_STRING || sqtype(o2) == OT_STRING)) {
    // Only a table on the left gets past this with a string on the right, so that its _add is
    // tried first; without one it is concatenated further down. An instance or userdata on the
    // left is concatenated at once.
    if (sqtype(o1) == OT_STRING || sqtype(o1) != OT_TABLE) return StringCat(o1, o2, trg);
  }
  if (is_delegable(o1)) {
    SQObjectPtr closure;
    if (GetMetaMethod(o1, kArithMM[op], closure)) {
      Push(o1);
      Push(o2);
      if (CallMetaMethod(closure, 2, trg)) return true;
      // The jump skips the concatenation below, so a failing _add is reported and not papered over
      // with text.
      goto failed; // the metamethod's error becomes the operation's own
    }
  }
  if (op == 0 && (sqtype(o1) == OT_STRING || sqtype(o2) == OT_STRING)) return StringCat(o1, o2, trg);
failed:
  static const char kOps[] = "+-*/%";
  Raise_Error("arith op %c on between '%s' and '%s'", kOps[op], GetTypeName(o1), GetTypeName(o2));
  return false;
}

bool SQVM::BitwiseOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2) {
  if (sqtype(o1) != OT_INTEGER || sqtype(o2) != OT_INTEGER) {
    Raise_Error("bitwise op between '%s' and '%s'", GetTypeName(o1), GetTypeName(o2));
    return false;
  }
  SQInteger i1 = _integer(o1), i2 = _integer(o2), r;
  switch (op) {
  case BW_AND: r = i1 & i2; break;
  case BW_OR: r = i1 | i2; break;
  case BW_XOR: r = i1 ^ i2; break;
  // Only the low six bits of the count are used, because shifting by 64 or more is undefined: 1 <<
  // 65 shifts by 1 and gives 2.
  case BW_SHIFTL: r = (SQInteger)((SQUnsignedInteger)i1 << (i2 & 63)); break;
  // This shift keeps the sign and the next one fills with zeros: -8 shifted right by 1 is -4 here,
  // but 9223372036854775804 as an unsigned shift.
  case BW_SHIFTR: r = i1 >> (i2 & 63); break;
  case BW_USHIFTR: r = (SQInteger)((SQUnsignedInteger)i1 >> (i2 & 63)); break;
  default: Raise_Error("internal vm error bitwise op failed"); return false;
  }
  trg = r;
  return true;
}

// Sets result to a number whose sign gives the order, or returns false with an error set. Only the
// sign counts: a _cmp result is handed on as it is, so 5 means greater just as 1 does.
bool SQVM::ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &result) {
  if (sqtype(o1) == sqtype(o2)) {
    // An object compared with itself is equal without asking its _cmp. It also means that the
    // integer case below needs no branch for equality.
    if (_rawval(o1) == _rawval(o2) && sqtype(o1) != OT_FLOAT) {
      result = 0;
      return true;
    }
    switch (sqtype(o1)) {
    case OT_STRING: {
      int c = strcmp(_stringval(o1), _stringval(o2));
      result = c < 0 ? -1 : (c > 0 ? 1 : 0);
      return true;
    }
    case OT_INTEGER:
    case OT_BOOL: result = _integer(o1) < _integer(o2) ? -1 : 1; return true;
    case OT_FLOAT:
      result = _float(o1) < _float(o2) ? -1 : (_float(o1) > _float(o2) ? 1 : 0);
      return true;
    case OT_TABLE:
    case OT_USERDATA:
    case OT_INSTANCE: {
      SQObjectPtr closure, res;
      if (GetMetaMethod(o1, MT_CMP, closure)) {
        Push(o1);
        Push(o2);
        if (!CallMetaMethod(closure, 2, res)) return false;
        if (sqtype(res) != OT_INTEGER) {
          Raise_Error("_cmp must return an integer");
          return false;
        }
        result = _integer(res);
        return true;
      }
    }
      [[fallthrough]];
    // Objects without _cmp order by their raw value, their address. That is consistent while they
    // live, but says nothing about their content and may differ between runs.
    default: result = _rawval(o1) < _rawval(o2) ? -1 : 1; return true;
    }
  }
  if ((sqtype(o1) & SQOBJECT_NUMERIC) && (sqtype(o2) & SQOBJECT_NUMERIC)) {
    SQFloat a = tofloat(o1), b = tofloat(o2);
    // NaN ends up as 0 here, which would read as equal; CmpOp therefore handles numbers with a
    // float among them before it calls ObjCmp.
    result = a < b ? -1 : (a > b ? 1 : 0);
    return true;
  }
  // null orders below every other value
  if (sqtype(o1) == OT_NULL) {
    result = -1;
    return true;
  }
  if (sqtype(o2) == OT_NULL) {
    result = 1;
    return true;
  }
  Raise_CompareError(o1, o2);
  return false;
}

bool SQVM::CmpOp(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res) {
  if (sqtype(o1) == OT_FLOAT || sqtype(o2) == OT_FLOAT) {
    // IEEE ordering: any comparison with NaN is false
    if ((sqtype(o1) & SQOBJECT_NUMERIC) && (sqtype(o2) & SQOBJECT_NUMERIC)) {
      SQFloat a = tofloat(o1), b = tofloat(o2);
      bool r = false;
      switch (op) {
      case CMP_G: r = a > b; break;
      case CMP_GE: r = a >= b; break;
      case CMP_L: r = a < b; break;
      case CMP_LE: r = a <= b; break;
      }
      res = r;
      return true;
    }
  }
  SQInteger r;
  // Two integers come this way and are compared exactly, without the rounding that large values
  // would suffer as floats.
  if (!ObjCmp(o1, o2, r)) return false;
  bool b = false;
  switch (op) {
  case CMP_G: b = r > 0; break;
  case CMP_GE: b = r >= 0; break;
  case CMP_L: b = r < 0; break;
  case CMP_LE: b = r <= 0; break;
  }
  res = b;
  return true;
}

// Finds the table of built-in methods for a type. Integers, floats and bools share one; types not
// listed, such as null and userdata, have none and return false.
static bool GetDefaultDelegate(SQSharedState *ss, const SQObject &self, SQObjectPtr &dd) {
  switch (sqtype(self)) {
  case OT_TABLE: dd = ss->_table_default_delegate; return true;
  case OT_ARRAY: dd = ss->_array_default_delegate; return true;
  case OT_STRING: dd = ss->_string_default_delegate; return true;
  case OT_INTEGER:
  case OT_FLOAT:
  case OT_BOOL: dd = ss->_number_default_delegate; return true;
  case OT_GENERATOR: dd = ss->_generator_default_delegate; return true;
  case OT_CLOSURE:
  case OT_NATIVECLOSURE: dd = ss->_closure_default_delegate; return true;
  case OT_THREAD: dd = ss->_thread_default_delegate; return true;
  case OT_CLASS: dd = ss->_class_default_delegate; return true;
  case OT_INSTANCE: dd = ss->_instance_default_delegate; return true;
  case OT_WEAKREF: dd = ss->_weakref_default_delegate; return true;
  default: return false;
  }
}

// o and k are copies: a metamethod run by Get may move the stack they came from.
bool SQVM::PrepCallGeneral(SQObjectPtr o, SQObjectPtr k, SQInteger fn, SQInteger th) {
  SQObjectPtr tmp;
  // The empty branches are hits: tmp holds the function and o stays 'this'. Only when the direct
  // lookups fail does the full Get run, which raises the error for a missing key.
  if (sqtype(o) == OT_INSTANCE && _instance(o)->Get(k, tmp)) {
  } else if (sqtype(o) == OT_TABLE && _table(o)->Get(k, tmp)) {
  } else if (sqtype(o) == OT_CLASS && _class(o)->Get(k, tmp)) {
    // a member called through its class (A.m(), base calls) runs
    // with the caller's 'this'; built-in methods still get the class
    o = _stack[_stackbase];
  } else if (!Get(o, k, tmp, false, false)) {
    return false;
  }
  // The registers are addressed from _stackbase only now, since Get may have moved the stack.
  _stack[_stackbase + th] = std::move(o);
  _stack[_stackbase + fn] = std::move(tmp);
  return true;
}

bool SQVM::Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, bool raw, bool fetchroot) {
  return GetGeneral(self, key, dest, raw, fetchroot, true);
}

bool SQVM::GetNoError(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest) {
  return GetGeneral(self, key, dest, false, false, false);
}

// The order of the search decides what hides what: the object's own members, its delegates, the
// built-in methods of its type, _get, and last the root table. raw leaves out everything between
// the object's members and the root for tables; fetchroot adds the root. dest is the result only
// when this returns true.
bool SQVM::GetGeneral(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, bool raw, bool fetchroot,
                      bool raise) {
  switch (sqtype(self)) {
  case OT_TABLE: {
    SQTable *t = _table(self);
    if (t->Get(key, dest)) return true;
    for (SQTable *d = t->_delegate; d && !raw; d = d->_delegate)
      if (d->Get(key, dest)) return true;
    break;
  }
  case OT_ARRAY:
    if (sqtype(key) & SQOBJECT_NUMERIC) {
      // A float key is cut to an integer, so 1.7 reads element 1. An index out of range fails here
      // unless fetchroot lets the search go on.
      if (_array(self)->Get(tointeger(key), dest)) return true;
      if (!fetchroot) {
        if (raise) Raise_IdxError(key);
        return false;
      }
    }
    break;
  case OT_INSTANCE: {
    SQInstance *inst = _instance(self);
    if (inst->Get(key, dest)) return true;
    // a native field is what _get would answer, read without the call
    if (!raw && inst->_class && inst->_class->GetNativeField(inst, key, dest)) return true;
    break;
  }
  case OT_CLASS:
    if (_class(self)->Get(key, dest)) return true;
    break;
  case OT_STRING:
    if (sqtype(key) & SQOBJECT_NUMERIC) {
      SQInteger n = tointeger(key), len = _string(self)->_len;
      if (n >= 0 && n < len) {
        // A string index yields a byte as a number from 0 to 255; without the unsigned cast, byte
        // 233 would come out as -23 where char is signed.
        dest = (SQInteger)(unsigned char)_stringval(self)[n];
        return true;
      }
      if (raise) Raise_IdxError(key);
      return false;
    }
    break;
  case OT_USERDATA:
    if (_userdata(self)->_delegate && _userdata(self)->_delegate->Get(key, dest)) return true;
    break;
  default: break;
  }
  if (!raw) {
    SQObjectPtr dd;
    // Built-in methods come before _get, so a _get is never asked for a key they already answer.
    if (GetDefaultDelegate(_sharedstate, self, dd) && _table(dd)->Get(key, dest)) return true;
    SQObjectPtr closure;
    if (is_delegable(self) && GetMetaMethod(self, MT_GET, closure)) {
      Push(self);
      Push(key);
      if (CallMetaMethod(closure, 2, dest)) return true;
      if (raise) Raise_IdxError(key); // the metamethod's error becomes the operation's own
      return false;
    }
  }
  if (fetchroot) {
    if (sqtype(_roottable) == OT_TABLE && _table(_roottable)->Get(key, dest)) return true;
  }
  if (raise) Raise_IdxError(key);
  return false;
}

// Assigns to a slot that already exists; creating one is NewSlot's work. A key found nowhere goes
// to _set, then to the root table if fetchroot is set, and otherwise raises the index error.
bool SQVM::Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool fetchroot) {
  switch (sqtype(self)) {
  case OT_TABLE:
    // The first table in the chain that has the key takes the value, so assigning to an inherited
    // slot changes the delegate, and with it every table that shares it.
    for (SQTable *t = _table(self); t; t = t->_delegate)
      if (t->Set(key, val)) return true;
    break;
  case OT_INSTANCE:
    if (_instance(self)->Set(key, val)) return true;
    break;
  case OT_ARRAY:
    // Arrays end here either way: neither _set nor the root table is tried for them, and an index
    // out of range does not grow the array.
    if (!(sqtype(key) & SQOBJECT_NUMERIC) || !_array(self)->Set(tointeger(key), val)) {
      Raise_IdxError(key);
      return false;
    }
    return true;
  default: break; // a class member changes only through '<-'
  }
  SQObjectPtr closure;
  if (is_delegable(self) && GetMetaMethod(self, MT_SET, closure)) {
    Push(self);
    Push(key);
    Push(val);
    SQObjectPtr res;
    if (CallMetaMethod(closure, 3, res)) return true;
    Raise_IdxError(key); // the metamethod's error becomes the operation's own
    return false;
  }
  if (fetchroot && sqtype(_roottable) == OT_TABLE && _table(_roottable)->Set(key, val)) return true;
  Raise_IdxError(key);
  return false;
}

bool SQVM::NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
  if (sqtype(key) == OT_NULL) {
    Raise_Error("null cannot be used as index");
    return false;
  }
  switch (sqtype(self)) {
  case OT_TABLE: {
    bool rawcall = true;
    if (_table(self)->_delegate) {
      SQObjectPtr res;
      // _newslot is asked only for a key the table itself does not have. Writing to an existing
      // key stores directly, and so does a delegate without _newslot.
      if (!_table(self)->Get(key, res)) {
        SQObjectPtr closure;
        if (_table(self)->GetMetaMethod(this, MT_NEWSLOT, closure)) {
          Push(self);
          Push(key);
          Push(val);
          if (!CallMetaMethod(closure, 3, res)) return false;
          rawcall = false;
        }
      }
    }
    if (rawcall) {
      // A table at the limit of 16777216 entries can still overwrite the keys it has; only a new
      // key is refused.
      if (_table(self)->CountUsed() >= SQ_MAX_CONTAINER_SIZE && !_table(self)->Exists(key)) {
        Raise_Error("table too big");
        return false;
      }
      _table(self)->NewSlot(key, val);
    }
    break;
  }
  case OT_INSTANCE: Raise_Error("class instances do not support the new slot operator"); return false;
  case OT_CLASS:
    // Instances already made rely on the class's layout of members, so a class is closed to new
    // slots once it is locked.
    if (_class(self)->_locked) {
      Raise_Error("trying to modify a class that has already been instantiated");
      return false;
    }
    if (!_class(self)->NewSlot(_sharedstate, key, val, bstatic)) {
      Raise_IdxError(key);
      return false;
    }
    break;
  default: Raise_Error("indexing %s with %s", GetTypeName(self), GetTypeName(key)); return false;
  }
  return true;
}

bool SQVM::DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res) {
  switch (sqtype(self)) {
  case OT_TABLE:
  case OT_INSTANCE:
  case OT_USERDATA: {
    SQObjectPtr closure;
    // A _delslot replaces the deletion entirely: the slot is not removed here, the key need not
    // exist, and res is whatever the metamethod returned.
    if (GetMetaMethod(self, MT_DELSLOT, closure)) {
      Push(self);
      Push(key);
      if (CallMetaMethod(closure, 2, res)) return true;
      // the metamethod's error becomes the operation's own
      if (sqtype(self) == OT_TABLE) Raise_IdxError(key);
      else Raise_Error("cannot delete a slot from %s", GetTypeName(self));
      return false;
    }
    if (sqtype(self) != OT_TABLE) {
      Raise_Error("cannot delete a slot from %s", GetTypeName(self));
      return false;
    }
    // Holds the value across Remove, which may drop the table's last reference to it, so that the
    // deleted value can be returned.
    SQObjectPtr t;
    if (!_table(self)->Get(key, t)) {
      Raise_IdxError(key);
      return false;
    }
    _table(self)->Remove(key);
    res = t;
    return true;
  }
  default: Raise_Error("attempt to delete a slot from a %s", GetTypeName(self)); return false;
  }
}

bool SQVM::Clone(const SQObjectPtr &self, SQObjectPtr &target) {
  SQObjectPtr newobj;
  switch (sqtype(self)) {
  case OT_TABLE: newobj = _table(self)->Clone(); break;
  case OT_INSTANCE: newobj = _instance(self)->Clone(_sharedstate); break;
  // Arrays return at once, as GetMetaMethod finds no _cloned for them.
  case OT_ARRAY: target = _array(self)->Clone(); return true;
  default: Raise_Error("cloning a %s", GetTypeName(self)); return false;
  }
  SQObjectPtr closure;
  // Looked up on the copy, which is also the call's 'this'; the original is passed as the
  // argument.
  if (GetMetaMethod(newobj, MT_CLONED, closure)) {
    Push(newobj);
    Push(self);
    SQObjectPtr res;
    if (!CallMetaMethod(closure, 2, res)) _lasterror.Null(); // _cloned errors are ignored
  }
  target = newobj;
  return true;
}

// One iteration step: o1 is the container, o2 receives the key, o3 the value, and o4 keeps the
// position between steps, null before the first. False means an error; the end of the container is
// true with finished set. For built-in containers Next returns the next position, or -1 at the
// end.
bool SQVM::FOREACH_OP(SQObjectPtr &o1, SQObjectPtr &o2, SQObjectPtr &o3, SQObjectPtr &o4, bool &finished,
                      bool inloop) {
  SQInteger nrefidx;
  finished = false;
  switch (sqtype(o1)) {
  case OT_TABLE:
    if ((nrefidx = _table(o1)->Next(false, o4, o2, o3)) == -1) finished = true;
    else o4 = nrefidx;
    return true;
  case OT_ARRAY:
    if ((nrefidx = _array(o1)->Next(o4, o2, o3)) == -1) finished = true;
    else o4 = nrefidx;
    return true;
  case OT_STRING:
    if ((nrefidx = _string(o1)->Next(o4, o2, o3)) == -1) finished = true;
    else o4 = nrefidx;
    return true;
  case OT_CLASS:
    if ((nrefidx = _class(o1)->Next(o4, o2, o3)) == -1) finished = true;
    else o4 = nrefidx;
    return true;
  case OT_USERDATA:
  case OT_INSTANCE: {
    SQObjectPtr closure;
    if (GetMetaMethod(o1, MT_NEXTI, closure)) {
      SQObjectPtr itr;
      Push(o1);
      Push(o4);
      if (!CallMetaMethod(closure, 2, itr)) {
        Raise_Error("_nexti failed"); // the metamethod's error becomes the operation's own
        return false;
      }
      // What _nexti returns is both the key and the position handed to it next time. Null ends the
      // loop, so it cannot be used as a key.
      o4 = o2 = itr;
      if (sqtype(itr) == OT_NULL) {
        finished = true;
        return true;
      }
      SQObjectPtr val;
      // The value is read by the general lookup, so an object that has _nexti but not the key as a
      // member can supply it through _get.
      if (!Get(o1, itr, val, false, false)) return false;
      o3 = val;
      return true;
    }
    Raise_Error("_nexti failed");
    return false;
  }
  case OT_GENERATOR: {
    SQGenerator *g = _generator(o1);
    if (g->_state == SQGenerator::eDead) {
      finished = true;
      return true;
    }
    SQObjectPtr val;
    // Keeps the generator alive while its body runs, since that code may overwrite the last
    // variable holding it; g is used again afterwards.
    SQObjectPtr keep = o1;
    if (!Resume(g, val, inloop)) return false;
    // The generator ran to its end instead of yielding. Its return value is dropped, not given to
    // the loop as one more element.
    if (g->_state == SQGenerator::eDead) {
      finished = true;
      return true;
    }
    // Generators have no keys of their own, so the yields are counted: a null position gives 0,
    // then 1, 2 and so on.
    SQInteger idx = sqtype(o4) == OT_NULL ? 0 : _integer(o4) + 1;
    o4 = idx;
    o2 = idx;
    o3 = val;
    return true;
  }
  default: Raise_Error("cannot iterate %s", GetTypeName(o1)); return false;
  }
}

bool SQVM::NewClass(SQObjectPtr &target, const SQObjectPtr &base, const SQObjectPtr &attrs) {
  SQClass *b = nullptr;
  if (sqtype(base) != OT_NULL) {
    if (sqtype(base) != OT_CLASS) {
      Raise_Error("trying to inherit from a %s", GetTypeName(base));
      return false;
    }
    b = _class(base);
  }
  SQObjectPtr cls(SQClass::Create(_sharedstate, b));
  // Set before _inherited is called, so that the metamethod sees the class with its attributes in
  // place.
  _class(cls)->_attributes = attrs;
  if (b) {
    SQObjectPtr closure;
    if (b->GetMetaMethod(MT_INHERITED, closure)) {
      Push(cls);
      Push(attrs);
      SQObjectPtr res;
      // On an error target stays untouched and the new class is dropped with cls.
      if (!CallMetaMethod(closure, 2, res)) return false;
    }
  }
  target = cls;
  return true;
}

// Only makes the instance and looks up the constructor; running it is left to the caller. A class
// without one gives null, which also clears anything left in the variable that the caller could
// take for a constructor.
bool SQVM::CreateClassInstance(SQClass *theclass, SQObjectPtr &inst, SQObjectPtr &constructor) {
  inst = theclass->CreateInstance();
  if (!theclass->GetConstructor(constructor)) constructor.Null();
  return true;
}
