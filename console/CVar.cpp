/*
 * Holds a console variable's value as text, integer and float, and runs the change callbacks when
 * it is set. A setter returns early if its own form already has the value; otherwise it derives
 * the other forms, lets Normalise fit them to the type and then notifies. Construction also enters
 * the variable in the global registry and registers its name, plain and prefixed, as a command.
 * The Try setters add a read-only check that the plain ones do not make, and the comparison
 * methods judge texts by the variable's type.
 */
#include "console/CVar.h"

#include "console/CCommands.h"
#include "console/CVarCommandHandler.h"
#include "console/CVarRegistry.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The standard library's strtol in base 10, saturating at the 32-bit limits.
int32_t ReadDecimal(const char* text)
{
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

float ReadFloat(const char* text) { return float(std::atof(text)); }

// Hexadecimal in the manner of scanf's "%X": leading blanks, an optional
// sign and an optional "0x"; digits beyond 32 bits keep the low bits. False
// when no digit follows.
bool ReadHex(const char* text, uint32_t& out)
{
    while (std::isspace((unsigned char)*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The prefix is skipped only when a digit follows it, so "0x" alone reads its 0 and stops at
    // the x.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && std::isxdigit((unsigned char)text[2]))
        text += 2;
    if (!std::isxdigit((unsigned char)*text))
        return false;
    uint32_t value = 0;
    for (; std::isxdigit((unsigned char)*text); ++text)
    {
        int c = (unsigned char)*text;
        // The | 0x20 folds upper case onto lower, so F gives 15; unsigned wrap drops the high
        // bits, and 1FFFFFFFF becomes FFFFFFFF.
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    out = negative ? 0u - value : value;
    return true;
}

// The upper bound is exclusive because float has no 2147483647: it rounds to 2147483648, which
// would overflow the cast. NaN fails both tests.
bool InIntRange(float q) { return q >= -2147483648.0f && q < 2147483648.0f; }

// Truncation towards zero; 0x80000000 outside the 32-bit range (and for NaN).
int32_t FloatToInt(float x) { return InIntRange(x) ? int32_t(x) : INT32_MIN; }

// floor(q) by truncation corrected downwards; q itself outside the 32-bit range.
float FloorQuotient(float q)
{
    if (!InIntRange(q))
        return q;
    int32_t n = int32_t(q);
    // The cast turns -1.5 into -1, and this makes it -2; an exact -2.0 stays.
    if (float(n) != q && q < 0.0f)
        --n;
    return float(n);
}

const String& TextZero()
{
    static const String text("0");
    return text;
}

const String& TextOne()
{
    static const String text("1");
    return text;
}

const String& DefaultCommandPrefix()
{
    static const String text(CVAR_DEFAULT_PREFIX);
    return text;
}
}

CVar::CVar(String name, String defaultText, uint32_t flags, CVarDescriptor descriptor)
    : m_name(name)
    , m_flags(flags)
    , m_defaultValue(defaultText)
    , m_descriptor(descriptor)
{
    SetString(defaultText);
    CVarRegistry::Global().Insert(this);
    CCommands& commands = CCommands::Global();
    commands.Register(m_name, CVarCommandHandler, COMMAND_EXECUTE | COMMAND_HELP);
    commands.Register(DefaultCommandPrefix() + m_name, CVarCommandHandler, COMMAND_EXECUTE | COMMAND_HELP);
}

CVar::~CVar() { CVarRegistry::Global().Remove(this); }

void CVar::SetString(String text)
{
    if (text == m_value)
        return;
    const char* p = text.GetText();
    int32_t type = m_descriptor.type;
    // Colour text without the lower-case 0x goes to the last branch and is read as decimal.
    // 0xFFFFFFFF is kept as the integer -1, and the float is made from that signed value.
    if ((type == CVT_COLOR || type == CVT_COLOR_ALPHA) && text.Length() >= 3 && p[0] == '0' && p[1] == 'x')
    {
        m_value = text;
        uint32_t hex;
        if (ReadHex(p + 2, hex))
            m_intValue = int32_t(hex);
        m_floatValue = float(m_intValue);
    }
    else if (type == CVT_FLOAT)
    {
        float x = ReadFloat(p);
        // A NaN or an infinity would leave the text saying what the float is not.
        if (!std::isfinite(x))
            return;
        m_value = text;
        // SetFloat snaps the number and rewrites the text from it. If the float is unchanged, as
        // with "0.50" over 0.5, it returns at once, so the text stored above stays and no callback
        // runs.
        SetFloat(x);
        return;
    }
    else
    {
        m_value = text;
        m_intValue = ReadDecimal(p);
        m_floatValue = ReadFloat(p);
    }
    Normalise(false);
    NotifyChanged();
}

void CVar::SetInt(int32_t value)
{
    if (value == m_intValue)
        return;
    m_intValue = value;
    m_floatValue = float(value);
    // The longest results, -2147483648 and 0x with eight digits, fit with their terminator.
    char text[16];
    if (m_descriptor.type == CVT_COLOR || m_descriptor.type == CVT_COLOR_ALPHA)
        std::snprintf(text, sizeof(text), "0x%08X", uint32_t(value));
    else
        std::snprintf(text, sizeof(text), "%d", value);
    m_value = String(text);
    Normalise(false);
    NotifyChanged();
}

void CVar::SetFloat(float value)
{
    // NaN differs from everything, so the equality test alone would let it in. The comparison uses
    // the value before snapping: with step 0.25 and 0.5 held, 0.6 snaps to 0.5 and the callbacks
    // still run.
    if (!std::isfinite(value) || value == m_floatValue)
        return;
    if (m_descriptor.step > 0.0f)
    {
        // Single-precision division: 0.29 / 0.01 gives exactly 29, so 0.29 stays 0.29.
        float q = value / m_descriptor.step;
        value = FloorQuotient(q) * m_descriptor.step;
    }
    m_floatValue = value;
    m_intValue = FloatToInt(value);
    char text[64];
    // %g keeps six significant digits: 1234567 becomes the text 1.23457e+06 while the float keeps
    // the full number.
    std::snprintf(text, sizeof(text), "%g", double(value));
    m_value = String(text);
    Normalise(false);
    NotifyChanged();
}

bool CVar::TrySetString(String text)
{
    if (IsReadOnly())
        return false;
    SetString(text);
    return true;
}

bool CVar::TrySetInt(int32_t value)
{
    if (IsReadOnly())
        return false;
    SetInt(value);
    return true;
}

bool CVar::TrySetFloat(float value)
{
    if (IsReadOnly())
        return false;
    SetFloat(value);
    return true;
}

void CVar::SetDefault(String text) { m_defaultValue = text; }

void CVar::SetDescriptor(const CVarDescriptor& descriptor)
{
    UniString description = descriptor.description.IsEmpty() ? m_descriptor.description : descriptor.description;
    m_descriptor = descriptor;
    m_descriptor.description = description;
    Normalise(true);
    NotifyChanged();
}

// The setters pass false and accept text outside the options; SetDescriptor passes true. The
// replacement goes through SetString, which comes back here with false, so the recursion ends
// there.
void CVar::Normalise(bool enforceOptions)
{
    if (m_descriptor.type == CVT_BOOL)
    {
        // Decided by the integer: 5 becomes 1, while text such as "on" reads as 0, and so does the
        // float 0.5 after truncation.
        bool on = m_intValue != 0;
        m_intValue = on ? 1 : 0;
        m_floatValue = on ? 1.0f : 0.0f;
        const String& text = on ? TextOne() : TextZero();
        if (m_value != text)
            m_value = text;
    }
    else if (m_descriptor.type == CVT_OPTIONS && enforceOptions)
    {
        UniString wide(m_value);
        for (const CVarOption& option : m_descriptor.options)
            if (option.first == wide)
                return;
        if (m_descriptor.options.Count() > 0)
            SetString(String(m_descriptor.options[0].first));
        else
            SetString(String());
    }
}

bool CVar::IsDefaultValue(const String& text) const
{
    switch (m_descriptor.type)
    {
    case CVT_FLOAT:
        return SameSteppedFloat(m_defaultValue.GetText(), text.GetText());
    case CVT_INT:
        return ReadDecimal(m_defaultValue.GetText()) == ReadDecimal(text.GetText());
    default:
        return text == m_defaultValue;
    }
}

bool CVar::SameSteppedFloat(const char* a, const char* b) const
{
    float x = ReadFloat(a);
    float y = ReadFloat(b);
    if (m_descriptor.step > 0.0f)
    {
        // Snapping is downwards, as the setter snaps: 0.695 is on 0.69, not
        // on 0.7. A step that floats hold inexactly (0.01) puts the
        // quotient of a value the variable itself holds a hair below its own
        // step (0.53 gives 52.99999), so a quotient within the comparison's
        // own 0.0001, counted in steps, of the step above counts as on it;
        // a bare floor would make 0.52 and 0.53 one value.
        const float reciprocal = 1.0f / m_descriptor.step;
        const float slack = 0.0001f * reciprocal;
        x = FloorQuotient(x * reciprocal + slack) * m_descriptor.step;
        y = FloorQuotient(y * reciprocal + slack) * m_descriptor.step;
    }
    return std::fabs(x - y) < 0.0001f;
}

bool CVar::ValuesEqual(const String& a, const String& b) const
{
    if (m_descriptor.type == CVT_FLOAT)
        return SameSteppedFloat(a.GetText(), b.GetText());
    return a == b;
}

bool CVar::ValuesEqualWide(const UniString& a, const UniString& b) const
{
    if (m_descriptor.type == CVT_FLOAT)
        return SameSteppedFloat(String(a).GetText(), String(b).GetText());
    return a == b;
}

bool CVar::IsCurrentValue(const String& text) const
{
    switch (m_descriptor.type)
    {
    case CVT_FLOAT:
        // The text is not snapped to the step here: with step 0.25 and 0.5 held, "0.6" counts as a
        // different value.
        return std::fabs(m_floatValue - ReadFloat(text.GetText())) < 0.0001f;
    case CVT_INT:
        return m_intValue == ReadDecimal(text.GetText());
    default:
        return text == m_value;
    }
}

bool CVar::AddChangeCallback(CVarChangeCallback callback)
{
    // A duplicate is refused, so a callback runs once per change and a single removal takes it
    // out.
    for (CVarChangeCallback present : m_changeCallbacks)
        if (present == callback)
            return false;
    m_changeCallbacks.PushBack(callback);
    return true;
}

bool CVar::RemoveChangeCallback(CVarChangeCallback callback)
{
    uint32_t count = m_changeCallbacks.Count();
    if (count == 0)
        return false;
    if (m_changeCallbacks[count - 1] == callback)
    {
        m_changeCallbacks.PopBack();
        return true;
    }
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        if (m_changeCallbacks[i] == callback)
        {
            m_changeCallbacks.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// Runs after the new value is in place. A callback that sets the variable comes back here through
// the setter, and its nested round finishes before the outer one goes on; setting the value
// already held ends at the setter's early return.
void CVar::NotifyChanged()
{
    // A callback may add or remove callbacks; the ones present now all run once.
    TDynArray<CVarChangeCallback> callbacks(m_changeCallbacks);
    for (CVarChangeCallback callback : callbacks)
        callback(m_name, this);
}
