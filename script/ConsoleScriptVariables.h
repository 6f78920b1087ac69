#pragma once

// The script host's view of the program's console variables: values by
// name from the global variable registry, and CScriptSystem::OnCVarChanged
// attached as a variable's change callback (once per variable).

#include "script/ScriptSystem.h"

class CConsoleScriptVariables : public IScriptVariables
{
public:
    bool GetText(const char* name, String& value) override;
    bool AddChangeCallback(const char* name) override;
};
