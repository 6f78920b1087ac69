#pragma once

#include "script/ScriptObject.h"

// Whether a script value is a number (integer or float). Entity settings
// read from script tables take only numbers; their readers treat a value of
// any other kind as missing.
inline bool IsScriptNumber(const CScriptObject& value)
{
    return value.GetRawType() == OT_INTEGER || value.GetRawType() == OT_FLOAT;
}
