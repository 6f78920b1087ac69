/*
 * Runs a colour picker in a window and passes its colour and intensity on to one observer. Picker
 * changes go straight through and leave the window open, while the two buttons share one closing
 * path in OnValueChanged. That path marks the dialog closed and forgets the observer before making
 * the last calls through a local copy. Detach does the final release, whether or not a button was
 * used.
 */
#include "ui/editor/UIDialogColor.h"

#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlColorPicker.h"
#include "ui/editor/DialogCaption.h"

Ptr<CUIDialogColor> CUIDialogColor::Create(const Ptr<CUIWindow>& parent, const UniString& caption,
                                           const SPackedColor& colour, bool showAlpha, bool showIntensity,
                                           CUIDialogObserver* observer)
{
    Ptr<CUIDialogColor> dialog(new CUIDialogColor(parent, caption, colour, showAlpha, showIntensity, observer));
    dialog->Show(true, true);
    dialog->Activate(true, true);
    return dialog;
}

CUIDialogColor::CUIDialogColor(const Ptr<CUIWindow>& parent, const UniString& caption, const SPackedColor& colour,
                               bool showAlpha, bool showIntensity, CUIDialogObserver* observer)
    : CUIWindow(UniString(), -1, -1), m_parent(parent), m_observer(observer), m_initial(colour)
{
    SetCaption(caption, kDialogCaptionCharacters);
    Ptr<CUIContainerOrder> content(new CUIContainerOrder(true, -1.0f, -1));
    SetContent(Ptr<CUIContainer>(content.Get()));
    m_picker = new CUIControlColorPicker(showAlpha, showIntensity, colour);
    // Observed only after it was built with the starting colour, so that colour is not reported as
    // a change.
    m_picker->AddObserver(this);
    content->Append(Ptr<CUIItem>(m_picker.Get()), UniString(), -1, true);
    Ptr<CUIContainerOrder> buttons(new CUIContainerOrder(false, -1.0f, -1));
    m_cancel = new CUIControlButton(UniString("Cancel"));
    m_cancel->AddObserver(this);
    buttons->Append(Ptr<CUIItem>(m_cancel.Get()), UniString(), -1, false);
    m_ok = new CUIControlButton(UniString("Ok"));
    m_ok->AddObserver(this);
    buttons->Append(Ptr<CUIItem>(m_ok.Get()), UniString(), -1, false);
    content->Append(Ptr<CUIItem>(buttons.Get()), UniString(), -1, false);
}

void CUIDialogColor::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Holds the dialog through the observer's calls, which may release it.
    const Ptr<CUIItem> self(this);
    CUIControl* sender = control.Get();
    CUIDialogObserver* observer = m_observer;
    if (m_picker && sender == m_picker.Get())
    {
        if (observer != nullptr)
            observer->OnColorChanged(dialogId, SPackedColor{m_picker->GetColour(), m_picker->GetIntensity()});
        return;
    }
    const bool ok = m_ok && sender == m_ok.Get();
    const bool cancel = m_cancel && sender == m_cancel.Get();
    if (!ok && !cancel)
        return;
    // The buttons still work until the deferred destruction runs; a second click ends here.
    if (IsDialogClosed())
        return;
    // Set before the observer is called, so a callback that leads back into this method finds the
    // dialog closed.
    SetClosed();
    m_observer = nullptr;
    if (observer != nullptr)
    {
        if (ok)
            observer->OnColorAccepted(dialogId, SPackedColor{m_picker->GetColour(), m_picker->GetIntensity()});
        else
        {
            // Cancel is told as a change and an acceptance, not as a cancellation. Starting with
            // red and picking blue, the observer hears blue, then red, then red accepted.
            observer->OnColorChanged(dialogId, m_initial);
            observer->OnColorAccepted(dialogId, m_initial);
        }
    }
    CUIItem::DestroyDeferred(self);
}

void CUIDialogColor::Detach()
{
    const Ptr<CUIItem> self(this);
    m_observer = nullptr;
    Close();
    m_picker = nullptr;
    m_ok = nullptr;
    m_cancel = nullptr;
    // A parent that is already active is left as it is.
    if (m_parent && !m_parent->IsDetached() && !m_parent->IsActive())
        m_parent->Activate(true, true);
    m_parent = nullptr;
    SetClosed();
}
