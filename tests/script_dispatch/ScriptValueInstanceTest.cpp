// Instances across a write and a read: class changes in between, the three
// bodies, and the calls made on rebuilt instances.

#include <gtest/gtest.h>

#include "ScriptValueTestVm.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/ScriptValueMemoryInput.h"
#include "script/ScriptValueReader.h"

namespace
{
// Writes expression, runs between, reads the bytes back; on success the
// value is stored in the global "got".
bool RoundTrip(CScriptValueTestVm& vm, const std::string& expression, const std::string& between = "")
{
    bool written = false;
    // The bytes come without the magic. It is put in front below, as the reader would otherwise
    // take them for version 1 masks.
    Bytes bytes = vm.Write(expression, &written);
    EXPECT_TRUE(written) << expression;
    Bytes stream = Hex("0d f0 ad ba");
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    if (!between.empty())
    {
        // Runs after the bytes are made and before they are read, so the writer sees the old
        // classes and the reader the changed ones.
        EXPECT_TRUE(vm.Run(between)) << between;
    }
    SQInteger top = sq_gettop(vm.vm());
    bool ok = ReadScriptValueFromMemory(vm.vm(), stream.data(), stream.size());
    EXPECT_EQ(sq_gettop(vm.vm()), top + (ok ? 1 : 0));
    if (ok)
    {
        // Only a successful read replaces the global; after a failure "got" still holds the result
        // of an earlier round trip, if there was one.
        vm.StoreTop("got");
        sq_poptop(vm.vm());
    }
    return ok;
}

bool Check(CScriptValueTestVm& vm, const std::string& condition)
{
    SQInteger top = sq_gettop(vm.vm());
    // Starts false, so a condition that cannot be evaluated or gives something other than a bool
    // counts as not met.
    SQBool b = SQFalse;
    if (vm.Push(condition))
        sq_getbool(vm.vm(), -1, &b);
    sq_settop(vm.vm(), top);
    return b != SQFalse;
}

class ScriptValueInstanceTest : public ::testing::Test
{
protected:
    bool RoundTrip(const std::string& expression, const std::string& between = "")
    {
        return ::RoundTrip(vm, expression, between);
    }
    bool Check(const std::string& condition) { return ::Check(vm, condition); }

    CScriptValueTestVm vm;
};

const char* kPair = "(function() { local p = Pair(); p.a = 7; p.b = \"hi\"; return p; })()";

// Tests the comparison itself: a DeepEqual that said yes too easily would make the round trip
// checks worthless. It has to notice a changed member, a changed table value and a longer array.
TEST_F(ScriptValueInstanceTest, ComparisonSeesDifferences)
{
    ASSERT_TRUE(RoundTrip(kPair));
    EXPECT_TRUE(Check("DeepEqual(got, " + std::string(kPair) + ")"));
    EXPECT_FALSE(Check("DeepEqual(got, Pair())"));
    EXPECT_FALSE(Check("DeepEqual({ a = 1 }, { a = 2 })"));
    EXPECT_FALSE(Check("DeepEqual([1], [1, 2])"));
}

// Instances are tied to their class by its global name, so removing, renaming or replacing that
// slot makes the read fail. With changed members, a takes 7 from the stream, c keeps its default
// 3, d is 9 from the new constructor, and the stream's b is dropped because the class no longer
// has it.
TEST_F(ScriptValueInstanceTest, ClassChangesBetweenWriteAndRead)
{
    struct Case
    {
        const char* name;
        const char* between;
        bool ok;
        const char* check;
    } cases[] = {
        {"removed", "delete ::Pair;", false, nullptr},
        {"renamed", "::Couple <- ::Pair; delete ::Pair;", false, nullptr},
        {"slot now holds no class", "::Pair = 5;", false, nullptr},
        {"members changed",
         "::Pair = class { a = 0; c = 3; d = 0; constructor() { d = 9; } }", true,
         "got.a == 7 && got.c == 3 && got.d == 9 && !(\"b\" in got)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case alters or deletes the global Pair, so it gets a VM of its own.
        CScriptValueTestVm fresh;
        EXPECT_EQ(::RoundTrip(fresh, std::string("[") + kPair + "]", c.between), c.ok);
        if (c.check)
        {
            // The local got hides the global one and stands for the instance inside the array,
            // which lets the condition name its members directly.
            EXPECT_TRUE(::Check(fresh, std::string("(function() { local got = ::got[0]; return ")
                                           + c.check + "; })()"));
        }
    }
}

TEST_F(ScriptValueInstanceTest, ConstructorRunsBeforeDeserialize)
{
    // The log is cleared after src is built, so the constructor entry counted below can only come
    // from the instance rebuilt during the read.
    ASSERT_TRUE(vm.Run("src <- WithSerialize(); src.v = 12; calls.clear();"));
    ASSERT_TRUE(RoundTrip("src"));
    EXPECT_TRUE(Check("calls.len() == 2 && calls[0] == \"constructor\" && calls[1] == \"Deserialize\""));
    EXPECT_TRUE(Check("got.v == 12 && got instanceof WithSerialize"));
}

TEST_F(ScriptValueInstanceTest, StreamFieldsOverrideWhatTheConstructorSet)
{
    ASSERT_TRUE(vm.Run("b <- Bound(); b.count = 5;"));
    ASSERT_TRUE(RoundTrip("b"));
    EXPECT_TRUE(Check("got.count == 5"));
}

TEST_F(ScriptValueInstanceTest, SerializeWithoutDeserializeReadsAsMembers)
{
    // The Serialize value is taken as the first member key: a null ends the
    // instance at once, leaving the class defaults.
    ASSERT_TRUE(RoundTrip("SerializeOnly()"));
    EXPECT_TRUE(Check("got.x == 1 && got.y == 2"));
    // A key swallows the next element as its value: the array then runs short.
    ASSERT_TRUE(vm.Run("serializeResult = \"y\";"));
    // The array counts three items. The first instance takes "y" as key, 5 as its value and the
    // null as its end, so nothing is left for items two and three.
    EXPECT_FALSE(RoundTrip("[SerializeOnly(), 5, null]"));
}

TEST_F(ScriptValueInstanceTest, NativeClassWritesNoBodyAndFailsOnReading)
{
    // RoundTrip itself expects the write to succeed, so the false result here comes from the
    // reading side.
    EXPECT_FALSE(RoundTrip("NativeLike()"));
}

TEST_F(ScriptValueInstanceTest, ManyInstancesShareTheClassCaches)
{
    // Each round adds three items, so round i starts at index 3 * i: got[3] is the pair of round 1
    // and got[4] its WithSerialize with v = -1. Each instance has different values, so state
    // carried over from one instance to the next would show.
    ASSERT_TRUE(vm.Run("many <- [];"
                       "for (local i = 0; i < 300; i++) {"
                       "  local p = Pair(); p.a = i; p.b = \"n\" + i; many.push(p);"
                       "  local w = WithSerialize(); w.v = -i; many.push(w);"
                       "  many.push({ inner = p });"
                       "}"));
    ASSERT_TRUE(RoundTrip("many"));
    EXPECT_TRUE(Check("DeepEqual(got, many)"));
    EXPECT_TRUE(Check("got[3].a == 1 && got[3].b == \"n1\" && got[4].v == -1"));
}

TEST_F(ScriptValueInstanceTest, FindClassAcceptsOnlyClasses)
{
    Bytes nothing;
    // Looking up a class takes no bytes from the stream, so an empty input is enough.
    CScriptValueMemoryInput input(nothing.data(), 0);
    CScriptValueReader reader(vm.vm(), input);
    HSQOBJECT cls;
    sq_resetobject(&cls);
    EXPECT_TRUE(reader.FindClass(String("Pair"), cls));
    EXPECT_TRUE(sq_isclass(cls));
    // A global with this name exists but is no class, which must be refused just like a name that
    // is missing.
    EXPECT_FALSE(reader.FindClass(String("calls"), cls));
    EXPECT_FALSE(reader.FindClass(String("Missing"), cls));
    // Found once, then from the cache even after the slot is gone.
    ASSERT_TRUE(vm.Run("delete ::Pair;"));
    EXPECT_TRUE(reader.FindClass(String("Pair"), cls));
    EXPECT_TRUE(sq_isclass(cls));
    EXPECT_EQ(sq_gettop(vm.vm()), 0);
}
} // namespace
