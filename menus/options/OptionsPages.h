#pragma once

// The page table's builders of the graphics, audio, game and controls
// options pages: each makes its page (which shows and activates itself).

#include "core/Ptr.h"
#include "core/String.h"

#include <cstdint>

class CGameMenuManager;
class CUIWindow;

Ptr<CUIWindow> BuildOptionsVideoPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildOptionsAudioPage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildOptionsGamePage(CGameMenuManager& manager, const String& name, int32_t argument);
Ptr<CUIWindow> BuildOptionsControlsPage(CGameMenuManager& manager, const String& name, int32_t argument);
