// The skinned mesh's draw records: every visible chunk of a pass in one
// call, consecutive chunks merged into one record where their index ranges
// follow each other and their merge keys match, the bones coming from the
// entity's skinning constant buffer.
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/MeshDrawCodes.h"

#include "console/definitions/RendererVars.h"
#include "render/RenderList.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "world/World.h"

#include <cstring>

namespace
{
using namespace MeshDraw;
// Draw flag of skinned geometry.
constexpr uint32_t kSkinnedDraw = 0x40;
// The environment-map mode the skinned mesh asks with: the map of the box.
constexpr uint32_t kBoxEnvMap = 1;
} // namespace

// Turns the pass flags of a view into SubmitChunks calls, one for each pass asked for. A distance
// fade of 0 or less drops the main or sun shadow passes; the mirror pass is drawn at full
// strength.
void CEntitySkinnedMesh::AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds)
{
    if (!IsShown() || m_mesh == nullptr)
        return;
    if (flags & kMainView)
    {
        const float fade = GetDistanceFade(nullptr, bounds, 0);
        if (fade > 0.0f)
        {
            SubmitChunks(list, kMainPass, bounds, fade, 1);
            SubmitChunks(list, kSecondPass, bounds, fade, 1);
            if (GetOutlineGroup() != 0)
                SubmitChunks(list, kOutlinePass, bounds, fade, 1);
        }
    }
    if ((flags & kSunShadow) && r_shadows.GetInt() != 0 && r_shadows_directional.GetInt() != 0 && GetShadowMode() != 1)
    {
        const float fade = GetDistanceFade(nullptr, bounds, 1);
        if (fade > 0.0f)
            SubmitChunks(list, kSunShadowPass, bounds, fade, 1);
    }
    if (flags & kMirror)
        SubmitChunks(list, kMirrorPass, bounds, 1.0f, 1);
}

uint32_t CEntitySkinnedMesh::AddShadowRenderItem(CRenderList& list, uint16_t item, uint32_t faceBits, float fade)
{
    if (!IsShown() || m_mesh == nullptr)
        return 0;
    // The face bits become the passMask of each record, and the number of records added is
    // returned.
    return SubmitChunks(list, kLocalShadowPass, GetBoundingBox(), fade, faceBits);
}

uint32_t CEntitySkinnedMesh::SubmitChunks(CRenderList& list, uint32_t pass, const AABB& box, float fade,
                                          uint32_t value)
{
    if (m_mesh == nullptr || pass >= kPassCount || m_visibleChunks.Empty())
        return 0;
    const std::vector<SChunkDrawRecord>& records = m_mesh->GetDrawRecords();
    const uint32_t chunkCount = uint32_t(m_mesh->GetDescription().chunks.size());
    // Draw records lie set after set, one per chunk. With 5 chunks, chunk 3 of material set 2 is
    // record 2 * 5 + 3 = 13.
    const uint32_t setBase = GetMaterialSet() * chunkCount;
    auto recordOf = [&](uint16_t chunk) -> const SChunkDrawRecord* {
        const uint32_t index = setBase + chunk;
        return chunk < chunkCount && index < records.size() ? &records[index] : nullptr;
    };

    // Lights and the environment map once for the whole call.
    uint32_t combined = 0;
    for (uint16_t chunk : m_visibleChunks)
        if (const SChunkDrawRecord* r = recordOf(chunk); r != nullptr && r->passes[pass].renderList != 0)
            combined |= r->passes[pass].drawFlags;
    IEntityDrawQueries& queries = GetContext().GetQueries();
    uint16_t envMap = 0;
    if (combined & kSamplesEnvMap)
        envMap = GetEnvironmentMap(list.GetIndex(), kBoxEnvMap, box);
    alignas(16) uint8_t lights[CWorld::kLightBlockBytes];
    uint32_t lightMode = 0;
    // The mask keeps the mode within 0 to 3, as it later picks the shader program.
    if (combined & kLitByLights)
        lightMode = queries.GetLightMode(GetWorld(), list.GetIndex(), lights, box, int32_t(GetRenderLayer())) & 3;

    // One record per visible chunk is the most this call can add.
    list.Reserve(m_visibleChunks.Count());
    const bool merging = r_merge_dips.GetInt() != 0;
    // The previous record by index: AddItem may move the records.
    int64_t previous = -1;
    uint32_t mergeKey = 0;
    uint32_t added = 0;
    for (uint16_t chunk : m_visibleChunks)
    {
        const SChunkDrawRecord* r = recordOf(chunk);
        if (r == nullptr || r->passes[pass].renderList == 0)
            continue;
        if (pass == kOutlinePass && !IsChunkOutlined(chunk))
            continue;
        const SChunkDrawRecord::SPass& entry = r->passes[pass];
        // A chunk with overridden parameters for this pass needs its own constants, so it does not
        // join the record before it.
        const bool noMerge = chunk < GetChunkParamCount() && GetChunkParams(chunk).overridden[pass] != 0;
        if (merging && previous >= 0 && !noMerge)
        {
            SDrawRecord& last = list.GetRecord(uint32_t(previous));
            // A record starting at index 300 with 120 indices takes in a chunk starting at 420
            // under the same key. Neither previous nor mergeKey changes, so the next chunk can
            // extend the same record.
            if (last.startIndex + last.count == r->startIndex && mergeKey == r->groupIds[pass])
            {
                last.count += r->indexCount;
                GetContext().GetSkinnedCounters().mergedDraws.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
        }
        mergeKey = r->groupIds[pass];

        uint8_t variant = 0;
        // At full strength the entity's own variant is used if the chunk has a program for it;
        // while fading, the dissolve variant. Variant 0 stands in when the program is absent.
        if (fade >= 1.0f)
            variant = GetShaderVariant() != 0 && r->shaders[GetShaderVariant() & 3][pass][0] != 0 ? GetShaderVariant() : 0;
        else
            variant = r->shaders[kDissolveVariant][pass][0] != 0 ? kDissolveVariant : 0;
        int32_t technique = entry.renderList;
        if (technique == kPlainTechnique && fade < 1.0f && pass == kMainPass)
            technique = kDissolveTechnique;
        const bool lit = (entry.drawFlags & kLitByLights) != 0;
        const uint32_t selector = lit ? lightMode : 0;

        GetContext().CountDraw();
        GetContext().GetSkinnedCounters().draws.fetch_add(1, std::memory_order_relaxed);
        // The count before AddItem is the index of the new record: with 7 records in the list it
        // is 7.
        previous = int64_t(list.GetCount());
        SDrawRecord& record = *list.AddItem();
        ++added;
        std::memcpy(record.boundsMin, &box.min, sizeof(record.boundsMin));
        std::memcpy(record.boundsMax, &box.max, sizeof(record.boundsMax));
        record.baseVertex = int32_t(r->baseVertex);
        record.startIndex = r->startIndex;
        record.count = r->indexCount;
        record.vertexTexture = r->extraTexture;
        std::memcpy(record.pixelTextures, r->textures, sizeof(record.pixelTextures));
        record.flags = entry.drawFlags | kSkinnedDraw;
        record.passMask = value;
        record.geometry = m_mesh->GetRenderHandle();
        record.bucket = uint32_t(technique);
        record.blendState = pass == kOutlinePass ? GetOutlineBlendState() : entry.blendCode;
        record.depthStencilState = entry.depthCode;
        record.rasterizerState = entry.rasterCode;
        record.shaderProgram = r->shaders[variant & 3][pass][selector];
        record.constantBuffer = m_constantBuffer;
        // Draw value 2, entity 5 and chunk 3 give 0x0000000200050003. The draw value decides the
        // order first; of the entity id only the low 16 bits fit.
        record.sortKey = uint64_t(r->drawValue) << 32 | ((uint64_t(GetId()) << 16 | chunk) & 0xFFFFFFFFu);
        // Must follow the copy of the chunk's textures, which would overwrite this slot.
        if (entry.drawFlags & kSamplesEnvMap)
            record.pixelTextures[kEnvMapSlot] = envMap;

        // The shader program has to be set by now, since the constant block is opened for it. The
        // constants get the dissolved share, 0.25 at a fade of 0.75.
        record.constantBlock = list.BeginShaderConstants(queries.FindShader(record.shaderProgram));
        WriteChunkConstants(list, chunk, 1.0f - fade, lit, lightMode, lights);
        list.EndShaderConstants();
    }
    // Counts records, so chunks merged into an earlier one are not included.
    return added;
}
