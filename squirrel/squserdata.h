// Userdata: a host memory block of _size bytes stored inline after the header,
// with an optional delegate, type tag and release hook (run once, at the last
// reference, before the block is freed).
#pragma once
#include "sqobject.h"
#include "sqstate.h"

struct SQUserData : public SQDelegable {
  SQInteger _size = 0;
  SQRELEASEHOOK _hook = nullptr;
  SQUserPointer _typetag = nullptr;
  alignas(16) SQChar _val[1];

  static SQUserData *Create(SQSharedState *ss, SQInteger size) {
    SQInteger total = (SQInteger)(sizeof(SQUserData) + size);
    SQUserData *ud = new (sq_vm_malloc(total)) SQUserData;
    ud->_size = size;
    ud->AddToChain(ss);
    return ud;
  }
  void Release() override {
    if (_weakref) {
      _weakref->_obj._type = OT_NULL;
      _weakref = nullptr;
    }
    SQSharedState *ss = _sharedstate;
    SQRELEASEHOOK hook = _hook;
    SQInteger size = _size;
    RemoveFromChain();
    SQInteger total = (SQInteger)(sizeof(SQUserData) + _size);
    this->~SQUserData();
    // the block stays until the hook has run: the hook's data lives in it
    if (hook && ss) ss->DeferReleaseHook(SQDeadHook{hook, (SQUserPointer)_val, size, this, total});
    else sq_vm_free(this, total);
  }
  void EnumChildren(SQVisitFn fn, void *ud) override {
    if (_delegate) {
      SQObject o;
      o._type = OT_TABLE;
      o._unVal.pTable = _delegate;
      fn(o, ud);
    }
  }
  void Finalize() override { SetDelegate(nullptr); }
  SQObjectType GetType() override { return OT_USERDATA; }
};
