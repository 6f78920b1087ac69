/*
 * Reads and writes console variables by name, and hands command lines, command files and the reset
 * to the console. The getters and setters go through Find, which remembers its lookups until the
 * registry's generation changes.
 */
#include "program/ConsoleVariablesService.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"

CVar* CConsoleVariablesService::Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const CVarRegistry& registry = CVarRegistry::Global();
    // The cache holds plain pointers, so all of them are dropped once the generation differs,
    // before any is handed out again.
    if (registry.GetGeneration() != m_generation)
    {
        m_found.clear();
        m_generation = registry.GetGeneration();
    }
    const std::string_view text(name);
    if (auto found = m_found.find(text); found != m_found.end())
        return found->second;
    CVar* variable = FindCVar(String(name));
    // A null result is stored too, so an unknown name is searched for once per generation.
    m_found.emplace(std::string(text), variable);
    return variable;
}

int CConsoleVariablesService::GetVarInt(const char* name)
{
    const CVar* variable = Find(name);
    // An unknown or null name reads as 0, which a caller can't tell from a variable holding 0.
    return variable != nullptr ? variable->GetInt() : 0;
}

void CConsoleVariablesService::SetVarInt(const char* name, int value)
{
    if (CVar* variable = Find(name))
        variable->TrySetInt(value);
}

float CConsoleVariablesService::GetVarFloat(const char* name)
{
    const CVar* variable = Find(name);
    return variable != nullptr ? variable->GetFloat() : 0.0f;
}

void CConsoleVariablesService::SetVarFloat(const char* name, float value)
{
    if (CVar* variable = Find(name))
        variable->SetFloat(value);
}

void CConsoleVariablesService::SetVarString(const char* name, const char* value)
{
    if (CVar* variable = Find(name))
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
