#pragma once

// The page table's builders of the front end's own pages ("main",
// "profile", "extras", "mods", "cheats", "movies",
// "credits", "artbook"): each builds its page,
// which opens itself.

#include "core/Ptr.h"
#include "core/String.h"

#include <cstdint>

class CGameMenuManager;
class CUIWindow;

Ptr<CUIWindow> BuildGameMenuMain(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuProfile(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuExtras(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuMods(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuCheats(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuMovies(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuCredits(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildGameMenuArtbook(CGameMenuManager& manager, const String& name, int32_t argument);
