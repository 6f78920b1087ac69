// The byte layout of binary script values, in both directions, and the
// reading of damaged or hostile streams.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ScriptValueTestVm.h"
#include "script/ReadScriptValueFromMemory.h"

namespace
{
// Pins the byte layout by comparing written values with literal hex and reading the same hex back
// into the VM. A stream that starts with these four bytes is read as version 2, with two-byte
// kinds; any other start is read as version 1, with four-byte masks. Tables of cases drive most
// tests: golden bytes for both directions, old streams and damaged ones. The rest push the limits
// of length, nesting and truncation, and the stack height is checked around each read through the
// fixture.
const Bytes kMagic = Hex("0d f0 ad ba");

Bytes Cat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes Repeat(const Bytes& part, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class ScriptValueFormatTest : public ::testing::Test
{
protected:
    // Reads bytes from a heap block of exactly their size, so that a read
    // past the end shows under the address sanitizer. On success the value
    // is left on the stack; the stack height is checked either way.
    bool Read(const Bytes& bytes)
    {
        SQInteger top = sq_gettop(vm.vm());
        std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
        // An empty vector may give a null data pointer, which memcpy must not be handed even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(block.get(), bytes.data(), bytes.size());
        bool ok = ReadScriptValueFromMemory(vm.vm(), block.get(), bytes.size());
        EXPECT_EQ(sq_gettop(vm.vm()), top + (ok ? 1 : 0));
        return ok;
    }

    // Leaves the stack as it was in both outcomes, unlike Read, whose caller has to pop the value
    // after a success.
    bool ReadEquals(const Bytes& bytes, const std::string& expected)
    {
        if (!Read(bytes))
            return false;
        bool equal = vm.TopEquals(expected);
        sq_poptop(vm.vm());
        return equal;
    }

    CScriptValueTestVm vm;
};

// One row can test writing, reading or both. A null in written marks bytes the reader accepts but
// the writer is not expected to produce; a null in readBack marks bytes that are only checked as
// output.
struct GoldenCase
{
    const char* name;
    const char* written;  // expression written, null: reading only
    const char* bytes;    // the element, without the magic
    const char* readBack; // expected after reading, null: writing only
};

// A function called on the spot, so each evaluation builds a fresh instance: one to be written,
// another to compare the result with.
const char* kPairExpr = "(function() { local p = Pair(); p.a = 7; p.b = \"hi\"; return p; })()";
const char* kSerializeExpr = "(function() { local w = WithSerialize(); w.v = 3; return w; })()";

// An element is a two-byte kind and its payload, low bytes first. Float 1.5 is 0x3fc00000, hence
// 00 00 c0 3f. 0x100000005 keeps its low 32 bits and comes back as 5. Counts are signed, so ff ff
// ff ff is -1 and gives an empty table. An instance holds its class name, then either key and
// value pairs closed by a null key (00 00) or the single value its Serialize returned.
const GoldenCase kGolden[] = {
    {"null", "null", "00 00", "null"},
    {"integer", "7", "01 00 07 00 00 00", "7"},
    {"negative", "-2", "01 00 fe ff ff ff", "-2"},
    {"minus one", "-1", "01 00 ff ff ff ff", "-1"},
    {"beyond 32 bits is cut", "0x100000005", "01 00 05 00 00 00", "5"},
    {"float", "1.5", "02 00 00 00 c0 3f", "1.5"},
    {"true", "true", "03 00 01", "true"},
    {"false", "false", "03 00 00", "false"},
    {"any non-zero byte is true", nullptr, "03 00 07", "true"},
    {"string", "\"abc\"", "04 00 03 00 00 00 'abc'", "\"abc\""},
    {"empty string", "\"\"", "04 00 00 00 00 00", "\"\""},
    {"empty table", "{}", "05 00 00 00 00 00", "{}"},
    {"table in insertion order", "{ b = 2, a = true }",
     "05 00 02 00 00 00 04 00 01 00 00 00 'b' 01 00 02 00 00 00"
     " 04 00 01 00 00 00 'a' 03 00 01",
     "{ a = true, b = 2 }"},
    {"table count below zero", nullptr, "05 00 ff ff ff ff", "{}"},
    {"array of nulls", "[null, null, null]", "06 00 03 00 00 00 00 00 00 00 00 00",
     "[null, null, null]"},
    {"array count below zero", nullptr, "06 00 00 00 00 80", "[]"},
    {"nested containers", "[[1], {}]",
     "06 00 02 00 00 00 06 00 01 00 00 00 01 00 01 00 00 00 05 00 00 00 00 00", "[[1], {}]"},
    {"integer keys", "{ [3] = \"x\" }", "05 00 01 00 00 00 01 00 03 00 00 00 04 00 01 00 00 00 'x'",
     "{ [3] = \"x\" }"},
    {"instance member body", kPairExpr,
     "0f 00 04 00 04 00 00 00 'Pair' 04 00 01 00 00 00 'a' 01 00 07 00 00 00"
     " 04 00 01 00 00 00 'b' 04 00 02 00 00 00 'hi' 00 00",
     kPairExpr},
    {"instance Serialize body", kSerializeExpr,
     "0f 00 04 00 0d 00 00 00 'WithSerialize' 05 00 02 00 00 00"
     " 04 00 01 00 00 00 'v' 01 00 03 00 00 00 04 00 03 00 00 00 'tag' 04 00 01 00 00 00 's'",
     kSerializeExpr},
    {"instance of a native class", "NativeLike()", "0f 00 04 00 0a 00 00 00 'NativeLike'", nullptr},
};

TEST_F(ScriptValueFormatTest, GoldenBytesBothWays)
{
    for (const GoldenCase& c : kGolden)
    {
        SCOPED_TRACE(c.name);
        Bytes expected = Hex(c.bytes);
        if (c.written)
        {
            bool result = false;
            // Write gives the bare element, so it is compared without the magic, which is added
            // only for reading.
            EXPECT_EQ(ToHex(vm.Write(c.written, &result)), ToHex(expected));
            EXPECT_TRUE(result);
        }
        if (c.readBack)
        {
            EXPECT_TRUE(ReadEquals(Cat(kMagic, expected), c.readBack));
        }
    }
}

TEST_F(ScriptValueFormatTest, StringIsWrittenUpToItsFirstZeroByte)
{
    HSQUIRRELVM v = vm.vm();
    // The length of 5 covers both halves and the zero between them. The writer stops at the zero,
    // so the stored length is 2 and "cd" is lost.
    sq_pushstring(v, "ab\0cd", 5);
    // Write takes an expression, and a global name is a way to hand it a value that was pushed
    // from C++.
    vm.StoreTop("zeroed");
    sq_poptop(v);
    EXPECT_EQ(ToHex(vm.Write("zeroed")), ToHex(Hex("04 00 02 00 00 00 'ab'")));
}

TEST_F(ScriptValueFormatTest, LongStringsReadWhole)
{
    for (size_t length : {127u, 128u, 5000u})
    {
        std::string text(length, 'q');
        // A different last character makes a string that is cut or shifted near its end compare
        // unequal.
        text[length - 1] = 'z';
        uint32_t n = uint32_t(length);
        Bytes bytes = Cat(kMagic, Hex("04 00"));
        // Copies the number as it lies in memory. On a little-endian machine 5000 gives 88 13 00
        // 00, the order the format uses.
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
        bytes.insert(bytes.end(), text.begin(), text.end());
        EXPECT_TRUE(ReadEquals(bytes, "\"" + text + "\"")) << length;
    }
}

struct VersionOneCase
{
    const char* name;
    const char* bytes;
    const char* value; // null: the read fails
};

// A mask has the bit of its kind set: 1 is kind 0 (null), 2 kind 1 (integer), 4 kind 2 (float), up
// to 0x40 for kind 6 (array). Mask 6 is binary 110, so its lowest set bit is 1 and it reads as an
// integer. 00 00 02 00 is 0x20000, bit 17, one past the last kind, and mask 0 has no kind. The
// last row counts two items but holds one full mask and half of another.
const VersionOneCase kVersionOne[] = {
    {"float mask 4", "04 00 00 00 00 00 c0 3f", "1.5"},
    {"mask 6 counts its lowest bit", "06 00 00 00 07 00 00 00", "7"},
    {"null mask 1", "01 00 00 00", "null"},
    {"table of masks", "20 00 00 00 01 00 00 00 10 00 00 00 01 00 00 00 'a' 02 00 00 00 05 00 00 00",
     "{ a = 5 }"},
    {"array of two", "40 00 00 00 02 00 00 00 08 00 00 00 01 08 00 00 00 00", "[true, false]"},
    {"mask 0", "00 00 00 00", nullptr},
    {"mask above the last kind", "00 00 02 00", nullptr},
    {"empty input", "", nullptr},
    {"two bytes", "01 00", nullptr},
    {"three bytes", "0d f0 ad", nullptr},
    {"count the rest cannot hold", "40 00 00 00 02 00 00 00 01 00 00 00 01 00", nullptr},
};

TEST_F(ScriptValueFormatTest, VersionOneHasMaskTags)
{
    for (const VersionOneCase& c : kVersionOne)
    {
        SCOPED_TRACE(c.name);
        if (c.value)
            EXPECT_TRUE(ReadEquals(Hex(c.bytes), c.value));
        else
            EXPECT_FALSE(Read(Hex(c.bytes)));
    }
}

TEST_F(ScriptValueFormatTest, MagicSelectsVersionTwo)
{
    // The same bytes are an integer in version 2 and, as the mask 0x90001
    // whose lowest bit is kind 0, a null in version 1.
    EXPECT_TRUE(ReadEquals(Cat(kMagic, Hex("01 00 09 00 00 00")), "9"));
    // The mask takes four of the six bytes; the two left over do not make the read fail.
    EXPECT_TRUE(ReadEquals(Hex("01 00 09 00 00 00"), "null"));
    // Magic alone holds no value.
    EXPECT_FALSE(Read(kMagic));
}

struct DamageCase
{
    const char* name;
    Bytes bytes; // after the magic
};

TEST_F(ScriptValueFormatTest, DamagedStreamsFail)
{
    // Counts and lengths are set against what really follows. The table claims two pairs, which
    // need four elements, but six bytes hold only three nulls; the array claims three items and
    // has two. Kind 0x11 is 17, one past the last, the same bound as for version 1 masks. The
    // instance rows break the name, the class it leads to, or the null key that should end the
    // body.
    const DamageCase cases[] = {
        {"string length past the end", Hex("04 00 ff ff ff ff 'abc'")},
        {"string one byte short", Hex("04 00 04 00 00 00 'abc'")},
        {"huge table count", Hex("05 00 ff ff ff 7f 00 00 00 00")},
        {"table count one pair too many", Hex("05 00 02 00 00 00 00 00 00 00 00 00")},
        {"huge array count", Hex("06 00 ff ff ff 7f 00 00")},
        {"array count one item too many", Hex("06 00 03 00 00 00 00 00 00 00")},
        {"kind above the last", Hex("11 00")},
        {"kind far above the last", Hex("ff ff 00 00 00 00")},
        {"closure text", Hex("08 00 03 00 00 00 'fun'")},
        {"weak reference text", Hex("10 00 00 00 00 00")},
        {"table holding a closure text",
         Hex("05 00 01 00 00 00 04 00 01 00 00 00 'f' 08 00 01 00 00 00 'x'")},
        {"instance name not a string", Hex("0f 00 01 00 01 00 00 00 00 00")},
        {"instance of an unknown class", Hex("0f 00 04 00 04 00 00 00 'Nope' 00 00")},
        {"instance of a value that is no class", Hex("0f 00 04 00 05 00 00 00 'calls' 00 00")},
        {"instance of a native class", Hex("0f 00 04 00 0a 00 00 00 'NativeLike' 00 00")},
        {"instance body without its end", Hex("0f 00 04 00 04 00 00 00 'Pair' 04 00 01 00 00 00 'a' 01 00 07 00 00 00")},
        {"integer cut short", Hex("01 00 07 00")},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Read(Cat(kMagic, c.bytes)));
    }
}

TEST_F(ScriptValueFormatTest, NestingIsLimited)
{
    const Bytes array = Hex("06 00 01 00 00 00");
    // Each repeated piece is an array of one item, so the next piece becomes its content and the
    // closing null fills the innermost one. 256 levels pass and 257 fail, which fixes the limit
    // exactly.
    EXPECT_TRUE(Read(Cat(kMagic, Cat(Repeat(array, 256), Hex("00 00")))));
    sq_poptop(vm.vm());
    EXPECT_FALSE(Read(Cat(kMagic, Cat(Repeat(array, 257), Hex("00 00")))));
    // Far deeper than any stack could take if the depth were not checked.
    EXPECT_FALSE(Read(Cat(kMagic, Cat(Repeat(array, 200000), Hex("00 00")))));
    // The last two bytes are a null key, so the next repeat stands in the place of its value and
    // the tables nest.
    const Bytes table = Hex("05 00 01 00 00 00 00 00");
    EXPECT_FALSE(Read(Cat(kMagic, Cat(Repeat(table, 257), Hex("00 00")))));
}

TEST_F(ScriptValueFormatTest, EveryStrictPrefixFails)
{
    std::vector<Bytes> streams;
    // Rows that are only written are left out, because their full streams do not read back and so
    // prove nothing about prefixes.
    for (const GoldenCase& c : kGolden)
        if (c.readBack)
            streams.push_back(Cat(kMagic, Hex(c.bytes)));
    bool written = false;
    streams.push_back(Cat(kMagic, vm.Write("{ list = [1, 2.5, \"three\", [true, null]], "
                                           "pairs = [Pair(), Pair()], s = WithSerialize(), "
                                           "deep = { x = { y = { z = -7 } } } }",
                                           &written)));
    ASSERT_TRUE(written);
    for (const Bytes& stream : streams)
    {
        SCOPED_TRACE(ToHex(stream));
        // The whole stream has to read first; otherwise the failures below could come from the
        // stream itself and not from the cut.
        ASSERT_TRUE(Read(stream));
        sq_poptop(vm.vm());
        // Short lengths also cut the magic: up to three bytes are too few for a version 1 mask,
        // and four bytes are the magic with no value. A null stream is 6 bytes, so lengths 0 to 5
        // are tried.
        for (size_t length = 0; length < stream.size(); ++length)
        {
            Bytes prefix(stream.begin(), stream.begin() + ptrdiff_t(length));
            EXPECT_FALSE(Read(prefix)) << "prefix of " << length << " bytes";
        }
    }
}

TEST_F(ScriptValueFormatTest, SaveChunkAfterItsMarker)
{
    // The save loader hands over the bytes after "BIN" up to the chunk's end.
    Bytes chunk = Cat(Hex("'BIN'"), Cat(kMagic, Hex("05 00 01 00 00 00 04 00 01 00 00 00 'k'"
                                                      " 03 00 01")));
    // Reading starts past the three marker bytes; handed over with them, the stream would no
    // longer begin with the magic.
    ASSERT_TRUE(ReadScriptValueFromMemory(vm.vm(), chunk.data() + 3, chunk.size() - 3));
    EXPECT_TRUE(vm.TopEquals("{ k = true }"));
    sq_poptop(vm.vm());
    // Three bytes off for the marker and one more off the end, which removes the byte holding the
    // value of true.
    EXPECT_FALSE(ReadScriptValueFromMemory(vm.vm(), chunk.data() + 3, chunk.size() - 4));
    // No data at all is an ordinary failure: the null pointer comes with size 0.
    EXPECT_FALSE(ReadScriptValueFromMemory(vm.vm(), nullptr, 0));
    EXPECT_EQ(sq_gettop(vm.vm()), 0);
}
} // namespace
