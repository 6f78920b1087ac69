#pragma once
// Numbers of the level description as the program reads them from the level
// scripts' records.
// No state; main thread (script objects).

#include "core/Vec3.h"

#include <cstdint>

class CScriptObject;

// Reads an array of exactly n numbers (integers or floats); false, with out
// partly written, when it is not one.
bool ReadLevelNumbers(const CScriptObject& array, float* out, int64_t n);
bool ReadLevelVec3(const CScriptObject& array, Vec3& out);
