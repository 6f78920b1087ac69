// The virtual machine: one execution stack and call stack. Script-to-script
// calls run in one loop without growing the host stack; native closures,
// metamethods and class constructors re-enter the loop, bounded by
// MAX_NATIVE_CALLS. A thread is an SQVM of its own sharing the SQSharedState.
#pragma once
#include "sqclosure.h"
#include "sqobject.h"
#include "sqstate.h"

#include <string>

#define MAX_NATIVE_CALLS 200
#define MAX_CALL_DEPTH 20000
#define MAX_STACK_SIZE (1024 * 1024)
#define SQ_SUSPEND_FLAG -666
// Caps that turn a runaway script into a script error instead of exhausting
// the host's memory.
#define SQ_MAX_CONTAINER_SIZE (1 << 24)
#define SQ_MAX_STRING_LENGTH (1 << 28)

struct SQVM : public SQCollectable {
  struct CallInfo {
    const SQInstruction *_ip = nullptr;
    const SQObjectPtr *_literals = nullptr; // the script closure's literals
    SQObjectPtr _closure;
    SQInteger _prevstkbase = 0; // caller frame base
    SQInteger _prevtop = 0;
    SQInteger _target = -1;     // caller register for the result; -1: none
    SQInteger _vargsbase = 0;
    // side by side, so that a new frame clears them in a few stores
    SQInteger _etraps = 0;
    SQInteger _nvargs = 0;
    SQGenerator *_generator = nullptr;
    bool _root = false;         // leaving this frame leaves Execute
    bool _ctor = false;         // a class constructor: the frame returns 'this'
    // entered by EnterPlainFrame and still such a frame (a tail call makes it
    // another): no constructor, generator or variable arguments; only its
    // traps, counted in _etraps, can keep its return from being plain
    bool _plain = false;
  };
  // ET_RESUME_GENERATOR_IN_LOOP: a generator resumed by an instruction of a
  // running execution, which takes over the generator's frames on an error
  // nothing inside the generator catches (so its handler lists them too).
  enum ExecutionType { ET_CALL, ET_RESUME_GENERATOR, ET_RESUME_GENERATOR_IN_LOOP, ET_RESUME_VM, ET_RESUME_THROW_VM };

  SQVM(SQSharedState *ss);
  ~SQVM() override;
  bool Init(SQVM *friendvm, SQInteger stacksize);
  void Release() override;
  void EnumChildren(SQVisitFn fn, void *ud) override;
  void Finalize() override;
  SQObjectType GetType() override { return OT_THREAD; }

  // Calls closure with nparams values from stackbase (the first is 'this').
  bool Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror);
  // func (the closure of an ET_CALL) is read once, before anything runs.
  bool Execute(const SQObjectPtr &func, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
               ExecutionType et = ET_CALL);
  bool CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &retval,
                  bool &suspend);
  // CallNative for Execute's own calls: Execute holds an execution scope for
  // its whole run, so the native's scope could never be the outermost one
  // (the one whose end runs the deferred release hooks) and is left out.
  template <bool kOwnScope>
  bool CallNativeIn(SQNativeClosure *nclosure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &retval,
                    bool &suspend);
  // inloop: resumed by an instruction of the running execution (see
  // ET_RESUME_GENERATOR_IN_LOOP); on false the generator's frames are then
  // still on the call stack, for that execution to unwind.
  bool Resume(SQGenerator *gen, SQObjectPtr &dest, bool inloop = false);
  bool StartCall(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall);
  // StartCall and LeaveFrame built into the execution loop's call and return
  bool StartCallInline(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall);
  void LeaveFrameInline();
  // The execution loop's common call and return, which need only the frame
  // record (see sqvm.cpp).
  bool IsPlainCall(const SQClosure *c, const SQFunctionProto *f, SQInteger nargs, SQInteger stackbase) const;
  // root: the frame is its execution's first (leaving it leaves Execute)
  void EnterPlainFrame(SQClosure *c, SQFunctionProto *f, SQInteger target, SQInteger stackbase, bool root);
  bool IsPlainReturn(const CallInfo *f) const;
  void LeavePlainFrame(SQObject retval, SQObjectPtr *root);
  bool CallMetaMethod(SQObjectPtr &closure, SQInteger nparams, SQObjectPtr &outres);
  bool GetMetaMethod(const SQObjectPtr &o, SQMetaMethod mm, SQObjectPtr &closure);

  // A missing key raises the index error naming it. (Five parameters: the
  // execution loop calls it, and a call with a seventh argument would cost
  // the loop its frame pointer register; see internals.md.)
  bool Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, bool raw, bool fetchroot);
  // Get without the index error, for callers that give their own (sq_get).
  bool GetNoError(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
  bool GetGeneral(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, bool raw, bool fetchroot,
                  bool raise);
  // A call's function and 'this' by the general lookup (metamethods,
  // delegates, errors): r[fn] = o[k], r[th] = o, or the caller's 'this'
  // for a member called through its class. False on an error.
  bool PrepCallGeneral(SQObjectPtr o, SQObjectPtr k, SQInteger fn, SQInteger th);
  bool Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool fetchroot);
  bool NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
  bool DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res);
  bool Clone(const SQObjectPtr &self, SQObjectPtr &target);
  bool ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &res);
  // ==, which never calls out: values of one type compare by value (floats
  // as IEEE floats), an integer and a float as floats, anything else unequal.
  SQ_HOT_INLINE static bool ValuesEqual(const SQObject &o1, const SQObject &o2) {
    if (sqtype(o1) == sqtype(o2)) return sqtype(o1) == OT_FLOAT ? _float(o1) == _float(o2) : _rawval(o1) == _rawval(o2);
    if ((sqtype(o1) & SQOBJECT_NUMERIC) && (sqtype(o2) & SQOBJECT_NUMERIC)) return tofloat(o1) == tofloat(o2);
    return false;
  }
  // ValuesEqual(o, the integer k)
  SQ_HOT_INLINE static bool EqualsInteger(const SQObject &o, SQInteger k) {
    return sqtype(o) == OT_INTEGER ? _integer(o) == k : sqtype(o) == OT_FLOAT && _float(o) == (SQFloat)k;
  }
  bool IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res) {
    res = ValuesEqual(o1, o2);
    return true;
  }
  bool ToString(const SQObjectPtr &o, SQObjectPtr &res);
  SQString *PrintObjVal(const SQObject &o);
  bool TypeOf(const SQObjectPtr &obj, SQObjectPtr &dest);
  bool ArithOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
  bool BitwiseOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
  bool CmpOp(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res);
  bool StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest);
  bool FOREACH_OP(SQObjectPtr &o1, SQObjectPtr &o2, SQObjectPtr &o3, SQObjectPtr &o4, bool &finished,
                  bool inloop = false);
  // One FOREACH step on the frame's registers reg .. reg + 3 (container,
  // position, key, value); finished when the container has no more.
  [[gnu::noinline]] bool ForeachStep(SQInteger reg, bool &finished);
  bool CreateClassInstance(SQClass *theclass, SQObjectPtr &inst, SQObjectPtr &constructor);
  bool NewClass(SQObjectPtr &target, const SQObjectPtr &base, const SQObjectPtr &attrs);
  static bool IsFalse(const SQObject &o) {
    switch (sqtype(o)) {
    case OT_NULL: return true;
    case OT_INTEGER:
    case OT_BOOL: return _integer(o) == 0;
    case OT_FLOAT: return _float(o) == 0.0f;
    default: return false;
    }
  }
  void CallErrorHandler(const SQObjectPtr &e);
  void CallDebugHook(SQInteger type, SQInteger forcedline = 0);

  void Raise_Error(const SQChar *fmt, ...);
  void Raise_Error(const SQObjectPtr &desc);
  void Raise_IdxError(const SQObject &o);
  void Raise_CompareError(const SQObject &o1, const SQObject &o2);
  void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);

  void Push(const SQObjectPtr &o) {
    if (_top >= (SQInteger)_stack.size()) {
      SQObjectPtr keep = o; // o may live in the stack being moved
      GrowStack(_top + 1);
      _stack[_top++] = std::move(keep);
      return;
    }
    _stack[_top++] = o;
  }
  void Pop() { _stack[--_top].Null(); }
  // Top first. Releasing touches no stack slot, so the top moves down at once.
  void Pop(SQInteger n) {
    SQObjectPtr *o = _stack.data() + _top;
    _top -= n;
    for (SQObjectPtr *const end = o - n; o > end;) (--o)->Null();
  }
  void Remove(SQInteger n);
  SQObjectPtr &Top() { return _stack[_top - 1]; }
  SQObjectPtr &PopGet() { return _stack[--_top]; }
  SQObjectPtr &GetUp(SQInteger n) { return _stack[_top + n]; }
  SQObjectPtr &GetAt(SQInteger n) { return _stack[n]; }
  // Room for size slots (and 16 more); false past MAX_STACK_SIZE.
  SQ_HOT_INLINE bool EnsureStack(SQInteger size) {
    if (size > MAX_STACK_SIZE) return false;
    if (size + 16 > (SQInteger)_stack.size()) [[unlikely]]
      GrowStack(size + 16);
    return true;
  }
  [[gnu::noinline]] void GrowStack(SQInteger size);
  void LeaveFrame();
  void LeaveNativeFrame();

  sqvector<SQObjectPtr> _stack;
  sqvector<SQObjectPtr> _vargsstack;
  SQInteger _top = 0;
  SQInteger _stackbase = 0;
  SQObjectPtr _roottable;
  SQObjectPtr _lasterror;
  sqvector<CallInfo> _callsstack;
  SQInteger _callsstacksize = 0;
  CallInfo *ci = nullptr;
  sqvector<SQExceptionTrap> _etraps;
  SQSharedState *_sharedstate;
  SQUserPointer _foreignptr = nullptr;
  SQInteger _nnativecalls = 0;
  bool _suspended = false;
  bool _suspended_root = false;
  SQInteger _suspended_target = -1;
  bool _debughook = false; // changed by SetDebugHook
  // The bounds of a plain call (IsPlainCall), kept with what they follow:
  // the highest top its frame may reach (16 slots spare in the stack, within
  // MAX_STACK_SIZE) and the call depth below which its record may be pushed
  // (within the records there are and MAX_CALL_DEPTH; 0 while a debug hook
  // is set, which every call and return must tell).
  SQInteger _plaintop = 0;
  SQInteger _plaindepth = 0;
  void UpdatePlainBounds();
  void SetDebugHook(bool on) {
    _debughook = on;
    UpdatePlainBounds();
  }
  bool _owned_by_handle = false; // the main VM is freed by sq_close, not by a count
  SQObjectPtr _debughookclosure;
  std::string _compileerror;
};

// Marks an execution (a script or native call) as running for its lifetime;
// when the outermost one ends, the release hooks that waited run.
struct SQExecutionScope {
  SQSharedState *ss;
  explicit SQExecutionScope(SQSharedState *s) : ss(s) { ss->_executing++; }
  ~SQExecutionScope() {
    if (--ss->_executing == 0 && ss->HasDeadHooks()) ss->RunReleaseHooks();
  }
  SQExecutionScope(const SQExecutionScope &) = delete;
  SQExecutionScope &operator=(const SQExecutionScope &) = delete;
};

// Stands in for SQExecutionScope where an enclosing one is known to be held.
struct SQNoExecutionScope {
  explicit SQNoExecutionScope(SQSharedState *) {}
};

#define _vargsbase(v) ((v)->ci->_vargsbase)
SQInteger sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type);
bool sq_aux_gettypedarg(HSQUIRRELVM v, SQInteger idx, SQObjectType type, SQObjectPtr **o);
void sq_base_register(HSQUIRRELVM v);
bool sq_compile_typemask(sqvector<SQInteger> &res, const SQChar *typemask);
bool SafeWrite(HSQUIRRELVM v, SQWRITEFUNC write, SQUserPointer up, SQUserPointer dest, SQInteger size);
