// The mesh entity's part of a chunk's draw record, common to its kinds.
#include "entities/EntityMesh.h"

#include "entities/MeshDrawCodes.h"
#include "render/RenderList.h"

void CEntityMesh::WriteChunkConstants(CRenderList& list, uint32_t chunk, float dissolve, bool lit,
                                      uint32_t lightMode, const uint8_t* lights) const
{
    // A chunk index past the parameter table has no overrides; the constants that follow are still
    // written for it.
    if (chunk < GetChunkParamCount())
        for (const SMaterialParamOverride& param : GetChunkParams(chunk).params)
            list.SetObjectConstant(param.index, &param.value);
    const float border[4] = {0.0f, 0.0f, dissolve, 0.0f};
    list.SetObjectConstant(MeshParam::kDissolveBorder, border);
    if (!lit)
        return;
    const float strength = GetDirectionalStrength();
    list.SetObjectConstant(MeshParam::kDirectionalStrength, &strength);
    // The lights pointer is used only when lit is true and lightMode has this bit, so in the other
    // cases its value does not matter.
    if (lightMode & MeshDraw::kLightsInBlock)
        list.SetObjectConstant(MeshParam::kLocalLightParams, lights);
}
