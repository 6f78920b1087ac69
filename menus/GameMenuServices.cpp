#include "menus/GameMenuServices.h"

#include "menus/LoadingServices.h"
#include "save/UsersGeneric.h"

SGameMenuServices SGameMenuServices::Resolved() const
{
    static IGameMenuApplication application;
    static IGameMenuInput input;
    static IGameMenuSaves saves;
    static IGameMenuUsers users;
    static IGameMenuVideo video;
    static IGameMenuLoading loading;
    static IGameMenuLoadHost loadHost;
    static CUsersGeneric userService;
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
    if (!out.userService)
        out.userService = &userService;
    if (!out.loadHost)
        out.loadHost = &loadHost;
    return out;
}
