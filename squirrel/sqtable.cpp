#include "sqtable.h"
#include "sqstate.h"

#include <cmath>

SQInteger sq_hashobj(const SQObject &o) {
  switch (sqtype(o)) {
  case OT_STRING: return (SQInteger)_string(o)->_hash;
  case OT_FLOAT: {
    SQFloat f = _float(o);
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return (SQInteger)(bits * 2654435761u);
  }
  case OT_INTEGER:
  case OT_BOOL: return (SQInteger)((SQUnsignedInteger)_integer(o) * 11400714819323198485ull >> 16);
  default: return (SQInteger)((SQUnsignedInteger)_rawval(o) >> 3);
  }
}

static inline bool keyeq(const SQObject &a, const SQObject &b) {
  return sqtype(a) == sqtype(b) && _rawval(a) == _rawval(b);
}

SQTable *SQTable::Create(SQSharedState *ss, SQInteger nInitialSize) {
  SQTable *t = sq_new<SQTable>();
  t->AddToChain(ss);
  if (nInitialSize > 0) t->Rehash(nInitialSize);
  return t;
}

SQTable::~SQTable() {
  if (_buckets) sq_vm_free(_buckets, sizeof(SQInteger) * _nbuckets);
}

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
  for (SQUnsignedInteger i = 0; i < _nodes.size(); i++) {
    fn(_nodes[i].key, ud);
    fn(_nodes[i].val, ud);
  }
}

void SQTable::Finalize() {
  SetDelegate(nullptr);
  Clear();
}

void SQTable::Rehash(SQInteger want) {
  // squeeze out holes, keeping order
  SQInteger w = 0;
  for (SQUnsignedInteger i = 0; i < _nodes.size(); i++) {
    if (sqtype(_nodes[i].key) == OT_NULL) continue;
    if ((SQUnsignedInteger)w != i) {
      _nodes[w].key = std::move(_nodes[i].key);
      _nodes[w].val = std::move(_nodes[i].val);
    }
    w++;
  }
  _nodes.resize(w);
  SQInteger nb = 4;
  while (nb < want) nb <<= 1;
  if (_buckets) sq_vm_free(_buckets, sizeof(SQInteger) * _nbuckets);
  _nbuckets = nb;
  _buckets = (SQInteger *)sq_vm_malloc(sizeof(SQInteger) * nb);
  for (SQInteger i = 0; i < nb; i++) _buckets[i] = -1;
  _nodes.reserve(nb);
  for (SQInteger i = 0; i < w; i++) {
    SQInteger b = sq_hashobj(_nodes[i].key) & (nb - 1);
    _nodes[i].next = _buckets[b];
    _buckets[b] = i;
  }
}

bool SQTable::Set(const SQObject &key, const SQObjectPtr &val) {
  SQInteger i = Find(key);
  if (i < 0) return false;
  _nodes[i].val = val;
  return true;
}

void SQTable::NewSlot(const SQObject &key, const SQObjectPtr &val) {
  SQInteger i = Find(key);
  if (i >= 0) {
    _nodes[i].val = val;
    return;
  }
  if ((SQInteger)_nodes.size() >= _nbuckets) {
    // key or val may live in a node that the rehash moves
    SQObjectPtr k(key), v(val);
    Rehash((_count + 1) * 2);
    NewSlot(k, v);
    return;
  }
  SQInteger idx = (SQInteger)_nodes.size();
  // geometric growth: a refill after Clear() keeps the buckets and must not
  // copy every node on each insert
  if ((SQUnsignedInteger)idx == _nodes.capacity()) _nodes.reserve(idx ? idx * 2 : 4);
  _nodes.resize(idx + 1);
  Node &n = _nodes[idx];
  n.key = key;
  n.val = val;
  SQInteger b = sq_hashobj(key) & (_nbuckets - 1);
  n.next = _buckets[b];
  _buckets[b] = idx;
  _count++;
}

void SQTable::Remove(const SQObject &key) {
  if (!_nbuckets) return;
  SQInteger b = sq_hashobj(key) & (_nbuckets - 1);
  SQInteger *link = &_buckets[b];
  while (*link >= 0) {
    Node &n = _nodes[*link];
    if (keyeq(n.key, key)) {
      *link = n.next;
      n.next = -1;
      SQObjectPtr k = std::move(n.key), v = std::move(n.val);
      n.key.Null();
      n.val.Null();
      _count--;
      return;
    }
    link = &n.next;
  }
}

SQInteger SQTable::Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
  SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : tointeger(refpos) + 1;
  for (; idx < (SQInteger)_nodes.size(); idx++) {
    Node &n = _nodes[idx];
    if (sqtype(n.key) == OT_NULL) continue;
    outkey = n.key;
    outval = getweakrefs ? (SQObject)n.val : _realval(n.val);
    return idx;
  }
  return -1;
}

void SQTable::Clear() {
  // the table is empty before the old values go, since dropping them may
  // free objects that look at it; the node storage is then kept for a refill
  sqvector<Node> old;
  old.swap(_nodes);
  for (SQInteger i = 0; i < _nbuckets; i++) _buckets[i] = -1;
  _count = 0;
  old.resize(0);
  if (_nodes.capacity() == 0) _nodes.swap(old);
}

SQTable *SQTable::Clone() {
  SQTable *nt = Create(_sharedstate, _count);
  for (SQUnsignedInteger i = 0; i < _nodes.size(); i++) {
    if (sqtype(_nodes[i].key) != OT_NULL) nt->NewSlot(_nodes[i].key, _nodes[i].val);
  }
  nt->SetDelegate(_delegate);
  return nt;
}
