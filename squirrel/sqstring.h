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
  // Concatenations up to this length are looked up before they are allocated.
  static constexpr SQInteger kConcatLookupMax = 256;
  SQString *Find(const SQChar *s, SQInteger len, SQHash h) const;
  // Enters t (text and hash set, no equal string in the table) in its bucket.
  SQString *Link(SQString *t);
  void Resize(SQInteger size);
  SQString **_strings;
  SQUnsignedInteger _numofslots;
  SQUnsignedInteger _slotused;
};

// Every byte counts in the hash: keys that differ anywhere spread over the
// buckets. Long texts go 32 bytes at a time through four independent lanes
// (a multiply each, so the processor overlaps them: building a long string
// piece by piece stays cheap), the rest eight bytes at a time, then a final
// avalanche so the low bits (the bucket index) depend on all of them.
inline uint64_t sq_hashword(uint64_t h, uint64_t w) {
  w *= 0x9E3779B97F4A7C15ull;
  w ^= w >> 29;
  h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// One step of a lane: a bijection of the lane for each word, cheap enough
// that the four lanes run side by side.
inline uint64_t sq_hashlane(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return (h << 31) | (h >> 33);
}

inline SQHash sq_hashstring(const SQChar *s, SQInteger l) {
  uint64_t h = (uint64_t)l * 0x9E3779B97F4A7C15ull ^ 0x2545F4914F6CDD1Dull;
  const unsigned char *p = (const unsigned char *)s;
  SQInteger n = l;
  if (n >= 32) {
    uint64_t a = h, b = h ^ 0x632BE59BD9B4E019ull, c = h + 0x85EBCA77C2B2AE63ull, d = ~h;
    do {
      uint64_t w[4];
      memcpy(w, p, 32);
      a = sq_hashlane(a, w[0]);
      b = sq_hashlane(b, w[1]);
      c = sq_hashlane(c, w[2]);
      d = sq_hashlane(d, w[3]);
      p += 32;
      n -= 32;
    } while (n >= 32);
    h = sq_hashword(sq_hashword(sq_hashword(sq_hashword(h, a), b), c), d);
  }
  while (n >= 8) {
    uint64_t w;
    memcpy(&w, p, 8);
    h = sq_hashword(h, w);
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    memcpy(&w, p, (size_t)n);
    h = sq_hashword(h, w + (uint64_t)n);
  }
  h ^= h >> 32;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 29;
  return (SQHash)h;
}
