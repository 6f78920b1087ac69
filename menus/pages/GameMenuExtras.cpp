/*
 * Fills a menu page from a small table of caption and target names, then opens it as the last step
 * of construction, so the builder function only has to hand the new page back.
 */
#include "menus/pages/GameMenuExtras.h"

#include "console/definitions/GameVars.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"

CGameMenuExtras::CGameMenuExtras(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_extras"), SEPARATOR_NONE)
{
    SetBackground(String("hud\\menu_window_1x1_big") + manager.GetWindowAnimatixSuffix());
    struct SRow
    {
        const char* caption;
        const char* target;
    };
    static const SRow kRows[] = {{"UI_menu_mods", "mods"},
                                 {"UI_menu_artbook", "artbook"},
                                 {"UI_menu_movies", "movies"},
                                 {"UI_menu_credits", "credits"},
                                 {"UI_menu_back", "__back"}};
    const bool mods = g_mods_enabled.GetInt() != 0;
    // The row to leave out is recognised by its caption pointer, not its text, so the mods row has
    // to stay first in the table.
    for (const SRow& row : kRows)
        if (mods || row.caption != kRows[0].caption)
            AddItem(manager.Translate(row.caption), String(row.target), -1, false, -1, String());
    Open();
}

Ptr<CUIWindow> BuildGameMenuExtras(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuExtras(manager));
}
