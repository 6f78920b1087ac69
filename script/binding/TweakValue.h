#pragma once

// A value exposed by scripts for live tuning: an int, a float or a vector,
// optionally with a range, and the script closure called with each new value
// set from the tweaker window. The record owns its name and one reference to
// its callback; it is copied by value into the window.

#include <cstdint>

#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

struct STweakValue
{
    enum EKind : int32_t { KIND_INT = 1, KIND_FLOAT = 2, KIND_VECTOR = 3 };

    String name;
    int32_t kind = KIND_INT;
    union
    {
        int32_t i[3];
        float f[3];
    } value = {};
    bool hasRange = false;
    union
    {
        int32_t i;
        float f;
    } minimum = {}, maximum = {};
    CScriptObject callback;

    STweakValue(const char* name, const CScriptObject& callback, int32_t value);
    STweakValue(const char* name, const CScriptObject& callback, float value);
    STweakValue(const char* name, const CScriptObject& callback, const Vec3& value);
    STweakValue(const char* name, const CScriptObject& callback, float value, float minimum, float maximum);
    STweakValue(const char* name, const CScriptObject& callback, int32_t value, int32_t minimum, int32_t maximum);
    STweakValue(const char* name, const CScriptObject& callback, const Vec3& value, float minimum, float maximum);

    int32_t GetInt() const { return value.i[0]; }
    float GetFloat() const { return value.f[0]; }
    Vec3 GetVector() const;

    // From the window: store the value, then call the callback with the root
    // table as 'this' and the value (one int, one float, or three floats).
    // A callback that is no closure fails inside the VM; the value stays set.
    void SetFromWindow(int32_t newValue);
    void SetFromWindow(float newValue);
    void SetFromWindow(const Vec3& newValue);

    // Without the window: store the value, set the kind to match and take a
    // new callback; nothing is called.
    void Set(int32_t newValue, const CScriptObject& newCallback);
    void Set(float newValue, const CScriptObject& newCallback);
    void Set(const Vec3& newValue, const CScriptObject& newCallback);
};
