#pragma once

// CGameMenuOptions ("options"): the options hub, one row per options page
// and one back. The base page does the rest: a row opens its page and the
// hub goes. Main thread only.

#include "menus/GameMenu.h"

class CGameMenuOptions : public CGameMenu
{
public:
    explicit CGameMenuOptions(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuOptions"; }
};
