/*
 * Keeps a row of value control and buttons in step with the chooser's text, and opens the chosen
 * file with or without a question first. A derived class makes the value control and the buttons,
 * then calls PlaceChildren; Render afterwards copies the text into the value control each time it
 * draws. Picks travel the other way, from the value control through TakeHistoryPick into the
 * chooser's text. OpenFile parks the name in m_pending, and OnDialogAnswer opens it, whether a
 * dialog or OpenFile itself makes that call.
 */
#include "ui/editor/UIControlChooser.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/EditorVars.h"
#include "platform/win/WinApi.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/editor/ChooserServices.h"
#include "ui/editor/HistoryList.h"
#include "ui/editor/UIControlEditCombo.h"

namespace
{
// Centred vertically, filling the cell's width.
constexpr int32_t kValueAlignment = 0x808;
constexpr int32_t kClearAlignment = 0x800;
constexpr float kButtonMargin = 2.0f;
constexpr int32_t kShowNormal = 1;
} // namespace

CUIControlChooser::CUIControlChooser() : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_TEXT, false, -1.0f, -1)
{
    SetSpacing(GetLineHeight(CUIItem::GetSkin()));
    // A disabled chooser keeps its open button working: its children,
    // disabled with it, decide what they take.
    takeInputWhileDisabled = true;
}

const String& CUIControlChooser::GetControlType() const
{
    // Static because a reference to it is returned.
    static const String none;
    return none;
}

void CUIControlChooser::MakeValueControl(const String& historyVariable, bool editCombo)
{
    m_historyVariable = historyVariable;
    // An empty name or one with no registered variable falls through to the line edit.
    // m_historyVariable keeps the name in either case.
    const CVar* history = historyVariable.IsEmpty() ? nullptr : FindCVar(historyVariable);
    if (history != nullptr && editCombo)
        m_value = Ptr<CUIControl>(CreateHistoryEditCombo(*history, this, true).Get());
    else if (history != nullptr)
        m_value = Ptr<CUIControl>(CreateHistoryComboBox(*history, this, true).Get());
    else
    {
        m_value = new CUIControlLineEdit(UniString(), -1);
        // Display only: the text comes from Render. OnStateChanged keeps this field disabled even
        // when the chooser is enabled.
        m_value->SetDisabled(true);
    }
}

Ptr<CUIControlButton> CUIControlChooser::MakeButton(const char* icon, const char* disabledIcon, int32_t captionChars)
{
    Ptr<CUIControlButton> button(new CUIControlButton(UniString()));
    button->SetIconNames(String(icon), String(disabledIcon), String());
    button->margin = kButtonMargin;
    button->ownMargin = true;
    // Zero or less leaves the button's own maximum width as it is.
    if (captionChars > 0)
        button->maxWidth = captionChars;
    // Presses reach the derived class through the chooser as observer.
    button->AddObserver(this);
    return button;
}

void CUIControlChooser::PlaceChildren()
{
    // The value control and the find button must have been made by now; the clear and open buttons
    // are optional. The order of these calls is the order in the row.
    InsertAt(Ptr<CUIItem>(m_value.Get()), kValueAlignment, -1, true);
    InsertAt(Ptr<CUIItem>(m_find.Get()), -1, -1, false);
    if (m_clear)
        InsertAt(Ptr<CUIItem>(m_clear.Get()), kClearAlignment, -1, false);
    if (m_open)
        InsertAt(Ptr<CUIItem>(m_open.Get()), -1, -1, false);
}

void CUIControlChooser::Detach()
{
    // The container lets go of its children before the members drop their own references. With
    // m_value empty, OnStateChanged does nothing and Render no longer sets a value.
    TUIControlComposite<CUIContainerOrder>::Detach();
    m_find = nullptr;
    m_value = nullptr;
    m_clear = nullptr;
}

void CUIControlChooser::OnHintChanged()
{
    if (m_find)
        PassHint(*m_find);
    if (m_value)
        PassHint(*m_value);
}

void CUIControlChooser::OnStateChanged()
{
    // Nothing to update before MakeValueControl or after Detach.
    if (!m_value)
        return;
    const bool plainField = dynamic_cast<CUIControlLineEdit*>(m_value.Get()) != nullptr;
    m_value->SetDisabled(IsDisabled() || plainField);
    for (const Ptr<CUIControlButton>& button : {m_find, m_clear})
    {
        if (!button)
            continue;
        const Ptr<CUIItem> item(button.Get());
        // HasChild makes repeated calls harmless: a button is neither removed nor inserted twice.
        // While out of the row it is kept alive by m_find or m_clear.
        if (IsDisabled() && HasChild(item))
            RemoveItem(item);
        else if (!IsDisabled() && !HasChild(item))
            InsertAt(item, -1, -1, false);
    }
}

void CUIControlChooser::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // The binding is read first so that the value, the buttons' state and the children drawn at
    // the end all belong to the same frame.
    RefreshFromBinding();
    const String value = GetValueString();
    if (m_value)
    {
        // Showing the value is no pick from the history list.
        m_showing = true;
        m_value->SetValueFromText(UniString(GetShownText(value)));
        m_showing = false;
    }
    for (const Ptr<CUIControlButton>& button : {m_open, m_clear})
        if (button)
            button->SetDisabled(value.IsEmpty());
    TUIControlComposite<CUIContainerOrder>::Render(position, size, clip);
}

void CUIControlChooser::SetTextAndNotify(const UniString& text)
{
    SetBoundText(text);
    // The qualified call runs the base version directly, past any override in a derived class.
    CUIControl::OnValueChanged();
}

bool CUIControlChooser::TakeHistoryPick(CUIControl* sender)
{
    if (!m_value || sender != m_value.Get())
        return false;
    // The sender was the value control, so the call counts as handled although nothing is
    // recorded: either Render is just showing the value, or there is no history to add to.
    if (m_showing || m_historyVariable.IsEmpty())
        return true;
    if (CVar* history = FindCVar(m_historyVariable))
    {
        AddToHistory(*history, m_value->GetValueString(), m_value);
        SetTextAndNotify(m_value->GetValueText());
    }
    return true;
}

bool CUIControlChooser::TakeCheckoutOption(CUIControl* sender)
{
    if (!m_checkoutOption || sender != m_checkoutOption.Get())
        return false;
    // Written as a string at once, so the next OpenFile already follows the new choice.
    e_p4_always_checkout.SetString(GetControlValueString(m_checkoutOption.Get()));
    return true;
}

void CUIControlChooser::OpenFile(const String& file)
{
    if (file.IsEmpty())
        return;
    if (e_enable_p4.GetInt() == 0)
    {
        win::ShellExecuteA(nullptr, "open", file.GetText(), nullptr, nullptr, kShowNormal);
        return;
    }
    // Set before either path below, because OnDialogAnswer opens whatever is pending.
    m_pending = file;
    if (e_p4_always_checkout.GetInt() != 0)
    {
        // No question is needed, so the answer step is run directly; it ignores both arguments.
        OnDialogAnswer(-1, 0);
        return;
    }
    m_checkoutOption = e_p4_always_checkout.CreateEditControl(true, 0);
    m_checkoutOption->SetHint(e_p4_always_checkout.GetDescriptor().description);
    // A change of the option comes back to the chooser, where TakeCheckoutOption recognises it by
    // this pointer.
    m_checkoutOption->AddObserver(this);
    if (const FShowQuestion& ask = GetQuestionDialog())
        ask(Ptr<CUIItem>(static_cast<CUIContainerOrder*>(this)), UniString("P4 checkout"),
            UniString(String::Format("Do you want to checkout file: %s", file.GetText())), UniString("Yes"),
            UniString("No"), this, Ptr<CUIItem>(m_checkoutOption.Get()));
}

void CUIControlChooser::OnDialogAnswer(int32_t, int32_t)
{
    // The dialog was handed the same control and may hold it longer, so the chooser stops
    // observing before it lets go.
    if (m_checkoutOption)
        m_checkoutOption->RemoveObserver(this);
    m_checkoutOption = nullptr;
    if (!m_pending.IsEmpty())
        win::ShellExecuteA(nullptr, "open", m_pending.GetText(), nullptr, nullptr, kShowNormal);
    // Cleared so that a second answer opens nothing.
    m_pending = String();
}
