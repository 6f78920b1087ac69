#pragma once

// CGameMenuDeath: the page after the player died ("death"): resume the last
// save, restart the level, load a game, return to the main menu, quit. The
// rows that need a save are disabled without one; Escape does not leave the
// page. Main thread only.

#include "menus/GameMenu.h"

class CGameMenuDeath : public CGameMenu
{
public:
    explicit CGameMenuDeath(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuDeath"; }
};
