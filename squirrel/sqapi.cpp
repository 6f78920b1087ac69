// The C API: stack access, object creation and manipulation, calls.
// Every index is checked against the stack: a bad index or a wrong kind
// fails with SQ_ERROR and the last error set, never touches memory outside.
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqcompiler.h"
#include "sqframe.h"
#include "sqnativefields.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

#include <cstring>

// What an out-of-range index reads as; per host thread, reset on each use.
static thread_local SQObjectPtr g_nullobj;

// Positive indexes count up from 1 at _stackbase, negative ones count down from -1 just under
// _top, and 0 names no slot. With _stackbase 10 and _top 13, indexes 1 to 3 are slots 10 to 12 and
// -1 to -3 are slots 12 to 10, while 4 and -4 are refused.
static inline bool valid_index(HSQUIRRELVM v, SQInteger idx) {
  if (idx >= 0) return idx >= 1 && v->_stackbase + idx - 1 < v->_top;
  return v->_top + idx >= v->_stackbase && v->_top + idx >= 0;
}

// The slot at idx in the current frame, or null when idx is outside it.
// The accessors natives call on every use (type, number, user data and
// instance reads) go through this one check.
static inline SQObjectPtr *stack_slot(HSQUIRRELVM v, SQInteger idx) {
  if (!valid_index(v, idx)) return nullptr;
  // GetAt takes an absolute slot, so a positive index is moved by the frame base less one; GetUp
  // counts from the top and takes a negative index as it is.
  return &(idx >= 0 ? v->GetAt(idx + v->_stackbase - 1) : v->GetUp(idx));
}

// The result refers to the live slot, not to a copy. Code that pops or pushes and still needs the
// value has to take an SQObjectPtr copy first. Two failed lookups on one host thread return the
// same null object.
static SQObjectPtr &stack_get(HSQUIRRELVM v, SQInteger idx) {
  if (SQObjectPtr *o = stack_slot(v, idx)) return *o;
  g_nullobj.Null();
  return g_nullobj;
}

// The message goes in as an argument to "%s", so a percent sign in it is not read as a format
// directive. The SQ_ERROR result lets callers fail in one return statement.
static SQRESULT sq_aux_error(HSQUIRRELVM v, const SQChar *msg) {
  v->Raise_Error("%s", msg);
  return SQ_ERROR;
}

// Expands to a return, so it fits only functions whose result can be SQ_ERROR, and has to stand
// before the function changes the stack.
#define CHECK_INDEX(v, idx)                                                                                       \
  if (!valid_index(v, idx)) return sq_aux_error(v, "invalid stack index");
// n counts the slots of the current frame with the target included: a set needs 3, for target, key
// and value. On failure nothing has been popped.
#define CHECK_ARGS(v, n)                                                                                          \
  if (sq_gettop(v) < (n)) return sq_aux_error(v, "not enough params in the stack");

SQInteger sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type) {
  v->Raise_Error("unexpected type %s", IdType2Name(type));
  return SQ_ERROR;
}

// On success *o points into the stack, so it stays good only until that slot is popped or the
// stack storage moves. A bad index leaves *o as it was; a wrong type sets it and still returns
// false, so test the result before using it.
bool sq_aux_gettypedarg(HSQUIRRELVM v, SQInteger idx, SQObjectType type, SQObjectPtr **o) {
  if (!valid_index(v, idx)) {
    v->Raise_Error("invalid stack index");
    return false;
  }
  *o = &stack_get(v, idx);
  if (sqtype(**o) != type) {
    // oval holds the printed text while Raise_Error formats it; the format takes at most 50
    // characters of it, so a long string can't flood the message.
    SQObjectPtr oval(v->PrintObjVal(**o));
    v->Raise_Error("wrong argument type, expected '%s' got '%.50s'", IdType2Name(type), _stringval(oval));
    return false;
  }
  return true;
}

// o must be an SQObjectPtr pointer variable, since its address is passed on. The error is already
// raised when this returns from the enclosing function.
#define _GETSAFE_OBJ(v, idx, type, o)                                                                             \
  {                                                                                                               \
    if (!sq_aux_gettypedarg(v, idx, type, &o)) return SQ_ERROR;                                                   \
  }

// ---------------- vm ----------------

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
  // The shared state comes first because the VM is built on it and joins its chain of collectable
  // objects.
  SQSharedState *ss = sq_new<SQSharedState>();
  ss->Init();
  SQVM *v = sq_new<SQVM>(ss);
  v->AddToChain(ss);
  // This count stands for the handle given to the host. No object holds it; sq_close takes it back
  // by setting the count to 0.
  v->_uiRef = 1;
  v->_owned_by_handle = true;
  // Lets sq_close find the root VM from whichever thread it is handed.
  ss->_root_vm = v;
  v->Init(nullptr, initialstacksize);
  return v;
}

// The new thread uses friendvm's shared state, so registry, constants and handlers are common to
// both. The object pushed on friendvm's stack is what holds the thread: no reference is added for
// the returned handle, so a host that keeps it past that slot needs sq_addref.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
  SQSharedState *ss = _ss(friendvm);
  SQVM *v = sq_new<SQVM>(ss);
  v->AddToChain(ss);
  v->Init(friendvm, initialstacksize);
  friendvm->Push(SQObjectPtr(v));
  return v;
}

// Suspension is tested first, because a suspended VM can still have calls on its call stack and
// would otherwise report as running.
SQInteger sq_getvmstate(HSQUIRRELVM v) {
  if (v->_suspended) return SQ_VMSTATE_SUSPENDED;
  if (v->_callsstacksize != 0) return SQ_VMSTATE_RUNNING;
  return SQ_VMSTATE_IDLE;
}

// Takes the handler from the top of the stack; null removes the current one. Any other kind of
// value changes nothing and stays on the stack, so the pop happens only when the handler is
// accepted.
void sq_seterrorhandler(HSQUIRRELVM v) {
  SQObjectPtr o = stack_get(v, -1);
  if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
    _ss(v)->_errorhandler = o; // shared by the VM and its threads
    v->Pop();
  }
}

// Follows the same stack rule as sq_seterrorhandler, but the closure is kept in this one VM, not
// in the shared state. A null also switches the hook off through SetDebugHook.
void sq_setdebughook(HSQUIRRELVM v) {
  SQObjectPtr o = stack_get(v, -1);
  if (sqtype(o) == OT_CLOSURE || sqtype(o) == OT_NATIVECLOSURE || sqtype(o) == OT_NULL) {
    v->_debughookclosure = o;
    v->SetDebugHook(sqtype(o) != OT_NULL);
    v->Pop();
  }
}

void sq_close(HSQUIRRELVM v) {
  SQSharedState *ss = _ss(v);
  // v may be any thread of the VM; the teardown always works on the root.
  SQVM *root = ss->_root_vm;
  // drop every root, then free what cycles remain
  root->Finalize();
  // These tables and delegates are held by the shared state itself. Each must let go before the
  // collection below, or what it reaches would still count as in use.
  ss->_registry.Null();
  ss->_refs.Null();
  ss->_consts.Null();
  ss->_table_default_delegate.Null();
  ss->_array_default_delegate.Null();
  ss->_string_default_delegate.Null();
  ss->_number_default_delegate.Null();
  ss->_generator_default_delegate.Null();
  ss->_closure_default_delegate.Null();
  ss->_thread_default_delegate.Null();
  ss->_class_default_delegate.Null();
  ss->_instance_default_delegate.Null();
  ss->_weakref_default_delegate.Null();
  ss->_errorhandler.Null();
  ss->_debughook.Null();
  // The handle's reference is dropped by hand, with no release call, because root is still needed
  // for the collection and is deleted explicitly at the end. Taking it off the chain keeps the
  // loop below from finalizing and releasing it as well.
  root->_uiRef = 0;
  root->RemoveFromChain();
  ss->CollectGarbage(root);
  // anything still on the chain is held by host handles never released
  while (ss->_gc_chain) {
    // The head is read afresh on each pass, since finalizing one object can free others and unlink
    // them from the chain.
    SQCollectable *c = ss->_gc_chain;
    // The extra reference keeps c alive while Finalize drops what it holds, which may include the
    // last path back to c. An object with one outside reference goes from 1 to 2 and back to 1, so
    // it is emptied and unlinked but not freed; one left with no other reference reaches 0 and is
    // released.
    c->_uiRef++;
    c->Finalize();
    c->RemoveFromChain();
    if (--c->_uiRef == 0) sq_releaseobject(c);
  }
  // Runs before the deletes, so the hooks still find the root VM and the shared state in place.
  ss->RunReleaseHooks();
  sq_delete(root);
  sq_delete(ss);
}

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename,
                    SQBool raiseerror) {
  // Compile leaves a function prototype in o, and a closure around it is what gets pushed. On
  // failure nothing is pushed; the text, line and column come back through the locals.
  SQObjectPtr o;
  std::string err;
  SQInteger line = 0, column = 0;
  if (!sourcename) sourcename = "unnamed";
  if (Compile(v, read, p, sourcename, o, err, line, column)) {
    v->Push(SQObjectPtr(SQClosure::Create(_ss(v), _funcproto(o))));
    return SQ_OK;
  }
  // The handler is called only when the caller asked for it and one is set. The last error is set
  // either way, so a silent compile can still be examined with sq_getlasterror.
  if (raiseerror && _ss(v)->_compilererrorhandler)
    _ss(v)->_compilererrorhandler(v, err.c_str(), sourcename, line, column);
  v->Raise_Error("%s", err.c_str());
  return SQ_ERROR;
}

namespace {
// A read position over the caller's text. The buffer is borrowed, not copied, so it has to outlive
// the compile.
struct BufState {
  const SQChar *buf;
  SQInteger ptr;
  SQInteger size;
};
SQInteger buf_lexfeed(SQUserPointer file) {
  BufState *buf = (BufState *)file;
  // Returns 0 once ptr reaches size, so the text needs no terminator and an empty buffer ends at
  // once.
  if (buf->size < (buf->ptr + 1)) return 0;
  // The cast keeps bytes above 127 positive: where char is signed, 0xE9 would come out as -23
  // instead of 233.
  return (unsigned char)buf->buf[buf->ptr++];
}
} // namespace

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                          SQBool raiseerror) {
  // The state can live on the C stack because sq_compile has finished reading when it returns.
  BufState buf{s, 0, size};
  return sq_compile(v, buf_lexfeed, &buf, sourcename, raiseerror);
}

// This setting and the two after it are in the shared state, so a change made through one thread
// holds for the VM and all its threads.
void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { _ss(v)->_debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { _ss(v)->_notifyallexceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { _ss(v)->_compilererrorhandler = f; }

// Host references are kept as counts in the _refs table, keyed by the object. The table entry
// itself holds the object, so two calls leave one entry with count 2. Kinds that are not reference
// counted need no entry and are ignored.
void sq_addref(HSQUIRRELVM v, HSQOBJECT *po) {
  if (!ISREFCOUNTED(sqtype(*po))) return;
  SQTable *refs = _table(_ss(v)->_refs);
  SQObjectPtr n;
  SQInteger count = refs->Get(*po, n) ? _integer(n) : 0;
  refs->NewSlot(*po, SQObjectPtr(count + 1));
}

// True means the host holds nothing more: the last reference went, or the kind is not counted.
// With a count of 2 the first call stores 1 and returns false, and the second removes the entry
// and returns true. An object that was never added also gives false.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po) {
  if (!ISREFCOUNTED(sqtype(*po))) return SQTrue;
  SQTable *refs = _table(_ss(v)->_refs);
  SQObjectPtr n;
  if (!refs->Get(*po, n)) return SQFalse;
  if (_integer(n) > 1) {
    refs->NewSlot(*po, SQObjectPtr(_integer(n) - 1));
    return SQFalse;
  }
  // Removing the entry may free the object, so the caller's handle is cleared first and the key is
  // taken from a local copy. Afterwards *po is null and can't point at freed memory.
  SQObject o = *po;
  sq_resetobject(po);
  refs->Remove(o);
  return SQTrue;
}

// The pointer goes into the string object's own buffer, so it is good only while something still
// holds the string.
const SQChar *sq_objtostring(HSQOBJECT *o) {
  if (sq_type(*o) == OT_STRING) return _stringval(*o);
  return nullptr;
}

// Floats are converted too. A value that is not a number gives 0, which can't be told from a real
// 0, so check the type first where that matters.
SQInteger sq_objtointeger(HSQOBJECT *o) {
  if (sq_isnumeric(*o)) return tointeger(*o);
  return 0;
}

SQFloat sq_objtofloat(HSQOBJECT *o) {
  if (sq_isnumeric(*o)) return tofloat(*o);
  return 0;
}

// Only a real bool counts here: the integer 1 gives SQFalse. sq_tobool is the one that applies the
// truth rule to any kind of value.
SQBool sq_objtobool(HSQOBJECT *o) {
  if (sq_isbool(*o)) return _integer(*o) ? SQTrue : SQFalse;
  return SQFalse;
}

void sq_pushnull(HSQUIRRELVM v) { v->Push(SQObjectPtr()); }

void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len) {
  // A null pointer pushes null, so the stack grows by one in both cases.
  if (s) v->Push(SQObjectPtr(SQString::Create(_ss(v), s, len)));
  else v->Push(SQObjectPtr());
}

void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->Push(SQObjectPtr(n)); }
// The comparison makes a C++ bool, which picks the bool constructor; SQBool passed directly is an
// integer type and would push a number.
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->Push(SQObjectPtr(b != 0)); }
void sq_pushfloat(HSQUIRRELVM v, SQFloat n) { v->Push(SQObjectPtr(n)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->Push(SQObjectPtr(p)); }

// The returned block is part of the userdata object. Right after the call only the pushed stack
// slot holds it, so the pointer must not be used once that slot and any later reference are gone.
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
  SQUserData *ud = SQUserData::Create(_ss(v), (SQInteger)size);
  v->Push(SQObjectPtr(ud));
  return (SQUserPointer)ud->_val;
}

void sq_newtable(HSQUIRRELVM v) { v->Push(SQObjectPtr(SQTable::Create(_ss(v), 0))); }

void sq_newarray(HSQUIRRELVM v, SQInteger size) {
  // Sizes are clamped, not refused: a negative one gives an empty array and a too large one gives
  // the maximum, both without an error.
  if (size > SQ_MAX_CONTAINER_SIZE) size = SQ_MAX_CONTAINER_SIZE;
  v->Push(SQObjectPtr(SQArray::Create(_ss(v), size < 0 ? 0 : size)));
}

// With hasbase the base class is taken from the top and replaced by the new class, so the height
// stays the same; without it the stack grows by one. A base of the wrong kind is left where it
// was.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
  SQClass *baseclass = nullptr;
  SQObjectPtr base;
  if (hasbase) {
    base = stack_get(v, -1);
    if (sqtype(base) != OT_CLASS) return sq_aux_error(v, "invalid base type");
    baseclass = _class(base);
  }
  SQClass *newclass = SQClass::Create(_ss(v), baseclass);
  if (baseclass) v->Pop();
  v->Push(SQObjectPtr(newclass));
  return SQ_OK;
}

// Expects the instance on top and the class just under it, and pops neither. A missing slot reads
// as null and so gives SQFalse, with no error raised.
SQBool sq_instanceof(HSQUIRRELVM v) {
  SQObjectPtr &inst = stack_get(v, -1);
  SQObjectPtr &cl = stack_get(v, -2);
  if (sqtype(inst) != OT_INSTANCE || sqtype(cl) != OT_CLASS) return SQFalse;
  return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 2);
  SQObjectPtr *arr;
  _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
  // The limit is tested before the append, so a full array is unchanged. The value is popped here
  // too, as it is on success.
  if (_array(*arr)->Size() >= SQ_MAX_CONTAINER_SIZE) {
    v->Pop();
    return sq_aux_error(v, "array too big");
  }
  _array(*arr)->Append(v->Top());
  v->Pop();
  return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  SQObjectPtr *arr;
  _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
  if (_array(*arr)->Size() > 0) {
    // The copy keeps the value alive when Pop drops the array's own reference to it.
    SQObjectPtr val = _array(*arr)->Top();
    _array(*arr)->Pop();
    if (pushval != 0) v->Push(val);
    return SQ_OK;
  }
  return sq_aux_error(v, "empty array");
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
  SQObjectPtr *arr;
  _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
  // Both bounds are refused before Resize, so a failing call leaves the array as it was.
  if (newsize < 0) return sq_aux_error(v, "negative size");
  if (newsize > SQ_MAX_CONTAINER_SIZE) return sq_aux_error(v, "array too big");
  _array(*arr)->Resize(newsize);
  return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr *o;
  _GETSAFE_OBJ(v, idx, OT_ARRAY, o);
  SQArray *arr = _array(*o);
  SQInteger size = arr->Size();
  // Swaps pairs from the ends inwards. With 5 elements it swaps 0 with 4 and 1 with 3, and element
  // 2 stays; with 0 or 1 elements the loop does not run.
  for (SQInteger i = 0; i < size / 2; i++) std::swap(arr->_values[i], arr->_values[size - 1 - i]);
  return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
  SQObjectPtr *arr;
  _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
  return _array(*arr)->Remove(itemidx) ? SQ_OK : sq_aux_error(v, "index out of range");
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
  CHECK_ARGS(v, 2);
  SQObjectPtr *arr;
  _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
  // Insert does the range check and must read the value before it is popped. Once the target is
  // known to be an array, the value is popped whether or not the position was good.
  SQRESULT ret = _array(*arr)->Insert(destpos, v->Top()) ? SQ_OK : sq_aux_error(v, "index out of range");
  v->Pop();
  return ret;
}

// The top nfreevars values become the closure's free variables and are replaced on the stack by
// the closure. The count is limited to what the current frame holds.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
  SQNativeClosure *nc = SQNativeClosure::Create(_ss(v), func);
  SQInteger n = (SQInteger)nfreevars;
  if (n > v->_top - v->_stackbase) n = v->_top - v->_stackbase;
  nc->_outervalues.resize(n);
  // Copies in push order: with a, b, c pushed and n equal to 2, b becomes free variable 0 and c
  // becomes 1.
  for (SQInteger i = 0; i < n; i++) nc->_outervalues[i] = v->_stack[v->_top - n + i];
  v->Pop(n);
  v->Push(SQObjectPtr(nc));
}

// Both outputs are written only for a script closure. A native closure is an error here and leaves
// them unset.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams,
                           SQUnsignedInteger *nfreevars) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (sqtype(o) == OT_CLOSURE) {
    SQClosure *c = _closure(o);
    SQFunctionProto *proto = _funcproto(c->_function);
    *nparams = (SQUnsignedInteger)proto->_nparameters;
    *nfreevars = (SQUnsignedInteger)c->_outervalues.size();
    return SQ_OK;
  }
  return sq_aux_error(v, "the object is not a closure");
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (sq_isnativeclosure(o)) {
    _nativeclosure(o)->_name = SQString::Create(_ss(v), name);
    return SQ_OK;
  }
  return sq_aux_error(v, "the object is not a nativeclosure");
}

// Builds one bit mask per parameter; letters joined by '|' share a mask. "s|n." gives two entries:
// string, integer or float for the first, and anything for the second. Spaces between parameters
// are skipped, and one may follow a bar but not come before it. An unknown letter returns false,
// with res perhaps partly filled.
bool sq_compile_typemask(sqvector<SQInteger> &res, const SQChar *typemask) {
  SQInteger i = 0;
  SQInteger mask = 0;
  while (typemask[i] != 0) {
    switch (typemask[i]) {
    case 'o': mask |= _RT_NULL; break;
    case 'i': mask |= _RT_INTEGER; break;
    case 'f': mask |= _RT_FLOAT; break;
    case 'n': mask |= (_RT_FLOAT | _RT_INTEGER); break;
    case 's': mask |= _RT_STRING; break;
    case 't': mask |= _RT_TABLE; break;
    case 'a': mask |= _RT_ARRAY; break;
    case 'u': mask |= _RT_USERDATA; break;
    case 'c': mask |= (_RT_CLOSURE | _RT_NATIVECLOSURE); break;
    case 'b': mask |= _RT_BOOL; break;
    case 'g': mask |= _RT_GENERATOR; break;
    case 'p': mask |= _RT_USERPOINTER; break;
    case 'v': mask |= _RT_THREAD; break;
    case 'x': mask |= _RT_INSTANCE; break;
    case 'y': mask |= _RT_CLASS; break;
    case 'r': mask |= _RT_WEAKREF; break;
    case '.':
      // All bits set matches every type. The entry is pushed here and the loop continues, so a bar
      // straight after the dot is met as an unknown letter and refused.
      mask = -1;
      res.push_back(mask);
      i++;
      mask = 0;
      continue;
    case ' ':
      i++;
      continue;
    default: return false;
    }
    i++;
    // A bar keeps the mask open so the next letter adds to it. One at the very end has nothing to
    // add and fails the whole string.
    if (typemask[i] == '|') {
      i++;
      if (typemask[i] == 0) return false;
      continue;
    }
    res.push_back(mask);
    mask = 0;
  }
  return true;
}

// Works on the native closure at the top of the stack and leaves it there, so it can follow
// sq_newclosure directly. A null typemask removes the type checks and keeps the parameter count
// check.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask) {
  SQObjectPtr o = stack_get(v, -1);
  if (!sq_isnativeclosure(o)) return sq_aux_error(v, "native closure expected");
  SQNativeClosure *nc = _nativeclosure(o);
  nc->_nparamscheck = nparamscheck;
  if (typemask) {
    sqvector<SQInteger> res;
    if (!sq_compile_typemask(res, typemask)) return sq_aux_error(v, "invalid typemask");
    nc->_typecheck = res;
  } else {
    nc->_typecheck.resize(0);
  }
  // The count is taken from the mask itself: "s|n." makes it 2. This has to come after _typecheck
  // has been filled.
  if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
  return SQ_OK;
}

// The environment is on top and the closure at idx. A clone is bound, so the original closure and
// its other holders are unaffected, and the clone takes the environment's place on the stack.
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
  CHECK_INDEX(v, idx);
  SQObjectPtr o = stack_get(v, idx);
  if (!sq_isnativeclosure(o) && !sq_isclosure(o)) return sq_aux_error(v, "the target is not a closure");
  SQObjectPtr env = stack_get(v, -1);
  if (!sq_istable(env) && !sq_isclass(env) && !sq_isinstance(env))
    return sq_aux_error(v, "invalid environment");
  // The clone holds its environment weakly. A table that stores a closure bound to itself
  // therefore forms no reference cycle, but the closure doesn't keep the environment alive.
  SQObjectPtr w(_refcounted(env)->GetWeakRef(sqtype(env)));
  SQObjectPtr ret;
  if (sq_isclosure(o)) {
    SQClosure *c = _closure(o)->Clone();
    c->SetEnv(w);
    ret = c;
  } else {
    SQNativeClosure *c = _nativeclosure(o)->Clone();
    c->_env = w;
    ret = c;
  }
  v->Pop();
  v->Push(ret);
  return SQ_OK;
}

// Empties the container in place, so everyone who holds the same table or array sees it empty.
SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  switch (sqtype(o)) {
  case OT_TABLE: _table(o)->Clear(); break;
  case OT_ARRAY: _array(o)->Resize(0); break;
  default: return sq_aux_error(v, "clear only works on table and array");
  }
  return SQ_OK;
}

// The root table belongs to the VM or thread passed in, while the registry and the constants come
// from the shared state.
void sq_pushroottable(HSQUIRRELVM v) { v->Push(v->_roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { v->Push(_ss(v)->_registry); }
void sq_pushconsttable(HSQUIRRELVM v) { v->Push(_ss(v)->_consts); }

// Changes the root table of this thread only, and null is accepted. A rejected value stays on the
// stack.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
  SQObjectPtr o = stack_get(v, -1);
  if (sq_istable(o) || sq_isnull(o)) {
    v->_roottable = o;
    v->Pop();
    return SQ_OK;
  }
  return sq_aux_error(v, "ivalid type");
}

// Unlike the root table this one is shared by all threads, and null is refused.
SQRESULT sq_setconsttable(HSQUIRRELVM v) {
  SQObjectPtr o = stack_get(v, -1);
  if (sq_istable(o)) {
    _ss(v)->_consts = o;
    v->Pop();
    return SQ_OK;
  }
  return sq_aux_error(v, "ivalid type, expected table");
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }

void sq_push(HSQUIRRELVM v, SQInteger idx) {
  // A bad index pushes null, so the stack grows by one whatever idx is.
  if (!valid_index(v, idx)) {
    v->Push(SQObjectPtr());
    return;
  }
  // The copy is made before Push runs, so the source slot is not read after the stack has changed.
  v->Push(SQObjectPtr(stack_get(v, idx)));
}

// OT_NULL means either a null value or no such slot; compare idx with sq_gettop when the
// difference matters.
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) {
  const SQObjectPtr *o = stack_slot(v, idx);
  return o ? sqtype(*o) : OT_NULL;
}

void sq_tostring(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = stack_get(v, idx), res;
  // A failed conversion gives an empty string, so exactly one string is pushed in every case.
  if (!v->ToString(o, res)) res = SQString::Create(_ss(v), "");
  v->Push(res);
}

void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) {
  // Any kind of value is accepted, and IsFalse decides. An index outside the frame reads as null
  // and so as false.
  SQObjectPtr &o = stack_get(v, idx);
  *b = v->IsFalse(o) ? SQFalse : SQTrue;
}

// The number and bool reads share their conversions with the frame readers
// (sqframe.h), so a binder reading the frame at once sees the same values.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i) {
  SQObjectPtr *slot = stack_slot(v, idx);
  // A bad index returns SQ_ERROR without raising anything, so a native can probe an optional
  // argument and leave the last error as it was. The float and bool reads do the same.
  return slot ? sq_objgetinteger(slot, i) : SQ_ERROR;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f) {
  SQObjectPtr *slot = stack_slot(v, idx);
  return slot ? sq_objgetfloat(slot, f) : SQ_ERROR;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b) {
  SQObjectPtr *slot = stack_slot(v, idx);
  return slot ? sq_objgetbool(slot, b) : SQ_ERROR;
}

// Takes a bare object and no VM, so it can't raise an error: the result is the only sign of a
// wrong kind. Either output pointer may be null.
SQRESULT sq_objgetuserdata(const SQObject *o, SQUserPointer *p, SQUserPointer *typetag) {
  if (sqtype(*o) != OT_USERDATA) return SQ_ERROR;
  if (p) *p = (SQUserPointer)_userdata(*o)->_val;
  if (typetag) *typetag = _userdata(*o)->_typetag;
  return SQ_OK;
}

// slots[0] is stack index 1. With _stackbase 10 and _top 13, count is 3 and slots[2] is index 3.
// The pointer goes straight into the stack storage, so it is stale once the stack grows.
void sq_getframe(HSQUIRRELVM v, const SQObject **slots, SQInteger *count) {
  *slots = v->_stack.data() + v->_stackbase;
  *count = v->_top - v->_stackbase;
}

// Hands out the string's own characters, not a copy. They last as long as the string is held, for
// example by its stack slot.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c) {
  SQObjectPtr *slot = stack_slot(v, idx);
  if (!slot) return SQ_ERROR;
  SQObjectPtr &o = *slot;
  if (!sq_isstring(o)) return SQ_ERROR;
  *c = _stringval(o);
  return SQ_OK;
}

// The handle is borrowed: no reference is added, so the slot or another holder must keep the
// thread alive.
SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread) {
  SQObjectPtr *slot = stack_slot(v, idx);
  if (!slot) return SQ_ERROR;
  SQObjectPtr &o = *slot;
  if (!sq_isthread(o)) return SQ_ERROR;
  *thread = _thread(o);
  return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
  CHECK_INDEX(v, idx);
  SQObjectPtr o = stack_get(v, idx), res;
  // Clone reports its own failure; nothing is pushed then.
  if (!v->Clone(o, res)) return SQ_ERROR;
  v->Push(res);
  return SQ_OK;
}

// A bad index returns -1 silently, while a kind without a size returns -1 and raises an error too.
// Classes and instances report the size set with sq_setclassudsize, not their number of members.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
  if (!valid_index(v, idx)) return -1;
  SQObjectPtr &o = stack_get(v, idx);
  switch (sqtype(o)) {
  case OT_STRING: return _string(o)->_len;
  case OT_TABLE: return _table(o)->CountUsed();
  case OT_ARRAY: return _array(o)->Size();
  case OT_USERDATA: return _userdata(o)->_size;
  case OT_INSTANCE: return _instance(o)->_class ? _instance(o)->_class->_udsize : 0;
  case OT_CLASS: return _class(o)->_udsize;
  default: sq_aux_invalidtype(v, sqtype(o)); return -1;
  }
}

// The type tag is handed back, not compared, so the caller has to check it before casting *p.
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag) {
  SQObjectPtr *o = stack_slot(v, idx);
  if (!o || sqtype(*o) != OT_USERDATA) _GETSAFE_OBJ(v, idx, OT_USERDATA, o); // raises the error
  if (p) *p = (SQUserPointer)_userdata(*o)->_val;
  if (typetag) *typetag = _userdata(*o)->_typetag;
  return SQ_OK;
}

// A tag set on a class also counts for its instances, which have none of their own and are read
// through their class.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  switch (sqtype(o)) {
  case OT_USERDATA: _userdata(o)->_typetag = typetag; break;
  case OT_CLASS: _class(o)->_typetag = typetag; break;
  default: return sq_aux_error(v, "invalid object type");
  }
  return SQ_OK;
}

SQRESULT sq_getobjtypetag(HSQOBJECT *o, SQUserPointer *typetag) {
  switch (sqtype(*o)) {
  // An instance that has no class gives a null tag and still succeeds.
  case OT_INSTANCE: *typetag = _instance(*o)->_class ? _instance(*o)->_class->_typetag : nullptr; break;
  case OT_USERDATA: *typetag = _userdata(*o)->_typetag; break;
  case OT_CLASS: *typetag = _class(*o)->_typetag; break;
  default: return SQ_ERROR;
  }
  return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (SQ_FAILED(sq_getobjtypetag(&o, typetag))) return sq_aux_error(v, "invalid object type");
  return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p) {
  SQObjectPtr *o;
  _GETSAFE_OBJ(v, idx, OT_USERPOINTER, o);
  *p = _userpointer(*o);
  return SQ_OK;
}

// The pointer is stored on this one instance and replaces the earlier one without freeing it.
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (sqtype(o) != OT_INSTANCE) return sq_aux_error(v, "the object is not a class instance");
  _instance(o)->_userpointer = p;
  return SQ_OK;
}

// Describes a field, by kind and offset, for a name that the class's native _get would otherwise
// answer. Order matters: _get and the guard member must already be on the class, and the name
// itself must not be a member.
SQRESULT sq_setnativefield(HSQUIRRELVM v, SQInteger idx, const SQChar *name, SQInteger kind,
                           SQUnsignedInteger offset, const SQChar *guard, SQFUNCTION getter) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (sqtype(o) != OT_CLASS) return sq_aux_error(v, "the object is not a class");
  if (!name || kind < SQ_NATIVEFIELD_NONE || kind > SQ_NATIVEFIELD_BOOL) return sq_aux_error(v, "invalid native field");
  SQClass *c = _class(o);
  // SQ_NATIVEFIELD_NONE removes the entry. It is handled before the guard and getter tests because
  // neither is needed for it.
  if (kind == SQ_NATIVEFIELD_NONE) {
    c->RemoveNativeField(SQString::Create(_ss(v), name));
    return SQ_OK;
  }
  if (!guard || !getter) return sq_aux_error(v, "invalid native field");
  // The entry stands in for one particular getter, so the class's _get must be a native closure
  // around exactly that function.
  const SQObjectPtr &current = c->_metamethods[MT_GET];
  if (sqtype(current) != OT_NATIVECLOSURE || _nativeclosure(current)->_function != getter)
    return sq_aux_error(v, "the class's _get is not the getter");
  SQNativeField f;
  f.name = SQString::Create(_ss(v), name);
  f.guardkey = SQString::Create(_ss(v), guard);
  SQInteger slot;
  SQObjectPtr entry;
  const SQObjectPtr &dd = _ss(v)->_instance_default_delegate;
  // Such names never reach _get: the member or the delegate answers first.
  if (c->FindMember(f.name, slot) || (sqtype(dd) == OT_TABLE && _table(dd)->Get(f.name, entry)))
    return sq_aux_error(v, "the name is not served by _get");
  // From here slot locates the guard, not the name: this lookup overwrites what the previous one
  // may have left.
  if (!c->FindMember(f.guardkey, slot)) return sq_aux_error(v, "the guard is no member");
  // Takes the guard's value as it stands at registration, from the default values if the member is
  // a field and from the methods otherwise.
  f.guardval = _slot_isfield(slot) ? c->_defaultvalues[_slot_idx(slot)].val : c->_methods[_slot_idx(slot)].val;
  f.getter = current;
  f.offset = offset;
  f.kind = kind;
  c->SetNativeField(f);
  return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (sqtype(o) != OT_CLASS) return sq_aux_error(v, "the object is not a class");
  // The size has to be set before the class is locked, since instances made earlier would have
  // been laid out for the old size.
  if (_class(o)->_locked) return sq_aux_error(v, "the class is locked");
  _class(o)->_udsize = udsize < 0 ? 0 : udsize;
  return SQ_OK;
}

// The user pointer is written before the tag is compared, so a failed tag check still leaves *p
// set; go by the return value.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag) {
  SQObjectPtr *slot = stack_slot(v, idx);
  if (!slot) return sq_aux_error(v, "invalid stack index");
  SQObjectPtr &o = *slot;
  if (sqtype(o) != OT_INSTANCE) return sq_aux_error(v, "the object is not a class instance");
  (*p) = _instance(o)->_userpointer;
  if (typetag != nullptr) {
    SQClass *cl = _instance(o)->_class;
    // Climbs the base classes, so an instance of a derived class passes with its base's tag. A
    // null typetag skips the check, and an instance without a class fails any other tag.
    while (cl) {
      if (cl->_typetag == typetag) return SQ_OK;
      cl = cl->_base;
    }
    return sq_aux_error(v, "invalid type tag");
  }
  return SQ_OK;
}

SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }

// Cuts the frame or fills it with nulls. Going from 2 to 4 pushes twice, as top counts 2, 3 and
// stops at 4. A negative height counts as 0.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
  if (newtop < 0) newtop = 0;
  SQInteger top = sq_gettop(v);
  if (top > newtop) sq_pop(v, top - newtop);
  else
    while (top++ < newtop) sq_pushnull(v);
}

// The count is cut to what the current frame holds, so a pop can't reach the caller's slots. Zero
// or a negative count does nothing.
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) {
  SQInteger avail = v->_top - v->_stackbase;
  if (nelemstopop > avail) nelemstopop = avail;
  if (nelemstopop > 0) v->Pop(nelemstopop);
}

void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }

void sq_remove(HSQUIRRELVM v, SQInteger idx) {
  if (!valid_index(v, idx)) return;
  v->Remove(idx);
}

// The deeper value is the left operand: pushing 1 and then 2 compares 1 with 2. Neither is popped,
// and res starts at 0 for a comparison that fails without setting it.
SQInteger sq_cmp(HSQUIRRELVM v) {
  SQInteger res = 0;
  SQObjectPtr a = stack_get(v, -1), b = stack_get(v, -2);
  v->ObjCmp(b, a, res);
  return res;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  CHECK_ARGS(v, 3);
  CHECK_INDEX(v, idx);
  // idx is resolved while key and value are still on the stack, so a target just below them is -3.
  // The copy keeps it usable after the pops.
  SQObjectPtr self = stack_get(v, idx);
  if (sqtype(self) == OT_TABLE || sqtype(self) == OT_CLASS) {
    SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
    if (sqtype(key) == OT_NULL) {
      v->Pop(2);
      return sq_aux_error(v, "null is not a valid key");
    }
    // Once the first two checks have passed, key and value are popped on every path, whether or
    // not the slot was made.
    bool ok = v->NewSlot(self, key, val, bstatic != 0);
    v->Pop(2);
    return ok ? SQ_OK : SQ_ERROR;
  }
  v->Pop(2);
  return sq_aux_error(v, "the object is not a table or a class");
}

SQRESULT sq_createslot(HSQUIRRELVM v, SQInteger idx) { return sq_newslot(v, idx, SQFalse); }

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  CHECK_ARGS(v, 2);
  SQObjectPtr *self;
  _GETSAFE_OBJ(v, idx, OT_TABLE, self);
  SQObjectPtr key = v->Top();
  if (sqtype(key) == OT_NULL) return sq_aux_error(v, "null is not a valid key");
  // self points into the stack, so the table is copied before the key is popped. res starts as
  // null, which is what a missing slot pushes.
  SQObjectPtr t = *self, res, mm;
  v->Pop();
  // a missing slot is no error here unless a _delslot metamethod decides
  if (!_table(t)->Exists(key) && !v->GetMetaMethod(t, MT_DELSLOT, mm)) {
    if (pushval) v->Push(res);
    return SQ_OK;
  }
  if (!v->DeleteSlot(t, key, res)) return SQ_ERROR;
  if (pushval) v->Push(res);
  return SQ_OK;
}

// Goes through the VM's Set, unlike sq_rawset, which writes to the container directly. Key and
// value stay on the stack during the call and are popped on both outcomes.
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 3);
  CHECK_INDEX(v, idx);
  SQObjectPtr self = stack_get(v, idx), key = v->GetUp(-2), val = v->GetUp(-1);
  bool ok = v->Set(self, key, val, false);
  v->Pop(2);
  return ok ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 3);
  CHECK_INDEX(v, idx);
  SQObjectPtr self = stack_get(v, idx), key = v->GetUp(-2), val = v->GetUp(-1);
  // Popping first means that every return below leaves the stack at the same height.
  v->Pop(2);
  if (sqtype(key) == OT_NULL) return sq_aux_error(v, "null key");
  switch (sqtype(self)) {
  case OT_TABLE: _table(self)->NewSlot(key, val); return SQ_OK;
  case OT_CLASS:
    if (!_class(self)->NewSlot(_ss(v), key, val, false))
      return sq_aux_error(v, "trying to modify a class that has already been instantiated");
    return SQ_OK;
  case OT_INSTANCE:
    if (_instance(self)->Set(key, val)) return SQ_OK;
    break;
  case OT_ARRAY:
    // A float key is cut to an integer, so 2.7 writes element 2. A key that is not a number, or
    // one out of range, falls through to the index error after the switch.
    if (sq_isnumeric(key) && _array(self)->Set(tointeger(key), val)) return SQ_OK;
    break;
  default: return sq_aux_error(v, "rawset works only on array/table/class and instance");
  }
  v->Raise_IdxError(key);
  return SQ_ERROR;
}

// A table as delegate is refused when it would make the chain circular; null removes the current
// one. The delegate is popped only on success.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 2);
  CHECK_INDEX(v, idx);
  SQObjectPtr self = stack_get(v, idx), mt = v->GetUp(-1);
  SQObjectType type = sqtype(self);
  switch (type) {
  case OT_TABLE:
  case OT_USERDATA:
    if (sqtype(mt) == OT_TABLE) {
      if (!_delegable(self)->SetDelegate(_table(mt))) return sq_aux_error(v, "delagate cycle");
    } else if (sqtype(mt) == OT_NULL) {
      _delegable(self)->SetDelegate(nullptr);
    } else {
      return sq_aux_invalidtype(v, type);
    }
    v->Pop();
    break;
  default: return sq_aux_invalidtype(v, type);
  }
  return SQ_OK;
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  CHECK_ARGS(v, 2);
  SQObjectPtr *self;
  _GETSAFE_OBJ(v, idx, OT_TABLE, self);
  SQObjectPtr t = *self, key = v->Top(), value;
  v->Pop();
  // The value is fetched before the removal, which keeps it alive for the push. An absent key is
  // no error and gives null.
  if (_table(t)->Get(key, value)) _table(t)->Remove(key);
  if (pushval != 0) v->Push(value);
  return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &self = stack_get(v, idx);
  switch (sqtype(self)) {
  case OT_TABLE:
  case OT_USERDATA:
    // No delegate is a normal answer: null is pushed and the call succeeds, so the stack grows by
    // one for any table or userdata.
    if (!_delegable(self)->_delegate) {
      v->Push(SQObjectPtr());
      break;
    }
    v->Push(SQObjectPtr(_delegable(self)->_delegate));
    break;
  default: return sq_aux_error(v, "wrong type");
  }
  return SQ_OK;
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 2);
  // Checked by hand, not with CHECK_INDEX, because the key must be popped on this failure too.
  // Past the argument count, each failure removes the key and success replaces it with the value.
  if (!valid_index(v, idx)) {
    v->Pop();
    return sq_aux_error(v, "invalid stack index");
  }
  SQObjectPtr self = stack_get(v, idx), key = v->Top(), res;
  // A miss is an answer callers often expect (an optional slot), and its
  // error is this one whatever the lookup found: the VM formats none.
  if (v->GetNoError(self, key, res)) {
    v->Pop();
    v->Push(res);
    return SQ_OK;
  }
  v->Pop();
  v->Raise_Error(SQObjectPtr(SQString::Create(_ss(v), "the index doesn't exist")));
  return SQ_ERROR;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 2);
  if (!valid_index(v, idx)) {
    v->Pop();
    return sq_aux_error(v, "invalid stack index");
  }
  // Each case asks the container itself, so delegates and metamethods are not tried. The stack
  // contract is that of sq_get.
  SQObjectPtr self = stack_get(v, idx), key = v->Top(), res;
  bool ok = false;
  switch (sqtype(self)) {
  case OT_TABLE: ok = _table(self)->Get(key, res); break;
  case OT_CLASS: ok = _class(self)->Get(key, res); break;
  case OT_INSTANCE: ok = _instance(self)->Get(key, res); break;
  case OT_ARRAY: ok = sq_isnumeric(key) && _array(self)->Get(tointeger(key), res); break;
  default:
    v->Pop();
    return sq_aux_error(v, "rawget works only on array/table/instance and class");
  }
  v->Pop();
  if (ok) {
    v->Push(res);
    return SQ_OK;
  }
  return sq_aux_error(v, "the index doesn't exist");
}

// *po is a plain object that takes no reference. To keep it after the slot is gone, call sq_addref
// on it.
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po) {
  CHECK_INDEX(v, idx);
  *po = stack_get(v, idx);
  return SQ_OK;
}

// Level 0 is the innermost call. The free variables come first in the numbering and the locals
// follow: with 2 free variables, idx 1 is the second of them and idx 3 is local 1.
const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
  SQInteger cssize = v->_callsstacksize;
  SQInteger lvl = cssize - (SQInteger)level - 1;
  if (lvl < 0) return nullptr;
  SQInteger stackbase = v->_stackbase;
  // Each call record stores the stack base of the call before it, so stepping down from the
  // innermost one ends at the base of the wanted level.
  for (SQInteger i = cssize - 1; i > lvl; i--) stackbase = v->_callsstack[i]._prevstkbase;
  SQVM::CallInfo &ci = v->_callsstack[lvl];
  if (sqtype(ci._closure) != OT_CLOSURE) return nullptr;
  SQClosure *c = _closure(ci._closure);
  SQFunctionProto *func = _funcproto(c->_function);
  if (func->_outervalues.size() > idx) {
    v->Push(c->_outervalues[idx]);
    return _stringval(func->_outervalues[idx]._name);
  }
  idx -= func->_outervalues.size();
  // _ip already points past the instruction being run, so one is taken off to find the locals
  // visible at that instruction.
  return func->GetLocal(v, stackbase, idx, (SQUnsignedInteger)(ci._ip - func->_instructions.data() - 1));
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->Push(SQObjectPtr(obj)); }

// Only overwrites the handle and releases nothing, so call sq_release first if a reference was
// added through it.
void sq_resetobject(HSQOBJECT *po) {
  po->_unVal.raw = 0;
  po->_type = OT_NULL;
}

// Records the error but unwinds nothing by itself: a native function has to return this result for
// the error to take effect.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) {
  v->_lasterror = SQString::Create(_ss(v), err ? err : "");
  return -1;
}

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.Null(); }

void sq_getlasterror(HSQUIRRELVM v) { v->Push(v->_lasterror); }

// nsize is the number of slots wanted above the current top, not a total.
void sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
  if (nsize > 0) v->EnsureStack(v->_top + nsize);
}

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
  SQObjectPtr o = stack_get(v, -1);
  if (sqtype(o) == OT_GENERATOR) {
    SQObjectPtr res;
    if (!v->Resume(_generator(o), res)) {
      // The handler is called only on request; the last error is there for the caller in either
      // case. The generator stays on the stack on all paths.
      if (raiseerror) v->CallErrorHandler(v->_lasterror);
      return SQ_ERROR;
    }
    if (retval) v->Push(res);
    return SQ_OK;
  }
  return sq_aux_error(v, "only generators can be resumed");
}

// params counts 'this', so it is at least 1, and the callee lies just below. For f, this, a, b on
// the stack params is 3 and the callee is at -4.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
  if (params < 1 || sq_gettop(v) < params + 1) return sq_aux_error(v, "not enough params in the stack");
  SQObjectPtr res;
  SQObjectPtr closure = v->GetUp(-(params + 1));
  // 'this' and the arguments go on failure too, leaving the callee, so the
  // caller pops the same on either outcome.
  SQInteger base = v->_top - params;
  bool ok = v->Call(closure, params, v->_top - params, res, raiseerror);
  if (ok) {
    // A call that suspended the VM keeps its arguments on the stack, since the frame is still to
    // be continued by sq_wakeupvm.
    if (!v->_suspended) v->Pop(params);
    if (retval) v->Push(res);
    return SQ_OK;
  }
  // Pops down to the level below 'this', whatever the failed call left above it.
  if (v->_top > base) v->Pop(v->_top - base);
  return SQ_ERROR;
}

SQRESULT sq_suspendvm(HSQUIRRELVM v) {
  (void)v;
  // Suspends nothing by itself: a native function returns this flag, and the VM acts on it.
  return SQ_SUSPEND_FLAG;
}

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
  SQObjectPtr ret;
  if (!v->_suspended) return sq_aux_error(v, "cannot resume a vm that is not running any code");
  SQObjectPtr wakeupval;
  // The value on top becomes the result of the call that suspended; without wakeupret that result
  // is null. It is popped before _top is passed to Execute.
  if (wakeupret) {
    wakeupval = v->GetUp(-1);
    v->Pop();
  }
  ret = wakeupval;
  SQObjectPtr dummy;
  // ret goes in as the wake-up value and comes out as the result. throwerror picks the mode in
  // which the script wakes to an error and not to a value.
  if (!v->Execute(dummy, 0, v->_top, ret, raiseerror, throwerror ? SQVM::ET_RESUME_THROW_VM : SQVM::ET_RESUME_VM))
    return SQ_ERROR;
  if (retval) v->Push(ret);
  return SQ_OK;
}

// A bad index or a kind without hooks is ignored without an error. A new hook replaces the old
// one, and null removes it.
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
  if (!valid_index(v, idx) || sq_gettop(v) < 1) return;
  SQObjectPtr &ud = stack_get(v, idx);
  switch (sqtype(ud)) {
  case OT_USERDATA: _userdata(ud)->_hook = hook; break;
  case OT_INSTANCE: _instance(ud)->_hook = hook; break;
  case OT_CLASS: _class(ud)->_hook = hook; break;
  default: break;
  }
}

SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) { return _ss(v)->GetScratchPad(minsize); }

SQInteger sq_collectgarbage(HSQUIRRELVM v) { return _ss(v)->CollectGarbage(v); }

// Pushes the value and returns its name. When it returns null nothing was pushed, so pop only
// after a non-null result. Native closures give null here, though sq_setfreevariable accepts them.
const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  if (!valid_index(v, idx)) return nullptr;
  SQObjectPtr &self = stack_get(v, idx);
  if (sqtype(self) == OT_CLOSURE) {
    SQClosure *clo = _closure(self);
    SQFunctionProto *fp = _funcproto(clo->_function);
    if (clo->_outervalues.size() > nval) {
      v->Push(clo->_outervalues[nval]);
      return _stringval(fp->_outervalues[nval]._name);
    }
  }
  return nullptr;
}

// nval counts from 0. The new value is popped only on success, so after an error it is still on
// the stack.
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &self = stack_get(v, idx);
  switch (sqtype(self)) {
  case OT_CLOSURE:
    if (_closure(self)->_outervalues.size() > nval) {
      _closure(self)->_outervalues[nval] = stack_get(v, -1);
    } else {
      return sq_aux_error(v, "invalid free var index");
    }
    break;
  case OT_NATIVECLOSURE:
    if (_nativeclosure(self)->_outervalues.size() > nval) {
      _nativeclosure(self)->_outervalues[nval] = stack_get(v, -1);
    } else {
      return sq_aux_error(v, "invalid free var index");
    }
    break;
  default: return sq_aux_invalidtype(v, sqtype(self));
  }
  v->Pop();
  return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 3);
  SQObjectPtr *o;
  _GETSAFE_OBJ(v, idx, OT_CLASS, o);
  SQObjectPtr cls = *o, key = v->GetUp(-2), val = v->GetUp(-1), attrs;
  // A null key addresses the attributes of the class itself; any other key names a member. Either
  // way the old attributes replace key and value on the stack.
  if (sqtype(key) == OT_NULL) {
    attrs = _class(cls)->_attributes;
    _class(cls)->_attributes = val;
    v->Pop(2);
    v->Push(attrs);
    return SQ_OK;
  }
  // Serves both to test that the member exists and to save the old attributes, so it must come
  // before SetAttributes.
  if (_class(cls)->GetAttributes(key, attrs)) {
    _class(cls)->SetAttributes(key, val);
    v->Pop(2);
    v->Push(attrs);
    return SQ_OK;
  }
  v->Pop(2);
  return sq_aux_error(v, "wrong index");
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
  CHECK_ARGS(v, 2);
  SQObjectPtr *o;
  _GETSAFE_OBJ(v, idx, OT_CLASS, o);
  SQObjectPtr cls = *o, key = v->GetUp(-1), attrs;
  // As in sq_setattributes, null selects the class itself. The key is popped on failure as well.
  if (sqtype(key) == OT_NULL) {
    attrs = _class(cls)->_attributes;
    v->Pop();
    v->Push(attrs);
    return SQ_OK;
  }
  if (_class(cls)->GetAttributes(key, attrs)) {
    v->Pop();
    v->Push(attrs);
    return SQ_OK;
  }
  v->Pop();
  return sq_aux_error(v, "wrong index");
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr *o;
  _GETSAFE_OBJ(v, idx, OT_INSTANCE, o);
  if (!_instance(*o)->_class) return sq_aux_error(v, "the instance has no class");
  v->Push(SQObjectPtr(_instance(*o)->_class));
  return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr *o;
  _GETSAFE_OBJ(v, idx, OT_CLASS, o);
  // Only creates and pushes the instance; calling a constructor is left to the caller.
  v->Push(SQObjectPtr(_class(*o)->CreateInstance()));
  return SQ_OK;
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
  if (!valid_index(v, idx)) {
    v->Push(SQObjectPtr());
    return;
  }
  SQObjectPtr o = stack_get(v, idx);
  // Values that are not reference counted have nothing to refer to weakly and are pushed as they
  // are, so one value is pushed in every case.
  if (ISREFCOUNTED(sqtype(o))) {
    v->Push(SQObjectPtr(_refcounted(o)->GetWeakRef(sqtype(o))));
    return;
  }
  v->Push(o);
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
  CHECK_INDEX(v, idx);
  SQObjectPtr &o = stack_get(v, idx);
  if (sqtype(o) != OT_WEAKREF) return sq_aux_error(v, "the object must be a weakref");
  // The pushed value is a full reference, so the target stays alive while it is on the stack.
  v->Push(SQObjectPtr(_weakref(o)->_obj));
  return SQ_OK;
}

// The iterator is on top, null to begin with. Success leaves iterator, key and value at -3, -2 and
// -1, so the caller pops two before the next call. The end of the container also returns SQ_ERROR,
// so the result doesn't separate it from a failure.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
  CHECK_INDEX(v, idx);
  if (sq_gettop(v) < 1) return SQ_ERROR;
  SQObjectPtr o = stack_get(v, idx), refpos = stack_get(v, -1), realkey, val;
  if (sqtype(o) == OT_GENERATOR) return SQ_ERROR;
  bool finished;
  if (!v->FOREACH_OP(o, realkey, val, refpos, finished)) return SQ_ERROR;
  if (finished) return SQ_ERROR;
  // The iterator is updated in its own slot before the pushes, while -1 still names it.
  v->GetUp(-1) = refpos;
  v->Push(realkey);
  v->Push(val);
  return SQ_OK;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) { _ss(v)->_printfunc = printfunc; }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return _ss(v)->_printfunc; }

// The value stays on src as well. A bad index pushes null on dest.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) { dest->Push(SQObjectPtr(stack_get(src, idx))); }

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si) {
  SQInteger cssize = v->_callsstacksize;
  if (level < 0 || cssize <= level) return SQ_ERROR;
  // The call stack grows upwards, so level 0 is the last entry: with 3 calls, levels 0, 1 and 2
  // are entries 2, 1 and 0.
  SQVM::CallInfo &ci = v->_callsstack[cssize - level - 1];
  // Set before the switch so that a function without a name or source still leaves every field
  // filled in.
  si->funcname = "unknown";
  si->source = "NATIVE";
  si->line = -1;
  switch (sqtype(ci._closure)) {
  case OT_CLOSURE: {
    SQFunctionProto *func = _funcproto(_closure(ci._closure)->_function);
    if (sqtype(func->_name) == OT_STRING) si->funcname = _stringval(func->_name);
    if (sqtype(func->_sourcename) == OT_STRING) si->source = _stringval(func->_sourcename);
    // One is taken off because _ip has already moved past the instruction being run; otherwise the
    // line could be that of the next statement.
    si->line = func->GetLine(ci._ip - 1);
    break;
  }
  case OT_NATIVECLOSURE:
    si->source = "NATIVE";
    si->funcname = "unknown";
    if (sqtype(_nativeclosure(ci._closure)->_name) == OT_STRING)
      si->funcname = _stringval(_nativeclosure(ci._closure)->_name);
    si->line = -1;
    break;
  default: break;
  }
  return SQ_OK;
}

// Unlike sq_stackinfos this raises an error for a missing level and refuses native calls.
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi) {
  SQInteger cssize = v->_callsstacksize;
  if (level < 0 || cssize <= level) return sq_aux_error(v, "the level doesn't exist");
  SQVM::CallInfo &ci = v->_callsstack[cssize - level - 1];
  if (sqtype(ci._closure) != OT_CLOSURE) return sq_aux_error(v, "the object is not a closure");
  SQClosure *c = _closure(ci._closure);
  SQFunctionProto *proto = _funcproto(c->_function);
  // The id is the address of the prototype, so all closures made from one function share it. The
  // name and source strings are borrowed from the prototype.
  fi->funcid = proto;
  fi->name = sqtype(proto->_name) == OT_STRING ? _stringval(proto->_name) : "unknown";
  fi->source = sqtype(proto->_sourcename) == OT_STRING ? _stringval(proto->_sourcename) : "unknown";
  return SQ_OK;
}
