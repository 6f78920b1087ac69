#pragma once

// The keys of the pages a key opens inside a level (objectives, PDA,
// achievements). While such a page stands alone on the menu stack it
// answers the keys bound to the level's page commands as the level does
// with no page open: the key of its own command closes it again, and the
// key of another page's command ("menu_objectives", "menu_pda",
// "menu_achievements", "ingame_stats") closes it and goes on to the
// bindings, which then run that command as they do in play (the
// statistics' key keeps its release line). Other keys, releases, and a
// page reached from another page are left to the page. Main thread only.

#include "core/String.h"

#include <cstdint>

class CGameMenu;
class CGameMenuManager;

enum class EInLevelPageKey
{
    // Not one of these keys: the page handles it.
    Page,
    // The page's own command: the page closes and the key is spent.
    Close,
    // Another page's command: the page closes and the key goes on.
    PassOn,
};

// pageName: the page's name in the menu stack; command: the command that
// opens it. key, down: as the page's OnKey gets them.
EInLevelPageKey ClassifyInLevelPageKey(CGameMenuManager& manager, const String& pageName, const String& command,
                                       int32_t key, bool down);

// The page's OnKey step: false for a key the page handles itself;
// otherwise the page has gone back (CGameMenu::GoBack) and consumed says
// whether the key is spent.
bool TakeInLevelPageKey(CGameMenu& page, CGameMenuManager& manager, const String& pageName, const String& command,
                        int32_t key, bool down, bool& consumed);
