/*
 * Puts the options pages' questions to the scripts as calls by function name and converts the
 * script value that comes back, which is null when there is no world object to ask.
 */
#include "menus/options/OptionsWorldQueries.h"

#include "menus/GameStateQueries.h"
#include "script/ScriptCall.h"

namespace
{

// The argument is a pointer so that null can mean a call without arguments, while a difficulty of
// 0 is still pushed.
CScriptObject CallWorld(const char* function, const int32_t* argument)
{
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    CScriptObject result;
    if (world.IsNull())
        return result;
    CScriptCall call;
    CScriptCall::Begin(world, call, function);
    if (argument != nullptr)
        call.PushInt(*argument);
    call.GetResult(result);
    return result;
}

} // namespace

bool IsLevelLoaded()
{
    return !CallWorld("GetArea", nullptr).IsNull();
}

int32_t QueryWorldDifficulty()
{
    return int32_t(CallWorld("GetDifficulty", nullptr).ToInteger());
}

void SetWorldDifficulty(int32_t difficulty)
{
    CallWorld("SetDifficulty", &difficulty);
}

bool IsKatanaEnabled()
{
    return CallWorldUser("IsKatanaEnabled").ToBool();
}
