/*
 * Checks the in-memory byte stream directly from C++, without a script VM. Each test builds a
 * small blob, moves its single read and write position and compares length, position and raw
 * bytes. Failed operations are expected to leave the content intact, and most tests check that
 * next to the result. Number tests go through writeNumber and readNumber, which choose width and
 * kind by a type letter.
 */
#include "squirrel/stdlib/Blob.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Origin = sqstd::Stream::Origin;
using Kind = sqstd::Stream::NumberKind;

TEST(Blob, GrowsWhenWrittenPastTheEnd) {
  sqstd::Blob b(2);
  EXPECT_EQ(b.len(), 2);
  EXPECT_EQ(b.data()[0], 0);
  ASSERT_TRUE(b.seek(1, Origin::Begin));
  // Three bytes from position 1 end at 4, so the length grows from 2 to 4.
  EXPECT_EQ(b.write("xyz", 3), 3);
  EXPECT_EQ(b.len(), 4);
  // The leading byte is zero, so the comparison needs an explicit length.
  EXPECT_EQ(std::memcmp(b.data(), "\0xyz", 4), 0);
  EXPECT_TRUE(b.eos());
  char buf[4];
  EXPECT_EQ(b.read(buf, 4), 0);
}

TEST(Blob, SeekModesAndBounds) {
  sqstd::Blob b(10);
  EXPECT_TRUE(b.seek(4, Origin::Begin));
  EXPECT_TRUE(b.seek(2, Origin::Current));
  EXPECT_EQ(b.tell(), 6);
  EXPECT_TRUE(b.seek(-3, Origin::End));
  EXPECT_EQ(b.tell(), 7);
  EXPECT_TRUE(b.seek(0, Origin::End));
  EXPECT_TRUE(b.eos());
  // The end itself is a valid position, one past it is not; refused seeks leave the position at
  // 10.
  EXPECT_FALSE(b.seek(1, Origin::End));
  EXPECT_FALSE(b.seek(-1, Origin::Begin));
  EXPECT_FALSE(b.seek(-11, Origin::Current));
  EXPECT_EQ(b.tell(), 10);
}

TEST(Blob, ResizeReservesAndCutsButNeverGrowsTheLength) {
  sqstd::Blob b(8);
  b.seek(6, Origin::Begin);
  EXPECT_TRUE(b.resize(4));
  // Cutting the length pulls a position beyond it back to the new end.
  EXPECT_EQ(b.tell(), 4);
  EXPECT_EQ(b.len(), 4);
  EXPECT_TRUE(b.resize(6));
  EXPECT_EQ(b.len(), 4);
  // Writing 3 bytes at 4 reaches 7, past the 6 reserved, so the buffer has to grow again.
  EXPECT_EQ(b.write("xyz", 3), 3);
  EXPECT_EQ(b.len(), 7);
  EXPECT_FALSE(b.resize(-1));
  EXPECT_EQ(sqstd::Blob(-5).len(), 0);
}

TEST(Blob, GrowthPastTheLimitFailsAndKeepsTheBlob) {
  sqstd::Blob b(4);
  EXPECT_FALSE(b.tooBig());
  EXPECT_FALSE(b.resize(sqstd::Blob::kMaxSize + 1));
  EXPECT_TRUE(b.tooBig());
  EXPECT_STREQ(b.lastError(), "blob too big");
  EXPECT_EQ(b.len(), 4);
  b.seek(0, Origin::End);
  char byte = 0;
  // The end position 4 plus kMaxSize exceeds the limit, although the size alone would not.
  EXPECT_EQ(b.write(&byte, sqstd::Blob::kMaxSize), 0);  // refused before the buffer is read
  EXPECT_EQ(b.len(), 4);
  EXPECT_EQ(b.write("ab", 2), 2);
  // A successful write clears the flag set by the refused growth.
  EXPECT_FALSE(b.tooBig());
  EXPECT_TRUE(sqstd::Blob(sqstd::Blob::kMaxSize + 1).tooBig());
}

TEST(Blob, SwapsReverseWholeUnitsOnly) {
  sqstd::Blob b;
  b.write("\x01\x02\x03\x04\x05", 5);
  b.swap2();
  EXPECT_EQ(std::memcmp(b.data(), "\x02\x01\x04\x03\x05", 5), 0);
  // The second swap restores 01 to 05, so swap4 starts from the original order; the odd fifth byte
  // never moves.
  b.swap2();
  b.swap4();
  EXPECT_EQ(std::memcmp(b.data(), "\x04\x03\x02\x01\x05", 5), 0);
}

TEST(Blob, NumbersRoundTripForEveryTypeLetter) {
  // isFloat selects whether in or fin is written, and the kind reported by readNumber selects
  // whether out or fout is compared. For example, 200 through 'c' comes back as 200 - 256 = -56,
  // and 7.9 through 'b' as 7.
  struct Case {
    int type;
    int64_t in;
    double fin;
    bool isFloat;
    int64_t out;
    double fout;
    int size;
  } cases[] = {
      {'l', INT64_MIN + 5, 0, false, INT64_MIN + 5, 0, 8},
      {'i', -70000, 0, false, -70000, 0, 4},
      {'i', 0x1FFFFFFFFLL, 0, false, -1, 0, 4},
      {'s', -2, 0, false, -2, 0, 2},
      {'w', -2, 0, false, 65534, 0, 2},
      {'c', 200, 0, false, -56, 0, 1},
      {'b', 200, 0, false, 200, 0, 1},
      {'b', 0, 7.9, true, 7, 0, 1},
      {'f', 0, 1.5, true, 0, 1.5, 4},
      {'f', 3, 0, false, 0, 3.0, 4},
      {'d', 0, 0.1, true, 0, 0.1, 8},
  };
  for (const Case &c : cases) {
    sqstd::Blob b;
    ASSERT_TRUE(b.writeNumber(c.type, c.in, c.fin, c.isFloat)) << char(c.type);
    EXPECT_EQ(b.len(), c.size) << char(c.type);
    b.seek(0, Origin::Begin);
    int64_t i = 0;
    double f = 0;
    Kind kind;
    ASSERT_TRUE(b.readNumber(c.type, &i, &f, &kind)) << char(c.type);
    if (kind == Kind::Float) {
      EXPECT_DOUBLE_EQ(f, c.fout) << char(c.type);
    } else {
      EXPECT_EQ(i, c.out) << char(c.type);
    }
  }
}

TEST(Blob, BadLettersAndShortReadsFail) {
  sqstd::Blob b(3);
  int64_t i;
  double f;
  Kind kind;
  EXPECT_FALSE(b.writeNumber('z', 1, 0, false));
  EXPECT_FALSE(b.readNumber('q', &i, &f, &kind));
  // Only 3 bytes exist and 'i' needs 4.
  EXPECT_FALSE(b.readNumber('i', &i, &f, &kind));
  // Makes the last read independent of where the short read left the position.
  b.seek(0, Origin::Begin);
  EXPECT_TRUE(b.readNumber('b', &i, &f, &kind));
}

}  // namespace
