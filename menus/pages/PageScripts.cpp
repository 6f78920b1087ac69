/*
 * Gives menu pages short ways into the script VM. The world's user and profile objects are looked
 * up from the root table on every call and never kept here, so a replaced object is picked up by
 * the next call. All calls on them go through Call.
 */
#include "menus/pages/PageScripts.h"

#include "script/ScriptCall.h"
#include "script/ScriptTableIterator.h"

namespace
{
CScriptObject User() { return CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_User"); }

// A null argument pointer means the function is called without arguments. A null object or an
// absent function returns the default result before any call is begun.
CScriptObject Call(const CScriptObject& object, const char* function, const int64_t* argument)
{
    CScriptObject result;
    if (object.IsNull() || !object.Exists(function))
        return result;
    CScriptCall call;
    CScriptCall::Begin(object, call, function);
    if (argument != nullptr)
        call.PushInt(*argument);
    call.GetResult(result);
    return result;
}
} // namespace

TDynArray<CScriptObject> GetScriptValues(const CScriptObject& container)
{
    TDynArray<CScriptObject> values;
    if (!container.IsTable() && !container.IsArray())
        return values;
    CScriptTableIterator it;
    it.Begin(container);
    // The values are collected first, so callers can run scripts while walking them without an
    // open iterator.
    while (it.Next())
        values.PushBack(it.value);
    it.End();
    return values;
}

String GetScriptText(const CScriptObject& value)
{
    if (const char* text = value.ToString())
        return String(text);
    return value.ToStringConverted();
}

CScriptObject GetScriptLevels() { return CScriptObject::GetRootTable().GetValue("q_levels"); }

CScriptObject CallWorldProfile(const char* function) { return Call(User().GetValue("qm_Profile"), function, nullptr); }

CScriptObject CallWorldProfile(const char* function, int64_t argument)
{
    return Call(User().GetValue("qm_Profile"), function, &argument);
}

CScriptObject CallWorldUserWith(const char* function, int64_t argument) { return Call(User(), function, &argument); }
