// Tables: hash maps that keep insertion order, in one of two forms.
//
// Dense: the keys are consecutive integers made in increasing order (first,
// first + 1, ...), so one array of values is the whole table; value i has
// key first + i. Any other key, or removing a key other than the last, makes
// the table hashed, for good.
//
// Hashed: nodes live in one array in the order they were made; a removed
// node becomes a hole (null key) that iteration skips, and holes are squeezed
// out when the array is full. Buckets chain node indices; there are as many
// buckets as node places. An integer key's bucket is its low bits with the
// bits above folded in, so consecutive keys fall in neighbouring buckets
// (and, made in order, their nodes lie side by side) while keys a stride
// apart still spread.
//
// In both forms an iteration position is the entry's index in insertion
// order, and a dense table turned hashed keeps every position. Both arrays
// hold values as plain type-and-payload pairs and grow in place by
// sq_vm_realloc.
#pragma once
#include "sqobject.h"
#include "sqstring.h"

#include <cstdint>

struct SQTable : public SQDelegable {
  struct Node {
    SQObjectPtr val;
    SQObjectValue key;
    SQObjectType keytype; // OT_NULL: a hole
    uint32_t next;        // the next node of the bucket's chain, or kNone
  };
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  static SQTable *Create(SQSharedState *ss, SQInteger nInitialSize);
  SQTable *Clone();
  ~SQTable() override;
  void Release() override;
  void EnumChildren(SQVisitFn fn, void *ud) override;
  void Finalize() override;
  SQObjectType GetType() override { return OT_TABLE; }

  // The slot's stored value in place (a weak reference stays one); null
  // when the key is missing. Valid until the table next changes. Inline:
  // the VM's global, member and index reads run through it.
  SQ_HOT_INLINE SQObjectPtr *FindValue(const SQObject &key) {
    const SQObjectType type = sqtype(key);
    if (!_buckets) {
      if (type == OT_INTEGER) {
        const SQUnsignedInteger i = (SQUnsignedInteger)_integer(key) - (SQUnsignedInteger)_first;
        if (i < (SQUnsignedInteger)_used) return _dense + i;
      }
      return nullptr;
    }
    const SQUnsignedInteger raw = _rawval(key);
    const SQUnsignedInteger h = type == OT_STRING ? (SQUnsignedInteger)_string(key)->_hash : Hash(type, raw);
    Node *const nodes = _nodes;
    for (uint32_t i = _buckets[h & _mask]; i != kNone; i = nodes[i].next)
      if (nodes[i].keytype == type && nodes[i].key.raw == raw) return &nodes[i].val;
    return nullptr;
  }
  SQ_HOT_INLINE bool Get(const SQObject &key, SQObjectPtr &val) {
    const SQObjectPtr *const s = FindValue(key);
    if (!s) return false;
    val = _realval(*s);
    return true;
  }
  // Sets an existing slot only; false when the key is missing.
  SQ_HOT_INLINE bool Set(const SQObject &key, const SQObjectPtr &val) {
    SQObjectPtr *const s = FindValue(key);
    if (!s) return false;
    *s = val;
    return true;
  }
  // Creates the slot or replaces its value. Inline for the next key of a
  // dense table with room (a table filled by a counting loop).
  SQ_HOT_INLINE void NewSlot(const SQObject &key, const SQObjectPtr &val) {
    if (!_buckets && sqtype(key) == OT_INTEGER && _used > 0 && _used < _cap &&
        (SQUnsignedInteger)_integer(key) - (SQUnsignedInteger)_first == (SQUnsignedInteger)_used) {
      new (&_dense[_used]) SQObjectPtr(val);
      _used++;
      _count++;
      return;
    }
    NewSlotGeneral(key, val);
  }
  void Remove(const SQObject &key);
  bool Exists(const SQObject &key) { return FindValue(key) != nullptr; }
  // Next slot after position refpos (null = start); -1 when done.
  SQInteger Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
  SQInteger CountUsed() { return _count; }
  void Clear();

private:
  // The bucket hash of a key that is not a string (those keep theirs).
  SQ_HOT_INLINE SQUnsignedInteger Hash(SQObjectType type, SQUnsignedInteger raw) const {
    if (type == OT_INTEGER || type == OT_BOOL) return raw ^ ((raw >> _shift) * 0x9E3779B97F4A7C15ull >> 32);
    return HashOther(type, raw);
  }
  static SQUnsignedInteger HashOther(SQObjectType type, SQUnsignedInteger raw);
  SQUnsignedInteger HashOf(const Node &n) const {
    return n.keytype == OT_STRING ? (SQUnsignedInteger)n.key.pString->_hash : Hash(n.keytype, n.key.raw);
  }
  void NewSlotGeneral(const SQObject &key, const SQObjectPtr &val);
  // Appends a node for a key known to be missing, with room for it.
  void AppendNode(const SQObject &key, const SQObjectPtr &val);
  // Hashed form: room for one more node (holes squeezed out, or the array
  // and the buckets doubled).
  void MakeRoom();
  void MakeHashed(SQInteger cap);
  void SetBuckets(SQInteger cap);
  void RelinkBuckets();
  // Empties the table, dropping every entry; keep: the storage stays for a
  // refill (unless dropping an entry gave the table new storage).
  void DropAll(bool keep);

  SQObjectPtr *_dense = nullptr; // dense form: the values
  SQInteger _first = 0;          // dense form: the key of _dense[0]
  Node *_nodes = nullptr;        // hashed form
  uint32_t *_buckets = nullptr;  // hashed form: as many as _cap; null in the dense form
  SQUnsignedInteger _mask = 0;   // _cap - 1
  unsigned _shift = 0;           // log2(_cap)
  SQInteger _used = 0;           // places used in the array (holes included)
  SQInteger _cap = 0;            // places in the array (a power of two)
  SQInteger _count = 0;          // entries
};
