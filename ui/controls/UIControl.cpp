// The value of a control: binding, the getters' conversions, the setters'
// compare-store-notify rule and the copy into the outside variable.
#include "ui/controls/UIControl.h"

#include "ui/UIItemObserver.h"
#include "ui/controls/ControlValueText.h"

namespace control_type
{
// Keeps a control's single value, of a type fixed at construction, and converts it to and from the
// other types. Five pointers say where it lives: the one of the control's own type leads to its
// own storage or to a bound variable, and a variable of another type is attached beside it.
// Setters convert to the own type, store only a real change, then copy it to the bound variable
// and notify the observers. RefreshFromBinding goes the other way and notifies nobody. Getters
// take the first pointer that is set, in an order that favours their own type.
#define CORV_DEFINE_CONTROL_TYPE(name, text)                                   \
    const String& name()                                                        \
    {                                                                           \
        static const String tag(ControlTypeTags.GetText(EControlTypeTag::name)); \
        return tag;                                                             \
    }
// Expands the tag list into one function per tag. Each builds its string on the first call and
// returns the same object from then on.
CORV_CONTROL_TYPE_TAGS(CORV_DEFINE_CONTROL_TYPE)
#undef CORV_DEFINE_CONTROL_TYPE
} // namespace control_type

CUIControl::CUIControl(EControlValueType type) : m_valueType(type)
{
    ResetBindings();
    // No virtual call from a constructor: the base's refresh is the one the
    // construction ends with (and changes nothing on own storage).
    CUIControl::RefreshFromBinding();
}

// Leaves one value pointer set, the one to the own storage of m_valueType; a type outside the
// switch leaves none. The Bind functions start from this state.
void CUIControl::ResetBindings()
{
    MarkDrawChanged();
    m_text = nullptr;
    m_float = nullptr;
    m_int = nullptr;
    m_uint = nullptr;
    m_bool = nullptr;
    switch (m_valueType)
    {
    case CONTROL_VALUE_TEXT:
        m_text = &m_ownText;
        return;
    case CONTROL_VALUE_INT:
        m_int = &m_ownInt;
        break;
    case CONTROL_VALUE_UINT:
        m_uint = &m_ownUInt;
        break;
    case CONTROL_VALUE_FLOAT:
        m_float = &m_ownFloat;
        break;
    case CONTROL_VALUE_BOOL:
        m_bool = &m_ownBool;
        break;
    default:
        break;
    }
    m_boundString = nullptr;
}

namespace
{
// The bind operations' common steps: the invariant, the one pointer, the
// refresh.
template <class T>
void Bind(CUIControl& control, T*& pointer, T* variable)
{
    // Removes an earlier variable's pointer first, so two variables are not attached side by side.
    // The refresh waits until the new pointer is in place.
    control.Unbind(false);
    pointer = variable;
    // Takes over the variable's present value without notifying: an int control bound to a bool
    // that is true now holds 1.
    control.RefreshFromBinding();
}
} // namespace

void CUIControl::BindText(UniString* variable)
{
    Bind(*this, m_text, variable);
}

void CUIControl::BindInt(int32_t* variable)
{
    Bind(*this, m_int, variable);
}

void CUIControl::BindUInt(uint32_t* variable)
{
    Bind(*this, m_uint, variable);
}

void CUIControl::BindFloat(float* variable)
{
    Bind(*this, m_float, variable);
}

void CUIControl::BindBool(bool* variable)
{
    Bind(*this, m_bool, variable);
}

// Works for text controls only. The string is copied in now and not read again by a refresh; later
// text changes are written out to it.
void CUIControl::BindString(String* variable)
{
    if (m_valueType != CONTROL_VALUE_TEXT)
        return;
    ResetBindings();
    m_ownText = variable != nullptr ? UniString(*variable) : UniString();
    m_text = &m_ownText;
    m_boundString = variable;
}

// The control goes back to its own storage, not to the variable's last value. If own storage holds
// 3 and the bound int of the same type 7, the value afterwards is 3.
void CUIControl::Unbind(bool refresh)
{
    ResetBindings();
    if (refresh)
        RefreshFromBinding();
}

// ---- Getters

bool CUIControl::GetValueText(UniString& out, bool skipOwnKind) const
{
    // With skipOwnKind the text pointer is passed over, so a bound text can be filled from the
    // typed value instead of from itself. If no pointer is left, the result is false and out stays
    // unchanged. The other getters follow the same pattern.
    if (!skipOwnKind && m_text != nullptr)
        out = *m_text;
    else if (m_int != nullptr)
        out = IntToText(*m_int);
    else if (m_uint != nullptr)
        out = UIntToText(*m_uint);
    else if (m_bool != nullptr)
        out = BoolToText(*m_bool);
    else if (m_float != nullptr)
        out = FloatToText(*m_float);
    else
        return false;
    return true;
}

// Goes through the wide text, so both kinds of string come from the same conversions.
bool CUIControl::GetValueString(String& out, bool skipOwnKind) const
{
    UniString text;
    if (!GetValueText(text, skipOwnKind))
        return false;
    out = String(text);
    return true;
}

bool CUIControl::GetValueFloat(float& out, bool skipOwnKind) const
{
    if (!skipOwnKind && m_float != nullptr)
        out = *m_float;
    else if (m_int != nullptr)
        out = float(*m_int);
    else if (m_uint != nullptr)
        out = float(*m_uint);
    else if (m_bool != nullptr)
        out = *m_bool ? 1.0f : 0.0f;
    else if (m_text != nullptr)
        out = ParseControlFloat(m_text->GetText());
    else
        return false;
    return true;
}

bool CUIControl::GetValueInt(int32_t& out, bool skipOwnKind) const
{
    // An unsigned value keeps its bits, so 3000000000 reads as -1294967296.
    if (!skipOwnKind && m_int != nullptr)
        out = *m_int;
    else if (m_uint != nullptr)
        out = int32_t(*m_uint);
    else if (m_bool != nullptr)
        out = *m_bool ? 1 : 0;
    else if (m_float != nullptr)
        out = RoundFloatToInt(*m_float);
    else if (m_text != nullptr)
        out = ParseControlLong(m_text->GetText());
    else
        return false;
    return true;
}

bool CUIControl::GetValueUInt(uint32_t& out, bool skipOwnKind) const
{
    // A negative int wraps here, so -1 reads as 4294967295, whereas SetValueFromInt stores 0 for
    // it in an unsigned control.
    if (!skipOwnKind && m_uint != nullptr)
        out = *m_uint;
    else if (m_int != nullptr)
        out = uint32_t(*m_int);
    else if (m_bool != nullptr)
        out = *m_bool ? 1u : 0u;
    else if (m_float != nullptr)
        out = RoundFloatToUIntBits(*m_float);
    else if (m_text != nullptr)
        out = uint32_t(ParseControlLong(m_text->GetText()));
    else
        return false;
    return true;
}

bool CUIControl::GetValueBool(bool& out, bool skipOwnKind) const
{
    // The two comparisons for a float make NaN false, which a plain test against zero would not.
    if (!skipOwnKind && m_bool != nullptr)
        out = *m_bool;
    else if (m_uint != nullptr)
        out = *m_uint != 0;
    else if (m_int != nullptr)
        out = *m_int != 0;
    else if (m_float != nullptr)
        out = *m_float < 0.0f || *m_float > 0.0f;
    else if (m_text != nullptr)
        out = TextToBool(*m_text);
    else
        return false;
    return true;
}

UniString CUIControl::GetValueText() const
{
    UniString out;
    GetValueText(out, false);
    return out;
}

String CUIControl::GetValueString() const
{
    String out;
    GetValueString(out, false);
    return out;
}

// The starting value is the answer when the control has no storage to read. The other getters that
// return a value work the same way.
int32_t CUIControl::GetValueInt() const
{
    int32_t out = 0;
    GetValueInt(out, false);
    return out;
}

bool CUIControl::GetValueBool() const
{
    bool out = false;
    GetValueBool(out, false);
    return out;
}

float CUIControl::GetValueAsFloat() const
{
    float out = 0.0f;
    GetValueFloat(out, false);
    return out;
}

// Tests the pointers in the same order as GetValueText, so both give the same text. Keep the two
// in step when a type is added.
UniString CUIControl::GetValueAsText() const
{
    if (m_text != nullptr)
        return *m_text;
    if (m_int != nullptr)
        return IntToText(*m_int);
    if (m_uint != nullptr)
        return UIntToText(*m_uint);
    if (m_bool != nullptr)
        return BoolToText(*m_bool);
    if (m_float != nullptr)
        return FloatToText(*m_float);
    return UniString();
}

// A null control gives the empty string, so callers need no check of their own.
String GetControlValueString(const CUIControl* control)
{
    String out;
    if (control != nullptr)
        control->GetValueString(out, false);
    return out;
}

uint32_t GetControlValueUInt(const CUIControl* control)
{
    uint32_t out = 0;
    if (control != nullptr)
        control->GetValueUInt(out, false);
    return out;
}

// ---- Setters

namespace
{
// Reports whether the target really changed. A missing target counts as unchanged, so nothing is
// announced for it.
template <class T>
bool Store(T* target, T value)
{
    if (target == nullptr || *target == value)
        return false;
    *target = value;
    return true;
}

// Leaves it to FloatsDiffer to decide what counts as a change, instead of comparing exactly.
bool StoreFloat(float* target, float value)
{
    if (target == nullptr || !FloatsDiffer(*target, value))
        return false;
    *target = value;
    return true;
}
} // namespace

// The text is parsed into the control's type before the comparison, so a different spelling of the
// same number is no change. True means the value changed, not that the text was valid.
bool CUIControl::SetValueFromText(const UniString& text)
{
    switch (m_valueType)
    {
    case CONTROL_VALUE_TEXT:
        return ChangeBoundText(text);
    case CONTROL_VALUE_INT:
        return SetInt(ParseControlLong(text.GetText()));
    case CONTROL_VALUE_UINT:
        // Parsed as signed and then converted, so a negative number wraps instead of becoming 0 as
        // in the float and int setters.
        return SetUInt(uint32_t(ParseControlLong(text.GetText())));
    case CONTROL_VALUE_FLOAT:
        return SetFloat(ParseControlFloat(text.GetText()));
    case CONTROL_VALUE_BOOL:
        return SetBool(TextToBool(text));
    default:
        return false;
    }
}

void CUIControl::SetTextAndColor(const UniString& text, uint32_t colour)
{
    SetValueFromText(text);
    SetColorOverride(colour);
}

bool CUIControl::SetValueFromFloat(float value)
{
    switch (m_valueType)
    {
    case CONTROL_VALUE_TEXT:
        return ChangeBoundText(FloatToText(value));
    case CONTROL_VALUE_INT:
        return SetInt(RoundFloatToInt(value));
    case CONTROL_VALUE_UINT:
        // Negative values become 0, so -3.0 is stored as 0. Without the test their bits would turn
        // into a large unsigned number.
        return SetUInt(value < 0.0f ? 0u : RoundFloatToUIntBits(value));
    case CONTROL_VALUE_FLOAT:
        return SetFloat(value);
    case CONTROL_VALUE_BOOL:
        return SetBool(value < 0.0f || value > 0.0f);
    default:
        return false;
    }
}

bool CUIControl::SetValueFromInt(int32_t value)
{
    switch (m_valueType)
    {
    case CONTROL_VALUE_TEXT:
        return ChangeBoundText(IntToText(value));
    case CONTROL_VALUE_INT:
        return SetInt(value);
    case CONTROL_VALUE_UINT:
        return SetUInt(value < 0 ? 0u : uint32_t(value));
    case CONTROL_VALUE_FLOAT:
        return SetFloat(float(value));
    case CONTROL_VALUE_BOOL:
        return SetBool(value != 0);
    default:
        return false;
    }
}

bool CUIControl::SetValueFromUInt(uint32_t value)
{
    switch (m_valueType)
    {
    case CONTROL_VALUE_TEXT:
        return ChangeBoundText(UIntToText(value));
    case CONTROL_VALUE_INT:
        // The bits are kept, so values above 2147483647 turn negative in an int control.
        return SetInt(int32_t(value));
    case CONTROL_VALUE_UINT:
        return SetUInt(value);
    case CONTROL_VALUE_FLOAT:
        return SetFloat(float(value));
    case CONTROL_VALUE_BOOL:
        return SetBool(value != 0);
    default:
        return false;
    }
}

bool CUIControl::SetValueFromBool(bool value)
{
    // Every type takes a bool as the integer 1 or 0 ("1" or "0" as text).
    return SetValueFromInt(value ? 1 : 0);
}

bool CUIControl::SetFloat(float value)
{
    return StoreAndNotify(StoreFloat(m_float, value));
}

bool CUIControl::SetInt(int32_t value)
{
    return StoreAndNotify(Store(m_int, value));
}

bool CUIControl::SetUInt(uint32_t value)
{
    return StoreAndNotify(Store(m_uint, value));
}

bool CUIControl::SetBool(bool value)
{
    return StoreAndNotify(Store(m_bool, value));
}

// The value is stored before this runs, so observers already read the new one. An observer that
// writes the same value back gets false and no second notice, which ends the loop.
bool CUIControl::StoreAndNotify(bool stored)
{
    if (stored)
    {
        MarkDrawChanged();
        OnValueChanged();
    }
    return stored;
}

// ---- Text

bool CUIControl::ChangeBoundText(const UniString& text)
{
    if (m_text == nullptr || *m_text == text)
        return false;
    *m_text = text;
    // The outside string is updated before the notice goes out, so an observer that reads it sees
    // the new text.
    if (m_boundString != nullptr)
        *m_boundString = String(text);
    MarkDrawChanged();
    OnValueChanged();
    return true;
}

// Sets the text without telling observers. The bound string is written even when the control's
// text is unchanged, which brings it back in line if it was altered outside.
void CUIControl::SetBoundText(const UniString& text)
{
    if (m_text == nullptr)
        return;
    if (*m_text != text)
    {
        *m_text = text;
        MarkDrawChanged();
    }
    if (m_boundString != nullptr)
        *m_boundString = String(text);
}

// Also silent towards observers, but asks for a new layout, since another text can need another
// size.
bool CUIControl::SetBoundTextIfChanged(const UniString& text)
{
    if (m_text == nullptr || *m_text == text)
        return false;
    SetBoundText(text);
    InvalidateLayout();
    return true;
}

// The hook runs even when the hint is the same.
void CUIControl::SetHint(UniString hint)
{
    if (hint != m_hint)
        m_hint = hint;
    OnHintChanged();
}

// ---- Change and refresh

void CUIControl::OnValueChanged()
{
    // Each block fills a bound variable of another type from the control's own value: an int
    // control holding 5 with a bound text writes "5" there. Passing true keeps the target from
    // being its own source.
    if (m_text != nullptr && m_valueType != CONTROL_VALUE_TEXT)
        GetValueText(*m_text, true);
    if (m_float != nullptr && m_valueType != CONTROL_VALUE_FLOAT)
        GetValueFloat(*m_float, true);
    if (m_int != nullptr && m_valueType != CONTROL_VALUE_INT)
        GetValueInt(*m_int, true);
    if (m_uint != nullptr && m_valueType != CONTROL_VALUE_UINT)
        GetValueUInt(*m_uint, true);
    if (m_bool != nullptr && m_valueType != CONTROL_VALUE_BOOL)
        GetValueBool(*m_bool, true);
    // Comes last, so bound variables already agree with the control when observers are called.
    NotifyValueChanged();
}

void CUIControl::NotifyValueChanged()
{
    if (m_observers.Count() == 0)
        return;
    // An observer may drop the owner's last reference meanwhile; a control
    // not held yet (count 0) is told about without a handle of its own.
    const Ptr<CUIControl> self(GetRefCount() > 0 ? this : nullptr);
    NotifyObservers([&self](CUIItemObserver* observer) { observer->OnValueChanged(self); });
}

// Reads a bound variable of another type into the control's own value. With only the own pointer
// set, the getter finds no source, returns false and leaves the value as it is. Nobody is
// notified, so a caller that needs a notice must send it.
void CUIControl::RefreshFromBinding()
{
    switch (m_valueType)
    {
    case CONTROL_VALUE_TEXT:
        if (m_text != nullptr)
            GetValueText(*m_text, true);
        break;
    case CONTROL_VALUE_INT:
        if (m_int != nullptr)
            GetValueInt(*m_int, true);
        break;
    case CONTROL_VALUE_UINT:
        if (m_uint != nullptr)
            GetValueUInt(*m_uint, true);
        break;
    case CONTROL_VALUE_FLOAT:
        if (m_float != nullptr)
            GetValueFloat(*m_float, true);
        break;
    case CONTROL_VALUE_BOOL:
        if (m_bool != nullptr)
            GetValueBool(*m_bool, true);
        break;
    default:
        break;
    }
}
