// The water surface's geometry (the level's water mesh, reloaded by the
// script settings) and its draw records: a patch of the mesh that follows
// the camera in whole units at the water level, the waves applied by the
// water material's vertex stage.
#include "render/draw/WaterGenerator.h"

#include "render/RenderList.h"
#include "render/draw/LitPassConstants.h"
#include "render/draw/WaterMeshJob.h"
#include "resources/ChunkDrawRecord.h"
#include "resources/ChunkMaterial.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialRes.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// Draw-record pass flag: the pass copies the scene for refraction (bit 1).
constexpr uint32_t kPassCopiesScene = 0x02;
// Record flag bit 0: the bounds are valid.
constexpr uint32_t kRecordBoundsValid = 1;
// Per-object constant: the surface block (the world-rows slot).
constexpr uint8_t kConstantSurface = 0;
// The light query's box around the patch centre (half extents).
constexpr float kLightBoxHalfXY = 33.6f;
constexpr float kLightBoxHalfZ = 5.0f;
// The surface records' horizontal bounds: the patch and its rim.
constexpr float kSurfaceHalfExtent = 10000.0f;

// The ParamFinder that ReadGeometryWaves passes to ReadWaves; material must point to a
// CMaterialRes. A missing name leaves value untouched.
bool FindMaterialParameter(const void* material, const char* name, Vec4& value)
{
    const CMaterialRes::ParameterMap& parameters = static_cast<const CMaterialRes*>(material)->GetParameters();
    const auto found = parameters.find(String(name));
    if (found == parameters.end())
        return false;
    value = found->second;
    return true;
}
} // namespace

CWaterGenerator::~CWaterGenerator()
{
    Shutdown();
}

// Gives back the one reference held. The pointer is cleared, so further calls, such as the
// destructor's, do nothing.
void CWaterGenerator::Shutdown()
{
    if (m_geometry != nullptr)
        m_geometry->Release();
    m_geometry = nullptr;
}

bool CWaterGenerator::ReloadGeometry()
{
    CGeometryRes* loaded = nullptr;
    if (!m_meshPath.IsEmpty() && m_source != nullptr)
    {
        // This reference belongs to us: each path below either releases it or stores it in
        // m_geometry.
        loaded = m_source->GetGeometry(m_meshPath);
        // A geometry without metadata counts as missing, because its materials and draw records
        // are read later.
        if (loaded != nullptr && !loaded->IsMetadataLoaded())
        {
            loaded->Release();
            loaded = nullptr;
        }
    }
    // The generator already holds a reference to this geometry, so the second one is given back
    // and the held one stays.
    if (loaded != nullptr && loaded == m_geometry)
    {
        loaded->Release();
        return false;
    }
    // Compared before Shutdown clears m_geometry. Losing a geometry counts as a change; having
    // none before and after does not.
    const bool changed = loaded != m_geometry;
    Shutdown();
    m_geometry = loaded;
    return changed;
}

void CWaterGenerator::ReadGeometryWaves()
{
    // A missing mesh keeps the waves as they were.
    if (m_geometry == nullptr)
        return;
    const std::vector<SChunkMaterial>& materials = m_geometry->GetDescription().chunkMaterials;
    const CMaterialRes* material = materials.empty() ? nullptr : materials[0].material;
    if (material == nullptr)
    {
        // A mesh without a material gets the default waves 0 and 1, with 2 and 3 off.
        ReadWaves(nullptr, nullptr, nullptr);
        return;
    }
    const CMaterialRes::PropertyMap& properties = material->GetProperties();
    const auto custom = properties.find(String("CustomParams"));
    // The text is only borrowed for the call, as ReadWaves makes its own copy. Without the
    // property it gets null and reads just waves 0 and 1.
    ReadWaves(material, &FindMaterialParameter, custom != properties.end() ? custom->second.GetText() : nullptr);
}

uint32_t CWaterGenerator::PrepareRender(const SWaterDrawContext& context)
{
    // These returns leave the patch centre where it was, and Tick goes on placing particles and
    // measuring ranges around it.
    if (!m_enabled || !context.drawSurface || !context.mapStateActive || m_geometry == nullptr || !context.hasCamera ||
        context.list == nullptr)
        return 0;
    const std::vector<SChunkDrawRecord>& chunks = m_geometry->GetDrawRecords();
    if (chunks.empty())
        return 0;
    // Has to come first: the constant block and the light box below are both built from the new
    // centre.
    UpdatePatchCentre(context.cameraPosition, context.cameraBack);
    float block[12];
    SurfaceConstants(block);
    const SChunkDrawRecord& chunk = chunks[0];
    const std::vector<SChunkMaterial>& materials = m_geometry->GetDescription().chunkMaterials;
    const SChunkMaterial* material = materials.empty() ? nullptr : &materials[0];
    const float amplitude = AmplitudeSum();
    CRenderList& list = *context.list;
    uint32_t added = 0;
    for (uint32_t k = 0; k < 2; ++k)
    {
        const SChunkDrawRecord::SPass& pass = chunk.passes[k];
        // Render list 0 marks a pass that the chunk does not have, so fewer than two records may
        // be added.
        if (pass.renderList == 0)
            continue;
        const bool lit = (pass.drawFlags & kPassLitByLights) != 0;
        // Cleared for each pass, so the second never sees lights left by the first.
        alignas(16) uint8_t lights[kLightBlockBytes] = {};
        uint32_t lightValue = 0;
        if (lit && context.getLights != nullptr)
        {
            const AABB box(Vec3(m_centre.x - kLightBoxHalfXY, m_centre.y - kLightBoxHalfXY, m_level - kLightBoxHalfZ),
                           Vec3(m_centre.x + kLightBoxHalfXY, m_centre.y + kLightBoxHalfXY, m_level + kLightBoxHalfZ));
            lightValue = context.getLights(context.owner, list.GetIndex(), box, lights);
        }
        SDrawRecord& record = *list.AddItem();
        // The two flags are different bits, so adding them is the same as combining them: the
        // result is 1 or 3.
        record.flags = kRecordBoundsValid + (pass.drawFlags & kPassCopiesScene);
        // The waves move the surface up and down after these bounds are set, so the height range
        // is widened by the sum of the active amplitudes. With level 10 and the default waves it
        // is 9.85 to 10.15.
        const float low[3] = {-kSurfaceHalfExtent, -kSurfaceHalfExtent, m_level - amplitude};
        const float high[3] = {kSurfaceHalfExtent, kSurfaceHalfExtent, m_level + amplitude};
        std::memcpy(record.boundsMin, low, sizeof(low));
        std::memcpy(record.boundsMax, high, sizeof(high));
        record.geometry = m_geometry->GetRenderHandle();
        record.baseVertex = int32_t(chunk.baseVertex);
        record.startIndex = chunk.startIndex;
        record.count = chunk.indexCount;
        record.bucket = uint32_t(pass.renderList);
        record.sortKey = 0;
        // The low two bits of the light value choose one of four variants: 5 takes variant 1. An
        // unlit pass uses variant 0.
        record.shaderProgram = chunk.shaders[0][k][lit ? lightValue & 3 : 0];
        record.blendState = pass.blendCode;
        record.depthStencilState = pass.depthCode;
        record.rasterizerState = pass.rasterCode;
        record.vertexTexture = chunk.extraTexture;
        std::memcpy(record.pixelTextures, chunk.textures, sizeof(record.pixelTextures));

        const SShaderProgram* program =
            context.findShader != nullptr ? context.findShader(context.owner, record.shaderProgram) : nullptr;
        // The constants set from here to EndShaderConstants belong to this record, so they must
        // stay between the two calls.
        record.constantBlock = list.BeginShaderConstants(program);
        list.SetShaderConstant(kConstantSurface, block, sizeof(block));
        // The material's own parameter overrides are written for each pass, as each record has its
        // own constants.
        if (material != nullptr)
            for (const SMaterialParamOverride& param : material->inputs.params)
                list.SetObjectConstant(param.index, &param.value);
        // A lit pass gets the directional strength even when no local light reaches the patch; the
        // light block is added only when the light value says that it holds lights.
        if (lit)
        {
            const float strength = 0.5f;
            list.SetShaderConstant(kConstantDirectionalStrength, &strength, sizeof(strength));
            if (lightValue & kLightsInBlock)
                list.SetShaderConstant(kConstantLocalLights, lights, kLightBlockBytes);
        }
        list.EndShaderConstants();
        ++added;
    }
    return added;
}

void CWaterGenerator::DrawDebug(IWaterDebugDraw& draw) const
{
    static constexpr uint32_t kStateColours[] = {0xFF808080, 0xFFFF0000, 0xFF008000, 0xFF0000FF};
    static_assert(std::size(kStateColours) == 4, "one colour per particle state");
    auto colourOf = [](int32_t state) {
        // A state outside 0 to 3 is drawn grey like state 0, instead of reading past the table.
        return state >= 0 && state < 4 ? kStateColours[state] : kStateColours[0];
    };
    for (const SParticle& particle : m_water)
        draw.WireSphere(particle.position, 0.2f, colourOf(particle.state));
    for (const SParticle& particle : m_custom)
    {
        const uint32_t colour = colourOf(particle.state);
        draw.WireSphere(particle.position, 0.1f, colour);
        char text[16];
        // A negative id shows as its unsigned value: -1 becomes 4294967295, whose ten digits fit
        // the buffer.
        std::snprintf(text, sizeof(text), "%u", uint32_t(particle.id));
        draw.Label(particle.position, colour, text);
    }
}

// Nothing happens without a mesh path, which SetWaterParams sets only while the water is enabled
// and a level path is known.
void CWaterGenerator::RegenerateMesh(CFileSystem& files, float farDistance)
{
    if (!m_enabled || m_meshPath.IsEmpty())
        return;
    const int32_t centre[2] = {0, 0};
    CJobGenerateWater job(files, m_meshPath, m_material.GetFileName(), m_scale0, m_scale1, centre, 0.0f, farDistance);
    job.Run();
    // Dropped before the reload, so ReloadGeometry cannot take its unchanged path and stores
    // whatever the source returns.
    Shutdown();
    ReloadGeometry();
    // Called whatever ReloadGeometry answers; if no geometry came back, the waves stay as they
    // were.
    ReadGeometryWaves();
}
