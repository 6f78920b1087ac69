/*
 * Fills the gaps in a services record so that callers can use its interface members without null
 * checks. The work is done on a copy, so the record it is called on keeps its nulls.
 */
#include "menus/GameMenuServices.h"

#include "menus/GameMenuState.h"
#include "menus/HudServices.h"
#include "menus/ExtrasServices.h"
#include "menus/InLevelServices.h"
#include "menus/LoadingServices.h"
#include "save/UsersGeneric.h"
#include "menus/options/OptionsPageHost.h"

SGameMenuServices SGameMenuServices::Resolved() const
{
    // These objects are built once, on the first call, and shared by every later one, so the
    // returned pointers stay valid after the record is gone.
    static IGameMenuApplication application;
    static IGameMenuInput input;
    static IGameMenuSaves saves;
    static IGameMenuUsers users;
    static IGameMenuVideo video;
    static IGameMenuLoading loading;
    static IGameMenuLoadHost loadHost;
    static IGameMenuHudHost hud;
    static CGameMenuState state;
    static CUsersGeneric localUsers;
    static IGameMenuInLevel inLevel;
    static IGameMenuExtras extras;
    static IGameMenuOptionsHost options;
    SGameMenuServices out = *this;
    if (!out.application)
        out.application = &application;
    if (!out.input)
        out.input = &input;
    if (!out.saves)
        out.saves = &saves;
    if (!out.users)
        out.users = &users;
    if (!out.video)
        out.video = &video;
    if (!out.loading)
        out.loading = &loading;
    if (!out.loadHost)
        out.loadHost = &loadHost;
    if (!out.hud)
        out.hud = &hud;
    // This default holds data: two records resolved without a state share one newGamePlusSave.
    if (!out.state)
        out.state = &state;
    if (!out.userService)
        out.userService = &localUsers;
    if (!out.inLevel)
        out.inLevel = &inLevel;
    if (!out.extras)
        out.extras = &extras;
    if (!out.options)
        out.options = &options;
    return out;
}
