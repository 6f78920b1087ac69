/*
 * Fills a menu from a table that pairs each row's text key with the name of the page it leads to,
 * disables the rows that lack a save and opens itself, all within the constructor, so the builder
 * only has to create it.
 */
#include "menus/pages/DeathPage.h"

#include "menus/GameMenuManager.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/InLevelServices.h"


CGameMenuDeath::CGameMenuDeath(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_death"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetFrameBackground("hud\\menu_window_1x1_big");
    const SGameMenuServices& services = manager.GetServices();
    // The two rows ask different services, so one can be disabled while the other is not.
    const bool noSave = !services.saves->HasSaves();
    const bool noSaveToLoad = services.inLevel->GetSaveCount() == 0;
    struct SRow
    {
        const char* key;
        const char* page;
        bool disabled;
    };
    const SRow rows[] = {
        {"UI_menu_resume_last", "resume_game", noSave},
        {"UI_menu_restart_level", "restart_level", false},
        {"UI_menu_load_game", "load_game", noSaveToLoad},
        {"UI_menu_return_to_menu", "return_to_main", false},
        {"UI_menu_exit", "exit", false},
    };
    for (const SRow& row : rows)
    {
        // Disabling needs the id that AddItem returns, so it can only follow the insertion.
        const int32_t id = AddItem(manager.Translate(row.key), String(row.page), -1, false, -1, String());
        if (row.disabled)
            SetItemDisabled(id, true);
    }
    // Comes last, once all rows and their disabled states are in place.
    Open();
}

Ptr<CUIWindow> BuildDeathPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuDeath(manager));
}
