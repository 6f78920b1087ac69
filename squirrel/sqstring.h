// Interned strings: equal texts share one object, so string keys compare and
// hash by pointer. The text is NUL-terminated after _len bytes.
#pragma once
#include "sqobject.h"

struct SQString : public SQRefCounted {
  SQSharedState *_sharedstate;
  SQString *_next; // chain in the string table bucket
  SQInteger _len;
  SQHash _hash;
  SQChar _val[1];
  static SQString *Create(SQSharedState *ss, const SQChar *s, SQInteger len = -1);
  void Release() override;
  SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
};

class SQStringTable {
public:
  SQStringTable();
  ~SQStringTable();
  SQString *Add(SQSharedState *ss, const SQChar *s, SQInteger len);
  // The string a followed by b, made without an intermediate copy.
  SQString *Concat(SQSharedState *ss, const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb);
  void Remove(SQString *s);

private:
  SQString *Intern(SQString *fresh);
  void Resize(SQInteger size);
  SQString **_strings;
  SQUnsignedInteger _numofslots;
  SQUnsignedInteger _slotused;
};

// Every byte counts in the hash: keys that differ anywhere spread over the
// buckets. Eight bytes at a time, each word mixed by a multiply, then a final
// avalanche so the low bits (the bucket index) depend on all of them.
inline SQHash sq_hashstring(const SQChar *s, SQInteger l) {
  const uint64_t m = 0x9E3779B97F4A7C15ull;
  uint64_t h = (uint64_t)l * m ^ 0x2545F4914F6CDD1Dull;
  const unsigned char *p = (const unsigned char *)s;
  SQInteger n = l;
  while (n >= 8) {
    uint64_t w;
    memcpy(&w, p, 8);
    w *= m;
    w ^= w >> 29;
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    memcpy(&w, p, (size_t)n);
    w = (w + (uint64_t)n) * m;
    w ^= w >> 29;
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
  }
  h ^= h >> 32;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 29;
  return (SQHash)h;
}
