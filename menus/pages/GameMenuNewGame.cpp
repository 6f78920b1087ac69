/*
 * Builds four related pages whose buttons end in a console line or a loaded save. The rows made
 * with AddItem and AddCommandItem carry their action as a string and are left to the base page,
 * while buttons held as members are recognised by pointer in OnValueChanged. The difficulty pages
 * use the loop counter as the difficulty number, so a button's index is the value passed on.
 * Handlers take a reference to their own page first, and pages that start something are destroyed
 * deferred, so the rest of the handler still runs on a live object.
 */
#include "menus/pages/GameMenuNewGame.h"

#include "console/definitions/DebugVars.h"
#include "app/EventManager.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuState.h"
#include "menus/MenuDialogs.h"
#include "menus/pages/HeroDifficulty.h"
#include "menus/pages/PlayPageSupport.h"
#include "ui/UINames.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
const char* const kFrame = "hud\\menu_window_1x1_big";
// The campaign's first level as "start_level" counts (see its command).
constexpr int32_t kFirstLevel = 1;

// Builds the one line that both the campaign rows and the hero start use; level 1 at difficulty 2
// gives "start_level 1 2".
String StartLevelLine(int32_t level, int32_t difficulty)
{
    return String::Format("start_level %d %d", level, difficulty);
}
} // namespace

// ---- The hub

CGameMenuNewGame::CGameMenuNewGame(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_new_game"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetBackground(PageBackground(manager, kFrame));
    // One count decides two rows: with no such save, continue is disabled, and so is hero mode
    // unless the console variable below overrides it.
    const bool noPlusSaves = manager.GetServices().saves->GetSaveCount(true) == 0;
    AddItem(manager.Translate("UI_menu_new_campaign"), String("new_campaign"), -1, false, -1, String());
    const int32_t resume =
        AddItem(manager.Translate("UI_menu_continue_game"), String("load_game_plus"), -1, false, -1, String());
    SetItemDisabled(resume, noPlusSaves);
    // Made by hand instead of with AddItem because a press must open a question first. It has no
    // action string; OnValueChanged finds it by pointer.
    m_heroButton = Ptr<CUIControlButton>(new CUIControlButton(manager.Translate("UI_menu_hero_mode")));
    m_heroButton->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonMenu));
    m_heroButton->AddObserver(this);
    // Any non-zero value of the variable skips the test and leaves the button enabled even without
    // a save.
    if (d_force_enable_heroic.GetInt() == 0)
        m_heroButton->SetDisabled(noPlusSaves);
    AddControlItem(Ptr<CUIItem>(m_heroButton.Get()), -1, false, UniString());
    AddItem(manager.Translate("UI_menu_new_survival"), String("new_survival"), -1, false, -1, String());
    AddItem(manager.Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    Open();
}

CGameMenuNewGame::~CGameMenuNewGame() { m_heroButton = nullptr; }

void CGameMenuNewGame::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Keeps the page alive to the end of this handler, whatever the base handler does with it;
    // SetDisabled at the end still needs the object.
    const Ptr<CGameMenuNewGame> self(this);
    if (m_heroButton && control.Get() == static_cast<CUIControl*>(m_heroButton.Get()))
    {
        // A question still held from an earlier press is closed first, so m_question refers to one
        // dialog at a time.
        CloseHeldQuestion(m_question);
        CGameMenuManager& manager = GetManager();
        m_question = ShowQuestionDialog(Ptr<CUIItem>(this), UniString(), manager.Translate("UI_question_hero_mode"),
                                        manager.Translate("UI_label_ok"), manager.Translate("UI_label_cancel"),
                                        this, GetSkin(), Ptr<CUIItem>());
        // OnDialogAnswer ignores answers with another id, so the id has to be set before the
        // player can reply.
        if (m_question)
            m_question->dialogId = kQuestionHeroMode;
        return;
    }
    CGameMenu::OnValueChanged(control);
    SetDisabled(true);
}

void CGameMenuNewGame::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    if (dialogId != kQuestionHeroMode)
        return;
    // Let go whichever button was pressed: the dialog has answered, and Detach must not try to
    // close it again later.
    m_question = nullptr;
    // Button 0 is the first caption given to the question, OK. An answer that arrives once the
    // page is detached starts nothing.
    if (button != 0 || IsPageDetached())
        return;
    const Ptr<CGameMenuNewGame> self(this);
    // The line first: "start_level" asks the manager for a page, which it
    // refuses while the open page is disabled. The question answers once,
    // so nothing can start a second time before the page goes.
    GetManager().GetServices().application->ExecuteLine(StartLevelLine(kFirstLevel, kHeroDifficulty));
    SetDisabled(true);
    CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
}

void CGameMenuNewGame::Detach()
{
    // The question reports to this page, so it is closed before the base class takes the page
    // apart.
    CloseHeldQuestion(m_question);
    CGameMenu::Detach();
}

// ---- Campaign

CGameMenuNewCampaign::CGameMenuNewCampaign(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_new_campaign"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetBackground(PageBackground(manager, kFrame));
    // The rows run from "start_level 1 0" to "start_level 1 3"; the base page handles them as
    // commands, so this page keeps no pointers to them.
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
        AddCommandItem(manager.GetDifficultyText(difficulty), StartLevelLine(kFirstLevel, difficulty), -1, false, -1);
    AddItem(manager.Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    Open();
}

void CGameMenuNewCampaign::OnValueChanged(const Ptr<CUIControl>& control)
{
    // The base handler runs the chosen row and may give up the page; this reference keeps it valid
    // for the SetDisabled that follows.
    const Ptr<CGameMenuNewCampaign> self(this);
    CGameMenu::OnValueChanged(control);
    SetDisabled(true);
}

// ---- Survival

const CGameMenuNewSurvival::SSurvivalMap CGameMenuNewSurvival::kMaps[4] = {
    {"dlc0_hall_surv", "dlc0_map_hall"},
    {"dlc0_pad_surv", "dlc0_map_pad"},
    {"dlc1_boss_arena_surv", "dlc1_survival_map1"},
    {"dlc1_factory_inside_surv", "dlc1_survival_map2"},
};

CGameMenuNewSurvival::CGameMenuNewSurvival(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_new_survival"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetBackground(PageBackground(manager, kFrame));
    // The first of each pair is the value that the "map" line later takes, the second is the
    // translated text the player sees.
    for (const SSurvivalMap& map : kMaps)
        m_maps.PushBack(TPair<UniString, UniString>(UniString(String(map.map)), manager.Translate(map.labelKey)));
    // Starts on the first map. The table has a fixed four entries, so m_maps[0] exists.
    m_mapBox = Ptr<CUIControlComboBox>(new CUIControlComboBox(m_maps, m_maps[0].first));
    m_mapBox->AddObserver(this);
    AddControlItem(Ptr<CUIItem>(m_mapBox.Get()), -1, false, UniString());
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
    {
        Ptr<CUIControlButton>& button = m_buttons[difficulty];
        button = Ptr<CUIControlButton>(new CUIControlButton(manager.GetDifficultyText(difficulty)));
        button->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::ButtonMenu));
        button->AddObserver(this);
        AddControlItem(Ptr<CUIItem>(button.Get()), -1, false, UniString());
    }
    AddItem(manager.Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    Open();
}

CGameMenuNewSurvival::~CGameMenuNewSurvival()
{
    m_maps.Clear();
    for (Ptr<CUIControlButton>& button : m_buttons)
        button = nullptr;
    m_mapBox = nullptr;
}

// Sorts the sender into three cases: a difficulty button starts the chosen map, the map box
// changes nothing but its own value, and whatever is left goes to the base page. With the first
// map chosen, the third button sets difficulty 2 and runs "map dlc0_hall_surv".
void CGameMenuNewSurvival::OnValueChanged(const Ptr<CUIControl>& control)
{
    const Ptr<CGameMenuNewSurvival> self(this);
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
    {
        if (control.Get() != static_cast<CUIControl*>(m_buttons[difficulty].Get()))
            continue;
        // Disabled first: a second press in the same frame finds the page
        // closed to input and loads nothing more.
        if (IsDisabled())
            return;
        SetDisabled(true);
        // The "map" line holds only the map name, unlike "start_level", so the difficulty has to
        // be set before the line runs.
        SetGameDifficulty(difficulty, true);
        GetManager().GetServices().application->ExecuteLine(String("map ") + m_mapBox->GetValueString());
        CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
        return;
    }
    // Choosing a map must not reach the SetDisabled below, or the player could no longer press a
    // difficulty. The value is read from the box when a button is pressed.
    if (m_mapBox && control.Get() == static_cast<CUIControl*>(m_mapBox.Get()))
        return;
    CGameMenu::OnValueChanged(control);
    SetDisabled(true);
}

// ---- New game plus

CGameMenuNewGamePlus::CGameMenuNewGamePlus(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_continue_game"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetBackground(PageBackground(manager, kFrame));
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
    {
        Ptr<CUIControlButton>& button = m_buttons[difficulty];
        button = Ptr<CUIControlButton>(new CUIControlButton(manager.GetDifficultyText(difficulty)));
        button->AddObserver(this);
        AddControlItem(Ptr<CUIItem>(button.Get()), -1, false, UniString());
    }
    AddItem(manager.Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    Open();
    // The focus is taken one frame later through an event to this page, not during construction.
    // Without an event manager the page opens all the same and this step is left out.
    if (CEventManager* events = manager.GetServices().events)
        events->PostAfterFrames(1, String("refresh_focus"), nullptr, this);
}

CGameMenuNewGamePlus::~CGameMenuNewGamePlus()
{
    for (Ptr<CUIControlButton>& button : m_buttons)
        button = nullptr;
}

bool CGameMenuNewGamePlus::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // On a detached page the event falls through to the base class and no button grabs the focus.
    if (name == String("refresh_focus") && !IsPageDetached())
    {
        if (m_buttons[0])
            m_buttons[0]->GrabFocus();
        return true;
    }
    return CGameMenu::OnEvent(name, parameter, frames, seconds);
}

// The base handler goes first and deals with the back row; the difficulty buttons are then matched
// by pointer. Unlike the hub and the campaign page, this one stays enabled until a save has really
// been loaded.
void CGameMenuNewGamePlus::OnValueChanged(const Ptr<CUIControl>& control)
{
    const Ptr<CGameMenuNewGamePlus> self(this);
    CGameMenu::OnValueChanged(control);
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
    {
        if (control.Get() != static_cast<CUIControl*>(m_buttons[difficulty].Get()))
            continue;
        CGameMenuManager& manager = GetManager();
        manager.SetLoadingVideo(String());
        SetGameDifficulty(difficulty, true);
        // Loads the save noted in the shared menu state, which has to be chosen before this page
        // opens. If the load fails, the loading display is stopped and the page stays open and
        // enabled for another try.
        if (manager.GetServices().saves->LoadSave(manager.GetServices().state->newGamePlusSave))
        {
            SetDisabled(true);
            // The name of the open menu is taken before the stack is cleared, while there is still
            // an open menu to name.
            manager.SetFocusHint(manager.GetOpenMenuName());
            CUIItem::DestroyDeferred(Ptr<CUIItem>(this));
            manager.ClearMenuStack(true, false);
        }
        else
            manager.LoadingStop();
        return;
    }
}
