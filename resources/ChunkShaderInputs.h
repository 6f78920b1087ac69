#pragma once

#include "resources/MaterialParamOverride.h"
#include "resources/SkinTranslucencyProfiles.h"

#include <cstdint>
#include <vector>

class CTextureRes;

// The shader parameters and textures a chunk's shaders read. Texture pointers
// are references held through the mesh's dependency list.
struct SChunkShaderInputs
{
    static constexpr uint32_t kSlotCount = 11;
    static constexpr uint8_t kNoDiffuseSlot = 255;

    std::vector<SMaterialParamOverride> params;   // sorted by parameter index
    SSkinProfile skinProfile;
    CTextureRes* extraTexture = nullptr;
    CTextureRes* textures[kSlotCount] = {};
    uint8_t diffuseSlot = kNoDiffuseSlot;
};
