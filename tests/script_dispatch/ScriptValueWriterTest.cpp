// What the writer does with values the format cannot keep.

#include <gtest/gtest.h>

#include "ScriptValueTestVm.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/dispatch/ScriptValueEntryPoints.h"
#include "script/dispatch/ScriptValueMemoryOutput.h"
#include "script/dispatch/ScriptValueWriter.h"

namespace
{
class ScriptValueWriterTest : public ::testing::Test
{
protected:
    // Puts the magic in front of a bare element and reads it in the VM that wrote it, so instances
    // can be compared by class. False means either a refused read or a different value.
    bool ReadBack(const Bytes& element, const std::string& expected)
    {
        Bytes stream = Hex("0d f0 ad ba");
        stream.insert(stream.end(), element.begin(), element.end());
        if (!ReadScriptValueFromMemory(vm.vm(), stream.data(), stream.size()))
            return false;
        bool equal = vm.TopEquals(expected);
        sq_poptop(vm.vm());
        return equal;
    }

    // GoogleTest builds a new fixture for each test, so globals and classes one test defines do
    // not reach the next.
    CScriptValueTestVm vm;
};

// Both fragments must occur in the same warning; one in each of two warnings does not count.
bool Mentions(const std::vector<std::string>& warnings, const std::string& a, const std::string& b)
{
    for (const std::string& w : warnings)
        if (w.find(a) != std::string::npos && w.find(b) != std::string::npos)
            return true;
    return false;
}

// A value that cannot be kept still fills its slot as 00 00, but a key that cannot be kept drops
// the whole pair: the last case has two slots and writes a count of 1. Neither makes the write
// fail.
TEST_F(ScriptValueWriterTest, FunctionsInsideContainersBecomeNullWithAWarning)
{
    ASSERT_TRUE(vm.Run("function Helper() {}"));
    struct Case
    {
        const char* value;
        const char* bytes;
        const char* readBack;
        // kind and key are fragments that one warning must hold together: the type of the lost
        // value, and the place where it was found.
        const char* kind;
        const char* key;
    } cases[] = {
        {"{ a = 1, f = function() {} }",
         "05 00 02 00 00 00 04 00 01 00 00 00 'a' 01 00 01 00 00 00 04 00 01 00 00 00 'f' 00 00",
         "{ a = 1, f = null }", "closure", "\"f\""},
        {"[5, Helper]", "06 00 02 00 00 00 01 00 05 00 00 00 00 00", "[5, null]", "closure", "key 1"},
        {"{ c = Pair }",
         "05 00 01 00 00 00 04 00 01 00 00 00 'c' 00 00", "{ c = null }", "class", "\"c\""},
        {"{ [Helper] = 1, b = 2 }",
         "05 00 01 00 00 00 04 00 01 00 00 00 'b' 01 00 02 00 00 00", "{ b = 2 }", "closure",
         "key not saved"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bool result = false;
        std::vector<std::string> warnings;
        Bytes bytes = vm.Write(c.value, &result, &warnings);
        EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.bytes)));
        EXPECT_TRUE(result);
        EXPECT_TRUE(Mentions(warnings, c.kind, c.key)) << (warnings.empty() ? "" : warnings[0]);
        EXPECT_TRUE(ReadBack(bytes, c.readBack));
    }
}

TEST_F(ScriptValueWriterTest, RootFunctionIsWrittenAsTextAndFails)
{
    bool result = true;
    Bytes bytes = vm.Write("Pair.f", &result);
    EXPECT_FALSE(result);
    // Guards the indexing below: two bytes of type and four of length come before the text.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[0], 8);
    EXPECT_EQ(bytes[1], 0);
    // The length is little-endian, so 05 01 00 00 would be 5 + 256 = 261. The top byte is widened
    // to unsigned first, since shifting it by 24 as an int could reach the sign bit.
    uint32_t length = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t(bytes[5]) << 24;
    EXPECT_EQ(bytes.size(), 6u + length);
    EXPECT_FALSE(ReadBack(bytes, "null"));
}

TEST_F(ScriptValueWriterTest, InstanceOfUnnamedClassIsANullThatReads)
{
    // The class is held in a slot of hidden, not of the root table, so the writer finds no name
    // for it. As the whole value that fails the write; inside an array it costs only a warning.
    ASSERT_TRUE(vm.Run("hidden <- { C = class { z = 1 } };"));
    bool result = true;
    EXPECT_EQ(ToHex(vm.Write("hidden.C()", &result)), "00 00");
    EXPECT_FALSE(result);

    std::vector<std::string> warnings;
    Bytes bytes = vm.Write("[hidden.C(), 4]", &result, &warnings);
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("06 00 02 00 00 00 00 00 01 00 04 00 00 00")));
    EXPECT_TRUE(result);
    EXPECT_TRUE(Mentions(warnings, "instance", "key 0"));
    EXPECT_TRUE(ReadBack(bytes, "[null, 4]"));
}

TEST_F(ScriptValueWriterTest, ValueContainingItselfFailsTheWrite)
{
    // Three ways to form a cycle: a table holding itself, an array reached again through a table,
    // and two instances pointing at each other. shared is used twice but never lies inside itself.
    ASSERT_TRUE(vm.Run("loop <- { a = 1 }; loop.me <- loop;"
                       "ring <- [1]; ring.push({ back = ring });"
                       "n1 <- Node(); n2 <- Node(); n1.next = n2; n2.next = n1;"
                       "shared <- [1]; twice <- { x = shared, y = shared };"));
    struct Case
    {
        const char* value;
        bool ok;
        const char* readBack;
    } cases[] = {
        {"loop", false, "{ a = 1, me = null }"},
        {"ring", false, "[1, { back = null }]"},
        {"n1", false, "(function() { local a = Node(); a.next = Node(); return a; })()"},
        {"twice", true, "{ x = [1], y = [1] }"}, // shared, not circular
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Starts at the opposite of the expected verdict, so a verdict that was never set cannot
        // pass.
        bool result = !c.ok;
        Bytes bytes = vm.Write(c.value, &result);
        EXPECT_EQ(result, c.ok);
        // Whatever was written is still a readable stream.
        EXPECT_TRUE(ReadBack(bytes, c.readBack));
    }
    // The inner reference to loop becomes null but keeps its key, so the count stays 2.
    bool result = true;
    EXPECT_EQ(ToHex(vm.Write("loop", &result)),
              ToHex(Hex("05 00 02 00 00 00 04 00 01 00 00 00 'a' 01 00 01 00 00 00"
                        " 04 00 02 00 00 00 'me' 00 00")));
}

// Nest(n) wraps the integer 0 in n arrays. 256 arrays pass with the integer inside them, so the
// limit counts containers and not the innermost value.
TEST_F(ScriptValueWriterTest, NestingDeeperThanTheLimitFailsTheWrite)
{
    ASSERT_TRUE(vm.Run("function Nest(n) { local v = 0; for (local i = 0; i < n; i++) v = [v]; return v; }"));
    bool result = false;
    Bytes ok = vm.Write("Nest(256)", &result);
    EXPECT_TRUE(result);
    EXPECT_TRUE(ReadBack(ok, "Nest(256)"));
    result = true;
    vm.Write("Nest(257)", &result);
    EXPECT_FALSE(result);
    vm.Write("Nest(5000)", &result);
    EXPECT_FALSE(result);
}

// Unlike the fixture's Write, WriteScriptValue puts the magic first and appends to an output that
// may already hold data. The failed call must leave the 3 old bytes alone; the good one then adds
// 4 of magic and 19 of table, 26 in all.
TEST_F(ScriptValueWriterTest, FailedWriteLeavesTheOutputUntouched)
{
    ASSERT_TRUE(vm.Run("loop <- {}; loop.me <- loop;"));
    HSQUIRRELVM v = vm.vm();
    CScriptValueMemoryOutput output;
    output.Write("old", 3);

    ASSERT_TRUE(vm.Push("loop"));
    EXPECT_FALSE(WriteScriptValue(v, -1, output, nullptr));
    EXPECT_EQ(output.GetSize(), 3u);
    sq_poptop(v);

    ASSERT_TRUE(vm.Push("{ n = 1 }"));
    EXPECT_TRUE(WriteScriptValue(v, -1, output, nullptr));
    sq_poptop(v);
    Bytes written(output.GetData(), output.GetData() + output.GetSize());
    EXPECT_EQ(ToHex(written),
              ToHex(Hex("'old' 0d f0 ad ba 05 00 01 00 00 00 04 00 01 00 00 00 'n' 01 00 01 00 00 00")));
    // Both pushed values were popped, so an empty stack shows that neither write left anything
    // behind.
    EXPECT_EQ(sq_gettop(v), 0);
}

TEST_F(ScriptValueWriterTest, SerializeResultsAndFailures)
{
    // In both cases the class name is still written, with null as the body, and the write
    // succeeds. 0c is the 12 letters of GivesClosure.
    ASSERT_TRUE(vm.Run("class Throws { function Serialize() { throw \"no\"; } }"
                       "class GivesClosure { function Serialize() { return function() {}; } }"));
    bool result = false;
    std::vector<std::string> warnings;
    // A failing Serialize gives null.
    EXPECT_EQ(ToHex(vm.Write("Throws()", &result)),
              ToHex(Hex("0f 00 04 00 06 00 00 00 'Throws' 00 00")));
    EXPECT_TRUE(result);
    EXPECT_EQ(ToHex(vm.Write("GivesClosure()", &result, &warnings)),
              ToHex(Hex("0f 00 04 00 0c 00 00 00 'GivesClosure' 00 00")));
    EXPECT_TRUE(Mentions(warnings, "closure", "Serialize"));
}

TEST_F(ScriptValueWriterTest, ClassNameFoundOncePerWriter)
{
    HSQUIRRELVM v = vm.vm();
    // The class stays on the stack until the end of the test. sq_getstackobj adds no reference, so
    // this slot keeps cls valid once the root table lets go of it.
    ASSERT_TRUE(vm.Push("Pair"));
    HSQOBJECT cls;
    sq_getstackobj(v, -1, &cls);
    CScriptValueMemoryOutput output;
    CScriptValueWriter writer(v, output);
    String name;
    ASSERT_TRUE(writer.FindClassName(cls, name));
    EXPECT_STREQ(name.GetText(), "Pair");
    // Taken from the cache even after the root-table slot is gone.
    ASSERT_TRUE(vm.Run("delete ::Pair;"));
    String again;
    EXPECT_TRUE(writer.FindClassName(cls, again));
    EXPECT_EQ(again, name);
    // A new writer has an empty cache and must search the root table, where the class no longer
    // is.
    CScriptValueWriter fresh(v, output);
    EXPECT_FALSE(fresh.FindClassName(cls, again));
    sq_poptop(v);
}
} // namespace
