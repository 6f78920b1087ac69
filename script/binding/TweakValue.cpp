/*
 * Holds one tunable int, float or vector in a union and passes window changes on to a script
 * closure. The constructors with a range delegate to the plain ones and then add the limits.
 * SetFromWindow stores and notifies, while Set replaces value, kind and callback without a call.
 */
#include "script/binding/TweakValue.h"

#include "script/ScriptCall.h"

STweakValue::STweakValue(const char* name_, const CScriptObject& callback_, int32_t v)
    : name(name_), kind(KIND_INT), callback(callback_)
{
    value.i[0] = v;
}

STweakValue::STweakValue(const char* name_, const CScriptObject& callback_, float v)
    : name(name_), kind(KIND_FLOAT), callback(callback_)
{
    value.f[0] = v;
}

STweakValue::STweakValue(const char* name_, const CScriptObject& callback_, const Vec3& v)
    : name(name_), kind(KIND_VECTOR), callback(callback_)
{
    value.f[0] = v.x;
    value.f[1] = v.y;
    value.f[2] = v.z;
}

STweakValue::STweakValue(const char* name_, const CScriptObject& callback_, float v, float lo, float hi)
    : STweakValue(name_, callback_, v)
{
    hasRange = true;
    minimum.f = lo;
    maximum.f = hi;
}

STweakValue::STweakValue(const char* name_, const CScriptObject& callback_, int32_t v, int32_t lo, int32_t hi)
    : STweakValue(name_, callback_, v)
{
    hasRange = true;
    minimum.i = lo;
    maximum.i = hi;
}

STweakValue::STweakValue(const char* name_, const CScriptObject& callback_, const Vec3& v, float lo, float hi)
    : STweakValue(name_, callback_, v)
{
    hasRange = true;
    // One pair of floats is kept for the whole vector, not one for each component.
    minimum.f = lo;
    maximum.f = hi;
}

Vec3 STweakValue::GetVector() const
{
    // Reads the union as floats, so the result has meaning only while kind is KIND_VECTOR.
    Vec3 v;
    v.x = value.f[0];
    v.y = value.f[1];
    v.z = value.f[2];
    return v;
}

void STweakValue::SetFromWindow(int32_t v)
{
    // Stored before the call, so the value stays even if the callback fails. The kind is not
    // touched here, so callers must pick the overload that matches it.
    value.i[0] = v;
    CScriptCall call;
    CScriptCall::BeginRootCall(callback, call).PushInt(v);
}

void STweakValue::SetFromWindow(float v)
{
    value.f[0] = v;
    CScriptCall call;
    CScriptCall::BeginRootCall(callback, call).PushFloat(v);
}

void STweakValue::SetFromWindow(const Vec3& v)
{
    value.f[0] = v.x;
    value.f[1] = v.y;
    value.f[2] = v.z;
    CScriptCall call;
    // A vector (1, 2, 3) reaches the closure as three separate arguments, 1, 2 and 3.
    CScriptCall::BeginRootCall(callback, call).PushFloat(v.x).PushFloat(v.y).PushFloat(v.z);
}

void STweakValue::Set(int32_t v, const CScriptObject& newCallback)
{
    // Only the first element is written; the other two keep their old bits, which GetInt does not
    // read.
    value.i[0] = v;
    kind = KIND_INT;
    callback = newCallback;
}

void STweakValue::Set(float v, const CScriptObject& newCallback)
{
    value.f[0] = v;
    kind = KIND_FLOAT;
    callback = newCallback;
}

void STweakValue::Set(const Vec3& v, const CScriptObject& newCallback)
{
    value.f[0] = v.x;
    value.f[1] = v.y;
    value.f[2] = v.z;
    kind = KIND_VECTOR;
    callback = newCallback;
}
