/*
 * Gives scripts a class whose instances each hold a heap-allocated SQRex. The constructor compiles
 * the pattern and binds the result to the instance, and a release hook deletes it with the
 * instance. The other methods get it back through the type tag, run it over the subject string and
 * hand positions to the script as offsets into that string. search and capture share one path,
 * searchSubject, and differ in what they build from the match.
 */
#include "squirrel/stdlib/RegexClass.h"

#include <cstdint>
#include <cstring>

#include "sqstdstring.h"
#include "squirrel/stdlib/RexHandle.h"
#include "squirrel/stdlib/Registration.h"


namespace sqstd {

namespace {

// The class's type tag: the address of this object, unique in the process.
const char kRegexpTag = 0;

SQUserPointer regexpTag() { return const_cast<char *>(&kRegexpTag); }

// Null for a receiver without this class's tag. The VM's own error is cleared so that the caller
// can raise "invalid regexp" instead.
SQRex *selfRex(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (sq_gettype(v, 1) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, 1, &p, regexpTag()))) {
    sq_reseterror(v);
    return nullptr;
  }
  return static_cast<SQRex *>(p);
}

SQInteger releaseRex(SQUserPointer p, SQInteger) {
  delete static_cast<SQRex *>(p);
  return 1;
}

SQInteger rexConstructor(HSQUIRRELVM v) {
  const SQChar *pattern = nullptr;
  sq_getstring(v, 2, &pattern);
  SQRex *rex = new SQRex;
  // The explicit length lets a pattern contain NUL bytes.
  if (!rex->regex.compile(std::string_view(pattern, static_cast<size_t>(sq_getsize(v, 2))))) {
    // The error text is static, so it outlives the delete. Nothing is bound to the instance yet,
    // so the release hook cannot free rex a second time.
    const char *err = rex->regex.error();
    delete rex;
    return sq_throwerror(v, err);
  }
  sq_setinstanceup(v, 1, rex);
  sq_setreleasehook(v, 1, releaseRex);
  return 0;
}

// Reads the subject string and the optional start index; false after raising.
bool subject(HSQUIRRELVM v, const SQChar **text, SQInteger *len, SQInteger *start) {
  sq_getstring(v, 2, text);
  *len = sq_getsize(v, 2);
  *start = 0;
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, start);
  // A start equal to the length is allowed and searches an empty range: for "abc", 3 passes and 4
  // raises.
  if (*start < 0 || *start > *len) {
    sq_throwerror(v, "start index out of range");
    return false;
  }
  return true;
}

void pushRange(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
  sq_newtable(v);
  sq_pushinteger(v, begin);
  // The table lies just under the pushed value, and setSlot pops that value, so -2 fits both
  // slots.
  setSlot(v, -2, "begin");
  sq_pushinteger(v, end);
  setSlot(v, -2, "end");
}

// One search of the receiver over the call's subject from its start index.
struct SubjectSearch {
  SQRex *rex;
  const SQChar *text;
  SQInteger start;
  const char *begin;
  const char *end;
};

// SQ_ERROR after raising for a bad receiver or subject, 0 when nothing
// matched, 1 with every field of found set.
SQInteger searchSubject(HSQUIRRELVM v, SubjectSearch &found) {
  found.rex = selfRex(v);
  if (!found.rex) return sq_throwerror(v, "invalid regexp");
  SQInteger len;
  if (!subject(v, &found.text, &len, &found.start)) return SQ_ERROR;
  // The range begins at the start index, so '^' matches there and capture offsets count from
  // there.
  return found.rex->regex.search(found.text + found.start, found.text + len, &found.begin, &found.end) ? 1 : 0;
}

SQInteger rexSearch(HSQUIRRELVM v) {
  SubjectSearch found;
  SQInteger result = searchSubject(v, found);
  if (result != 1) return result;
  pushRange(v, found.begin - found.text, found.end - found.text);
  return 1;
}

SQInteger rexCapture(HSQUIRRELVM v) {
  SubjectSearch found;
  SQInteger result = searchSubject(v, found);
  if (result != 1) return result;
  sq_newarray(v, 0);
  for (int i = 0; i < found.rex->regex.captureCount(); ++i) {
    int64_t cb = -1, ce = -1;
    found.rex->regex.capture(i, &cb, &ce);
    if (cb >= 0) {
      // Offsets are relative to the searched range: with start 3, a capture at 2..4 becomes 5..7
      // in the subject.
      cb += found.start;
      ce += found.start;
    } else {
      cb = ce = 0;  // a group that took no part
    }
    pushRange(v, cb, ce);
    sq_arrayappend(v, -2);
  }
  return 1;
}

SQInteger rexMatch(HSQUIRRELVM v) {
  SQRex *rex = selfRex(v);
  if (!rex) return sq_throwerror(v, "invalid regexp");
  const SQChar *text = nullptr;
  sq_getstring(v, 2, &text);
  sq_pushbool(v, rex->regex.matchAll(text, text + sq_getsize(v, 2)) ? SQTrue : SQFalse);
  return 1;
}

SQInteger rexSubexpcount(HSQUIRRELVM v) {
  SQRex *rex = selfRex(v);
  if (!rex) return sq_throwerror(v, "invalid regexp");
  // Counts the whole match too, so "a(b)(c)" gives 3.
  sq_pushinteger(v, rex->regex.captureCount());
  return 1;
}

SQInteger rexTypeof(HSQUIRRELVM v) {
  sq_pushstring(v, "regexp", -1);
  return 1;
}

// A negative count means at least that many arguments, receiver included, which makes the start
// index optional. The masks guarantee the argument types, so the methods read strings and numbers
// without checking the result.
const SQRegFunction kRegexpMethods[] = {
    {"constructor", rexConstructor, 2, ".s"},
    {"search", rexSearch, -2, "xsn"},
    {"match", rexMatch, 2, "xs"},
    {"capture", rexCapture, -2, "xsn"},
    {"subexpcount", rexSubexpcount, 1, "x"},
    {"_typeof", rexTypeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void registerRegexpClass(HSQUIRRELVM v, SQInteger idx) {
  SQInteger top = sq_gettop(v);
  // Made absolute before the class is pushed, as a negative index would then name another slot.
  if (idx < 0) idx = top + idx + 1;
  sq_newclass(v, SQFalse);
  sq_settypetag(v, -1, regexpTag());
  registerFunctions(v, -1, kRegexpMethods);
  setSlot(v, idx, "regexp");
  sq_settop(v, top);
}

}  // namespace sqstd
