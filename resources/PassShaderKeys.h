#pragma once

// The keys of the shader tables that drawing code keeps for itself, outside
// the resource set's default set: the line drawer's opaque and translucent
// tables and the decal renderer's static and skinned sets. A key is the
// table's base name followed, for each keyword that applies, by "//" and the
// keyword. The shader cache tool lists every key through these functions;
// the tables' owners request the same keys at start-up and pick an entry
// with the index functions below.
//
// Pure functions; any thread.

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

constexpr uint32_t kLineOpaqueShaderCount = 8;
constexpr uint32_t kLineTranslucentShaderCount = 24;
constexpr uint32_t kDecalShaderCount = 12;

// "lineOpaque" entry index = 4 w + 2 t + c: w world-space vertices, t a
// texture gives the colour (else the vertices), c the full permutation (0:
// normals only). An index past the table gives "".
String GetLineOpaqueShaderKey(uint32_t index);
// "lineTranslucent" entry index = (4 w + 2 t + h) x 3 + s: h the HDR
// (translucent bucket) form, s 0 hard, 1 soft, 2 soft and additive. An
// index past the table gives "".
String GetLineTranslucentShaderKey(uint32_t index);
// "decal" (static) or "decal//SKINNED" entry index = pass x 6 + displacement
// x 3 + mode: pass 0 normals, 1 colour; mode 0 plain, 1 alpha-tested, 2
// UV-scrolled. An index past the set gives "".
String GetDecalShaderKey(bool skinned, uint32_t index);

// Every key of the four tables above, in table order (opaque, translucent,
// static decals, skinned decals).
void ListPassShaderKeys(TDynArray<String>& keys);

// The entry of a batch of the line drawer; any non-zero flag counts as 1.
uint32_t LineOpaqueShaderIndex(uint8_t worldSpace, uint8_t textured, uint8_t full);
// s is 0 when softness is not above 0.0001 (a NaN included); otherwise 1
// for source-alpha blending (blend preset 7) and 2 for any other preset.
uint32_t LineTranslucentShaderIndex(uint8_t worldSpace, uint8_t textured, uint8_t hdr, uint8_t blendPreset,
                                    float softness);
