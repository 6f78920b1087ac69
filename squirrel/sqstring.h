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

// Long texts hash a sample of at most about 32 characters, so building long
// strings stays linear in their length.
inline SQHash sq_hashstring(const SQChar *s, SQInteger l) {
  SQHash h = (SQHash)l;
  SQInteger step = (l >> 5) + 1;
  for (SQInteger l1 = l; l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + (unsigned char)s[l1 - 1]);
  return h;
}
