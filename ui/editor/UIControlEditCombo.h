#pragma once

// CUIControlEditCombo: a text control made of a line edit, where the value
// is typed, and a combo box of suggestions showing only its drop-down
// button, whose list opens under the edit. Enter in the edit, a pick from
// the list or the edit losing the focus commits the edit's text as the
// value; observers then hear the value change (a pick also reports Enter).
// With a history variable, every committed non-empty value goes first in the
// history and the suggestions follow it.
//
// The box never takes the focus; while the control is disabled the box
// leaves the row and the edit is disabled. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlComposite.h"
#include "ui/controls/UIControlLineEdit.h"

class CUIControlEditCombo : public TUIControlComposite<CUIContainerOrder>
{
public:
    // Suggestions from the history variable when it names a console
    // variable; none otherwise.
    CUIControlEditCombo(const UniString& text, const String& historyVariable);
    // Each item is both value and shown text.
    CUIControlEditCombo(const TDynArray<UniString>& items, const UniString& text);
    CUIControlEditCombo(const TDynArray<TPair<UniString, UniString>>& items, const UniString& text);

    const char* GetClassName() const override { return "CUIControlEditCombo"; }
    const String& GetControlType() const override;
    // The composite's clear step and Detach, then the children go.
    void Detach() override;

    const Ptr<CUIControlComboBox>& GetBox() const { return m_box; }
    const Ptr<CUIControlLineEdit>& GetEdit() const { return m_edit; }
    const String& GetHistoryVariable() const { return m_historyVariable; }

    // With a history variable that exists and a non-empty value: the text
    // goes first in the history and the box's list follows; select: the box
    // shows it.
    void AddToHistory(const UniString& text, bool select);

    void OnValueChanged() override;
    void OnHintChanged() override;
    void OnStateChanged() override;

    // ---- The children
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    void OnFocusLost(const Ptr<CUIItem>& item) override;
    using TUIControlComposite<CUIContainerOrder>::OnKey;
    using TUIControlComposite<CUIContainerOrder>::OnFocusLost;

private:
    void Init(const UniString& text);
    void Commit();

    Ptr<CUIControlComboBox> m_box;
    Ptr<CUIControlLineEdit> m_edit;
    String m_historyVariable;
};
