// The blob library: the class "blob" (a Blob bound to a std_stream-derived
// instance) and the byte-order helpers.
#include <cstdint>
#include <cstring>

#include "sqstdblob.h"
#include "sqstdio.h"
#include "squirrel/stdlib/Blob.h"
#include "squirrel/stdlib/Registration.h"
#include "squirrel/stdlib/StreamClass.h"

namespace sqstd {

namespace {

// Registry key shared by sqstd_register_bloblib, which passes it on, and sqstd_createblob, which
// looks the class up by it.
constexpr const SQChar *kBlobClass = "std_blob";

SQUserPointer blobTag() { return reinterpret_cast<SQUserPointer>(static_cast<uintptr_t>(SQSTD_BLOB_TYPE_TAG)); }

Blob *blobAt(HSQUIRRELVM v, SQInteger idx) {
  SQUserPointer p = nullptr;
  if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, idx, &p, blobTag()))) {
    // A wrong type tag leaves an error set in the VM; it is cleared so that null is the only
    // signal and each caller picks its own report.
    sq_reseterror(v);
    return nullptr;
  }
  // The stored pointer is read back as a Stream first and then downcast, so the result stays right
  // even if the Stream base is not at the start of Blob.
  return static_cast<Blob *>(static_cast<Stream *>(p));
}

SQInteger invalidBlob(HSQUIRRELVM v) { return sq_throwerror(v, "invalid blob"); }

SQInteger blobConstructor(HSQUIRRELVM v) {
  SQInteger size = 0;
  // Slot 1 is the instance, so a top of 1 means no size was given and the blob starts empty.
  if (sq_gettop(v) > 1) sq_getinteger(v, 2, &size);
  if (size < 0) return sq_throwerror(v, "cannot create blob with negative size");
  Blob *b = new Blob(size);
  if (b->tooBig()) {
    // Nothing else holds the blob until bindStream, so it has to be deleted here.
    delete b;
    return sq_throwerror(v, "blob too big");
  }
  bindStream(v, 1, b);
  return 0;
}

SQInteger blobResize(HSQUIRRELVM v) {
  Blob *b = blobAt(v, 1);
  if (!b) return invalidBlob(v);
  SQInteger size = 0;
  sq_getinteger(v, 2, &size);
  if (!b->resize(size)) return sq_throwerror(v, b->tooBig() ? "blob too big" : "resize failed");
  return 0;
}

SQInteger blobSwap2(HSQUIRRELVM v) {
  Blob *b = blobAt(v, 1);
  if (!b) return invalidBlob(v);
  b->swap2();
  return 0;
}

SQInteger blobSwap4(HSQUIRRELVM v) {
  Blob *b = blobAt(v, 1);
  if (!b) return invalidBlob(v);
  b->swap4();
  return 0;
}

SQInteger blobSet(HSQUIRRELVM v) {
  Blob *b = blobAt(v, 1);
  if (!b) return invalidBlob(v);
  SQInteger idx = 0, value = 0;
  sq_getinteger(v, 2, &idx);
  sq_getinteger(v, 3, &value);
  // The bound is the length, not the reserve: bytes gained only through resize cannot be indexed
  // until a write reaches them.
  if (idx < 0 || idx >= b->size()) return sq_throwerror(v, "index out of range");
  // Keeps the low 8 bits: 300 is stored as 44 and -1 as 255.
  b->data()[idx] = static_cast<unsigned char>(value);
  sq_push(v, 3);
  return 1;
}

SQInteger blobGet(HSQUIRRELVM v) {
  Blob *b = blobAt(v, 1);
  if (!b) return invalidBlob(v);
  // The "x." mask lets a key of any type through, so non-numbers are turned away here.
  if (!(sq_gettype(v, 2) & SQOBJECT_NUMERIC)) return sq_throwerror(v, "the index doesn't exist");
  SQInteger idx = 0;  // a float index truncates
  sq_getinteger(v, 2, &idx);
  if (idx < 0 || idx >= b->size()) return sq_throwerror(v, "index out of range");
  sq_pushinteger(v, b->data()[idx]);
  return 1;
}

// Steps a foreach: null asks for the first index, an index asks for the one after it, and a null
// result ends the loop. For length 2 the answers run 0, 1, null; an empty blob gives null at once.
SQInteger blobNexti(HSQUIRRELVM v) {
  Blob *b = blobAt(v, 1);
  if (!b) return invalidBlob(v);
  SQInteger next = 0;
  if (sq_gettype(v, 2) != OT_NULL) {
    if (SQ_FAILED(sq_getinteger(v, 2, &next))) return sq_throwerror(v, "internal error (_nexti) wrong argument type");
    ++next;
  }
  if (next >= b->size()) {
    sq_pushnull(v);
  } else {
    sq_pushinteger(v, next);
  }
  return 1;
}

SQInteger blobTypeof(HSQUIRRELVM v) {
  sq_pushstring(v, "blob", -1);
  return 1;
}

// Runs on the new instance in slot 1 with the original in slot 2, and gives the clone storage of
// its own, with the same position and reserve.
SQInteger blobCloned(HSQUIRRELVM v) {
  Blob *original = blobAt(v, 2);
  if (!original) return invalidBlob(v);
  Blob *copy = new Blob(*original);
  if (copy->tooBig()) {
    delete copy;
    return sq_throwerror(v, "blob too big");
  }
  bindStream(v, 1, copy);
  return 0;
}

// Counts include the instance in slot 1; -1 means at least one, which makes the constructor's size
// optional. In the masks x is an instance, n an integer or float, and a dot anything.
const SQRegFunction kBlobMethods[] = {
    {"constructor", blobConstructor, -1, "xn"},
    {"resize", blobResize, 2, "xn"},
    {"swap2", blobSwap2, 1, "x"},
    {"swap4", blobSwap4, 1, "x"},
    {"_set", blobSet, 3, "xnn"},
    {"_get", blobGet, 2, "x."},
    {"_typeof", blobTypeof, 1, "x"},
    {"_nexti", blobNexti, 2, "x."},
    {"_cloned", blobCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

// Reinterprets the bits instead of converting the value: with 32-bit IEEE floats 1.0 gives
// 1065353216. The result is signed, so negative floats give negative integers.
SQInteger castf2i(HSQUIRRELVM v) {
  SQFloat f = 0;
  sq_getfloat(v, 2, &f);
  int32_t i;
  std::memcpy(&i, &f, sizeof i);
  sq_pushinteger(v, i);
  return 1;
}

SQInteger casti2f(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  // Only the low 32 bits of the integer take part.
  int32_t i = static_cast<int32_t>(n);
  float f;
  std::memcpy(&f, &i, sizeof f);
  sq_pushfloat(v, f);
  return 1;
}

SQInteger swap2(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  uint16_t u = static_cast<uint16_t>(n);
  // The shift is done in int, so the outer cast is needed to drop bits above 15: 0x1234 becomes
  // 0x3412.
  u = static_cast<uint16_t>((u << 8) | (u >> 8));
  sq_pushinteger(v, u);  // the 16 bits swapped, nothing above them
  return 1;
}

SQInteger swap4(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  uint32_t u = static_cast<uint32_t>(n);
  u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
  sq_pushinteger(v, u);  // unsigned: swap4(0x80) is 2147483648
  return 1;
}

SQInteger swapfloat(HSQUIRRELVM v) {
  SQFloat f = 0;
  sq_getfloat(v, 2, &f);
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
  std::memcpy(&f, &u, sizeof f);
  sq_pushfloat(v, f);
  return 1;
}

const SQRegFunction kBlobGlobals[] = {
    {"castf2i", castf2i, 2, ".n"},
    {"casti2f", casti2f, 2, ".n"},
    {"swap2", swap2, 2, ".n"},
    {"swap4", swap4, 2, ".n"},
    {"swapfloat", swapfloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

}  // namespace sqstd

// On success the new instance is left on top of the stack and its bytes are returned. The pointer
// holds only while that instance lives and its storage does not move, which a growing write or
// resize may cause.
extern "C" SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
  if (size < 0) return nullptr;
  SQInteger top = sq_gettop(v);
  if (!sqstd::getRegistryValue(v, sqstd::kBlobClass)) return nullptr;
  sq_pushroottable(v);
  sq_pushinteger(v, size);
  // Calling the class runs blobConstructor, with the root table as the call's environment, so a
  // size too large fails here.
  if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) {
    sq_settop(v, top);
    return nullptr;
  }
  // sq_call pops the arguments but leaves the class under the result; removing it leaves just the
  // instance.
  sq_remove(v, -2);
  sqstd::Blob *b = sqstd::blobAt(v, -1);
  if (!b) {
    sq_settop(v, top);
    return nullptr;
  }
  return b->data();
}

extern "C" SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr) {
  sqstd::Blob *b = sqstd::blobAt(v, idx);
  if (!b) return sq_throwerror(v, "invalid blob");
  *ptr = b->data();
  return SQ_OK;
}

extern "C" SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
  sqstd::Blob *b = sqstd::blobAt(v, idx);
  // -1 marks a value that is not a blob, since 0 is a valid length; unlike sqstd_getblob, no error
  // is raised.
  return b ? b->size() : -1;
}

extern "C" SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
  // The tag must be the one blobAt checks, or the methods would reject their own instances.
  return sqstd_declarestream(v, "blob", sqstd::blobTag(), sqstd::kBlobClass, sqstd::kBlobMethods,
                             sqstd::kBlobGlobals);
}
