#pragma once
// The renderer in the seats the subsystems below it left for it: the
// application object's renderer service, the variable handlers' command
// sink, the console's renderer, the world's frame record, and the
// renderer's view of the application object (its host). Each adapter only
// forwards to CRenderer. Main thread, as the interfaces say.

#include "app/CVarHandlers.h"
#include "app/SystemServices.h"
#include "console/IConsoleRenderer.h"
#include "render/RendererHost.h"
#include "world/FrameRenderData.h"
#include "world/WorldServices.h"

#include <optional>

class CDecalRenderer;
class CRenderer;
class CSceneRenderParams;
class CSkinTranslucencyProfiles;
class IRenderServices;
class CSystem;

class CRendererService : public IRendererService
{
public:
    // renderer, scene (the program's one set of scene rendering parameters)
    // and host (its frame clock): not owned, must outlive the service.
    CRendererService(CRenderer& renderer, CSceneRenderParams& scene, IRendererHost& host)
        : m_renderer(renderer), m_scene(scene), m_host(host)
    {
    }

    // The renderer's start-up: window, device, swap chain, targets,
    // built-ins and the streaming thread.
    void CreateWindow() override;
    bool IsFullScreen() override;
    void RequestSwapChainReset() override;
    // Display request 1, as "vid_restart".
    void UpdateDisplayMode() override;
    void SubmitFrame(bool useRealTime) override;
    void SetFrameSlack(double seconds) override;
    // texture: the resource service's texture (a CTextureRes); null counts
    // as loaded.
    bool IsTextureLoaded(void* texture) override;
    void GetStreamingCounters(int32_t counters[3]) override;
    int GetRenderWidth() override;
    int GetRenderHeight() override;
    int GetOutputWidth() override;
    int GetOutputHeight() override;
    int GetGpuCount() override;
    bool IsAmdGpu() override;
    // The held-frame mode of the frame being built (a map-state load).
    void SetMapStateChange(int value) override;
    // The HUD region follows the application's new ratio.
    void SetSafeRegionRatio(float ratio) override;
    // The two vertex pools the renderer owns (its flare buffers).
    void ReleaseResources() override;
    // The thumbnail index at start-up; nothing is ever added to it, so there
    // is nothing to save.
    void LoadThumbnailCache() override;
    void SaveThumbnailCache() override {}
    void FlushFrame(bool stopStreaming) override;
    void Shutdown() override;
    // The decal renderer's pools and shader sets (nothing without one).
    void InitDecalShaders(int size) override;
    void ShutdownDecalShaders() override;
    // decals: not owned, must outlive the service.
    void SetDecalRenderer(CDecalRenderer* decals) { m_decals = decals; }

    // The scene rendering parameters: the per-frame update on the host's
    // clock, the copy into the main frame block, the pause look (the current
    // image set with its first value 0.3 and its eleventh 0.5) and the
    // release of what they hold at shutdown.
    void UpdateSceneParams() override;
    void UpdateSceneFrameData(bool neutral) override;
    void BlendToPauseLook() override;
    void RestoreFromPauseLook() override;
    void ShutdownSceneParams() override;

private:
    CRenderer& m_renderer;
    CSceneRenderParams& m_scene;
    IRendererHost& m_host;
    CDecalRenderer* m_decals = nullptr;
};

// What the world reads of the renderer and the scene parameters: the sun
// direction and shadow range the scripts set, the sun shadow map's side and
// the resource set's default cube texture. Main thread.
class CWorldSceneRenderer : public IWorldRenderer
{
public:
    // renderer and scene: not owned, must outlive the adapter.
    CWorldSceneRenderer(CRenderer& renderer, CSceneRenderParams& scene) : m_renderer(renderer), m_scene(scene) {}
    Vec3 GetSunDirection() override;
    float GetSunShadowRange() override;
    uint32_t GetShadowMapSize() override;
    // Null until the scene parameters know the resource set.
    CTextureRes* GetDefaultEnvTexture() override;

private:
    CRenderer& m_renderer;
    CSceneRenderParams& m_scene;
};

// Commands 18 and 19 of the variable handlers, and their display update.
class CRenderCommandSink : public IRenderCommandSink
{
public:
    explicit CRenderCommandSink(CRenderer& renderer) : m_renderer(renderer) {}
    void QueueAnisotropyChange() override;
    void QueueGammaChange(float gamma) override;
    // Display request 1 either way.
    void UpdateDisplayMode(bool fullUpdate) override;

private:
    CRenderer& m_renderer;
};

// The console's renderer: the back buffer's size and the two restarts.
class CConsoleRenderer : public IConsoleRenderer
{
public:
    explicit CConsoleRenderer(CRenderer& renderer) : m_renderer(renderer) {}
    uint32_t GetViewportWidth() override;
    uint32_t GetViewportHeight() override;
    // 1 "vid_restart", 2 "vid_restart_full"; other kinds are ignored.
    void RequestRestart(int32_t kind) override;
    void RequestUnstreamTextures() override;

private:
    CRenderer& m_renderer;
};

// The camera's and the world's parts of the main frame block. Either call
// derives the cascades from the camera's view space again, so the order in
// which the two arrive does not matter.
class CRenderFrameRecord : public IRenderFrameRecord
{
public:
    explicit CRenderFrameRecord(CRenderer& renderer) : m_renderer(renderer) {}
    void SetCameraData(const SCameraFrameData& camera) override;
    void SetClearSurroundMonitors() override;
    // The sun cascades' matrices and extents, the mirror's plane, colour
    // multiplier, mode and blend, the dissolve maxima and the hidden flag.
    void SetWorldData(const SWorldFrameData& world) override;
    // The main frame's list 0, the main thread's.
    SFrameRenderData* GetRenderData() override;

private:
    CRenderer& m_renderer;
    // Rebuilt on every call: the main frame block changes at each flip.
    std::optional<SFrameRenderData> m_renderData;
};

// The application object as the renderer sees it.
class CRendererHost : public IRendererHost
{
public:
    // system: not owned, must outlive the host.
    explicit CRendererHost(CSystem& system) : m_system(system) {}
    // The shader constant tables sent again whole through renderer after a
    // device reset (not owned; null: none).
    void SetConstantTables(CSkinTranslucencyProfiles* tables, IRenderServices* renderer)
    {
        m_constantTables = tables;
        m_tablesRenderer = renderer;
    }
    win::WNDPROC GetWindowProcedure() override;
    win::HINSTANCE GetInstance() override;
    win::HICON GetIcon() override;
    bool IsSafeMode() override;
    float GetSafeRegionRatio() override;
    void GetFrameTimes(float times[4]) override;
    void PostViewportResized() override;
    void UpdateMouseWindowRect() override;
    String GetScreenshotFolder() override;
    void OnDeviceRestored() override;

private:
    CSystem& m_system;
    CSkinTranslucencyProfiles* m_constantTables = nullptr;
    IRenderServices* m_tablesRenderer = nullptr;
};
