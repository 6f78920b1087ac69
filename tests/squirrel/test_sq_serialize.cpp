// Compiled streams: round trips, and damaged or foreign streams refused.
#include "SqTestVm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Closures are compiled, written to memory and read back, to show that a good stream runs as its
// source does and that a damaged one is refused with the stack left balanced. Compile fills a
// Buffer through WriteBuf, which only appends; ReadBuf consumes it from pos, so a buffer can be
// read once unless pos is reset or a fresh copy is taken.
struct Buffer {
  std::vector<unsigned char> bytes;
  size_t pos = 0;
};

SQInteger WriteBuf(SQUserPointer up, SQUserPointer p, SQInteger n) {
  Buffer *b = (Buffer *)up;
  b->bytes.insert(b->bytes.end(), (unsigned char *)p, (unsigned char *)p + n);
  return n;
}

// At the end of the data it hands over what is left and returns that count: asked for 16 bytes
// with 10 left, it returns 10, then 0.
SQInteger ReadBuf(SQUserPointer up, SQUserPointer p, SQInteger n) {
  Buffer *b = (Buffer *)up;
  SQInteger avail = (SQInteger)(b->bytes.size() - b->pos);
  if (n > avail) n = avail;
  if (n > 0) memcpy(p, b->bytes.data() + b->pos, (size_t)n);
  b->pos += (size_t)n;
  return n;
}

// Leaves the stack as it found it. The checks are EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value.
Buffer Compile(HSQUIRRELVM v, const std::string &src) {
  Buffer b;
  EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "ser", SQTrue)));
  EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, WriteBuf, &b)));
  sq_pop(v, 1);
  return b;
}

// The text is copied before the pop, since the pointer belongs to a string the VM owns. An error
// that is not a string gives "".
std::string LastErrorString(HSQUIRRELVM v) {
  sq_getlasterror(v);
  const SQChar *s = "";
  sq_getstring(v, -1, &s);
  std::string r = s;
  sq_pop(v, 1);
  return r;
}

// Covers classes, generators, try, default parameters and a constant wider than 32 bits. The sum
// is 0 + 1.5 + 3 + 4.5 = 9, and d(1) is 1 + 3 + 0 = 4.
const char *kProgram =
    "class A { x = 1; constructor(v) { x = v; } function get() { return x; } }\n"
    "function gen(n) { for (local i = 0; i < n; i++) yield i * 1.5; }\n"
    "local t = {s = \"text\", n = null, b = true}; local sum = 0.0;\n"
    "foreach (v in gen(4)) sum += v;\n"
    "try { throw \"e\"; } catch (e) { t.caught <- e; }\n"
    "function d(a, b = 3) { return a + b + 0; }\n"
    "print(A(7).get() + \" \" + sum + \" \" + t.s + t.caught + \" \" + d(1) + \" \" + 0x7FFFFFFFFFFF);\n";

} // namespace

TEST(SqSerialize, RoundTripRunsTheSame) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  std::string direct = t.Run(kProgram);
  Buffer b = Compile(v, kProgram);
  ASSERT_GT(b.bytes.size(), 16u);
  EXPECT_EQ(b.bytes[0], 0xFA);
  EXPECT_EQ(b.bytes[1], 0xFA);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, ReadBuf, &b)));
  sq_pushroottable(v);
  t.output().clear();
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
  EXPECT_EQ(t.output(), direct);
  EXPECT_EQ(direct, "7 9 texte 4 140737488355327");
  // sq_call removed its argument but left the closure, which goes here.
  sq_pop(v, 1);
  EXPECT_EQ(sq_gettop(v), 0);
}

TEST(SqSerialize, DamagedStreamsAreRefused) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  Buffer good = Compile(v, kProgram);
  // every truncation fails and pushes nothing
  for (size_t len = 0; len < good.bytes.size(); len++) {
    Buffer b;
    b.bytes.assign(good.bytes.begin(), good.bytes.begin() + (long)len);
    EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, ReadBuf, &b))) << len;
    EXPECT_EQ(sq_gettop(v), 0);
  }
  // single flipped bytes either fail or load a closure that passed every check
  for (size_t i = 0; i < good.bytes.size(); i++) {
    // Flips the lowest bit, the highest bit, then all eight. A closure that still loads is popped
    // without being called.
    for (unsigned char x : {0x01, 0x80, 0xFF}) {
      Buffer b = good;
      b.bytes[i] ^= x;
      if (SQ_SUCCEEDED(sq_readclosure(v, ReadBuf, &b))) sq_pop(v, 1);
      EXPECT_EQ(sq_gettop(v), 0);
    }
  }
}

TEST(SqSerialize, OtherVersionsAndSizesAreRefused) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  Buffer good = Compile(v, "print(1)");
  Buffer b = good;
  b.bytes[6] = 99; // format version
  EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, ReadBuf, &b)));
  EXPECT_EQ(LastErrorString(v), "invalid stream: unsupported format version");
  // Copying again undoes the damage and also returns pos to 0.
  b = good;
  b.bytes[12] = 8; // SQFloat size
  EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, ReadBuf, &b)));
  EXPECT_EQ(LastErrorString(v), "invalid stream: built for other type sizes");
  b = good;
  b.bytes[0] = 0x00;
  EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, ReadBuf, &b)));
  EXPECT_EQ(LastErrorString(v), "invalid stream");
  b.bytes.clear();
  b.pos = 0;
  EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, ReadBuf, &b)));
  EXPECT_EQ(LastErrorString(v), "io error");
  EXPECT_EQ(sq_gettop(v), 0);
}

TEST(SqSerialize, OnlyPlainClosuresAreWritten) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  Buffer b;
  sq_pushinteger(v, 1);
  EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, WriteBuf, &b)));
  sq_pop(v, 1);
  t.Run("local x = 1; f <- function() : (x) { return x; }");
  sq_pushroottable(v);
  sq_pushstring(v, "f", -1);
  sq_get(v, -2);
  // f has a free variable, which a stream cannot carry. The empty buffer checked below shows that
  // both refusals come before the first write.
  EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, WriteBuf, &b)));
  sq_pop(v, 2);
  EXPECT_TRUE(b.bytes.empty());
}
