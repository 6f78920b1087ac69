/*
 * Builds the pause page once and afterwards changes only its load row. The save entry is a button
 * of its own that the page observes, while the other entries are plain rows carrying the name of
 * the page they lead to. A press on the button comes back through OnValueChanged and starts the
 * script save; the refresh event comes back through OnEvent and sets the load row again. The
 * subscriptions made at the end of construction are taken back in Detach.
 */
#include "menus/pages/GameMenuInGame.h"

#include "app/EventManager.h"
#include "console/definitions/DebugVars.h"
#include "menus/GameMenuManager.h"
#include "menus/GameStateQueries.h"
#include "menus/MenuEvents.h"
#include "menus/pages/HeroDifficulty.h"
#include "menus/pages/PlayPageSupport.h"
#include "ui/controls/UIControlButton.h"

namespace
{
struct SPauseRow
{
    const char* text;
    const char* page;
};

// After the save button; the cheats row goes between options and return.
constexpr SPauseRow kLoadRow = {"UI_menu_load_game", "load_game"};
constexpr SPauseRow kBeforeCheats[] = {{"UI_menu_restart_level", "restart_level"}, {"UI_menu_options", "options"}};
constexpr SPauseRow kAfterCheats[] = {{"UI_menu_return_to_menu", "return_to_main"},
                                      {"UI_menu_back_to_game", "back_to_game"}};
} // namespace

bool CGameMenuInGame::IsQuickSaveOffered(CGameMenuManager& manager)
{
    const SGameMenuServices& services = manager.GetServices();
    if (services.application->GetState() != IGameMenuApplication::kStateRunning)
        return false;
    if (manager.GetLoadingState() != 0 || manager.IsSurvivalGame() || manager.IsBenchmark())
        return false;
    // Hero difficulty itself is already refused, as is anything above it.
    if (manager.QueryPlaythroughDifficulty() >= kHeroDifficulty)
        return false;
    return CallWorld("IsQuickSavePossible").ToBool();
}

CGameMenuInGame::CGameMenuInGame(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_in_game"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetBackground(PageBackground(manager, "hud\\menu_window_1x1_big"));
    const bool quickSave = IsQuickSaveOffered(manager);
    m_saveButton = Ptr<CUIControlButton>(new CUIControlButton(manager.Translate("UI_menu_save_game")));
    m_saveButton->AddObserver(this);
    m_saveButton->SetDisabled(!quickSave);
    AddControlItem(Ptr<CUIItem>(m_saveButton.Get()), -1, false, UniString());

    const auto addRow = [&](const SPauseRow& row) {
        return AddItem(manager.Translate(row.text), String(row.page), -1, false, -1, String());
    };
    // The index is kept because RefreshLoadRow finds the row by it, so it must be set before the
    // first refresh.
    m_loadRow = addRow(kLoadRow);
    RefreshLoadRow();
    for (const SPauseRow& row : kBeforeCheats)
        addRow(row);
    if (d_enable_cheats_menu.GetInt() != 0)
        AddItem(UniString(u"CHEATS"), String("cheats"), -1, false, -1, String());
    for (const SPauseRow& row : kAfterCheats)
        addRow(row);
    Open();
    // Without an event manager the page still works, but the load row keeps the state it got
    // above.
    if (CEventManager* events = manager.GetServices().events)
    {
        events->Subscribe(menu_events::UserChanged(), this);
        events->Subscribe(menu_events::RefreshResumeLoad(), this);
    }
}

void CGameMenuInGame::RefreshLoadRow()
{
    SetItemDisabled(m_loadRow, GetManager().GetServices().saves->GetSaveCount(false) == 0);
}

CGameMenuInGame::~CGameMenuInGame() { m_saveButton = nullptr; }

void CGameMenuInGame::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Holds a reference to the page for the whole call, so it outlives the base handling and the
    // script call even if one of them releases it.
    const Ptr<CGameMenuInGame> self(this);
    CGameMenu::OnValueChanged(control);
    if (m_saveButton && control.Get() == static_cast<CUIControl*>(m_saveButton.Get()))
        CallWorldUser("SaveGameFromMenu");
}

bool CGameMenuInGame::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // The base page sees the event first, and the row is touched only if the base left it
    // unhandled and the page is still attached.
    if (!CGameMenu::OnEvent(name, parameter, frames, seconds) && name == menu_events::RefreshResumeLoad() &&
        !IsPageDetached())
        RefreshLoadRow();
    return true;
}

void CGameMenuInGame::Detach()
{
    CGameMenu::Detach();
    if (CEventManager* events = GetManager().GetServices().events)
    {
        events->Unsubscribe(menu_events::UserChanged(), this);
        events->Unsubscribe(menu_events::RefreshResumeLoad(), this);
    }
}
