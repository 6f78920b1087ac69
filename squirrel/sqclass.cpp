/*
 * Implements script classes and their instances. A class maps names to slot numbers that index two
 * arrays, field defaults and methods. Creating an instance locks the class and copies the defaults
 * into the instance's own block, while methods are still read from the class, so slot numbers must
 * stay valid as long as instances live. An instance holds a counted reference to its class and a
 * class to its base; Finalize gives these back, and Release runs it before the memory goes.
 */
#include "sqclass.h"
#include "sqclosure.h"
#include "sqnativefields.h"
#include "sqstate.h"

#include <cstring>

// The name table is cloned and both member arrays are copied whole, so an inherited slot number
// points at the same entry here. Later changes to the base do not reach this class, and it starts
// unlocked even when the base is locked.
SQClass *SQClass::Create(SQSharedState *ss, SQClass *base) {
  SQClass *c = sq_new<SQClass>();
  c->AddToChain(ss);
  if (base) {
    c->_base = base;
    base->_uiRef++;
    c->_members = base->_members->Clone();
    c->_defaultvalues = base->_defaultvalues;
    c->_methods = base->_methods;
    for (int i = 0; i < MT_LAST; i++) c->_metamethods[i] = base->_metamethods[i];
    c->_udsize = base->_udsize;
    c->_constructor = base->_constructor;
    c->_nativefields = base->_nativefields;
  } else {
    c->_members = SQTable::Create(ss, 0);
  }
  // The class's own reference; Release gives it back, since Finalize leaves _members in place.
  c->_members->_uiRef++;
  return c;
}

SQClass::~SQClass() {}

void SQClass::Release() {
  ClearWeakRef();
  RemoveFromChain();
  Finalize();
  if (_members) {
    SQTable *m = _members;
    _members = nullptr;
    if (--m->_uiRef == 0) sq_releaseobject(m);
  }
  sq_delete(this);
}

void SQClass::EnumChildren(SQVisitFn fn, void *ud) {
  if (_base) {
    SQObject o;
    o._type = OT_CLASS;
    o._unVal.raw = 0;
    o._unVal.pClass = _base;
    fn(o, ud);
  }
  if (_members) {
    SQObject o;
    o._type = OT_TABLE;
    o._unVal.raw = 0;
    o._unVal.pTable = _members;
    fn(o, ud);
  }
  for (SQUnsignedInteger i = 0; i < _defaultvalues.size(); i++) {
    fn(_defaultvalues[i].val, ud);
    fn(_defaultvalues[i].attrs, ud);
  }
  for (SQUnsignedInteger i = 0; i < _methods.size(); i++) {
    fn(_methods[i].val, ud);
    fn(_methods[i].attrs, ud);
  }
  for (int i = 0; i < MT_LAST; i++) fn(_metamethods[i], ud);
  fn(_attributes, ud);
  fn(_constructor, ud);
  for (SQUnsignedInteger i = 0; i < _nativefields.size(); i++) {
    SQNativeField &f = _nativefields[i];
    fn(f.name, ud);
    fn(f.getter, ud);
    fn(f.guardkey, ud);
    fn(f.guardval, ud);
  }
}

void SQClass::Finalize() {
  ClearMemberCache();
  _attributes.Null();
  _constructor.Null();
  _defaultvalues.resize(0);
  _methods.resize(0);
  _nativefields.resize(0);
  for (int i = 0; i < MT_LAST; i++) _metamethods[i].Null();
  if (_base) {
    // Cleared before the count drops, so that whatever the base's release sets off finds no
    // pointer to it here.
    SQClass *b = _base;
    _base = nullptr;
    if (--b->_uiRef == 0) sq_releaseobject(b);
  }
}

// _constructor is a copy of the member, so it must follow each change made under that name.
// Reading back through Get covers new and replaced members alike; a value that is not callable
// clears the copy, and GetConstructor then answers false.
bool SQClass::NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
  if (!SetSlot(ss, key, val, bstatic)) return false;
  if (sqtype(key) == OT_STRING && _string(key) == _string(ss->_constructoridx)) {
    SQObjectPtr c;
    if (Get(key, c) && (sqtype(c) == OT_CLOSURE || sqtype(c) == OT_NATIVECLOSURE)) _constructor = c;
    else _constructor.Null();
  }
  return true;
}

// An existing field keeps its slot whatever the new value is, even a function. Otherwise a
// callable or static value goes to _methods and a plain one to _defaultvalues.
bool SQClass::SetSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
  ClearMemberCache();
  SQObjectPtr temp;
  bool exists = _members->Get(key, temp);
  if (_locked && !exists) return false;
  if (exists && _isfield(temp)) {
    _defaultvalues[_member_idx(temp)].val = val;
    return true;
  }
  bool callable = sqtype(val) == OT_CLOSURE || sqtype(val) == OT_NATIVECLOSURE;
  // instances have their fields already: a locked class gets no new one
  if (_locked && !(callable || bstatic)) return false;
  if (callable || bstatic) {
    if (sqtype(key) == OT_STRING) {
      SQInteger mm = ss->GetMetaMethodIdxByName(key);
      if (mm >= 0 && callable) _metamethods[mm] = val;
    }
    if (exists && _ismethod(temp)) {
      _methods[_member_idx(temp)].val = val;
    } else {
      SQClassMember m;
      m.val = val;
      // The index is the size before push_back, so it names the entry added next: with three
      // methods present the new one gets index 3, stored as 3 << 2 | 1 = 13.
      _members->NewSlot(key, SQObjectPtr(_make_method_idx(_methods.size())));
      _methods.push_back(m);
    }
    return true;
  }
  // a new field, or a method or static replaced by a plain value: that
  // becomes a field (replacing a slot keeps its place in the order)
  SQClassMember m;
  m.val = val;
  // Fields have returned above, so an existing member here is a method or static. Its attributes
  // move along; the old _methods entry stays, as taking it out would shift the indexes after it.
  if (exists) m.attrs = _methods[_member_idx(temp)].attrs;
  _members->NewSlot(key, SQObjectPtr(_make_field_idx(_defaultvalues.size())));
  _defaultvalues.push_back(m);
  return true;
}

bool SQClass::SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val) {
  SQObjectPtr idx;
  if (!_members->Get(key, idx)) return false;
  if (_isfield(idx)) _defaultvalues[_member_idx(idx)].attrs = val;
  else _methods[_member_idx(idx)].attrs = val;
  return true;
}

bool SQClass::GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval) {
  SQObjectPtr idx;
  if (!_members->Get(key, idx)) return false;
  outval = _isfield(idx) ? _defaultvalues[_member_idx(idx)].attrs : _methods[_member_idx(idx)].attrs;
  return true;
}

SQInstance *SQClass::CreateInstance() {
  _locked = true;
  return SQInstance::Create(_sharedstate, this);
}

SQInteger SQClass::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
  SQObjectPtr oval;
  SQInteger idx = _members->Next(false, refpos, outkey, oval);
  if (idx != -1) {
    if (_ismethod(oval)) outval = _methods[_member_idx(oval)].val;
    else outval = _realval(_defaultvalues[_member_idx(oval)].val);
  }
  return idx;
}

bool SQClass::GetConstructor(SQObjectPtr &ctor) {
  if (sqtype(_constructor) == OT_NULL) return false;
  ctor = _constructor;
  return true;
}

// One block holds the instance, its field values and the class's user data, in that order. The
// values lie in raw memory, so each is built with placement new and Release destroys each by hand.
// _memsize is kept because the class reference is already given up when the block is freed.
SQInstance *SQInstance::Create(SQSharedState *ss, SQClass *c) {
  SQInteger nvalues = (SQInteger)c->_defaultvalues.size();
  SQInteger size = (SQInteger)sizeof(SQInstance) + nvalues * (SQInteger)sizeof(SQObjectPtr) + c->_udsize;
  SQInstance *inst = new (sq_vm_malloc(size)) SQInstance;
  inst->_memsize = size;
  inst->AddToChain(ss);
  inst->_class = c;
  c->_uiRef++;
  inst->_nvalues = nvalues;
  inst->_values = reinterpret_cast<SQObjectPtr *>(inst + 1);
  for (SQInteger i = 0; i < nvalues; i++) new (&inst->_values[i]) SQObjectPtr(c->_defaultvalues[i].val);
  if (c->_udsize) inst->_userpointer = (SQUserPointer)(inst->_values + nvalues);
  inst->_hook = c->_hook;
  return inst;
}

SQInstance *SQInstance::Clone(SQSharedState *ss) {
  SQInstance *n = Create(ss, _class);
  for (SQInteger i = 0; i < _nvalues && i < n->_nvalues; i++) n->_values[i] = _values[i];
  // With user data in the class the clone keeps the address inside its own block; otherwise it
  // shares the original's pointer.
  n->_userpointer = _class->_udsize ? n->_userpointer : _userpointer;
  return n;
}

// What the last call needs is copied out first, since Finalize and the destructor end the members
// it comes from.
void SQInstance::Release() {
  ClearWeakRef();
  SQSharedState *ss = _sharedstate;
  SQDeadHook dead{_hook, _userpointer, 0, this, _memsize}; // the user data may live in the block
  RemoveFromChain();
  Finalize();
  for (SQInteger i = 0; i < _nvalues; i++) _values[i].~SQObjectPtr();
  this->~SQInstance();
  SQSharedState::FreeDeadBlock(ss, dead);
}

void SQInstance::EnumChildren(SQVisitFn fn, void *ud) {
  if (_class) {
    SQObject o;
    o._type = OT_CLASS;
    o._unVal.raw = 0;
    o._unVal.pClass = _class;
    fn(o, ud);
  }
  for (SQInteger i = 0; i < _nvalues; i++) fn(_values[i], ud);
}

void SQInstance::Finalize() {
  for (SQInteger i = 0; i < _nvalues; i++) _values[i].Null();
  if (_class) {
    SQClass *c = _class;
    _class = nullptr;
    if (--c->_uiRef == 0) sq_releaseobject(c);
  }
}

// A method or static is read from the class, so replacing it there shows in existing instances at
// once; a field comes from the instance's own values.
bool SQInstance::Get(const SQObjectPtr &key, SQObjectPtr &val) {
  SQInteger slot;
  if (!_class || !_class->FindMember(key, slot)) return false;
  if (!_slot_isfield(slot)) val = _class->_methods[_slot_idx(slot)].val;
  else if (_slot_idx(slot) < _nvalues) val = _realval(_values[_slot_idx(slot)]);
  else return false;
  return true;
}

bool SQInstance::Set(const SQObjectPtr &key, const SQObjectPtr &val) {
  SQInteger slot;
  if (!_class || !_class->FindMember(key, slot) || !_slot_isfield(slot) || _slot_idx(slot) >= _nvalues) return false;
  _values[_slot_idx(slot)] = val;
  return true;
}

bool SQInstance::InstanceOf(SQClass *trg) {
  for (SQClass *p = _class; p; p = p->_base)
    if (p == trg) return true;
  return false;
}

// Replacing in place keeps one record per name, which is why GetNativeField can decide on the
// first match.
void SQClass::SetNativeField(const SQNativeField &field) {
  for (SQUnsignedInteger i = 0; i < _nativefields.size(); i++)
    if (_string(_nativefields[i].name) == _string(field.name)) {
      _nativefields[i] = field;
      return;
    }
  _nativefields.push_back(field);
}

void SQClass::RemoveNativeField(const SQString *name) {
  for (SQUnsignedInteger i = 0; i < _nativefields.size(); i++)
    if (_string(_nativefields[i].name) == name) {
      _nativefields.remove(i);
      return;
    }
}

// inst must be an instance of this class, since the slots found here index its values. The checks
// on getter and guard compare type and raw value, thus an object's identity and not its contents.
// dest is written only when the answer is true.
bool SQClass::GetNativeField(SQInstance *inst, const SQObject &key, SQObjectPtr &dest) {
  if (sqtype(key) != OT_STRING) return false;
  for (SQUnsignedInteger i = 0; i < _nativefields.size(); i++) {
    const SQNativeField &f = _nativefields[i];
    if (_string(f.name) != _string(key)) continue;
    // the getter still in effect, the record it would find still there
    const SQObjectPtr &getter = _metamethods[MT_GET];
    if (sqtype(getter) != sqtype(f.getter) || _rawval(getter) != _rawval(f.getter)) return false;
    SQInteger slot;
    if (!FindMember(f.guardkey, slot)) return false;
    const SQObjectPtr *held;
    if (!_slot_isfield(slot)) held = &_methods[_slot_idx(slot)].val;
    else if (_slot_idx(slot) < inst->_nvalues) held = &inst->_values[_slot_idx(slot)];
    else return false;
    if (sqtype(*held) != sqtype(f.guardval) || _rawval(*held) != _rawval(f.guardval)) return false;
    const unsigned char *data = (const unsigned char *)inst->_userpointer;
    if (!data) return false;
    data += f.offset;
    switch (f.kind) {
    case SQ_NATIVEFIELD_INT32: {
      int32_t n;
      // Copied with memcpy because offset need not suit the alignment of the type.
      memcpy(&n, data, sizeof n);
      dest = (SQInteger)n;
      return true;
    }
    case SQ_NATIVEFIELD_INT64: {
      int64_t n;
      memcpy(&n, data, sizeof n);
      dest = (SQInteger)n;
      return true;
    }
    case SQ_NATIVEFIELD_FLOAT: {
      SQFloat x;
      memcpy(&x, data, sizeof x);
      dest = x;
      return true;
    }
    case SQ_NATIVEFIELD_BOOL: dest = SQObjectPtr(*data != 0); return true;
    default: return false;
    }
  }
  return false;
}
