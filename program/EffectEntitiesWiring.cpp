/*
 * Answers the lightning and flare entities' requests for buffers, render list, camera and shader
 * handles from the renderer, the current world and the resource system. The constructor ties these
 * answers to one shared context, which the service then passes to the entities' static calls that
 * make and release their buffers. Lookups made without a renderer, world or resource system answer
 * null, 0 or false. Level entities are counted as they are reported to the wiring, while the
 * report walks the world's registry for their live state.
 */
#include "program/EffectEntitiesWiring.h"

#include "entities/EntityFlare.h"
#include "entities/EntityLightning.h"
#include "program/ProgramReport.h"
#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "resources/RenderingRes.h"
#include "resources/ResourceSystem.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"
#include "world/EntityCamera.h"
#include "world/World.h"

CEffectEntitiesWiring::CEffectEntitiesWiring(CRenderer* renderer) : m_renderer(renderer)
{
    // The context is given pointers to members of this same object, so a copied wiring would still
    // point into the first one. That is why the deleted copy operations in the header matter.
    m_context.SetFrame(&m_frame);
    m_context.SetTextures(&m_textures);
}

// ---- The frame

uint16_t CEffectEntitiesWiring::CFrame::CreateBuffer(uint8_t vertexFormat, uint32_t vertices, uint32_t indexCount,
                                                     const uint16_t* indices, const char*)
{
    // Handle 0 stands for no buffer; Report reads the context's buffer handles the same way.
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
    // The pool is a temporary wrapped around the geometry buffer, so nothing that must last from
    // lock to unlock can live in it. UnlockVertices builds another one from the same handle.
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
    // On false the caller's camera is left unwritten, so its fields must not be used.
    if (entity == nullptr)
        return false;
    constexpr int kWorldView = 0, kMonoEye = 2;
    camera.position = entity->GetCameraPosition();
    // The inverse of the view matrix places the camera in the world. The rigid form holds only for
    // a view made of rotation and translation, without scale.
    camera.world = MatrixRigidInverse(entity->GetView());
    camera.viewProjection = entity->GetViewProjection(kWorldView, kMonoEye);
    camera.inverseViewProjection = entity->GetInverseViewProjection(kWorldView, kMonoEye);
    camera.nearDistance = entity->GetNear();
    if (m_owner.m_renderer != nullptr)
    {
        // An output of 0 by 0 is reported as 1 by 1, so a division by these sizes cannot be by
        // zero. Without a renderer both fields keep what the caller had in them.
        camera.screenWidth = float(std::max<uint32_t>(m_owner.m_renderer->GetOutputWidth(), 1));
        camera.screenHeight = float(std::max<uint32_t>(m_owner.m_renderer->GetOutputHeight(), 1));
    }
    return true;
}

uint16_t CEffectEntitiesWiring::CFrame::GetLightningShader(uint32_t index)
{
    CResourceSystem* resources = GetResourceSystem();
    return resources != nullptr ? RenderHandleOf(resources->resourceSet.GetLightning(index)) : 0;
}

uint16_t CEffectEntitiesWiring::CFrame::GetFlareShader(uint32_t group, uint32_t combination)
{
    CResourceSystem* resources = GetResourceSystem();
    return resources != nullptr ? RenderHandleOf(resources->resourceSet.GetFlare(group, combination)) : 0;
}

const SShaderProgram* CEffectEntitiesWiring::CFrame::FindShader(uint16_t program)
{
    // The two shader getters above answer 0 without a resource system, so 0 becomes null here
    // before the renderer is asked.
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

void CEffectEntitiesWiring::CountLevelEntity(CEntity& entity)
{
    // An entity with both flags counts as a lightning only. Report tests the flags in the same
    // order, so both sort an entity alike.
    if ((entity.GetTypeFlags() & TYPE_LIGHTNING) != 0)
        ++m_lightnings;
    else if ((entity.GetTypeFlags() & TYPE_FLARE) != 0)
        ++m_flares;
}

void CEffectEntitiesWiring::Report(CReportWriter& out, CWorld* world) const
{
    // These four are recounted from the registry on each call, unlike m_lightnings and m_flares,
    // which hold whatever CountLevelEntity has added since the last Clear.
    uint32_t bolts = 0, active = 0, flaresShown = 0, flickering = 0;
    if (world != nullptr)
        for (uint32_t id = 0; id < world->GetRegistrySize(); ++id)
        {
            CEntity* entity = world->GetEntity(id);
            if (entity == nullptr)
                continue;
            if ((entity->GetTypeFlags() & TYPE_LIGHTNING) != 0)
            {
                // The cast has no runtime check; the type flag tested above is all that vouches
                // for the class.
                auto* lightning = static_cast<CEntityLightning*>(entity);
                bolts += lightning->GetBoltCount();
                active += lightning->IsActive() ? 1 : 0;
            }
            else if ((entity->GetTypeFlags() & TYPE_FLARE) != 0)
            {
                flaresShown += static_cast<CEntityFlare*>(entity)->IsShown() ? 1 : 0;
                // A flare counts as flickering while it sits in the post-tick job list; position
                // -1 means it is not in it.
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
