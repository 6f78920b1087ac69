#pragma once

// The builders of the pages met inside a level, for the page table
// (GameMenuPages.h): each makes its page for the name and argument.

#include "core/Ptr.h"
#include "core/String.h"

#include <cstdint>

class CGameMenuManager;
class CUIWindow;

Ptr<CUIWindow> BuildLevelCompletedPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildDeathPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildObjectivesPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildHintsPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildPdaPage(CGameMenuManager& manager, const String& name, int32_t argument);
