#pragma once

// The front end's question and message boxes: a question dialog with two
// buttons, or with one (an empty button text builds no button, so a message
// box without a button text is a wait box). The dialog's id is -1 until the
// caller sets it; the observer hears (id, button index) and may be null.
// Main thread only.

#include "core/Ptr.h"
#include "core/UniString.h"

class CUIDialogObserver;
class CUIDialogQuestion;
class CUIItem;
class CUIWindowSkin;

// owner: the item the dialog belongs to (gets the focus back); extraItem:
// placed in the dialog (first in its button row) when not empty.
Ptr<CUIDialogQuestion> ShowQuestionDialog(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& text,
                                          const UniString& firstButton, const UniString& secondButton,
                                          CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin,
                                          const Ptr<CUIItem>& extraItem);
Ptr<CUIDialogQuestion> ShowMessageDialog(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& text,
                                         const UniString& button, CUIDialogObserver* observer,
                                         const Ptr<CUIWindowSkin>& skin, const Ptr<CUIItem>& extraItem);
