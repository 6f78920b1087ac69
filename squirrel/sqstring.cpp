/*
 * Keeps one shared object per distinct text, in a hash table with chained buckets. Create and
 * Concat look for an equal string first and link a new one only when there is none. The table
 * holds plain pointers without counting them, so a string's Release must take it out of its bucket
 * before its memory goes.
 */
#include "sqstring.h"
#include "sqstate.h"

SQString *SQString::Create(SQSharedState *ss, const SQChar *s, SQInteger len) {
  if (len < 0) len = (SQInteger)strlen(s);
  return ss->_stringtable->Add(ss, s, len);
}

void SQString::Release() {
  _sharedstate->_stringtable->Remove(this);
}

void sq_releasestring(SQString *s) { s->Release(); }

SQInteger SQString::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) {
  SQInteger idx = sqtype(refpos) == OT_NULL ? 0 : _integer(refpos) + 1;
  if (idx < _len) {
    outkey = idx;
    // The cast keeps bytes above 127 positive: 0xE9 comes out as 233.
    outval = (SQInteger)(unsigned char)_val[idx];
    return idx;
  }
  return -1;
}

SQStringTable::SQStringTable() {
  _numofslots = 0;
  _slotused = 0;
  _strings = nullptr;
  Resize(256);
}

SQStringTable::~SQStringTable() {
  // Frees the bucket array only. Strings are freed through Remove, which reads this array, so they
  // must go earlier.
  sq_vm_free(_strings, sizeof(SQString *) * _numofslots);
}

SQString *SQStringTable::Find(const SQChar *s, SQInteger len, SQHash h) const {
  // The mask picks a bucket only because the slot count is a power of two: 256, then doubled.
  for (SQString *st = _strings[h & (_numofslots - 1)]; st; st = st->_next) {
    if (st->_len == len && st->_hash == h && memcmp(s, st->_val, (size_t)len) == 0) return st;
  }
  return nullptr;
}

static SQString *NewString(SQSharedState *ss, SQInteger len) {
  // _val[1] inside the struct already pays for the terminator, so len extra bytes suffice. The
  // caller fills in text and hash.
  SQString *t = new (sq_vm_malloc((SQInteger)(sizeof(SQString) + len))) SQString;
  t->_sharedstate = ss;
  t->_val[len] = 0;
  t->_len = len;
  return t;
}

SQString *SQStringTable::Link(SQString *t) {
  SQUnsignedInteger slot = t->_hash & (_numofslots - 1);
  t->_next = _strings[slot];
  _strings[slot] = t;
  _slotused++;
  // The 257th string in 256 slots doubles the table; t is already linked, so it moves with the
  // rest.
  if (_slotused > _numofslots) Resize(_numofslots * 2);
  return t;
}

SQString *SQStringTable::Add(SQSharedState *ss, const SQChar *s, SQInteger len) {
  SQHash h = sq_hashstring(s, len);
  if (SQString *st = Find(s, len, h)) return st;
  SQString *t = NewString(ss, len);
  memcpy(t->_val, s, (size_t)len);
  t->_hash = h;
  return Link(t);
}

SQString *SQStringTable::Concat(SQSharedState *ss, const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb) {
  SQInteger len = la + lb;
  if (len <= kConcatLookupMax) {
    // short results (keys, names, numbers' texts) often exist already: the
    // text is joined on the stack and looked up before anything is allocated
    SQChar buf[kConcatLookupMax];
    memcpy(buf, a, (size_t)la);
    memcpy(buf + la, b, (size_t)lb);
    return Add(ss, buf, len);
  }
  // a long result is rarely one that exists: it is built in its own block,
  // then looked up, and freed only if it turns out to exist
  SQString *t = NewString(ss, len);
  memcpy(t->_val, a, (size_t)la);
  memcpy(t->_val + la, b, (size_t)lb);
  t->_hash = sq_hashstring(t->_val, len);
  if (SQString *st = Find(t->_val, len, t->_hash)) {
    // t was never linked, so Remove would not find it and would free nothing; it is destroyed
    // directly.
    t->~SQString();
    sq_vm_free(t, (SQInteger)(sizeof(SQString) + len));
    return st;
  }
  return Link(t);
}

void SQStringTable::Resize(SQInteger size) {
  SQString **old = _strings;
  SQUnsignedInteger oldsize = _numofslots;
  _strings = (SQString **)sq_vm_malloc(sizeof(SQString *) * size);
  memset(_strings, 0, sizeof(SQString *) * size);
  _numofslots = size;
  for (SQUnsignedInteger i = 0; i < oldsize; i++) {
    SQString *p = old[i];
    while (p) {
      SQString *next = p->_next;
      // The stored hash is masked with the new size, without rereading the text: hash 300 moves
      // from slot 44 of 256 to slot 300 of 512.
      SQUnsignedInteger slot = p->_hash & (_numofslots - 1);
      p->_next = _strings[slot];
      _strings[slot] = p;
      p = next;
    }
  }
  if (old) sq_vm_free(old, sizeof(SQString *) * oldsize);
}

void SQStringTable::Remove(SQString *bs) {
  SQUnsignedInteger slot = bs->_hash & (_numofslots - 1);
  SQString *prev = nullptr;
  for (SQString *s = _strings[slot]; s; prev = s, s = s->_next) {
    if (s == bs) {
      if (prev) prev->_next = s->_next;
      else _strings[slot] = s->_next;
      _slotused--;
      // Worked out now, since _len cannot be read once the string is destroyed.
      SQInteger size = (SQInteger)(sizeof(SQString) + s->_len);
      // The weak reference may outlive the string, so its target becomes null instead of dangling.
      if (s->_weakref) s->_weakref->_obj._type = OT_NULL;
      s->~SQString();
      sq_vm_free(s, size);
      return;
    }
  }
}
