#pragma once

// CGameMenuState: what the menu pages hand one another across pages that
// never exist at the same time, kept for the whole run. The program makes
// one beside the menu manager; tests make a fresh one each. Main thread.

#include "core/String.h"

class CGameMenuState
{
public:
    // The final save picked on the load page in its new-game-plus mode; the
    // new game plus page loads it once a difficulty is chosen. Empty until
    // one is picked.
    String newGamePlusSave;
};
