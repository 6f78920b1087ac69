// Arrays: a vector of values indexed from 0.
#pragma once
#include "sqobject.h"

// Holds script values in a growable vector that the garbage collector can walk. Create links the
// new array into the shared state's chain and Release unlinks it before deleting it. Get and Next
// hand values out through _realval, while Clone copies the slots as they are. A bad index gives
// false, and Next gives -1 at the end, but Top and Pop check nothing and need a non-empty array.
struct SQArray : public SQCollectable {
  sqvector<SQObjectPtr> _values;
  static SQArray *Create(SQSharedState *ss, SQInteger n) {
    SQArray *a = sq_new<SQArray>();
    a->AddToChain(ss);
    a->_values.resize(n);
    return a;
  }
  void Release() override {
    RemoveFromChain();
    sq_delete(this);
  }
  void EnumChildren(SQVisitFn fn, void *ud) override {
    for (SQUnsignedInteger i = 0; i < _values.size(); i++) fn(_values[i], ud);
  }
  void Finalize() override { _values.resize(0); }
  SQObjectType GetType() override { return OT_ARRAY; }
  SQInteger Size() const { return (SQInteger)_values.size(); }
  bool Get(SQInteger idx, SQObjectPtr &val) {
    if (idx < 0 || idx >= Size()) return false;
    val = _realval(_values[idx]);
    return true;
  }
  bool Set(SQInteger idx, const SQObjectPtr &val) {
    if (idx < 0 || idx >= Size()) return false;
    _values[idx] = val;
    return true;
  }
  SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
    // Null starts the walk, any other refpos is the last key: with three elements, key 1 leads to
    // 2, and key 2 to -1.
    SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos) + 1;
    if (idx < Size()) {
      outkey = idx;
      outval = _realval(_values[idx]);
      return idx;
    }
    return -1;
  }
  SQArray *Clone() {
    SQArray *a = Create(_sharedstate, 0);
    a->_values = _values;
    return a;
  }
  void Append(const SQObject &o) { _values.push_back(o); }
  bool Insert(SQInteger idx, const SQObject &o) {
    // Unlike Get, idx may equal Size(), which appends.
    if (idx < 0 || idx > Size()) return false;
    _values.insert(idx, o);
    return true;
  }
  bool Remove(SQInteger idx) {
    if (idx < 0 || idx >= Size()) return false;
    _values.remove(idx);
    return true;
  }
  void Resize(SQInteger n, const SQObjectPtr &fill = SQObjectPtr()) { _values.resize(n, fill); }
  SQObjectPtr &Top() { return _values.top(); }
  void Pop() { _values.pop_back(); }
};
