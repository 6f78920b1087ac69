/*
 * Fills the gaps in a service record with neutral defaults and starts the default saving thread.
 * The defaults are function statics, shared by every resolved record, so their pointers stay valid
 * after Resolved returns.
 */
#include "save/SaveServices.h"

#include "save/UsersGeneric.h"

SSaveServices SSaveServices::Resolved() const
{
    static ISaveConsole s_console;
    static ISaveInput s_input;
    static ISaveApplication s_application;
    static ISaveScripts s_scripts;
    static ISaveGame s_game;
    static CUsersGeneric s_users;
    // Works on a copy, so the caller's record keeps its nulls.
    SSaveServices resolved = *this;
    if (resolved.console == nullptr)
        resolved.console = &s_console;
    if (resolved.input == nullptr)
        resolved.input = &s_input;
    if (resolved.application == nullptr)
        resolved.application = &s_application;
    if (resolved.scripts == nullptr)
        resolved.scripts = &s_scripts;
    if (resolved.game == nullptr)
        resolved.game = &s_game;
    if (resolved.users == nullptr)
        resolved.users = &s_users;
    return resolved;
}

bool ISaveGame::StartThread(QNSys::Handle* handle, uint32_t* threadId, QNSys::ThreadEntry entry, void* argument)
{
    SThreadConfig config;
    config.idealProcessor = -1;
    config.priorityLevel = 2;
    // The result goes back unchanged, so a failed creation reaches the caller.
    return QNSys::CreateThread(handle, threadId, entry, argument, "Saving", config);
}
