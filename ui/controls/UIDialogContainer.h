#pragma once

// CUIDialogContainer: a modal dialog window around any content item its
// creator gives, with up to three buttons in a centred row below it. A
// button press reports the button's index to the observer
// (OnDialogAnswer), counts the dialog out and destroys the window at the
// end of the frame; in a dialog of exactly buttons 0 and 1, Escape and the
// pad's back key answer button 1. A dialog destroyed without an answer (the
// forms manager cleared) tells its observer nothing.
//
// CUIDialogQuestion: a container dialog whose content is a text label; the
// question text is wrapped, and its font stepped down, until it fits a
// share of the screen's safe region. The menu manager's questions and
// message boxes are these.
//
// Both are built through Create, which hands back the handle that keeps
// the window alive beside the forms manager's registration. The owner item
// gets the focus back when the window closes. Main thread only.

#include "core/UniString.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialog.h"

class CUIWindowSkin;

class CUIDialogContainer : public CUIDialog, public CUIWindow, public CUIItemObserver
{
public:
    // content: the dialog's body; stretch: it takes spare room (the button
    // row then does not); captions: an empty one builds no button; extra: an
    // item placed first in the button row (may be empty). skin may be empty
    // (the default skin). observer may be null.
    static Ptr<CUIDialogContainer> Create(const Ptr<CUIItem>& owner, const UniString& caption,
                                          const Ptr<CUIItem>& content, bool stretch, const UniString& caption0,
                                          const UniString& caption1, const UniString& caption2,
                                          CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin,
                                          const Ptr<CUIItem>& extra);

    CUIDialogContainer(const Ptr<CUIItem>& owner, const UniString& caption, CUIDialogObserver* observer,
                       const Ptr<CUIWindowSkin>& skin);
    // Lays out the content, the optional separator and the button row, sets
    // it as the window's content, makes the window modal (shown and active)
    // and focuses the first button built.
    void BuildContent(const Ptr<CUIItem>& content, bool stretch, const UniString& caption0,
                      const UniString& caption1, const UniString& caption2, const Ptr<CUIItem>& extra);

    // The clear hook: the window closes (the focus goes back to the owner),
    // the references go, the observer is forgotten untold and the dialog is
    // counted out.
    void Detach() override;
    const char* GetClassName() const override { return "CUIDialogContainer"; }

    // A button pressed: its index is the answer.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    bool OnKey(int32_t key, bool down) override;
    // The window's keys and Escape and the pad's back key.
    bool WantsKey(int32_t key) override;
    using CUIItemObserver::OnKey;

    CUIDialogObserver* GetDialogObserver() const { return m_observer; }
    // The dialog answers no one from now on (its observer is going away).
    void ClearDialogObserver() { m_observer = nullptr; }
    // The button of index 0 to 2; empty when it was not built.
    const Ptr<CUIControlButton>& GetButton(int32_t index) const { return m_buttons[index]; }
    const Ptr<CUIContainerOrder>& GetButtonRow() const { return m_buttonRow; }

protected:
    // Answers with the index once: counts the dialog out, tells the
    // observer, destroys the window deferred. Later answers do nothing.
    void AnswerOnce(int32_t index);

private:
    Ptr<CUIItem> m_ownerItem;
    CUIDialogObserver* m_observer;
    Ptr<CUIControlButton> m_buttons[3];
    UniString m_captions[3];
    Ptr<CUIContainerOrder> m_buttonRow;
};

class CUIDialogQuestion : public CUIDialogContainer
{
public:
    static Ptr<CUIDialogQuestion> Create(const Ptr<CUIItem>& owner, const UniString& caption,
                                         const UniString& question, const UniString& caption0,
                                         const UniString& caption1, const UniString& caption2,
                                         CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin,
                                         const Ptr<CUIItem>& extra);

    CUIDialogQuestion(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& question,
                      const UniString& caption0, const UniString& caption1, const UniString& caption2,
                      CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin, const Ptr<CUIItem>& extra);
    const char* GetClassName() const override { return "CUIDialogQuestion"; }

    // Fits the question: wrapped to 0.65 of the safe region's width, its
    // block at most 0.15 of the safe region's height (0.2 without buttons).
    // The author's line breaks are kept through three font steps down, then
    // the text is joined into one paragraph and the font goes on stepping
    // down until it fits or no smaller font exists. apply: the label shows
    // the result.
    void LayoutText(bool apply);
    // Answers from code (the key-binding page): as the button of that index
    // was pressed; an index above 2 is ignored and the dialog stays open.
    void Answer(int32_t index);
    // Replaces the question and fits it again (a countdown in the text).
    void SetText(const UniString& text);

    const Ptr<CUIControlLabel>& GetTextLabel() const { return m_label; }
    const UniString& GetDisplayedText() const { return m_displayedText; }
    const String& GetTextFont() const { return m_font; }
    int32_t GetButtonCount() const { return m_buttonCount; }

private:
    Ptr<CUIControlLabel> m_label;
    int32_t m_buttonCount = 0;
    UniString m_question;
    UniString m_displayedText;
    String m_font;
};
