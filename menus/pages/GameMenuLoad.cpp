/*
 * Builds the load page, drives the start of its refresh cycle and carries out what the player
 * picks. The constructor leaves the filters disabled and requests the first refresh, whose later
 * steps list the saves and fill the grid. A press on a load or delete button is looked up in a map
 * from button to save, kept as pending and, mostly after a question, confirmed through
 * OnDialogAnswer. A new refresh request clears the pending choice, so the confirm methods check it
 * again before they act. Detach drops the maps, pictures and dialogs together.
 */
#include "menus/pages/GameMenuLoad.h"

#include "app/EventManager.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/GameMenuState.h"
#include "menus/GameStateQueries.h"
#include "menus/MenuDialogs.h"
#include "menus/pages/PlayPageSupport.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
// One name serves the save job, the posted event and the comparison in OnEvent, so the three
// cannot drift apart.
const String& RefreshEvent()
{
    static const String name("refresh");
    return name;
}

// A combo box of the filter line: eight rows dropped down, room for any
// label, the measured width kept.
void SetUpFilterBox(CUIControlComboBox& box, CUIItemObserver* observer)
{
    box.dropDownRows = 8;
    box.SetMeasureChars(999);
    box.SetKeepPreferredAsMinimum(true);
    box.AddObserver(observer);
}
} // namespace

CGameMenuLoad::CGameMenuLoad(CGameMenuManager& manager, bool finalSaves)
    : CGameMenu(manager, manager.Translate(finalSaves ? "UI_menu_continue_game" : "UI_menu_load_game"),
                SEPARATOR_PICTURE_BEFORE_LAST),
      m_finalSaves(finalSaves)
{
    SetStretchSeparators(false);
    SetBackground(PageBackground(manager, "hud\\menu_window_3x2_big"));
    const float lineHeight = GetLineHeight(GetSkin());

    Ptr<CUIContainerOrder> filters(new CUIContainerOrder(false, 0.0f, -1));
    filters->SetSpacing(lineHeight);
    TUIValueLabels difficulties;
    for (int32_t difficulty = 0; difficulty < kDifficulties; ++difficulty)
        difficulties.PushBack(TPair<UniString, UniString>(UniString(String::Format("%d", difficulty)),
                                                          manager.GetDifficultyText(difficulty)));
    m_difficultyBox = Ptr<CUIControlComboBox>(new CUIControlComboBox(difficulties, UniString()));
    SetUpFilterBox(*m_difficultyBox, this);
    filters->Append(Ptr<CUIItem>(m_difficultyBox.Get()), manager.Translate("UI_prefix_difficulty"), -1, false);
    Ptr<CUIControlLabel> gap(new CUIControlLabel(UniString()));
    filters->Append(Ptr<CUIItem>(gap.Get()), UniString(), -1, true);
    // Final saves have no level filter: m_levelBox stays null and m_levelNames empty, so code
    // shared by both modes must test the box before using it.
    if (!finalSaves)
    {
        m_levelNames = ReadScriptLevels();
        TUIValueLabels levels;
        for (const String& level : m_levelNames)
            levels.PushBack(TPair<UniString, UniString>(
                UniString(level), manager.Translate(String::Format("levelname_%s", level.GetText()).GetText())));
        m_levelBox = Ptr<CUIControlComboBox>(new CUIControlComboBox(levels, UniString()));
        SetUpFilterBox(*m_levelBox, this);
        filters->Append(Ptr<CUIItem>(m_levelBox.Get()), manager.Translate("UI_prefix_level"), -1, false);
    }

    m_grid = Ptr<CUIContainerGrid>(new CUIContainerGrid(0.0f, -1));
    m_grid->SetSpacing(lineHeight, lineHeight);
    m_grid->AddItemAt(Ptr<CUIItem>(new CUIControlLabel(UniString())), 0, 0, UniString(), -1);

    AddControlItem(Ptr<CUIItem>(filters.Get()), -1, false, UniString());
    AddControlItem(Ptr<CUIItem>(m_grid.Get()), -1, true, UniString());
    // The row's number is kept so that the grid build can focus the back row when no load button
    // is left after a delete.
    m_backRow = AddItem(manager.Translate("UI_menu_back"), String("__back"), 2, false, -1,
                        SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    // Both filters stay disabled until a listing has settled which of their options have saves.
    m_difficultyBox->SetDisabled(true);
    if (m_levelBox)
        m_levelBox->SetDisabled(true);
    Open();
    RequestRefresh(0.5f);
}

CGameMenuLoad::~CGameMenuLoad()
{
    m_grid = nullptr;
    m_difficultyBox = nullptr;
    m_levelBox = nullptr;
}

void CGameMenuLoad::RequestRefresh(float delay)
{
    if (m_refreshing)
        return;
    // A question still open from before now has nothing to act on: ConfirmLoad and ConfirmDelete
    // return when their pending choice is empty.
    m_pendingLoad = nullptr;
    m_pendingDelete = String();
    const SGameMenuServices& services = GetManager().GetServices();
    if (services.saves != nullptr)
    {
        // The array is not read here. The page takes its entries from ListSaves in OnListSaves.
        TDynArray<CSaveSystem::CSave> unused;
        services.saves->ListSavesInJob(unused, m_finalSaves, RefreshEvent());
    }
    if (CEventManager* events = services.events)
        events->PostDelayed(delay, RefreshEvent(), nullptr, this);
}

bool CGameMenuLoad::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenu::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name == RefreshEvent())
        OnRefresh();
    else if (name == String("refresh_do"))
        OnListSaves();
    else if (name == String("refresh_do2"))
        OnBuildGrid();
    return true;
}

void CGameMenuLoad::OnRefresh()
{
    // The flag is raised here and not in RequestRefresh, so several "refresh" events can be under
    // way at once. The first starts the cycle and those arriving while it runs end here.
    if (m_refreshing)
        return;
    m_refreshing = true;
    CGameMenuManager& manager = GetManager();
    // The message may still be open from the cycle before, when OnListSaves had to switch the
    // difficulty and start over; it is then kept.
    if (!m_waiting)
        m_waiting = ShowMessageDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_info_please_wait"),
                                      UniString(), nullptr, GetSkin(), Ptr<CUIItem>());
    SetDisabled(true);
    if (CEventManager* events = manager.GetServices().events)
        events->PostDelayed(0.3f, String("refresh_do"), nullptr, this);
}

// ---- Input

void CGameMenuLoad::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Keeps the page alive through the base handler and the dialog calls below, which may close
    // it.
    const Ptr<CGameMenuLoad> self(this);
    CGameMenu::OnValueChanged(control);
    if (control.Get() == nullptr || IsPageDetached())
        return;
    if (m_difficultyBox && control.Get() == static_cast<CUIControl*>(m_difficultyBox.Get()))
    {
        m_selectedDifficulty = m_difficultyBox->GetValueInt();
        if (!m_refreshing)
            RequestRefresh(0.0f);
        return;
    }
    if (m_levelBox && control.Get() == static_cast<CUIControl*>(m_levelBox.Get()))
    {
        m_selectedLevel = m_levelBox->GetValueString();
        if (!m_refreshing)
            RequestRefresh(0.0f);
        return;
    }
    CGameMenuManager& manager = GetManager();
    if (m_loadButtonSaves.Contains(control))
    {
        m_pendingLoad = control;
        // With no menu below, or the main or death page at the bottom, the load goes ahead without
        // a question, by the same path as a confirmed answer. Over other pages the player is asked
        // first.
        const String bottom = manager.GetBottomMenu();
        if (manager.GetMenuStackSize() == 0 || IsGameMenuPage(bottom, EGameMenuPage::Main) ||
            IsGameMenuPage(bottom, EGameMenuPage::Death))
        {
            OnDialogAnswer(kQuestionLoad, 0);
            return;
        }
        // Closing the earlier question first keeps at most one load question open.
        CloseHeldQuestion(m_loadQuestion);
        m_loadQuestion = ShowQuestionDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_question_load"),
                                            manager.Translate("UI_label_load"), manager.Translate("UI_label_cancel"),
                                            this, GetSkin(), Ptr<CUIItem>());
        if (m_loadQuestion)
            m_loadQuestion->dialogId = kQuestionLoad;
        return;
    }
    if (const auto* entry = m_deleteButtonSaves.Find(control))
    {
        // Only the file name is remembered, so the confirmed delete needs neither the button nor
        // the listing.
        m_pendingDelete = entry->value;
        CloseHeldQuestion(m_deleteQuestion);
        m_deleteQuestion = ShowQuestionDialog(Ptr<CUIItem>(control.Get()), UniString(),
                                              manager.Translate("UI_question_delete_save"),
                                              manager.Translate("UI_label_ok"), manager.Translate("UI_label_cancel"),
                                              this, GetSkin(), Ptr<CUIItem>());
        if (m_deleteQuestion)
            m_deleteQuestion->dialogId = kQuestionDelete;
    }
}

bool CGameMenuLoad::OnChildEvent(int32_t key, bool down)
{
    if (m_grid && m_grid->IsVerticalBarShown())
        return m_grid->OnChildEvent(key, down);
    return false;
}

// ---- Answers

void CGameMenuLoad::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    if (dialogId != kQuestionLoad && dialogId != kQuestionDelete)
        return;
    const Ptr<CGameMenuLoad> self(this);
    if (dialogId == kQuestionLoad)
        m_loadQuestion = nullptr;
    // An answer that arrives once the page is detached changes nothing.
    if (button == 0 && !IsPageDetached())
    {
        if (dialogId == kQuestionDelete)
            ConfirmDelete();
        else
            ConfirmLoad();
    }
    m_deleteQuestion = nullptr;
}

void CGameMenuLoad::ConfirmDelete()
{
    if (m_pendingDelete.IsEmpty())
        return;
    const bool deleted = GetManager().GetServices().saves->DeleteSave(m_pendingDelete);
    m_pendingDelete = String();
    // The refresh replaces all the entries, so the button that had the focus disappears. The next
    // grid build reads this flag and focuses the first load button or the back row.
    m_refocusAfterDelete = true;
    if (deleted)
        RequestRefresh(0.0f);
}

void CGameMenuLoad::ConfirmLoad()
{
    CloseHeldQuestion(m_deleteQuestion);
    const Ptr<CUIControl> button = m_pendingLoad;
    m_pendingLoad = nullptr;
    // A new refresh cycle dropped the button the question was about:
    // nothing of this answer may run, the profile save neither.
    const auto* entry = button ? m_loadButtonSaves.Find(button) : nullptr;
    if (entry == nullptr)
        return;
    // A copy, as closing the page clears m_loadButtonSaves and the found entry with it.
    const CSaveSystem::CSave save = entry->value;
    CGameMenuManager& manager = GetManager();
    const SGameMenuServices& services = manager.GetServices();
    const bool inGame = IsGameMenuPage(manager.GetBottomMenu(), EGameMenuPage::Ingame);
    // The world updates the profile before SaveProfileNow runs, so that the saved profile includes
    // the update.
    if (inGame)
        CallWorldUser("UpdateProfile");
    services.saves->SaveProfileNow();
    // A final save is not loaded here. Its file name goes into the shared menu state before the
    // new game plus page opens, and that page takes over.
    if (save.finalSave)
    {
        services.state->newGamePlusSave = save.fileName;
        CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
        manager.ShowMenu(GetGameMenuPageName(EGameMenuPage::NewGamePlus), 0);
        return;
    }
    manager.SetLoadingVideo(String());
    // A failed load must not leave the running level at the save's
    // difficulty.
    const CDifficultyRestorePoint before;
    // The save's difficulty is set before the load begins; the restore point above has already
    // recorded the old one.
    SetGameDifficulty(save.difficulty, false);
    if (services.saves->LoadSave(save.fileName))
    {
        // The page is destroyed later, so it is disabled now to take no second choice in between.
        SetDisabled(true);
        CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
        // The name of the open menu is read before the stack is cleared.
        manager.SetFocusHint(manager.GetOpenMenuName());
        manager.ClearMenuStack(true, false);
        return;
    }
    manager.LoadingStop();
    // Only a running level needs its old difficulty back.
    if (inGame)
        before.Restore();
    manager.TellLoadProblem();
}

// ---- Leaving

void CGameMenuLoad::Detach()
{
    // A second pass (the frame has played back) only closes the window.
    if (IsPageDetached())
        return CGameMenu::Detach();
    const Ptr<CGameMenuLoad> self(this);
    m_pendingDelete = String();
    CGameMenu::Detach();
    // The thumbnails and button maps go first, then the picture references and the screenshots
    // they were shown from.
    m_loadButtons.Clear();
    m_thumbnails.Clear();
    m_loadButtonSaves.Clear();
    m_deleteButtonSaves.Clear();
    ReleasePictures();
    GetManager().GetServices().saves->ReleaseSaveScreenshots();
    if (const Ptr<CUIDialogQuestion> waiting = m_waiting)
    {
        // The member is cleared before the message is destroyed, so code that runs meanwhile sees
        // no waiting message; the local reference keeps it valid for the call.
        m_waiting = nullptr;
        CUIItem::DestroyDeferred(Ptr<CUIItem>(waiting.Get()));
    }
    CloseHeldQuestion(m_deleteQuestion);
    CloseHeldQuestion(m_loadQuestion);
}

Ptr<CUIControl> CGameMenuLoad::FindDeleteButton(const String& saveName) const
{
    // The map is keyed by button, so finding a name means walking it. It holds shown entries only,
    // so a save hidden by the filters gives an empty pointer.
    for (TMap<Ptr<CUIControl>, String>::Iterator it(m_deleteButtonSaves); !it.AtEnd(); it.Next())
        if (it->value == saveName)
            return it.Key();
    return Ptr<CUIControl>();
}
