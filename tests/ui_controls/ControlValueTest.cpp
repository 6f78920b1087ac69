// The value-bound control base's conversions as one table: a control of a
// type bound to a variable of a type, an operation with an input, and the
// control's own value, the variable and the notifications that follow; then
// rebinding, unbinding, the 8-bit mirror and the control without a value.
#include "ControlKit.h"

#include "ui/controls/ControlValueText.h"

#include <cmath>
#include <limits>

namespace
{
// The kinds a variable can have, TEXT..BOOL as the value types; NONE: the
// control's own storage only.
struct SVariable
{
    // Each kind has its own field, so Bind, Set and Get have to be called with the same kind; a
    // different one would look at a field that nothing has written.
    UniString text;
    int32_t integer = 0;
    uint32_t unsignedInteger = 0;
    float real = 0.0f;
    bool flag = false;

    // The control receives the address of a field, so this object must stay in place for as long
    // as the control may read or write through the binding. The text kind is bound as a UniString;
    // the 8-bit BindString has its own test below.
    void Bind(CUIControl& control, EControlValueType kind)
    {
        switch (kind)
        {
        case CONTROL_VALUE_TEXT: control.BindText(&text); break;
        case CONTROL_VALUE_INT: control.BindInt(&integer); break;
        case CONTROL_VALUE_UINT: control.BindUInt(&unsignedInteger); break;
        case CONTROL_VALUE_FLOAT: control.BindFloat(&real); break;
        case CONTROL_VALUE_BOOL: control.BindBool(&flag); break;
        // With NONE nothing is bound, which leaves the control on its own storage.
        default: break;
        }
    }
    // The variable's value written from (and read as) text, by kind.
    void Set(EControlValueType kind, const char* value)
    {
        const UniString input(value);
        switch (kind)
        {
        case CONTROL_VALUE_TEXT: text = input; break;
        case CONTROL_VALUE_INT: integer = ParseControlLong(input.GetText()); break;
        // Parsed in 64 bits and then narrowed, so 4294967295 arrives whole instead of stopping at
        // the signed limit.
        case CONTROL_VALUE_UINT: unsignedInteger = uint32_t(std::strtoull(value, nullptr, 10)); break;
        case CONTROL_VALUE_FLOAT:
            real = std::string(value) == "nan" ? std::numeric_limits<float>::quiet_NaN() : std::strtof(value, nullptr);
            break;
        // Only the exact text "1" is true here; this is stricter than the control's own text
        // conversion, where "00" and "abc" also count as true.
        case CONTROL_VALUE_BOOL: flag = std::string(value) == "1"; break;
        default: break;
        }
    }
    // Produces the spelling used in the table's outside column. Floats go through FloatToText, so
    // an input of 5e9 is expected back as "5e+09", and NONE gives the "-" of the rows without a
    // variable.
    std::string Get(EControlValueType kind) const
    {
        switch (kind)
        {
        case CONTROL_VALUE_TEXT: return String(text).GetText();
        case CONTROL_VALUE_INT: return std::to_string(integer);
        case CONTROL_VALUE_UINT: return std::to_string(unsignedInteger);
        case CONTROL_VALUE_FLOAT: return String(FloatToText(real)).GetText();
        case CONTROL_VALUE_BOOL: return flag ? "1" : "0";
        default: return "-";
        }
    }
};

// The control's value read through the getter of its own type.
std::string OwnValue(const CUIControl& control)
{
    // Passing false lets each getter read the control's own kind. A getter that fails yields "?",
    // which no row expects, so the failure shows up as a mismatch and not as a plausible zero.
    switch (control.GetValueType())
    {
    case CONTROL_VALUE_TEXT:
    {
        UniString out;
        return control.GetValueText(out, false) ? String(out).GetText() : "?";
    }
    case CONTROL_VALUE_INT:
    {
        int32_t out = 0;
        return control.GetValueInt(out, false) ? std::to_string(out) : "?";
    }
    case CONTROL_VALUE_UINT:
    {
        uint32_t out = 0;
        return control.GetValueUInt(out, false) ? std::to_string(out) : "?";
    }
    case CONTROL_VALUE_FLOAT:
    {
        float out = 0;
        // The same formatter as in SVariable::Get, so the own and outside columns spell equal
        // floats alike.
        return control.GetValueFloat(out, false) ? String(FloatToText(out)).GetText() : "?";
    }
    case CONTROL_VALUE_BOOL:
    {
        bool out = false;
        return control.GetValueBool(out, false) ? (out ? "1" : "0") : "?";
    }
    default: return "?";
    }
}

// The failure trace prints the operation as its number, counted from REFRESH as 0 to FROM_BOOL as
// 5, so reordering these changes what the trace means.
enum EOperation
{
    REFRESH,      // the variable takes the input, then RefreshFromBinding
    FROM_TEXT,    // SetValueFromText(input)
    FROM_FLOAT,   // SetValueFromFloat(input read as a float; "nan" a NaN)
    FROM_INT,     // SetValueFromInt
    FROM_UINT,    // SetValueFromUInt
    FROM_BOOL,    // SetValueFromBool("1")
};

// Short names keep a table row on one line. OWN stands in the variable column only: Bind ignores
// it and Get answers "-".
constexpr EControlValueType TEXT = CONTROL_VALUE_TEXT, INT = CONTROL_VALUE_INT, UINT = CONTROL_VALUE_UINT,
                            FLOAT = CONTROL_VALUE_FLOAT, BOOL = CONTROL_VALUE_BOOL, OWN = CONTROL_VALUE_NONE;

// Returns what the setter reported. REFRESH has no such result and returns false, which is why the
// table test leaves the changed check out for those rows.
bool Apply(CUIControl& control, SVariable& variable, EControlValueType kind, EOperation operation, const char* input)
{
    // Computed for every operation but used by FROM_FLOAT alone, so inputs that are no number,
    // such as "abc", do no harm in the other rows.
    const float real = std::string(input) == "nan" ? std::numeric_limits<float>::quiet_NaN() : std::strtof(input, nullptr);
    switch (operation)
    {
    case REFRESH:
        // The variable is written behind the control's back, so the refresh has to come second;
        // the other way round the control would convert the variable's previous value.
        variable.Set(kind, input);
        control.RefreshFromBinding();
        return false;
    case FROM_TEXT: return control.SetValueFromText(UniString(input));
    case FROM_FLOAT: return control.SetValueFromFloat(real);
    case FROM_INT: return control.SetValueFromInt(int32_t(std::strtol(input, nullptr, 10)));
    case FROM_UINT: return control.SetValueFromUInt(uint32_t(std::strtoull(input, nullptr, 10)));
    case FROM_BOOL: return control.SetValueFromBool(std::string(input) == "1");
    }
    return false;
}
} // namespace

TEST_F(BareControlTest, ControlValuesConvertBothWaysByTheTable)
{
    struct SCase
    {
        EControlValueType control;
        EControlValueType variable;
        EOperation operation;
        const char* input;
        // How often the same operation is repeated on the same control; 2 shows that setting an
        // equal value again stays silent.
        int times;
        const char* own;
        const char* outside; // "-" without a variable
        // The number of "value" entries in the log. Every REFRESH row has 0, because reading the
        // variable in does not notify.
        int notifications;
    };
    // Worked numbers: 2.5 plus 0.5 cut toward zero is 3, and -2.7 plus 0.5 is -2.2, which gives
    // -2. 5e9 into UINT wraps to 5000000000 - 4294967296 = 705032704. Text into UINT saturates at
    // the signed limit first, hence 2147483647 for 99999999999, while "-1" wraps to 4294967295; a
    // negative int or float becomes 0 instead. A setter row expects no notification where the
    // converted value equals the starting one: 0 for a fresh number, but "0" does differ from a
    // fresh empty text.
    const SCase cases[] = {
        // Text into numbers: leading digits, letters only, empty, "0".
        {INT, TEXT, REFRESH, "12abc", 1, "12", "12abc", 0},
        {INT, TEXT, REFRESH, "abc", 1, "0", "abc", 0},
        {INT, TEXT, REFRESH, "", 1, "0", "", 0},
        {INT, TEXT, REFRESH, " -7", 1, "-7", " -7", 0},
        {FLOAT, TEXT, REFRESH, "  -2.5e1x", 1, "-25", "  -2.5e1x", 0},
        {FLOAT, TEXT, REFRESH, "1.5e", 1, "1.5", "1.5e", 0},
        {FLOAT, TEXT, REFRESH, ".5", 1, "0.5", ".5", 0},
        {FLOAT, TEXT, REFRESH, "NaN", 1, "0", "NaN", 0},
        {FLOAT, TEXT, REFRESH, "1e400", 1, "inf", "1e400", 0},
        {BOOL, TEXT, REFRESH, "0", 1, "0", "0", 0},
        {BOOL, TEXT, REFRESH, "", 1, "0", "", 0},
        {BOOL, TEXT, REFRESH, "00", 1, "1", "00", 0},
        {BOOL, TEXT, REFRESH, "abc", 1, "1", "abc", 0},
        // Beyond the 32-bit range saturates; UINT keeps the low 32 bits.
        {INT, TEXT, REFRESH, "99999999999", 1, "2147483647", "99999999999", 0},
        {INT, TEXT, REFRESH, "-99999999999", 1, "-2147483648", "-99999999999", 0},
        {UINT, TEXT, REFRESH, "99999999999", 1, "2147483647", "99999999999", 0},
        {UINT, TEXT, REFRESH, "-1", 1, "4294967295", "-1", 0},
        // Floats into integers: halves round up, toward zero after.
        {INT, FLOAT, REFRESH, "2.5", 1, "3", "2.5", 0},
        {INT, FLOAT, REFRESH, "-2.7", 1, "-2", "-2.7", 0},
        {INT, FLOAT, REFRESH, "nan", 1, "0", "nan", 0},
        {INT, FLOAT, REFRESH, "1e20", 1, "2147483647", "1e+20", 0},
        {UINT, FLOAT, REFRESH, "5e9", 1, "705032704", "5e+09", 0},
        {UINT, FLOAT, REFRESH, "-1", 1, "0", "-1", 0},
        {BOOL, FLOAT, REFRESH, "nan", 1, "0", "nan", 0},
        {BOOL, FLOAT, REFRESH, "-0.5", 1, "1", "-0.5", 0},
        {INT, UINT, REFRESH, "4294967295", 1, "-1", "4294967295", 0},
        {TEXT, FLOAT, REFRESH, "0.25", 1, "0.25", "0.25", 0},
        {TEXT, BOOL, REFRESH, "1", 1, "1", "1", 0},
        // Setters on own storage.
        {INT, OWN, FROM_FLOAT, "2.5", 1, "3", "-", 1},
        {INT, OWN, FROM_FLOAT, "-2.7", 1, "-2", "-", 1},
        {UINT, OWN, FROM_FLOAT, "-1", 1, "0", "-", 0},
        {UINT, OWN, FROM_INT, "-5", 1, "0", "-", 0},
        {UINT, OWN, FROM_TEXT, "-1", 1, "4294967295", "-", 1},
        {INT, OWN, FROM_UINT, "4294967295", 1, "-1", "-", 1},
        {FLOAT, OWN, FROM_FLOAT, "nan", 1, "0", "-", 0},
        {FLOAT, OWN, FROM_TEXT, "abc", 1, "0", "-", 0},
        {BOOL, OWN, FROM_FLOAT, "0.5", 1, "1", "-", 1},
        {TEXT, OWN, FROM_FLOAT, "0.5", 1, "0.5", "-", 1},
        {TEXT, OWN, FROM_INT, "0", 1, "0", "-", 1},
        {TEXT, OWN, FROM_BOOL, "1", 1, "1", "-", 1},
        // The same value twice notifies once.
        {INT, OWN, FROM_TEXT, "7", 2, "7", "-", 1},
        {TEXT, OWN, FROM_TEXT, "same", 2, "same", "-", 1},
        {FLOAT, OWN, FROM_FLOAT, "0.5", 2, "0.5", "-", 1},
        // Setters copy the value, converted, into a variable of another kind.
        {FLOAT, INT, FROM_FLOAT, "2.6", 1, "2.6", "3", 1},
        {BOOL, TEXT, FROM_BOOL, "1", 1, "1", "1", 1},
        {TEXT, INT, FROM_TEXT, "42x", 1, "42x", "42", 1},
        {TEXT, FLOAT, FROM_TEXT, "nonsense", 1, "nonsense", "0", 1},
        {INT, UINT, FROM_INT, "-1", 1, "-1", "4294967295", 1},
        {INT, BOOL, FROM_INT, "-3", 1, "-3", "1", 1},
        {UINT, FLOAT, FROM_UINT, "7", 1, "7", "7", 1},
        {BOOL, INT, FROM_TEXT, "0", 1, "0", "0", 0},
        // A variable of the control's own type is the value itself.
        {INT, INT, FROM_INT, "5", 1, "5", "5", 1},
        {TEXT, TEXT, FROM_TEXT, "x", 1, "x", "x", 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string("control ") + std::to_string(c.control) + " variable " + std::to_string(c.variable) +
                     " op " + std::to_string(c.operation) + " input '" + c.input + "'");
        // A new control for each row, so its own value starts out as zero, false or empty and no
        // row depends on the one before.
        Ptr<CPlainControl> control(new CPlainControl(c.control));
        SVariable variable;
        variable.Bind(*control, c.variable);
        CControlLog log;
        // Attached after Bind, so the count covers only what Apply causes.
        control->AddObserver(&log);
        bool changed = false;
        // The results are ORed together: in the rows with two passes the second returns false, and
        // the first one's true must survive.
        for (int i = 0; i < c.times; ++i)
            changed |= Apply(*control, variable, c.variable, c.operation, c.input);
        EXPECT_EQ(OwnValue(*control), c.own);
        EXPECT_EQ(variable.Get(c.variable), c.outside);
        EXPECT_EQ(log.Count("value"), c.notifications);
        if (c.operation != REFRESH)
        {
            // A setter must return true exactly when it notified, so one column checks both.
            EXPECT_EQ(changed, c.notifications > 0);
        }
        // The control was given the address of a local log that is destroyed before the control
        // is, so it is detached while both still exist.
        control->RemoveObserver(&log);
    }
}

TEST_F(BareControlTest, ControlGettersSkipTheirOwnKindAndAnswerFalseWithNothingToRead)
{
    Ptr<CPlainControl> integer(new CPlainControl(CONTROL_VALUE_INT));
    // Starts at -1 so that the 0 read below proves the getter wrote to it.
    int32_t value = -1;
    EXPECT_TRUE(integer->GetValueInt(value, false));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(integer->GetValueInt(value, true)) << "no other kind is bound";
    UniString text;
    ASSERT_TRUE(integer->GetValueText(text, false));
    EXPECT_EQ(text, UniString("0"));
    // True skips only a text source. The integer storage is another kind, so the answer is still
    // "0", whereas the integer getter above had nothing left to read.
    ASSERT_TRUE(integer->GetValueText(text, true));
    EXPECT_EQ(text, UniString("0"));
    EXPECT_EQ(String(integer->GetValueAsText()), String("0"));
    EXPECT_EQ(GetControlValueString(integer.Get()), String("0"));
    EXPECT_EQ(GetControlValueString(nullptr), String());

    // A control with no value of its own reads nothing and stores nothing.
    Ptr<CPlainControl> none(new CPlainControl(CONTROL_VALUE_NONE));
    // Values other than the defaults, so the check below can tell that a failed getter leaves its
    // output alone.
    float real = 3.0f;
    bool flag = true;
    EXPECT_FALSE(none->GetValueFloat(real, false));
    EXPECT_FALSE(none->GetValueBool(flag, false));
    EXPECT_FALSE(none->GetValueText(text, false));
    EXPECT_EQ(real, 3.0f);
    EXPECT_FALSE(none->SetValueFromFloat(1.0f));
    EXPECT_FALSE(none->SetValueFromText(UniString("1")));
    // The GetValueAs getters have no result flag; with nothing to read they fall back to zero or
    // an empty text.
    EXPECT_EQ(none->GetValueAsFloat(), 0.0f);
    EXPECT_TRUE(none->GetValueAsText().IsEmpty());
    // Bound, it reads (and writes) that variable.
    int32_t outside = 4;
    none->BindInt(&outside);
    EXPECT_EQ(none->GetValueInt(), 4);
    EXPECT_TRUE(none->SetInt(6));
    EXPECT_EQ(outside, 6);
}

// The bound values run 7, then "2.5", then 9 written back as the text "9"; each step shows which
// variable the control is using and that the one dropped keeps its last value.
TEST_F(BareControlTest, RebindingKeepsOneVariableAndUnbindingFallsBackToTheOwnStorage)
{
    Ptr<CPlainControl> control(new CPlainControl(CONTROL_VALUE_FLOAT));
    int32_t first = 7;
    UniString second("2.5");
    control->BindInt(&first);
    EXPECT_EQ(control->GetValueAsFloat(), 7.0f) << "the refresh converts the variable in";
    control->BindText(&second);
    EXPECT_EQ(control->GetValueAsFloat(), 2.5f);
    EXPECT_TRUE(control->SetValueFromFloat(9.0f));
    EXPECT_EQ(first, 7) << "the first variable is no longer bound";
    EXPECT_EQ(second, UniString("9"));

    control->Unbind(false);
    // Now goes to the own storage, and the 1.0 left there is what the last check of this test
    // finds again.
    EXPECT_TRUE(control->SetValueFromFloat(1.0f));
    EXPECT_EQ(second, UniString("9"));
    EXPECT_EQ(control->GetValueAsFloat(), 1.0f);

    // Binding the control's own type replaces the own storage.
    float own = 4.0f;
    // From here 5.0 lands in this variable alone, so the own storage still holds 1.0 underneath.
    control->BindFloat(&own);
    EXPECT_TRUE(control->SetValueFromFloat(5.0f));
    EXPECT_EQ(own, 5.0f);
    control->Unbind(true);
    EXPECT_EQ(control->GetValueAsFloat(), 1.0f) << "the own storage kept its value";
}

TEST_F(BareControlTest, BindStringMirrorsStoredTextsInEightBitsOnly)
{
    Ptr<CPlainControl> control(new CPlainControl(CONTROL_VALUE_TEXT));
    String mirror("start");
    CControlLog log;
    // Attached before BindString this time, because the test wants to see that binding itself logs
    // nothing.
    control->AddObserver(&log);
    control->BindString(&mirror);
    EXPECT_EQ(control->GetValueText(), UniString("start"));
    EXPECT_TRUE(log.log.empty()) << "binding neither refreshes nor notifies";

    // Three ways to store a text: SetBoundText writes silently, ChangeBoundText notifies and
    // returns whether the text differed, and SetBoundTextIfChanged also returns whether it
    // differed. All of them have to reach the 8-bit variable.
    control->SetBoundText(UniString("quiet"));
    EXPECT_EQ(mirror, String("quiet"));
    EXPECT_TRUE(log.log.empty());
    EXPECT_TRUE(control->ChangeBoundText(UniString("loud")));
    EXPECT_EQ(mirror, String("loud"));
    EXPECT_EQ(log.Count("value"), 1);
    EXPECT_FALSE(control->ChangeBoundText(UniString("loud")));
    EXPECT_TRUE(control->SetBoundTextIfChanged(UniString("again")));
    EXPECT_FALSE(control->SetBoundTextIfChanged(UniString("again")));
    EXPECT_EQ(mirror, String("again"));

    // Another binding drops the mirror... of a non-text control at once.
    Ptr<CPlainControl> number(new CPlainControl(CONTROL_VALUE_INT));
    // Holds "12" so that a binding wrongly accepted would read as 12 and not as the control's own
    // 0.
    String ignored("12");
    number->BindString(&ignored);
    EXPECT_EQ(number->GetValueInt(), 0) << "only text controls take an 8-bit variable";
    control->RemoveObserver(&log);
}

TEST_F(BareControlTest, SetHintStoresTheTextAndAlwaysTellsTheControl)
{
    class CHinted : public CPlainControl
    {
    public:
        CHinted() : CPlainControl(CONTROL_VALUE_TEXT) {}
        // Counts the calls. An equality check added to SetHint would leave the count at 1 and fail
        // the test.
        void OnHintChanged() override { ++told; }
        int told = 0;
    };
    Ptr<CHinted> control(new CHinted());
    control->SetHint(UniString("help"));
    control->SetHint(UniString("help"));
    EXPECT_EQ(control->GetHint(), UniString("help"));
    EXPECT_EQ(control->told, 2) << "a composite passes the same hint on again";
}
