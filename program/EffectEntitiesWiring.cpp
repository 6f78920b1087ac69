#include "program/EffectEntitiesWiring.h"

#include "core/MessageSink.h"
#include "entities/EntityFlare.h"
#include "entities/EntityLightning.h"
#include "program/LevelValues.h"
#include "program/ProgramReport.h"
#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "resources/ResourceSystem.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"
#include "script/ScriptObject.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace
{
uint16_t HandleOf(const CShaderRes* shader) { return shader != nullptr ? shader->GetRenderHandle() : 0; }

float NumberOr(const CScriptObject& table, const char* key, float fallback)
{
    const CScriptObject v = table.GetValue(key);
    const auto kind = v.GetKind();
    return kind == CScriptObject::KIND_FLOAT || kind == CScriptObject::KIND_INTEGER ? v.ToFloat() : fallback;
}

String TextOf(const CScriptObject& table, const char* key)
{
    const char* text = table.GetString(key);
    return String(text != nullptr ? text : "");
}
} // namespace

CEffectEntitiesWiring::CEffectEntitiesWiring(CRenderer* renderer) : m_renderer(renderer)
{
    m_context.SetFrame(&m_frame);
    m_context.SetTextures(&m_textures);
}

// ---- The frame

uint16_t CEffectEntitiesWiring::CFrame::CreateBuffer(uint8_t vertexFormat, uint32_t vertices, uint32_t indexCount,
                                                     const uint16_t* indices, const char*)
{
    CRenderer* renderer = m_owner.m_renderer;
    return renderer != nullptr ? renderer->CreateGeometryBuffer(vertexFormat, vertices, indexCount, indices, true, false)
                               : 0;
}

void CEffectEntitiesWiring::CFrame::ReleaseBuffer(uint16_t buffer)
{
    if (m_owner.m_renderer != nullptr)
        m_owner.m_renderer->ReleaseGeometryBuffer(buffer);
}

uint8_t* CEffectEntitiesWiring::CFrame::LockVertices(uint16_t buffer, uint32_t n, uint32_t& first)
{
    SGeometryBuffer* pool = m_owner.m_renderer != nullptr ? m_owner.m_renderer->FindGeometry(buffer) : nullptr;
    return pool != nullptr ? CDynamicVertexPool(*pool).Lock(n, first) : nullptr;
}

void CEffectEntitiesWiring::CFrame::UnlockVertices(uint16_t buffer, uint32_t unused)
{
    if (SGeometryBuffer* pool = m_owner.m_renderer->FindGeometry(buffer))
        CDynamicVertexPool(*pool).Unlock(unused);
}

CRenderList* CEffectEntitiesWiring::CFrame::GetRenderList()
{
    return m_owner.m_renderer != nullptr ? &m_owner.m_renderer->GetMainFrame().GetRenderList(0) : nullptr;
}

SRenderFrameData* CEffectEntitiesWiring::CFrame::GetFrameData()
{
    return m_owner.m_renderer != nullptr ? &m_owner.m_renderer->GetMainFrame() : nullptr;
}

bool CEffectEntitiesWiring::CFrame::GetCamera(SEffectCamera& camera)
{
    CWorld* world = m_owner.m_world ? m_owner.m_world() : nullptr;
    const CEntityCamera* entity = world != nullptr ? world->GetCamera() : nullptr;
    if (entity == nullptr)
        return false;
    constexpr int kWorldView = 0, kMonoEye = 2;
    camera.position = entity->GetCameraPosition();
    camera.world = MatrixRigidInverse(entity->GetView());
    camera.viewProjection = entity->GetViewProjection(kWorldView, kMonoEye);
    camera.inverseViewProjection = entity->GetInverseViewProjection(kWorldView, kMonoEye);
    camera.nearDistance = entity->GetNear();
    if (m_owner.m_renderer != nullptr)
    {
        camera.screenWidth = float(std::max<uint32_t>(m_owner.m_renderer->GetOutputWidth(), 1));
        camera.screenHeight = float(std::max<uint32_t>(m_owner.m_renderer->GetOutputHeight(), 1));
    }
    return true;
}

uint16_t CEffectEntitiesWiring::CFrame::GetLightningShader(uint32_t index)
{
    CResourceSystem* resources = GetResourceSystem();
    return resources != nullptr ? HandleOf(resources->resourceSet.GetLightning(index)) : 0;
}

uint16_t CEffectEntitiesWiring::CFrame::GetFlareShader(uint32_t group, uint32_t combination)
{
    CResourceSystem* resources = GetResourceSystem();
    return resources != nullptr ? HandleOf(resources->resourceSet.GetFlare(group, combination)) : 0;
}

const SShaderProgram* CEffectEntitiesWiring::CFrame::FindShader(uint16_t program)
{
    return m_owner.m_renderer != nullptr && program != 0 ? m_owner.m_renderer->FindShader(program) : nullptr;
}

uint16_t CEffectEntitiesWiring::CFrame::GetTextureHandle(const CTextureRes* texture)
{
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}

// ---- Start-up and shutdown

void CEffectEntitiesWiring::CService::InitFlareBuffers() { CEntityFlare::InitGeometryBuffer(m_owner.m_context); }

void CEffectEntitiesWiring::CService::InitLightningBuffers()
{
    CEntityLightning::InitGeometryBuffer(m_owner.m_context);
}

void CEffectEntitiesWiring::CService::ReleaseFlareBuffers()
{
    CEntityFlare::ReleaseGeometryBuffer(m_owner.m_context);
}

void CEffectEntitiesWiring::CService::ReleaseLightningBuffers()
{
    CEntityLightning::ReleaseGeometryBuffer(m_owner.m_context);
}

// ---- The level's lightnings and flares

void CEffectEntitiesWiring::MakeLevelEntities(CWorld& world, const CScriptObject& level, TDynArray<uint32_t>& placed)
{
    MakeLightnings(world, level.GetValue("Lightnings"), placed);
    MakeFlares(world, level.GetValue("Flares"), placed);
}

void CEffectEntitiesWiring::MakeLightnings(CWorld& world, const CScriptObject& lightnings,
                                           TDynArray<uint32_t>& placed)
{
    if (!lightnings.IsArray())
        return;
    for (int64_t i = 0; i < lightnings.GetSize(); ++i)
    {
        const CScriptObject entry = lightnings.GetValue(CScriptKey(i));
        Vec3 position, start, end;
        const CScriptObject templ = entry.IsTable() ? entry.GetValue("Template") : CScriptObject();
        if (!entry.IsTable() || !ReadLevelVec3(entry.GetValue("Position"), position) ||
            !ReadLevelVec3(entry.GetValue("Start"), start) || !ReadLevelVec3(entry.GetValue("End"), end) ||
            !templ.IsTable())
        {
            ReportMessage("Level lightning %lld: it needs Position, Start, End and Template",
                          static_cast<long long>(i));
            continue;
        }
        CEntityLightning* lightning = CEntityLightning::CreateLightning(world, m_context);
        lightning->SetLocalPosition(position);
        lightning->SetTemplate(templ);
        lightning->SetStartPosition(start.x, start.y, start.z);
        lightning->SetEndPosition(end.x, end.y, end.z);
        lightning->Create();
        lightning->SetActive(true);
        placed.PushBack(lightning->GetId());
        ++m_lightnings;
    }
}

void CEffectEntitiesWiring::MakeFlares(CWorld& world, const CScriptObject& flares, TDynArray<uint32_t>& placed)
{
    if (!flares.IsArray())
        return;
    for (int64_t i = 0; i < flares.GetSize(); ++i)
    {
        const CScriptObject entry = flares.GetValue(CScriptKey(i));
        Vec3 position;
        float size[2] = {1.0f, 1.0f}, colour[3] = {1.0f, 1.0f, 1.0f}, distance[4] = {0.0f, 1.0f, 100.0f, 150.0f};
        if (!entry.IsTable() || !ReadLevelVec3(entry.GetValue("Position"), position) ||
            (entry.Exists("Size") && !ReadLevelNumbers(entry.GetValue("Size"), size, 2)) ||
            (entry.Exists("Color") && !ReadLevelNumbers(entry.GetValue("Color"), colour, 3)) ||
            (entry.Exists("Distance") && !ReadLevelNumbers(entry.GetValue("Distance"), distance, 4)))
        {
            ReportMessage("Level flare %lld: it needs Position (Size, Color and Distance as numbers)",
                          static_cast<long long>(i));
            continue;
        }
        float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (entry.Exists("Orientation"))
            ReadLevelNumbers(entry.GetValue("Orientation"), orientation, 4);
        CEntityFlare* flare = CEntityFlare::CreateFlare(world, m_context, 0, NumberOr(entry, "ViewDistance", 100.0f));
        flare->SetLocalTransform(position, Quaternion(orientation[3], orientation[0], orientation[1], orientation[2]));
        flare->SetTexture(TextOf(entry, "Texture"));
        flare->SetParams(size[0], size[1], 0.0f, 0.0f, true, 0.0f, 0);
        flare->SetColor(colour[0], colour[1], colour[2], NumberOr(entry, "Intensity", 1.0f));
        flare->SetDistanceParams(distance[0], distance[1], distance[2], distance[3]);
        float flicker[3] = {0.0f, 10.0f, 1.0f};
        if (entry.Exists("Flicker") && ReadLevelNumbers(entry.GetValue("Flicker"), flicker, 3))
            flare->SetAnimParams(int32_t(flicker[0]), flicker[1], flicker[2]);
        const CScriptObject beam = entry.GetValue("Beam");
        if (beam.IsTable())
        {
            float half[2] = {0.5f, 2.0f}, beamColour[3] = {1.0f, 1.0f, 1.0f};
            ReadLevelNumbers(beam.GetValue("Size"), half, 2);
            ReadLevelNumbers(beam.GetValue("Color"), beamColour, 3);
            flare->SetVolumetricTexture(TextOf(beam, "Texture"));
            flare->SetVolumetricSize(half[0], half[1]);
            flare->SetVolumetricParams(NumberOr(beam, "Offset", 0.0f), 0.0f);
            flare->SetVolumetricColor(beamColour[0], beamColour[1], beamColour[2], NumberOr(beam, "Intensity", 1.0f));
            flare->SetVolumetricBlendMode(int32_t(NumberOr(beam, "BlendMode", 1.0f)));
            flare->SetVolumetricDistanceParams(0.0f, 1.0f, distance[2], distance[3]);
            const CScriptObject noise = beam.GetValue("Noise");
            if (noise.IsTable())
            {
                float scale[2] = {1.0f, 1.0f};
                ReadLevelNumbers(noise.GetValue("Scale"), scale, 2);
                flare->SetVolumetricNoiseTexture(0, TextOf(noise, "Texture"));
                flare->SetVolumetricNoiseParams(0, scale[0], scale[1], NumberOr(noise, "Speed", 0.0f),
                                                NumberOr(noise, "Elevation", 0.0f), NumberOr(noise, "Azimuth", 0.0f),
                                                false, false);
            }
        }
        placed.PushBack(flare->GetId());
        ++m_flares;
    }
}

void CEffectEntitiesWiring::Report(CReportWriter& out, CWorld* world) const
{
    uint32_t bolts = 0, active = 0, flaresShown = 0, flickering = 0;
    if (world != nullptr)
        for (uint32_t id = 0; id < world->GetRegistrySize(); ++id)
        {
            CEntity* entity = world->GetEntity(id);
            if (entity == nullptr)
                continue;
            if ((entity->GetTypeFlags() & TYPE_LIGHTNING) != 0)
            {
                auto* lightning = static_cast<CEntityLightning*>(entity);
                bolts += lightning->GetBoltCount();
                active += lightning->IsActive() ? 1 : 0;
            }
            else if ((entity->GetTypeFlags() & TYPE_FLARE) != 0)
            {
                flaresShown += static_cast<CEntityFlare*>(entity)->IsShown() ? 1 : 0;
                flickering += entity->GetListPosition(WL_POST_TICK_JOB) != -1 ? 1 : 0;
            }
        }
    const CEffectContext& c = m_context;
    out.Line("lightnings %u (active %u), bolts %u; bolts drawn %llu, lightning records %llu, buffer %s", m_lightnings,
             active, bolts, static_cast<unsigned long long>(c.boltsDrawn.load()),
             static_cast<unsigned long long>(c.lightningRecords.load()), c.lightningBuffer != 0 ? "made" : "none");
    out.Line("flares %u (shown %u, flickering %u); flare sources %llu (vertices %llu), beams drawn %llu, buffer %s",
             m_flares, flaresShown, flickering, static_cast<unsigned long long>(c.flareSources.load()),
             static_cast<unsigned long long>(c.flareVertices.load()), static_cast<unsigned long long>(c.beams.load()),
             c.flareBuffer != 0 ? "made" : "none");
}
