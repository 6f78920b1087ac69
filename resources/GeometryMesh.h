#pragma once

#include "core/AABB.h"
#include "core/String.h"

#include <cstdint>

// A named sub-mesh of a static mesh: a range of its chunks.
struct SGeometryMesh
{
    String name;
    AABB bounds = AABB::Empty();
    uint32_t firstChunk = 0;
    uint32_t chunkCount = 0;
    uint32_t childCount = 0;
};
