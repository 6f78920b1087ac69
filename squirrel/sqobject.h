// Values and the reference-counted object base.
//
// Every heap kind derives from SQRefCounted. A count reaching zero calls
// Release(), which runs the kind's release work (hooks, weak reference
// clearing) and frees the block with its own size. Kinds that can hold other
// values (tables, arrays, closures, classes, instances, generators, threads,
// userdata) derive from SQCollectable and sit on the shared state's chain, so
// the cycle collector can find reference cycles among them.
#pragma once
#include "sqvector.h"
#include "sqframe.h" // sq_float2int
#include "squirrel.h"

#include <cstdint>
#include <cstring>

struct SQSharedState;
struct SQWeakRef;

// The value copies below run on every VM instruction; the interpreter loop is
// too large for the compiler's own inlining budget, so they are inlined by
// request (a no-op on compilers without the GNU attribute).
#define SQ_HOT_INLINE [[gnu::always_inline]] inline
struct SQObjectPtr;

#define sqtype(obj) ((obj)._type)
#define is_delegable(t) (sqtype(t) & SQOBJECT_DELEGABLE)
#define raw_type(obj) _RAW_TYPE((obj)._type)
#define _integer(obj) ((obj)._unVal.nInteger)
#define _float(obj) ((obj)._unVal.fFloat)
#define _string(obj) ((obj)._unVal.pString)
#define _table(obj) ((obj)._unVal.pTable)
#define _array(obj) ((obj)._unVal.pArray)
#define _closure(obj) ((obj)._unVal.pClosure)
#define _generator(obj) ((obj)._unVal.pGenerator)
#define _nativeclosure(obj) ((obj)._unVal.pNativeClosure)
#define _userdata(obj) ((obj)._unVal.pUserData)
#define _userpointer(obj) ((obj)._unVal.pUserPointer)
#define _thread(obj) ((obj)._unVal.pThread)
#define _funcproto(obj) ((obj)._unVal.pFunctionProto)
#define _class(obj) ((obj)._unVal.pClass)
#define _instance(obj) ((obj)._unVal.pInstance)
#define _delegable(obj) ((SQDelegable *)(obj)._unVal.pDelegable)
#define _weakref(obj) ((obj)._unVal.pWeakRef)
#define _refcounted(obj) ((obj)._unVal.pRefCounted)
#define _rawval(obj) ((obj)._unVal.raw)
#define _stringval(obj) (obj)._unVal.pString->_val
#define tofloat(num) ((sqtype(num) == OT_INTEGER) ? (SQFloat)_integer(num) : _float(num))
#define tointeger(num) ((sqtype(num) == OT_FLOAT) ? sq_float2int(_float(num)) : _integer(num))

struct SQRefCounted {
  SQUnsignedInteger _uiRef = 0;
  SQWeakRef *_weakref = nullptr;
  virtual ~SQRefCounted();
  // Frees the object; called when the last reference goes.
  virtual void Release() = 0;
  SQWeakRef *GetWeakRef(SQObjectType type);
  // Turns the weak reference to this object, if any, to null.
  void ClearWeakRef();
};

// Frees an object whose count reached zero. Freeing one object can drop the
// last reference to others (a long linked list); those are queued and freed
// by the outermost call in a loop, so the host stack does not grow with the
// length of the chain.
void sq_releaseobject(SQRefCounted *o);

SQ_HOT_INLINE void __AddRef(const SQObject &o) {
  if (ISREFCOUNTED(o._type)) o._unVal.pRefCounted->_uiRef++;
}
// Strings hold no references, so they are freed at once and never wait in
// the release queue: a string at count 0 is already gone from the string
// table, and no later lookup can revive it.
void sq_releasestring(SQString *s);
SQ_HOT_INLINE void __Release(SQObjectType t, SQObjectValue v) {
  if (ISREFCOUNTED(t) && --v.pRefCounted->_uiRef == 0) {
    if (t == OT_STRING) sq_releasestring(v.pString);
    else sq_releaseobject(v.pRefCounted);
  }
}

struct SQObjectPtr : public SQObject {
  SQObjectPtr() {
    _type = OT_NULL;
    _unVal.raw = 0;
  }
  SQObjectPtr(const SQObjectPtr &o) {
    _type = o._type;
    _unVal = o._unVal;
    __AddRef(*this);
  }
  SQObjectPtr(SQObjectPtr &&o) noexcept {
    _type = o._type;
    _unVal = o._unVal;
    o._type = OT_NULL;
    o._unVal.raw = 0;
  }
  SQObjectPtr(const SQObject &o) {
    _type = o._type;
    _unVal = o._unVal;
    __AddRef(*this);
  }
#define SQ_PTR_CTOR(T, OT, field)                                                                                   \
  SQObjectPtr(T *x) {                                                                                               \
    _type = OT;                                                                                                     \
    _unVal.raw = 0;                                                                                                 \
    _unVal.field = x;                                                                                               \
    __AddRef(*this);                                                                                                \
  }
  SQ_PTR_CTOR(SQTable, OT_TABLE, pTable)
  SQ_PTR_CTOR(SQArray, OT_ARRAY, pArray)
  SQ_PTR_CTOR(SQClosure, OT_CLOSURE, pClosure)
  SQ_PTR_CTOR(SQNativeClosure, OT_NATIVECLOSURE, pNativeClosure)
  SQ_PTR_CTOR(SQGenerator, OT_GENERATOR, pGenerator)
  SQ_PTR_CTOR(SQString, OT_STRING, pString)
  SQ_PTR_CTOR(SQUserData, OT_USERDATA, pUserData)
  SQ_PTR_CTOR(SQVM, OT_THREAD, pThread)
  SQ_PTR_CTOR(SQFunctionProto, OT_FUNCPROTO, pFunctionProto)
  SQ_PTR_CTOR(SQClass, OT_CLASS, pClass)
  SQ_PTR_CTOR(SQInstance, OT_INSTANCE, pInstance)
  SQ_PTR_CTOR(SQWeakRef, OT_WEAKREF, pWeakRef)
#undef SQ_PTR_CTOR
  SQObjectPtr(SQInteger n) {
    _type = OT_INTEGER;
    _unVal.raw = 0;
    _unVal.nInteger = n;
  }
  SQObjectPtr(int n) : SQObjectPtr((SQInteger)n) {}
  SQObjectPtr(SQFloat f) {
    _type = OT_FLOAT;
    _unVal.raw = 0;
    _unVal.fFloat = f;
  }
  SQObjectPtr(bool b) {
    _type = OT_BOOL;
    _unVal.raw = 0;
    _unVal.nInteger = b ? 1 : 0;
  }
  SQObjectPtr(SQUserPointer p) {
    _type = OT_USERPOINTER;
    _unVal.raw = 0;
    _unVal.pUserPointer = p;
  }
  ~SQObjectPtr() { __Release(_type, _unVal); }
  SQ_HOT_INLINE SQObjectPtr &operator=(const SQObjectPtr &o) { return assign(o); }
  SQ_HOT_INLINE SQObjectPtr &operator=(const SQObject &o) { return assign(o); }
  SQ_HOT_INLINE SQObjectPtr &operator=(SQObjectPtr &&o) noexcept {
    if (this != &o) {
      SQObjectType t = _type;
      SQObjectValue v = _unVal;
      _type = o._type;
      _unVal = o._unVal;
      o._type = OT_NULL;
      o._unVal.raw = 0;
      __Release(t, v);
    }
    return *this;
  }
  // Numbers and bools: the new value is stored first and the old one
  // released after, as assign does (so a number over a number is two stores
  // and a test).
  SQ_HOT_INLINE SQObjectPtr &operator=(SQInteger n) {
    SQObjectType t = _type;
    SQObjectValue v = _unVal;
    _type = OT_INTEGER;
    _unVal.nInteger = n;
    __Release(t, v);
    return *this;
  }
  SQ_HOT_INLINE SQObjectPtr &operator=(SQFloat f) {
    SQObjectType t = _type;
    SQObjectValue v = _unVal;
    _type = OT_FLOAT;
    _unVal.raw = 0;
    _unVal.fFloat = f;
    __Release(t, v);
    return *this;
  }
  template <typename T> SQObjectPtr &operator=(T *p) { return *this = SQObjectPtr(p); }
  SQ_HOT_INLINE SQObjectPtr &operator=(bool b) {
    SQObjectType t = _type;
    SQObjectValue v = _unVal;
    _type = OT_BOOL;
    _unVal.nInteger = b ? 1 : 0;
    __Release(t, v);
    return *this;
  }
  SQ_HOT_INLINE void Null() {
    SQObjectType t = _type;
    SQObjectValue v = _unVal;
    _type = OT_NULL;
    _unVal.raw = 0;
    __Release(t, v);
  }

private:
  SQ_HOT_INLINE SQObjectPtr &assign(const SQObject &o) {
    SQObjectType t = _type;
    SQObjectValue v = _unVal;
    _type = o._type;
    _unVal = o._unVal;
    __AddRef(*this);
    __Release(t, v);
    return *this;
  }
};

// A weak reference: points at an object without owning it; the object nulls
// it when it dies.
struct SQWeakRef : public SQRefCounted {
  SQObject _obj;
  SQSharedState *_ss;
  void Release() override;
};

#define _realval(o) (sqtype((o)) != OT_WEAKREF ? (SQObject)o : _weakref(o)->_obj)

typedef void (*SQVisitFn)(SQObject &o, void *ud);

struct SQCollectable : public SQRefCounted {
  SQCollectable *_next = nullptr;
  SQCollectable *_prev = nullptr;
  SQSharedState *_sharedstate = nullptr;
  SQInteger _gcrefs = 0;
  bool _gcmarked = false;
  // Calls fn on every value the object holds strongly.
  virtual void EnumChildren(SQVisitFn fn, void *ud) = 0;
  // Drops every held value (breaks cycles before a collected object is freed).
  virtual void Finalize() = 0;
  virtual SQObjectType GetType() = 0;
  void AddToChain(SQSharedState *ss);
  void RemoveFromChain();
};

struct SQDelegable : public SQCollectable {
  SQTable *_delegate = nullptr;
  ~SQDelegable() override { SetDelegate(nullptr); }
  bool SetDelegate(SQTable *m);
  virtual bool GetMetaMethod(SQVM *v, SQInteger mm, SQObjectPtr &res);
};

enum SQMetaMethod {
  MT_ADD = 0, MT_SUB, MT_MUL, MT_DIV, MT_UNM, MT_MODULO, MT_SET, MT_GET, MT_TYPEOF, MT_NEXTI, MT_CMP, MT_CALL,
  MT_CLONED, MT_NEWSLOT, MT_DELSLOT, MT_TOSTRING, MT_NEWMEMBER, MT_INHERITED, MT_LAST
};

const SQChar *GetTypeName(const SQObject &obj);
const SQChar *IdType2Name(SQObjectType type);
