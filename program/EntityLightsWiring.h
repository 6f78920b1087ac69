#pragma once
// The placed lights and environment-map probes in the program: their frame
// side answered by the renderer (the main frame's light array and shadow
// casters, the shadow atlas, the back buffer, the command stream), their
// textures by the resource system, and the lights and probes of the sample
// level that the map stand-in makes until the scripts' natives do, through
// the members those natives bind:
//   "Lights":  [{ Type (0 point, 1 spot, 2 tube, 3 angle tube), Position =
//              [x, y, z], Orientation = [x, y, z, w] (optional), Color =
//              [r, g, b], Intensity, Range, InnerRange (optional), Hotspot,
//              Falloff (radians, optional), CastShadows (optional) }]
//   "EnvMaps": [{ Name, Position = [x, y, z], ClipBoxSize = [x, y, z]
//              (optional: a clip box centred on the probe) }]
// Bad entries are said once each and skipped.
//
// Threads: the frame side from the gather jobs (AddLightRecord locks);
// everything else on the main thread.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "entities/LightFrame.h"

#include <atomic>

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

private:
    CRenderer* m_renderer;
    CMutex m_lock;
    std::atomic<uint64_t> m_records{0};
    std::atomic<uint64_t> m_setups{0};
    std::atomic<uint64_t> m_shadowed{0};
    std::atomic<uint64_t> m_casters{0};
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

    // Makes the level's lights and probes; placed receives their ids.
    void MakeLevelEntities(CWorld& world, const CScriptObject& level, TDynArray<uint32_t>& placed);
    void Clear() { m_lights = m_shadowedLights = m_probes = 0; }

    // The lights and probes made and registered; over the run the light
    // records, shadow set-ups, records with shadow maps and casters, and
    // litBlocks, the forward light blocks that held lights.
    void Report(CReportWriter& out, CWorld* world, uint64_t litBlocks) const;

private:
    void MakeLights(CWorld& world, const CScriptObject& lights, TDynArray<uint32_t>& placed);
    void MakeProbes(CWorld& world, const CScriptObject& probes, TDynArray<uint32_t>& placed);

    CEntityContext& m_context;
    CRendererLightFrame m_frame;
    CResourceEntityTextures m_textures;
    uint32_t m_lights = 0;
    uint32_t m_shadowedLights = 0;
    uint32_t m_probes = 0;
};
