#pragma once
// The lightning and flare entities in the program: their shared context
// (one per process) with its frame answered by the renderer (the shared
// vertex buffers, the main frame's render list and flare sources, the
// world camera, the resource set's "lightning" and "flare" programs), their
// textures by the resource system, their lens flares by the scene's
// definitions and their bolt traces by the physics rays; the buffers made
// and released at the application's start-up and shutdown (the drawing
// service's calls); and the count of the level's lightnings and flares,
// which its entity script makes through the kinds' natives.
//
// Threads: main thread (the rays and the camera also from the post-tick
// jobs and transform jobs, read only).

#include "app/SystemServices.h"
#include "core/DynArray.h"
#include "entities/EffectContext.h"
#include "program/EntityLightsWiring.h"

#include <functional>

class CEntity;
class CEntityCamera;
class CRenderer;
class CReportWriter;
class CScriptObject;
class CWorld;

class CEffectEntitiesWiring
{
public:
    // renderer: not owned, must outlive this object; null: nothing drawn.
    explicit CEffectEntitiesWiring(CRenderer* renderer);
    CEffectEntitiesWiring(const CEffectEntitiesWiring&) = delete;
    CEffectEntitiesWiring& operator=(const CEffectEntitiesWiring&) = delete;

    CEffectContext& GetContext() { return m_context; }
    // The world whose camera the effects face (answering null without one).
    void SetWorldSource(std::function<CWorld*()> world) { m_world = std::move(world); }
    // The buffers' part of the application's start-up and shutdown.
    IDrawingService& GetService() { return m_service; }

    // Counts a lightning or flare of the level (other entities are not
    // counted).
    void CountLevelEntity(CEntity& entity);
    void Clear() { m_lightnings = m_flares = 0; }

    // "lightnings ..., bolts ...", "flares ..., flare sources ...".
    void Report(CReportWriter& out, CWorld* world) const;

private:
    class CFrame final : public IEffectFrame
    {
    public:
        explicit CFrame(CEffectEntitiesWiring& owner) : m_owner(owner) {}
        uint16_t CreateBuffer(uint8_t vertexFormat, uint32_t vertices, uint32_t indexCount, const uint16_t* indices,
                              const char* name) override;
        void ReleaseBuffer(uint16_t buffer) override;
        uint8_t* LockVertices(uint16_t buffer, uint32_t n, uint32_t& first) override;
        void UnlockVertices(uint16_t buffer, uint32_t unused) override;
        CRenderList* GetRenderList() override;
        SRenderFrameData* GetFrameData() override;
        bool GetCamera(SEffectCamera& camera) override;
        uint16_t GetLightningShader(uint32_t index) override;
        uint16_t GetFlareShader(uint32_t group, uint32_t combination) override;
        const SShaderProgram* FindShader(uint16_t program) override;
        uint16_t GetTextureHandle(const CTextureRes* texture) override;

    private:
        CEffectEntitiesWiring& m_owner;
    };
    class CService final : public IDrawingService
    {
    public:
        explicit CService(CEffectEntitiesWiring& owner) : m_owner(owner) {}
        void InitFlareBuffers() override;
        void InitLightningBuffers() override;
        void ReleaseFlareBuffers() override;
        void ReleaseLightningBuffers() override;

    private:
        CEffectEntitiesWiring& m_owner;
    };

    CRenderer* m_renderer;
    std::function<CWorld*()> m_world;
    CFrame m_frame{*this};
    CService m_service{*this};
    CResourceEntityTextures m_textures;
    CEffectContext m_context;
    uint32_t m_lightnings = 0;
    uint32_t m_flares = 0;
};
