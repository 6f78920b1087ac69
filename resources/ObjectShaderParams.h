#pragma once

#include "core/ConstantGroup.h"
#include "core/String.h"

#include <cstdint>

// The fixed table of per-object shader parameters that materials, mesh
// chunks, entities and scripts refer to by index. Index 87, "__MAX__",
// stands for no parameter.
struct SObjectShaderParamDef
{
    const char* name;
    uint16_t bytes;           // size in the per-object shader constants
    bool materialSettable;    // a material or chunk may set it
    float defaultValue[4];
};

constexpr uint32_t kObjectShaderParamCount = 88;
constexpr uint8_t kNoObjectShaderParam = 87;
// The first entry: the object's world rows (3 x 4 floats), whose table
// default is zero.
constexpr uint8_t kObjectToWorldParam = 0;

// The index of the entry with this name, or kNoObjectShaderParam.
uint8_t FindObjectShaderParam(const String& name);
// The same for a text that is not interned (compared character by
// character: no string is made); null is no name.
uint8_t FindObjectShaderParam(const char* name);
// The entry at index; an index above 87 reads the "__MAX__" entry.
const SObjectShaderParamDef& GetObjectShaderParam(uint8_t index);

// The four parameters a material file may give with one value, whose other
// three components the material reader completes itself, in build order
// (a group of the program's start-up list, built right after the table's
// names; see core/ConstantGroup.h).
#define CORV_SINGLE_VALUE_PARAM_NAMES(X)          \
    X(EnvMapMultiplier, "fEnvMapMultiplier")       \
    X(DisplacementScale, "fDisplacementScale")     \
    X(AlphaTest, "fAlphaTest")                     \
    X(FresnelPower, "fFresnelPower")

#define CORV_SINGLE_VALUE_PARAM_ENUM(id, text) id,
enum class ESingleValueParamName : uint16_t { CORV_SINGLE_VALUE_PARAM_NAMES(CORV_SINGLE_VALUE_PARAM_ENUM) Count };
#undef CORV_SINGLE_VALUE_PARAM_ENUM

extern TConstantGroup<ESingleValueParamName, String, char> SingleValueParamNames;

// Completes a parameter that a material file gives with one value (value[0]
// read, value[1..3] written): "fEnvMapMultiplier" 1, 1, 1;
// "fDisplacementScale" and "fAlphaTest" 0, 0, 0; "fFresnelPower" 0.5, 1,
// 10. False, value untouched, for any other name.
bool CompleteSingleValueParam(const String& name, float (&value)[4]);

// The table's names interned in table order (the start-up list's row;
// lookups intern them on first use when the list has not run).
void BuildObjectShaderParamNames();
