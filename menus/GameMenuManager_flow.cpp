// The page flow: requests, the script stack's answers and the page opening.

#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"

#include "app/EventManager.h"
#include "menus/GameMenuPages.h"
#include "menus/IMenuWindow.h"
#include "menus/MenuEvents.h"
#include "menus/MenuDialogs.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{

bool IsOneOf(const String& name, std::initializer_list<EGameMenuPage> pages)
{
    for (EGameMenuPage page : pages)
        if (IsGameMenuPage(name, page))
            return true;
    return false;
}

// Pages that are pushed even while another page is shown: they ask a
// question, load or play a video over it.
bool PushesOverShownPage(const String& page, int32_t argument)
{
    // The argument splits the NewGame case: with 0 it takes the shown page's place after the hide
    // animation, with any other value it is pushed over that page at once.
    return IsOneOf(page, {EGameMenuPage::CreditsVideo, EGameMenuPage::RestartLevel, EGameMenuPage::ResumeGame,
                          EGameMenuPage::Exit, EGameMenuPage::ReturnToMain}) ||
           (IsGameMenuPage(page, EGameMenuPage::NewGame) && argument != 0);
}

int32_t OpenDialogCount()
{
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetOpenDialogCount() : 0;
}

} // namespace

// A request ends in one of four ways: refused (false), queued until the menus are ready, pushed on
// the script stack at once, or parked in m_requestedPage while the shown page hides.
// OnHideAnimReady then sends a parked request through here again.
bool CGameMenuManager::ShowMenu(const String& page, int32_t argument)
{
    if (OpenDialogCount() != 0)
        return false;
    if (m_openPage && m_openPage->IsDisabled())
        return false;
    if (!m_ready)
    {
        // The capacity grows by doubling plus 2, so an empty array goes 0, 2, 6, 14; the 2 is what
        // gets it off zero.
        if (m_queuedPages.Count() == m_queuedPages.Capacity())
            m_queuedPages.Reserve(m_queuedPages.Capacity() * 2 + 2);
        m_queuedPages.PushBack(page);
        return true;
    }

    // A request for the in-game page also serves as the "back" key, so the bottom page and the
    // size of the stack decide whether it opens, pops, asks or does nothing.
    if (IsGameMenuPage(page, EGameMenuPage::Ingame))
    {
        if (CallStack("IsPlaying").ToBool())
            return false;
        // With no page open and no area loaded there is no game to show the in-game menu over.
        if (!m_openPage && !HasCurrentArea())
            return false;
        const String bottom = GetBottomMenu();
        const int32_t size = GetMenuStackSize();
        bool popOne = false;
        if (IsGameMenuPage(bottom, EGameMenuPage::Ingame) && size == 1)
        {
            // The in-game menu alone: asked for as any page.
        }
        else if (IsIngameStatsUp())
        {
            // The statistics view has no button and its key may have been
            // let go unseen: Escape takes the player back to the game.
            CloseIngameStats();
            return true;
        }
        else if (IsOneOf(bottom, {EGameMenuPage::Death, EGameMenuPage::LevelCompleted}))
        {
            // Reported as handled with nothing changed, so these two pages cannot be left by this
            // request.
            return true;
        }
        else if (IsGameMenuPage(bottom, EGameMenuPage::Main))
        {
            // The main menu alone has nothing under it to return to, so the exit question is asked
            // instead. The nested call cannot come back to this branch, as Exit is not the in-game
            // page.
            if (size == 1)
                return ShowMenu(GetGameMenuPageName(EGameMenuPage::Exit), 0);
            popOne = true;
        }
        else if (IsGameMenuPage(bottom, EGameMenuPage::Ingame) ||
                 (IsOneOf(bottom, {EGameMenuPage::Upgrades, EGameMenuPage::Objectives, EGameMenuPage::Pda}) &&
                  size > 1))
        {
            popOne = true;
        }
        else if (size == 1 && IsOneOf(bottom, {EGameMenuPage::Hints, EGameMenuPage::Achievements,
                                               EGameMenuPage::Objectives, EGameMenuPage::Pda}))
        {
            // Objectives and Pda stand in both lists and the size decides: above 1 the top is
            // popped, at 1 the bottom page itself is pushed in place of the requested one.
            return CallStackPage("Push", bottom, argument).ToBool();
        }
        if (popOne)
        {
            const String top = GetTopMenu();
            // A question on top stays up and must be answered there; the request still counts as
            // handled.
            if (!IsOneOf(top, {EGameMenuPage::Exit, EGameMenuPage::ReturnToMain}) && size > 1)
                PopMenu();
            return true;
        }
    }

    // Pushing at once is right in two cases: the old page is already hidden, or the new one is
    // meant to lie over it. In any other case the request has to wait for the hide animation.
    if (CallStack("IsAnimHidden").ToBool() || PushesOverShownPage(page, argument))
        return CallStackPage("Push", page, argument).ToBool();

    // Stored before CloseMenu, because the end of the hide animation it starts looks for the
    // request here.
    m_requestedPage = page;
    m_requestedArg = argument;
    CloseMenu(false, true);
    return true;
}

bool CGameMenuManager::OnHideAnimReady()
{
    if (m_requestedPage.IsEmpty())
    {
        CallStackFlags("SetPlaying", false, false, 1);
        return true;
    }
    // The request is taken out and cleared before ShowMenu runs. ShowMenu may park a request
    // again, and clearing afterwards would lose it.
    const String page = m_requestedPage;
    m_requestedPage = String();
    ShowMenu(page, m_requestedArg);
    return true;
}

// The page is noted as pending first, then opened at once or left until its show animation is over
// and OpenPendingMenu is called. PlayVideo gets neither here and just stays pending. The result is
// false for ResumeGame alone, and only when the menus are ready.
bool CGameMenuManager::StartPage(const String& page, int32_t argument)
{
    if (!m_ready)
        return true;
    m_pendingPage = page;
    m_pendingArg = argument;
    const EGameMenuPage id = FindGameMenuPage(page);
    const SGameMenuPageEntry* entry = GetGameMenuPageEntry(id);
    if (entry != nullptr && entry->atOnce)
        OpenPendingMenu();
    else if (id != EGameMenuPage::PlayVideo)
    {
        // A page without a table entry is animated with the flag set.
        const bool flag = entry == nullptr || entry->showFlag;
        CallStackPageFlag("StartShowAnim", page, flag);
    }
    return id != EGameMenuPage::ResumeGame;
}

bool CGameMenuManager::OpenPendingMenu()
{
    return OpenPendingMenuAfter(nullptr);
}

void CGameMenuManager::OnWindowClosed(const Ptr<CUIWindow>& window)
{
    // The window reports while it still stands in the forms manager's
    // stack and deferred set: it counts as gone.
    if (window && window->GetObserver() == this)
        window->SetObserver(nullptr);
    // Tries the opening again that was put off while this window was still closing.
    OpenPendingMenuAfter(window.Get());
}

// Passing the window that has just closed keeps the check below from waiting for it a second time;
// null means that no window is to be left out.
bool CGameMenuManager::OpenPendingMenuAfter(const CUIWindow* closed)
{
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
    {
        const Ptr<CUIWindow> top = forms->GetTopWindow();
        // Only a window in the middle of an animated close holds the new page back. The pending
        // page is kept, and the observer set here brings control back through OnWindowClosed.
        if (top && top.Get() != closed && top->IsAnimatedClose() &&
            (top->IsClosing() || forms->IsDestroyDeferred(Ptr<CUIItem>(top.Get()))))
        {
            top->SetObserver(this);
            return false;
        }
    }

    const String page = m_pendingPage;
    const int32_t argument = m_pendingArg;
    // Cleared before the page is acted on, so a page that becomes pending during the cases below
    // is not wiped afterwards.
    m_pendingPage = String();

    const EGameMenuPage id = FindGameMenuPage(page);
    switch (id)
    {
    case EGameMenuPage::ResumeGame:
        // Resuming opens no window and so returns false on every path. A load that works clears
        // the stack; one that fails is told to the player, and the event lets listeners refresh.
        if (m_services.saves->HasSaves())
        {
            SetLoadingVideo(String());
            if (m_services.saves->LoadNewestSave())
                ClearMenuStack(true, false);
            else
            {
                TellLoadProblem();
                if (m_services.events != nullptr)
                    m_services.events->Post(menu_events::RefreshResumeLoad(), nullptr);
            }
        }
        return false;
    case EGameMenuPage::Exit:
        if (GetMenuStackSize() == 1 && IsGameMenuPage(GetTopMenu(), EGameMenuPage::LevelCompleted) &&
            IsLevelCompletedFinal())
            ClearMenuStack(true, false);
        // Checked after the clear above, so a stack emptied there also gets the pause; with menus
        // still on the stack no pause is added.
        if (GetMenuStackSize() == 0)
            m_services.application->Pause(1);
        m_focusHint = GetGameMenuPageName(EGameMenuPage::Exit);
        AskQuestion(kQuestionExit);
        break;
    case EGameMenuPage::ReturnToMain:
        // 0 and 2 ask their own questions; another value, such as 1, skips the question and goes
        // to the main menu.
        if (argument != 0 && argument != 2)
            return ShowMenu(GetGameMenuPageName(EGameMenuPage::Main), 1);
        m_focusHint = GetGameMenuPageName(EGameMenuPage::ReturnToMain);
        AskQuestion(argument == 2 ? kQuestionReturnToMainSurvival : kQuestionReturnToMain);
        break;
    case EGameMenuPage::RestartLevel:
        if (argument != 0)
        {
            // Acts as if the question had been asked and answered with 0, without a dialog.
            OnDialogAnswer(kQuestionRestartLevel, 0);
            return true;
        }
        m_focusHint = GetGameMenuPageName(EGameMenuPage::RestartLevel);
        AskQuestion(kQuestionRestartLevel);
        break;
    default:
    {
        const SGameMenuPageEntry* entry = GetGameMenuPageEntry(id);
        if (entry == nullptr || entry->builder == nullptr)
            return false;
        const Ptr<CUIWindow> window = entry->builder(*this, page, argument);
        m_openPageArgument = argument;
        SetOpenPage(page, window);
        break;
    }
    }
    ShowPendingMessage();
    return true;
}

void CGameMenuManager::ShowPendingMessage()
{
    // A waiting notice is translated only now, when it is shown, and replaces a plain pending
    // message.
    if (!m_pendingNoticeKey.IsEmpty())
    {
        const UniString text = Translate(m_pendingNoticeKey.GetText());
        m_pendingMessage = m_pendingNoticeArgument.IsEmpty() ? text : FormatChecked(text, {m_pendingNoticeArgument});
        m_pendingNoticeKey = String();
        m_pendingNoticeArgument = String();
    }
    if (m_pendingMessage.IsEmpty())
        return;
    // Taken out before the dialog opens, so one message is shown once.
    const UniString text = m_pendingMessage;
    m_pendingMessage = UniString();
    ShowMessageDialog(Ptr<CUIItem>(m_openPage.Get()), UniString(), text, Translate("UI_label_ok"), nullptr,
                      GetSkin(), Ptr<CUIItem>());
}

void CGameMenuManager::TellPlayer(const UniString& text)
{
    const Ptr<CUIWindow> page = m_openPage;
    // A dialog needs a page that will stay; without one the text goes to the HUD ticker, with no
    // script to tell.
    if (page && page->IsShown() && !page->IsClosing())
        ShowMessageDialog(Ptr<CUIItem>(page.Get()), UniString(), text, Translate("UI_label_ok"), nullptr, GetSkin(),
                          Ptr<CUIItem>());
    else
        QueueMessage(text, 0, -1);
}

void CGameMenuManager::TellLoadProblem()
{
    const String problem = m_services.saves->GetLoadProblem();
    if (problem.IsEmpty())
        return;
    const String file = m_services.saves->GetLoadProblemFile();
    TellPlayer(FormatChecked(Translate("UI_info_save_load_error"), {file, problem}));
}

void CGameMenuManager::CloseMenu(bool instant, bool apply)
{
    if (const Ptr<CUIWindow> page = m_openPage)
    {
        if (instant)
        {
            page->SetFrameBlendTimes(page->GetFrameBlendIn(), 0.0f);
            page->SetAnimatedClose(false);
            page->SetWindowSounds(false);
        }
        else
            page->SetAnimatedClose(true);
        // Has to come before m_openPage is cleared and the window is handed over for destruction,
        // as the page must know by then whether to apply its changes.
        if (IMenuWindow* menuWindow = GetOpenPage())
            menuWindow->ApplyOnClose(apply);
        page->SetDisabled(true);
        SetFocusHint(m_openPageName);
        CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
        m_openPage = nullptr;
    }
    // Runs without an open page too, so a parked request still gets its hide animation and the
    // answer that follows.
    CallStack("ClearQueuedEvents");
    CallStackFlags("StartHideAnim", true, false, 1);
}

void CGameMenuManager::PopMenu()
{
    // Taken before the script pops, while m_openPageName still names the page being left.
    SetFocusHint(m_openPageName);
    CallStack("Pop");
}
