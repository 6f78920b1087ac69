#pragma once

// What the front end's pages read of the scripts beyond the page stack: the
// values of a script table or array in its iteration order, values as text,
// and calls on the world's user object and its profile object. A missing
// object or function, or a failed call, reads as null. Main thread (the
// script thread).

#include "core/DynArray.h"
#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>

// The values of a table or array in the VM's iteration order; none for
// anything else.
TDynArray<CScriptObject> GetScriptValues(const CScriptObject& container);
// A string's characters, else the VM's conversion to text.
String GetScriptText(const CScriptObject& value);
// The root table's "q_levels".
CScriptObject GetScriptLevels();
// q_World.qm_User.qm_Profile.<function>(), and with one integer argument.
CScriptObject CallWorldProfile(const char* function);
CScriptObject CallWorldProfile(const char* function, int64_t argument);
// q_World.qm_User.<function>(argument).
CScriptObject CallWorldUserWith(const char* function, int64_t argument);
