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
// piece by piece stays cheap), the rest eight bytes at a time through one,
// then a final avalanche so the low bits (the bucket index) depend on all of
// them. Each step is one multiply deep: the hash of a short text (a key, a
// number's digits) is a chain of a few multiplies, not of a few mixes.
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

// The last n (1 to 7) bytes of a text of l bytes, at p, as the low bytes of
// a word, read in at most two loads inside the text: a copy of a variable
// length would go through memory byte by byte, and the word read back from
// there would wait for every one of those stores.
inline uint64_t sq_hashtail(const unsigned char *p, SQInteger n, SQInteger l) {
  auto load = [](const unsigned char *q, size_t size) {
    uint64_t w = 0;
    memcpy(&w, q, size);
    return w;
  };
  if (l >= 8) return load(p + n - 8, 8) >> (8 * (8 - n)); // the text's last eight bytes
  if (n >= 4) return load(p, 4) | load(p + n - 4, 4) << (8 * (n - 4));
  if (n >= 2) return load(p, 2) | load(p + n - 2, 2) << (8 * (n - 2));
  return p[0];
}

inline SQHash sq_hashstring(const SQChar *s, SQInteger l) {
  uint64_t h = (uint64_t)l * 0x9E3779B97F4A7C15ull ^ 0x2545F4914F6CDD1Dull;
  const unsigned char *p = (const unsigned char *)s;
  SQInteger n = l;
  if (n >= 32) {
    uint64_t a = h, b = h ^ 0x632BE59BD9B4E019ull, c = h + 0x85EBCA77C2B2AE63ull, d = ~h;
    do {
      // four word loads (one wide copy would go through the stack)
      uint64_t w0, w1, w2, w3;
      memcpy(&w0, p, 8);
      memcpy(&w1, p + 8, 8);
      memcpy(&w2, p + 16, 8);
      memcpy(&w3, p + 24, 8);
      a = sq_hashlane(a, w0);
      b = sq_hashlane(b, w1);
      c = sq_hashlane(c, w2);
      d = sq_hashlane(d, w3);
      p += 32;
      n -= 32;
    } while (n >= 32);
    // the lanes joined in one mix (rotated apart, so equal lanes do not cancel)
    h = sq_hashword(h, (a ^ ((b << 17) | (b >> 47))) + (c ^ ((d << 41) | (d >> 23))));
  }
  while (n >= 8) {
    uint64_t w;
    memcpy(&w, p, 8);
    h = sq_hashlane(h, w);
    p += 8;
    n -= 8;
  }
  if (n > 0) h = sq_hashlane(h, sq_hashtail(p, n, l) + (uint64_t)n);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return (SQHash)h;
}
