#pragma once

// CGameMenuExtras, the page "extras": menu rows leading to the mods page
// (only while g_mods_enabled is set when the page is built), the artbook,
// the movies page, the credits, and back. A chosen row asks for its page
// and the page closes, as every menu page does. Main thread only.

#include "menus/GameMenu.h"

class CGameMenuExtras : public CGameMenu
{
public:
    // Builds and opens the page.
    explicit CGameMenuExtras(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuExtras"; }
};
