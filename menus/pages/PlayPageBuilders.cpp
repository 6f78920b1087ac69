/*
 * Connects page names to page classes: each builder has the signature the page table expects and
 * passes the manager to MakePlayPage, which creates the page and returns it as a window. The
 * integer argument is ignored throughout, and only the load builder looks at the name.
 */
#include "menus/pages/PlayPageBuilders.h"

#include "menus/pages/GameMenuInGame.h"
#include "menus/pages/GameMenuLevelSelect.h"
#include "menus/pages/GameMenuLoad.h"
#include "menus/pages/GameMenuNewGame.h"
#include "menus/pages/GameMenuOptions.h"

namespace
{
// Extra arguments are copied and follow the manager into the page's constructor. The first Ptr
// holds the new page until the returned one has taken hold of it.
template <class TPage, class... TArgs>
Ptr<CUIWindow> MakePlayPage(CGameMenuManager& manager, TArgs... args)
{
    const Ptr<TPage> page(new TPage(manager, args...));
    return Ptr<CUIWindow>(page.Get());
}
} // namespace

Ptr<CUIWindow> BuildInGameMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuInGame>(manager);
}

Ptr<CUIWindow> BuildOptionsMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuOptions>(manager);
}

Ptr<CUIWindow> BuildNewGameMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuNewGame>(manager);
}

Ptr<CUIWindow> BuildNewCampaignMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuNewCampaign>(manager);
}

Ptr<CUIWindow> BuildNewSurvivalMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuNewSurvival>(manager);
}

Ptr<CUIWindow> BuildNewGamePlusMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuNewGamePlus>(manager);
}

Ptr<CUIWindow> BuildLoadMenu(CGameMenuManager& manager, const String& name, int32_t)
{
    // One class serves both load pages: the flag is true for the LoadGamePlus name and false for
    // any other.
    return MakePlayPage<CGameMenuLoad>(manager, IsGameMenuPage(name, EGameMenuPage::LoadGamePlus));
}

Ptr<CUIWindow> BuildLevelSelectMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return MakePlayPage<CGameMenuLevelSelect>(manager);
}
