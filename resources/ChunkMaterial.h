#pragma once

#include "resources/ChunkShaderInputs.h"

#include "core/AVLtree.h"
#include "core/Memory.h"
#include "core/String.h"
#include "core/Vec4.h"

#include <cstdint>
#include <set>

class CEngineRes;
class CMaterialRes;
class CShaderRes;

// A mesh chunk's material instance for one material set: in which passes it
// is drawn, with which render lists, state codes and shaders, and its shader
// inputs. Pointers are references held through the mesh's dependency list.
struct SChunkMaterial
{
    static constexpr uint32_t kPassCount = 6;
    static constexpr uint32_t kBlockCount = 4;     // plain, dissolve, instancing, dissolve + instancing
    static constexpr uint32_t kVariantCount = 4;   // plain, ambient cube, local lights, both

    using VectorParamMap = AVLtree<TConstKeyPair<String, Vec4>, String, TaggedAllocator<MEMTAG_RESOURCE_CHUNKS>>;
    using StringParamMap = AVLtree<TConstKeyPair<String, String>, String, TaggedAllocator<MEMTAG_RESOURCE_CHUNKS>>;

    // Pass flag bits.
    static constexpr uint8_t kPassSkinned = 0x01;
    static constexpr uint8_t kPassRefraction = 0x02;
    static constexpr uint8_t kPassForwardLit = 0x04;
    static constexpr uint8_t kPassWind = 0x08;
    static constexpr uint8_t kPassMaterialFlag80 = 0x10;

    uint8_t passFlags[kPassCount] = {};
    uint8_t blendCodes[kPassCount] = {};
    uint8_t rasterCodes[kPassCount] = {};
    uint8_t depthCodes[kPassCount] = {};
    int32_t renderLists[kPassCount] = {};
    CShaderRes* shaders[kBlockCount][kPassCount][kVariantCount] = {};
    SChunkShaderInputs inputs;
    uint32_t groupIds[kPassCount] = {};
    float boundsMargin = 0.0f;
    float materialScalar = 0.0f;
    float materialScalarB = 0.0f;
    float materialScalarC = 0.0f;
    bool materialFlag2 = false;
    CMaterialRes* material = nullptr;
    VectorParamMap vectorParams;
    StringParamMap stringParams;

    void SetPassFlags(uint8_t value)
    {
        for (uint8_t& f : passFlags)
            f = value;
    }
};

// Back to what a new record holds: default inputs (no parameters, the
// default skin profile, no textures, no diffuse slot) and no material. The
// references the record pointed at stay with whoever holds them (the mesh's
// dependency list).
void ClearChunkInputs(SChunkMaterial& record);

// A set of resources, each once.
using TChunkResourceSet = std::set<CEngineRes*>;
// Adds the record's shaders (every block, pass and variant), its extra
// texture and its slot textures to set (null ones left out).
void CollectChunkResources(const SChunkMaterial& record, TChunkResourceSet& set);
