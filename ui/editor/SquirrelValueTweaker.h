#pragma once

// CSquirrelValueTweaker: the "Squirrel tweakables" window. Each tweak a
// script adds is one row: an edit control for the value (a line edit, a
// line edit with a slider when the value has a range, or three component
// edits for a vector), captioned and hinted with the value's name. When the
// user edits a row the record takes the new value and the script's callback
// is called with it (STweakValue::SetFromWindow).
//
// One tweaker per script VM; it owns its window, which it makes hidden at
// the first tweak and shows at every tweak. Main thread.

#include <vector>

#include "core/Ptr.h"
#include "core/String.h"
#include "script/binding/TweakValue.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIControl.h"

// The tweak record as the window keeps it: a copy of what the script gave.
using CSquirrelTweakable = STweakValue;

class CSquirrelValueTweaker : public CUIItemObserver
{
public:
    CSquirrelValueTweaker() = default;
    ~CSquirrelValueTweaker() override;
    CSquirrelValueTweaker(const CSquirrelValueTweaker&) = delete;
    CSquirrelValueTweaker& operator=(const CSquirrelValueTweaker&) = delete;

    // A row for the record, at the end; a row of the same name goes first.
    void AddTweak(const CSquirrelTweakable& record);
    // Removes the first row of that name. hideWhenEmpty: hides the window
    // when no row is left, also when no row matched.
    void RemoveTweak(const String& name, bool hideWhenEmpty);
    // The record of that name; null for none. Valid until the next add or
    // remove.
    CSquirrelTweakable* FindTweak(const String& name);
    const CSquirrelTweakable* FindTweak(const String& name) const;

    // Null until the first tweak.
    const Ptr<CUIWindow>& GetWindow() const { return m_window; }
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    // The edit control of the row at index (in the order of adding).
    const Ptr<CUIControl>& GetControl(uint32_t index) const { return m_entries[index].control; }
    const CSquirrelTweakable& GetRecord(uint32_t index) const { return m_entries[index].record; }

    // A row's control changed: store and call back.
    void OnValueChanged(const Ptr<CUIControl>& control) override;

private:
    struct SEntry
    {
        Ptr<CUIControl> control;
        CSquirrelTweakable record;
    };

    void CreateWindow();
    static Ptr<CUIControl> MakeControl(const CSquirrelTweakable& record);

    Ptr<CUIWindow> m_window;
    Ptr<CUIContainerOrder> m_content;
    std::vector<SEntry> m_entries;
};
