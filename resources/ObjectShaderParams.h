#pragma once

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
