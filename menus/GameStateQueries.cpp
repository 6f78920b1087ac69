#include "menus/GameStateQueries.h"

#include "script/ScriptCall.h"

namespace
{
// The result of q_World.qm_User.<function>(); null on any missing link.
CScriptObject CallUser(const char* function)
{
    const CScriptObject user = CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_User");
    CScriptObject result;
    if (user.IsNull())
        return result;
    CScriptCall call;
    CScriptCall::Begin(user, call, function).GetResult(result);
    return result;
}
} // namespace

int32_t QueryPlaythroughDifficulty()
{
    return int32_t(CallUser("GetPlaythroughDifficulty").ToInteger());
}

bool IsSurvivalGame()
{
    return !CallUser("GetSurvivalController").IsNull();
}
