/*
 * Checks the layer that exposes C++ functions, classes, variables and tables to Squirrel scripts,
 * by running small scripts and comparing what both sides saw. SetUp binds a few test types into a
 * fresh VM. Bound functions store their arguments in the globals g_seen and g_numbers, and others
 * return fixed values whose script form is then read back. Counters in the owned types show when
 * scripts release C++ objects. A base class has to be registered before the classes that name it,
 * and the recording globals are reset so that an earlier call can't pass for the one under test.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "ScriptTestFixture.h"
#include "script/binding/ClassBinder.h"
#include "script/binding/SqPlusTables.h"
#include "script/binding/TweakValue.h"

namespace
{
// The virtual Kind tells which override ran, while Id and Offset read the object's own memory, so
// a wrong 'this' pointer shows up in their results.
struct CTestBase
{
    virtual ~CTestBase() = default;
    virtual int32_t Kind() { return 1; }
    int32_t Id() { return id; }
    // The scale is cut toward zero before the sum: with id 11, Offset(4, 2.5) is 11 + 4 + 2 = 17,
    // and a missing scale arriving as 0 gives 15.
    int32_t Offset(int32_t by, float scale) { return id + by + int32_t(scale); }
    int32_t id = 0;
};

struct CTestDerived : CTestBase
{
    int32_t Kind() override { return 2; }
};

// Counts its own lifetimes. Two counters are needed because alive alone can't show how many
// releases took place. The implicit copy constructor does not touch alive, so the counts balance
// only for default-constructed objects.
struct CTestOwned
{
    // Static, so the values carry over from one test to the next; tests compare destroyed with a
    // value taken at their start.
    static inline int alive = 0;
    static inline int destroyed = 0;
    CTestOwned() { ++alive; }
    ~CTestOwned()
    {
        --alive;
        ++destroyed;
    }
    int32_t value = 9;
    int32_t Get() { return value; }
};

// One field for each variable type the tests bind by byte offset. The non-zero start of ro lets a
// read be told from a zeroed result.
struct CTestVars
{
    int64_t i = 0;
    float f = 0.0f;
    bool b = false;
    int64_t ro = 5;
};

// A variable bound again as a constant.
struct SConstVars
{
    int64_t i = 8;
};
}

CORV_SCRIPT_CLASS_NAME(CTestBase, "CTestBase");
CORV_SCRIPT_CLASS_NAME(CTestDerived, "CTestDerived");
CORV_SCRIPT_CLASS_NAME(CTestOwned, "CTestOwned");
CORV_SCRIPT_CLASS_NAME(CTestVars, "CTestVars");
// The script name differs from the C++ one, so scripts create this type as CConstVars().
CORV_SCRIPT_CLASS_NAME(SConstVars, "CConstVars");

namespace
{
// What the bound test functions last received.
struct SSeen
{
    // The starting values differ from what the tests expect to receive, so a call that never
    // reached its function is noticed.
    int64_t i = -1;
    float f = -1.0f;
    bool b = true;
    std::string s = "unset";
    // Address 1 is a marker that must not be dereferenced. It lets a test tell a null that was
    // passed from a function that was not called.
    CTestBase* base = reinterpret_cast<CTestBase*>(1);
    CTestDerived* derived = reinterpret_cast<CTestDerived*>(1);
    Vec3 v;
    bool scriptNull = false;
} g_seen;

// These globals outlive each test's VM. Script instances made for them only point at them and must
// not free them.
CTestBase g_base;
CTestDerived g_derived;
Vec3 g_engineVec;

// The integer takers widen into one 64-bit field after the parameter has been narrowed, so the
// field shows exactly what the conversion did: a uint32_t of 4294967295 stays positive here.
void TakeI32(int32_t v) { g_seen.i = v; }
void TakeI16(int16_t v) { g_seen.i = v; }
void TakeU32(uint32_t v) { g_seen.i = v; }
void TakeI64(int64_t v) { g_seen.i = v; }
void TakeF(float v) { g_seen.f = v; }
void TakeB(bool v) { g_seen.b = v; }
// A null is stored as readable text, which keeps it apart from the empty text that a failed fetch
// passes.
void TakeS(const char* v) { g_seen.s = v ? v : "(null)"; }
void TakeBase(CTestBase* p) { g_seen.base = p; }
void TakeDerived(CTestDerived* p) { g_seen.derived = p; }
void TakeObj(const CScriptObject& o) { g_seen.scriptNull = o.IsNull(); }
// Records the incoming value before changing it. For an x of 4, g_seen.v.x stays 4 while the
// caller's object becomes 5, which proves that the parameter refers to the script's own object.
void MoveVec(Vec3& v)
{
    g_seen.v = v;
    v.x += 1.0f;
}
void TakeMany(int32_t a, float b, bool c, const char* d)
{
    g_seen.i = a;
    g_seen.f = b;
    g_seen.b = c;
    // Assigning to a std::string needs a non-null pointer, so a call with missing arguments
    // depends on the binding passing the empty text here.
    g_seen.s = d;
}
// Only numbers and bools (read from the frame at once) against the same
// parameters followed by a text (read one by one through the API).
struct SNumbers
{
    int32_t i = -9;
    float f = -9.0f;
    bool b = true;
    uint32_t u = 9;
    int64_t l = -9;
    // Compares floats by value, so a NaN in f would make two equal runs differ. The argument lists
    // below pass NaN only to the integer parameters.
    bool operator==(const SNumbers&) const = default;
} g_numbers;
// Returns one of its arguments so that the result's conversion is compared along with the
// arguments'.
bool TakeNumbers(int32_t i, float f, bool b, uint32_t u, int64_t l)
{
    g_numbers = {i, f, b, u, l};
    return b;
}
// The trailing text is ignored; its presence in the signature is what selects the one-by-one
// reading.
bool TakeNumbersText(int32_t i, float f, bool b, uint32_t u, int64_t l, const char*)
{
    g_numbers = {i, f, b, u, l};
    return b;
}
int32_t RetNeg() { return -1; }
// All 32 bits set: the script has to see 4294967295, where a signed conversion would give -1.
uint32_t RetU() { return 4294967295u; }
// 2 to the power 40 is 1099511627776, which doesn't fit in 32 bits and so shows any narrowing on
// the way out.
int64_t RetBig() { return int64_t(1) << 40; }
float RetF() { return 0.5f; }
bool RetB() { return true; }
const char* RetText() { return "text"; }
CTestBase* RetNull() { return nullptr; }
CTestBase* RetBase() { return &g_base; }
Vec3 RetVec() { return g_engineVec; }
CScriptObject RetObj() { return CScriptObject(int64_t(77)); }

// Takes the VM instead of converted arguments. The stack top counts 'this' too, so a call with two
// arguments gives 3.
int32_t CountArgs(HSQUIRRELVM vm) { return int32_t(sq_gettop(vm)); }
}

// Gives each test a running script system with the same classes bound and the recording globals
// reset.
class BindingTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because the bindings below go into the VM that it sets up.
        ScriptTest::SetUp();
        g_seen = SSeen();
        g_base.id = 11;
        g_derived.id = 22;
        g_engineVec = Vec3();
        // The true lets scripts create the class themselves, as CPPVec(). Results returned by
        // value need this class as well: without it RetVec gives the script null.
        SqPlus::ClassBinder<Vec3>("CPPVec", nullptr, true);
        // Not creatable with an object: CTestBase() in a script gives an instance that holds
        // nothing. The free functions are bound as statics, so scripts call them as
        // CTestBase.TakeI32(...).
        SqPlus::ClassBinder<CTestBase>()
            .BindMember(&CTestBase::Kind, "Kind")
            .BindMember(&CTestBase::Id, "Id")
            .BindStatic(&TakeI32, "TakeI32")
            .BindStatic(&TakeI16, "TakeI16")
            .BindStatic(&TakeU32, "TakeU32")
            .BindStatic(&TakeI64, "TakeI64")
            .BindStatic(&TakeF, "TakeF")
            .BindStatic(&TakeB, "TakeB")
            .BindStatic(&TakeS, "TakeS")
            .BindStatic(&TakeBase, "TakeBase")
            .BindStatic(&TakeDerived, "TakeDerived")
            .BindStatic(&TakeObj, "TakeObj")
            .BindStatic(&MoveVec, "MoveVec")
            .BindStatic(&TakeMany, "TakeMany")
            .BindStatic(&TakeNumbers, "TakeNumbers")
            .BindStatic(&TakeNumbersText, "TakeNumbersText")
            .BindMember(&CTestBase::Offset, "Offset")
            .BindStatic(&RetNeg, "RetNeg")
            .BindStatic(&RetU, "RetU")
            .BindStatic(&RetBig, "RetBig")
            .BindStatic(&RetF, "RetF")
            .BindStatic(&RetB, "RetB")
            .BindStatic(&RetText, "RetText")
            .BindStatic(&RetNull, "RetNull")
            .BindStatic(&RetBase, "RetBase")
            .BindStatic(&RetVec, "RetVec")
            .BindStatic(&RetObj, "RetObj")
            .BindStatic(&CountArgs, "CountArgs");
        // The base is looked up by its script name, so CTestBase has to be bound before this line.
        SqPlus::ClassBinder<CTestDerived>(nullptr, "CTestBase");
        SqPlus::ClassBinder<CTestOwned>(nullptr, nullptr, true).BindMember(&CTestOwned::Get, "Get");
        // Variables are reached as an offset from the object's start, so each template type has to
        // match its field in kind and size.
        SqPlus::ClassBinder<CTestVars>(nullptr, nullptr, true)
            .BindVar<int64_t>(offsetof(CTestVars, i), "i")
            .BindVar<float>(offsetof(CTestVars, f), "f")
            .BindVar<bool>(offsetof(CTestVars, b), "b")
            .BindVar<int64_t>(offsetof(CTestVars, ro), "ro", SqPlus::VAR_ACCESS_READ_ONLY);
    }

    // Pushes an engine object as an instance of the named class into root[name].
    void Expose(const char* global, const char* className, void* object)
    {
        // The stack holds the root table, the name and then the instance. sq_newslot takes the
        // last two, and the final pop removes the table, leaving the stack as it was.
        sq_pushroottable(vm);
        sq_pushstring(vm, global, -1);
        // The null last argument means that the instance does not free the object when it dies. A
        // null object is accepted too and gives an instance holding nothing.
        ASSERT_TRUE(SqPlus::CreateNativeClassInstance(vm, className, object, nullptr));
        sq_newslot(vm, -3, SQFalse);
        sq_poptop(vm);
    }

    // Runs a statement inside a script try block and returns the error text, or an empty string if
    // nothing was thrown. Clearing 'caught' first keeps an earlier error from being reported
    // again.
    std::string Caught(const std::string& statement)
    {
        Run(("caught <- \"\"\ntry { " + statement + " } catch (e) { caught = e }").c_str());
        const char* text = CScriptObject::GetRootTable().GetString("caught");
        // The fallback is needed because a std::string can't be built from a null pointer.
        return text ? text : "";
    }
};

// The check text is a prefix for 'this' (table, class or instance) followed by the mask for the
// arguments. A null mask checks 'this' alone, and a mask starting with '*' asks for no check at
// all.
TEST(BindingCheckText, FromMasks)
{
    struct SCase
    {
        const char* mask;
        bool hasCheck;
        const char* text;
        bool tooLong;
    };
    // The prefix takes 5 characters, so 59 more make 64, one past the limit; the 58 used at the
    // end make 63 and fit.
    const std::string longMask(59, 'n');
    const SCase cases[] = {
        {nullptr, true, "t|y|x", false},
        {"*", false, "", false},
        {"*nn", false, "", false},
        {"nn", true, "t|y|xnn", false},
        {"sn|b|s|x", true, "t|y|xsn|b|s|x", false},
        {longMask.c_str(), false, "", true},
    };
    for (const SCase& c : cases)
    {
        std::string text;
        bool tooLong = false;
        EXPECT_EQ(SqPlus::BuildCheckText(c.mask, text, &tooLong), c.hasCheck) << (c.mask ? c.mask : "null");
        // The text is compared only where a check was built.
        if (c.hasCheck)
        {
            EXPECT_EQ(text, c.text);
        }
        // Both a '*' mask and an overlong one return false; this flag is what separates "no check
        // wanted" from "refused".
        EXPECT_EQ(tooLong, c.tooLong);
    }
    // The flag is optional, so a null pointer has to be accepted here.
    std::string text;
    EXPECT_TRUE(SqPlus::BuildCheckText(std::string(58, 'n').c_str(), text, nullptr)) << "63 characters fit";
}

namespace
{
SQInteger Native(HSQUIRRELVM) { return 0; }
}

// Follows a mask from registration to the call: no mask means no arguments, "nn" means two
// numbers, and "*" lets any list through.
TEST_F(BindingTest, NativeFunctionChecks)
{
    SqPlus::RegisterGlobalNativeFunction(Native, "noMask");
    SqPlus::RegisterGlobalNativeFunction(Native, "twoNumbers", "nn");
    SqPlus::RegisterGlobalNativeFunction(Native, "anything", "*");
    // With its prefix this mask reaches 75 characters. The registration has to return null and, as
    // the last check shows, leave no global behind.
    EXPECT_TRUE(SqPlus::RegisterGlobalNativeFunction(Native, "tooLong", std::string(70, 'n').c_str()).IsNull());
    EXPECT_EQ(Caught("noMask()"), "");
    EXPECT_EQ(Caught("noMask(1)"), "wrong number of parameters");
    EXPECT_EQ(Caught("twoNumbers(1, 2.5)"), "");
    // The number in the message starts at the first argument after 'this', so the text given
    // second is parameter 2.
    EXPECT_NE(Caught("twoNumbers(1, \"a\")").find("parameter 2"), std::string::npos);
    EXPECT_EQ(Caught("anything()"), "");
    EXPECT_EQ(Caught("anything(1, \"a\", null)"), "");
    EXPECT_FALSE(CScriptObject::GetRootTable().RawExists("tooLong"));
}

// Covers finding the C++ object behind a script instance: the exact class, a derived one, an
// unrelated one and an empty one, followed by class definitions that have to fail.
TEST_F(BindingTest, ClassDefinitionsAndInstanceLookup)
{
    Expose("base", "CTestBase", &g_base);
    Expose("derived", "CTestDerived", &g_derived);
    Run("TestBaseKind <- base.Kind()\nTestDerivedKind <- derived.Kind()\nDerivedId <- derived.Id()");
    const CScriptObject root = CScriptObject::GetRootTable();
    EXPECT_EQ(root.GetInt("TestBaseKind"), 1);
    EXPECT_EQ(root.GetInt("TestDerivedKind"), 2) << "a virtual member runs the object's own override";
    EXPECT_EQ(root.GetInt("DerivedId"), 22);

    Run("CTestBase.TakeBase(derived)");
    EXPECT_EQ(g_seen.base, &g_derived) << "a derived instance is accepted where its base is wanted";
    // The field still holds its marker address before this call, so the null checked next shows
    // that the function ran and was given null.
    Run("CTestBase.TakeDerived(base)");
    EXPECT_EQ(g_seen.derived, nullptr) << "a base instance is no derived one";
    Run("class Mine extends CTestBase {}\nCTestBase.TakeBase(null)");
    EXPECT_EQ(g_seen.base, nullptr);
    Run("CTestBase.TakeBase(Mine())");
    EXPECT_EQ(g_seen.base, nullptr) << "a script instance holding nothing";
    Run("CTestBase.TakeBase(CTestOwned())");
    EXPECT_EQ(g_seen.base, nullptr) << "an unrelated class";

    // A wrong 'this' for a member function.
    Run("class Other {}");
    // Squirrel's call() passes 'this' explicitly, which is how a member function can be handed an
    // instance of an unrelated class.
    EXPECT_EQ(Caught("CTestBase.Kind.call(Other())"), "Invalid Instance Type");
    EXPECT_EQ(Caught("CTestBase().Kind()"), "Invalid Instance Type") << "an instance without an engine object";

    // A missing or non-class base gives null with the stack restored.
    const SQInteger top = sq_gettop(vm);
    EXPECT_TRUE(SqPlus::DefineClass<CTestDerived>(vm, "Orphan", "NoSuchBase").IsNull());
    // This name is found but holds a table, so it takes a different failure path from the unknown
    // name above.
    Run("notAClass <- {}");
    EXPECT_TRUE(SqPlus::DefineClass<CTestDerived>(vm, "Orphan", "notAClass").IsNull());
    EXPECT_EQ(sq_gettop(vm), top);
    EXPECT_FALSE(root.RawExists("Orphan"));

    SQUserPointer tag = nullptr;
    EXPECT_TRUE(root.GetValue("CTestBase").GetTypeTag(&tag));
    // The script class carries the C++ record's own tag. Instance lookups compare such tags, so
    // both sides have to agree on this one address.
    EXPECT_EQ(tag, SqPlus::ClassType<CTestBase>::Get()->GetTypeTag());
    EXPECT_STREQ(SqPlus::ClassType<Vec3>::Get()->GetScriptName(), "CPPVec");
    EXPECT_EQ(SqPlus::ClassType<CTestBase>::Get()->MayHaveOffset(), 0);
}

// An object made by a script lives as long as the last reference to its instance and is destroyed
// once, whether by a script or by the VM's closing.
TEST_F(BindingTest, CreatableClassesOwnTheirObjects)
{
    const int destroyedBefore = CTestOwned::destroyed;
    // The refused call must not leave an object behind; the alive count of 1 checked below would
    // otherwise be 2.
    EXPECT_EQ(Caught("CTestOwned(1)"), "wrong number of parameters");
    // The alias is a second reference to the same instance, so clearing 'owned' alone must not
    // release the object.
    Run("owned <- CTestOwned()\nownedValue <- owned.Get()\nalias <- owned");
    EXPECT_EQ(CScriptObject::GetRootTable().GetInt("ownedValue"), 9);
    EXPECT_EQ(CTestOwned::alive, 1);
    Run("owned = null");
    EXPECT_EQ(CTestOwned::alive, 1) << "still referenced";
    Run("alias = null");
    EXPECT_EQ(CTestOwned::alive, 0);
    EXPECT_EQ(CTestOwned::destroyed, destroyedBefore + 1) << "released exactly once";

    Run("kept <- [CTestOwned(), CTestOwned()]");
    EXPECT_EQ(CTestOwned::alive, 2);
    m_system.reset();
    EXPECT_EQ(CTestOwned::alive, 0) << "the VM's close releases the rest";
    // One release from the first part and two from the array.
    EXPECT_EQ(CTestOwned::destroyed, destroyedBefore + 3);

    // An instance pushed for an engine object never frees it.
    m_system = std::make_unique<CScriptSystem>(m_fs.get(), &m_vars);
    ASSERT_TRUE(m_system->Start());
    // The fixture's handle still belongs to the VM just closed, and Expose uses it, so it has to
    // be taken again.
    vm = SqPlus::CurrentVM;
    // The new VM has none of SetUp's bindings, so the class needs binding again before an instance
    // can be pushed.
    SqPlus::ClassBinder<CTestOwned>(nullptr, nullptr, true);
    // This object is on the C++ stack, so a release by the script would delete memory that was not
    // allocated with new. The count of 1 afterwards is this object itself.
    CTestOwned engineOwned;
    Expose("view", "CTestOwned", &engineOwned);
    Run("view = null");
    EXPECT_EQ(CTestOwned::alive, 1);
}

TEST_F(BindingTest, BoundVariablesPerType)
{
    Run("v <- CTestVars()");
    // A null tag skips the type check and gives the raw object, so the test can compare its memory
    // with what scripts read.
    CTestVars* vars = static_cast<CTestVars*>(CScriptObject::GetRootTable().GetValue("v").GetInstanceUp(nullptr));
    ASSERT_NE(vars, nullptr);
    struct SCase
    {
        const char* statement;
        const char* readBack;
        const char* expected;
    };
    // The cases run in order on one object. An integer variable keeps 64 bits (4294967297
    // survives) and cuts floats toward zero (-2.9 becomes -2). A bool takes only a bool: writing 1
    // after true leaves false.
    const SCase cases[] = {
        {"v.i = 7", "v.i", "7"},
        {"v.i = 4294967297", "v.i", "4294967297"},
        {"v.i = -2.9", "v.i", "-2"},
        {"v.f = 3", "v.f", "3"},
        {"v.f = 0.25", "v.f", "0.25"},
        {"v.b = true", "v.b", "true"},
        {"v.b = 1", "v.b", "false"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.statement);
        Run(c.statement);
        EXPECT_STREQ(Eval(c.readBack).ToStringConverted().GetText(), c.expected);
    }
    // The fields hold the last write of each kind, which shows that the assignments reached C++
    // memory and not a slot in the instance.
    EXPECT_EQ(vars->i, -2);
    EXPECT_FLOAT_EQ(vars->f, 0.25f);
    EXPECT_FALSE(vars->b);
    EXPECT_EQ(Eval("v.ro").ToInteger(), 5);
    // a failing _set or _get reads as the indexing's own error, as in Squirrel 2.2.5
    EXPECT_EQ(Caught("v.ro = 1"), "the index 'ro' does not exist");
    EXPECT_EQ(Caught("local x = v.nothing"), "the index 'nothing' does not exist");
    EXPECT_STREQ(CScriptObject::GetRootTable().GetValue("__SqTypes").Format().GetText(), "table");
    // A second variable did not add the metamethods again, and a long name
    // is cut the same way when bound and when looked up.
    const std::string longName(300, 'q');
    CScriptObject cls = CScriptObject::GetRootTable().GetValue("CTestVars");
    EXPECT_EQ(SqPlus::GetVarRef(cls, longName.c_str()), SqPlus::GetVarRef(cls, longName.substr(0, 254).c_str()));
}

// The VM reads plain bound variables itself (without the _get call); every
// read must still give what the binding's _get gives.
TEST_F(BindingTest, BoundVariableReadsMatchTheGetter)
{
    // Plain inherits the binding's getter, while Own replaces it. A shortcut for bound variables
    // must therefore serve Plain and stay out of the way for Own, where own.i has to run the
    // script's _get and give "own i".
    Run("class Plain extends CTestVars {}\n"
        "class Own extends CTestVars { function _get(k) { return \"own \" + k } }\n"
        "plain <- Plain(); plain.i = -3; plain.b = true\n"
        "own <- Own(); v <- CTestVars()");
    Expose("empty", "CTestVars", nullptr);
    struct SCase
    {
        const char* read;
        const char* expected;
    };
    // The last case indexes with a text in brackets, which has to reach the same variable as the
    // dot form.
    const SCase reads[] = {
        {"plain.i", "-3"},
        {"plain.b", "true"},
        {"plain.ro", "5"},
        {"own.i", "own i"},
        {"v[\"i\"]", "0"},
    };
    for (const SCase& c : reads)
        EXPECT_STREQ(Eval(c.read).ToStringConverted().GetText(), c.expected) << c.read;
    EXPECT_EQ(Caught("local x = empty.i"), "the index 'i' does not exist") << "an instance holding nothing";
    // the record the getter looks up, replaced on one instance
    EXPECT_EQ(Caught("v._vi = 1; local x = v.i"), "the index 'i' does not exist");

    // A variable bound again as a constant reads the constant, not memory.
    CScriptObject cls = SqPlus::ClassBinder<SConstVars>(nullptr, nullptr, true)
                            .BindVar<int64_t>(offsetof(SConstVars, i), "i")
                            .GetClassObject();
    // For a constant the third argument is the value itself and not an offset. The field holds 8,
    // so reading 42 proves that memory was not consulted.
    SqPlus::BindVar<int64_t>(cls, SqPlus::ClassType<SConstVars>::Get(), 42, "i", SqPlus::VAR_ACCESS_CONSTANT);
    EXPECT_EQ(Eval("CConstVars().i").ToInteger(), 42);
}

// Calls bound functions with fitting, wrong and missing arguments. A bad argument does not raise
// an error here: it arrives as zero, false, empty text or null.
TEST_F(BindingTest, CallHelperArgumentConversions)
{
    struct SCase
    {
        const char* call;
        int64_t i;
    };
    // Floats are cut toward zero, and large integers keep their low bits: 4294967297 is 2^32 + 1,
    // so 32 bits leave 1, and 65537 is 2^16 + 1, so 16 bits leave 1.
    const SCase ints[] = {
        {"TakeI32(2.9)", 2},         {"TakeI32(-2.9)", -2},        {"TakeI32(4294967297)", 1},
        {"TakeI16(65537)", 1},       {"TakeU32(-1)", 4294967295LL}, {"TakeI64(1099511627776)", 1099511627776LL},
        {"TakeI32(\"x\")", 0},       {"TakeI32()", 0},             {"TakeI32(null)", 0},
    };
    for (const SCase& c : ints)
    {
        // Reset before each call, since several cases expect the same number and a skipped call
        // would otherwise pass.
        g_seen.i = -99;
        Run((std::string("CTestBase.") + c.call).c_str());
        EXPECT_EQ(g_seen.i, c.i) << c.call;
    }
    Run("CTestBase.TakeF(3)");
    EXPECT_FLOAT_EQ(g_seen.f, 3.0f);
    Run("CTestBase.TakeF(\"no\")");
    EXPECT_FLOAT_EQ(g_seen.f, 0.0f);
    Run("CTestBase.TakeB(true)");
    EXPECT_TRUE(g_seen.b);
    // The previous call left true, so the false seen next has to come from this one.
    Run("CTestBase.TakeB(1)");
    EXPECT_FALSE(g_seen.b) << "an integer is no bool";
    Run("CTestBase.TakeS(\"hello\")");
    EXPECT_EQ(g_seen.s, "hello");
    Run("CTestBase.TakeS(5)");
    EXPECT_EQ(g_seen.s, "") << "a failed text fetch passes the empty text";
    Run("CTestBase.TakeObj(null)");
    EXPECT_TRUE(g_seen.scriptNull);
    Run("CTestBase.TakeObj(1)");
    EXPECT_FALSE(g_seen.scriptNull);
    // A native closure's free variable is pushed after the arguments. With none given it sits
    // where the first argument would be, so the binding has to leave it out when it counts them.
    Run("CTestBase.TakeObj()");
    EXPECT_TRUE(g_seen.scriptNull) << "a missing argument is null, never the closure's free variable";
    Run("CTestBase.TakeMany(3, 1.5, true, \"z\")");
    EXPECT_EQ(g_seen.i, 3);
    EXPECT_FLOAT_EQ(g_seen.f, 1.5f);
    EXPECT_EQ(g_seen.s, "z");
    Run("CTestBase.TakeMany()");
    EXPECT_EQ(g_seen.i, 0);
    EXPECT_EQ(g_seen.s, "");
    EXPECT_EQ(Eval("CTestBase.CountArgs(1, 2)").ToInteger(), 3) << "the VM itself: the free variable is popped";

    Run("pv <- CPPVec()");
    // Points into the object owned by the script's instance, so it is valid only while pv keeps
    // that instance alive.
    Vec3* held = static_cast<Vec3*>(CScriptObject::GetRootTable().GetValue("pv").GetInstanceUp(nullptr));
    ASSERT_NE(held, nullptr);
    held->x = 4.0f;
    Run("CTestBase.MoveVec(pv)");
    EXPECT_FLOAT_EQ(g_seen.v.x, 4.0f);
    EXPECT_FLOAT_EQ(held->x, 5.0f) << "the function changes the script's value";
    // A reference parameter still needs an object, so the function gets a zeroed one, and its
    // change to x reaches no script value.
    Run("CTestBase.MoveVec(1)");
    EXPECT_FLOAT_EQ(g_seen.v.x, 0.0f) << "no instance: a zeroed value";
}

// Functions of numbers and bools alone read their arguments straight from
// the frame: each argument list must reach them as it reaches the same
// parameters read one by one (conversions, wrong kinds, missing and extra
// arguments), and a method on an instance holding nothing fails alike.
TEST_F(BindingTest, NumberArgumentsReadFromTheFrameAsOneByOne)
{
    // The lists cover plain values, mixed number kinds, values beyond 32 bits, floats too large
    // for an integer, wrong kinds, NaN, and short or empty lists. No expected numbers are given,
    // only that both ways of reading agree.
    const char* lists[] = {
        "3, 1.5, true, 7, 9",
        "2.9, 3, false, -1, -2.5",
        "4294967297, -0.5, 1, 4294967296.0, 1099511627776",
        "1e30, 1e30, null, -1e30, 1e30",
        "\"1\", \"2\", \"x\", [3], {}",
        "CTestBase.RetBase(), null, true, 0.0 / 0.0, 0.0 / 0.0",
        "-7",
        "",
    };
    for (const char* list : lists)
    {
        // The text is appended only to a non-empty list, because a leading comma would not
        // compile. After "-7" it lands on the float parameter, where a wrong kind gives the same
        // zero as a missing argument.
        const std::string text = *list != 0 ? std::string(list) + ", \"t\"" : std::string();
        g_numbers = SNumbers();
        // The returned bool is compared as text, so a result of another kind would differ as well.
        const std::string fromFrame =
            Eval(("CTestBase.TakeNumbers(" + std::string(list) + ")").c_str()).ToStringConverted().GetText();
        const SNumbers seen = g_numbers;
        // Reset again so that the second call can't pass on the numbers left by the first.
        g_numbers = SNumbers();
        const std::string oneByOne =
            Eval(("CTestBase.TakeNumbersText(" + text + ")").c_str()).ToStringConverted().GetText();
        EXPECT_EQ(fromFrame, oneByOne) << list;
        EXPECT_TRUE(seen == g_numbers) << list << ": " << seen.i << " " << seen.f << " " << seen.b << " " << seen.u
                                       << " " << seen.l << " against " << g_numbers.i << " " << g_numbers.f << " "
                                       << g_numbers.b << " " << g_numbers.u << " " << g_numbers.l;
    }
    // Extra arguments are ignored; the free variable is never one of them.
    Run("CTestBase.TakeNumbers(1, 2, true, 4, 5, \"s\", 6, 7)");
    EXPECT_TRUE((g_numbers == SNumbers{1, 2.0f, true, 4u, 5}));
    Run("CTestBase.TakeNumbers(1, 2)");
    EXPECT_TRUE((g_numbers == SNumbers{1, 2.0f, false, 0u, 0})) << "missing arguments arrive zeroed";

    // The object's id is 11, so this is 11 + 4 + 2; the next line leaves out the scale and gets 11
    // + 4 + 0.
    EXPECT_EQ(Eval("CTestBase.RetBase().Offset(4, 2.5)").ToInteger(), 17);
    EXPECT_EQ(Eval("CTestBase.RetBase().Offset(4)").ToInteger(), 15);
    // RetNull gives an instance holding nothing, so the call gets as far as the method and has to
    // fail there without touching an object.
    const std::string nullInstance = Caught("CTestBase.RetNull().Offset(4, 1.0)");
    EXPECT_FALSE(nullInstance.empty());
    EXPECT_EQ(nullInstance, Caught("CTestBase.RetNull().Id()")) << "the same error as any method";
    EXPECT_EQ(Caught("CTestBase.Offset(4, 1.0)"), nullInstance) << "called on the class itself";
}

// Covers the way back to the script: numbers keep their sign and width, a void function gives
// null, pointers become instances, and values are copied.
TEST_F(BindingTest, CallHelperResults)
{
    struct SCase
    {
        const char* call;
        const char* text;
    };
    const SCase cases[] = {
        {"CTestBase.RetNeg()", "-1"},         {"CTestBase.RetU()", "4294967295"},
        {"CTestBase.RetBig()", "1099511627776"}, {"CTestBase.RetF()", "0.5"},
        {"CTestBase.RetB()", "true"},         {"CTestBase.RetText()", "text"},
        {"CTestBase.RetObj()", "77"},         {"CTestBase.TakeI32(1)", "null"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(Eval(c.call).ToStringConverted().GetText(), c.text) << c.call;

    CScriptObject nullResult = Eval("CTestBase.RetNull()");
    EXPECT_TRUE(nullResult.IsInstance()) << "a null pointer is an instance holding nothing";
    EXPECT_EQ(nullResult.GetInstanceUp(SqPlus::ClassType<CTestBase>::Get()->GetTypeTag()), nullptr);
    // Both instances refer to g_base, yet the script compares the instances and not the objects
    // behind them.
    EXPECT_FALSE(Eval("CTestBase.RetBase() == CTestBase.RetBase()").ToBool()) << "each push is a new instance";
    EXPECT_EQ(Eval("CTestBase.RetBase().Id()").ToInteger(), 11);

    g_engineVec.x = 2.0f;
    Run("r1 <- CTestBase.RetVec()\nr2 <- CTestBase.RetVec()");
    const CScriptObject root = CScriptObject::GetRootTable();
    Vec3* r1 = static_cast<Vec3*>(root.GetValue("r1").GetInstanceUp(nullptr));
    Vec3* r2 = static_cast<Vec3*>(root.GetValue("r2").GetInstanceUp(nullptr));
    ASSERT_TRUE(r1 && r2);
    EXPECT_NE(r1, r2);
    EXPECT_FLOAT_EQ(r1->x, 2.0f);
    // Changing one copy and then checking the source and the other copy shows that the three share
    // no storage.
    r1->x = 9.0f;
    EXPECT_FLOAT_EQ(g_engineVec.x, 2.0f) << "value results are independent copies";
    EXPECT_FLOAT_EQ(r2->x, 2.0f);

    // Without the value class the push reports and the script gets null.
    Run("CPPVec <- null");
    // The class is looked up by its script name when the value is pushed, so replacing that global
    // is enough to make the result null.
    EXPECT_TRUE(Eval("CTestBase.RetVec()").IsNull());
}

// A tweak value keeps a number or vector with its kind, an optional range and a script callback;
// setting it from the window stores the value and then calls the callback.
TEST_F(BindingTest, TweakValues)
{
    // Collects each argument separately, so the array shows how many were passed as well as their
    // values.
    Run("got <- []\nfunction cb(...) { for (local k = 0; k < vargc; k++) got.append(vargv[k]) }");
    const CScriptObject root = CScriptObject::GetRootTable();
    const CScriptObject cb = root.GetValue("cb");
    STweakValue i("i", cb, int32_t(3));
    STweakValue f("f", cb, 1.5f);
    Vec3 v;
    v.x = 1.0f;
    STweakValue vec("v", cb, v);
    STweakValue fr("fr", cb, 0.5f, 0.0f, 1.0f);
    STweakValue ir("ir", cb, int32_t(2), int32_t(0), int32_t(5));
    STweakValue vr("vr", cb, v, -1.0f, 1.0f);
    EXPECT_EQ(i.kind, STweakValue::KIND_INT);
    EXPECT_FALSE(f.hasRange);
    EXPECT_TRUE(fr.hasRange);
    EXPECT_FLOAT_EQ(fr.maximum.f, 1.0f);
    EXPECT_EQ(ir.maximum.i, 5);
    EXPECT_EQ(vr.kind, STweakValue::KIND_VECTOR);
    EXPECT_FLOAT_EQ(vec.GetVector().x, 1.0f);

    i.SetFromWindow(int32_t(4));
    f.SetFromWindow(2.5f);
    v.y = 2.0f;
    vec.SetFromWindow(v);
    const CScriptObject got = root.GetValue("got");
    // One entry for the integer, one for the float and three for the vector, which is passed as
    // separate components. Index 3 is therefore the vector's y, set to 2 above.
    ASSERT_EQ(got.GetSize(), 5);
    EXPECT_STREQ(got.GetValue(0).Format().GetText(), "int:4");
    EXPECT_STREQ(got.GetValue(1).Format().GetText(), "float:2.5");
    EXPECT_STREQ(got.GetValue(3).Format().GetText(), "float:2");

    // The callback is an integer, so calling it fails. The stack top taken next shows that the
    // failed call cleans up after itself.
    STweakValue broken("b", CScriptObject(int64_t(5)), 1.0f);
    const SQInteger top = sq_gettop(vm);
    broken.SetFromWindow(7.0f);
    EXPECT_FLOAT_EQ(broken.GetFloat(), 7.0f) << "the value is set before the call fails";
    EXPECT_EQ(sq_gettop(vm), top);
    // Setting a value of another type changes the kind too; this one was a float until now.
    broken.Set(int32_t(3), cb);
    EXPECT_EQ(broken.kind, STweakValue::KIND_INT);
}

namespace
{
// Bound by its address, so it needs storage that outlives the script table.
int64_t g_tableCount = 3;
}

// Builds table variables by hand: a record for each name, and a delegate whose _get and _set find
// it.
TEST_F(BindingTest, TableVariablesAndConstants)
{
    CScriptObject table = CScriptObject::CreateTable();
    CScriptObject::GetRootTable().SetValue("cfg", table);
    // Stores a record as raw bytes in userdata under the variable's key. The table has no slot
    // with the plain name, so Squirrel turns to the delegate when a script uses it.
    auto bind = [&](const char* name, const SqPlus::VarRef& record) {
        ASSERT_TRUE(table.NewUserDataMember(SqPlus::VarKey(name).c_str(), sizeof(SqPlus::VarRef), nullptr));
        SQUserPointer payload = nullptr, tag = nullptr;
        ASSERT_TRUE(table.RawGetUserData(SqPlus::VarKey(name).c_str(), &payload, &tag));
        std::memcpy(payload, &record, sizeof record);
    };
    // With static access the first argument is the variable's address, and 8 is the size of the
    // int64_t behind it.
    bind("count", SqPlus::VarRef(uint64_t(reinterpret_cast<uintptr_t>(&g_tableCount)), SqPlus::VAR_TYPE_INT, nullptr,
                                 &SqPlus::ClassTypeCopyImpl<int64_t>::Copy, 8, SqPlus::VAR_ACCESS_STATIC, "int"));
    // Here the first argument is the number itself, so there is no memory to write to, and an
    // assignment has to fail.
    bind("answer", SqPlus::VarRef(42, SqPlus::VAR_TYPE_INT, nullptr, &SqPlus::ClassTypeCopyImpl<int64_t>::Copy, 8,
                                  SqPlus::VAR_ACCESS_CONSTANT, "int"));
    CScriptObject delegate = CScriptObject::CreateTable();
    delegate.Push();
    // Registration goes into the table on top of the stack, which is why the delegate is pushed
    // first and popped afterwards. The mask wants a text key, then a number, bool, text or
    // instance.
    SqPlus::RegisterNativeFunction(SqPlus::SetTableVar, "_set", "sn|b|s|x");
    SqPlus::RegisterNativeFunction(SqPlus::GetTableVar, "_get", "s");
    sq_poptop(vm);
    ASSERT_TRUE(table.SetDelegate(delegate));

    EXPECT_EQ(Eval("cfg.count").ToInteger(), 3);
    Run("cfg.count = 8");
    EXPECT_EQ(g_tableCount, 8);
    EXPECT_EQ(Eval("cfg.answer").ToInteger(), 42);
    EXPECT_EQ(Caught("cfg.answer = 1"), "the index 'answer' does not exist");
    EXPECT_EQ(Caught("local x = cfg.missing"), "the index 'missing' does not exist");

    const CScriptObject made = SqPlus::RegisterClassWithConstructor(vm, "Made", SqPlus::ClassType<CTestOwned>::Get(),
                                                                    &SqPlus::DefaultConstruct<CTestOwned>);
    EXPECT_TRUE(made.IsClass());
    const int aliveBefore = CTestOwned::alive;
    EXPECT_STREQ(Eval("typeof Made()").ToString(), "instance");
    // The instance was only a temporary in the expression, so its object is already gone once the
    // result has been read.
    EXPECT_EQ(CTestOwned::alive, aliveBefore) << "the made object was released with its instance";
    EXPECT_EQ(Caught("Made(1)"), "wrong number of parameters");
}

TEST_F(BindingTest, TextBufferVariables)
{
    // Static, because the record stores its address and the VM holding that record is closed only
    // after the test body has returned.
    static SqPlus::ScriptStringVar<4> label;
    CScriptObject table = CScriptObject::CreateTable();
    CScriptObject::GetRootTable().SetValue("labels", table);
    const SqPlus::VarRef record(uint64_t(reinterpret_cast<uintptr_t>(&label)), SqPlus::VAR_TYPE_STRING, nullptr,
                                nullptr, 0, SqPlus::VAR_ACCESS_STATIC, "string");
    // The key is written out here: "_v" followed by the variable's name.
    ASSERT_TRUE(table.NewUserDataMember("_vlabel", sizeof record, nullptr));
    SQUserPointer payload = nullptr, tag = nullptr;
    ASSERT_TRUE(table.RawGetUserData("_vlabel", &payload, &tag));
    std::memcpy(payload, &record, sizeof record);
    CScriptObject delegate = CScriptObject::CreateTable();
    delegate.Push();
    SqPlus::RegisterNativeFunction(SqPlus::SetTableVar, "_set", "sn|b|s|x");
    SqPlus::RegisterNativeFunction(SqPlus::GetTableVar, "_get", "s");
    sq_poptop(vm);
    table.SetDelegate(delegate);

    Run("labels.label = \"abcdef\"");
    EXPECT_STREQ(label.text, "abcd") << "cut to the buffer";
    EXPECT_STREQ(Eval("labels.label").ToString(), "abcd");
    // The copy needs a buffer of its own; the last check shows that it does not point into the
    // original.
    const SqPlus::ScriptStringVar<4> copy = label;
    EXPECT_STREQ(copy.text, "abcd");
    EXPECT_NE(copy.text, label.text);
}

namespace
{
SQInteger ArgCount(HSQUIRRELVM vm)
{
    // The top is read before the result is pushed, so it counts 'this' and the arguments only.
    // Returning 1 tells Squirrel that the top value is the result.
    sq_pushinteger(vm, sq_gettop(vm));
    return 1;
}
SQInteger Twice(HSQUIRRELVM vm)
{
    SQInteger n = 0;
    // Position 1 is 'this', so the first argument is at 2.
    sq_getinteger(vm, 2, &n);
    sq_pushinteger(vm, 2 * n);
    return 1;
}

// The count includes 'this': 2 lets Twice take exactly one argument, and -1 asks for at least
// 'this' and allows more. In ".n" the dot accepts any 'this'. The entry with a null name ends the
// list, so it has to stay last.
const SqPlus::ScriptFunctionEntry kTableFunctions[] = {
    {"ArgCount", &ArgCount, -1, nullptr},
    {"Twice", &Twice, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};
const SqPlus::ScriptFunctionEntry kDelegateFunctions[] = {
    {"FromDelegate", &ArgCount, 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
// The type selects which of the three value columns is used: integer, float or text. The others
// are only filled in.
const SqPlus::ScriptConstantEntry kConstants[] = {
    {"Answer", OT_INTEGER, 42, 0.0f, nullptr},
    {"Half", OT_FLOAT, 0, 0.5f, nullptr},
    {"Word", OT_STRING, 0, 0.0f, "text"},
    {nullptr, OT_NULL, 0, 0.0f, nullptr},
};
// A good entry comes first, so the refusal happens partway through and the test can see that
// nothing of the table remains.
const SqPlus::ScriptConstantEntry kBadConstants[] = {
    {"Fine", OT_INTEGER, 1, 0.0f, nullptr},
    {"Flag", OT_BOOL, 1, 0.0f, nullptr},
    {nullptr, OT_NULL, 0, 0.0f, nullptr},
};
const SqPlus::ScriptFunctionEntry kBadMask[] = {
    {"Broken", &ArgCount, 2, "q"},
    {nullptr, nullptr, 0, nullptr},
};

// An object whose own release a script instance calls.
struct CTestReleasable final : SqPlus::IScriptOwnedNative
{
    static inline int released = 0;
    void ReleaseNative() override
    {
        ++released;
        // The object deletes itself, so it has to come from new, and nothing may touch it after
        // this call.
        delete this;
    }
    int32_t value = 5;
};
SQInteger ConstructReleasable(HSQUIRRELVM)
{
    CTestReleasable* object = new CTestReleasable();
    // On success the script instance owns the object. On failure nobody does, so it has to be
    // released here or it would leak; the negative result is still returned so that the script
    // sees the error.
    const SQInteger result = SqPlus::AttachNativeToThis(object);
    if (result < 0)
        object->ReleaseNative();
    return result;
}
SQInteger ReleasableValue(HSQUIRRELVM vm)
{
    SQUserPointer up = nullptr;
    sq_getinstanceup(vm, 1, &up, nullptr);
    // An instance without an attached object gives -1 instead of a read through null.
    sq_pushinteger(vm, up ? static_cast<CTestReleasable*>(up)->value : -1);
    return 1;
}
// The "x" allows only an instance as 'this', and the count of 1 leaves no room for arguments.
const SqPlus::ScriptFunctionEntry kClassFunctions[] = {
    {"constructor", &ConstructReleasable, 1, "x"},
    {"Value", &ReleasableValue, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};
// The address of a description serves as the class's type tag, so these are globals that stay in
// place for as long as a VM may use them.
SqPlus::ScriptClassDescription g_releasableClass("Releasable", nullptr, kClassFunctions);
// Has no constructor entry, so its instances get their object from the base's constructor.
SqPlus::ScriptClassDescription g_derivedClass("DerivedReleasable", "Releasable", kDelegateFunctions);
SqPlus::ScriptClassDescription g_orphanClass("OrphanClass", "NoSuchBase", kDelegateFunctions);
} // namespace

TEST_F(BindingTest, TablesFromDescriptions)
{
    ASSERT_TRUE(SqPlus::RegisterTable(vm, {"Described", kTableFunctions, kConstants, kDelegateFunctions}));
    EXPECT_EQ(Eval("Described.ArgCount(1, 2)").ToInteger(), 3) << "this and two arguments";
    EXPECT_EQ(Eval("Described.Twice(4)").ToInteger(), 8);
    // The numbering leaves out 'this', so position 2 on the stack is reported as parameter 1.
    EXPECT_NE(Caught("Described.Twice(\"a\")").find("parameter 1"), std::string::npos);
    EXPECT_EQ(Caught("Described.Twice()"), "wrong number of parameters");
    EXPECT_EQ(Eval("Described.Answer").ToInteger(), 42);
    EXPECT_FLOAT_EQ(Eval("Described.Half").ToFloat(), 0.5f);
    EXPECT_STREQ(Eval("Described.Word").ToString(), "text");
    EXPECT_EQ(Eval("Described.FromDelegate()").ToInteger(), 1) << "found through the delegate";
    // rawin looks only at the table's own slots, which separates the functions of the table from
    // those of its delegate.
    EXPECT_FALSE(Eval("Described.rawin(\"FromDelegate\")").ToBool());

    // Refused descriptions leave nothing behind.
    const SQInteger top = sq_gettop(vm);
    EXPECT_FALSE(SqPlus::RegisterTable(vm, {"BadConstants", nullptr, kBadConstants, nullptr}));
    EXPECT_FALSE(SqPlus::RegisterTable(vm, {"BadMask", kBadMask, nullptr, nullptr}));
    EXPECT_EQ(sq_gettop(vm), top);
    EXPECT_FALSE(CScriptObject::GetRootTable().RawExists("BadConstants"));
    EXPECT_FALSE(CScriptObject::GetRootTable().RawExists("BadMask"));
}

TEST_F(BindingTest, ClassesFromDescriptionsOwnWhatTheirConstructorsAttach)
{
    ASSERT_TRUE(SqPlus::RegisterClassFromTable(vm, g_releasableClass));
    // Names Releasable as its base, so it has to be registered second.
    ASSERT_TRUE(SqPlus::RegisterClassFromTable(vm, g_derivedClass));
    SQUserPointer tag = nullptr;
    ASSERT_TRUE(CScriptObject::GetRootTable().GetValue("Releasable").GetTypeTag(&tag));
    EXPECT_EQ(tag, g_releasableClass.GetTypeTag()) << "the description is the type tag";
    const SQInteger top = sq_gettop(vm);
    EXPECT_FALSE(SqPlus::RegisterClassFromTable(vm, g_orphanClass));
    EXPECT_EQ(sq_gettop(vm), top);
    EXPECT_FALSE(CScriptObject::GetRootTable().RawExists("OrphanClass"));

    const int releasedBefore = CTestReleasable::released;
    Run("r <- Releasable(); d <- DerivedReleasable()");
    EXPECT_EQ(Eval("r.Value()").ToInteger(), 5);
    EXPECT_EQ(Eval("d.Value()").ToInteger(), 5) << "the base's functions and constructor";
    EXPECT_EQ(Eval("d.FromDelegate()").ToInteger(), 1);
    Run("r = null; d = null");
    EXPECT_EQ(CTestReleasable::released, releasedBefore + 2) << "each instance released its object once";

    // An instance made for a native object with the owning hook frees it.
    sq_pushroottable(vm);
    sq_pushstring(vm, "made", -1);
    // Unlike Expose, this passes no fourth argument; the default hook makes the instance the
    // owner, so the object has to come from new.
    ASSERT_TRUE(SqPlus::CreateNativeClassInstance(vm, "Releasable", new CTestReleasable()));
    sq_newslot(vm, -3, SQFalse);
    sq_poptop(vm);
    EXPECT_EQ(Eval("made.Value()").ToInteger(), 5);
    Run("made = null");
    EXPECT_EQ(CTestReleasable::released, releasedBefore + 3);
    // Only a constructor's instance can take an object.
    SqPlus::RegisterGlobalNativeFunction(&ConstructReleasable, "attachToTable", "*");
    EXPECT_EQ(Caught("attachToTable()"), "AttachNativeToThis: 'this' is no instance");
    // Called as a plain function, 'this' is the root table, so attaching fails. The extra release
    // comes from the constructor's own clean-up of the object it had made.
    EXPECT_EQ(CTestReleasable::released, releasedBefore + 4);
}

namespace
{
// A record of a class that derives from another at an offset.
class CTestRecord final : public SqPlus::ClassTypeBase
{
public:
    // Passes the name, base and offset straight on, so a test can build a chain without real
    // classes behind it.
    CTestRecord(const char* name, SqPlus::ClassTypeBase* base, int32_t offset)
        : ClassTypeBase(name, base, offset)
    {
    }
    SqPlus::CopyVarFunc GetCopyFunction() override { return nullptr; }
};

// A part that sits behind another base in the whole object.
struct CTestPart
{
    // Starts with a value different from the front part's 7, so a read from the wrong part is
    // noticed.
    int64_t value = 31;
    int64_t Value() { return value; }
};
struct CTestFront
{
    virtual ~CTestFront() = default;
    int64_t front = 7;
};
// The front part comes first with its virtual table pointer and its field, so CTestPart begins
// some bytes into the object.
struct CTestWhole final : CTestFront, CTestPart
{
};
} // namespace

CORV_SCRIPT_CLASS_NAME(CTestPart, "CTestPart");

// Offsets are summed from the class up to the wanted base: C to B is 8 and B to A is 16, so C to A
// is 24.
TEST(BindingRecords, OffsetsAddUpAlongTheBaseChain)
{
    CTestRecord a("A", nullptr, 0);
    CTestRecord b("B", &a, 16);
    CTestRecord c("C", &b, 8);
    EXPECT_EQ(c.OffsetToBase(&a), 24);
    EXPECT_EQ(c.OffsetToBase(&b), 8);
    // Asking in the wrong direction also gives 0, the same answer as a base at offset zero, so the
    // result alone doesn't prove a relation.
    EXPECT_EQ(a.OffsetToBase(&b), 0) << "no base";
    EXPECT_EQ(c.MayHaveOffset(), 1);
    CTestRecord flatA("FlatA", nullptr, 0);
    CTestRecord flatB("FlatB", &flatA, 0);
    EXPECT_EQ(flatB.MayHaveOffset(), 0);
    EXPECT_EQ(flatB.MayHaveOffset(), 0) << "cached";
}

// An instance of a derived class whose base part is not at the object's
// start: the base's bound function and variable see the base part.
TEST_F(BindingTest, DerivedInstancesReachTheirBasePartAtItsOffset)
{
    CTestWhole whole;
    whole.value = 44;
    const auto* wholeAt = reinterpret_cast<const uint8_t*>(&whole);
    // The static_cast moves the pointer to the base part. If that part starts 16 bytes in, wholeAt
    // - partAt is -16, and subtracting this from the object's address lands on the part.
    const auto* partAt = reinterpret_cast<const uint8_t*>(static_cast<CTestPart*>(&whole));
    // If both addresses were equal, the rest would pass without any adjustment and prove nothing.
    ASSERT_NE(wholeAt, partAt);
    SqPlus::ClassBinder<CTestPart>(nullptr, nullptr)
        .BindMember(&CTestPart::Value, "Value")
        .BindVar<int64_t>(offsetof(CTestPart, value), "value");
    // The whole's record: its base part is reached by subtracting the offset.
    static CTestRecord wholeRecord("CTestWhole", SqPlus::ClassType<CTestPart>::Get(), int32_t(wholeAt - partAt));
    CScriptObject wholeClass;
    // Uses the hand-made record instead of a binder, so the class carries the measured offset to
    // its base.
    ASSERT_TRUE(SqPlus::CreateClass(vm, wholeClass, &wholeRecord, "CTestWhole", "CTestPart"));
    Expose("whole", "CTestWhole", &whole);
    EXPECT_EQ(Eval("whole.Value()").ToInteger(), 44);
    Run("whole.value = 45");
    EXPECT_EQ(whole.value, 45);
    EXPECT_EQ(Eval("whole.value").ToInteger(), 45);
    // A write without the adjustment would land at the start of the object, inside CTestFront's
    // part.
    EXPECT_EQ(whole.front, 7) << "the other base is untouched";
}
