#pragma once

// CVar: the console variables as script objects.

#include "script/ScriptObject.h"

class CVar;

namespace ScriptApiNatives
{
// The variable of that name; null (an instance around nothing) for none.
CVar* CVarGetVar(const char* name);
// The closure is called whenever the variable changes.
void CVarListenToCVar(const char* name, CScriptObject closure);
CScriptObject CVarGetPChar(CVar* variable);
void CVarSetString(CVar* variable, const char* text);
}
