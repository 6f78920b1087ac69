/*
 * Runs a modal window that lets the user edit one value in a line edit, a slider edit, a combo box
 * or a list box, and accept or cancel it. Each Create overload records the starting value, makes
 * the control and then calls BuildLayout, which needs m_control to be set. Button presses and keys
 * meet in EndDialog, which leads to Accept or Cancel, while edits of the control are passed on to
 * the observer as they happen. Cancel uses the recorded start to undo the edits, and Detach cuts
 * off the observer before it takes the window apart.
 */
#include "ui/controls/UIDialogValue.h"

#include "ui/UIContainerOrder.h"
#include "ui/UIGeometry.h"
#include "ui/UIKeys.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"

namespace
{
constexpr int32_t kLeftCentred = 2049;
constexpr int32_t kButtonMinWidth = 6;
} // namespace

Ptr<CUIDialogValue> CUIDialogValue::Create(const Ptr<CUIWindow>& owner, const UniString& caption,
                                           const UniString& prompt, EControlValueType type, float start,
                                           float minimum, float maximum, CUIDialogObserver* observer,
                                           const Ptr<CUIWindowSkin>& skin)
{
    Ptr<CUIDialogValue> dialog(new CUIDialogValue(owner, caption, prompt, observer));
    dialog->m_startNumber = start;
    // Makes Cancel compare and restore m_startNumber as a number instead of the starting text.
    dialog->m_numeric = true;
    // Both bounds at -1 mean no range and give a plain edit. One alone does not: -1 to 5 still
    // gets the slider.
    if (minimum == -1.0f && maximum == -1.0f)
    {
        dialog->m_control = new CUIControlLineEdit(type, -1, -1);
        dialog->m_control->SetValueFromFloat(start);
    }
    else
    {
        dialog->m_control = new CUIControlLineEditWithSlider(type, start, minimum, maximum, false, -1, -1, false);
    }
    dialog->BuildLayout(caption, skin, true);
    return dialog;
}

Ptr<CUIDialogValue> CUIDialogValue::Create(const Ptr<CUIWindow>& owner, const UniString& caption,
                                           const UniString& prompt, EControlValueType type, const UniString& start,
                                           CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin)
{
    Ptr<CUIDialogValue> dialog(new CUIDialogValue(owner, caption, prompt, observer));
    Ptr<CUIControlLineEdit> edit(new CUIControlLineEdit(type, -1, -1));
    if (!start.IsEmpty())
    {
        dialog->m_startText = start;
        edit->SetValueFromText(start);
        // Typing replaces the starting text.
        edit->SetSelection(0, start.Length());
    }
    dialog->m_control = Ptr<CUIControl>(edit.Get());
    dialog->BuildLayout(caption, skin, true);
    return dialog;
}

Ptr<CUIDialogValue> CUIDialogValue::Create(const Ptr<CUIWindow>& owner, const UniString& caption,
                                           const UniString& prompt, const String& selection,
                                           const TUIValueLabels& items, bool combo, CUIDialogObserver* observer,
                                           int32_t visibleRows, const Ptr<CUIWindowSkin>& skin)
{
    Ptr<CUIDialogValue> dialog(new CUIDialogValue(owner, caption, prompt, observer));
    // Serves as the control's initial selection here and as the text Cancel goes back to.
    dialog->m_startText = UniString(selection);
    if (combo)
    {
        dialog->m_control = new CUIControlComboBox(items, dialog->m_startText);
    }
    else
    {
        Ptr<CUIControlListBox> list(new CUIControlListBox(items, dialog->m_startText));
        // Lower and upper limit are set alike, which fixes the list at that many rows; 0 or less
        // keeps the list's own number.
        if (visibleRows > 0 && visibleRows != list->GetVisibleRows())
        {
            list->SetRowLimits(visibleRows, visibleRows);
            list->InvalidateLayout();
        }
        dialog->m_control = Ptr<CUIControl>(list.Get());
    }
    // A combo box carries the prompt as its caption, whereas a list box gets it as a separate
    // label.
    dialog->BuildLayout(caption, skin, combo);
    return dialog;
}

CUIDialogValue::CUIDialogValue(const Ptr<CUIWindow>& owner, const UniString& caption, const UniString& prompt,
                               CUIDialogObserver* observer)
    : CUIWindow(caption, -1, -1), m_owner(owner), m_observer(observer), m_prompt(prompt)
{
}

void CUIDialogValue::BuildLayout(const UniString& caption, const Ptr<CUIWindowSkin>& skin, bool inlinePrompt)
{
    keepOpen = false;
    if (skin)
    {
        SetSkin(skin);
        SetFrameName(skin->dialogFrameName);
    }
    int32_t flags = GetStyleFlags();
    if (caption.IsEmpty())
        flags &= ~UI_WINDOW_CAPTION;
    // Set on every build, so a caller that forbids empty text has to call SetAllowEmpty after
    // Create.
    allowEmpty = true;
    flags &= ~(UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON | UI_WINDOW_RESIZABLE);
    SetStyleFlags(flags);

    const Ptr<CUIWindowSkin> ownSkin = CUIItem::GetSkin();
    const float spacing = GetLineHeight(ownSkin);
    Ptr<CUIContainerOrder> main(new CUIContainerOrder(true, 0.0f, -1));
    main->SetSpacing(spacing);
    // The box becomes the content while still empty, because the window needs content before it is
    // made modal; the parts are added to it afterwards.
    SetContent(Ptr<CUIContainer>(main.Get()));
    SetModal(true);

    m_inner = new CUIContainerOrder(inlinePrompt, -1.0f, -1);
    if (!inlinePrompt && !m_prompt.IsEmpty())
    {
        Ptr<CUIControlLabel> label(new CUIControlLabel(m_prompt));
        label->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::Empty));
        m_inner->Append(Ptr<CUIItem>(label.Get()), UniString(), -1, true);
    }
    const String& type = m_control->GetControlType();
    // Compares addresses, not text: it relies on GetControlType returning a reference to the very
    // string object that control_type hands out.
    const bool list = &type == &control_type::ListBox() || &type == &control_type::ComboBox();
    m_inner->Append(Ptr<CUIItem>(m_control.Get()), inlinePrompt ? m_prompt : UniString(),
                    list ? -1 : kLeftCentred, true);
    // Observed only now, after Create has put in the starting value, so that value is not reported
    // as an edit.
    m_control->AddObserver(this);

    Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, 0.0f, -1));
    row->SetSpacing(spacing);
    main->Append(Ptr<CUIItem>(m_inner.Get()), UniString(), -1, true);
    if (ownSkin && ownSkin->HasStyle(SkinStyleNames.Of(ESkinStyleName::DialogSeparator)))
    {
        Ptr<CUIControlLabel> separator(new CUIControlLabel(UniString()));
        separator->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::DialogSeparator));
        main->InsertAt(Ptr<CUIItem>(separator.Get()), -1, -1, false);
    }
    main->Append(Ptr<CUIItem>(row.Get()), UniString(), kAlignCenterX | kAlignCenterY, false);

    m_cancel = new CUIControlButton(UniString("Cancel"));
    m_ok = new CUIControlButton(UniString("  Ok  "));
    for (CUIControlButton* button : {m_cancel.Get(), m_ok.Get()})
    {
        button->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
        button->minWidth = kButtonMinWidth;
        button->InvalidateLayout();
    }
    row->InsertAt(Ptr<CUIItem>(m_ok.Get()), -1, -1, true);
    row->InsertAt(Ptr<CUIItem>(m_cancel.Get()), -1, -1, true);
    m_cancel->AddObserver(this);
    m_ok->AddObserver(this);

    acceptOnEnter = true;
    cancelAllowed = true;
    // Comes last, once the control sits in the finished layout, so that the user can type or
    // choose at once.
    m_control->GrabFocus();
}

void CUIDialogValue::SetTexts(const UniString& ok, const UniString& cancel)
{
    // Both buttons are empty after Detach, and a late call then changes nothing.
    if (m_ok)
        m_ok->SetBoundTextIfChanged(ok);
    if (m_cancel)
        m_cancel->SetBoundTextIfChanged(cancel);
}

void CUIDialogValue::AddItem(const Ptr<CUIItem>& item, const UniString& caption, int32_t alignment, bool stretch)
{
    if (m_inner)
        m_inner->Append(item, caption, alignment, stretch);
}

void CUIDialogValue::SetAllowedChars(const UniString& characters)
{
    // The cast gives null for a control that is not a line edit and for one already released by
    // Detach; the call then has no effect.
    if (auto* edit = dynamic_cast<CUIControlLineEdit*>(m_control.Get()))
        edit->SetAllowedChars(characters);
}

void CUIDialogValue::SetMaxLength(int32_t length)
{
    if (auto* edit = dynamic_cast<CUIControlLineEdit*>(m_control.Get()))
        edit->SetMaxLength(length);
}

void CUIDialogValue::SetAllowEmpty(bool allow)
{
    if (allow == allowEmpty)
        return;
    allowEmpty = allow;
    // Applies the new rule at once instead of waiting for the next Render.
    RefreshOkState();
}

void CUIDialogValue::EndDialog(int32_t result)
{
    // Any other result is ignored and leaves the dialog open.
    if (result == RESULT_OK)
        Accept();
    else if (result == RESULT_CANCEL)
        Cancel();
}

void CUIDialogValue::Accept()
{
    // Keeps the window alive while the observer runs, since the observer may release its own
    // handle.
    const Ptr<CUIItem> self(this);
    SetClosed();
    if (m_observer != nullptr)
        m_observer->OnDialogValueAccepted(dialogId, m_control);
    // Read after the callback, because the observer sets it there, for example to refuse a value.
    // It is used up by one accept: the next OK destroys the window unless the observer sets it
    // again.
    if (keepOpen)
    {
        keepOpen = false;
        return;
    }
    CUIItem::DestroyDeferred(self);
}

void CUIDialogValue::Cancel()
{
    const Ptr<CUIItem> self(this);
    SetClosed();
    if (m_observer != nullptr && m_control)
    {
        bool changed = false;
        // While this is set, OnValueChanged drops the notifications that the restore itself
        // causes, so the observer hears of the restore once, from the call below.
        m_restoring = true;
        if (m_numeric)
        {
            float current = 0.0f;
            m_control->GetValueFloat(current, false);
            // With a start of 5 and a current value of 8, the control goes back to 5 and the
            // observer gets OnDialogValueChanged and then OnDialogCancelled. A value still at 5
            // brings the cancellation alone.
            if (current != m_startNumber)
            {
                m_control->SetValueFromFloat(m_startNumber);
                changed = true;
            }
        }
        else if (m_control->GetValueText() != m_startText)
        {
            m_control->SetValueFromText(m_startText);
            changed = true;
        }
        m_restoring = false;
        if (changed && m_observer != nullptr)
            m_observer->OnDialogValueChanged(dialogId, m_control);
    }
    // Tested again because the change callback may have led to Detach, which clears the observer.
    if (m_observer != nullptr)
        m_observer->OnDialogCancelled(dialogId);
    CUIItem::DestroyDeferred(self);
}

void CUIDialogValue::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* item = control.Get();
    // The buttons are controls as well, so their presses arrive here beside the edits and are told
    // apart by pointer.
    if (m_ok && item == static_cast<CUIControl*>(m_ok.Get()))
        EndDialog(RESULT_OK);
    else if (m_cancel && item == static_cast<CUIControl*>(m_cancel.Get()))
        EndDialog(RESULT_CANCEL);
    else if (item == m_control.Get() && m_observer != nullptr && !m_restoring)
        m_observer->OnDialogValueChanged(dialogId, control);
}

void CUIDialogValue::RefreshOkState()
{
    if (!m_ok || !m_control)
        return;
    // The text is read only when empty input is forbidden.
    const bool disabled = !allowEmpty && m_control->GetValueText().IsEmpty();
    // SetDisabled runs the button's OnStateChanged on a change only.
    m_ok->SetDisabled(disabled);
}

// Checks the OK button on every drawn frame, so it follows the text without depending on a
// notification. The check comes after the drawing, so a change of state is first seen in the next
// frame.
void CUIDialogValue::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIWindow::Render(position, size, clip);
    RefreshOkState();
}

bool CUIDialogValue::OnKey(int32_t key, bool down)
{
    if (down && cancelAllowed && (key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack))
    {
        EndDialog(RESULT_CANCEL);
        return true;
    }
    if (down && acceptOnEnter && (key == ui_keys::kKeyEnter || key == ui_keys::kKeyPadAccept))
    {
        // Enter is the OK button's key: it accepts only what OK would.
        RefreshOkState();
        // With OK disabled, Enter is not swallowed but goes on to the window's own handling. The
        // refresh just above matters when the text was emptied after the last Render.
        if (m_ok && !m_ok->IsDisabled())
        {
            EndDialog(RESULT_OK);
            return true;
        }
    }
    return CUIWindow::OnKey(key, down);
}

bool CUIDialogValue::WantsKey(int32_t key)
{
    return CUIWindow::WantsKey(key) || key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack;
}

void CUIDialogValue::Detach()
{
    // Holds the object until the function ends, as closing may release the other references to it.
    const Ptr<CUIItem> self(this);
    // Closing takes the focus from the edit, which commits its text: the
    // observer has had its answer and hears nothing more.
    m_observer = nullptr;
    Close();
    // Gives activation back to the owner window, unless that has been detached itself.
    if (m_owner && !m_owner->IsDetached())
        m_owner->Activate(true, true);
    // Emptied handles are what SetTexts and RefreshOkState test for, so calls that come after this
    // do nothing.
    m_owner = nullptr;
    m_cancel = nullptr;
    m_ok = nullptr;
    m_control = nullptr;
    // A window that is gone is no longer an open dialog.
    SetClosed();
}
