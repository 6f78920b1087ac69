/*
 * Implements the script side of byte streams: a base class, kept in the registry, whose native
 * methods fetch the Stream bound to the receiver and raise a script error when there is none.
 * bindStream ties a Stream to an instance and installs the hook that deletes it.
 * sqstd_declarestream derives further classes from the base, so their instances inherit these
 * methods and pass the tag check in streamAt. The base has to exist before a class can derive from
 * it, so it is created on demand first.
 */
#include "squirrel/stdlib/StreamClass.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sqstdblob.h"
#include "sqstdio.h"
#include "squirrel/stdlib/Registration.h"

namespace sqstd {

namespace {

constexpr const SQChar *kStreamClass = "std_stream";

SQUserPointer tag(uintptr_t t) { return reinterpret_cast<SQUserPointer>(t); }

Stream *selfStream(HSQUIRRELVM v) { return streamAt(v, 1); }

SQInteger invalidStream(HSQUIRRELVM v) { return sq_throwerror(v, "invalid stream"); }

// Returns a blob with up to the requested number of bytes; fewer are returned when the stream ends
// early, and having none at all is an error.
SQInteger streamReadblob(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  SQInteger size = 0;
  sq_getinteger(v, 2, &size);
  if (size < 0) return sq_throwerror(v, "invalid size");
  std::vector<unsigned char> bytes;
  // Read in bounded pieces so a huge size cannot allocate before data exists.
  unsigned char chunk[4096];
  while (static_cast<SQInteger>(bytes.size()) < size) {
    // The last piece is cut to what remains: 10000 bytes are read as 4096, 4096 and 1808.
    SQInteger want = std::min<SQInteger>(static_cast<SQInteger>(sizeof chunk), size - static_cast<SQInteger>(bytes.size()));
    int64_t got = s->read(chunk, want);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short piece is taken as the end, which saves another read.
    if (got < want) break;
  }
  if (bytes.empty()) return sq_throwerror(v, "no data left to read");
  // Created only now, when the final size is known. The call leaves the blob on the stack as the
  // return value, and its memory is filled afterwards.
  SQUserPointer data = sqstd_createblob(v, static_cast<SQInteger>(bytes.size()));
  if (!data) return sq_throwerror(v, "the blob library is not registered");
  std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char *>(data));
  return 1;
}

SQInteger streamReadn(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  SQInteger type = 0;
  sq_getinteger(v, 2, &type);
  int size = 0;
  // Checked here as well because readNumber returns false both for a bad letter and for a short
  // read, and the script should get different errors.
  if (Stream::numberKind(static_cast<int>(type), &size) == Stream::NumberKind::Invalid)
    return sq_throwerror(v, "invalid format");
  int64_t integer = 0;
  double real = 0;
  Stream::NumberKind kind;
  if (!s->readNumber(static_cast<int>(type), &integer, &real, &kind)) return sq_throwerror(v, "io error");
  if (kind == Stream::NumberKind::Float) {
    // SQFloat may be narrower than double, depending on the build, so a 'd' value can lose
    // precision here.
    sq_pushfloat(v, static_cast<SQFloat>(real));
  } else {
    sq_pushinteger(v, integer);
  }
  return 1;
}

SQInteger streamWriten(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  SQInteger type = 0;
  // The script passes the value first and the letter second, hence index 3.
  sq_getinteger(v, 3, &type);
  int size = 0;
  if (Stream::numberKind(static_cast<int>(type), &size) == Stream::NumberKind::Invalid)
    return sq_throwerror(v, "invalid format");
  // The value is fetched in its own kind, and writeNumber converts it if the letter asks for the
  // other. This keeps large integers from passing through a float.
  bool isFloat = sq_gettype(v, 2) == OT_FLOAT;
  SQInteger integer = 0;
  SQFloat real = 0;
  if (isFloat) {
    sq_getfloat(v, 2, &real);
  } else {
    sq_getinteger(v, 2, &integer);
  }
  if (!s->writeNumber(static_cast<int>(type), integer, real, isFloat))
    return sq_throwerror(v, s->lastError() ? s->lastError() : "io error");
  return 0;
}

SQInteger streamWriteblob(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  SQUserPointer data = nullptr;
  if (SQ_FAILED(sqstd_getblob(v, 2, &data))) return sq_throwerror(v, "invalid parameter");
  SQInteger size = sqstd_getblobsize(v, 2);
  // An empty blob skips the write and returns 0. The stream's own reason, if it has one, takes the
  // place of the general text.
  if (size > 0 && s->write(data, size) != size) return sq_throwerror(v, s->lastError() ? s->lastError() : "io error");
  sq_pushinteger(v, size);  // the bytes written
  return 1;
}

SQInteger streamSeek(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  SQInteger offset = 0;
  sq_getinteger(v, 2, &offset);
  Stream::Origin origin = Stream::Origin::Begin;
  if (sq_gettop(v) > 2) {
    SQInteger o = 0;
    sq_getinteger(v, 3, &o);
    // The origin arrives as a character code, such as 'e' for the end; without the argument the
    // offset counts from the beginning.
    switch (o) {
      case 'b': origin = Stream::Origin::Begin; break;
      case 'c': origin = Stream::Origin::Current; break;
      case 'e': origin = Stream::Origin::End; break;
      default: return sq_throwerror(v, "invalid origin");
    }
  }
  // 0, or -1 for a target outside the stream (the position stays)
  sq_pushinteger(v, s->seek(offset, origin) ? 0 : -1);
  return 1;
}

SQInteger streamTell(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  sq_pushinteger(v, s->tell());
  return 1;
}

SQInteger streamLen(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  sq_pushinteger(v, s->len());
  return 1;
}

SQInteger streamEos(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  // Returning no value gives the script null, so the result is 1 or null rather than a bool. flush
  // reports the same way.
  if (!s->eos()) return 0;
  sq_pushinteger(v, 1);
  return 1;
}

SQInteger streamFlush(HSQUIRRELVM v) {
  Stream *s = selfStream(v);
  if (!s) return invalidStream(v);
  if (!s->flush()) return 0;
  sq_pushinteger(v, 1);
  return 1;
}

// A count of -2 makes the origin of seek optional. The masks let numbers through as integer or
// float, and sq_getinteger converts the latter.
const SQRegFunction kStreamMethods[] = {
    {"readblob", streamReadblob, 2, "xn"},
    {"readn", streamReadn, 2, "xn"},
    {"writeblob", streamWriteblob, 2, "xx"},
    {"writen", streamWriten, 3, "xnn"},
    {"seek", streamSeek, -2, "xnn"},
    {"tell", streamTell, 1, "x"},
    {"len", streamLen, 1, "x"},
    {"eos", streamEos, 1, "x"},
    {"flush", streamFlush, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Release hook set by bindStream. The virtual destructor makes deleting through the base type run
// the derived stream's cleanup.
SQInteger releaseStream(SQUserPointer p, SQInteger) {
  delete static_cast<Stream *>(p);
  return 1;
}

// Creates the base class once per VM; further calls find it in the registry and change nothing.
void ensureStreamClass(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  if (getRegistryValue(v, kStreamClass)) {
    sq_settop(v, top);
    return;
  }
  sq_pushregistrytable(v);
  sq_pushstring(v, kStreamClass, -1);
  sq_newclass(v, SQFalse);
  sq_settypetag(v, -1, tag(SQSTD_STREAM_TYPE_TAG));
  registerFunctions(v, -1, kStreamMethods);
  // The stack holds registry table, name and class, so the table is at -3.
  sq_newslot(v, -3, SQFalse);
  sq_settop(v, top);
}

// The VM compares the tag with the instance's class and its bases, so instances of derived classes
// are accepted although they carry a tag of their own. On a mismatch the VM's error is cleared and
// the caller decides what to raise.
Stream *streamAt(HSQUIRRELVM v, SQInteger idx) {
  SQUserPointer p = nullptr;
  if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, idx, &p, tag(SQSTD_STREAM_TYPE_TAG)))) {
    sq_reseterror(v);
    return nullptr;
  }
  return static_cast<Stream *>(p);
}

// The instance takes ownership of stream. The pointer is stored as a Stream *, exactly the type
// streamAt and releaseStream cast it back to; storing another class's pointer directly could give
// a wrong address.
void bindStream(HSQUIRRELVM v, SQInteger idx, Stream *stream) {
  sq_setinstanceup(v, idx, stream);
  sq_setreleasehook(v, idx, releaseStream);
}

}  // namespace sqstd

// Expects the target table on top of the stack and leaves it there. The class is built once and
// kept in the registry under reg_name; a later call with that name reuses it and ignores typetag
// and methods.
extern "C" SQRESULT sqstd_declarestream(HSQUIRRELVM v, const SQChar *name, SQUserPointer typetag,
                                        const SQChar *reg_name, const SQRegFunction *methods,
                                        const SQRegFunction *globals) {
  SQInteger top = sq_gettop(v);
  if (top < 1 || sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, "table expected");
  sqstd::ensureStreamClass(v);
  if (!sqstd::getRegistryValue(v, reg_name)) {
    sq_pushregistrytable(v);
    sq_pushstring(v, reg_name, -1);
    // Pushes the base class, which sq_newclass pops and derives from.
    sqstd::getRegistryValue(v, sqstd::kStreamClass);
    if (SQ_FAILED(sq_newclass(v, SQTrue))) {
      sq_settop(v, top);
      return SQ_ERROR;
    }
    sq_settypetag(v, -1, typetag);
    sqstd::registerFunctions(v, -1, methods);
    sq_newslot(v, -3, SQFalse);
    sq_settop(v, top);
    // Fetches the new class back, so that on both paths it is on top for setSlot.
    sqstd::getRegistryValue(v, reg_name);
  }
  sqstd::setSlot(v, top, name);
  sq_settop(v, top);
  // The globals go into the caller's table beside the class; a null list is skipped.
  sqstd::registerFunctions(v, top, globals);
  sq_settop(v, top);
  return SQ_OK;
}
