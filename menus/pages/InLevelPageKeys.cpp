#include "menus/pages/InLevelPageKeys.h"

#include "console/CommandNames.h"
#include "menus/GameMenu.h"
#include "menus/GameMenuManager.h"

namespace
{
// The commands of the pages a level opens by a key.
constexpr ESystemCommandName kPageCommands[] = {ESystemCommandName::menu_objectives, ESystemCommandName::menu_pda,
                                                ESystemCommandName::menu_achievements,
                                                ESystemCommandName::ingame_stats};
} // namespace

EInLevelPageKey ClassifyInLevelPageKey(CGameMenuManager& manager, const String& pageName, const String& command,
                                       int32_t key, bool down)
{
    if (!down || manager.GetMenuStackSize() != 1 || manager.GetTopMenu() != pageName)
        return EInLevelPageKey::Page;
    // The line as the bindings would run it: a bound line with arguments or
    // several commands is no page's key.
    const String line = manager.GetServices().input->GetPressLine(key).Trim();
    if (line.IsEmpty())
        return EInLevelPageKey::Page;
    if (line == command)
        return EInLevelPageKey::Close;
    for (ESystemCommandName name : kPageCommands)
        if (line == SystemCommandNames.Of(name))
            return EInLevelPageKey::PassOn;
    return EInLevelPageKey::Page;
}

bool TakeInLevelPageKey(CGameMenu& page, CGameMenuManager& manager, const String& pageName, const String& command,
                        int32_t key, bool down, bool& consumed)
{
    const EInLevelPageKey kind = ClassifyInLevelPageKey(manager, pageName, command, key, down);
    if (kind == EInLevelPageKey::Page)
        return false;
    // Gone back first: the command that follows finds no page open and
    // opens its own as from the level.
    page.GoBack();
    consumed = kind == EInLevelPageKey::Close;
    return true;
}
