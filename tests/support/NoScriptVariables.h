#pragma once
// The console variables of a script system that runs without a console:
// it knows no variable, so scripts read none and watch none.

#include "core/String.h"
#include "script/ScriptSystem.h"

class CNoScriptVariables final : public IScriptVariables
{
public:
    bool GetText(const char*, String&) override { return false; }
    bool AddChangeCallback(const char*) override { return false; }
};
