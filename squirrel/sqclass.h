// Classes and instances.
//
// A class maps member names (in _members, declaration order) to a slot: a
// field (default value copied into each instance) or a method/static (one
// shared value). A derived class starts as a copy of its base's members. Once
// an instance exists the class is locked: no member may be added.
#pragma once
#include "sqobject.h"
#include "sqstring.h"
#include "sqtable.h"

#include <cstdint>

struct SQClassMember {
  SQObjectPtr val;
  SQObjectPtr attrs;
};

#define MEMBER_TYPE_METHOD 0x01
#define MEMBER_TYPE_FIELD 0x02
#define _ismethod(o) (_integer(o) & MEMBER_TYPE_METHOD)
#define _slot_ismethod(s) ((s) & MEMBER_TYPE_METHOD)
#define _slot_isfield(s) ((s) & MEMBER_TYPE_FIELD)
#define _slot_idx(s) ((s) >> 2)
#define _isfield(o) (_integer(o) & MEMBER_TYPE_FIELD)
#define _make_method_idx(i) ((SQInteger)(MEMBER_TYPE_METHOD | ((SQInteger)(i) << 2)))
#define _make_field_idx(i) ((SQInteger)(MEMBER_TYPE_FIELD | ((SQInteger)(i) << 2)))
#define _member_type(o) (_integer(o) & 3)
#define _member_idx(o) (_integer(o) >> 2)

struct SQInstance;

// A member that the class's native _get serves by reading the instance's own
// memory (sq_setnativefield); valid while the class's _get is still getter
// and the instance's member guardkey still holds guardval.
struct SQNativeField {
  SQObjectPtr name;
  SQObjectPtr getter;
  SQObjectPtr guardkey;
  SQObjectPtr guardval;
  SQUnsignedInteger offset = 0;
  SQInteger kind = 0;
};

struct SQClass : public SQCollectable {
  SQClass *_base = nullptr;
  SQTable *_members = nullptr;
  sqvector<SQClassMember> _defaultvalues;
  sqvector<SQClassMember> _methods;
  SQObjectPtr _metamethods[MT_LAST];
  SQObjectPtr _attributes;
  SQUserPointer _typetag = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  bool _locked = false;
  SQInteger _udsize = 0;
  SQObjectPtr _constructor; // the member "constructor" when callable, kept by NewSlot
  sqvector<SQNativeField> _nativefields;

  static SQClass *Create(SQSharedState *ss, SQClass *base);
  ~SQClass() override;
  void Release() override;
  void EnumChildren(SQVisitFn fn, void *ud) override;
  void Finalize() override;
  SQObjectType GetType() override { return OT_CLASS; }

  // Adds or replaces a member; false when the class is locked and the member is new.
  bool NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
  bool SetSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
  // A member's value (a field's default or a method); inline, as the VM's
  // calls through a class (Class.Function()) read it each time.
  SQ_HOT_INLINE bool Get(const SQObjectPtr &key, SQObjectPtr &val) {
    SQInteger slot;
    if (!FindMember(key, slot)) return false;
    if (_slot_isfield(slot)) val = _realval(_defaultvalues[_slot_idx(slot)].val);
    else val = _methods[_slot_idx(slot)].val;
    return true;
  }
  bool SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val);
  bool GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval);
  SQInstance *CreateInstance();
  SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
  bool GetConstructor(SQObjectPtr &ctor);
  bool GetMetaMethod(SQInteger mm, SQObjectPtr &res) {
    if (sqtype(_metamethods[mm]) == OT_NULL) return false;
    res = _metamethods[mm];
    return true;
  }
  // The slot of a member (as stored in _members); false when there is none.
  // Names found are remembered in a small cache keyed by the name string: a
  // cached name is a key of _members, so it stays alive, and any change of
  // the members clears the cache.
  //
  // Names missed are remembered too (slot kNoMember): such a name is no key
  // of _members, and since those stay alive while cached, no member name
  // can later appear at the missed name's address without a change of the
  // members, which clears the cache.
  SQ_HOT_INLINE bool FindMember(const SQObject &key, SQInteger &slot) {
    if (sqtype(key) == OT_STRING) {
      MemberCacheEntry &e = _membercache[((uintptr_t)_string(key) >> 5) & (kMemberCache - 1)];
      if (e.key == _string(key)) {
        slot = e.slot;
        return slot != kNoMember;
      }
      SQObjectPtr v;
      e.key = _string(key);
      if (!_members || !_members->Get(key, v)) {
        e.slot = kNoMember;
        return false;
      }
      e.slot = slot = _integer(v);
      return true;
    }
    SQObjectPtr v;
    if (!_members || !_members->Get(key, v)) return false;
    slot = _integer(v);
    return true;
  }

  // Declares or replaces a native field (see sq_setnativefield).
  void SetNativeField(const SQNativeField &field);
  void RemoveNativeField(const SQString *name);
  // The value of the native field key on inst, read from its memory; false
  // when key is none or the field's conditions no longer hold (the caller
  // then takes the ordinary path).
  bool GetNativeField(SQInstance *inst, const SQObject &key, SQObjectPtr &dest);

private:
  static const SQInteger kNoMember = -1; // member slots are never negative
  static const SQInteger kMemberCache = 16;
  struct MemberCacheEntry {
    const SQString *key = nullptr;
    SQInteger slot = 0;
  };
  MemberCacheEntry _membercache[kMemberCache];
  void ClearMemberCache() {
    for (MemberCacheEntry &e : _membercache) e = MemberCacheEntry();
  }
};

struct SQInstance : public SQDelegable {
  SQClass *_class = nullptr;
  SQUserPointer _userpointer = nullptr;
  SQRELEASEHOOK _hook = nullptr;
  SQInteger _memsize = 0;
  // the field values, one block with the instance, right after it (then the
  // class's user data, if any)
  SQInteger _nvalues = 0;
  SQObjectPtr *_values = nullptr;

  static SQInstance *Create(SQSharedState *ss, SQClass *c);
  SQInstance *Clone(SQSharedState *ss);
  void Release() override;
  void EnumChildren(SQVisitFn fn, void *ud) override;
  void Finalize() override;
  SQObjectType GetType() override { return OT_INSTANCE; }
  bool GetMetaMethod(SQVM *v, SQInteger mm, SQObjectPtr &res) override {
    return _class && _class->GetMetaMethod(mm, res);
  }
  bool Get(const SQObjectPtr &key, SQObjectPtr &val);
  // Sets a field; false when the key is not a field of the class.
  bool Set(const SQObjectPtr &key, const SQObjectPtr &val);
  bool InstanceOf(SQClass *trg);
};
