#pragma once

#include "resources/ChunkMaterial.h"
#include "resources/GeometryChunk.h"

#include "core/String.h"

#include <cstdint>
#include <vector>

// What static and skinned mesh files describe alike: chunks, one chunk
// material per (set, chunk) at index set * chunk count + chunk, the material
// set names and the vertex and index counts. Readers keep the invariant
// chunkMaterials.size() == chunks.size() * SetCount(), or leave it empty.
struct SGeometryDescription
{
    std::vector<SGeometryChunk> chunks;
    std::vector<SChunkMaterial> chunkMaterials;
    bool hasSetNames = false;             // false: one unnamed set
    std::vector<String> materialSetNames;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;

    uint32_t SetCount() const { return hasSetNames ? static_cast<uint32_t>(materialSetNames.size()) : 1; }
    SChunkMaterial& Material(uint32_t set, uint32_t chunk) { return chunkMaterials[set * chunks.size() + chunk]; }

    void Clear()
    {
        chunks.clear();
        chunkMaterials.clear();
        hasSetNames = false;
        materialSetNames.clear();
        indexCount = 0;
        vertexCount = 0;
    }
};
