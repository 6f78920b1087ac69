/*
 * Joins a line edit and a combo box into one text value. Enter, a pick and the loss of focus all
 * go through Commit, which makes the edit's text the control's value. The parameterless
 * OnValueChanged copies that value into both children and the history, while the overload taking a
 * control handles the picks reported by the box.
 */
#include "ui/editor/UIControlEditCombo.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "ui/UIKeys.h"
#include "ui/editor/HistoryList.h"

CUIControlEditCombo::CUIControlEditCombo(const UniString& text, const String& historyVariable)
    : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_TEXT, false, -1.0f, -1), m_historyVariable(historyVariable)
{
    // A name that is empty or not registered gives a plain combo box; AddToHistory looks the
    // variable up again at each call.
    const CVar* variable = historyVariable.IsEmpty() ? nullptr : FindCVar(historyVariable);
    if (variable != nullptr)
        m_box = CreateHistoryComboBox(*variable, nullptr, false);
    else
        m_box = new CUIControlComboBox(text);
    Init(text);
}

CUIControlEditCombo::CUIControlEditCombo(const TDynArray<UniString>& items, const UniString& text)
    : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_TEXT, false, -1.0f, -1)
{
    m_box = new CUIControlComboBox(items, text);
    Init(text);
}

CUIControlEditCombo::CUIControlEditCombo(const TDynArray<TPair<UniString, UniString>>& items, const UniString& text)
    : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_TEXT, false, -1.0f, -1)
{
    m_box = new CUIControlComboBox(TUIValueLabels(items), text);
    Init(text);
}

const String& CUIControlEditCombo::GetControlType() const
{
    static const String none;
    return none;
}

void CUIControlEditCombo::Init(const UniString& text)
{
    // The edit, disabled with the combo, decides what it takes.
    takeInputWhileDisabled = true;
    m_box->AddObserver(this);
    m_box->showText = false;
    m_box->InvalidateLayout();
    m_box->focusable = false;
    m_edit = new CUIControlLineEdit(text, -1);
    m_edit->AddObserver(this);
    m_box->SetDropDownAnchor(Ptr<CUIItem>(m_edit.Get()));
    InsertAt(Ptr<CUIItem>(m_edit.Get()), -1, -1, true);
    InsertAt(Ptr<CUIItem>(m_box.Get()), -1, -1, false);
    SetValueFromText(text);
}

void CUIControlEditCombo::Detach()
{
    TUIControlComposite<CUIContainerOrder>::Detach();
    m_box = nullptr;
    m_edit = nullptr;
}

void CUIControlEditCombo::AddToHistory(const UniString& text, bool select)
{
    // Clearing the edit and committing leaves the history as it was.
    if (m_historyVariable.IsEmpty() || GetValueText().IsEmpty() || !m_box)
        return;
    CVar* variable = FindCVar(m_historyVariable);
    if (variable == nullptr)
        return;
    ::AddToHistory(*variable, String(text), Ptr<CUIControl>(m_box.Get()));
    if (select)
        m_box->SetValue(text);
}

void CUIControlEditCombo::OnValueChanged()
{
    CUIControl::OnValueChanged();
    const UniString value = GetValueText();
    // The edit goes first: if setting the box makes it report a change, the other OnValueChanged
    // finds both texts equal and stops instead of committing again.
    if (m_edit)
        m_edit->SetValueFromText(value);
    if (m_box)
        m_box->SetValue(value);
    AddToHistory(value, true);
}

void CUIControlEditCombo::OnHintChanged()
{
    if (m_box)
        PassHint(*m_box);
    if (m_edit)
        PassHint(*m_edit);
}

void CUIControlEditCombo::OnStateChanged()
{
    if (!m_edit || !m_box)
        return;
    PassDisabled(*m_edit);
    const Ptr<CUIItem> box(m_box.Get());
    // The HasChild tests prevent a second insert or removal when the same state is reported twice;
    // m_box keeps the box alive while it is out of the row.
    if (IsDisabled() && HasChild(box))
        RemoveItem(box);
    else if (!IsDisabled() && !HasChild(box))
        InsertAt(box, -1, -1, false);
}

// Needs m_edit, which OnKey and OnFocusLost test before calling.
void CUIControlEditCombo::Commit() { SetValueFromText(m_edit->GetEditText()); }

void CUIControlEditCombo::OnValueChanged(const Ptr<CUIControl>& control)
{
    if (!m_box || control.Get() != m_box.Get())
        return;
    const UniString picked = m_box->GetValueText();
    // Picking the text the edit already holds is ignored, with no commit and no Enter.
    if (picked == m_edit->GetValueText())
        return;
    m_edit->SetValueFromText(picked);
    m_edit->SetFocus(true, true);
    Commit();
    // Sent after the commit, so an observer that acts on Enter reads the picked value.
    CUIControl::OnKey(ui_keys::kKeyEnter, true);
}

void CUIControlEditCombo::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    if (!m_edit || control.Get() != m_edit.Get())
        return;
    // The commit precedes passing the key on for the same reason; other keys, and the release of
    // Enter, are just passed on.
    if (down && key == ui_keys::kKeyEnter)
        Commit();
    CUIControl::OnKey(key, down);
}

void CUIControlEditCombo::OnFocusLost(const Ptr<CUIItem>& item)
{
    if (m_edit)
        Commit();
}
