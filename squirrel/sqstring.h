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
  void Remove(SQString *s);

private:
  void Resize(SQInteger size);
  SQString **_strings;
  SQUnsignedInteger _numofslots;
  SQUnsignedInteger _slotused;
};

inline SQHash sq_hashstring(const SQChar *s, SQInteger l) {
  SQHash h = 14695981039346656037ull;
  for (SQInteger i = 0; i < l; i++) h = (h ^ (unsigned char)s[i]) * 1099511628211ull;
  return h;
}
