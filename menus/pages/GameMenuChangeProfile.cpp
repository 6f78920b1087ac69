/*
 * Lists the save system's profiles on a menu page and lets the player activate, create or delete
 * one. Buttons and pad keys both end in RunAction, which activates at once or opens a dialog; for
 * creating and deleting, the work is done only when the dialog's answer comes back through the
 * observer methods. m_rows holds the list's rows, and the buttons are set again whenever the
 * selection or the active profile changes. Activating an external profile starts a poll by delayed
 * events, and m_previous keeps the name to return to if that wait fails or is stopped.
 */
#include "menus/pages/GameMenuChangeProfile.h"

#include "app/CVarHandlers.h"
#include "app/EventManager.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuDialogs.h"
#include "menus/ProfileName.h"
#include "menus/pages/ExternalProfilePoll.h"
#include "save/SaveSystem.h"
#include "save/Users.h"
#include "ui/UIKeys.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIDialogContainer.h"
#include "ui/controls/UIDialogValue.h"

#include <algorithm>
#include <vector>

namespace
{
// Both codes are counted from kKeyPadBack, so they hold only while the pad's Y and X follow it
// directly in that order.
constexpr int32_t kKeyPadY = ui_keys::kKeyPadBack + 1;
constexpr int32_t kKeyPadX = ui_keys::kKeyPadBack + 2;

// s_use_steam: read-only, 0 in every shipped build.
int32_t UseSteam()
{
    // Looked up again on each call. A variable that is not registered counts as 0, which leaves
    // the info texts empty and new profiles local.
    const CVar* variable = FindCVar(String("s_use_steam"));
    return variable != nullptr ? variable->GetInt() : 0;
}

// Upper makes the label a row shows; Lower makes the form in which a new name is compared and
// stored.
UniString Upper(const UniString& text) { return UniString(text.GetBuffer().ToUpper()); }
UniString Lower(const UniString& text) { return UniString(text.GetBuffer().ToLower()); }

// ASCII letters without case, then the bytes.
bool LessNoCase(const UniString& a, const UniString& b)
{
    // The lowered copies stay in locals because the raw pointers below point into them. "Ann" and
    // "ann" are equal here, since neither is less than the other, and "ann" comes before "anna"
    // because a prefix sorts first.
    const CUniStringBuffer left = a.GetBuffer().ToLower();
    const CUniStringBuffer right = b.GetBuffer().ToLower();
    const char16_t* l = left.GetText();
    const char16_t* r = right.GetText();
    return std::lexicographical_compare(l, l + left.GetCharCount(), r, r + right.GetCharCount());
}

} // namespace

CGameMenuChangeProfile::CGameMenuChangeProfile(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_profiles"), SEPARATOR_NONE)
{
    SetBackground(String("hud\\menu_window_1x1_big") + manager.GetWindowAnimatixSuffix());
    // The list has to exist before ReadProfiles, which writes the rows and their notes into it.
    m_list = new CUIControlListBox(UniString());
    ReadProfiles();
    // Observed only after the first fill, so the selection made by ReadProfiles is not reported to
    // a page whose buttons do not exist yet.
    m_list->AddObserver(this);
    AddControlItem(Ptr<CUIItem>(m_list.Get()), -1, true, UniString());

    // The page observes each button, and OnValueChanged tells them apart by pointer.
    auto makeButton = [this](const char* key) {
        Ptr<CUIControlButton> button(new CUIControlButton(GetManager().Translate(key)));
        button->AddObserver(this);
        return button;
    };
    m_create = makeButton("UI_label_profile_create");
    m_delete = makeButton("UI_label_profile_delete");
    // Disabled until RefreshButtons, at the end of the constructor, has compared the selection
    // with the active profile.
    m_delete->SetDisabled(true);
    m_setActive = makeButton("UI_label_profile_set_active");
    m_setActive->SetDisabled(true);
    // This order of adding, not the order of making, places the rows: activate, create, delete,
    // and then the back row.
    for (CUIControlButton* button : {m_setActive.Get(), m_create.Get(), m_delete.Get()})
        AddControlItem(Ptr<CUIItem>(button), -1, false, UniString());
    AddItem(manager.Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    RefreshButtons();
}

CGameMenuChangeProfile::~CGameMenuChangeProfile() = default;

// May be null; the callers check it before use.
CSaveSystem* CGameMenuChangeProfile::Saves() const { return GetManager().GetServices().saveSystem; }

// Dereferenced without a check, so the services must hold a user service before this is called.
IUsers& CGameMenuChangeProfile::Users() const { return *GetManager().GetServices().userService; }

String CGameMenuChangeProfile::ActiveName() const
{
    // Empty when there is no save system, and equally when the save system names no active
    // profile. RunAction takes either case as a reason to forbid cancelling the name dialog.
    CSaveSystem* saves = Saves();
    return saves != nullptr ? saves->GetActiveProfileName() : String();
}

String CGameMenuChangeProfile::SelectedName() const { return m_list ? m_list->GetValueString() : String(); }

UniString CGameMenuChangeProfile::InfoText(bool external) const
{
    // Any value but 0 turns the texts on, whereas CreateFromDialog asks for exactly 1.
    if (UseSteam() == 0)
        return UniString();
    return GetManager().Translate(external ? "UI_profile_info_steam" : "UI_profile_info_local");
}

void CGameMenuChangeProfile::ReadProfiles()
{
    // Stays empty without a save system, and the page then shows no profiles.
    TDynArray<CSaveSystem::CProfile> profiles;
    if (CSaveSystem* saves = Saves())
        saves->ListProfiles(profiles, false);
    // Pointers are sorted instead of the profiles themselves. They point into the array above,
    // which must not change until the rows are built.
    std::vector<const CSaveSystem::CProfile*> sorted;
    for (uint32_t i = 0; i < profiles.Count(); ++i)
        sorted.push_back(&profiles[i]);
    // Stable, so names that differ only in case keep the order in which ListProfiles gave them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return LessNoCase(UniString(a->name), UniString(b->name));
    });
    m_rows.Clear();
    for (const CSaveSystem::CProfile* profile : sorted)
    {
        // The first half of a row is the value handed back to the save system and keeps the stored
        // spelling; the second is only shown. A profile "ann" becomes {"ann", "ANN"}.
        const UniString name(profile->name);
        m_rows.PushBack(TPair<UniString, UniString>(name, Upper(name)));
        m_list->SetItemNote(name, InfoText(profile->external != 0));
    }
    ShowRows(UniString(ActiveName()));
}

void CGameMenuChangeProfile::ShowRows(const UniString& selected)
{
    // The rows go in before the value, so the selection refers to the new rows and not to the old
    // ones.
    m_list->SetItems(m_rows);
    m_list->SetValue(selected);
}

void CGameMenuChangeProfile::RefreshButtons()
{
    // With no rows and no active profile both names are empty and therefore equal, which disables
    // the buttons as well.
    const bool onActive = SelectedName() == ActiveName();
    // SetDisabled tells a button only of a real change.
    if (m_setActive)
        m_setActive->SetDisabled(onActive);
    if (m_delete)
        m_delete->SetDisabled(onActive);
}

void CGameMenuChangeProfile::RunAction(int32_t action)
{
    switch (action)
    {
    case ACTION_ACTIVATE:
        // Reloads, unlike the activation of a profile just created, which passes false.
        Activate(SelectedName(), true);
        break;
    case ACTION_CREATE:
    {
        // Offered only in the form a name is stored in: the user service's
        // name may hold anything.
        UniString name = GetManager().FilterProfileName(Users().GetUserName(), false);
        // A suggestion that is already taken is dropped: with a row "bob", the user name "Bob"
        // opens an empty dialog.
        for (uint32_t i = 0; i < m_rows.Count(); ++i)
            if (Lower(m_rows[i].first) == Lower(name))
                name = UniString();
        // An earlier name dialog is detached first, so no more than one of them can answer the
        // page.
        if (m_nameDialog)
            m_nameDialog->Detach();
        m_nameDialog = CUIDialogValue::Create(Ptr<CUIWindow>(this), GetManager().Translate("UI_label_profile_create"),
                                              GetManager().Translate("UI_question_profile_name"), CONTROL_VALUE_TEXT,
                                              name, this, GetSkin());
        if (!m_nameDialog)
            break;
        // Tracked so that Detach can close the dialog together with the page.
        m_dialogs.Track(Ptr<CUIWindow>(m_nameDialog.Get()));
        m_nameDialog->SetTexts(GetManager().Translate("UI_label_ok"), GetManager().Translate("UI_label_cancel"));
        // Without an active profile the player has to name one, so the flag and the Cancel button
        // are both switched off.
        if (ActiveName().IsEmpty())
        {
            m_nameDialog->cancelAllowed = false;
            if (const Ptr<CUIControlButton>& cancel = m_nameDialog->GetCancelButton())
                cancel->SetDisabled(true);
        }
        m_nameDialog->dialogId = kNameDialog;
        m_nameDialog->SetAllowedChars(GetManager().Translate("UI_profile_allowed_chars"));
        m_nameDialog->SetMaxLength(kMaxNameLength);
        m_nameDialog->SetAllowEmpty(false);
        // The case mode belongs to the line edit, not to the dialog, hence the cast; with another
        // kind of control this step is skipped.
        if (auto* edit = dynamic_cast<CUIControlLineEdit*>(m_nameDialog->GetValueControl().Get()))
            edit->caseMode = ProfileNameCaseMode(IsUIFontAlwaysUpper());
        break;
    }
    case ACTION_DELETE:
    {
        // An empty selection would name the profiles folder itself.
        if (SelectedName().IsEmpty())
            break;
        // Nothing is deleted yet. DeleteSelected runs on the answer and reads the selection again
        // at that time.
        Ptr<CUIDialogQuestion> question = ShowQuestionDialog(
            Ptr<CUIItem>(this), UniString(), GetManager().Translate("UI_question_delete_profile"),
            GetManager().Translate("UI_label_ok"), GetManager().Translate("UI_label_cancel"), this, GetSkin(),
            Ptr<CUIItem>());
        if (question)
        {
            question->dialogId = kDeleteQuestion;
            m_dialogs.Track(Ptr<CUIWindow>(question.Get()));
        }
        break;
    }
    default:
        break;
    }
}

void CGameMenuChangeProfile::Activate(const String& name, bool reload)
{
    CSaveSystem* saves = Saves();
    if (saves == nullptr)
        return;
    // Must be read before the activation, after which the save system would report the new name.
    // OnDialogAnswer also uses it when the wait for the user service fails.
    m_previous = saves->GetActiveProfileName();
    if (saves->ActivateProfile(name, reload, true))
    {
        RefreshButtons();
        if (saves->IsActiveProfileExternal())
            if (CEventManager* events = GetManager().GetServices().events)
            {
                // The start time lets OnEvent measure how long the wait has lasted. Only the first
                // poll is posted here; each poll posts the next one.
                m_wait.Begin(GetManager().GetServices().application->GetEngineTime());
                events->PostDelayed(external_profile::kPollSeconds, external_profile::Event(), nullptr, this);
            }
        return;
    }
    // Without an earlier profile there is none to go back to, so the method ends here.
    if (m_previous.IsEmpty())
        return;
    saves->ActivateProfile(m_previous, true, true);
    // The message names the profile that failed, while the list goes back to the one before it.
    ShowMessage(FormatChecked(GetManager().Translate("UI_info_profile_change_error"), {UniString(name)}),
                kActivationError);
    m_list->SetValue(UniString(m_previous));
    RefreshButtons();
}

void CGameMenuChangeProfile::ShowMessage(const UniString& text, int32_t id)
{
    // The text is passed on as it is; the id decides what OnDialogAnswer does once the box is
    // answered.
    Ptr<CUIDialogQuestion> message = ShowMessageDialog(Ptr<CUIItem>(this), UniString(), text,
                                                       GetManager().Translate("UI_label_ok"), this, GetSkin(),
                                                       Ptr<CUIItem>());
    if (!message)
        return;
    message->dialogId = id;
    m_dialogs.Track(Ptr<CUIWindow>(message.Get()));
}

void CGameMenuChangeProfile::CreateFromDialog(const UniString& typed)
{
    // A new name is stored in lower case: "Anna" typed becomes the profile "anna", shown as
    // "ANNA".
    const UniString name = Lower(typed);
    for (uint32_t i = 0; i < m_rows.Count(); ++i)
        if (m_rows[i].first == name)
        {
            // On a name clash the dialog stays for another try, and m_nameDialog is kept because
            // this path returns before it is cleared below.
            if (m_nameDialog)
                m_nameDialog->keepOpen = true;
            ShowMessage(FormatChecked(GetManager().Translate("UI_info_profile_exists"), {Upper(name)}), -1);
            return;
        }
    // No check box offers an account-bound profile: new profiles are local.
    const bool external = UseSteam() == 1 && m_externalCheckBox && m_externalCheckBox->GetValueBool();
    CSaveSystem* saves = Saves();
    if (saves != nullptr && saves->CreateProfile(String(name), external))
    {
        // The new row is added by hand and sorted in, without listing the profiles again.
        m_rows.PushBack(TPair<UniString, UniString>(name, Upper(name)));
        m_list->SetItemNote(name, InfoText(external));
        // The address of the first row is valid because a row has just been added. Values equal
        // without case are ordered by their labels.
        std::stable_sort(&m_rows[0], &m_rows[0] + m_rows.Count(), [](const auto& a, const auto& b) {
            if (LessNoCase(a.first, b.first) || LessNoCase(b.first, a.first))
                return LessNoCase(a.first, b.first);
            return LessNoCase(a.second, b.second);
        });
        ShowRows(name);
        // Creating does not activate; the new profile becomes the active one
        // (or the previous one comes back with the error message).
        Activate(String(name), false);
        // Activate returns without a refresh when it fails and no profile was active before, so
        // the buttons are set here as well.
        RefreshButtons();
    }
    else
        ShowMessage(FormatChecked(GetManager().Translate("UI_info_profile_create_error"), {Upper(name)}), -1);
    // Reached after a creation and after a failed one; both end the name dialog.
    m_externalCheckBox = nullptr;
    m_nameDialog = nullptr;
}

void CGameMenuChangeProfile::DeleteSelected()
{
    // Copied before the deletion, because ReadProfiles moves the selection.
    const String name = SelectedName();
    CSaveSystem* saves = Saves();
    if (name.IsEmpty() || saves == nullptr)
        return;
    if (saves->DeleteProfile(name))
    {
        // Reading again drops the deleted row and selects the active profile, on which both
        // buttons are then disabled.
        ReadProfiles();
        RefreshButtons();
        return;
    }
    // Names the profile by its label, in capitals as the list shows it.
    ShowMessage(FormatChecked(GetManager().Translate("UI_info_profile_delete_error"), {m_list->GetValueText()}), -1);
}

// ---- Input, events and answers

bool CGameMenuChangeProfile::OnKey(int32_t key, bool down)
{
    // Only presses act on this page; releases go straight to the base class.
    if (!down)
        return CGameMenu::OnKey(key, down);
    // The reverse of the test in RefreshButtons, so the pad cannot do what a disabled button
    // refuses.
    const bool other = SelectedName() != ActiveName();
    switch (key)
    {
    case ui_keys::kKeyPadAccept:
        if (other)
            RunAction(ACTION_ACTIVATE);
        return true;
    case ui_keys::kKeyPadBack:
        GetManager().PopMenu();
        return true;
    case kKeyPadY:
        if (other)
            RunAction(ACTION_DELETE);
        return true;
    case kKeyPadX:
        RunAction(ACTION_CREATE);
        return true;
    default:
        return CGameMenu::OnKey(key, down);
    }
}

bool CGameMenuChangeProfile::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenu::OnEvent(name, parameter, frames, seconds))
        return true;
    // Other events are left unhandled and return false.
    if (name != external_profile::Event())
        return false;
    // A poll still queued when the player cancelled the wait is dropped.
    if (!m_wait.IsWaiting())
        return true;
    const int32_t state = Users().GetAchievementsState(-1);
    if (state == external_profile::kStateReading)
    {
        const float now = GetManager().GetServices().application->GetEngineTime();
        // Wait means the service still has time: one further poll is posted, so at most one is
        // queued by each poll and the chain ends when a poll posts none.
        if (m_wait.Busy(*this, this, GetManager().Translate("UI_label_steam_retriving_data"),
                        GetManager().Translate("UI_label_cancel"), now) == CServiceWait::EPoll::Wait)
        {
            if (CEventManager* events = GetManager().GetServices().events)
                events->PostDelayed(external_profile::kPollSeconds, external_profile::Event(), nullptr, this);
            return true;
        }
        // Given up: as a failure, acknowledging it returns to the previous
        // profile.
        ShowMessage(GetManager().Translate("UI_label_service_no_answer"), kServiceError);
        return true;
    }
    // A state that is neither reading nor read is a failure. The profile is not changed here but
    // in OnDialogAnswer, once the error box is answered.
    if (state != external_profile::kStateRead)
        ShowMessage(GetManager().Translate("UI_label_steam_error"), kServiceError);
    // Ends the wait after success and failure alike, as no further poll follows.
    m_wait.End();
    return true;
}

void CGameMenuChangeProfile::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    // Compared as CUIControl pointers, the type the list and the buttons share. A control that
    // matches none of them needs nothing beyond the base class's handling above.
    CUIControl* item = control.Get();
    if (item == static_cast<CUIControl*>(m_list.Get()))
        RefreshButtons();
    else if (item == static_cast<CUIControl*>(m_setActive.Get()))
        RunAction(ACTION_ACTIVATE);
    else if (item == static_cast<CUIControl*>(m_create.Get()))
        RunAction(ACTION_CREATE);
    else if (item == static_cast<CUIControl*>(m_delete.Get()))
        RunAction(ACTION_DELETE);
}

void CGameMenuChangeProfile::OnDialogCancelled(int32_t dialogId) { m_nameDialog = nullptr; }

void CGameMenuChangeProfile::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    switch (dialogId)
    {
    case kNameDialog:
        // A value dialog answers through accepted or cancelled; kept for a
        // dialog of that id that answers with a button.
        RunAction(ACTION_CREATE);
        break;
    case kDeleteQuestion:
        // Only button 0 deletes; another answer leaves the profile as it is.
        if (button == 0)
            DeleteSelected();
        break;
    case CServiceWait::kDialogId:
        // The player stopped waiting: as after a failure.
        m_wait.End();
        [[fallthrough]];
    case kServiceError:
        // Both a stopped wait and an acknowledged error end here. If the user is no longer signed
        // in, the profile just activated stays.
        if (Users().IsLoggedOn(-1) && Saves() != nullptr)
        {
            Saves()->ActivateProfile(m_previous, true, true);
            m_list->SetValue(UniString(m_previous));
            RefreshButtons();
        }
        break;
    default:
        break;
    }
}

void CGameMenuChangeProfile::OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control)
{
    // The id is not needed, since the name dialog is the only value dialog this page opens.
    if (control)
        CreateFromDialog(control->GetValueText());
}

void CGameMenuChangeProfile::Detach()
{
    m_dialogs.CloseAll();
    // A name dialog kept open over a name clash counts as answered, yet it
    // still answers this page.
    if (m_nameDialog && !m_nameDialog->IsDetached())
        m_nameDialog->Detach();
    // The dialogs and the wait both answer to this page, so they are closed before the base class
    // detaches it.
    m_wait.Close();
    m_nameDialog = nullptr;
    CGameMenu::Detach();
}

Ptr<CUIWindow> BuildChangeProfileMenu(CGameMenuManager& manager, const String& name, int32_t argument)
{
    // Held by a Ptr before Open, so the page has an owner while it is being shown.
    Ptr<CGameMenuChangeProfile> page(new CGameMenuChangeProfile(manager));
    page->Open();
    return Ptr<CUIWindow>(page.Get());
}
