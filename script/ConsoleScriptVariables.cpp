/*
 * Looks up console variables by name for the script host, which either reads their text or has
 * later changes passed on to CScriptSystem::OnCVarChanged; an unknown name returns false and
 * leaves value untouched.
 */
#include "script/ConsoleScriptVariables.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"

namespace
{
void OnVariableChanged(String name, CVar*) { CScriptSystem::OnCVarChanged(name); }
}

bool CConsoleScriptVariables::GetText(const char* name, String& value)
{
    const CVar* variable = FindCVar(String(name));
    if (!variable)
        return false;
    value = variable->GetString();
    return true;
}

bool CConsoleScriptVariables::AddChangeCallback(const char* name)
{
    CVar* variable = FindCVar(String(name));
    if (!variable)
        return false;
    variable->AddChangeCallback(&OnVariableChanged);
    return true;
}
