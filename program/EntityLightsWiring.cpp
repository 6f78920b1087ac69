/*
 * Passes the frame data of lights and rain boxes to the renderer's main frame, hands out textures
 * from the resource system, and tallies the level's lights and probes for a report. The wiring
 * object gives the entity context pointers to its own frame and texture members, and lights then
 * reach the renderer through those. Run totals live in relaxed atomics because they only feed the
 * report and order no other data. Without a renderer, the record and caster counts still advance
 * but nothing is stored or sent.
 */
#include "program/EntityLightsWiring.h"

#include "entities/EntityContext.h"
#include "entities/EntityEnvMap.h"
#include "entities/EntityLight.h"
#include "program/ProgramReport.h"
#include "render/FrameRecords.h"
#include "render/Renderer.h"
#include "resources/ResourceServices.h"
#include "resources/ResourceSystem.h"
#include "resources/TextureRes.h"
#include "world/World.h"

// ---- Frame side

void CRendererLightFrame::AddLightRecord(const SRenderLight& record)
{
    m_records.fetch_add(1, std::memory_order_relaxed);
    // The set-up sizes the map once the light's shadow is not faded out.
    if (record.shadowTileWidth != 0)
        m_setups.fetch_add(1, std::memory_order_relaxed);
    // Counted apart from the set-ups, since the tile width and the shadows field are tested
    // independently and a record may add to either total, both or neither.
    if (record.shadows != 0)
        m_shadowed.fetch_add(1, std::memory_order_relaxed);
    if (m_renderer == nullptr)
        return;
    // The gather jobs append at once; the array may move as it grows.
    CMutexLock lock(m_lock);
    m_renderer->GetMainFrame().lights.PushBack(record);
}

void CRendererLightFrame::AddRainBoxRecord(const SRenderRainBox& record)
{
    m_rainBoxes.fetch_add(1, std::memory_order_relaxed);
    if (m_renderer == nullptr)
        return;
    // The same mutex guards the light array, so light and rain-box appends also wait for each
    // other.
    CMutexLock lock(m_lock);
    m_renderer->GetMainFrame().rainBoxes.PushBack(record);
}

// Returns the frame's caster count from before the addition, which is where the caller's run of n
// starts. With 5 casters already counted, a call with 3 returns 5 and leaves 8, so jobs adding at
// the same time get runs that do not overlap. Without a renderer the result is 0 for every call.
uint32_t CRendererLightFrame::AddShadowCasters(uint32_t n)
{
    m_casters.fetch_add(n, std::memory_order_relaxed);
    if (m_renderer == nullptr)
        return 0;
    return m_renderer->GetMainFrame().shadowCasterCount.fetch_add(n);
}

void CRendererLightFrame::GetShadowAtlasSize(uint32_t& width, uint32_t& height)
{
    // Zeroed first, so that a caller without a renderer reads a 0 by 0 atlas and not stale values.
    width = height = 0;
    if (m_renderer == nullptr)
        return;
    const CRenderTarget& atlas = m_renderer->GetRenderTarget(TARGET_SHADOW_MAP);
    width = atlas.width;
    height = atlas.height;
}

void CRendererLightFrame::GetScreenSize(float& width, float& height)
{
    width = m_renderer != nullptr ? float(m_renderer->GetRenderWidth()) : 0.0f;
    height = m_renderer != nullptr ? float(m_renderer->GetRenderHeight()) : 0.0f;
}

void CRendererLightFrame::SendCommand(uint32_t id, const void* payload, uint32_t size)
{
    if (m_renderer != nullptr)
        m_renderer->SendCommand(id, payload, size);
}

// ---- Textures

CTextureRes* CResourceEntityTextures::Get(const String& path)
{
    CResourceManager<CTextureRes>* textures = GetResourceServices().textures;
    return textures != nullptr ? textures->Get(CPath(path)) : nullptr;
}

CTextureRes* CResourceEntityTextures::GetFixed(const char* name)
{
    CResourceSystem* system = GetResourceSystem();
    CTextureRes* texture =
        system != nullptr ? system->resourceSet.GetNamedTexture(CRenderer::BuiltinTextureIndex(name)) : nullptr;
    // Takes a reference for the caller, so that the matching Release gives back this one and not
    // one the resource set relies on.
    if (texture != nullptr)
        texture->AddRef(false);
    return texture;
}

bool CResourceEntityTextures::IsDefault(const CTextureRes* texture)
{
    CResourceManager<CTextureRes>* textures = GetResourceServices().textures;
    return textures != nullptr && textures->GetDefault() == texture;
}

uint32_t CResourceEntityTextures::GetKind(const CTextureRes* texture)
{
    return texture != nullptr ? texture->GetTextureKind() : 0;
}

void CResourceEntityTextures::Release(CTextureRes* texture)
{
    if (texture != nullptr)
        texture->Release();
}

// ---- The level's lights and probes

CEntityLightsWiring::CEntityLightsWiring(CEntityContext& context, CRenderer* renderer)
    : m_context(context), m_frame(renderer)
{
    // The context is handed addresses of members, so this object must stay alive for as long as
    // the context uses them.
    m_context.SetLightFrame(&m_frame);
    m_context.SetTextures(&m_textures);
}

// The type flag alone justifies the static cast to a light. Nothing here remembers entities, so
// one passed twice counts twice until Clear.
void CEntityLightsWiring::CountLevelEntity(CEntity& entity)
{
    if ((entity.GetTypeFlags() & TYPE_LIGHT) != 0)
    {
        ++m_lights;
        m_shadowedLights += static_cast<CEntityLight&>(entity).CastsShadowMaps() ? 1 : 0;
    }
    else if ((entity.GetTypeFlags() & TYPE_ENVMAP) != 0)
        ++m_probes;
}

// Mixes two sources: the totals gathered by CountLevelEntity and a walk over the registry as it
// stands now, so the figures in one line can differ. Without a world the walked figures are 0.
void CEntityLightsWiring::Report(CReportWriter& out, CWorld* world, uint64_t litBlocks) const
{
    uint32_t registered = 0, probesEnabled = 0;
    if (world != nullptr)
        for (uint32_t id = 0; id < world->GetRegistrySize(); ++id)
        {
            CEntity* entity = world->GetEntity(id);
            // An id without an entity gives null, which fails both casts and is skipped. A light
            // counts as registered unless the low 16 bits of its handle are 0xFFFF: 0x00010003
            // counts, 0x0001FFFF does not.
            if (auto* light = dynamic_cast<CEntityLight*>(entity))
                registered += (light->GetSceneHandle() & 0xFFFF) != 0xFFFF ? 1 : 0;
            else if (auto* probe = dynamic_cast<CEntityEnvMap*>(entity))
                probesEnabled += probe->IsEnabled() ? 1 : 0;
        }
    out.Line("lights %u (in the light tree %u, casting shadows %u), environment maps %u (enabled %u, listed %u)",
             m_lights, registered, m_shadowedLights, m_probes, probesEnabled,
             world != nullptr ? world->GetEnvMapCount() : 0u);
    out.Line("light records drawn %llu, shadow set-ups %llu, with shadow maps %llu, shadow casters %llu",
             static_cast<unsigned long long>(m_frame.GetRecordCount()),
             static_cast<unsigned long long>(m_frame.GetSetupCount()),
             static_cast<unsigned long long>(m_frame.GetShadowedCount()),
             static_cast<unsigned long long>(m_frame.GetCasterCount()));
    out.Line("forward light blocks holding lights %llu", static_cast<unsigned long long>(litBlocks));
    out.Line("rain-box records %llu", static_cast<unsigned long long>(m_frame.GetRainBoxRecordCount()));
}
