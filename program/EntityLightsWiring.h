#pragma once
// The placed lights and environment-map probes in the program: their frame
// side answered by the renderer (the main frame's light array and shadow
// casters, the shadow atlas, the back buffer, the command stream), their
// textures by the resource system; and the count of the level's lights and
// probes, which its entity script makes through the kinds' natives.
//
// Threads: the frame side from the gather jobs (AddLightRecord locks);
// everything else on the main thread.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "entities/LightFrame.h"

#include <atomic>

class CEntity;
class CEntityContext;
class CRenderer;
class CReportWriter;
class CScriptObject;
class CWorld;

class CRendererLightFrame final : public IEntityLightFrame
{
public:
    // renderer: not owned, must outlive this object; null: records are
    // counted and dropped, there is no atlas.
    explicit CRendererLightFrame(CRenderer* renderer) : m_renderer(renderer) {}

    void AddLightRecord(const SRenderLight& record) override;
    void AddRainBoxRecord(const SRenderRainBox& record) override;
    uint32_t AddShadowCasters(uint32_t n) override;
    void GetShadowAtlasSize(uint32_t& width, uint32_t& height) override;
    void GetScreenSize(float& width, float& height) override;
    void SendCommand(uint32_t id, const void* payload, uint32_t size) override;

    // Over the run: records appended, those whose shadow was set up, those
    // with a shadow map, casters.
    uint64_t GetRecordCount() const { return m_records.load(std::memory_order_relaxed); }
    uint64_t GetSetupCount() const { return m_setups.load(std::memory_order_relaxed); }
    uint64_t GetShadowedCount() const { return m_shadowed.load(std::memory_order_relaxed); }
    uint64_t GetCasterCount() const { return m_casters.load(std::memory_order_relaxed); }
    // Rain-box records appended over the run.
    uint64_t GetRainBoxRecordCount() const { return m_rainBoxes.load(std::memory_order_relaxed); }

private:
    CRenderer* m_renderer;
    CMutex m_lock;
    std::atomic<uint64_t> m_records{0};
    std::atomic<uint64_t> m_setups{0};
    std::atomic<uint64_t> m_shadowed{0};
    std::atomic<uint64_t> m_casters{0};
    std::atomic<uint64_t> m_rainBoxes{0};
};

// Textures through the resource system's texture manager and resource set.
class CResourceEntityTextures final : public IEntityTextures
{
public:
    CTextureRes* Get(const String& path) override;
    CTextureRes* GetFixed(const char* name) override;
    bool IsDefault(const CTextureRes* texture) override;
    uint32_t GetKind(const CTextureRes* texture) override;
    void Release(CTextureRes* texture) override;
};

class CEntityLightsWiring
{
public:
    // Gives the context its frame side and textures; renderer as above.
    CEntityLightsWiring(CEntityContext& context, CRenderer* renderer);
    CEntityLightsWiring(const CEntityLightsWiring&) = delete;
    CEntityLightsWiring& operator=(const CEntityLightsWiring&) = delete;

    // Counts a light or probe of the level (other entities are not counted).
    void CountLevelEntity(CEntity& entity);
    void Clear() { m_lights = m_shadowedLights = m_probes = 0; }

    // The lights and probes made and registered; over the run the light
    // records, shadow set-ups, records with shadow maps and casters, and
    // litBlocks, the forward light blocks that held lights.
    void Report(CReportWriter& out, CWorld* world, uint64_t litBlocks) const;

private:
    CEntityContext& m_context;
    CRendererLightFrame m_frame;
    CResourceEntityTextures m_textures;
    uint32_t m_lights = 0;
    uint32_t m_shadowedLights = 0;
    uint32_t m_probes = 0;
};
