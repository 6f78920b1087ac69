/*
 * Fetches the user object from the script root table anew for each query and converts what the
 * named function returns.
 */
#include "menus/GameStateQueries.h"

#include "script/ScriptCall.h"

CScriptObject CallWorldUser(const char* function)
{
    const CScriptObject user = CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_User");
    CScriptObject result;
    // With no user, the default-constructed result is returned uncalled.
    if (user.IsNull())
        return result;
    CScriptCall call;
    CScriptCall::Begin(user, call, function).GetResult(result);
    return result;
}

int32_t QueryPlaythroughDifficulty()
{
    return int32_t(CallWorldUser("GetPlaythroughDifficulty").ToInteger());
}

bool IsSurvivalGame()
{
    return !CallWorldUser("GetSurvivalController").IsNull();
}
