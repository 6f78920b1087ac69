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
    ClearWeakRef();
    SQSharedState *ss = _sharedstate;
    // the hook's data lives in the block
    SQDeadHook dead{_hook, (SQUserPointer)_val, _size, this, (SQInteger)(sizeof(SQUserData) + _size)};
    RemoveFromChain();
    this->~SQUserData();
    SQSharedState::FreeDeadBlock(ss, dead);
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
