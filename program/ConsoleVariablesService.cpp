#include "program/ConsoleVariablesService.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"

int CConsoleVariablesService::GetVarInt(const char* name)
{
    const CVar* variable = FindCVar(String(name));
    return variable != nullptr ? variable->GetInt() : 0;
}

void CConsoleVariablesService::SetVarInt(const char* name, int value)
{
    if (CVar* variable = FindCVar(String(name)))
        variable->TrySetInt(value);
}

float CConsoleVariablesService::GetVarFloat(const char* name)
{
    const CVar* variable = FindCVar(String(name));
    return variable != nullptr ? variable->GetFloat() : 0.0f;
}

void CConsoleVariablesService::SetVarFloat(const char* name, float value)
{
    if (CVar* variable = FindCVar(String(name)))
        variable->SetFloat(value);
}

void CConsoleVariablesService::SetVarString(const char* name, const char* value)
{
    if (CVar* variable = FindCVar(String(name)))
        variable->SetString(String(value));
}

void CConsoleVariablesService::ExecuteLine(const char* line)
{
    CCommands::Global().ExecuteLine(String(line), COMMAND_EXECUTE);
}

void CConsoleVariablesService::ExecFile(const char* name)
{
    CCommands::Global().ExecFile(String(name));
}

void CConsoleVariablesService::ResetToDefaults()
{
    ResetCVarsToDefaults();
}
