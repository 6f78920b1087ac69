#include "sqtable.h"
#include "sqstate.h"

#include <cstring>

namespace {

constexpr SQInteger kMinCap = 4;
constexpr SQInteger kMaxHint = 4096;

SQInteger PowerOfTwoAtLeast(SQInteger n) {
  SQInteger p = kMinCap;
  while (p < n) p <<= 1;
  return p;
}

unsigned Log2(SQInteger p) {
  unsigned s = 0;
  while (((SQInteger)1 << s) < p) s++;
  return s;
}

// Grows an array of n-byte-per-place values from oldcap to newcap places.
// The values are plain pairs of a type and a payload, so moving their bytes
// moves them.
template <typename T> T *Regrow(T *p, SQInteger oldcap, SQInteger newcap) {
  if (!p) return (T *)sq_vm_malloc(sizeof(T) * newcap);
  return (T *)sq_vm_realloc(p, sizeof(T) * oldcap, sizeof(T) * newcap);
}

// The key of a node as a value (no reference taken).
SQObject KeyOf(const SQTable::Node &n) {
  SQObject o;
  o._type = n.keytype;
  o._unVal = n.key;
  return o;
}

} // namespace

SQUnsignedInteger SQTable::HashOther(SQObjectType type, SQUnsignedInteger raw) {
  // floats by their bits and objects by their address, the high bits of a
  // product so that the low ones (the bucket) depend on all of them
  if (type == OT_FLOAT) return (raw & 0xFFFFFFFFu) * 0x9E3779B97F4A7C15ull >> 32;
  return (raw >> 4) * 0x9E3779B97F4A7C15ull >> 32;
}

SQTable *SQTable::Create(SQSharedState *ss, SQInteger nInitialSize) {
  SQTable *t = sq_new<SQTable>();
  t->AddToChain(ss);
  // a hint (a literal's slot count, read from a compiled stream too): a
  // table past it grows as it fills
  if (nInitialSize > 0) t->MakeHashed(PowerOfTwoAtLeast(nInitialSize < kMaxHint ? nInitialSize : kMaxHint));
  return t;
}

SQTable::~SQTable() { DropAll(false); }

void SQTable::Release() {
  RemoveFromChain();
  sq_delete(this);
}

void SQTable::EnumChildren(SQVisitFn fn, void *ud) {
  if (_delegate) {
    SQObject o;
    o._type = OT_TABLE;
    o._unVal.pTable = _delegate;
    fn(o, ud);
  }
  if (!_buckets) {
    for (SQInteger i = 0; i < _used; i++) fn(_dense[i], ud);
    return;
  }
  for (SQInteger i = 0; i < _used; i++) {
    SQObject k = KeyOf(_nodes[i]);
    fn(k, ud);
    fn(_nodes[i].val, ud);
  }
}

void SQTable::Finalize() {
  SetDelegate(nullptr);
  Clear();
}

void SQTable::SetBuckets(SQInteger cap) {
  if (_buckets) sq_vm_free(_buckets, sizeof(uint32_t) * (_mask + 1));
  _buckets = (uint32_t *)sq_vm_malloc(sizeof(uint32_t) * cap);
  _mask = (SQUnsignedInteger)cap - 1;
  _shift = Log2(cap);
}

void SQTable::RelinkBuckets() {
  memset(_buckets, 0xFF, sizeof(uint32_t) * (_mask + 1));
  for (SQInteger i = 0; i < _used; i++) {
    Node &n = _nodes[i];
    if (n.keytype == OT_NULL) continue;
    uint32_t &b = _buckets[HashOf(n) & _mask];
    n.next = b;
    b = (uint32_t)i;
  }
}

void SQTable::MakeHashed(SQInteger cap) {
  // the dense values become nodes at the same positions
  Node *nodes = (Node *)sq_vm_malloc(sizeof(Node) * cap);
  for (SQInteger i = 0; i < _used; i++) {
    Node &n = nodes[i];
    new (&n.val) SQObjectPtr(std::move(_dense[i]));
    n.key.raw = 0;
    n.key.nInteger = (SQInteger)((SQUnsignedInteger)_first + (SQUnsignedInteger)i);
    n.keytype = OT_INTEGER;
  }
  if (_dense) sq_vm_free(_dense, sizeof(SQObjectPtr) * _cap);
  _dense = nullptr;
  _nodes = nodes;
  _cap = cap;
  SetBuckets(cap);
  RelinkBuckets();
}

void SQTable::MakeRoom() {
  if (_count <= _used - _used / 4) {
    // a quarter or more are holes: squeeze them out, keeping the order
    SQInteger w = 0;
    for (SQInteger i = 0; i < _used; i++) {
      if (_nodes[i].keytype == OT_NULL) continue;
      if (w != i) memcpy((void *)&_nodes[w], (const void *)&_nodes[i], sizeof(Node));
      w++;
    }
    _used = w;
  } else {
    _nodes = Regrow(_nodes, _cap, _cap * 2);
    _cap *= 2;
    SetBuckets(_cap);
  }
  RelinkBuckets();
}

void SQTable::AppendNode(const SQObject &key, const SQObjectPtr &val) {
  Node &n = _nodes[_used];
  new (&n.val) SQObjectPtr(val);
  n.key = key._unVal;
  n.keytype = sqtype(key);
  __AddRef(key);
  const SQUnsignedInteger h = n.keytype == OT_STRING ? (SQUnsignedInteger)_string(key)->_hash : Hash(n.keytype, n.key.raw);
  uint32_t &b = _buckets[h & _mask];
  n.next = b;
  b = (uint32_t)_used;
  _used++;
  _count++;
}

void SQTable::NewSlotGeneral(const SQObject &key, const SQObjectPtr &val) {
  if (SQObjectPtr *s = FindValue(key)) {
    *s = val;
    return;
  }
  if (!_buckets) {
    if (sqtype(key) == OT_INTEGER &&
        (_used == 0 || (SQUnsignedInteger)_integer(key) - (SQUnsignedInteger)_first == (SQUnsignedInteger)_used)) {
      // the next key of a dense table (or the first of an empty one)
      if (_used == _cap) {
        SQObjectPtr v(val); // val may live in the array that moves
        const SQInteger cap = _cap ? _cap * 2 : kMinCap;
        _dense = Regrow(_dense, _cap, cap);
        _cap = cap;
        if (_used == 0) _first = _integer(key);
        new (&_dense[_used]) SQObjectPtr(std::move(v));
      } else {
        if (_used == 0) _first = _integer(key);
        new (&_dense[_used]) SQObjectPtr(val);
      }
      _used++;
      _count++;
      return;
    }
    SQObjectPtr k(key), v(val);
    MakeHashed(PowerOfTwoAtLeast(_used + 1));
    AppendNode(k, v);
    return;
  }
  if (_used == _cap) {
    SQObjectPtr k(key), v(val); // either may live in a node that moves
    MakeRoom();
    AppendNode(k, v);
    return;
  }
  AppendNode(key, val);
}

void SQTable::Remove(const SQObject &key) {
  if (!_buckets) {
    SQObjectPtr *const s = FindValue(key);
    if (!s) return;
    if (s != _dense + _used - 1) {
      MakeHashed(_cap);
      Remove(key);
      return;
    }
    // the last key of a dense table: the table stays dense; the value goes
    // once the table no longer holds it
    SQObjectPtr v = std::move(*s);
    s->~SQObjectPtr();
    _used--;
    _count--;
    return;
  }
  const SQUnsignedInteger raw = _rawval(key);
  const SQObjectType type = sqtype(key);
  const SQUnsignedInteger h = type == OT_STRING ? (SQUnsignedInteger)_string(key)->_hash : Hash(type, raw);
  for (uint32_t *link = &_buckets[h & _mask]; *link != kNone; link = &_nodes[*link].next) {
    Node &n = _nodes[*link];
    if (n.keytype != type || n.key.raw != raw) continue;
    *link = n.next;
    n.next = kNone;
    // the key and value go once the table no longer holds them
    SQObject k = KeyOf(n);
    SQObjectPtr v = std::move(n.val);
    n.keytype = OT_NULL;
    n.key.raw = 0;
    _count--;
    // nothing left: the places are free again (no position to skip)
    if (_count == 0) _used = 0;
    __Release(k._type, k._unVal);
    return;
  }
}

SQInteger SQTable::Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
  SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos) + 1;
  if (idx < 0) return -1;
  if (!_buckets) {
    if (idx >= _used) return -1;
    outkey = (SQInteger)((SQUnsignedInteger)_first + (SQUnsignedInteger)idx);
    outval = getweakrefs ? (SQObject)_dense[idx] : _realval(_dense[idx]);
    return idx;
  }
  for (; idx < _used; idx++) {
    Node &n = _nodes[idx];
    if (n.keytype == OT_NULL) continue;
    outkey = KeyOf(n);
    outval = getweakrefs ? (SQObject)n.val : _realval(n.val);
    return idx;
  }
  return -1;
}

void SQTable::DropAll(bool keep) {
  // the table is empty before the old entries go, since dropping them may
  // free objects that look at it
  SQObjectPtr *const dense = _dense;
  Node *const nodes = _nodes;
  uint32_t *const buckets = _buckets;
  const SQInteger used = _used, cap = _cap;
  const SQUnsignedInteger mask = _mask;
  const unsigned shift = _shift;
  _dense = nullptr;
  _nodes = nullptr;
  _buckets = nullptr;
  _used = _cap = _count = 0;
  _mask = 0;
  _shift = 0;
  if (buckets) {
    for (SQInteger i = 0; i < used; i++) {
      Node &n = nodes[i];
      const SQObject k = KeyOf(n);
      n.keytype = OT_NULL;
      n.val.~SQObjectPtr();
      __Release(k._type, k._unVal);
    }
  } else {
    for (SQInteger i = 0; i < used; i++) dense[i].~SQObjectPtr();
  }
  if (keep && !_dense && !_nodes && !_buckets) {
    // the storage stays for a refill
    _dense = dense;
    _nodes = nodes;
    _buckets = buckets;
    _cap = cap;
    _mask = mask;
    _shift = shift;
    if (buckets) memset(buckets, 0xFF, sizeof(uint32_t) * (mask + 1));
    return;
  }
  if (dense) sq_vm_free(dense, sizeof(SQObjectPtr) * cap);
  if (nodes) sq_vm_free(nodes, sizeof(Node) * cap);
  if (buckets) sq_vm_free(buckets, sizeof(uint32_t) * (mask + 1));
}

void SQTable::Clear() { DropAll(true); }

SQTable *SQTable::Clone() {
  SQTable *nt = Create(_sharedstate, 0);
  if (!_buckets) {
    if (_used) {
      const SQInteger cap = PowerOfTwoAtLeast(_used);
      nt->_dense = (SQObjectPtr *)sq_vm_malloc(sizeof(SQObjectPtr) * cap);
      for (SQInteger i = 0; i < _used; i++) new (&nt->_dense[i]) SQObjectPtr(_dense[i]);
      nt->_cap = cap;
      nt->_used = nt->_count = _used;
      nt->_first = _first;
    }
  } else {
    nt->MakeHashed(PowerOfTwoAtLeast(_count));
    for (SQInteger i = 0; i < _used; i++)
      if (_nodes[i].keytype != OT_NULL) nt->AppendNode(KeyOf(_nodes[i]), _nodes[i].val);
  }
  nt->SetDelegate(_delegate);
  return nt;
}
