/*
 * Gives the menu's page table four builders of one signature, each constructing its concrete
 * options page through a shared template and returning it as a plain window pointer. The second
 * and third parameters are unnamed because they have no influence on the page that is made.
 */
#include "menus/options/OptionsPages.h"

#include "menus/options/GameMenuOptionsAudio.h"
#include "menus/options/GameMenuOptionsControls.h"
#include "menus/options/GameMenuOptionsGame.h"
#include "menus/options/GameMenuOptionsGraphics.h"

namespace
{
template <class TPage>
Ptr<CUIWindow> MakeOptionsPage(CGameMenuManager& manager)
{
    return Ptr<CUIWindow>(new TPage(manager));
}

} // namespace

Ptr<CUIWindow> BuildOptionsVideoPage(CGameMenuManager& manager, const String&, int32_t)
{
    return MakeOptionsPage<CGameMenuOptionsGraphics>(manager);
}

Ptr<CUIWindow> BuildOptionsAudioPage(CGameMenuManager& manager, const String&, int32_t)
{
    return MakeOptionsPage<CGameMenuOptionsAudio>(manager);
}

Ptr<CUIWindow> BuildOptionsGamePage(CGameMenuManager& manager, const String&, int32_t)
{
    return MakeOptionsPage<CGameMenuOptionsGame>(manager);
}

Ptr<CUIWindow> BuildOptionsControlsPage(CGameMenuManager& manager, const String&, int32_t)
{
    return MakeOptionsPage<CGameMenuOptionsControls>(manager);
}
