#include "menus/pages/PlayPageBuilders.h"

#include "menus/pages/GameMenuInGame.h"
#include "menus/pages/GameMenuLevelSelect.h"
#include "menus/pages/GameMenuLoad.h"
#include "menus/pages/GameMenuNewGame.h"
#include "menus/pages/GameMenuOptions.h"

namespace
{
template <class TPage, class... TArgs>
Ptr<CUIWindow> Build(CGameMenuManager& manager, TArgs... args)
{
    const Ptr<TPage> page(new TPage(manager, args...));
    return Ptr<CUIWindow>(page.Get());
}
} // namespace

Ptr<CUIWindow> BuildInGameMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuInGame>(manager);
}

Ptr<CUIWindow> BuildOptionsMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuOptions>(manager);
}

Ptr<CUIWindow> BuildNewGameMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuNewGame>(manager);
}

Ptr<CUIWindow> BuildNewCampaignMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuNewCampaign>(manager);
}

Ptr<CUIWindow> BuildNewSurvivalMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuNewSurvival>(manager);
}

Ptr<CUIWindow> BuildNewGamePlusMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuNewGamePlus>(manager);
}

Ptr<CUIWindow> BuildLoadMenu(CGameMenuManager& manager, const String& name, int32_t)
{
    return Build<CGameMenuLoad>(manager, IsGameMenuPage(name, EGameMenuPage::LoadGamePlus));
}

Ptr<CUIWindow> BuildLevelSelectMenu(CGameMenuManager& manager, const String&, int32_t)
{
    return Build<CGameMenuLevelSelect>(manager);
}
