#pragma once
// The primitive drawer in the running program: the one CLineRender, made
// after the renderer and the resource system, its start-up and shutdown
// through the application's IDrawingService, and the seats it fills: the
// font manager's draw target, the curves' line drawer, the console's
// drawer (rectangles through the drawer, text and metrics through the font
// manager, textures through the texture manager), the world's drawing part
// and the debug collision display's sphere and text. Main thread.

#include "app/DebugPhysicsCollisions.h"
#include "app/SystemServices.h"
#include "console/IConsoleDrawer.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"
#include "world/WorldServices.h"

#include <vector>

class CDebugViews;
class CFontManager;
class CReportWriter;
class CTextureRes;
template <class T>
class CResourceManager;

// CLineRender::Init and Release at the places of the application's
// start-up and shutdown.
class CDrawingService : public IDrawingService
{
public:
    explicit CDrawingService(CLineRender& drawer) : m_drawer(drawer) {}
    void InitLineRender(int vertices) override;
    void ShutdownLineRender() override;
    // The effect renderers' start-up and shutdown go to effects (null: none).
    void SetEffects(IDrawingService* effects) { m_effects = effects; }
    // The flare and lightning entities' shared buffers go to entities
    // (null: none).
    void SetEffectEntities(IDrawingService* entities) { m_entities = entities; }
    void InitFlareBuffers() override;
    void InitLightningBuffers() override;
    void ReleaseFlareBuffers() override;
    void ReleaseLightningBuffers() override;
    void InitParticleLights() override;
    void InitParticleRenderer(int spriteVertices, int meshInstances, int chainsPerPattern) override;
    void ShutdownWaterGenerator() override;
    void ShutdownParticleRenderer() override;
    void ShutdownParticleLights() override;

private:
    CLineRender& m_drawer;
    IDrawingService* m_effects = nullptr;
    IDrawingService* m_entities = nullptr;
};

// The console's rectangles (their flags are the render list), text and
// metrics of the font manager, and textures held by the console.
class CConsoleDrawer : public IConsoleDrawer
{
public:
    CConsoleDrawer(CLineRender& drawer, CFontManager& fonts, CResourceManager<CTextureRes>& textures)
        : m_drawer(drawer), m_fonts(fonts), m_textures(textures)
    {
    }
    ~CConsoleDrawer() override;

    TextureHandle AcquireTexture(const String& path) override;
    void ReleaseTexture(TextureHandle texture) override;
    uint32_t GetTextureWidth(TextureHandle texture) override;
    uint32_t GetTextureHeight(TextureHandle texture) override;
    float GetLineHeight(const String& font) override;
    float GetCharHeight(const String& font) override;
    float GetPenPosition(const char* text, int32_t index, const String& font, int32_t flags, float scale) override;
    void DrawTexturedRect2D(TextureHandle texture, uint32_t colour, const Vec2& corner, const Vec2& opposite,
                            int32_t flags) override;
    void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags) override;
    void DrawRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags) override;
    // flags: the font flags; flags2: the render list (layer).
    void DrawText(const Vec2& position, uint32_t colour, const char* text, const String& font, int32_t flags,
                  int32_t flags2, float scale) override;

private:
    CTextureRes* Texture(TextureHandle texture) const;

    CLineRender& m_drawer;
    CFontManager& m_fonts;
    CResourceManager<CTextureRes>& m_textures;
    // Handle n is entry n - 1; a released entry is null.
    std::vector<CTextureRes*> m_held;
};

// The world's drawing part: the camera's fade, the trigger and character
// debug views.
class CWorldDrawing : public IWorldDrawing
{
public:
    CWorldDrawing(CLineRender& drawer, CFontManager& fonts) : m_drawer(drawer), m_fonts(fonts) {}
    void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList) override;
    SWorldLineVertex* BeginPrimitives(uint32_t vertexCount, uint32_t renderList, uint32_t topology) override;
    void EndPrimitives() override;
    void DrawLine3D(uint32_t colour, const Vec3& from, const Vec3& to, uint32_t renderList) override;
    // The drawer's capsule with Y along the segment, the radius twice.
    void DrawCapsule(uint32_t colour, const Vec3& a, const Vec3& b, float radius) override;
    void DrawText3D(const Vec3& point, uint32_t colour, const char* text, const Vec2& offset) override;
    // The rain map's and the water's parts go to effects (null: none).
    void SetEffects(IWorldDrawing* effects) { m_effects = effects; }
    void ResetRainMap() override;
    void UpdateRainMap() override;
    void AddRainMapFrameData() override;
    void TickWater(float gameDelta) override;
    void AddWaterFrameData() override;
    // The debug views draw (null: none).
    void SetDebugViews(CDebugViews* views) { m_debugViews = views; }
    void AddDebugViews() override;

private:
    CLineRender& m_drawer;
    CFontManager& m_fonts;
    IWorldDrawing* m_effects = nullptr;
    CDebugViews* m_debugViews = nullptr;
};

// Everything above, on one drawer.
class CDrawingWiring
{
public:
    // All not owned; they must outlive the wiring.
    CDrawingWiring(CRenderer& renderer, CShaderResManager& shaders, CFontManager& fonts,
                   CResourceManager<CTextureRes>& textures);
    CDrawingWiring(const CDrawingWiring&) = delete;
    CDrawingWiring& operator=(const CDrawingWiring&) = delete;

    CLineRender& GetDrawer() { return m_drawer; }
    IDrawingService& GetService() { return m_service; }
    IConsoleDrawer& GetConsoleDrawer() { return m_console; }
    IWorldDrawing& GetWorldDrawing() { return m_world; }
    void SetDebugViews(CDebugViews* views) { m_world.SetDebugViews(views); }
    ITextDrawTarget& GetTextTarget() { return m_text; }
    // The flare and lightning entities' buffers behind the service.
    void SetEffectEntities(IDrawingService* entities) { m_service.SetEffectEntities(entities); }
    // The effect renderers behind the service and the world's drawing.
    void SetEffects(IDrawingService* service, IWorldDrawing* world)
    {
        m_service.SetEffects(service);
        m_world.SetEffects(world);
    }

    // The drawer's state, its pool and the text records drawn.
    void Report(CReportWriter& out);

private:
    CLineRender m_drawer;
    CLineTextTarget m_text{m_drawer};
    CDrawingService m_service{m_drawer};
    CConsoleDrawer m_console;
    CWorldDrawing m_world;
};
