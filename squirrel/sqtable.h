// Tables: hash maps that keep insertion order. Nodes live in one array in
// the order they were made; a removed node becomes a hole (null key) that
// iteration skips, and holes are squeezed out when the array grows. Buckets
// chain node indices. Iteration positions are node indices.
#pragma once
#include "sqobject.h"
#include "sqstring.h"

struct SQTable : public SQDelegable {
  struct Node {
    SQObjectPtr key;
    SQObjectPtr val;
    SQInteger next;
  };
  static SQTable *Create(SQSharedState *ss, SQInteger nInitialSize);
  SQTable *Clone();
  ~SQTable() override;
  void Release() override;
  void EnumChildren(SQVisitFn fn, void *ud) override;
  void Finalize() override;
  SQObjectType GetType() override { return OT_TABLE; }

  // Inline, with Find: the VM's global and member reads run through them.
  SQ_HOT_INLINE bool Get(const SQObject &key, SQObjectPtr &val) {
    const SQInteger i = Find(key);
    if (i < 0) return false;
    val = _realval(_nodes[i].val);
    return true;
  }
  // The slot's stored value in place (a weak reference stays one); null
  // when the key is missing. Valid until the table next changes.
  SQ_HOT_INLINE const SQObjectPtr *FindValue(const SQObject &key) {
    const SQInteger i = Find(key);
    return i < 0 ? nullptr : &_nodes[i].val;
  }
  // Sets an existing slot only; false when the key is missing.
  bool Set(const SQObject &key, const SQObjectPtr &val);
  // Creates the slot or replaces its value.
  void NewSlot(const SQObject &key, const SQObjectPtr &val);
  void Remove(const SQObject &key);
  bool Exists(const SQObject &key) { return Find(key) >= 0; }
  // Next slot after position refpos (null = start); -1 when done.
  SQInteger Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
  SQInteger CountUsed() { return _count; }
  void Clear();

  // The node index of key; -1 when missing. Strings (most keys) hash by
  // their stored hash without a call.
  SQ_HOT_INLINE SQInteger Find(const SQObject &key) {
    if (!_nbuckets) return -1;
    const SQInteger hash = sqtype(key) == OT_STRING ? (SQInteger)_string(key)->_hash : sq_hashobj(key);
    const Node *const nodes = _nodes.data();
    const SQObjectType type = sqtype(key);
    const SQUnsignedInteger raw = _rawval(key);
    for (SQInteger i = _buckets[hash & (_nbuckets - 1)]; i >= 0; i = nodes[i].next)
      if (sqtype(nodes[i].key) == type && _rawval(nodes[i].key) == raw) return i;
    return -1;
  }

private:
  void Rehash(SQInteger newnodes);
  sqvector<Node> _nodes;
  SQInteger *_buckets = nullptr;
  SQInteger _nbuckets = 0;
  SQInteger _count = 0;
};
