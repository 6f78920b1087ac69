#pragma once

// CGameMenuCheats, the developer page "cheats": one list of console command
// lines under plain English titles (the debug scripts while a level is
// loaded, the safe-region display, one level load per level of the scripts'
// level list and the test level) and a back row. Enter, Space, a double
// click or the pad's A button on the list runs the selected line; the page
// stays. Level names come from the scripts: each is quoted as one word of
// the command language, so a name holding ";" or a quote stays the one
// argument of "map". Main thread only.

#include "core/DynArray.h"
#include "menus/pages/GameMenuListPage.h"

class CGameMenuCheats : public CGameMenuListPage
{
public:
    // Builds and opens the page.
    explicit CGameMenuCheats(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuCheats"; }

    // The entries, {command line, title}, as the page builds them: levelLoaded
    // adds the four gameplay entries; levels are the script list's values.
    static TDynArray<TPair<String, String>> MakeEntries(bool levelLoaded, const TDynArray<String>& levels);

protected:
    // Runs the line; nothing for an empty one.
    void OnChoose(const String& line) override;
};
