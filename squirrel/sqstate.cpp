/*
 * Sets up and tears down the state that a VM's objects share. The constructor makes the string
 * table because Init interns the metamethod names through it, so Init comes after construction and
 * before any metamethod lookup. Collectable objects link themselves into a doubly linked list
 * headed by _gc_chain.
 */
#include "sqstate.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqtable.h"
#include "sqvm.h"

static const SQChar *const kMetaMethodNames[] = {"_add",    "_sub",      "_mul",     "_div",      "_unm",
                                                 "_modulo", "_set",      "_get",     "_typeof",   "_nexti",
                                                 "_cmp",    "_call",     "_cloned",  "_newslot",  "_delslot",
                                                 "_tostring", "_newmember", "_inherited"};
// Only the count is checked here. The order must match the MT_ values as well, since a name's
// position becomes its index: "_sub" gives 1.
static_assert(sizeof(kMetaMethodNames) / sizeof(kMetaMethodNames[0]) == MT_LAST, "one name per metamethod");

SQSharedState::SQSharedState() { _stringtable = sq_new<SQStringTable>(); }

void SQSharedState::Init() {
  _metamethodsmap = SQTable::Create(this, MT_LAST);
  for (int i = 0; i < MT_LAST; i++) {
    SQObjectPtr name = SQSTR(this, kMetaMethodNames[i]);
    _metamethods.push_back(name);
    _table(_metamethodsmap)->NewSlot(name, SQObjectPtr((SQInteger)i));
  }
  _registry = SQTable::Create(this, 0);
  _refs = SQTable::Create(this, 0);
  _consts = SQTable::Create(this, 0);
  _constructoridx = SQSTR(this, "constructor");
}

SQSharedState::~SQSharedState() {
  _constructoridx.Null();
  _metamethodsmap.Null();
  _metamethods.resize(0);
  if (_scratchpad) sq_vm_free(_scratchpad, _scratchpadsize);
  // Goes after the references above, because a dying string calls Remove on this table.
  sq_delete(_stringtable);
}

SQInteger SQSharedState::GetMetaMethodIdxByName(const SQObjectPtr &name) {
  if (sqtype(name) != OT_STRING) return -1;
  SQObjectPtr ret;
  if (_table(_metamethodsmap)->Get(name, ret)) return _integer(ret);
  return -1;
}

SQChar *SQSharedState::GetScratchPad(SQInteger size) {
  if (size < 0) size = 0;
  if (_scratchpadsize < size) {
    SQInteger newsize = size + (size >> 1);
    _scratchpad = (SQChar *)sq_vm_realloc(_scratchpad, _scratchpadsize, newsize);
    _scratchpadsize = newsize;
  } else if (_scratchpadsize >= (size << 5) && _scratchpadsize > 1024) {
    // A much smaller request halves the pad once per call: with 4096 held, asking for 100 (100 <<
    // 5 is 3200) leaves 2048. Either resize may move the block, so pointers from earlier calls go
    // stale.
    SQInteger newsize = _scratchpadsize >> 1;
    _scratchpad = (SQChar *)sq_vm_realloc(_scratchpad, _scratchpadsize, newsize);
    _scratchpadsize = newsize;
  }
  return _scratchpad;
}

void SQCollectable::AddToChain(SQSharedState *ss) {
  _sharedstate = ss;
  _next = ss->_gc_chain;
  _prev = nullptr;
  if (ss->_gc_chain) ss->_gc_chain->_prev = this;
  ss->_gc_chain = this;
}

void SQCollectable::RemoveFromChain() {
  // A null state marks an object off the chain, so a second call does nothing.
  if (!_sharedstate) return;
  if (_prev) _prev->_next = _next;
  else _sharedstate->_gc_chain = _next;
  if (_next) _next->_prev = _prev;
  _next = _prev = nullptr;
  _sharedstate = nullptr;
}
