#pragma once

// The one fixed map from vertex semantics to attribute locations that every
// GL vertex program declares (layout(location = n) in ...):
//   POSITION0 0, TANGENT0 1, COLOR0 2, NORMAL0 3, TEXCOORD0-5 4-9,
//   BLENDWEIGHT0 10, BLENDINDICES0 11 (fetched as integers), BINORMAL0 12.
// Names compare without regard to case, as Direct3D's semantics do.

#include <cstdint>

namespace gpu
{

constexpr uint32_t kGlVertexLocations = 13;

// The location of a semantic, or -1 for one the map does not name.
int32_t GetGlVertexLocation(const char* semanticName, uint32_t semanticIndex);

// Whether the location's attribute is read as integers (BLENDINDICES0).
bool IsGlIntegerLocation(uint32_t location);

} // namespace gpu
