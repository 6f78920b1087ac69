/*
 * Assembles a modal window from a body item and up to three captioned buttons, and turns a button
 * press or a back key into one answer. Create constructs the window first and then has
 * BuildContent stack the body, separator and button row, observe the buttons and take the focus.
 * Presses come in through OnValueChanged and keys through OnKey, and both end in AnswerOnce, which
 * the closed flag inherited from CUIDialog limits to a single report. Detach ends the dialog
 * without a report.
 */
#include "ui/controls/UIDialogContainer.h"

#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIKeys.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"

namespace
{
// A window without its minimise and close buttons and without the user's
// resizing, with the skin's dialog frame.
void SetDialogLook(CUIWindow& window, const UniString& caption, const Ptr<CUIWindowSkin>& skin)
{
    if (skin)
    {
        window.SetSkin(skin);
        window.SetFrameName(skin->dialogFrameName);
    }
    int32_t flags = window.GetStyleFlags();
    // An empty caption drops the caption flag too; flags not named here keep the values the window
    // already had.
    if (caption.IsEmpty())
        flags &= ~UI_WINDOW_CAPTION;
    flags &= ~(UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON | UI_WINDOW_RESIZABLE);
    window.SetStyleFlags(flags);
}
} // namespace

Ptr<CUIDialogContainer> CUIDialogContainer::Create(const Ptr<CUIItem>& owner, const UniString& caption,
                                                   const Ptr<CUIItem>& content, bool stretch,
                                                   const UniString& caption0, const UniString& caption1,
                                                   const UniString& caption2, CUIDialogObserver* observer,
                                                   const Ptr<CUIWindowSkin>& skin, const Ptr<CUIItem>& extra)
{
    Ptr<CUIDialogContainer> dialog(new CUIDialogContainer(owner, caption, observer, skin));
    dialog->BuildContent(content, stretch, caption0, caption1, caption2, extra);
    return dialog;
}

CUIDialogContainer::CUIDialogContainer(const Ptr<CUIItem>& owner, const UniString& caption,
                                       CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin)
    : CUIWindow(caption, -1, -1), m_ownerItem(owner), m_observer(observer)
{
    SetOwnerItem(owner);
    SetDialogLook(*this, caption, skin);
}

void CUIDialogContainer::BuildContent(const Ptr<CUIItem>& content, bool stretch, const UniString& caption0,
                                      const UniString& caption1, const UniString& caption2,
                                      const Ptr<CUIItem>& extra)
{
    m_captions[0] = caption0;
    m_captions[1] = caption1;
    m_captions[2] = caption2;
    const Ptr<CUIWindowSkin> skin = CUIItem::GetSkin();

    Ptr<CUIContainerOrder> layout(new CUIContainerOrder(true, 0.0f, -1));
    layout->SetScrollingAllowed(true, false);
    if (content)
        layout->Append(content, UniString(), -1, true);

    Ptr<CUIControlButton> first;
    // With three empty captions there is no separator and no row: m_buttonRow stays empty and
    // extra is not placed.
    if (!caption0.IsEmpty() || !caption1.IsEmpty() || !caption2.IsEmpty())
    {
        if (skin && skin->HasStyle(SkinStyleNames.Of(ESkinStyleName::DialogSeparator)))
        {
            Ptr<CUIControlLabel> separator(new CUIControlLabel(UniString()));
            separator->SetFontName(skin->fonts[5]);
            separator->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::DialogSeparator));
            layout->Append(Ptr<CUIItem>(separator.Get()), UniString(), -1, false);
        }
        m_buttonRow = new CUIContainerOrder(false, 0.0f, -1);
        m_buttonRow->SetSpacing(GetLineHeight(skin));
        layout->Append(Ptr<CUIItem>(m_buttonRow.Get()), UniString(), kAlignCenterX | kAlignCenterY, !stretch);

        // A lone button 0 stands centred between two spacers.
        const bool spacers = caption1.IsEmpty() && caption2.IsEmpty();
        const auto addSpacer = [&] {
            m_buttonRow->Append(Ptr<CUIItem>(new CUIControlLabel(UniString())), UniString(), -1, true);
        };
        const auto addButton = [&](int32_t index, bool heavy) {
            // An empty caption leaves m_buttons[index] empty, which OnValueChanged and OnKey test
            // for, so the index of a button never shifts: captions "Yes", "" and "No" give buttons
            // 0 and 2.
            if (m_captions[index].IsEmpty())
                return;
            Ptr<CUIControlButton> button(new CUIControlButton(m_captions[index]));
            if (heavy)
                button->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
            button->AddObserver(this);
            button->InvalidateLayout();
            m_buttonRow->Append(Ptr<CUIItem>(button.Get()), UniString(), -1, true);
            m_buttons[index] = button;
            if (!first)
                first = button;
        };
        if (extra)
            m_buttonRow->Append(extra, UniString(), -1, true);
        if (spacers)
            addSpacer();
        addButton(0, false);
        if (spacers)
            addSpacer();
        addButton(1, true);
        addButton(2, false);
    }
    SetContent(Ptr<CUIContainer>(layout.Get()));
    // Made modal only now: a window without content cannot be activated.
    SetModal(true);
    // The lowest index built gets the focus, so with only captions 1 and 2 given it is button 1.
    if (first)
        first->GrabFocus();
}

void CUIDialogContainer::AnswerOnce(int32_t index)
{
    if (IsDialogClosed())
        return;
    // Holds the window through the callback, in which the observer may let go of its own handle.
    const Ptr<CUIItem> self(this);
    // Closed before the observer is told: an answer made from inside the callback returns at the
    // check above, and the open-dialog count is already lowered when the observer runs.
    SetClosed();
    if (m_observer != nullptr)
        m_observer->OnDialogAnswer(dialogId, index);
    CUIItem::DestroyDeferred(self);
}

void CUIDialogContainer::OnValueChanged(const Ptr<CUIControl>& control)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        if (m_buttons[i] && static_cast<CUIControl*>(m_buttons[i].Get()) == control.Get())
        {
            // Nothing is read from m_buttons after this, since the observer's callback may have
            // changed the dialog.
            AnswerOnce(i);
            return;
        }
    }
}

bool CUIDialogContainer::OnKey(int32_t key, bool down)
{
    // With "Yes" and "No" Escape answers 1. With a third button, or with button 0 alone, the key
    // goes on to the window instead.
    const bool twoButtons = m_buttons[0] && m_buttons[1] && !m_buttons[2] && !m_captions[1].IsEmpty();
    if (twoButtons && down && (key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack))
    {
        AnswerOnce(1);
        return true;
    }
    return CUIWindow::OnKey(key, down);
}

bool CUIDialogContainer::WantsKey(int32_t key)
{
    return CUIWindow::WantsKey(key) || key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack;
}

void CUIDialogContainer::Detach()
{
    // Keeps the object alive until the end of the function, while closing and clearing the members
    // release references.
    const Ptr<CUIItem> self(this);
    Close();
    m_ownerItem = nullptr;
    for (Ptr<CUIControlButton>& button : m_buttons)
        button = nullptr;
    m_buttonRow = nullptr;
    m_observer = nullptr;
    // Does nothing if the dialog was answered before; otherwise it lowers the count, and a later
    // AnswerOnce finds the dialog closed.
    SetClosed();
}
