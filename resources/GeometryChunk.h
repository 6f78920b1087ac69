#pragma once

#include "core/AABB.h"
#include "core/String.h"

#include <cstdint>

// One drawable piece of a mesh: a range of the index data drawn with one
// material per material set. Indices are relative to baseVertex.
struct SGeometryChunk
{
    String name;
    AABB bounds = AABB::Empty();   // grown by the material's animation margin after the materials load
    uint32_t baseVertex = 0;
    uint32_t startIndex = 0;
    uint32_t triangleCount = 0;
    uint32_t maxIndex = 0;         // largest index value used, before baseVertex
    float sortValue = 0.0f;
};
