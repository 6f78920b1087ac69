/*
 * Copies script arrays of a fixed length into floats, refusing any other length or element type.
 */
#include "program/LevelValues.h"

#include "script/ScriptObject.h"

bool ReadLevelNumbers(const CScriptObject& array, float* out, int64_t n)
{
    if (!array.IsArray() || array.GetSize() != n)
        return false;
    for (int64_t i = 0; i < n; ++i)
    {
        const CScriptObject value = array.GetValue(CScriptKey(i));
        // Strings are refused, not converted.
        if (value.GetRawType() != OT_INTEGER && value.GetRawType() != OT_FLOAT)
            return false;
        out[i] = value.ToFloat();
    }
    return true;
}

bool ReadLevelVec3(const CScriptObject& array, Vec3& out)
{
    // Read into a local first, so out stays untouched on failure.
    float v[3];
    if (!ReadLevelNumbers(array, v, 3))
        return false;
    out = Vec3(v[0], v[1], v[2]);
    return true;
}
