#pragma once

// CGameMenuHints ("hints"): the current area's hint texts, newest (the end
// of the area's table) first, spacers between them, each wrapped into one
// label per line; "[ NO HINTS ]" when the area has none. Read once, when
// the page opens. Main thread only.

#include "menus/GameMenu.h"

class CGameMenuHints : public CGameMenu
{
public:
    explicit CGameMenuHints(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuHints"; }
};
