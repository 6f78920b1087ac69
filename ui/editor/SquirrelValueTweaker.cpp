/*
 * Shows script values as editable rows and sends the user's edits back to the scripts. AddTweak
 * replaces a row of the same name, has MakeControl build the control that fits the value's kind,
 * and stores control and record together in m_entries. An edit comes in through OnValueChanged,
 * which finds the row by its control, updates the stored record and then calls back from a copy.
 * The rows in m_content and in m_entries must be added and removed together.
 */
#include "ui/editor/SquirrelValueTweaker.h"

#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"
#include "ui/controls/UIControlVector.h"

namespace
{
// Close, minimise, caption, border and sizing; no focus wrap, no modality.
constexpr int32_t kTweakWindowStyle = 123;
// Rows sit at the top of their cells.
constexpr int32_t kRowAlignment = 1024;
constexpr int32_t kFloatDecimals = 3;
// The three component edits of a vector row side by side fit a window of
// the screen's size.
constexpr int32_t kComponentChars = 8;
} // namespace

// Controls can be held elsewhere through GetControl, so each one forgets this observer before the
// rows are dropped. The window is null when nothing was ever tweaked.
CSquirrelValueTweaker::~CSquirrelValueTweaker()
{
    for (SEntry& entry : m_entries)
        entry.control->RemoveObserver(this);
    m_entries.clear();
    if (m_window)
        m_window->Close();
}

void CSquirrelValueTweaker::CreateWindow()
{
    m_content = new CUIContainerOrder(true, -1.0f, -1);
    m_window = new CUIWindow(Ptr<CUIContainer>(m_content.Get()), UniString("Squirrel tweakables"), kTweakWindowStyle,
                             -1);
}

// The control leaves here with its starting value already set. AddTweak registers the observer
// only afterwards, so filling in that value does not call the script back.
Ptr<CUIControl> CSquirrelValueTweaker::MakeControl(const CSquirrelTweakable& record)
{
    switch (record.kind)
    {
    case STweakValue::KIND_INT:
        if (record.hasRange)
            return Ptr<CUIControl>(new CUIControlLineEditWithSlider(CONTROL_VALUE_INT, float(record.GetInt()),
                                                                    float(record.minimum.i), float(record.maximum.i),
                                                                    false, -1, -1, false));
        else
        {
            Ptr<CUIControl> edit(new CUIControlLineEdit(CONTROL_VALUE_INT, -1, -1));
            edit->SetValueFromInt(record.GetInt());
            return edit;
        }
    case STweakValue::KIND_FLOAT:
        if (record.hasRange)
            return Ptr<CUIControl>(new CUIControlLineEditWithSlider(CONTROL_VALUE_FLOAT, record.GetFloat(),
                                                                    record.minimum.f, record.maximum.f, false, -1,
                                                                    kFloatDecimals, false));
        else
        {
            Ptr<CUIControl> edit(new CUIControlLineEdit(CONTROL_VALUE_FLOAT, -1, kFloatDecimals));
            edit->SetValueFromFloat(record.GetFloat());
            return edit;
        }
    default:
    {
        // One range serves all three components: a minimum of 0 and a maximum of 1 limit x, y and
        // z alike. Without a range the vector control gets null instead.
        const Vec2 range(record.minimum.f, record.maximum.f);
        const Vec2 ranges[3] = {range, range, range};
        Ptr<CUIControlVector> vector(new CUIControlVector(3, kComponentChars, false, kFloatDecimals, false, record.hasRange,
                                                          record.hasRange ? ranges : nullptr));
        for (int i = 0; i < 3; ++i)
            vector->values[i] = record.value.f[i];
        return Ptr<CUIControl>(vector.Get());
    }
    }
}

// The record must not be a reference to a stored one, such as FindTweak's result, because the
// removal below would destroy it before it is copied.
void CSquirrelValueTweaker::AddTweak(const CSquirrelTweakable& record)
{
    if (!m_window)
        CreateWindow();
    // Passing false keeps the window from being hidden when its only row is being replaced. The
    // new row goes to the end: with rows a, b, c, adding a again gives b, c, a.
    RemoveTweak(record.name, false);
    if (!m_window->IsShown())
        m_window->Show(true, true);
    Ptr<CUIControl> control = MakeControl(record);
    control->SetHint(UniString(record.name));
    control->AddObserver(this);
    m_content->Append(Ptr<CUIItem>(control.Get()), UniString(record.name), kRowAlignment, false);
    m_entries.push_back(SEntry{control, record});
}

// The loop ends right after the erase, which invalidates its iterator. With hideWhenEmpty the
// window test matters, since this may be called before a first tweak has made one.
void CSquirrelValueTweaker::RemoveTweak(const String& name, bool hideWhenEmpty)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
        if (entry->record.name == name)
        {
            entry->control->RemoveObserver(this);
            m_content->RemoveItem(Ptr<CUIItem>(entry->control.Get()));
            m_entries.erase(entry);
            break;
        }
    if (hideWhenEmpty && m_entries.empty() && m_window)
        m_window->Show(false, true);
}

CSquirrelTweakable* CSquirrelValueTweaker::FindTweak(const String& name)
{
    for (SEntry& entry : m_entries)
        if (entry.record.name == name)
            return &entry.record;
    return nullptr;
}

const CSquirrelTweakable* CSquirrelValueTweaker::FindTweak(const String& name) const
{
    // Casting const away is harmless here, as the other overload changes nothing and the result
    // becomes const again on return.
    return const_cast<CSquirrelValueTweaker*>(this)->FindTweak(name);
}

void CSquirrelValueTweaker::OnValueChanged(const Ptr<CUIControl>& control)
{
    for (SEntry& entry : m_entries)
    {
        if (entry.control.Get() != control.Get())
            continue;
        // The row keeps the value before the callback runs (the script may
        // read it back there); the callback is called from a copy, since it
        // may tweak or stop tweaking and so move the rows.
        CSquirrelTweakable& stored = entry.record;
        switch (stored.kind)
        {
        case STweakValue::KIND_INT:
            stored.value.i[0] = control->GetValueInt();
            break;
        case STweakValue::KIND_FLOAT:
            stored.value.f[0] = control->GetValueAsFloat();
            break;
        default:
        {
            // The cast relies on MakeControl building a CUIControlVector for every kind other than
            // int and float. A new kind with a different control needs its own case in both
            // switches, and in the callback choice below.
            const CUIControlVector* vector = static_cast<const CUIControlVector*>(control.Get());
            for (int i = 0; i < 3; ++i)
                stored.value.f[i] = vector->values[i];
            break;
        }
        }
        CSquirrelTweakable record = stored;
        if (record.kind == STweakValue::KIND_INT)
            record.SetFromWindow(record.GetInt());
        else if (record.kind == STweakValue::KIND_FLOAT)
            record.SetFromWindow(record.GetFloat());
        else
            record.SetFromWindow(record.GetVector());
        // The callback may have added or removed rows, so neither the loop nor the stored
        // reference may be used after it; returning at once ensures that.
        return;
    }
}
