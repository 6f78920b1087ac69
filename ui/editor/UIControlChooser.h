#pragma once

// CUIControlChooser: what the file, directory, template and sound choosers
// share. A horizontal row holding a value control (a disabled line edit, or
// a history list the user picks from), a find button, and per class a clear
// and an open button; its own text value is the chosen path or name. The
// row shows the value (as the class cuts it), the clear and open buttons
// are disabled while it is empty, and a disabled chooser takes its find and
// clear buttons out of the row. Opening a file asks first about a checkout
// ("P4 checkout") when e_enable_p4 is on and e_p4_always_checkout says
// "Always ask"; no source-control command is run: the question decides
// only whether the user is asked before the file opens. Main thread only.

#include "core/Ptr.h"
#include "core/String.h"
#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComposite.h"
#include "ui/controls/UIDialog.h"

class CUIControlChooser : public TUIControlComposite<CUIContainerOrder>, public CUIDialogObserver
{
public:
    const String& GetControlType() const override;
    // The container's clear step and Detach, then the find button, the
    // value control and the clear button are let go (the open button with
    // the chooser).
    void Detach() override;
    void OnHintChanged() override;
    void OnStateChanged() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

    const Ptr<CUIControlButton>& GetFindButton() const { return m_find; }
    const Ptr<CUIControl>& GetValueControl() const { return m_value; }
    const Ptr<CUIControlButton>& GetClearButton() const { return m_clear; }
    const Ptr<CUIControlButton>& GetOpenButton() const { return m_open; }
    const Ptr<CUIControl>& GetCheckoutOption() const { return m_checkoutOption; }
    const String& GetPendingFile() const { return m_pending; }
    // What the value control shows for the value.
    virtual String GetShownText(const String& value) const { return value; }

    // The checkout question was answered (any answer): the file opens.
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;

protected:
    CUIControlChooser();
    // The value control: a history list over the variable when it names
    // one (an edit combo when asked), else a disabled line edit.
    void MakeValueControl(const String& historyVariable, bool editCombo);
    // A button with the icons, margin 2 and (captionChars above 0) at most
    // that many caption characters, observed.
    Ptr<CUIControlButton> MakeButton(const char* icon, const char* disabledIcon, int32_t captionChars);
    // The value control stretching, the find button, then the buttons made.
    void PlaceChildren();
    // The chooser's text becomes text; its observers hear it.
    void SetTextAndNotify(const UniString& text);
    // A pick in the history list: recorded and taken as the value. False
    // for another sender.
    bool TakeHistoryPick(CUIControl* sender);
    // e_p4_always_checkout takes the question's option control's value.
    // False for another sender.
    bool TakeCheckoutOption(CUIControl* sender);
    // Opens the file, asking about a checkout first when that is on.
    void OpenFile(const String& file);

    Ptr<CUIControlButton> m_find;
    Ptr<CUIControl> m_value;
    Ptr<CUIControlButton> m_clear;
    Ptr<CUIControlButton> m_open;
    String m_historyVariable;
    String m_pending;
    Ptr<CUIControl> m_checkoutOption;

private:
    bool m_showing = false;
};
