#pragma once

// How one chunk material is drawn: per pass its render list, state codes and
// flags, the keyword list of its shader, and the shader paths to fetch per
// [block][pass][variant]. A shader path is the shader name followed by its
// permutation keywords in order; the order is part of the shader's identity.
//
// Passes: 0 depth/normals (or forward-lit colour), 1 colour, 2 biased shadow,
// 3 shadow, 4 outline, 5 mirror. Blocks: 0 plain, 1 dissolve, 2 instancing,
// 3 dissolve with instancing. Variants: 0 plain, 1 "AMBIENT_CUBE",
// 2 "FW_LOCAL_LIGHTS", 3 both (forward-lit pass 0 only).

#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec4.h"

#include <cstdint>
#include <map>
#include <vector>

// The material settings the plan is decided from.
struct SChunkPassMaterial
{
    uint8_t shaderType = 0;        // kind
    uint8_t dissolveMode = 0;      // 0 none, 1..3 the dissolve keyword
    uint8_t flags = 0;             // 0x01 fog, 0x02 mood colour, 0x04 biased shadow, 0x08 shadow,
                                   // 0x10 lit, 0x20 shadow caster only, 0x40 blocks sun shafts, 0x80 pass flag 0x10
    uint8_t flags2 = 0;            // 0x01 instancing allowed, 0x02 materialFlag2
    uint32_t alphaMode = 0;        // 0..4
    uint8_t blendMode = 0;
    uint8_t stateMode = 1;
    uint32_t mirrorMode = 0;
    float margin = 0.0f;
    float marginScale[2] = {0.0f, 0.0f};
    uint32_t diffuseFiltering = 0;
    uint32_t detailBlendMode = 0;
    String shaderName;             // empty: "opaque"
    String customParams;           // keywords separated by ','
    const std::map<String, Vec4>* parameters = nullptr;   // the material's own parameters
};

struct SChunkPassPlan
{
    static constexpr uint32_t kPassCount = 6;
    static constexpr uint32_t kBlockCount = 4;
    static constexpr uint32_t kVariantCount = 4;

    uint8_t passFlags[kPassCount] = {};
    uint8_t blendCodes[kPassCount] = {};
    uint8_t rasterCodes[kPassCount] = {};
    uint8_t depthCodes[kPassCount] = {};
    int32_t renderLists[kPassCount] = {};
    std::vector<String> keywords[kPassCount];                                       // L0..L5
    std::vector<String> shaderPaths[kBlockCount][kPassCount][kVariantCount];         // empty: no shader
    float boundsMargin = 0.0f;
    float materialScalar = 0.0f;
    float materialScalarB = 0.0f;
    float materialScalarC = 0.0f;
    bool materialFlag2 = false;
};

class CMaterialCache;
class CMaterialRes;

class CChunkPassPlanner
{
public:
    // The settings of a material (its "Name" and "CustomParams" properties
    // and its parameters included; the parameters stay the material's); the
    // defaults for none.
    static SChunkPassMaterial FromMaterial(const CMaterialRes* material);
    // A shader path's text: the components joined with "/".
    static String JoinShaderPath(const std::vector<String>& components);
    // Every shader path the plans of the cache's materials (and of a chunk
    // without material) ask for, plain and skinned, each once (the shader
    // cache tool's list).
    static void ListShaderPaths(const CMaterialCache& cache, TDynArray<String>& paths);

    // The plan of a material for a record whose pass flags are currentFlags
    // (only bit 0, skinned, of pass 0 is read and kept in every pass).
    // Empty custom keywords (",," or a trailing ',') are ignored.
    static SChunkPassPlan Build(const SChunkPassMaterial& material, const uint8_t currentFlags[6]);

    // How far the material's vertex animation can move vertices.
    static float BoundsMargin(const std::vector<String>& keywords, const std::map<String, Vec4>* parameters);
};
