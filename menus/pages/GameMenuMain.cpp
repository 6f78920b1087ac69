/*
 * Builds the main menu page and walks it through its start-up by means of events. The constructor
 * lays out the rows with resume and load disabled, hands the save count to a job, tries to get a
 * profile active, and posts delayed events to the page for whatever still has to be asked or
 * shown. OnEvent picks these up and polls again, opens a dialog or enables the page. The job
 * reports back through an event too, after which the two rows are set from the saves. Dialog
 * callbacks lead into the same path: a failed profile creation shows a box whose answer raises
 * "profile" again. A job still pending when its page goes is kept in a shared list, which the next
 * page's constructor clears of finished jobs.
 */
#include "menus/pages/GameMenuMain.h"

#include "ui/UIFormsManager.h"

#include "app/EventManager.h"
#include "app/JobManager.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuDialogs.h"
#include "menus/ProfileName.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/ExternalProfilePoll.h"
#include "save/Users.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIDialogContainer.h"
#include "ui/controls/UIDialogValue.h"

#include <atomic>
#include <cstring>

namespace
{
// Compares characters and returns a reference into the static array, so the result stays valid
// between calls. A text that is not in the array gives the empty string, so a new event needs an
// entry there as well as its own accessor.
const String& EventName(const char* text)
{
    // The names the page answers besides the statistics service's poll,
    // interned once.
    static const String names[] = {String("profile"), String("message"), String("refresh_resume_load"),
                                   String("refresh_resume_load_no_force")};
    for (const String& name : names)
        if (std::strcmp(name.GetText(), text) == 0)
            return name;
    return String::Empty();
}
const String& ProfileEvent() { return EventName("profile"); }
const String& MessageEvent() { return EventName("message"); }
const String& Refresh() { return EventName("refresh_resume_load"); }
const String& RefreshNoForce() { return EventName("refresh_resume_load_no_force"); }

constexpr int32_t kProfileNameLength = 16;
// Added to the length of the caption's prefix when the status text is set: a prefix of 9
// characters passes 29. The caption for a missing profile has no prefix and passes the bare 20.
constexpr int32_t kReservedChars = 20;

// The jobs whose page went while the job manager still held them.
TDynArray<Ptr<CGameMenuMain::CRefreshLoadResumeJob>>& RetainedJobs()
{
    static TDynArray<Ptr<CGameMenuMain::CRefreshLoadResumeJob>> jobs;
    return jobs;
}

// Queued and running both count as pending; with any other status the job may be let go.
bool IsPending(const IJob& job) { return job.GetStatus() == EJS_QUEUED || job.GetStatus() == EJS_RUNNING; }
} // namespace

// Atomic because the job thread adds to it while another thread may be reading it.
std::atomic<int32_t> g_refreshRuns{0};

bool CGameMenuMain::CRefreshLoadResumeJob::Run()
{
    // The returned number is dropped: the page asks the saves itself once the event arrives. The
    // event therefore has to follow the count, not precede it.
    m_manager.GetServices().saves->GetSaveCount(false);
    if (CEventManager* events = m_manager.GetServices().events)
        events->Post(RefreshNoForce(), nullptr);
    // Raised last, so whoever sees the number go up knows that the count is over and the event, if
    // there is an event manager, has been posted.
    g_refreshRuns.fetch_add(1);
    return true;
}

int32_t CGameMenuMain::CRefreshLoadResumeJob::GetRunCount() { return g_refreshRuns.load(); }

void CGameMenuMain::ReleaseFinishedJobs()
{
    TDynArray<Ptr<CRefreshLoadResumeJob>>& jobs = RetainedJobs();
    // Going from the end keeps the indices still to be visited valid: with three jobs i is 2, 1,
    // 0, and removing job 2 moves neither of the others. The test comes before the decrement, so
    // an empty list never enters the loop although i is unsigned.
    for (uint32_t i = jobs.Count(); i-- > 0;)
        if (!IsPending(*jobs[i]))
            jobs.RemoveAt(i);
}

int32_t CGameMenuMain::GetRetainedJobCount() { return int32_t(RetainedJobs().Count()); }

CGameMenuMain::CGameMenuMain(CGameMenuManager& manager)
    : CGameMenu(manager, UniString(" "), SEPARATOR_GAP_BEFORE_LAST),
      m_refreshJob(new CRefreshLoadResumeJob(manager))
{
    // Pages that went earlier may have left their jobs in the shared list; opening the page again
    // is the moment these are let go.
    ReleaseFinishedJobs();
    const SGameMenuServices& services = manager.GetServices();
    manager.ClearMessages(true);
    SetBackground(String("hud\\menu_window_1x1_big") + manager.GetWindowAnimatixSuffix());

    AddItem(manager.Translate("UI_menu_new_game"), String("new_game"), -1, false, -1, String());
    // The row numbers are kept because both rows start disabled and RefreshResumeAndLoad switches
    // them later.
    m_resumeRow = AddItem(manager.Translate("UI_menu_resume_game"), String("resume_game"), -1, false, -1, String());
    m_loadRow = AddItem(manager.Translate("UI_menu_load_game"), String("load_game"), -1, false, -1, String());
    SetItemDisabled(m_resumeRow, true);
    SetItemDisabled(m_loadRow, true);

    // The page keeps its own reference in m_refreshJob besides the submission. Without a job
    // manager the count runs right here, and the constructor waits for it.
    if (services.jobs != nullptr)
        services.jobs->Submit(m_refreshJob.Get(), 2, EJG_MENU_SAVE_COUNT);
    else
        m_refreshJob->Run();

    AddItem(manager.Translate("UI_menu_profile"), String("profile"), -1, false, -1, String());
    Ptr<CUIContainerOrder> pair(new CUIContainerOrder(false, -1.0f, -1));
    pair->SetSpacing(GetLineHeight(GetSkin()));
    m_optionsButton = Ptr<CUIControlButton>(new CUIControlButton(manager.Translate("UI_menu_options")));
    m_extrasButton = Ptr<CUIControlButton>(new CUIControlButton(manager.Translate("UI_menu_extras")));
    pair->Append(Ptr<CUIItem>(m_optionsButton.Get()), UniString(), -1, true);
    pair->Append(Ptr<CUIItem>(m_extrasButton.Get()), UniString(), -1, true);
    AddControlItem(Ptr<CUIItem>(pair.Get()), -1, false, UniString());
    if (d_enable_cheats_menu.GetInt() != 0)
        AddItem(UniString("CHEATS"), String("cheats"), -1, false, -1, String());
    AddItem(manager.Translate("UI_menu_exit"), String("exit"), -1, false, -1, String());
    // The other rows carry a target name, but these two buttons sit in a container added as one
    // item. The page observes them itself, and OnValueChanged opens the page each stands for.
    m_optionsButton->AddObserver(this);
    m_extrasButton->AddObserver(this);
    // Back from either page focuses the button that led there (they are no
    // rows of their own, so the rows' targets cannot name them).
    AddNamedControl(String("options"), Ptr<CUIControl>(m_optionsButton.Get()));
    AddNamedControl(String("extras"), Ptr<CUIControl>(m_extrasButton.Get()));
    Open();

    IUsers& users = *services.userService;
    // Tries to get by without a prompt: a platform user name is filtered and made into a profile,
    // which is activated only if its creation succeeded.
    if (services.saves->GetActiveProfileName().IsEmpty())
    {
        const UniString user = users.GetUserName();
        if (!user.IsEmpty())
        {
            const String name(manager.FilterProfileName(user, false));
            if (services.saves->CreateProfile(name, false))
                services.saves->ActivateProfile(name);
        }
    }
    // Asks the saves again instead of remembering how the attempt went, so an empty user name and
    // a failed creation both end here. The page stays disabled until the "profile" event has been
    // handled.
    if (services.saves->GetActiveProfileName().IsEmpty())
    {
        SetStatusText(manager.Translate("UI_label_no_profile"), kReservedChars);
        SetPageDisabled(true);
        PostToSelf(ProfileEvent(), 0.5f);
    }
    else
    {
        // While the service is still reading, the page is disabled and the first poll is due in
        // half a second; the poll branch of OnEvent takes over from there.
        if (users.IsStatsServiceAvailable(-1) && users.GetAchievementsState(-1) == external_profile::kStateReading)
        {
            SetPageDisabled(true);
            PostToSelf(external_profile::Event(), 0.5f);
        }
        SetProfileCaption();
        if (manager.GetQueuedMainMenuMessage() != -1)
        {
            SetPageDisabled(true);
            PostToSelf(MessageEvent(), 0.5f);
        }
    }
    if (CEventManager* events = services.events)
    {
        events->Subscribe(Refresh(), this);
        events->Subscribe(RefreshNoForce(), this);
        // Remembers that there is something to undo, so Detach leaves the event manager alone for
        // a page that never subscribed.
        m_subscribed = true;
    }
}

CGameMenuMain::~CGameMenuMain()
{
    // The job manager may still hold the job: keep it until it is done.
    if (IsPending(*m_refreshJob))
        RetainedJobs().PushBack(m_refreshJob);
    // Given up only after the list above has taken its own reference. In the other order the last
    // reference to a queued job could go first.
    m_refreshJob = nullptr;
    m_infoDialog = nullptr;
    m_optionsButton = nullptr;
    m_extrasButton = nullptr;
}

void CGameMenuMain::Detach()
{
    CGameMenu::Detach();
    if (CEventManager* events = GetManager().GetServices().events; events != nullptr && m_subscribed)
    {
        // Cleared before unsubscribing, so a second Detach finds nothing left to do.
        m_subscribed = false;
        events->Unsubscribe(String("xbox_user_changed"), this);
        events->Unsubscribe(Refresh(), this);
        events->Unsubscribe(RefreshNoForce(), this);
    }
}

void CGameMenuMain::SetPageDisabled(bool disabled)
{
    // Several start-up branches may ask for the same state; SetDisabled is called only when the
    // state really changes.
    if (IsDisabled() != disabled)
        SetDisabled(disabled);
}

// Passes the page itself to PostDelayed, since the class does not subscribe to the names it posts
// this way. Without an event manager nothing is posted.
void CGameMenuMain::PostToSelf(const String& name, float seconds)
{
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostDelayed(seconds, name, nullptr, this);
}

void CGameMenuMain::SetProfileCaption()
{
    const UniString prefix = GetManager().Translate("UI_prefix_profile");
    SetStatusText(prefix + GetManager().GetServices().userService->GetShortUserDisplayName(),
                  prefix.Length() + kReservedChars);
}

void CGameMenuMain::RefreshResumeAndLoad()
{
    // Resume loads the newest save that loads, so it needs one; the load
    // page also shows the damaged saves (to say why they do not load and to
    // let them be deleted).
    IGameMenuSaves& saves = *GetManager().GetServices().saves;
    SetItemDisabled(m_resumeRow, !saves.HasSaves());
    // Counts the damaged saves too: if the only save is a damaged one, resume stays disabled while
    // load is enabled.
    SetItemDisabled(m_loadRow, saves.GetListedSaveCount(false) == 0);
}

// The base class sees each event first. Its handling may detach the page, so that is tested after
// the call, and a detached page reports the event as handled without acting on it. False is
// returned only for a name that neither the base class nor the page answers.
bool CGameMenuMain::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenu::OnEvent(name, parameter, frames, seconds) || IsPageDetached())
        return true;
    CGameMenuManager& manager = GetManager();
    const SGameMenuServices& services = manager.GetServices();
    if (name == external_profile::Event())
    {
        const int32_t state = services.userService->GetAchievementsState(-1);
        if (state == external_profile::kStateReading)
        {
            // Only the first poll that finds the service reading opens the box; later ones see
            // m_infoDialog set and just wait on.
            if (!m_infoDialog)
                m_infoDialog = ShowMessageDialog(Ptr<CUIItem>(this), UniString(),
                                                 manager.Translate("UI_label_steam_retriving_data"), UniString(),
                                                 this, GetSkin(), Ptr<CUIItem>());
            // Each delayed event is answered by posting the next one, so the polling stops by
            // itself as soon as the state is no longer "reading".
            PostToSelf(external_profile::Event(), external_profile::kPollSeconds);
            return true;
        }
        if (m_infoDialog)
        {
            CUIItem::DestroyDeferred(Ptr<CUIItem>(m_infoDialog.Get()));
            // Cleared along with the destruction, so that a later poll could open a new box and
            // never touches the old one.
            m_infoDialog = nullptr;
        }
        if (state == external_profile::kStateFailed)
        {
            // Passes no observer, unlike the box for a failed profile creation, so its OK does not
            // come back through OnDialogAnswer.
            ShowMessageDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_label_steam_error"),
                              manager.Translate("UI_label_ok"), nullptr, GetSkin(), Ptr<CUIItem>());
            SetPageDisabled(false);
        }
        else if (manager.GetQueuedMainMenuMessage() != -1)
            PostToSelf(MessageEvent(), 0.5f);
        else
            SetPageDisabled(false);
        return true;
    }
    // Arrives delayed from the constructor or straight from OnDialogAnswer. If a profile is active
    // by then, it only enables the page.
    if (name == ProfileEvent())
    {
        // A message shown over the page first (why the last profile is not
        // there) is read before the prompt asks for a name.
        const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        if (services.saves->GetActiveProfileName().IsEmpty() && forms != nullptr && forms->GetOpenDialogCount() != 0)
        {
            // Posts the same event again, so the check repeats every half second until no dialog
            // is open.
            PostToSelf(ProfileEvent(), 0.5f);
            return true;
        }
        SetPageDisabled(false);
        if (services.saves->GetActiveProfileName().IsEmpty())
            AskProfileName();
        return true;
    }
    if (name == MessageEvent())
    {
        SetPageDisabled(false);
        // Only message 1 has a box. Another queued number is taken off the queue without showing
        // anything.
        const int32_t message = manager.GetQueuedMainMenuMessage();
        if (message != -1)
        {
            if (message == 1)
                ShowMessageDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_info_continue"),
                                  manager.Translate("UI_label_ok"), nullptr, GetSkin(), Ptr<CUIItem>());
            // Back to -1, the value for no message, so the next main page does not show the same
            // one again.
            manager.QueueMainMenuMessage(-1);
        }
        return true;
    }
    // The forced refresh recounts the listed saves and renews the caption before setting the rows.
    // The job posts the other event because it has just counted, and there only the rows are set.
    if (name == Refresh())
    {
        services.saves->CountListedSaves(false);
        SetProfileCaption();
        RefreshResumeAndLoad();
        return true;
    }
    if (name == RefreshNoForce())
    {
        RefreshResumeAndLoad();
        return true;
    }
    return false;
}

void CGameMenuMain::AskProfileName()
{
    CGameMenuManager& manager = GetManager();
    IUsers& users = *manager.GetServices().userService;
    const Ptr<CUIDialogValue> prompt =
        // Its frame's caption bar names what the prompt makes.
        CUIDialogValue::Create(Ptr<CUIWindow>(this), manager.Translate("UI_label_profile_create"),
                               manager.Translate("UI_question_profile_name"),
                               CONTROL_VALUE_TEXT, users.GetUserName(), this, GetSkin());
    if (!prompt)
        return;
    prompt->SetTexts(manager.Translate("UI_label_ok"), manager.Translate("UI_label_cancel"));
    // Together with cancelAllowed below this leaves OK as the way on, since the page needs a
    // profile.
    if (const Ptr<CUIControlButton>& cancel = prompt->GetCancelButton())
        cancel->SetDisabled(true);
    prompt->cancelAllowed = false;
    if (users.IsStatsServiceAvailable(-1))
    {
        // The box only informs: it is unchecked and disabled, and OnDialogValueAccepted reads
        // s_use_steam instead of it.
        Ptr<CUIControlCheckBox> external(new CUIControlCheckBox(false));
        external->SetDisabled(true);
        prompt->AddItem(Ptr<CUIItem>(external.Get()), manager.Translate("UI_label_steam_profile"), -1, false);
    }
    prompt->SetAllowedChars(manager.Translate("UI_profile_allowed_chars"));
    prompt->SetMaxLength(kProfileNameLength);
    prompt->SetAllowEmpty(false);
    // The dialog weighs OK on each edit; the starting text decides it now.
    if (const Ptr<CUIControlButton>& ok = prompt->GetOkButton())
        ok->SetDisabled(prompt->GetValueControl() && prompt->GetValueControl()->GetValueText().IsEmpty());
    // The prompt hands out its value control as a general control; the case mode exists only on a
    // line edit, hence the cast and its test.
    if (auto* edit = dynamic_cast<CUIControlLineEdit*>(prompt->GetValueControl().Get()))
        edit->caseMode = ProfileNameCaseMode(ui_font_always_upper.GetInt() != 0);
}

void CGameMenuMain::OnDialogValueAccepted(int32_t, const Ptr<CUIControl>& control)
{
    CGameMenuManager& manager = GetManager();
    IGameMenuSaves& saves = *manager.GetServices().saves;
    const UniString entered = control ? control->GetValueText() : UniString();
    // Lower-casing makes "Max" and "MAX" the same profile, "max". The error text below still shows
    // the name as it was typed.
    const String name = String(entered).ToLower();
    const bool steam = s_use_steam.GetInt() == 1;
    if (!saves.CreateProfile(name, steam))
    {
        const UniString text = FormatChecked(manager.Translate("UI_info_profile_create_error"), {entered});
        ShowMessageDialog(Ptr<CUIItem>(this), UniString(), text, manager.Translate("UI_label_ok"), this, GetSkin(),
                          Ptr<CUIItem>());
        // Nothing is activated after a failure. The box was given the page as observer, so its
        // answer raises "profile" and the prompt returns.
        return;
    }
    saves.ActivateProfile(name);
    // With s_use_steam other than 1 the plain prefix is used. With 1, the active profile decides
    // between the steam and the local prefix, which is why it is activated first.
    const char* prefix = !steam                         ? "UI_prefix_profile"
                         : saves.IsActiveProfileExternal() ? "UI_prefix_profile_steam"
                                                           : "UI_prefix_profile_local";
    const UniString shown = manager.Translate(prefix);
    const UniString active(saves.GetActiveProfileName());
    // Upper case is for the caption alone; the profile keeps its lower-case name.
    SetStatusText(shown + UniString(active.GetBuffer().ToUpper()), shown.Length() + kReservedChars);
    // A profile made again under the name of a damaged one keeps its
    // folder's saves: the rows count the new profile's.
    RefreshResumeAndLoad();
}

// Calls the handler directly instead of posting, so there is no half-second wait. Which dialog or
// button it was makes no difference.
void CGameMenuMain::OnDialogAnswer(int32_t, int32_t) { OnEvent(ProfileEvent(), nullptr, 0, 0.0f); }

void CGameMenuMain::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    // The base class handles the change first and may detach the page in doing so; opening another
    // menu after that would be wrong.
    if (IsPageDetached())
        return;
    if (control.Get() == m_optionsButton.Get())
        GetManager().ShowMenu(String("options"), 0);
    else if (control.Get() == m_extrasButton.Get())
        GetManager().ShowMenu(String("extras"), 0);
}

// The page takes no arguments, so the text and the number given to the builder are ignored.
Ptr<CUIWindow> BuildGameMenuMain(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuMain(manager));
}
