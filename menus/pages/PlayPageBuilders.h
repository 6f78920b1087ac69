#pragma once

// The page-table builders of the pages that start, pause and resume play:
// each builds its page for the name (which the manager has matched to the
// row) and hands out its window.

#include "menus/GameMenuPages.h"

Ptr<CUIWindow> BuildInGameMenu(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildOptionsMenu(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildNewGameMenu(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildNewCampaignMenu(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildNewSurvivalMenu(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildNewGamePlusMenu(CGameMenuManager& manager, const String& name, int32_t argument);
// "load_game" lists the ordinary saves, "load_game_plus" the final ones.
Ptr<CUIWindow> BuildLoadMenu(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildLevelSelectMenu(CGameMenuManager& manager, const String& name, int32_t argument);
