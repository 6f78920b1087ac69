#pragma once

// CUIDialogValue: the modal dialog that asks for one value: a number (a
// line edit, or a line edit with a slider when a range is given), a line of
// text, or an entry of a list (a list box or a combo box). It shows an
// optional prompt, the value control and the buttons "  Ok  " and
// "Cancel". Every edit of the control reaches the observer at once
// (OnDialogValueChanged); OK (the button, Enter or the pad's accept key)
// reports the value (OnDialogValueAccepted); Cancel (the button, Escape or
// the pad's back key) puts the starting value back, reporting that change
// first, then reports OnDialogCancelled. Without an observer nothing is
// reported and nothing is restored.
//
// An opener may set the id, clear acceptOnEnter, cancelAllowed or
// allowEmpty (then OK is disabled while the control's text is empty, and
// Enter does not accept either), disable the Cancel button, and set
// keepOpen from inside its OK notification: the dialog then stays open
// once. The dialog is counted out at the first OK although it may stay
// open that way. When it goes away the owner window is activated again.
// Main thread only.

#include "core/String.h"
#include "core/UniString.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIControlListBox.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialog.h"

class CUIWindowSkin;

class CUIDialogValue : public CUIDialog, public CUIWindow, public CUIItemObserver
{
public:
    // What EndDialog is asked for.
    enum EResult : int32_t
    {
        RESULT_CANCEL = 0,
        RESULT_OK = 1,
    };

    // A number; minimum = maximum = -1: no range (a plain edit).
    static Ptr<CUIDialogValue> Create(const Ptr<CUIWindow>& owner, const UniString& caption, const UniString& prompt,
                                      EControlValueType type, float start, float minimum, float maximum,
                                      CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin);
    // A line of text, the starting text selected whole.
    static Ptr<CUIDialogValue> Create(const Ptr<CUIWindow>& owner, const UniString& caption, const UniString& prompt,
                                      EControlValueType type, const UniString& start, CUIDialogObserver* observer,
                                      const Ptr<CUIWindowSkin>& skin);
    // An entry of the items; combo: a combo box, else a list box showing
    // visibleRows rows (0 or less: the list box's default).
    static Ptr<CUIDialogValue> Create(const Ptr<CUIWindow>& owner, const UniString& caption, const UniString& prompt,
                                      const String& selection, const TUIValueLabels& items, bool combo,
                                      CUIDialogObserver* observer, int32_t visibleRows,
                                      const Ptr<CUIWindowSkin>& skin);

    // The captions of OK and Cancel (the front end's localised texts).
    void SetTexts(const UniString& ok, const UniString& cancel);
    // A further item below (or beside) the value control.
    void AddItem(const Ptr<CUIItem>& item, const UniString& caption, int32_t alignment, bool stretch);
    // RESULT_OK or RESULT_CANCEL; any other value does nothing.
    void EndDialog(int32_t result);

    const Ptr<CUIControl>& GetValueControl() const { return m_control; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_ok; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancel; }
    const Ptr<CUIContainerOrder>& GetInnerContainer() const { return m_inner; }
    CUIDialogObserver* GetDialogObserver() const { return m_observer; }

    // ---- Set by the opener (see above); the layout sets all four true and
    // keepOpen false.
    bool allowEmpty = true;
    bool keepOpen = false;
    bool acceptOnEnter = true;
    bool cancelAllowed = true;
    // Characters the text variant's edit accepts (empty: any) and its
    // longest text (-1: unlimited); nothing for the other variants.
    void SetAllowedChars(const UniString& characters);
    // A different limit also cuts the present text.
    void SetMaxLength(int32_t length);
    // OK follows at once (disabled while empty texts are refused and the
    // text is empty); nothing when the flag does not change.
    void SetAllowEmpty(bool allow);

    // ---- The window and its observer half
    // The clear hook: the window closes, the owner window is activated again
    // unless it was detached, the references go and the observer is
    // forgotten.
    void Detach() override;
    const char* GetClassName() const override { return "CUIDialogValue"; }
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnKey(int32_t key, bool down) override;
    bool WantsKey(int32_t key) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIItemObserver::OnKey;

private:
    CUIDialogValue(const Ptr<CUIWindow>& owner, const UniString& caption, const UniString& prompt,
                   CUIDialogObserver* observer);
    void BuildLayout(const UniString& caption, const Ptr<CUIWindowSkin>& skin, bool inlinePrompt);
    // OK is disabled exactly while empty texts are refused and the
    // control's text is empty; the button hears each change.
    void RefreshOkState();
    void Accept();
    void Cancel();

    Ptr<CUIWindow> m_owner;
    CUIDialogObserver* m_observer;
    Ptr<CUIControl> m_control;
    Ptr<CUIControlButton> m_ok;
    Ptr<CUIControlButton> m_cancel;
    UniString m_prompt;
    Ptr<CUIContainerOrder> m_inner;
    bool m_numeric = false;
    UniString m_startText;
    float m_startNumber = 0.0f;
    // While Cancel puts the starting value back, the control's own report
    // of that change is not passed on (Cancel reports it once itself).
    bool m_restoring = false;
};
