// CVar: the console variables as script objects.
#include "script/api/ScriptApiCVar.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "script/ScriptSystem.h"

namespace ScriptApiNatives
{
// A null name is answered before a String is built from it.
CVar* CVarGetVar(const char* name) { return name != nullptr ? FindCVar(String(name)) : nullptr; }

void CVarListenToCVar(const char* name, CScriptObject closure)
{
    if (CScriptSystem* scripts = CScriptSystem::GetCurrent(); scripts != nullptr && name != nullptr)
        scripts->ListenToCVar(name, closure);
}

CScriptObject CVarGetPChar(CVar* variable)
{
    // The text pointer is used within this one expression, so a string returned by value would
    // still be alive.
    return CScriptObject::CreateString(variable->GetString().GetText());
}

// Null text sets the variable to the empty string.
void CVarSetString(CVar* variable, const char* text) { variable->SetString(String(text != nullptr ? text : "")); }
}
