// The exit, return-to-main and restart questions and their answers.

#include "menus/GameMenuManager.h"
#include "menus/MenuEvents.h"

#include "app/EventManager.h"
#include "menus/GameMenuPages.h"
#include "menus/GameStateQueries.h"
#include "menus/IMenuWindow.h"
#include "menus/MenuDialogs.h"
#include "ui/controls/UIDialogContainer.h"

// The id picks the wording and is stored on the dialog; OnDialogAnswer switches on the same ids.
// An id without its own case gets the restart wording, but only kQuestionRestartLevel is kept in
// m_restartQuestion.
void CGameMenuManager::AskQuestion(int32_t id)
{
    UniString text;
    UniString first = Translate("UI_label_yes");
    switch (id)
    {
    case kQuestionExit:
    {
        // The script is asked about the player only when there is a current area; with no area or
        // a dead player the plain exit text is used.
        const bool unsaved = HasCurrentArea() && !CallWorldUser("IsPlayerDead").ToBool();
        text = Translate(unsaved ? "UI_question_exit_unsaved" : "UI_question_exit");
        first = Translate("UI_label_exit");
        break;
    }
    case kQuestionReturnToMain:
        text = Translate("UI_question_return_to_main_unsaved");
        break;
    case kQuestionReturnToMainSurvival:
        text = Translate("UI_question_return_to_main_survival");
        break;
    default:
        text = Translate("UI_question_restart_level");
        break;
    }
    const Ptr<CUIDialogQuestion> question = ShowQuestionDialog(Ptr<CUIItem>(m_openPage.Get()), UniString(), text,
                                                               first, Translate("UI_label_cancel"), this,
                                                               GetSkin(), Ptr<CUIItem>());
    question->dialogId = id;
    // The exit question's frame draws above every other window's and HUD
    // play (at the order's magnitude); a negative order is never
    // renumbered by the stack.
    if (id == kQuestionExit)
        question->SetFrameOrder(kExitQuestionFrameOrder);
    // Kept so that a confirmed restart can change how this dialog closes.
    if (id == kQuestionRestartLevel)
        m_restartQuestion = question;
}

// Button 0 is the confirming answer; any other button cancels. Cancelling exit or return pops the
// menu first, while cancelling a restart goes straight to RestoreFocus. The confirmed paths return
// early, since they leave no page to give the focus back to.
void CGameMenuManager::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    // Copied before the switch, so that RestoreFocus gets the hint as it stood when the answer
    // came, whatever PopMenu does to the member.
    const String focusHint = m_focusHint;
    const String& main = GetGameMenuPageName(EGameMenuPage::Main);
    const String& ingame = GetGameMenuPageName(EGameMenuPage::Ingame);
    switch (dialogId)
    {
    case kQuestionExit:
        if (button == 0)
        {
            // With the main page at the bottom there is no running game whose profile needs
            // updating.
            if (GetBottomMenu() != main)
                CallWorldUser("UpdateProfile");
            m_services.application->RequestQuit(true);
            return;
        }
        PopMenu();
        break;
    case kQuestionReturnToMain:
    case kQuestionReturnToMainSurvival:
        if (button == 0)
        {
            // Checked and saved before ShowMenu, which moves on to the main page.
            if (GetBottomMenu() == ingame)
                SaveProfileBeforeLeaving(dialogId == kQuestionReturnToMainSurvival);
            ShowMenu(main, 1);
            return;
        }
        PopMenu();
        break;
    case kQuestionRestartLevel:
        if (button == 0)
        {
            if (GetBottomMenu() == ingame)
            {
                SaveProfileBeforeLeaving(false);
                ClearMenuStack(true, true);
                // The fade-in time stays as it was; the zero fade-out, with animation and sounds
                // off, makes the question vanish at once before the loading screen is shown.
                if (const Ptr<CUIDialogQuestion> question = m_restartQuestion)
                {
                    question->SetFrameBlendTimes(question->GetFrameBlendIn(), 0.0f);
                    question->SetAnimatedClose(false);
                    question->SetWindowSounds(false);
                }
            }
            else
                ClearMenuStack(true, true);
            ShowLoadingScreen();
            m_restartQuestion = nullptr;
            return;
        }
        break;
    default:
        break;
    }
    RestoreFocus(focusHint);
}

// The save request comes last, after the scripts have updated the score and the profile.
void CGameMenuManager::SaveProfileBeforeLeaving(bool survival)
{
    if (survival)
        CallWorldUser("SaveSurvivalScore");
    CallWorldUser("UpdateProfile");
    m_services.saves->RequestProfileSave();
}

// Works on the page open now, after any PopMenu. The hint is set before the event is posted, so
// that it is in place for whoever handles it; with no page open the hint stays untouched.
void CGameMenuManager::RestoreFocus(const String& focusHint)
{
    IMenuWindow* page = GetOpenPage();
    if (page == nullptr)
        return;
    m_focusHint = focusHint;
    if (m_services.events != nullptr)
        m_services.events->Post(menu_events::FocusPrevious(), nullptr, page);
}
