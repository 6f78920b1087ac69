/*
 * Pins down how a CVar turns text, integers and floats into a stored value, and when it tells its
 * callbacks. The tests build local variables, write them with the setters and compare the three
 * getters through ExpectReading. The callbacks append to the shared log g_notified, which has to
 * be emptied before a test that reads it: the CVarSetters fixture does so in SetUp, and the
 * callback test does it itself. Later tests cover comparing values in the variable's type and the
 * registry entry a variable holds while it lives.
 */
#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_notified;

// The value is read back from the variable, so an entry such as "test_float_text=2.6" also shows
// that the new text was in place before the callback ran.
void Notified(String name, CVar* variable)
{
    g_notified.push_back(std::string(name.GetText()) + "=" + variable->GetPChar());
}

void AlsoNotified(String name, CVar*) { g_notified.push_back(std::string("also ") + name.GetText()); }

void ThirdCallback(String, CVar*) { g_notified.push_back("third"); }

CVarDescriptor Descriptor(int32_t type, float min = -1.0f, float max = -1.0f, float step = 0.0f)
{
    return CVarDescriptor(UniString("test variable"), type, min, max, step);
}

// The three readings are listed apart because they need not agree: an int variable given
// "99999999999" keeps that text, reads INT32_MAX as integer and about 1e11 as float.
struct Reading
{
    const char* text;
    int32_t intValue;
    float floatValue;
};

// Floats are compared exactly, so an expected literal has to round to the very float the variable
// holds.
void ExpectReading(const CVar& variable, const Reading& expected, const char* what)
{
    EXPECT_STREQ(variable.GetPChar(), expected.text) << what;
    EXPECT_EQ(variable.GetInt(), expected.intValue) << what;
    EXPECT_EQ(variable.GetFloat(), expected.floatValue) << what;
}

class CVarSetters : public ::testing::Test
{
protected:
    void SetUp() override { g_notified.clear(); }
};

// A bool goes through the integer reading: "-3" is non-zero and becomes 1, while "0.5" is cut to 0
// and "true" has no leading digits, so both end as 0. The given text is replaced by "0" or "1".
TEST_F(CVarSetters, BoolHoldsZeroOrOne)
{
    CVar variable(String("test_bool"), String("0"), 0, Descriptor(CVT_BOOL));
    struct
    {
        const char* input;
        Reading expected;
    } cases[] = {
        {"7", {"1", 1, 1.0f}},
        {"no number", {"0", 0, 0.0f}},
        {"-3", {"1", 1, 1.0f}},
        {"0.5", {"0", 0, 0.0f}},
        {"true", {"0", 0, 0.0f}},
    };
    for (const auto& c : cases)
    {
        variable.SetString(String(c.input));
        ExpectReading(variable, c.expected, c.input);
    }
    variable.SetInt(5);
    ExpectReading(variable, {"1", 1, 1.0f}, "SetInt 5");
    variable.SetFloat(0.5f);
    ExpectReading(variable, {"0", 0, 0.0f}, "SetFloat 0.5");
}

// The text stays exactly as given and the numbers are read from it: leading blanks are skipped and
// reading stops at the first character that does not fit, so "  -12abc" gives -12. Integers beyond
// 32 bits stop at INT32_MAX or INT32_MIN. The range 0 to 10 is there to be exceeded, by 42, 50 and
// -7.
TEST_F(CVarSetters, IntReadsDecimalAndNeverClamps)
{
    CVar variable(String("test_int"), String("3"), 0, Descriptor(CVT_INT, 0.0f, 10.0f));
    ExpectReading(variable, {"3", 3, 3.0f}, "default");
    struct
    {
        const char* input;
        Reading expected;
    } cases[] = {
        {"42", {"42", 42, 42.0f}},
        {"  -12abc", {"  -12abc", -12, -12.0f}},
        {"1.0", {"1.0", 1, 1.0f}},
        {"99999999999", {"99999999999", INT32_MAX, 99999999999.0f}},
        {"-99999999999", {"-99999999999", INT32_MIN, -99999999999.0f}},
        {"abc", {"abc", 0, 0.0f}},
        {"50", {"50", 50, 50.0f}},
    };
    for (const auto& c : cases)
    {
        variable.SetString(String(c.input));
        ExpectReading(variable, c.expected, c.input);
    }
    variable.SetInt(-7);
    ExpectReading(variable, {"-7", -7, -7.0f}, "SetInt -7");
    variable.SetFloat(2.9f);
    ExpectReading(variable, {"2.9", 2, 2.9f}, "SetFloat 2.9");
}

// Snapping takes the floor of value over step, not the nearest step: 1.7 / 0.5 = 3.4 gives 3
// steps, or 1.5, and -0.2 / 0.5 = -0.4 gives -1 step, or -0.5. The integer reading then cuts
// towards zero, so -0.5 reads as 0.
TEST_F(CVarSetters, FloatSnapsDownToItsStep)
{
    CVar half(String("test_float_half"), String("0"), 0, Descriptor(CVT_FLOAT, -1.0f, -1.0f, 0.5f));
    struct
    {
        float input;
        Reading expected;
    } cases[] = {
        {1.7f, {"1.5", 1, 1.5f}},
        {-0.2f, {"-0.5", 0, -0.5f}},
        {-1.0f, {"-1", -1, -1.0f}},
        {2.0f, {"2", 2, 2.0f}},
    };
    for (const auto& c : cases)
    {
        half.SetFloat(c.input);
        ExpectReading(half, c.expected, std::to_string(c.input).c_str());
    }

    CVar volume(String("test_float_volume"), String("1.0"), 0, Descriptor(CVT_FLOAT, 0.0f, 1.0f, 0.01f));
    ExpectReading(volume, {"1", 1, 1.0f}, "volume default");
    volume.SetString(String("0.555"));
    ExpectReading(volume, {"0.55", 0, 0.55f}, "0.555");
    // 0.29 and 0.7 already lie on a step and must not drop to 0.28 or 0.69 because 0.01 has no
    // exact float form.
    volume.SetString(String("0.29"));
    ExpectReading(volume, {"0.29", 0, 0.29f}, "0.29");
    volume.SetFloat(0.7f);
    ExpectReading(volume, {"0.7", 0, 0.7f}, "0.7");

    CVar quarter(String("test_float_quarter"), String("0"), 0, Descriptor(CVT_FLOAT, -1.0f, -1.0f, 0.25f));
    quarter.SetFloat(0.9f);
    EXPECT_EQ(quarter.GetFloat(), 0.75f);
    quarter.SetFloat(-0.1f);
    EXPECT_EQ(quarter.GetFloat(), -0.25f);
}

// A new text is taken even when its number is unchanged, but the callbacks run only when the
// number differs: "2.50" replaces "2.5" silently, "2.6" is reported.
TEST_F(CVarSetters, FloatTextThatReadsAsTheCurrentValueStaysAsGiven)
{
    CVar variable(String("test_float_text"), String("2.5"), 0, Descriptor(CVT_FLOAT));
    ASSERT_TRUE(variable.AddChangeCallback(Notified));
    ExpectReading(variable, {"2.5", 2, 2.5f}, "default");
    variable.SetString(String("2.50"));
    ExpectReading(variable, {"2.50", 2, 2.5f}, "2.50");
    EXPECT_TRUE(g_notified.empty());
    variable.SetString(String("2.6"));
    ExpectReading(variable, {"2.6", 2, 2.6f}, "2.6");
    // 1e10 does not fit 32 bits and its integer reading is INT32_MIN, unlike an int variable given
    // too large a text, which reads INT32_MAX.
    variable.SetFloat(1e10f);
    ExpectReading(variable, {"1e+10", INT32_MIN, 1e10f}, "1e10");
    EXPECT_EQ(g_notified, (std::vector<std::string>{"test_float_text=2.6", "test_float_text=1e+10"}));
}

// A refused number leaves text, integer and float as they were and calls no callback. "1e99" and
// "-1e39" are finite as text but exceed the largest float, about 3.4e38.
TEST_F(CVarSetters, NonFiniteNumbersChangeNothing)
{
    CVar variable(String("test_float_finite"), String("1.5"), 0, Descriptor(CVT_FLOAT));
    ASSERT_TRUE(variable.AddChangeCallback(Notified));
    for (const char* text : {"nan", "NAN", "inf", "-inf", "1e99", "-1e39"})
    {
        variable.SetString(String(text));
        ExpectReading(variable, {"1.5", 1, 1.5f}, text);
    }
    variable.SetFloat(NAN);
    variable.SetFloat(INFINITY);
    variable.SetFloat(-INFINITY);
    ExpectReading(variable, {"1.5", 1, 1.5f}, "SetFloat");
    EXPECT_TRUE(g_notified.empty());
}

// The integer is the signed 32-bit pattern, so 0xFFFFFFFF reads as -1, and the float is converted
// from that integer.
TEST_F(CVarSetters, ColourReadsHexAfter0x)
{
    CVar variable(String("test_colour"), String("0xFFFFFFFF"), 0, Descriptor(CVT_COLOR));
    ExpectReading(variable, {"0xFFFFFFFF", -1, -1.0f}, "default");
    ASSERT_TRUE(variable.AddChangeCallback(Notified));

    variable.SetString(String("0xff00ff00"));
    EXPECT_EQ(uint32_t(variable.GetInt()), 0xFF00FF00u);
    EXPECT_EQ(variable.GetFloat(), float(int32_t(0xFF00FF00u)));
    g_notified.clear();
    // The number is already held, so nothing is reported and the text keeps its lower-case digits;
    // a real change by SetInt writes eight upper-case ones, as 255 shows below.
    variable.SetInt(int32_t(0xFF00FF00u));
    EXPECT_TRUE(g_notified.empty());
    EXPECT_STREQ(variable.GetPChar(), "0xff00ff00");

    variable.SetInt(255);
    ExpectReading(variable, {"0x000000FF", 255, 255.0f}, "SetInt 255");
    variable.SetString(String("0xzz"));
    ExpectReading(variable, {"0xzz", 255, 255.0f}, "no hex digit keeps the integer");
    variable.SetString(String("123"));
    ExpectReading(variable, {"123", 123, 123.0f}, "decimal");
    variable.SetString(String("0X10"));
    EXPECT_EQ(variable.GetInt(), 0) << "only a lower-case x starts hexadecimal";

    CVar alpha(String("test_colour_alpha"), String("0x5500ff00"), 0, Descriptor(CVT_COLOR_ALPHA));
    EXPECT_EQ(alpha.GetInt(), 0x5500FF00);
    alpha.SetInt(0x12);
    EXPECT_STREQ(alpha.GetPChar(), "0x00000012");
}

// SetString takes a value outside the list; SetDescriptor checks it and falls back to the first
// option, here from "medium" to "low".
TEST_F(CVarSetters, OptionsAreEnforcedOnlyByANewDescriptor)
{
    CVarDescriptor descriptor(UniString("test options"), CVT_OPTIONS);
    descriptor.options.PushBack(CVarOption(UniString("low"), UniString("Low")));
    descriptor.options.PushBack(CVarOption(UniString("high"), UniString("High")));
    CVar variable(String("test_options"), String("high"), 0, descriptor);
    ASSERT_TRUE(variable.AddChangeCallback(Notified));

    variable.SetString(String("medium"));
    EXPECT_STREQ(variable.GetPChar(), "medium");
    g_notified.clear();
    variable.SetDescriptor(descriptor);
    EXPECT_STREQ(variable.GetPChar(), "low");
    // One SetDescriptor gives two calls here: one for the value changing to "low" and one that it
    // makes even when the value stays, as the "high" case below shows.
    EXPECT_EQ(g_notified, (std::vector<std::string>{"test_options=low", "test_options=low"}));

    g_notified.clear();
    variable.SetString(String("high"));
    variable.SetDescriptor(descriptor);
    EXPECT_STREQ(variable.GetPChar(), "high");
    EXPECT_EQ(g_notified, (std::vector<std::string>{"test_options=high", "test_options=high"}));

    // With no options there is no first one to fall back to, so the value becomes empty text and
    // 0. An empty description keeps the earlier one, whereas the empty option list does replace
    // the old.
    variable.SetDescriptor(CVarDescriptor(UniString(), CVT_OPTIONS));
    EXPECT_STREQ(variable.GetPChar(), "");
    EXPECT_EQ(variable.GetInt(), 0);
    EXPECT_EQ(variable.GetDescriptor().description, UniString("test options"));
    EXPECT_EQ(variable.GetDescriptor().options.Count(), 0u);
}

// CVF_READONLY binds the Try setters alone, which return false and leave 4; SetInt writes
// regardless, so code that must honour the flag has to use the Try form.
TEST_F(CVarSetters, ReadOnlyRefusesOnlyTheTrySetters)
{
    CVar variable(String("test_readonly"), String("4"), CVF_READONLY, Descriptor(CVT_INT));
    EXPECT_FALSE(variable.TrySetString(String("5")));
    EXPECT_FALSE(variable.TrySetInt(5));
    EXPECT_FALSE(variable.TrySetFloat(5.0f));
    EXPECT_EQ(variable.GetInt(), 4);
    variable.SetInt(6);
    EXPECT_EQ(variable.GetInt(), 6);

    CVar writable(String("test_writable"), String("4"), 0, Descriptor(CVT_INT));
    EXPECT_TRUE(writable.TrySetString(String("5")));
    EXPECT_TRUE(writable.TrySetInt(6));
    EXPECT_TRUE(writable.TrySetFloat(7.5f));
    EXPECT_EQ(writable.GetInt(), 7);
}

TEST_F(CVarSetters, SetDefaultKeepsTheValue)
{
    CVar variable(String("test_set_default"), String("1"), 0, Descriptor(CVT_INT));
    ASSERT_TRUE(variable.AddChangeCallback(Notified));
    variable.SetDefault(String("2"));
    EXPECT_STREQ(variable.GetDefault().GetText(), "2");
    EXPECT_STREQ(variable.GetPChar(), "1");
    EXPECT_TRUE(g_notified.empty());
}

TEST(CVarCompare, DefaultAndCurrentValue)
{
    CVar number(String("test_compare_float"), String("0.3"), 0, Descriptor(CVT_FLOAT));
    EXPECT_TRUE(number.IsDefaultValue(String("0.30001")));
    EXPECT_FALSE(number.IsDefaultValue(String("0.3002")));
    EXPECT_TRUE(number.IsCurrentValue(String("0.30005")));
    EXPECT_FALSE(number.IsCurrentValue(String("0.31")));

    CVar stepped(String("test_compare_step"), String("0.5"), 0, Descriptor(CVT_FLOAT, 0.0f, 1.0f, 0.25f));
    // Both sides snap down to their step.
    EXPECT_TRUE(stepped.IsDefaultValue(String("0.6")));
    EXPECT_TRUE(stepped.IsDefaultValue(String("0.7")));
    EXPECT_FALSE(stepped.IsDefaultValue(String("0.75")));
    EXPECT_FALSE(stepped.IsDefaultValue(String("0.45")));
    // A step that floats hold inexactly: values one step apart stay apart,
    // and a value half a step below the default is on the step below.
    CVar fine(String("test_compare_fine_step"), String("0.3"), 0, Descriptor(CVT_FLOAT, 0.0f, 1.0f, 0.01f));
    EXPECT_TRUE(fine.IsDefaultValue(String("0.3")));
    EXPECT_TRUE(fine.IsDefaultValue(String("0.30004")));
    // 0.308 is 30.8 steps and snaps to 30, the default's step; 0.295 is 29.5 and snaps to 29.
    EXPECT_TRUE(fine.IsDefaultValue(String("0.308")));
    EXPECT_FALSE(fine.IsDefaultValue(String("0.295")));
    EXPECT_FALSE(fine.IsDefaultValue(String("0.29")));
    EXPECT_FALSE(fine.IsDefaultValue(String("0.31")));
    CVar seventy(String("test_compare_seventy"), String("0.7"), 0, Descriptor(CVT_FLOAT, 0.0f, 1.0f, 0.01f));
    EXPECT_FALSE(seventy.IsDefaultValue(String("0.695")));

    // Integers are compared as numbers here, so "05" matches "5" and "5.9" is cut to 5;
    // ValuesEqual below compares the texts of an int variable instead.
    CVar integer(String("test_compare_int"), String("05"), 0, Descriptor(CVT_INT));
    EXPECT_TRUE(integer.IsDefaultValue(String("5")));
    EXPECT_TRUE(integer.IsCurrentValue(String("5.9")));
    EXPECT_FALSE(integer.IsCurrentValue(String("6")));

    CVar text(String("test_compare_text"), String("abc"), 0, Descriptor(CVT_TEXT));
    EXPECT_TRUE(text.IsDefaultValue(String("abc")));
    EXPECT_FALSE(text.IsDefaultValue(String("ABC")));
    EXPECT_TRUE(text.IsCurrentValue(String("abc")));
}

// Two value texts in the variable's type, narrow and wide alike.
TEST(CVarCompare, ValuesEqualInTheVariablesType)
{
    struct Case
    {
        int32_t type;
        float step;
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        // One step of a 0.01 step stays one step, though 0.53 and 1.05
        // times 100 fall a hair below 53 and 105 in floats.
        {CVT_FLOAT, 0.01f, "0.29", "0.28", false},
        {CVT_FLOAT, 0.01f, "0.53", "0.52", false},
        {CVT_FLOAT, 0.01f, "1.05", "1.04", false},
        {CVT_FLOAT, 0.01f, "-0.53", "-0.54", false},
        {CVT_FLOAT, 0.01f, "0.3", "0.29999", true},
        // Snapping is downwards: anything inside a step is on its lower end.
        {CVT_FLOAT, 0.01f, "0.695", "0.7", false},
        {CVT_FLOAT, 0.01f, "0.695", "0.69", true},
        {CVT_FLOAT, 0.25f, "0.6", "0.5", true},
        {CVT_FLOAT, 0.25f, "0.3", "0.4", true},
        {CVT_FLOAT, 0.25f, "0.7", "0.75", false},
        {CVT_FLOAT, 0.25f, "-0.1", "-0.25", true},
        // Without a step only the 0.0001 tolerance joins values.
        {CVT_FLOAT, 0.0f, "0.5", "0.50005", true},
        {CVT_FLOAT, 0.0f, "0.5", "0.5002", false},
        {CVT_FLOAT, 0.0f, "1", "1.0", true},
        // Other types compare their texts.
        {CVT_INT, 0.0f, "5", "5", true},
        {CVT_INT, 0.0f, "5", "05", false},
        {CVT_TEXT, 0.0f, "abc", "ABC", false},
        {CVT_OPTIONS, 0.0f, "high", "high", true},
        {CVT_OPTIONS, 0.0f, "high", "low", false},
        {CVT_BOOL, 0.0f, "1", "0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.a << " " << c.b);
        // The range is 0 to 1, yet 1.05 and -0.53 are among the inputs: equality has to ignore the
        // limits, or 1.05 and 1.04 would both become 1 and match.
        CVar variable(String("test_values_equal"), String(c.a), 0, Descriptor(c.type, 0.0f, 1.0f, c.step));
        EXPECT_EQ(variable.ValuesEqual(String(c.a), String(c.b)), c.equal);
        EXPECT_EQ(variable.ValuesEqual(String(c.b), String(c.a)), c.equal);
        EXPECT_EQ(variable.ValuesEqualWide(UniString(c.a), UniString(c.b)), c.equal);
    }
}

// Adding a callback twice is refused and leaves one call per change. Of the three writes of 1 only
// the first alters the value, so the log holds one round, in the order of registration.
TEST(CVarCallbacks, RegisteredOnceAndCalledInOrder)
{
    g_notified.clear();
    CVar variable(String("test_callbacks"), String("0"), 0, Descriptor(CVT_INT));
    EXPECT_TRUE(variable.AddChangeCallback(Notified));
    EXPECT_FALSE(variable.AddChangeCallback(Notified));
    EXPECT_TRUE(variable.AddChangeCallback(AlsoNotified));
    EXPECT_TRUE(variable.AddChangeCallback(ThirdCallback));
    variable.SetInt(1);
    variable.SetInt(1);
    variable.SetString(String("1"));
    EXPECT_EQ(g_notified, (std::vector<std::string>{"test_callbacks=1", "also test_callbacks", "third"}));

    g_notified.clear();
    EXPECT_TRUE(variable.RemoveChangeCallback(Notified));
    EXPECT_FALSE(variable.RemoveChangeCallback(Notified));
    variable.SetInt(2);
    EXPECT_EQ(g_notified, (std::vector<std::string>{"also test_callbacks", "third"}));

    g_notified.clear();
    EXPECT_TRUE(variable.RemoveChangeCallback(ThirdCallback));
    variable.SetInt(3);
    EXPECT_EQ(g_notified, std::vector<std::string>{"also test_callbacks"});
}

// A variable enters the registry when constructed, and the newest holder of a name gets the
// lookups and console commands, so "test_twice 5" leaves the first at 1.
TEST(CVarRegistration, ALaterVariableOfTheSameNameReplacesTheEntry)
{
    CVar first(String("test_twice"), String("1"), 0, Descriptor(CVT_INT));
    EXPECT_EQ(FindCVar(String("test_twice")), &first);
    {
        CVar second(String("test_twice"), String("2"), 0, Descriptor(CVT_INT));
        EXPECT_EQ(FindCVar(String("test_twice")), &second);
        EXPECT_TRUE(CCommands::Global().ExecuteLine(String("test_twice 5"), COMMAND_EXECUTE));
        EXPECT_EQ(second.GetInt(), 5);
        EXPECT_EQ(first.GetInt(), 1);
    }
    // Destroying the second removes the entry without giving it back to the first, which still
    // lives but can no longer be found by name.
    EXPECT_EQ(FindCVar(String("test_twice")), nullptr);
}

TEST(CVarRegistration, DestroyedVariableLeavesTheRegistryAndItsCommandsFail)
{
    {
        CVar variable(String("test_gone"), String("1"), 0, Descriptor(CVT_INT));
        EXPECT_EQ(FindCVar(String("test_gone")), &variable);
    }
    EXPECT_EQ(FindCVar(String("test_gone")), nullptr);
    CCommands::CParsedLine parsed;
    // The line is split and dispatched by hand so that the message in SCommandResult can be read.
    CCommands::Tokenise(String("test_gone 3"), parsed);
    SCommandResult result;
    EXPECT_FALSE(CCommands::DispatchCommand(CCommands::Global(), COMMAND_EXECUTE, parsed, 0, result));
    EXPECT_STREQ(result.message.GetText(), "Unknown variable: test_gone");
}
}
