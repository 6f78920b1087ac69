/*
 * Exercises the C++ handles to script values, table iteration, calls into script and the rule that
 * one thread at a time is inside the VM. Most tests run script text to put values or functions in
 * the root table, work on them from C++, and compare the results directly or through root-table
 * variables. Many also compare the VM stack height before and after, because a leftover value
 * would shift the stack for whatever runs next. The thread tests depend on a call claiming the VM
 * for its thread while it runs and giving it up afterwards.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "ScriptTestFixture.h"
#include "support/RecordingMessageSink.h"
#include "script/ScriptTableIterator.h"
#include "script/SquirrelHost.h"

namespace
{
// Remembers the stack height at construction, so it must be created before the work it measures.
// Same can be asked repeatedly, and it compares against that first height.
class StackHeight
{
public:
    explicit StackHeight(HSQUIRRELVM vm) : m_vm(vm), m_top(sq_gettop(vm)) {}
    bool Same() const { return sq_gettop(m_vm) == m_top; }

private:
    HSQUIRRELVM m_vm;
    SQInteger m_top;
};
}

// Every reader over every kind of member, by name, by key handle and by
// index; the VM stack is the same height afterwards.
TEST_F(ScriptTest, ReadersOverEveryKind)
{
    // The table has ten members, null included, which is the size checked at the end.
    Run("t <- { i = 7, f = 2.9, nf = -2.9, b = true, one = 1, s = \"txt\", n = null, a = [1, 2], tb = {}, "
        "u = blob(4) }\n"
        "arr <- [5, 2.5, false, \"x\", null]");
    CScriptObject t = CScriptObject::GetRootTable().GetValue("t");
    CScriptObject arr = CScriptObject::GetRootTable().GetValue("arr");
    ASSERT_TRUE(t.IsTable());

    struct SCase
    {
        const char* key;
        // Numbers convert by dropping the fraction, so -2.9 gives -2. Other kinds read as 0, and
        // that includes the bool true.
        int64_t asInt;
        float asFloat;
        // By name only a real bool true reads as true; the integer 1 does not.
        bool asBoolByName;
        // By key handle the reader follows script truth instead: an empty table or a string is
        // true, while null and a missing member are false.
        bool asBoolByHandle;
        const char* asString;
        // True both for a member holding null and for one that is absent. Exists is what tells "n"
        // from "missing".
        bool nullMember;
        CScriptObject::EKind kind;
    };
    const SCase cases[] = {
        {"i", 7, 7.0f, false, true, nullptr, false, CScriptObject::KIND_INTEGER},
        {"f", 2, 2.9f, false, true, nullptr, false, CScriptObject::KIND_FLOAT},
        {"nf", -2, -2.9f, false, true, nullptr, false, CScriptObject::KIND_FLOAT},
        {"b", 0, 0.0f, true, true, nullptr, false, CScriptObject::KIND_BOOL},
        {"one", 1, 1.0f, false, true, nullptr, false, CScriptObject::KIND_INTEGER},
        {"s", 0, 0.0f, false, true, "txt", false, CScriptObject::KIND_STRING},
        {"n", 0, 0.0f, false, false, nullptr, true, CScriptObject::KIND_NULL},
        {"a", 0, 0.0f, false, true, nullptr, false, CScriptObject::KIND_ARRAY},
        {"tb", 0, 0.0f, false, true, nullptr, false, CScriptObject::KIND_TABLE},
        {"u", 0, 0.0f, false, true, nullptr, false, CScriptObject::KIND_INSTANCE},
        {"missing", 0, 0.0f, false, false, nullptr, true, CScriptObject::KIND_NULL},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Taken before the key handle is made, so creating that handle is covered by the height
        // check too.
        StackHeight height(vm);
        const CScriptObject key = CScriptObject::CreateString(c.key);
        EXPECT_EQ(t.GetInt(c.key), c.asInt);
        EXPECT_EQ(t.GetInt(key), c.asInt);
        EXPECT_FLOAT_EQ(t.GetFloat(c.key), c.asFloat);
        EXPECT_EQ(t.GetBool(c.key), c.asBoolByName);
        EXPECT_EQ(t.GetBool(key), c.asBoolByHandle);
        if (c.asString)
            EXPECT_STREQ(t.GetString(c.key), c.asString);
        else
            EXPECT_EQ(t.GetString(key), nullptr);
        EXPECT_EQ(t.IsNullMember(c.key), c.nullMember);
        EXPECT_EQ(t.GetValue(c.key).GetKind(), c.kind);
        EXPECT_EQ(t.RawGetValue(key).GetKind(), c.kind);
        EXPECT_EQ(t.Exists(c.key), std::string(c.key) != "missing");
        EXPECT_EQ(t.RawExists(key), std::string(c.key) != "missing");
        EXPECT_TRUE(height.Same());
    }

    StackHeight height(vm);
    EXPECT_EQ(arr.GetInt(0), 5);
    EXPECT_FLOAT_EQ(arr.GetFloat(1), 2.5f);
    EXPECT_FALSE(arr.GetBool(2));
    EXPECT_STREQ(arr.GetString(3), "x");
    EXPECT_TRUE(arr.IsNullMember(4));
    // Index 9 is past the five elements and reads as null rather than failing.
    EXPECT_TRUE(arr.IsNullMember(9));
    EXPECT_EQ(arr.GetSize(), 5);
    EXPECT_EQ(t.GetSize(), 10);
    // Size depends on the kind: characters for a string, members for a table, elements for an
    // array, and 0 for a plain integer.
    EXPECT_EQ(t.GetValue("s").GetSize(), 3);
    EXPECT_EQ(CScriptObject(5).GetSize(), 0);
    EXPECT_TRUE(height.Same());
}

TEST_F(ScriptTest, WritersOverEveryKindAndTarget)
{
    // The class declares x alone, so writing "undeclared" on its instance must fail.
    Run("class K { x = 0 }\nk <- K()");
    CScriptObject table = CScriptObject::CreateTable();
    CScriptObject array = CScriptObject::CreateArray(2);
    CScriptObject inst = CScriptObject::GetRootTable().GetValue("k");
    StackHeight height(vm);

    struct SCase
    {
        const char* name;
        // Names and indexes both convert to CScriptKey, which lets one writer serve the table, the
        // array and the instance.
        std::function<bool(CScriptObject&, const CScriptKey&)> write;
        std::string expected;
    };
    // Expected texts are what Format gives after the write. The unsigned row must stay 4294967295
    // and not wrap to -1, so the value has to be widened to 64 bits.
    const SCase cases[] = {
        {"bool", [](CScriptObject& o, const CScriptKey& k) { return o.SetValue(k, true); }, "bool:1"},
        {"int", [](CScriptObject& o, const CScriptKey& k) { return o.SetValue(k, -5); }, "int:-5"},
        {"unsigned", [](CScriptObject& o, const CScriptKey& k) { return o.SetValue(k, 4294967295u); },
         "int:4294967295"},
        {"float", [](CScriptObject& o, const CScriptKey& k) { return o.SetValue(k, 1.5f); }, "float:1.5"},
        {"text", [](CScriptObject& o, const CScriptKey& k) { return o.SetValue(k, "hi"); }, "string:'hi'"},
        {"handle", [](CScriptObject& o, const CScriptKey& k) { return o.SetValue(k, CScriptObject::CreateTable()); },
         "table"},
        {"null", [](CScriptObject& o, const CScriptKey& k) { return o.SetNull(k); }, "null"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first row creates the slot and the later ones replace its value, changing its kind
        // each time.
        EXPECT_TRUE(c.write(table, "slot"));
        EXPECT_EQ(std::string(table.GetValue("slot").Format().GetText()), c.expected);
        EXPECT_TRUE(c.write(array, 1));
        EXPECT_EQ(std::string(array.GetValue(1).Format().GetText()), c.expected);
        EXPECT_TRUE(c.write(inst, "x"));
        EXPECT_EQ(std::string(inst.GetValue("x").Format().GetText()), c.expected);
        // The array has two elements, so index 7 is refused and does not grow it. Refused writes
        // must also leave the stack level, as checked below.
        EXPECT_FALSE(c.write(array, 7)) << "out of range";
        EXPECT_FALSE(c.write(inst, "undeclared")) << "instances take declared members only";
        EXPECT_TRUE(height.Same());
    }
    // The last row left null in the slot. That still counts as a member, so it takes DeleteSlot to
    // make RawExists false.
    EXPECT_TRUE(table.DeleteSlot("slot"));
    EXPECT_FALSE(table.RawExists("slot"));
    EXPECT_TRUE(height.Same());
}

TEST_F(ScriptTest, ConversionsAndFormats)
{
    EXPECT_TRUE(CScriptObject(2.0f).ToBool());
    EXPECT_EQ(CScriptObject(-2.9f).ToInteger(), -2);
    // Floats no integer can hold convert as the VM's tointeger() does.
    EXPECT_EQ(CScriptObject(std::nanf("")).ToInteger(), 0);
    // Values beyond the integer range go to the nearest end: infinity to INT64_MAX and -1e30 to
    // INT64_MIN.
    EXPECT_EQ(CScriptObject(std::numeric_limits<float>::infinity()).ToInteger(), INT64_MAX);
    EXPECT_EQ(CScriptObject(-1e30f).ToInteger(), INT64_MIN);
    // The same number goes through the VM's own conversion, which ties the C++ result to what
    // scripts see.
    Run("::__big <- (-1e30).tointeger();");
    EXPECT_EQ(CScriptObject::GetRootTable().GetValue("__big").ToInteger(), INT64_MIN);
    EXPECT_FLOAT_EQ(CScriptObject(3).ToFloat(), 3.0f);
    EXPECT_EQ(CScriptObject::CreateString("a").ToInteger(), 0);
    // ToString gives text for strings alone and null for an integer. ToStringConverted turns other
    // kinds into text, here 2 to the power 40, which needs more than 32 bits.
    EXPECT_STREQ(CScriptObject::CreateString("abc").ToString(), "abc");
    EXPECT_EQ(CScriptObject(5).ToString(), nullptr);
    EXPECT_STREQ(CScriptObject(int64_t(1) << 40).ToStringConverted().GetText(), "1099511627776");
    EXPECT_STREQ(CScriptObject(true).ToStringConverted().GetText(), "true");
    // Comparison is by numeric value across kinds, so integer 1 equals float 1.0.
    EXPECT_TRUE(CScriptObject(1) == CScriptObject(1.0f));
    EXPECT_TRUE(CScriptObject(1) != CScriptObject(2));
    EXPECT_TRUE(CScriptObject(1) < CScriptObject(2));

    Run("class Vector { X = 0.0; Y = 0.0; Z = 0.0 }\nclass Quaternion { W = 1.0; X = 0.0; Y = 0.0; Z = 0.0 }\n"
        "class Other {}\nhidden <- { c = class {} }");
    Vec3 v;
    v.x = 1.0f;
    v.y = 2.0f;
    v.z = 3.0f;
    const CScriptObject vec = CScriptObject::CreateVectorInstance(v);
    EXPECT_STREQ(vec.Format().GetText(), "vector:(1.00, 2.00, 3.00)");
    EXPECT_FLOAT_EQ(vec.GetVector().z, 3.0f);
    // The text has three numbers although the script class has four members.
    EXPECT_STREQ(CScriptObject::CreateQuaternionInstance(Quaternion()).Format().GetText(),
                 "quaternion:(0.00, 0.00, 0.00)");
    EXPECT_STREQ(CScriptObject::CreateInstanceByClassName("Other").Format().GetText(), "instance:Other");
    EXPECT_TRUE(CScriptObject::CreateInstanceByClassName("hidden").IsNull()) << "a table is no class";
    // This class is reachable only as a table member. Its instance still works, but its class name
    // is empty text, not null.
    const CScriptObject hiddenClass = CScriptObject::GetRootTable().GetValue("hidden").GetValue("c");
    EXPECT_STREQ(CScriptObject::CreateInstance(hiddenClass).GetClassName().GetText(), "");
    EXPECT_STREQ(CScriptObject().Format().GetText(), "null");
    EXPECT_STREQ(CScriptObject(7).Format().GetText(), "int:7");
}

TEST_F(ScriptTest, IterationTakesAndReleasesReferences)
{
    Run("it <- { a = 1, b = 2, c = 3 }");
    CScriptObject table = CScriptObject::GetRootTable().GetValue("it");
    StackHeight height(vm);
    CScriptTableIterator iterator;
    // The order is Begin, then Next before each use of key and value, then End. End also clears
    // the key handle, so nothing stays referenced.
    iterator.Begin(table);
    int count = 0;
    int64_t sum = 0;
    while (iterator.Next())
    {
        ++count;
        // A sum does not depend on the order in which the table gives its members: 1 + 2 + 3 is 6
        // either way.
        sum += iterator.value.ToInteger();
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sum, 6);
    iterator.End();
    EXPECT_TRUE(iterator.key.IsNull());
    EXPECT_TRUE(height.Same());
    TDynArray<String> keys;
    EXPECT_TRUE(table.GetKeys(keys));
    ASSERT_EQ(keys.Count(), 3u);
    EXPECT_STREQ(keys[0].GetText(), "a");
    EXPECT_FALSE(CScriptObject(1).GetKeys(keys));
}

TEST_F(ScriptTest, CallsWithAndWithoutResults)
{
    Run("function add(a, b, c) { return a + b + c }\n"
        "function nothing() {}\n"
        "function count() { return vargc }\n"
        "seen <- 0\nfunction bump(n) { ::seen += n }");
    const CScriptObject root = CScriptObject::GetRootTable();
    StackHeight height(vm);
    CScriptObject result;
    {
        CScriptCall call;
        // The count of 4 is one more than the three pushed values, since Squirrel counts "this" as
        // an argument. The result mixes integers and a float: 1 + 2.5 + 3 is 6.5.
        CScriptCall::Begin(root, call, "add").PushInt(1).PushFloat(2.5f).PushInt(3);
        EXPECT_EQ(call.GetArgumentCount(), 4);
        EXPECT_TRUE(call.GetResult(result));
    }
    EXPECT_FLOAT_EQ(result.ToFloat(), 6.5f);
    {
        CScriptCall call;
        // A function without a return value still succeeds, and its null replaces the 6.5 left in
        // result.
        CScriptCall::Begin(root, call, "nothing").GetResult(result);
    }
    EXPECT_TRUE(result.IsNull());
    {
        CScriptCall call;
        // Pushing arguments after a failed lookup is allowed; the failure shows when the result is
        // asked for.
        CScriptCall::Begin(root, call, "missing").PushInt(1);
        EXPECT_FALSE(call.GetResult(result));
    }
    EXPECT_TRUE(result.IsNull());
    EXPECT_TRUE(height.Same()) << "a missing function leaves the stack as before";
    {
        // A call whose result nobody asks for runs when its object goes out of scope. The inner
        // one ends first and makes seen 1 while the outer still waits with its argument; the outer
        // then adds 10, giving 11.
        CScriptCall outer;
        CScriptCall::Begin(root, outer, "bump").PushInt(10);
        {
            CScriptCall inner;
            CScriptCall::Begin(root, inner, "bump").PushInt(1);
        }
        EXPECT_EQ(root.GetInt("seen"), 1);
    }
    EXPECT_EQ(root.GetInt("seen"), 11);
    {
        CScriptCall call;
        // Begin also accepts a predefined symbol in place of a text name. What is checked is that
        // the stack is level afterwards.
        CScriptCall::Begin(root, call, GetScriptSymbol(EScriptSymbol::Update));
    }
    EXPECT_TRUE(height.Same());
}

TEST_F(ScriptTest, ScriptSideCloneAndCompare)
{
    // Clone, DeepEqual and PrintValue hand their work to script functions, so the test must define
    // these before using them.
    Run("function Clone(o) { return clone o }\n"
        "function deep_equal(a, b) { return a.x == b.x }\n"
        "printed <- null\nq_Common <- { function printVal(v) { ::printed = v } }\n"
        "src <- { x = 3 }");
    const CScriptObject src = CScriptObject::GetRootTable().GetValue("src");
    CScriptObject copy;
    EXPECT_TRUE(src.Clone(copy));
    EXPECT_EQ(copy.GetInt("x"), 3);
    // Plain comparison of two tables is by identity, so a copy differs from its source even while
    // DeepEqual finds the same x in both.
    EXPECT_TRUE(copy != src);
    EXPECT_TRUE(src.DeepEqual(copy));
    copy.SetValue("x", 4);
    EXPECT_FALSE(src.DeepEqual(copy));
    src.PrintValue();
    EXPECT_TRUE(CScriptObject::GetRootTable().GetValue("printed") == src);
}

namespace
{
// Written inside the native and read on the same thread once the call returns, so it needs no
// lock.
std::thread::id g_ownerDuringCall;
SQInteger RecordOwner(HSQUIRRELVM)
{
    g_ownerDuringCall = CScriptThreadCheck::GetOwner();
    return 0;
}
}

TEST_F(ScriptTest, CallsRecordTheOwningThread)
{
    sq_pushroottable(vm);
    sq_pushstring(vm, "recordOwner", -1);
    sq_newclosure(vm, RecordOwner, 0);
    // The new slot takes its key and closure off the stack but leaves the root table, which the
    // next line pops.
    sq_newslot(vm, -3, SQFalse);
    sq_poptop(vm);
    // A default thread id means that no thread owns the VM.
    EXPECT_EQ(CScriptThreadCheck::GetOwner(), std::thread::id());
    std::thread other([] {
        CScriptCall call;
        CScriptCall::Begin(CScriptObject::GetRootTable(), call, "recordOwner");
        // Called explicitly so that the owner is recorded before the comparison, not when the
        // object goes out of scope.
        call.Call();
        EXPECT_EQ(g_ownerDuringCall, std::this_thread::get_id());
    });
    other.join();
    EXPECT_EQ(CScriptThreadCheck::GetOwner(), std::thread::id()) << "released after the call";
}

// A call from a second thread while this one is inside the VM is refused in
// every build: it never runs, fails, and is reported once and counted as a
// script error; this thread's own calls go on, and the second thread may
// call once the VM is free.
TEST_F(ScriptTest, CallFromASecondThreadWhileAnotherIsInsideIsRefused)
{
    Run("ran <- 0; function mark() { ::ran++; return 5; }");
    CRecordingMessageSink sink;
    // Covers both ways to run a call, with and without a result, since each has to refuse and
    // report on its own.
    const auto callMark = [](bool withResult) {
        CScriptCall call;
        CScriptCall::Begin(CScriptObject::GetRootTable(), call, "mark");
        if (!withResult)
            return call.Call();
        CScriptObject result;
        return call.GetResult(result);
    };
    {
        // Holding this object makes the current thread the owner for the whole block without any
        // script running.
        CScriptThreadCheck inside;
        for (bool withResult : {false, true})
        {
            bool ok = true;
            std::thread second([&] { ok = callMark(withResult); });
            // Joining before the next pass means the second threads do not compete with one
            // another, so each refusal is due to this thread.
            second.join();
            EXPECT_FALSE(ok) << "refused";
        }
        EXPECT_EQ(sink.Count("call refused: another thread is inside the script VM"), 2u) << "once per call";
        EXPECT_EQ(m_system->GetHost()->GetScriptErrorCount(), 2u) << "each refusal is a script error";
        EXPECT_EQ(m_system->GetHost()->GetLastScriptError(), "call refused: another thread is inside the script VM");
        EXPECT_EQ(CScriptObject::GetRootTable().GetInt("ran"), 0) << "never ran";
        // A refused call must not take the ownership over.
        EXPECT_EQ(CScriptThreadCheck::GetOwner(), std::this_thread::get_id());
        EXPECT_TRUE(callMark(false)) << "the owner's own calls nest";
    }
    bool ok = false;
    std::thread later([&] { ok = callMark(true); });
    later.join();
    EXPECT_TRUE(ok);
    // One run came from the owner's nested call and one from the later thread. The message and
    // error counts stay at 2, so successful calls add nothing.
    EXPECT_EQ(CScriptObject::GetRootTable().GetInt("ran"), 2);
    EXPECT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(m_system->GetHost()->GetScriptErrorCount(), 2u);
}
