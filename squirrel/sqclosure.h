// Script closures, native closures and generators.
#pragma once
#include "sqfuncproto.h"
#include "sqobject.h"

struct SQClosure : public SQCollectable {
  SQObjectPtr _function; // the prototype
  SQObjectPtr _env;      // weak reference to a bound 'this', or null (set by SetEnv)
  sqvector<SQObjectPtr> _outervalues;
  sqvector<SQObjectPtr> _defaultparams;
  // The argument count of a call that needs only its frame record (see
  // SQVM::IsPlainCall): the prototype's parameters, or -1 for a generator
  // or a closure with a bound environment, which no count matches.
  SQInteger _plainargs = -1;

  static SQClosure *Create(SQSharedState *ss, SQFunctionProto *func) {
    SQClosure *c = sq_new<SQClosure>();
    c->AddToChain(ss);
    c->_function = func;
    c->_plainargs = func->_bgenerator ? -1 : func->_nparameters;
    return c;
  }
  SQClosure *Clone() {
    SQClosure *c = Create(_sharedstate, _funcproto(_function));
    c->SetEnv(_env);
    c->_outervalues = _outervalues;
    c->_defaultparams = _defaultparams;
    return c;
  }
  void SetEnv(const SQObjectPtr &env) {
    _env = env;
    SQFunctionProto *f = _funcproto(_function);
    _plainargs = f->_bgenerator || sqtype(env) == OT_WEAKREF ? -1 : f->_nparameters;
  }
  void Release() override {
    RemoveFromChain();
    sq_delete(this);
  }
  void EnumChildren(SQVisitFn fn, void *ud) override {
    for (SQUnsignedInteger i = 0; i < _outervalues.size(); i++) fn(_outervalues[i], ud);
    for (SQUnsignedInteger i = 0; i < _defaultparams.size(); i++) fn(_defaultparams[i], ud);
  }
  void Finalize() override {
    _outervalues.resize(0);
    _defaultparams.resize(0);
  }
  SQObjectType GetType() override { return OT_CLOSURE; }
};

struct SQNativeClosure : public SQCollectable {
  SQFUNCTION _function = nullptr;
  SQObjectPtr _name;
  SQObjectPtr _env;
  SQInteger _nparamscheck = 0;
  sqvector<SQInteger> _typecheck;
  sqvector<SQObjectPtr> _outervalues;

  static SQNativeClosure *Create(SQSharedState *ss, SQFUNCTION func) {
    SQNativeClosure *c = sq_new<SQNativeClosure>();
    c->AddToChain(ss);
    c->_function = func;
    return c;
  }
  SQNativeClosure *Clone() {
    SQNativeClosure *c = Create(_sharedstate, _function);
    c->_env = _env;
    c->_name = _name;
    c->_outervalues = _outervalues;
    c->_typecheck = _typecheck;
    c->_nparamscheck = _nparamscheck;
    return c;
  }
  void Release() override {
    RemoveFromChain();
    sq_delete(this);
  }
  void EnumChildren(SQVisitFn fn, void *ud) override {
    for (SQUnsignedInteger i = 0; i < _outervalues.size(); i++) fn(_outervalues[i], ud);
  }
  void Finalize() override { _outervalues.resize(0); }
  SQObjectType GetType() override { return OT_NATIVECLOSURE; }
};

struct SQExceptionTrap {
  SQInteger _stackbase;  // frame base when the trap was set
  SQInteger _stacksize;  // top to restore
  const SQInstruction *_ip;
  SQInteger _extarget;   // register that receives the error
  SQInteger _callsdepth; // call frame that owns the trap
};

struct SQGenerator : public SQCollectable {
  enum SQGeneratorState { eRunning, eSuspended, eDead };
  SQObjectPtr _closure;
  sqvector<SQObjectPtr> _stack;
  sqvector<SQObjectPtr> _vargs;
  sqvector<SQExceptionTrap> _etraps;
  SQInteger _ip = 0;
  SQGeneratorState _state = eSuspended;

  static SQGenerator *Create(SQSharedState *ss, SQClosure *closure) {
    SQGenerator *g = sq_new<SQGenerator>();
    g->AddToChain(ss);
    g->_closure = closure;
    return g;
  }
  void Kill() {
    _state = eDead;
    _stack.resize(0);
    _vargs.resize(0);
    _closure.Null();
  }
  void Release() override {
    RemoveFromChain();
    sq_delete(this);
  }
  void EnumChildren(SQVisitFn fn, void *ud) override {
    fn(_closure, ud);
    for (SQUnsignedInteger i = 0; i < _stack.size(); i++) fn(_stack[i], ud);
    for (SQUnsignedInteger i = 0; i < _vargs.size(); i++) fn(_vargs[i], ud);
  }
  void Finalize() override { Kill(); }
  SQObjectType GetType() override { return OT_GENERATOR; }
};
