// The execution loop, calls, generators and thread suspension.
#include "sqvm.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"

#include <cmath>
#include <type_traits>

SQVM::SQVM(SQSharedState *ss) : _sharedstate(ss) {}

SQVM::~SQVM() {}

bool SQVM::Init(SQVM *friendvm, SQInteger stacksize) {
  if (stacksize < 256) stacksize = 256;
  _stack.resize(stacksize);
  _callsstack.resize(16);
  UpdatePlainBounds();
  if (friendvm) {
    _roottable = friendvm->_roottable;
    SetDebugHook(friendvm->_debughook);
    _debughookclosure = friendvm->_debughookclosure;
  } else {
    _roottable = SQTable::Create(_sharedstate, 0);
    sq_base_register(this);
  }
  return true;
}

void SQVM::Release() {
  RemoveFromChain();
  Finalize();
  sq_delete(this);
}

void SQVM::EnumChildren(SQVisitFn fn, void *ud) {
  for (SQInteger i = 0; i < (SQInteger)_stack.size(); i++) fn(_stack[i], ud);
  for (SQUnsignedInteger i = 0; i < _vargsstack.size(); i++) fn(_vargsstack[i], ud);
  for (SQInteger i = 0; i < _callsstacksize; i++) fn(_callsstack[i]._closure, ud);
  fn(_roottable, ud);
  fn(_lasterror, ud);
  fn(_debughookclosure, ud);
}

void SQVM::Finalize() {
  _roottable.Null();
  _lasterror.Null();
  _debughookclosure.Null();
  for (SQInteger i = 0; i < _callsstacksize; i++) _callsstack[i]._closure.Null();
  _callsstacksize = 0;
  ci = nullptr;
  _etraps.resize(0);
  for (SQInteger i = 0; i < (SQInteger)_stack.size(); i++) _stack[i].Null();
  _vargsstack.resize(0);
  _top = 0;
  _stackbase = 0;
}

void SQVM::GrowStack(SQInteger size) {
  SQInteger n = (SQInteger)_stack.size();
  while (n < size) n *= 2;
  _stack.resize(n);
  UpdatePlainBounds();
}

void SQVM::UpdatePlainBounds() {
  const SQInteger top = (SQInteger)_stack.size() - 16, depth = (SQInteger)_callsstack.size();
  _plaintop = top < MAX_STACK_SIZE ? top : MAX_STACK_SIZE;
  _plaindepth = _debughook ? 0 : depth < MAX_CALL_DEPTH ? depth : MAX_CALL_DEPTH;
}


void SQVM::Remove(SQInteger n) {
  n = (n >= 0) ? n + _stackbase - 1 : _top + n;
  for (SQInteger i = n; i < _top - 1; i++) _stack[i] = std::move(_stack[i + 1]);
  _stack[--_top].Null();
}

// CMP's and CMPK's order of two integers (cmp: a CmpOP).
SQ_HOT_INLINE static bool IntCompare(SQInteger cmp, SQInteger x, SQInteger y) {
  switch (cmp) {
  case CMP_G: return x > y;
  case CMP_GE: return x >= y;
  case CMP_L: return x < y;
  default: return x <= y;
  }
}

// Nulls a left frame's slots (whole, a constant written over each: a null
// compares by its bits), releasing what they held.
SQ_HOT_INLINE static void ClearSlots(SQObjectPtr *p, SQObjectPtr *end) {
  static_assert(sizeof(SQObjectPtr) == 16 && sizeof(SQObject) == 16, "a slot is two words");
  static const SQObject kNull = {OT_NULL, {0}}; // padding and all
  for (; p < end; ++p) {
    const SQObjectType t = p->_type;
    const SQObjectValue v = p->_unVal;
    memcpy((void *)p, (const void *)&kNull, sizeof(SQObject));
    __Release(t, v);
  }
}

SQ_HOT_INLINE void SQVM::LeaveFrameInline() {
  SQInteger last_top = _top, last_base = _stackbase;
  for (SQInteger i = 0; i < ci->_nvargs; i++) _vargsstack.pop_back();
  _stackbase = ci->_prevstkbase;
  _top = ci->_prevtop;
  ci->_closure.Null();
  ci->_generator = nullptr;
  _callsstacksize--;
  ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : nullptr;
  ClearSlots(_stack.data() + last_base, _stack.data() + last_top);
}

void SQVM::LeaveFrame() { LeaveFrameInline(); }

// LeaveFrame for a native's frame, which has neither variable arguments nor
// a generator (only CallNative makes and leaves native frames).
inline void SQVM::LeaveNativeFrame() {
  const SQInteger last_top = _top, last_base = _stackbase;
  _stackbase = ci->_prevstkbase;
  _top = ci->_prevtop;
  ci->_closure.Null();
  _callsstacksize--;
  ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : nullptr;
  ClearSlots(_stack.data() + last_base, _stack.data() + last_top);
}

static void GrowCallStack(SQVM *v) {
  v->_callsstack.resize(v->_callsstacksize * 2);
  v->UpdatePlainBounds();
}

SQ_HOT_INLINE static void PushCallInfo(SQVM *v) {
  if (v->_callsstacksize == (SQInteger)v->_callsstack.size()) [[unlikely]]
    GrowCallStack(v);
  v->ci = &v->_callsstack[v->_callsstacksize++];
  v->ci->_etraps = 0;
  v->ci->_generator = nullptr;
  v->ci->_root = false;
  v->ci->_ctor = false;
  v->ci->_plain = false;
  v->ci->_nvargs = 0;
  v->ci->_target = -1;
}

SQ_HOT_INLINE bool SQVM::StartCallInline(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase,
                                         bool tailcall) {
  SQFunctionProto *func = _funcproto(closure->_function);
  SQInteger paramssize = func->_nparameters;
  SQInteger ndef = func->_ndefaultparams;
  if (nargs < paramssize) {
    SQInteger diff = paramssize - nargs;
    if (diff > ndef || (SQInteger)closure->_defaultparams.size() < ndef) {
      Raise_Error("wrong number of parameters");
      return false;
    }
  } else if (nargs > paramssize && !func->_varparams) {
    Raise_Error("wrong number of parameters");
    return false;
  }
  if (_callsstacksize >= MAX_CALL_DEPTH && !tailcall) {
    Raise_Error("stack overflow");
    return false;
  }
  SQInteger newtop = stackbase + func->_stacksize;
  if (newtop < stackbase + nargs) newtop = stackbase + nargs;
  if (!EnsureStack(newtop)) {
    Raise_Error("stack overflow");
    return false;
  }
  for (SQInteger i = nargs; i < paramssize; i++) _stack[stackbase + i] = closure->_defaultparams[ndef - (paramssize - i)];
  SQInteger nvargs = 0;
  if (tailcall) {
    for (SQInteger i = 0; i < ci->_nvargs; i++) _vargsstack.pop_back();
    ci->_nvargs = 0;
    ci->_plain = false;
  }
  SQInteger vargsbase = (SQInteger)_vargsstack.size();
  if (func->_varparams && nargs > paramssize) {
    nvargs = nargs - paramssize;
    for (SQInteger i = 0; i < nvargs; i++) {
      _vargsstack.push_back(_stack[stackbase + paramssize + i]);
      _stack[stackbase + paramssize + i].Null();
    }
  }
  if (!tailcall) {
    SQInteger prevbase = _stackbase, prevtop = _top;
    PushCallInfo(this);
    ci->_prevstkbase = prevbase;
    ci->_prevtop = prevtop;
    ci->_target = target;
  }
  ci->_closure = closure;
  ci->_ip = func->_instructions.data();
  ci->_literals = func->_literals.data();
  ci->_vargsbase = vargsbase;
  ci->_nvargs = nvargs;
  _stackbase = stackbase;
  if (sqtype(closure->_env) == OT_WEAKREF) _stack[stackbase] = _weakref(closure->_env)->_obj;
  SQInteger oldtop = _top;
  _top = newtop;
  if (tailcall)
    for (SQInteger i = newtop; i < oldtop; i++) _stack[i].Null();
  if (_debughook) CallDebugHook('c');
  return true;
}

// A plain call: as many arguments as parameters (no defaults to fill in, no
// variable arguments to move), no generator, no bound environment, no debug
// hook, and room for the frame on both stacks. Such a call needs only its
// frame record, and its frame's return (IsPlainReturn) only its undoing.
SQ_HOT_INLINE bool SQVM::IsPlainCall(const SQClosure *c, const SQFunctionProto *f, SQInteger nargs,
                                     SQInteger stackbase) const {
  // the closure's count answers for the generator and the environment,
  // the bounds for the stacks and the debug hook
  return nargs == c->_plainargs && stackbase + f->_stacksize <= _plaintop && _callsstacksize < _plaindepth;
}

// The frame of a plain call (IsPlainCall), the arguments in place from
// stackbase; _vargsbase is left as it is, as it is read only with _nvargs.
SQ_HOT_INLINE void SQVM::EnterPlainFrame(SQClosure *c, SQFunctionProto *f, SQInteger target, SQInteger stackbase,
                                         bool root) {
  CallInfo *const n = &_callsstack[_callsstacksize++];
  n->_ip = f->_instructions.data();
  n->_literals = f->_literals.data();
  // a record holds no closure once its frame has left (every leave nulls it)
  n->_closure._type = OT_CLOSURE;
  n->_closure._unVal.pClosure = c;
  c->_uiRef++;
  n->_prevstkbase = _stackbase;
  n->_prevtop = _top;
  n->_target = target;
  n->_etraps = 0;
  n->_nvargs = 0;
  n->_generator = nullptr;
  n->_root = root;
  n->_ctor = false;
  n->_plain = true;
  ci = n;
  _stackbase = stackbase;
  _top = stackbase + f->_stacksize;
}

// A return that only undoes its frame: one entered plain (not a
// constructor's or a generator's, no variable arguments), no trap left, no
// debug hook to tell.
SQ_HOT_INLINE bool SQVM::IsPlainReturn(const CallInfo *f) const {
  return f->_plain && f->_etraps == 0 && !_debughook;
}

// Leaves a plain return's frame (IsPlainReturn), handing the result (retval,
// whose reference the caller took, out of its slot if it had one) to root,
// the execution's result, when the frame is the execution's first, else to
// the caller's target register. The frame's record drops the closure (which
// may free it and its code: nothing reads them after), then the frame's
// slots are cleared, as LeaveFrame does.
SQ_HOT_INLINE void SQVM::LeavePlainFrame(SQObject retval, SQObjectPtr *root) {
  SQObjectPtr *const base = _stack.data() + _stackbase, *const end = _stack.data() + _top;
  CallInfo *const f = ci;
  const SQInteger target = f->_target;
  _stackbase = f->_prevstkbase;
  _top = f->_prevtop;
  f->_closure.Null();
  _callsstacksize--;
  // a frame that is not an execution's first has its caller's below it
  ci = root && !_callsstacksize ? nullptr : f - 1;
  ClearSlots(base, end);
  SQObjectPtr *const dest = root ? root : target != -1 ? &_stack[_stackbase + target] : nullptr;
  if (dest) {
    const SQObject old = *dest;
    dest->_type = retval._type;
    dest->_unVal = retval._unVal;
    __Release(old._type, old._unVal);
  } else {
    __Release(retval._type, retval._unVal);
  }
}

// FOREACH's general step (any container but an array), out of the loop: the
// loop's own calls take at most six arguments, so it needs no frame pointer.
bool SQVM::ForeachStep(SQInteger reg, bool &finished) {
  SQObjectPtr *const r = _stack.data() + _stackbase + reg;
  SQObjectPtr c = r[0], it = r[1], k, v;
  if (!FOREACH_OP(c, k, v, it, finished, true)) return false;
  if (finished) return true;
  // re-read: a metamethod may have moved the stack
  SQObjectPtr *const w = _stack.data() + _stackbase + reg;
  w[1] = std::move(it);
  w[2] = std::move(k);
  w[3] = std::move(v);
  return true;
}

bool SQVM::StartCall(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall) {
  return StartCallInline(closure, target, nargs, stackbase, tailcall);
}

bool SQVM::CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &retval,
                      bool &suspend) {
  return CallNativeIn<true>(nclosure, nargs, stackbase, retval, suspend);
}

template <bool kOwnScope>
bool SQVM::CallNativeIn(SQNativeClosure *nclosure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &retval,
                        bool &suspend) {
  SQInteger nparamscheck = nclosure->_nparamscheck;
  suspend = false;
  if ((nparamscheck > 0 && nparamscheck != nargs) || (nparamscheck < 0 && nargs < -nparamscheck)) {
    Raise_Error("wrong number of parameters");
    return false;
  }
  SQInteger tcs = (SQInteger)nclosure->_typecheck.size();
  if (tcs) {
    for (SQInteger i = 0; i < nargs && i < tcs; i++) {
      SQInteger mask = nclosure->_typecheck[i];
      if (mask != -1 && !(sqtype(_stack[stackbase + i]) & mask)) {
        Raise_ParamTypeError(i, mask, sqtype(_stack[stackbase + i]));
        return false;
      }
    }
  }
  if (_nnativecalls + 1 > MAX_NATIVE_CALLS || _callsstacksize >= MAX_CALL_DEPTH + 50) {
    Raise_Error("Native stack overflow");
    return false;
  }
  SQInteger outers = (SQInteger)nclosure->_outervalues.size();
  if (!EnsureStack(stackbase + nargs + outers + 32)) {
    Raise_Error("stack overflow");
    return false;
  }
  SQInteger prevbase = _stackbase, prevtop = _top;
  PushCallInfo(this);
  ci->_closure = nclosure;
  ci->_prevstkbase = prevbase;
  ci->_prevtop = prevtop;
  ci->_ip = nullptr;
  ci->_vargsbase = (SQInteger)_vargsstack.size();
  _stackbase = stackbase;
  _top = stackbase + nargs;
  // room checked above: the free variables go straight into their slots
  for (SQInteger i = 0; i < outers; i++) _stack[_top++] = nclosure->_outervalues[i];
  if (sqtype(nclosure->_env) == OT_WEAKREF) _stack[stackbase] = _weakref(nclosure->_env)->_obj;
  [[maybe_unused]] std::conditional_t<kOwnScope, SQExecutionScope, SQNoExecutionScope> scope(_sharedstate);
  _nnativecalls++;
  SQInteger ret = (nclosure->_function)(this);
  _nnativecalls--;
  if (ret == SQ_SUSPEND_FLAG) {
    suspend = true;
    if (_top > stackbase + nargs + outers) retval = _stack[_top - 1];
    else retval.Null();
    LeaveNativeFrame();
    return true;
  }
  if (ret < 0) {
    LeaveNativeFrame();
    return false;
  }
  // a result inside the frame leaves by move: the frame's slots are cleared
  // next (a native that emptied its frame answers with the slot below it)
  if (!ret) retval.Null();
  else if (_top > stackbase) retval = std::move(_stack[_top - 1]);
  else retval = _stack[_top - 1];
  LeaveNativeFrame();
  return true;
}

bool SQVM::Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres,
                SQBool raiseerror) {
  switch (sqtype(closure)) {
  case OT_CLOSURE: return Execute(closure, nparams, stackbase, outres, raiseerror);
  case OT_NATIVECLOSURE: {
    bool suspend;
    SQObjectPtr c = closure;
    return CallNative(_nativeclosure(c), nparams, stackbase, outres, suspend);
  }
  case OT_CLASS: {
    SQObjectPtr constr, temp, inst;
    CreateClassInstance(_class(closure), inst, constr);
    if (sqtype(constr) != OT_NULL) {
      _stack[stackbase] = inst;
      if (!Call(constr, nparams, stackbase, temp, raiseerror)) return false;
    }
    outres = inst;
    return true;
  }
  case OT_TABLE:
  case OT_USERDATA:
  case OT_INSTANCE: {
    SQObjectPtr mm;
    if (GetMetaMethod(closure, MT_CALL, mm)) {
      SQObjectPtr self = closure;
      Push(self);
      for (SQInteger i = 0; i < nparams; i++) Push(SQObjectPtr(_stack[stackbase + i]));
      bool ok = Call(mm, nparams + 1, _top - nparams - 1, outres, SQFalse);
      Pop(nparams + 1);
      if (ok) return true;
      // the metamethod's error becomes the call's own
    }
  }
    [[fallthrough]];
  default: Raise_Error("attempt to call '%s'", GetTypeName(closure)); return false;
  }
}

bool SQVM::Resume(SQGenerator *gen, SQObjectPtr &dest, bool inloop) {
  if (gen->_state == SQGenerator::eDead) {
    Raise_Error("resuming dead generator");
    return false;
  }
  if (gen->_state == SQGenerator::eRunning) {
    Raise_Error("resuming active generator");
    return false;
  }
  SQObjectPtr keep(gen);
  SQInteger size = (SQInteger)gen->_stack.size();
  SQInteger newbase = _top;
  if (_callsstacksize >= MAX_CALL_DEPTH || !EnsureStack(newbase + size)) {
    Raise_Error("stack overflow");
    return false;
  }
  for (SQInteger i = 0; i < size; i++) _stack[newbase + i] = gen->_stack[i];
  SQInteger prevbase = _stackbase, prevtop = _top;
  PushCallInfo(this);
  ci->_closure = gen->_closure;
  ci->_prevstkbase = prevbase;
  ci->_prevtop = prevtop;
  ci->_root = true;
  ci->_generator = gen;
  ci->_ip = _funcproto(_closure(gen->_closure)->_function)->_instructions.data() + gen->_ip;
  ci->_literals = _funcproto(_closure(gen->_closure)->_function)->_literals.data();
  ci->_vargsbase = (SQInteger)_vargsstack.size();
  ci->_nvargs = (SQInteger)gen->_vargs.size();
  for (SQUnsignedInteger i = 0; i < gen->_vargs.size(); i++) _vargsstack.push_back(gen->_vargs[i]);
  for (SQUnsignedInteger i = 0; i < gen->_etraps.size(); i++) {
    SQExceptionTrap t = gen->_etraps[i];
    t._stackbase += newbase;
    t._stacksize += newbase;
    _etraps.push_back(t);
  }
  ci->_etraps = (SQInteger)gen->_etraps.size();
  gen->_etraps.resize(0);
  _stackbase = newbase;
  _top = newbase + size;
  gen->_state = SQGenerator::eRunning;
  SQObjectPtr dummy;
  return Execute(dummy, 0, newbase, dest, SQFalse, inloop ? ET_RESUME_GENERATOR_IN_LOOP : ET_RESUME_GENERATOR);
}

void SQVM::CallErrorHandler(const SQObjectPtr &error) {
  if (sqtype(_sharedstate->_errorhandler) != OT_NULL) {
    SQObjectPtr out, h = _sharedstate->_errorhandler;
    Push(_roottable);
    Push(error);
    Call(h, 2, _top - 2, out, SQFalse);
    Pop(2);
  }
}

void SQVM::CallDebugHook(SQInteger type, SQInteger forcedline) {
  if (sqtype(_debughookclosure) == OT_NULL || !ci) return;
  SetDebugHook(false);
  SQObjectPtr src, name;
  SQInteger line = forcedline;
  if (sqtype(ci->_closure) == OT_CLOSURE) {
    SQFunctionProto *func = _funcproto(_closure(ci->_closure)->_function);
    src = func->_sourcename;
    name = func->_name;
    if (!line && ci->_ip) line = func->GetLine(ci->_ip);
  } else if (sqtype(ci->_closure) == OT_NATIVECLOSURE) {
    name = _nativeclosure(ci->_closure)->_name;
  }
  SQObjectPtr h = _debughookclosure, out;
  SQInteger nparams = 5;
  Push(_roottable);
  Push(SQObjectPtr(type));
  Push(src);
  Push(SQObjectPtr(line));
  Push(name);
  Call(h, nparams, _top - nparams, out, SQFalse);
  Pop(nparams);
  SetDebugHook(true);
}

#define STK(a) stk[(a)]
#define STKF(a) _stack[_stackbase + (a)]
#define LIT(a) (ci->_literals[(a)])
#define TARGET_OR_NONE(a) ((a) == NO_TARGET ? -1 : (SQInteger)(a))

bool SQVM::Execute(const SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres,
                   SQBool raiseerror, ExecutionType et) {
  if (_nnativecalls + 1 > MAX_NATIVE_CALLS) {
    Raise_Error("Native stack overflow");
    return false;
  }
  _nnativecalls++;
  struct Dec {
    SQInteger &n;
    ~Dec() { n--; }
  } dec{_nnativecalls};
  SQExecutionScope scope(_sharedstate);
  // Traps set inside this execution sit above this mark. A wakeup resumes the
  // thread's whole stack, so all of its traps are inside; a resumed
  // generator's own traps (restored with its frame) are inside too.
  SQSharedState *const ss = _sharedstate;
  SQUnsignedInteger trapsbelow = (SQUnsignedInteger)_etraps.size();

  switch (et) {
  case ET_CALL: {
    SQClosure *c = _closure(closure);
    if (IsPlainCall(c, _funcproto(c->_function), nargs, stackbase)) {
      EnterPlainFrame(c, _funcproto(c->_function), -1, stackbase, true);
      break;
    }
    if (!StartCallInline(c, -1, nargs, stackbase, false)) {
      // refused before it ran (wrong number of parameters, stack overflow):
      // with a frame below, its execution applies its own rule to the error
      // (a try around a call() catches it silently), so the handler hears of
      // it here only when nothing runs on this VM
      if (raiseerror && !ci) CallErrorHandler(_lasterror);
      return false;
    }
    ci->_root = true;
    if (_funcproto(c->_function)->_bgenerator) {
      SQGenerator *gen = SQGenerator::Create(_sharedstate, c);
      SQInteger n = _funcproto(c->_function)->_stacksize;
      gen->_stack.resize(n);
      for (SQInteger i = 0; i < n; i++) gen->_stack[i] = STKF(i);
      for (SQInteger i = 0; i < ci->_nvargs; i++) gen->_vargs.push_back(_vargsstack[ci->_vargsbase + i]);
      outres = gen;
      LeaveFrame();
      return true;
    }
    break;
  }
  case ET_RESUME_GENERATOR:
  case ET_RESUME_GENERATOR_IN_LOOP: trapsbelow -= (SQUnsignedInteger)ci->_etraps; break;
  case ET_RESUME_VM:
  case ET_RESUME_THROW_VM:
    trapsbelow = 0;
    ci->_root = _suspended_root;
    _suspended = false;
    if (_suspended_target != -1) STKF(_suspended_target) = outres;
    if (et == ET_RESUME_THROW_VM) goto exception_trap;
    break;
  }

// Release hooks of dead objects wait for a safe point: the start of a call,
// a return, a jump or an iteration step, where nothing points into the stack.
// They may call back into the VM, so the instruction then starts over.
#define SQ_SAFEPOINT                                                                                              \
  if (ss->HasDeadHooks()) {                                                                                       \
    ss->RunReleaseHooks();                                                                                        \
    ci->_ip--;                                                                                                    \
    continue;                                                                                                     \
  }
// An instruction that called out of the loop (a call, a metamethod, a hook,
// an error) ends with continue: the frame and the stack are read anew. One
// that only moved values, with no call out, ends with SQ_NEXT, which keeps
// them: a store may free objects, but release hooks wait for a safe point,
// so nothing can move the stack or change the frame.
//
// ip, the running instruction, is the loop's own; the frame's _ip always
// points one past it (SQ_NEXT stores it as it moves on, so an error, a call
// or a hook finds the frame's place there), and the loop reads ip back from
// the frame after a call out. A jump of an instruction that ends with
// SQ_NEXT moves ip itself; one that ends with continue moves the frame's.
//
// With GNU C's label addresses, SQ_NEXT also dispatches on its own (each
// instruction's end jumps straight to the next one's code), which the branch
// predictor follows far better than the one shared switch. Clang refuses an
// indirect jump out of a local's lifetime when the local has a destructor, so
// an instruction ends the scope of its SQObjectPtr temporaries before SQ_NEXT.
#if defined(__GNUC__)
  // an entry for every byte (the opcodes, then bad_opcode 256 times), so
  // the dispatch indexes the table with no range check
#define SQ_BAD4 &&bad_opcode, &&bad_opcode, &&bad_opcode, &&bad_opcode,
#define SQ_BAD16 SQ_BAD4 SQ_BAD4 SQ_BAD4 SQ_BAD4
#define SQ_BAD64 SQ_BAD16 SQ_BAD16 SQ_BAD16 SQ_BAD16
  static const void *const kOpLabels[_OP_COUNT + 256] = {
#define SQ_OPADDRESS(name) &&op_##name,
      SQ_OPCODES(SQ_OPADDRESS)
#undef SQ_OPADDRESS
      SQ_BAD64 SQ_BAD64 SQ_BAD64 SQ_BAD64};
#undef SQ_BAD64
#undef SQ_BAD16
#undef SQ_BAD4
  static_assert(sizeof(SQInstruction::op) == 1, "the table covers every byte");
#define SQ_OPLABEL(name) op_##name:
#define SQ_NEXT                                                                                                   \
  {                                                                                                               \
    ++ip;                                                                                                         \
    frame->_ip = ip + 1;                                                                                          \
    goto *kOpLabels[ip->op];                                                                                      \
  }
#else
#define SQ_OPLABEL(name)
#define SQ_NEXT                                                                                                   \
  {                                                                                                               \
    frame->_ip = ip + 1;                                                                                          \
    continue;                                                                                                     \
  }
#endif
// After a script call or return, which only changed the frame: the stack
// and the frame read anew, then the next instruction dispatched at once.
#define SQ_ENTER_NEXT                                                                                             \
  {                                                                                                               \
    stk = _stack.data() + _stackbase;                                                                             \
    frame = ci;                                                                                                   \
    ip = frame->_ip - 1;                                                                                          \
    SQ_NEXT;                                                                                                      \
  }
#define _i_ (*ip)
  // valid until the next call out of this loop; after one, STKF re-reads
  SQObjectPtr *stk;
  CallInfo *frame;
  const SQInstruction *ip;
  for (;;) {
    {
      stk = _stack.data() + _stackbase;
      frame = ci;
      ip = frame->_ip++;
      switch (_i_.op) {
      case _OP_LOAD: SQ_OPLABEL(LOAD) STK(_i_._arg0) = LIT(_i_._arg1); SQ_NEXT;
      case _OP_LOADINT: SQ_OPLABEL(LOADINT) STK(_i_._arg0) = (SQInteger)_i_._arg1; SQ_NEXT;
      case _OP_LOADFLOAT: SQ_OPLABEL(LOADFLOAT) {
        SQFloat f;
        memcpy(&f, &_i_._arg1, 4);
        STK(_i_._arg0) = f;
        SQ_NEXT;
      }
      case _OP_LOADNULLS: SQ_OPLABEL(LOADNULLS)
        for (SQInt32 n = 0; n < _i_._arg1; n++) STK(_i_._arg0 + n).Null();
        SQ_NEXT;
      case _OP_LOADBOOL: SQ_OPLABEL(LOADBOOL) STK(_i_._arg0) = _i_._arg1 != 0; SQ_NEXT;
      case _OP_LOADROOT: SQ_OPLABEL(LOADROOT) STK(_i_._arg0) = _roottable; SQ_NEXT;
      case _OP_MOVE: SQ_OPLABEL(MOVE) STK(_i_._arg0) = STK(_i_._arg1); SQ_NEXT;
      case _OP_GET: SQ_OPLABEL(GET) {
        {
          const SQObjectPtr &o = STK(_i_._arg1), &k = STK(_i_._arg2);
          // an array read by an integer in range: straight into the target
          // (the store takes its reference before it drops the old value,
          // so a target that held the array itself is safe)
          if (sqtype(o) == OT_ARRAY && sqtype(k) == OT_INTEGER) {
            SQArray *a = _array(o);
            const SQInteger idx = _integer(k);
            if (idx >= 0 && idx < a->Size()) {
              STK(_i_._arg0) = _realval(a->_values[idx]);
              SQ_NEXT;
            }
          }
          // a table's slot found in place, the same way
          if (sqtype(o) == OT_TABLE) {
            if (const SQObjectPtr *s = _table(o)->FindValue(k)) {
              STK(_i_._arg0) = _realval(*s);
              SQ_NEXT;
            }
          }
          SQObjectPtr tmp;
          if ((sqtype(o) == OT_INSTANCE && _instance(o)->Get(k, tmp)) ||
              (sqtype(o) == OT_ARRAY && sqtype(k) == OT_INTEGER && _array(o)->Get(_integer(k), tmp))) {
            STK(_i_._arg0) = std::move(tmp);
            continue;
          }
        }
        SQObjectPtr o = STK(_i_._arg1), k = STK(_i_._arg2), tmp;
        if (!Get(o, k, tmp, false, false)) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
      case _OP_GETIRUN: SQ_OPLABEL(GETIRUN) {
        // f(a[0], a[1], a[2]): a run of a3 reads of one array by consecutive
        // indices into consecutive registers (the array's register is none of
        // them). The run's other GETIs follow this instruction: all in range
        // of an array, the reads are done here and they are skipped;
        // otherwise this is the first GETI and the others run one by one.
        const SQObjectPtr &o = STK(_i_._arg2);
        if (sqtype(o) == OT_ARRAY) {
          SQArray *a = _array(o);
          const SQInteger first = _i_._arg1, n = _i_._arg3;
          if (first >= 0 && first + n <= a->Size()) {
            const SQObjectPtr *from = a->_values.data() + first;
            SQObjectPtr *to = &STK(_i_._arg0);
            for (SQInteger k = 0; k < n; k++) to[k] = _realval(from[k]);
            ip += n - 1;
            SQ_NEXT;
          }
        }
      }
        [[fallthrough]];
      case _OP_GETI: SQ_OPLABEL(GETI) {
        {
          // a[3]: the array read of _OP_GET without the key's register
          const SQObjectPtr &o = STK(_i_._arg2);
          if (sqtype(o) == OT_ARRAY) {
            SQArray *a = _array(o);
            const SQInteger idx = _i_._arg1;
            if (idx >= 0 && idx < a->Size()) {
              STK(_i_._arg0) = _realval(a->_values[idx]);
              SQ_NEXT;
            }
          }
        }
        SQObjectPtr o = STK(_i_._arg2), k((SQInteger)_i_._arg1), tmp;
        if (!Get(o, k, tmp, false, false)) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
      case _OP_GETK: SQ_OPLABEL(GETK) {
        {
          bool found;
          {
            // a slot found in place: the object stays in its register until
            // the result is stored
            const SQObjectPtr &o = STK(_i_._arg2);
            SQObjectPtr tmp;
            found = (sqtype(o) == OT_TABLE && _table(o)->Get(LIT(_i_._arg1), tmp)) ||
                    (sqtype(o) == OT_INSTANCE && _instance(o)->Get(LIT(_i_._arg1), tmp));
            if (found) STK(_i_._arg0) = std::move(tmp);
          }
          if (found) SQ_NEXT;
        }
        SQObjectPtr o = STK(_i_._arg2), k = LIT(_i_._arg1), tmp;
        if (!Get(o, k, tmp, false, false)) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
      case _OP_GETROOT: SQ_OPLABEL(GETROOT) {
        {
          bool found;
          {
            SQObjectPtr tmp;
            found = sqtype(_roottable) == OT_TABLE && _table(_roottable)->Get(LIT(_i_._arg1), tmp);
            if (found) STK(_i_._arg0) = std::move(tmp);
          }
          if (found) SQ_NEXT;
        }
        SQObjectPtr o = _roottable, k = LIT(_i_._arg1), tmp;
        if (!Get(o, k, tmp, false, false)) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
      case _OP_GETENV: SQ_OPLABEL(GETENV) {
        const SQObjectPtr &self = STK(0);
        // found in place: a store into the register, which only moves values
        if (sqtype(self) == OT_INSTANCE && _instance(self)->Get(LIT(_i_._arg1), STK(_i_._arg0))) SQ_NEXT;
        if (sqtype(self) == OT_TABLE && _table(self)->Get(LIT(_i_._arg1), STK(_i_._arg0))) SQ_NEXT;
        SQObjectPtr o = STK(0), k = LIT(_i_._arg1), tmp;
        if (!Get(o, k, tmp, false, true)) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
      case _OP_PREPCALLENV: SQ_OPLABEL(PREPCALLENV) {
        // name( : GETENV into the function's register, then 'this' above it
        {
          const SQObjectPtr &self = STK(0);
          if ((sqtype(self) == OT_INSTANCE && _instance(self)->Get(LIT(_i_._arg1), STK(_i_._arg0))) ||
              (sqtype(self) == OT_TABLE && _table(self)->Get(LIT(_i_._arg1), STK(_i_._arg0)))) {
            STK(_i_._arg0 + 1) = STK(0);
            SQ_NEXT;
          }
        }
        const SQInteger target = _i_._arg0;
        SQObjectPtr o = STK(0), k = LIT(_i_._arg1), tmp;
        if (!Get(o, k, tmp, false, true)) goto exception_trap;
        STKF(target) = std::move(tmp);
        STKF(target + 1) = STKF(0);
        continue;
      }
      case _OP_SET: SQ_OPLABEL(SET) {
        {
          // an existing slot stores in place (a release hook waits for the
          // next instruction, so the frame stays where it is)
          const SQObjectPtr &o = STK(_i_._arg1), &k = STK(_i_._arg2);
          if ((sqtype(o) == OT_TABLE && _table(o)->Set(k, STK(_i_._arg3))) ||
              (sqtype(o) == OT_INSTANCE && _instance(o)->Set(k, STK(_i_._arg3))) ||
              (sqtype(o) == OT_ARRAY && sqtype(k) == OT_INTEGER && _array(o)->Set(_integer(k), STK(_i_._arg3)))) {
            if (_i_._arg0 != NO_TARGET) STK(_i_._arg0) = STK(_i_._arg3);
            SQ_NEXT;
          }
        }
        SQObjectPtr o = STK(_i_._arg1), k = STK(_i_._arg2), val = STK(_i_._arg3);
        if (!Set(o, k, val, false)) goto exception_trap;
        if (_i_._arg0 != NO_TARGET) STKF(_i_._arg0) = val;
        continue;
      }
      case _OP_SETENV: SQ_OPLABEL(SETENV) {
        const SQObjectPtr &self = STK(0);
        if ((sqtype(self) == OT_INSTANCE && _instance(self)->Set(LIT(_i_._arg1), STK(_i_._arg2))) ||
            (sqtype(self) == OT_TABLE && _table(self)->Set(LIT(_i_._arg1), STK(_i_._arg2)))) {
          // re-read the frame: the store released the old value
          if (_i_._arg0 != NO_TARGET) STKF(_i_._arg0) = STKF(_i_._arg2);
          continue;
        }
        SQObjectPtr o = STK(0), k = LIT(_i_._arg1), val = STK(_i_._arg2);
        if (!Set(o, k, val, true)) goto exception_trap;
        if (_i_._arg0 != NO_TARGET) STKF(_i_._arg0) = val;
        continue;
      }
      case _OP_NEWSLOT: SQ_OPLABEL(NEWSLOT) {
        {
          // a plain table (no delegate to ask for _newslot) takes the slot in place
          const SQObjectPtr &o = STK(_i_._arg1), &k = STK(_i_._arg2);
          if (sqtype(o) == OT_TABLE && !_table(o)->_delegate && sqtype(k) != OT_NULL &&
              _table(o)->CountUsed() < SQ_MAX_CONTAINER_SIZE) {
            _table(o)->NewSlot(k, STK(_i_._arg3));
            if (_i_._arg0 != NO_TARGET) STK(_i_._arg0) = STK(_i_._arg3);
            SQ_NEXT;
          }
        }
        SQObjectPtr o = STK(_i_._arg1), k = STK(_i_._arg2), val = STK(_i_._arg3);
        if (!NewSlot(o, k, val, false)) goto exception_trap;
        if (_i_._arg0 != NO_TARGET) STKF(_i_._arg0) = val;
        continue;
      }
      case _OP_NEWSLOTA: SQ_OPLABEL(NEWSLOTA) {
        SQObjectPtr o = STK(_i_._arg1), k = STK(_i_._arg2), val = STK(_i_._arg3), attrs;
        bool bstatic = (_i_._arg0 & 1) != 0;
        if (_i_._arg0 & 2) attrs = STK(_i_._arg2 - 1);
        if (sqtype(o) != OT_CLASS) {
          Raise_Error("trying to create a member in a %s", GetTypeName(o));
          goto exception_trap;
        }
        SQObjectPtr mm;
        if (_class(o)->GetMetaMethod(MT_NEWMEMBER, mm)) {
          Push(o);
          Push(k);
          Push(val);
          Push(attrs);
          Push(SQObjectPtr(bstatic));
          SQObjectPtr res;
          if (!CallMetaMethod(mm, 5, res)) goto exception_trap;
          continue;
        }
        if (!NewSlot(o, k, val, bstatic)) goto exception_trap;
        if (_i_._arg0 & 2) _class(o)->SetAttributes(k, attrs);
        continue;
      }
      case _OP_DELETE: SQ_OPLABEL(DELETE) {
        SQObjectPtr o = STK(_i_._arg1), k = STK(_i_._arg2), res;
        if (!DeleteSlot(o, k, res)) goto exception_trap;
        STKF(_i_._arg0) = res;
        continue;
      }
      case _OP_GETOUTER: SQ_OPLABEL(GETOUTER) STK(_i_._arg0) = _closure(ci->_closure)->_outervalues[_i_._arg1]; continue;
      case _OP_SETOUTER: SQ_OPLABEL(SETOUTER) {
        _closure(ci->_closure)->_outervalues[_i_._arg1] = STK(_i_._arg2);
        // re-read the frame: the store released the old value
        if (_i_._arg0 != NO_TARGET) STKF(_i_._arg0) = STKF(_i_._arg2);
        continue;
      }
      case _OP_TAILCALL: SQ_OPLABEL(TAILCALL) {
        SQ_SAFEPOINT
        SQObjectPtr clo = STK(_i_._arg1);
        if (sqtype(clo) == OT_CLOSURE && !_funcproto(_closure(clo)->_function)->_bgenerator && !ci->_generator &&
            ci->_etraps == 0 && !ci->_ctor) {
          SQInteger nargs2 = _i_._arg3, from = _stackbase + _i_._arg2;
          for (SQInteger n = 0; n < nargs2; n++) _stack[_stackbase + n] = std::move(_stack[from + n]);
          if (!StartCall(_closure(clo), ci->_target, nargs2, _stackbase, true)) goto exception_trap;
          continue;
        }
      }
        [[fallthrough]];
      case _OP_CALL: SQ_OPLABEL(CALL) {
        SQ_SAFEPOINT
        SQInteger target = TARGET_OR_NONE(_i_._arg0);
        SQInteger base = _stackbase + _i_._arg2, n = _i_._arg3;
        if (sqtype(STK(_i_._arg1)) == OT_NATIVECLOSURE) {
          // every native call (a tail call of one too, which keeps this
          // frame): no copy of the callee, as its register lies below the
          // native's frame, where the native cannot reach, and the frame's
          // own record holds it from before the native runs until it returns
          SQObjectPtr ret;
          bool suspend;
          if (!CallNativeIn<false>(_nativeclosure(STK(_i_._arg1)), n, base, ret, suspend)) goto exception_trap;
          if (suspend) {
            if (_nnativecalls != 1 || this == _sharedstate->_root_vm) {
              Raise_Error("cannot suspend through native calls/metamethods");
              goto exception_trap;
            }
            _suspended = true;
            _suspended_target = target;
            _suspended_root = ci->_root;
            outres = ret;
            return true;
          }
          if (target != -1) STKF(target) = std::move(ret);
          continue;
        }
        if (sqtype(STK(_i_._arg1)) == OT_CLOSURE) {
          // no copy of the callee either: the arguments and the new frame
          // lie above its register, and the frame's record holds it from
          // before anything can run
          SQClosure *c = _closure(STK(_i_._arg1));
          SQFunctionProto *const f = _funcproto(c->_function);
          if (IsPlainCall(c, f, n, base)) {
            EnterPlainFrame(c, f, target, base, false);
            SQ_ENTER_NEXT;
          }
          if (!StartCallInline(c, target, n, base, false)) goto exception_trap;
          if (_funcproto(c->_function)->_bgenerator) {
            SQGenerator *gen = SQGenerator::Create(_sharedstate, c);
            SQObjectPtr g(gen);
            SQInteger sz = _funcproto(c->_function)->_stacksize;
            gen->_stack.resize(sz);
            for (SQInteger i = 0; i < sz; i++) gen->_stack[i] = STKF(i);
            for (SQInteger i = 0; i < ci->_nvargs; i++) gen->_vargs.push_back(_vargsstack[ci->_vargsbase + i]);
            LeaveFrame();
            if (target != -1) STKF(target) = g;
            continue;
          }
          SQ_ENTER_NEXT;
        }
        SQObjectPtr clo = STK(_i_._arg1);
        switch (sqtype(clo)) {
        case OT_CLASS: {
          // a script constructor runs in this loop like any call; its frame
          // returns the new instance
          SQObjectPtr inst, constr;
          CreateClassInstance(_class(clo), inst, constr);
          if (sqtype(constr) == OT_CLOSURE && !_funcproto(_closure(constr)->_function)->_bgenerator) {
            _stack[base] = std::move(inst);
            if (!StartCall(_closure(constr), target, n, base, false)) goto exception_trap;
            ci->_ctor = true;
            continue;
          }
          if (sqtype(constr) != OT_NULL) {
            SQObjectPtr ret;
            _stack[base] = inst;
            if (!Call(constr, n, base, ret, raiseerror)) goto exception_trap;
          }
          if (target != -1) STKF(target) = std::move(inst);
          continue;
        }
        default: {
          SQObjectPtr ret;
          if (!Call(clo, n, base, ret, raiseerror)) goto exception_trap;
          if (target != -1) STKF(target) = std::move(ret);
          continue;
        }
        }
      }
      case _OP_PREPCALL: SQ_OPLABEL(PREPCALL)
      case _OP_PREPCALLK: SQ_OPLABEL(PREPCALLK) {
        {
          bool found = false;
          {
            // a member found in place (no metamethod runs, the stack stays
            // where it is); the stores come after the lookup, as the target
            // registers may hold the object or the key
            const SQObjectPtr &o = STK(_i_._arg2);
            const SQObjectPtr &k = _i_.op == _OP_PREPCALLK ? LIT(_i_._arg1) : STK(_i_._arg1);
            SQObjectPtr tmp;
            if (sqtype(o) == OT_CLASS) {
              if (_class(o)->Get(k, tmp)) {
                STK(_i_._arg3) = STK(0);
                STK(_i_._arg0) = std::move(tmp);
                found = true;
              }
            } else if ((sqtype(o) == OT_INSTANCE && _instance(o)->Get(k, tmp)) ||
                       (sqtype(o) == OT_TABLE && _table(o)->Get(k, tmp))) {
              STK(_i_._arg3) = o;
              STK(_i_._arg0) = std::move(tmp);
              found = true;
            }
          }
          if (found) SQ_NEXT;
        }
        if (!PrepCallGeneral(STK(_i_._arg2), _i_.op == _OP_PREPCALLK ? LIT(_i_._arg1) : STK(_i_._arg1), _i_._arg0,
                             _i_._arg3))
          goto exception_trap;
        continue;
      }
      case _OP_PREPCALLROOT: SQ_OPLABEL(PREPCALLROOT) {
        {
          // ::name.member( with both found in place: the global is read
          // where the root table keeps it (nothing runs between the two
          // lookups that could change the table), and r[a0] gets only the
          // member, as PREPCALLK would leave it
          const SQObjectPtr &name = LIT(_i_._arg2 | (_i_._arg3 << 8));
          const SQObjectPtr *po = sqtype(_roottable) == OT_TABLE ? _table(_roottable)->FindValue(name) : nullptr;
          bool found = false;
          if (po) {
            const SQObjectPtr &o = *po;
            const SQObjectPtr &k = LIT(_i_._arg1);
            SQObjectPtr tmp;
            if (sqtype(o) == OT_CLASS) {
              if (_class(o)->Get(k, tmp)) {
                STK(_i_._arg0 + 1) = STK(0);
                STK(_i_._arg0) = std::move(tmp);
                found = true;
              }
            } else if ((sqtype(o) == OT_INSTANCE && _instance(o)->Get(k, tmp)) ||
                       (sqtype(o) == OT_TABLE && _table(o)->Get(k, tmp))) {
              STK(_i_._arg0 + 1) = o;
              STK(_i_._arg0) = std::move(tmp);
              found = true;
            }
          }
          if (found) SQ_NEXT;
        }
        {
          // otherwise the two instructions' general paths, one after the other
          SQObjectPtr o = _roottable, k = LIT(_i_._arg2 | (_i_._arg3 << 8)), tmp;
          if (!Get(o, k, tmp, false, false)) goto exception_trap;
          STKF(_i_._arg0) = std::move(tmp);
        }
        if (!PrepCallGeneral(STKF(_i_._arg0), LIT(_i_._arg1), _i_._arg0, _i_._arg0 + 1)) goto exception_trap;
        continue;
      }
// +, - and *: each its own code, two integers wrapping, numbers mixing as floats
#define SQ_ARITH(NAME, OP)                                                                                        \
  case _OP_##NAME: SQ_OPLABEL(NAME) {                                                                             \
    const SQObjectPtr &a = STK(_i_._arg1), &b = STK(_i_._arg2);                                                   \
    if (sqtype(a) == OT_INTEGER && sqtype(b) == OT_INTEGER) {                                                     \
      STK(_i_._arg0) = (SQInteger)((SQUnsignedInteger)_integer(a) OP(SQUnsignedInteger) _integer(b));             \
      SQ_NEXT;                                                                                                    \
    }                                                                                                             \
    if ((sqtype(a) == OT_FLOAT || sqtype(a) == OT_INTEGER) && (sqtype(b) == OT_FLOAT || sqtype(b) == OT_INTEGER)) { \
      const SQFloat x = sqtype(a) == OT_FLOAT ? _float(a) : (SQFloat)_integer(a);                                 \
      const SQFloat y = sqtype(b) == OT_FLOAT ? _float(b) : (SQFloat)_integer(b);                                 \
      STK(_i_._arg0) = x OP y;                                                                                    \
      SQ_NEXT;                                                                                                    \
    }                                                                                                             \
    goto arith_general;                                                                                           \
  }
      SQ_ARITH(ADD, +)
      SQ_ARITH(SUB, -)
      SQ_ARITH(MUL, *)
#undef SQ_ARITH
      case _OP_DIV: SQ_OPLABEL(DIV)
      case _OP_MOD: SQ_OPLABEL(MOD) {
        {
          const SQObjectPtr &a = STK(_i_._arg1), &b = STK(_i_._arg2);
          if (sqtype(a) == OT_INTEGER && sqtype(b) == OT_INTEGER) {
            const SQInteger x = _integer(a), y = _integer(b);
            if (y != 0 && y != -1) {
              STK(_i_._arg0) = _i_.op == _OP_DIV ? x / y : x % y;
              SQ_NEXT;
            }
          } else if (_i_.op == _OP_DIV && (sqtype(a) == OT_FLOAT || sqtype(a) == OT_INTEGER) &&
                     (sqtype(b) == OT_FLOAT || sqtype(b) == OT_INTEGER)) {
            // a float with a float or an integer: the integer converts, as in ArithOp
            const SQFloat x = sqtype(a) == OT_FLOAT ? _float(a) : (SQFloat)_integer(a);
            const SQFloat y = sqtype(b) == OT_FLOAT ? _float(b) : (SQFloat)_integer(b);
            STK(_i_._arg0) = x / y;
            SQ_NEXT;
          }
        }
      arith_general : {
        // errors, metamethods, strings, and what the cases above leave
        SQObjectPtr x = STK(_i_._arg1), y = STK(_i_._arg2), tmp;
        if (!ArithOp(_i_.op - _OP_ADD, tmp, x, y)) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
      }
      case _OP_BITW: SQ_OPLABEL(BITW) {
        {
          const SQObjectPtr &a = STK(_i_._arg1), &b = STK(_i_._arg2);
          if (sqtype(a) == OT_INTEGER && sqtype(b) == OT_INTEGER) {
            const SQInteger x = _integer(a), y = _integer(b);
            switch (_i_._arg3) {
            case BW_AND: STK(_i_._arg0) = x & y; SQ_NEXT;
            case BW_OR: STK(_i_._arg0) = x | y; SQ_NEXT;
            case BW_XOR: STK(_i_._arg0) = x ^ y; SQ_NEXT;
            case BW_SHIFTL: STK(_i_._arg0) = (SQInteger)((SQUnsignedInteger)x << (y & 63)); SQ_NEXT;
            case BW_SHIFTR: STK(_i_._arg0) = x >> (y & 63); SQ_NEXT;
            case BW_USHIFTR: STK(_i_._arg0) = (SQInteger)((SQUnsignedInteger)x >> (y & 63)); SQ_NEXT;
            default: break;
            }
          }
        }
        SQObjectPtr tmp;
        if (!BitwiseOp(_i_._arg3, tmp, STK(_i_._arg1), STK(_i_._arg2))) goto exception_trap;
        STK(_i_._arg0) = std::move(tmp);
        continue;
      }
      case _OP_CMP: SQ_OPLABEL(CMP) {
        {
          const SQObjectPtr &a = STK(_i_._arg1), &b = STK(_i_._arg2);
          if (sqtype(a) == OT_INTEGER && sqtype(b) == OT_INTEGER) {
            STK(_i_._arg0) = IntCompare(_i_._arg3, _integer(a), _integer(b));
            SQ_NEXT;
          }
        }
      cmp_general : {
        const SQInteger target = _i_._arg0;
        SQObjectPtr x = STK(_i_._arg1), y = STK(_i_._arg2), tmp;
        if (!CmpOp(_i_._arg3, x, y, tmp)) goto exception_trap;
        STKF(target) = std::move(tmp);
        continue;
      }
      }
      case _OP_JCMP: SQ_OPLABEL(JCMP) {
        // CMP and the JZ on its register after it: two integers compare,
        // the register is left as the pair leaves it (so what it held goes
        // when it would), and the JZ's jump is taken or skipped here;
        // anything else is CMP's general path, which runs on into the JZ
        const SQObjectPtr &a = STK(_i_._arg1), &b = STK(_i_._arg2);
        if (sqtype(a) != OT_INTEGER || sqtype(b) != OT_INTEGER) goto cmp_general;
        const bool r = IntCompare(_i_._arg3, _integer(a), _integer(b));
        STK(_i_._arg0) = r;
        if (!r) ip += ip[1]._arg1;
        ++ip;
        SQ_NEXT;
      }
      case _OP_EQ: SQ_OPLABEL(EQ)
      case _OP_NE: SQ_OPLABEL(NE) {
        const bool r = ValuesEqual(STK(_i_._arg1), STK(_i_._arg2));
        STK(_i_._arg0) = _i_.op == _OP_EQ ? r : !r;
        SQ_NEXT;
      }
      case _OP_JEQ: SQ_OPLABEL(JEQ) {
        // EQ (a3 0) or NE (a3 1) and the JZ on its register after it, as JCMP
        const bool r = ValuesEqual(STK(_i_._arg1), STK(_i_._arg2)) != (_i_._arg3 != 0);
        STK(_i_._arg0) = r;
        if (!r) ip += ip[1]._arg1;
        ++ip;
        SQ_NEXT;
      }
      case _OP_AND: SQ_OPLABEL(AND)
        if (IsFalse(STK(_i_._arg2))) ip += _i_._arg1;
        SQ_NEXT;
      case _OP_OR: SQ_OPLABEL(OR)
        if (!IsFalse(STK(_i_._arg2))) ip += _i_._arg1;
        SQ_NEXT;
      case _OP_NOT: SQ_OPLABEL(NOT) STK(_i_._arg0) = IsFalse(STK(_i_._arg1)); SQ_NEXT;
      case _OP_NEG: SQ_OPLABEL(NEG) {
        SQObjectPtr o = STK(_i_._arg1);
        switch (sqtype(o)) {
        case OT_INTEGER: STK(_i_._arg0) = (SQInteger)(0 - (SQUnsignedInteger)_integer(o)); continue;
        case OT_FLOAT: STK(_i_._arg0) = -_float(o); continue;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
          SQObjectPtr mm, res;
          if (GetMetaMethod(o, MT_UNM, mm)) {
            Push(o);
            if (CallMetaMethod(mm, 1, res)) {
              STKF(_i_._arg0) = res;
              continue;
            }
            // the metamethod's error becomes the operation's own
          }
        }
          [[fallthrough]];
        default: Raise_Error("attempt to negate a %s", GetTypeName(o)); goto exception_trap;
        }
      }
      case _OP_BWNOT: SQ_OPLABEL(BWNOT)
        if (sqtype(STK(_i_._arg1)) == OT_INTEGER) {
          STK(_i_._arg0) = (SQInteger)~_integer(STK(_i_._arg1));
          continue;
        }
        Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(STK(_i_._arg1)));
        goto exception_trap;
      case _OP_TYPEOF: SQ_OPLABEL(TYPEOF) {
        SQObjectPtr o = STK(_i_._arg1), res;
        if (!TypeOf(o, res)) goto exception_trap;
        STKF(_i_._arg0) = res;
        continue;
      }
      case _OP_CLONE: SQ_OPLABEL(CLONE) {
        SQObjectPtr o = STK(_i_._arg1), res;
        if (!Clone(o, res)) goto exception_trap;
        STKF(_i_._arg0) = res;
        continue;
      }
      case _OP_JMP: SQ_OPLABEL(JMP)
        SQ_SAFEPOINT
        ip += _i_._arg1;
        SQ_NEXT;
      case _OP_JZ: SQ_OPLABEL(JZ)
        if (IsFalse(STK(_i_._arg0))) ip += _i_._arg1;
        SQ_NEXT;
      case _OP_JNZ: SQ_OPLABEL(JNZ)
        SQ_SAFEPOINT
        if (!IsFalse(STK(_i_._arg0))) ip += _i_._arg1;
        SQ_NEXT;
      case _OP_RETURNI: SQ_OPLABEL(RETURNI) {
        SQ_SAFEPOINT
        if (IsPlainReturn(frame)) {
          SQObject retval;
          retval._type = OT_INTEGER;
          retval._unVal.raw = 0;
          retval._unVal.nInteger = _i_._arg1;
          if (frame->_root) {
            LeavePlainFrame(retval, &outres);
            return true;
          }
          LeavePlainFrame(retval, nullptr);
          SQ_ENTER_NEXT;
        }
        goto return_general;
      }
      case _OP_RETURN: SQ_OPLABEL(RETURN) {
        SQ_SAFEPOINT
        if (IsPlainReturn(frame)) {
          // the result's reference, taken out of its slot
          SQObject retval;
          retval._type = OT_NULL;
          retval._unVal.raw = 0;
          if (_i_._arg0) {
            SQObjectPtr &r = STK(_i_._arg1);
            retval = r;
            r._type = OT_NULL;
            r._unVal.raw = 0;
          }
          if (frame->_root) {
            LeavePlainFrame(retval, &outres);
            return true;
          }
          LeavePlainFrame(retval, nullptr);
          SQ_ENTER_NEXT;
        }
      return_general : {
          SQObjectPtr retval;
          if (ci->_ctor) retval = STK(0); // a constructor gives its instance
          else if (_i_.op == _OP_RETURNI) retval = (SQInteger)_i_._arg1;
          else if (_i_._arg0) retval = STK(_i_._arg1);
          if (_debughook) CallDebugHook('r');
          if (ci->_generator) ci->_generator->Kill();
          bool root = ci->_root;
          SQInteger target = ci->_target;
          while (ci->_etraps > 0) {
            _etraps.pop_back();
            ci->_etraps--;
          }
          LeaveFrameInline();
          if (root) {
            outres = std::move(retval);
            return true;
          }
          if (target != -1) STKF(target) = std::move(retval);
        }
        SQ_ENTER_NEXT;
      }
      case _OP_YIELD: SQ_OPLABEL(YIELD) {
        SQ_SAFEPOINT
        SQObjectPtr retval;
        if (_i_._arg0) retval = STK(_i_._arg1);
        SQGenerator *gen = ci->_generator;
        if (!gen) {
          Raise_Error("internal vm error, yield outside a generator");
          goto exception_trap;
        }
        SQInteger sz = (SQInteger)gen->_stack.size();
        for (SQInteger n = 0; n < sz; n++) gen->_stack[n] = STK(n);
        gen->_vargs.resize(0);
        for (SQInteger n = 0; n < ci->_nvargs; n++) gen->_vargs.push_back(_vargsstack[ci->_vargsbase + n]);
        gen->_ip = ci->_ip - _funcproto(_closure(ci->_closure)->_function)->_instructions.data();
        gen->_etraps.resize(0);
        SQInteger nt = ci->_etraps;
        for (SQInteger n = (SQInteger)_etraps.size() - nt; n < (SQInteger)_etraps.size(); n++) {
          SQExceptionTrap t = _etraps[n];
          t._stackbase -= _stackbase;
          t._stacksize -= _stackbase;
          gen->_etraps.push_back(t);
        }
        for (SQInteger n = 0; n < nt; n++) _etraps.pop_back();
        ci->_etraps = 0;
        gen->_state = SQGenerator::eSuspended;
        bool root = ci->_root;
        SQInteger target = ci->_target;
        LeaveFrame();
        if (root) {
          outres = std::move(retval);
          return true;
        }
        if (target != -1) STKF(target) = std::move(retval);
        continue;
      }
      case _OP_RESUME: SQ_OPLABEL(RESUME) {
        SQObjectPtr o = STK(_i_._arg1), res;
        if (sqtype(o) != OT_GENERATOR) {
          Raise_Error("trying to resume a '%s',only genenerator can be resumed", GetTypeName(o));
          goto exception_trap;
        }
        if (!Resume(_generator(o), res, true)) goto exception_trap;
        STKF(_i_._arg0) = res;
        continue;
      }
      case _OP_CLOSURE: SQ_OPLABEL(CLOSURE) {
        SQClosure *cur = _closure(ci->_closure);
        SQFunctionProto *fp = _funcproto(_funcproto(cur->_function)->_functions[_i_._arg1]);
        SQClosure *nc = SQClosure::Create(_sharedstate, fp);
        SQObjectPtr ncp(nc);
        SQInteger nout = (SQInteger)fp->_outervalues.size();
        nc->_outervalues.resize(nout);
        for (SQInteger n = 0; n < nout; n++) {
          SQOuterVar &ov = fp->_outervalues[n];
          if (ov._type == otOUTER) nc->_outervalues[n] = cur->_outervalues[_integer(ov._src)];
          else nc->_outervalues[n] = STK(_integer(ov._src));
        }
        nc->_defaultparams.resize(fp->_ndefaultparams);
        for (SQInteger n = 0; n < fp->_ndefaultparams; n++) nc->_defaultparams[n] = STK(_i_._arg2 + n);
        STK(_i_._arg0) = std::move(ncp);
        continue;
      }
      case _OP_NEWTABLE: SQ_OPLABEL(NEWTABLE) STK(_i_._arg0) = SQTable::Create(_sharedstate, _i_._arg1); continue;
      case _OP_NEWARRAY: SQ_OPLABEL(NEWARRAY) {
        SQArray *a = SQArray::Create(_sharedstate, 0);
        a->_values.reserve(_i_._arg1);
        STK(_i_._arg0) = a;
        continue;
      }
      case _OP_APPENDARRAY: SQ_OPLABEL(APPENDARRAY)
        if (sqtype(STK(_i_._arg0)) != OT_ARRAY) {
          Raise_Error("append to a %s", GetTypeName(STK(_i_._arg0)));
          goto exception_trap;
        }
        if (_array(STK(_i_._arg0))->Size() >= SQ_MAX_CONTAINER_SIZE) {
          Raise_Error("array too big");
          goto exception_trap;
        }
        _array(STK(_i_._arg0))->Append(STK(_i_._arg1));
        continue;
      case _OP_NEWCLASS: SQ_OPLABEL(NEWCLASS) {
        SQObjectPtr base, attrs, res;
        if (_i_._arg1 >= 0) base = STK(_i_._arg1);
        if (_i_._arg2 != NO_TARGET) attrs = STK(_i_._arg2);
        if (!NewClass(res, base, attrs)) goto exception_trap;
        STKF(_i_._arg0) = res;
        continue;
      }
      case _OP_INSTANCEOF: SQ_OPLABEL(INSTANCEOF) {
        const SQObjectPtr &a = STK(_i_._arg1), &c = STK(_i_._arg2);
        if (sqtype(c) != OT_CLASS || sqtype(a) != OT_INSTANCE) {
          Raise_Error("cannot apply instanceof between a %s and a %s", GetTypeName(c), GetTypeName(a));
          goto exception_trap;
        }
        STK(_i_._arg0) = _instance(a)->InstanceOf(_class(c));
        continue;
      }
      case _OP_IN: SQ_OPLABEL(IN) {
        SQObjectPtr k = STK(_i_._arg1), o = STK(_i_._arg2), tmp;
        bool found = false;
        switch (sqtype(o)) {
        case OT_TABLE:
          for (SQTable *t = _table(o); t && !found; t = t->_delegate) found = t->Exists(k);
          break;
        case OT_ARRAY:
          found = (sqtype(k) & SQOBJECT_NUMERIC) && tointeger(k) >= 0 && tointeger(k) < _array(o)->Size();
          break;
        case OT_INSTANCE: found = _instance(o)->Get(k, tmp); break;
        case OT_CLASS: found = _class(o)->Get(k, tmp); break;
        case OT_STRING:
          found = (sqtype(k) & SQOBJECT_NUMERIC) && tointeger(k) >= 0 && tointeger(k) < _string(o)->_len;
          break;
        case OT_USERDATA:
          found = _userdata(o)->_delegate && _userdata(o)->_delegate->Exists(k);
          break;
        default: break;
        }
        STK(_i_._arg0) = found;
        continue;
      }
      case _OP_DELEGATE: SQ_OPLABEL(DELEGATE) {
        SQObjectPtr p = STK(_i_._arg1), t = STK(_i_._arg2);
        if (sqtype(p) != OT_TABLE && sqtype(p) != OT_NULL) {
          Raise_Error("using '%s' as delegate", GetTypeName(p));
          goto exception_trap;
        }
        if (sqtype(t) != OT_TABLE) {
          Raise_Error("delegating a '%s'", GetTypeName(t));
          goto exception_trap;
        }
        if (!_table(t)->SetDelegate(sqtype(p) == OT_NULL ? nullptr : _table(p))) {
          Raise_Error("delegate cycle detected");
          goto exception_trap;
        }
        STK(_i_._arg0) = t;
        continue;
      }
      case _OP_GETPARENT: SQ_OPLABEL(GETPARENT) {
        SQObjectPtr o = STK(_i_._arg1);
        switch (sqtype(o)) {
        case OT_TABLE:
          if (_table(o)->_delegate) STK(_i_._arg0) = _table(o)->_delegate;
          else STK(_i_._arg0).Null();
          continue;
        case OT_CLASS:
          if (_class(o)->_base) STK(_i_._arg0) = _class(o)->_base;
          else STK(_i_._arg0).Null();
          continue;
        default: Raise_Error("the %s type doesn't have a parent slot", GetTypeName(o)); goto exception_trap;
        }
      }
      case _OP_VARGC: SQ_OPLABEL(VARGC) STK(_i_._arg0) = ci->_nvargs; continue;
      case _OP_GETVARGV: SQ_OPLABEL(GETVARGV) {
        const SQObjectPtr &idx = STK(_i_._arg1);
        if (!(sqtype(idx) & SQOBJECT_NUMERIC)) {
          Raise_Error("indexing 'vargv' with %s", GetTypeName(idx));
          goto exception_trap;
        }
        SQInteger n = tointeger(idx);
        if (n < 0 || n >= ci->_nvargs) {
          Raise_Error("vargv index out of range");
          goto exception_trap;
        }
        STK(_i_._arg0) = _vargsstack[ci->_vargsbase + n];
        continue;
      }
      case _OP_TRAP: SQ_OPLABEL(TRAP) {
        SQExceptionTrap t;
        t._stackbase = _stackbase;
        t._stacksize = _top;
        t._ip = ci->_ip + _i_._arg1;
        t._extarget = _i_._arg0;
        t._callsdepth = _callsstacksize;
        _etraps.push_back(t);
        ci->_etraps++;
        continue;
      }
      case _OP_POPTRAP: SQ_OPLABEL(POPTRAP)
        for (SQInt32 n = 0; n < _i_._arg1; n++) {
          _etraps.pop_back();
          ci->_etraps--;
        }
        continue;
      case _OP_THROW: SQ_OPLABEL(THROW) _lasterror = STK(_i_._arg0); goto exception_trap;
      case _OP_FOREACH: SQ_OPLABEL(FOREACH) {
        SQ_SAFEPOINT
        if (sqtype(STK(_i_._arg0)) == OT_ARRAY) {
          // the common walk over an array, in place: the container's slot
          // holds the array for the whole step; the iterator is the last
          // index (null before the first)
          SQArray *a = _array(STK(_i_._arg0));
          SQObjectPtr &it = STK(_i_._arg0 + 1);
          const SQInteger idx = sqtype(it) == OT_NULL ? 0 : tointeger(it) + 1;
          if (idx >= a->Size()) {
            ip += _i_._arg1;
            SQ_NEXT;
          }
          it = idx;
          STK(_i_._arg0 + 2) = idx;
          STK(_i_._arg0 + 3) = _realval(a->_values[idx]);
          SQ_NEXT;
        }
        const SQInt32 skip = _i_._arg1;
        bool finished;
        if (!ForeachStep(_i_._arg0, finished)) goto exception_trap;
        if (finished) ci->_ip += skip;
        continue;
      }
      case _OP_INCL: SQ_OPLABEL(INCL) {
        SQObjectPtr &o = STK(_i_._arg0);
        if (sqtype(o) == OT_INTEGER) {
          _integer(o) = (SQInteger)((SQUnsignedInteger)_integer(o) + (SQUnsignedInteger)(SQInteger)_i_._arg1);
          SQ_NEXT;
        }
        if (sqtype(o) == OT_FLOAT) {
          _float(o) += (SQFloat)_i_._arg1;
          SQ_NEXT;
        }
        SQObjectPtr x = o, tmp;
        if (!ArithOp(0, tmp, x, SQObjectPtr((SQInteger)_i_._arg1))) goto exception_trap;
        STKF(_i_._arg0) = std::move(tmp);
        continue;
      }
// r[a0] = r[a2] op the integer a1: each its own code, as SQ_ARITH
#define SQ_ARITHK(NAME, OP, OPNUM)                                                                                \
  case _OP_##NAME: SQ_OPLABEL(NAME) {                                                                             \
    const SQObjectPtr &a = STK(_i_._arg2);                                                                        \
    if (sqtype(a) == OT_INTEGER) {                                                                                \
      STK(_i_._arg0) = (SQInteger)((SQUnsignedInteger)_integer(a) OP(SQUnsignedInteger)(SQInteger) _i_._arg1);   \
      SQ_NEXT;                                                                                                    \
    }                                                                                                             \
    if (sqtype(a) == OT_FLOAT) {                                                                                  \
      STK(_i_._arg0) = _float(a) OP(SQFloat) _i_._arg1;                                                           \
      SQ_NEXT;                                                                                                    \
    }                                                                                                             \
    SQObjectPtr x = a, tmp;                                                                                       \
    if (!ArithOp(OPNUM, tmp, x, SQObjectPtr((SQInteger)_i_._arg1))) goto exception_trap;                          \
    STKF(_i_._arg0) = std::move(tmp);                                                                             \
    continue;                                                                                                     \
  }
      SQ_ARITHK(ADDK, +, 0)
      SQ_ARITHK(SUBK, -, 1)
      SQ_ARITHK(MULK, *, 2)
#undef SQ_ARITHK
      case _OP_CMPK: SQ_OPLABEL(CMPK) {
        {
          const SQObjectPtr &a = STK(_i_._arg2);
          if (sqtype(a) == OT_INTEGER) {
            STK(_i_._arg0) = IntCompare(_i_._arg3, _integer(a), _i_._arg1);
            SQ_NEXT;
          }
        }
      cmpk_general : {
        const SQInteger target = _i_._arg0;
        SQObjectPtr x = STK(_i_._arg2), tmp;
        if (!CmpOp(_i_._arg3, x, SQObjectPtr((SQInteger)_i_._arg1), tmp)) goto exception_trap;
        STKF(target) = std::move(tmp);
        continue;
      }
      }
      case _OP_JCMPK: SQ_OPLABEL(JCMPK) {
        // CMPK and the JZ after it, as JCMP
        const SQObjectPtr &a = STK(_i_._arg2);
        if (sqtype(a) != OT_INTEGER) goto cmpk_general;
        const bool r = IntCompare(_i_._arg3, _integer(a), _i_._arg1);
        STK(_i_._arg0) = r;
        if (!r) ip += ip[1]._arg1;
        ++ip;
        SQ_NEXT;
      }
      case _OP_EQK: SQ_OPLABEL(EQK)
      case _OP_NEK: SQ_OPLABEL(NEK) {
        const bool r = EqualsInteger(STK(_i_._arg2), _i_._arg1);
        STK(_i_._arg0) = _i_.op == _OP_EQK ? r : !r;
        SQ_NEXT;
      }
      case _OP_JEQK: SQ_OPLABEL(JEQK) {
        // EQK (a3 0) or NEK (a3 1) and the JZ after it, as JCMP
        const bool r = EqualsInteger(STK(_i_._arg2), _i_._arg1) != (_i_._arg3 != 0);
        STK(_i_._arg0) = r;
        if (!r) ip += ip[1]._arg1;
        ++ip;
        SQ_NEXT;
      }
      case _OP_NOP: SQ_OPLABEL(NOP) SQ_NEXT;
      case _OP_LINE: SQ_OPLABEL(LINE)
        if (_debughook) CallDebugHook('l', _i_._arg1);
        continue;
      default:
      bad_opcode:
        Raise_Error("internal vm error: bad opcode");
        goto exception_trap;
      }
#undef SQ_SAFEPOINT
#undef SQ_ENTER_NEXT
#undef SQ_NEXT
#undef SQ_OPLABEL
#undef _i_
    }
  exception_trap : {
    // An execution entered with raiseerror tells the error handler about an
    // error that no trap inside it will catch, before unwinding (the handler
    // sees the stack as at the raise); the execution it returns to applies
    // the same rule.
    SQObjectPtr currerror = _lasterror;
    if (et == ET_RESUME_GENERATOR_IN_LOOP && _etraps.size() == trapsbelow) {
      // nothing inside the generator catches it: its frames stay, as frames
      // of the execution that resumed it, which reports and unwinds them
      for (SQInteger i = _callsstacksize - 1; i >= 0; i--) {
        if (_callsstack[i]._root) {
          _callsstack[i]._root = false;
          break;
        }
      }
      return false;
    }
    if (raiseerror && (_etraps.size() == trapsbelow || _sharedstate->_notifyallexceptions))
      CallErrorHandler(currerror);
    for (;;) {
      if (ci->_etraps > 0) {
        SQExceptionTrap t = _etraps.top();
        _etraps.pop_back();
        ci->_etraps--;
        ci->_ip = t._ip;
        for (SQInteger n = t._stacksize; n < _top; n++) _stack[n].Null();
        _stackbase = t._stackbase;
        _top = t._stacksize;
        _stack[_stackbase + t._extarget] = currerror;
        break;
      }
      if (ci->_generator) ci->_generator->Kill();
      bool root = ci->_root;
      LeaveFrame();
      if (root) {
        _lasterror = currerror;
        return false;
      }
    }
  }
  }
}
