/*
 * Fills the options hub from a constant table: each row's text key is translated into the caption,
 * and its page string goes to the base page as the item's action.
 */
#include "menus/pages/GameMenuOptions.h"

#include "menus/GameMenuManager.h"
#include "menus/pages/PlayPageSupport.h"

namespace
{
struct SHubRow
{
    const char* text;
    const char* page;
};

// Back has to stay last, because the page sets its separator before the last item.
constexpr SHubRow kHubRows[] = {
    {"UI_menu_options_game", "options/game"},
    {"UI_menu_options_video", "options/video"},
    {"UI_menu_options_audio", "options/audio"},
    {"UI_menu_options_controls", "options/controls"},
    {"UI_menu_back", "__back"},
};
} // namespace

CGameMenuOptions::CGameMenuOptions(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_options"), SEPARATOR_GAP_BEFORE_LAST)
{
    SetBackground(PageBackground(manager, "hud\\menu_window_1x1_big"));
    for (const SHubRow& row : kHubRows)
        AddItem(manager.Translate(row.text), String(row.page), -1, false, -1, String());
    Open();
}
