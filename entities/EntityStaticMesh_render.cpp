// The static mesh's draw records: its parts for the main view, the sun
// shadow and the mirror, shadow casters and instanced chunks, all through
// one chunk submission.
#include "core/AABBTransform.h"
#include "entities/EntityContext.h"
#include "entities/EntityStaticMesh.h"
#include "entities/MeshDrawCodes.h"

#include "console/definitions/RendererVars.h"
#include "render/RenderList.h"
#include "resources/GeometryRes.h"
#include "world/World.h"

#include <cstring>

namespace
{
using namespace MeshDraw;
// Draw flags of area geometry and of every other mesh.
constexpr uint32_t kAreaDraw = 0x10;
constexpr uint32_t kMeshDraw = 0x20;

// The first three rows of the transpose: the columns of m.
void ObjectToWorldRows(const Matrix44& m, float out[12])
{
    // Output row 0 takes m[0][0], m[1][0], m[2][0] and m[3][0]: the fourth value of each row comes
    // from the matrix's last row, and its last column is dropped.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            out[row * 4 + c] = m.m[c][row];
}

} // namespace

// The item is a chunk index. The flags may name several views at once, and each is handled on its
// own with its own fade, so a chunk faded out of the main view can still cast a sun shadow or show
// in the mirror.
void CEntityStaticMesh::AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds)
{
    if (!IsShown() || m_geometry == nullptr || item >= m_geometry->GetChunkCount())
        return;
    const uint32_t chunk = item;
    if (flags & kMainView)
    {
        const float fade = ComputeDistanceFade(GetChunkViewDistance(chunk), bounds, 0);
        if (fade > 0.0f)
        {
            const Matrix44 world = GetScaledWorldMatrix();
            // The passes are offered without asking whether the material has them; SubmitChunk
            // turns down a pass that has no render list.
            SubmitChunk(list, kMainPass, chunk, world, bounds, fade, 1);
            SubmitChunk(list, kSecondPass, chunk, world, bounds, fade, 1);
            if (GetOutlineGroup() != 0 && IsChunkOutlined(int32_t(chunk)))
                SubmitChunk(list, kOutlinePass, chunk, world, bounds, fade, 1);
        }
    }
    // Shadow mode 1 keeps the mesh out of the sun shadow. Both console variables must also be on.
    if ((flags & kSunShadow) && r_shadows.GetInt() != 0 && r_shadows_directional.GetInt() != 0 && GetShadowMode() != 1)
    {
        const float fade = ComputeDistanceFade(GetChunkViewDistance(chunk), bounds, 1);
        if (fade > 0.0f)
            SubmitChunk(list, kSunShadowPass, chunk, GetScaledWorldMatrix(), bounds, fade, 1);
    }
    // The mirror uses no distance fade: the fixed 1 draws the chunk whole.
    if (flags & kMirror)
        SubmitChunk(list, kMirrorPass, chunk, GetScaledWorldMatrix(), bounds, 1.0f, 1);
}

uint32_t CEntityStaticMesh::AddShadowRenderItem(CRenderList& list, uint16_t item, uint32_t faceBits, float fade)
{
    const uint32_t chunk = item;
    const SChunkDrawRecord* source = FindDrawRecord(chunk, kLocalShadowPass);
    // The record is fetched here for its bounds, and SubmitChunk looks it up again. The null test
    // also covers missing geometry and a chunk out of range.
    if (source == nullptr)
        return 0;
    const Matrix44 world = GetScaledWorldMatrix();
    // The record's bounds are in the mesh's own space, while the draw record needs a world box.
    const AABB box = TransformAABB(source->bounds, world);
    // The face bits travel as the view mask and end up in the record's passMask. The result is the
    // number of records added, 0 or 1.
    return SubmitChunk(list, kLocalShadowPass, chunk, world, box, fade, faceBits) ? 1 : 0;
}

bool CEntityStaticMesh::CastsShadows(uint16_t sceneItem, CEntity*& entity, uint32_t& itemIndex)
{
    // Both outputs are filled even when the answer is false.
    entity = this;
    itemIndex = sceneItem;
    return CastsShadowsByMode();
}

const SGeometryChunk* CEntityStaticMesh::GetRenderItemChunk(uint32_t chunk)
{
    if (m_geometry == nullptr || chunk >= m_geometry->GetChunkCount())
        return nullptr;
    return &m_geometry->GetDescription().chunks[chunk];
}

const SChunkMaterial* CEntityStaticMesh::GetRenderItemMaterial(uint32_t chunk)
{
    if (m_geometry == nullptr || chunk >= m_geometry->GetChunkCount())
        return nullptr;
    const std::vector<SChunkMaterial>& materials = m_geometry->GetDescription().chunkMaterials;
    // Materials lie set after set with one entry per chunk: with 4 chunks, set 2 and chunk 1 give
    // index 9. A set beyond the table ends in null below. FindDrawRecord uses the same layout.
    const size_t index = size_t(GetMaterialSet()) * m_geometry->GetChunkCount() + chunk;
    return index < materials.size() ? &materials[index] : nullptr;
}

// Mode 2 casts whatever the geometry says, mode 0 leaves it to the geometry, and any other mode
// casts nothing.
bool CEntityStaticMesh::CastsShadowsByMode()
{
    if (GetShadowMode() == 2)
        return true;
    return GetShadowMode() == 0 && m_geometry != nullptr && m_geometry->CastsShadow();
}

const SChunkDrawRecord* CEntityStaticMesh::FindDrawRecord(uint32_t chunk, uint32_t pass)
{
    // The pass is checked here because callers go on to index passes and shaders with it without
    // another test.
    if (m_geometry == nullptr || pass >= 6 || chunk >= m_geometry->GetChunkCount())
        return nullptr;
    const uint32_t index = GetMaterialSet() * m_geometry->GetChunkCount() + chunk;
    const std::vector<SChunkDrawRecord>& records = m_geometry->GetDrawRecords();
    return index < records.size() ? &records[index] : nullptr;
}

bool CEntityStaticMesh::SubmitChunk(CRenderList& list, uint32_t pass, uint32_t chunk, const Matrix44& world,
                                    const AABB& box, float fade, uint32_t viewMask)
{
    const SChunkDrawRecord* source = FindDrawRecord(chunk, pass);
    // A render list of 0 means the chunk is not drawn in this pass; false tells the caller that no
    // record was added.
    if (source == nullptr || source->passes[pass].renderList == 0)
        return false;
    SChunkDraw draw;
    draw.technique = source->passes[pass].renderList;
    // Any distance fade below 1 forces the dissolve variant. At full fade the mesh's own variant
    // applies, which DissolveOn sets to 1.
    draw.variant = fade >= 1.0f ? GetShaderVariant() : kDissolveVariant;
    // A program of 0 means this pass has no such variant, so the draw falls back to the base
    // variant. The mask keeps the index within 0 to 3.
    if (draw.variant != 0 && source->shaders[draw.variant & 3][pass][0] == 0)
        draw.variant = 0;
    // Only the plain technique of the main pass is swapped; other techniques and passes keep
    // theirs while fading.
    if (fade < 1.0f && pass == kMainPass && draw.technique == kPlainTechnique)
        draw.technique = kDissolveTechnique;
    // Holds the address of the caller's matrix, which is enough because DrawChunk reads it before
    // this call returns.
    draw.world = &world;
    // Turns visibility into dissolve: a fade of 0.75 dissolves by 0.25.
    draw.dissolve = 1.0f - fade;
    draw.viewMask = viewMask;
    DrawChunk(list, pass, chunk, *source, box, draw);
    return true;
}

bool CEntityStaticMesh::SubmitInstancedChunk(CRenderList& list, uint32_t pass, uint32_t firstInstance,
                                             uint32_t instanceCount, uint16_t instanceBuffer, uint32_t chunk,
                                             uint8_t variant, const AABB& box)
{
    // Only the variant asked for: a dissolving batch's instances carry their
    // dissolve where the plain instanced program reads a colour.
    const SChunkDrawRecord* source = FindDrawRecord(chunk, pass);
    if (source == nullptr || source->passes[pass].renderList == 0 || source->shaders[variant & 3][pass][0] == 0)
        return false;
    SChunkDraw draw;
    draw.technique = source->passes[pass].renderList;
    draw.variant = variant;
    // The instance range and buffer go into the record as given; nothing here checks them.
    draw.firstInstance = firstInstance;
    draw.instanceCount = instanceCount;
    draw.instanceBuffer = instanceBuffer;
    DrawChunk(list, pass, chunk, *source, box, draw);
    return true;
}

// Both submission paths end here, where one draw record is filled and its shader constants
// written. The pass must already have passed FindDrawRecord, since it indexes the tables directly.
void CEntityStaticMesh::DrawChunk(CRenderList& list, uint32_t pass, uint32_t chunk, const SChunkDrawRecord& source,
                                  const AABB& box, const SChunkDraw& draw)
{
    const SChunkDrawRecord::SPass& entry = source.passes[pass];
    IEntityDrawQueries& queries = GetContext().GetQueries();
    const bool lit = (entry.drawFlags & kLitByLights) != 0;
    alignas(16) uint8_t lights[CWorld::kLightBlockBytes];
    uint32_t lightMode = 0;
    // The mode selects the last index of the shader table, hence the mask to 0 to 3. An unlit draw
    // keeps mode 0, the same entry the submit methods test for a program.
    if (lit)
        lightMode = queries.GetLightMode(GetWorld(), list.GetIndex(), lights, box, int32_t(GetRenderLayer())) & 3;

    GetContext().CountDraw();
    SDrawRecord& record = *list.AddItem();
    std::memcpy(record.boundsMin, &box.min, sizeof(record.boundsMin));
    std::memcpy(record.boundsMax, &box.max, sizeof(record.boundsMax));
    record.baseVertex = int32_t(source.baseVertex);
    record.startIndex = source.startIndex;
    record.count = source.indexCount;
    record.vertexTexture = source.extraTexture;
    std::memcpy(record.pixelTextures, source.textures, sizeof(record.pixelTextures));
    const bool area = (GetFlags() & FLAG_AREA_GEOMETRY) != 0;
    record.flags = (area ? kAreaDraw : kMeshDraw) | entry.drawFlags;
    record.passMask = draw.viewMask;
    record.geometry = m_geometry->GetRenderHandle();
    record.instanceGeometry = draw.instanceBuffer;
    record.startInstance = draw.firstInstance;
    record.instanceCount = draw.instanceCount;
    record.bucket = uint32_t(draw.technique);
    // The outline's blend state comes from the entity; the other passes take the material's.
    record.blendState = pass == kOutlinePass ? GetOutlineBlendState() : entry.blendCode;
    record.depthStencilState = entry.depthCode;
    record.rasterizerState = entry.rasterCode;
    record.shaderProgram = source.shaders[draw.variant & 3][pass][lightMode];
    // The material's sort value and the object key (world index, chunk).
    record.sortKey = uint64_t(source.drawValue) << 32 | ((uint64_t(GetId()) << 16 | chunk) & 0xFFFFFFFFu);
    // Has to follow the copy of the material's textures, which would otherwise overwrite this
    // slot.
    if (entry.drawFlags & kSamplesEnvMap)
        record.pixelTextures[kEnvMapSlot] = GetEnvironmentMap(list.GetIndex(), source.mirrorMode, box);

    // The block is opened for the shader chosen above, so the program must be set first, and the
    // constants must be written before EndShaderConstants.
    record.constantBlock = list.BeginShaderConstants(queries.FindShader(record.shaderProgram));
    if (draw.world != nullptr)
    {
        float rows[12];
        ObjectToWorldRows(*draw.world, rows);
        list.SetShaderConstant(MeshParam::kObjectToWorld, rows, sizeof(rows));
    }
    WriteChunkConstants(list, chunk, draw.dissolve, lit, lightMode, lights);
    list.EndShaderConstants();
}
