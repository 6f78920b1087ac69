#pragma once
// The effect renderers in the running program: the particle lights and the
// particle renderer, made and released at the application's start-up and
// shutdown (its IDrawingService calls, through the drawing service), the
// rain map and the water generator reached by the world through its drawing
// part and the physics water volumes through the water-surface seam, the
// rain map's file loaded when the level's scripts ask for it, and the
// drawing of the world's particle emitters. Main thread.

#include "app/SystemServices.h"
#include "program/EffectsEntityHooks.h"
#include "render/draw/ParticleData.h"
#include "render/draw/ParticleLights.h"
#include "render/draw/ParticleRenderer.h"
#include "render/draw/RainMap.h"
#include "render/draw/WaterGenerator.h"
#include "world/WorldServices.h"

class CCrtRandom;
class CFileSystem;
class CFontManager;
class CParticleEmitterEvents;
class CSceneRenderParams;
class CLineRender;
class CRenderer;
class CReportWriter;
class CShaderResManager;
class CWorldService;

class CEffectsWiring
{
public:
    // All not owned; they must outlive the wiring.
    CEffectsWiring(CRenderer& renderer, CShaderResManager& shaders, CLineRender& drawer, CWorldService& world,
                   CCrtRandom& random);
    CEffectsWiring(const CEffectsWiring&) = delete;
    CEffectsWiring& operator=(const CEffectsWiring&) = delete;

    // The effect renderers' part of the application's start-up and shutdown.
    IDrawingService& GetService() { return m_service; }
    // The rain map's and the water's part of the world's drawing.
    IWorldDrawing& GetWorldDrawing() { return m_worldDrawing; }
    IWaterSurfaceGenerator& GetWaterSurface() { return m_waterSurface; }
    // The world's emitters' shared state (not owned; null: none): their wind,
    // and the rain map their rain-map spawning places drops with.
    void SetEmitterEvents(CParticleEmitterEvents* events);
    // QAreaLoader.RainMapLoad: the current level's ".rainmap" (beside its
    // sector and foliage files) for the rain map, when the level uses one.
    void LoadRainMap(CFileSystem& files);
    // The font the water particles' debug view labels with (not owned;
    // null: no labels).
    void SetFonts(CFontManager* fonts) { m_fonts = fonts; }
    // Where the emitters' wind comes from (not owned; null: no wind).
    void SetSceneParams(const CSceneRenderParams* scene) { m_scene = scene; }
    // What the water particles' crests call in the scripts (not owned;
    // null: nothing).
    void SetWaterScripts(IWaterScripts* scripts) { m_waterScripts = scripts != nullptr ? scripts : &m_noWaterScripts; }

    CParticleLights& GetParticleLights() { return m_lights; }
    CParticleRenderer& GetParticleRenderer() { return m_particles; }
    CRainMap& GetRainMap() { return m_rain; }
    CWaterGenerator& GetWaterGenerator() { return m_water; }

    // "particle renderer ...", "particle lights ...", "rain ...", "water ...",
    // "particle emitters ...".
    void Report(CReportWriter& out);

private:
    class CService final : public IDrawingService
    {
    public:
        explicit CService(CEffectsWiring& owner) : m_owner(owner) {}
        void InitParticleLights() override;
        void InitParticleRenderer(int spriteVertices, int meshInstances, int chainsPerPattern) override;
        void ShutdownWaterGenerator() override;
        void ShutdownParticleRenderer() override;
        void ShutdownParticleLights() override;

    private:
        CEffectsWiring& m_owner;
    };
    class CWorldPart final : public IWorldDrawing
    {
    public:
        explicit CWorldPart(CEffectsWiring& owner) : m_owner(owner) {}
        void ResetRainMap() override;
        void UpdateRainMap() override;
        void AddRainMapFrameData() override;
        void TickWater(float gameDelta) override;
        void AddWaterFrameData() override;

    private:
        CEffectsWiring& m_owner;
    };
    class CWaterSurface final : public IWaterSurfaceGenerator
    {
    public:
        explicit CWaterSurface(CEffectsWiring& owner) : m_owner(owner) {}
        void RegisterWaterArea(const void* volume, const Vec3& position, const Quaternion& rotation,
                               const Vec3& halfExtents) override;
        void UnregisterWaterArea(const void* volume) override;
        bool HasWaves() override;
        void EvaluateSurface(const Vec3& point, Vec3& surfacePoint, Vec3& normal) override;

    private:
        CEffectsWiring& m_owner;
    };

    // The water mesh of the world's level, from the world's geometry
    // manager.
    class CWaterGeometry final : public IWaterGeometrySource
    {
    public:
        explicit CWaterGeometry(CEffectsWiring& owner) : m_owner(owner) {}
        String GetLevelPath() override;
        CGeometryRes* GetGeometry(const String& path) override;

    private:
        CEffectsWiring& m_owner;
    };

    // The water particles' debug view over the line drawer and the fonts.
    class CWaterDebugDraw final : public IWaterDebugDraw
    {
    public:
        explicit CWaterDebugDraw(CEffectsWiring& owner) : m_owner(owner) {}
        void WireSphere(const Vec3& centre, float radius, uint32_t colour) override;
        void Label(const Vec3& point, uint32_t colour, const char* text) override;

    private:
        CEffectsWiring& m_owner;
    };

    // The active camera as the effect renderers see it; false without one.
    bool GetCamera(SDrawCamera& camera) const;
    // The world's particle emitters seen this frame, through the particle
    // renderer (main thread only, so not from the gather jobs).
    void DrawEmitters(const SDrawCamera& camera);
    SParticleDrawContext MakeDrawContext(const SDrawCamera& camera);

    CRenderer& m_renderer;
    CLineRender& m_drawer;
    CWorldService& m_world;
    CCrtRandom& m_random;
    CParticleLights m_lights;
    CParticleRenderer m_particles;
    CRainMap m_rain;
    CWaterGenerator m_water;
    CEffectsEntityHooks m_hooks;
    IWaterScripts m_noWaterScripts;
    IWaterScripts* m_waterScripts = &m_noWaterScripts;
    CParticleEmitterEvents* m_emitterEvents = nullptr;
    const CSceneRenderParams* m_scene = nullptr;
    CService m_service{*this};
    CWorldPart m_worldDrawing{*this};
    CWaterSurface m_waterSurface{*this};
    CWaterGeometry m_waterGeometry{*this};
    CWaterDebugDraw m_waterDebug{*this};
    CFontManager* m_fonts = nullptr;
    // The game clock's total time at the last water tick: the time the
    // frame gives the water shader, so the waves here are the waves drawn.
    float m_gameTime = 0.0f;
    float m_gameDelta = 0.0f;
    uint32_t m_spriteRecords = 0;
    uint32_t m_spritesDrawn = 0;
    uint32_t m_meshRecords = 0;     // instanced records of mesh particles, all frames
    uint32_t m_meshInstances = 0;   // their instances, all frames
    uint32_t m_surfaceRecords = 0;  // the water surface's records, all frames
    uint32_t m_surfaceFrames = 0;   // frames that drew the water surface
};
