/*
 * Both boxes come from CUIDialogQuestion::Create, which takes three button texts; the functions
 * here pass their arguments on and give empty texts for the buttons they don't offer.
 */
#include "menus/MenuDialogs.h"

#include "ui/controls/UIDialogContainer.h"

Ptr<CUIDialogQuestion> ShowQuestionDialog(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& text,
                                          const UniString& firstButton, const UniString& secondButton,
                                          CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin,
                                          const Ptr<CUIItem>& extraItem)
{
    // The empty third text leaves at most two buttons.
    return CUIDialogQuestion::Create(owner, caption, text, firstButton, secondButton, UniString(), observer, skin,
                                     extraItem);
}

Ptr<CUIDialogQuestion> ShowMessageDialog(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& text,
                                         const UniString& button, CUIDialogObserver* observer,
                                         const Ptr<CUIWindowSkin>& skin, const Ptr<CUIItem>& extraItem)
{
    // Two empty texts leave one button, or none when button is empty too.
    return CUIDialogQuestion::Create(owner, caption, text, button, UniString(), UniString(), observer, skin,
                                     extraItem);
}
