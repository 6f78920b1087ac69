// State shared by a VM and its threads: the string table, registry, const
// table, default delegates, metamethod names, the collectable chain and the
// host hooks.
#pragma once
#include "sqobject.h"
#include "sqstring.h"

struct SQTable;

// A release hook whose object has died: the hook runs later, at a safe point,
// and then the object's block (which may hold the hook's user data) is freed.
struct SQDeadHook {
  SQRELEASEHOOK hook;
  SQUserPointer up;
  SQInteger size;
  void *block;
  SQInteger blocksize;
};

struct SQSharedState {
  SQSharedState();
  ~SQSharedState();
  void Init();
  // Index of a metamethod name, or -1.
  SQInteger GetMetaMethodIdxByName(const SQObjectPtr &name);
  SQInteger CollectGarbage(SQVM *vm);
  SQChar *GetScratchPad(SQInteger size);
  // Release hooks never run where an object dies (inside a store, inside a
  // cascade of releases, where the VM holds raw pointers into its stack):
  // they wait here and run at a safe point: between two instructions, when
  // the outermost execution ends, or at once when no script is running.
  void DeferReleaseHook(const SQDeadHook &h);
  // The last step of a dead object with a release hook: its block (already
  // destroyed, hook data still in place) is freed after the hook has run, or
  // at once without a hook or a state.
  static void FreeDeadBlock(SQSharedState *ss, const SQDeadHook &h) {
    if (h.hook && ss) ss->DeferReleaseHook(h);
    else sq_vm_free(h.block, h.blocksize);
  }
  void RunReleaseHooks();
  // Hooks wait to run (and none is running now: a hook's own calls into the
  // VM leave the rest of the list to the run already under way).
  bool HasDeadHooks() const { return _hooksready; }

  SQStringTable *_stringtable;
  SQCollectable *_gc_chain = nullptr;
  SQObjectPtr _metamethodsmap;
  sqvector<SQObjectPtr> _metamethods;
  SQObjectPtr _registry;
  SQObjectPtr _refs; // host handles: object -> number of sq_addref calls; the key keeps it alive
  SQObjectPtr _consts;
  SQObjectPtr _constructoridx;
  SQObjectPtr _table_default_delegate;
  SQObjectPtr _array_default_delegate;
  SQObjectPtr _string_default_delegate;
  SQObjectPtr _number_default_delegate;
  SQObjectPtr _generator_default_delegate;
  SQObjectPtr _closure_default_delegate;
  SQObjectPtr _thread_default_delegate;
  SQObjectPtr _class_default_delegate;
  SQObjectPtr _instance_default_delegate;
  SQObjectPtr _weakref_default_delegate;
  SQObjectPtr _errorhandler;
  SQObjectPtr _debughook;
  SQCOMPILERERROR _compilererrorhandler = nullptr;
  SQPRINTFUNCTION _printfunc = nullptr;
  bool _debuginfo = false;
  bool _notifyallexceptions = false;
  bool _collecting = false;
  SQChar *_scratchpad = nullptr;
  SQInteger _scratchpadsize = 0;
  SQVM *_root_vm = nullptr;
  sqvector<SQDeadHook> _deadhooks;
  bool _runninghooks = false;
  bool _hooksready = false; // hooks wait and none is running: what HasDeadHooks answers
  SQInteger _executing = 0; // executions (script or native) now running
};

#define _ss(_vm_) (_vm_)->_sharedstate
#define SQSTR(ss, s) SQObjectPtr(SQString::Create(ss, s))
