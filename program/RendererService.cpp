/*
 * Carries calls between the renderer and the subsystems around it, in both directions. The
 * service, command sink, console and world adapters turn their interface's calls into calls on the
 * renderer or the scene parameters, while the host answers the renderer from the application
 * object. The frame record does more than forward: it copies camera and world data into the main
 * frame block and derives the cascades after each copy. That block is fetched anew on every call,
 * because it changes at each flip.
 */
#include "program/RendererService.h"

#include "render/passes/DecalRenderer.h"

#include <algorithm>

#include "app/EventManager.h"
#include "app/System.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"
#include "resources/ResourceSet.h"
#include "resources/SkinTranslucencyProfiles.h"
#include "resources/TextureRes.h"

void CRendererService::CreateWindow()
{
    m_renderer.Init();
}

// The scene runs on game time, game delta and real delta. Entry 2, the real time, is not used; the
// order is the one CRendererHost::GetFrameTimes writes, so the two must change together.
void CRendererService::UpdateSceneParams()
{
    float times[4];
    m_host.GetFrameTimes(times);
    m_scene.Update(times[0], times[1], times[3]);
}

void CRendererService::UpdateSceneFrameData(bool neutral)
{
    m_scene.UpdateFrameData(m_renderer.GetMainFrame(), neutral);
}

// The current image values are copied first, so the scene's own set is not changed and all but two
// values of the pause look match the picture on screen. Index 10 needs kImagePropertyCount to be
// at least 11. The array is local, so the pointer handed over is good only during the call.
void CRendererService::BlendToPauseLook()
{
    float look[kImagePropertyCount];
    const float* current = m_scene.GetValues().imageCurrent;
    std::copy(current, current + kImagePropertyCount, look);
    look[0] = 0.3f;
    look[10] = 0.5f;
    m_scene.BeginPauseLook(look);
}

void CRendererService::RestoreFromPauseLook()
{
    m_scene.EndPauseLook();
}

void CRendererService::ShutdownSceneParams()
{
    // The last frame's render job may still be drawing with the scene's
    // parameters and the buffers the shutdown releases from here on.
    m_renderer.WaitForRenderJob();
    m_scene.ReleaseResources();
}

Vec3 CWorldSceneRenderer::GetSunDirection()
{
    const float* direction = m_scene.GetValues().sunDirection;
    return Vec3(direction[0], direction[1], direction[2]);
}

float CWorldSceneRenderer::GetSunShadowRange()
{
    return m_scene.GetValues().shadowRange[0];
}

// Read from the render target's own record and not from a setting, so the world gets the size the
// renderer holds at the time of the call.
uint32_t CWorldSceneRenderer::GetShadowMapSize()
{
    return m_renderer.GetRenderTarget(TARGET_SHADOW_MAP).width;
}

CTextureRes* CWorldSceneRenderer::GetDefaultEnvTexture()
{
    const CResourceSet* set = m_scene.GetServices().resourceSet;
    // The index comes from the renderer's list of built-in names and is used in the resource set,
    // so both must number these textures alike.
    return set != nullptr ? set->GetNamedTexture(CRenderer::BuiltinTextureIndex("black_cube")) : nullptr;
}

bool CRendererService::IsFullScreen()
{
    return m_renderer.IsFullScreen();
}

void CRendererService::RequestSwapChainReset()
{
    m_renderer.RequestReactivation();
}

void CRendererService::UpdateDisplayMode()
{
    m_renderer.RequestDisplayChange(DISPLAY_REQUEST_RESTART);
}

void CRendererService::SubmitFrame(bool useRealTime)
{
    m_renderer.SubmitFrame(useRealTime);
}

void CRendererService::SetFrameSlack(double seconds)
{
    m_renderer.SetFrameSlack(seconds);
}

void CRendererService::LoadThumbnailCache()
{
    m_renderer.LoadThumbnailCache();
}

bool CRendererService::IsTextureLoaded(void* texture)
{
    // The cast back from void* makes no adjustment, so the caller must have passed a CTextureRes
    // pointer and not one to another type.
    return texture == nullptr || m_renderer.IsTextureLoaded(*static_cast<CTextureRes*>(texture));
}

// Fills three values, in the order the report prints them: outstanding loads, releases, waiting.
void CRendererService::GetStreamingCounters(int32_t counters[3])
{
    m_renderer.GetStreamingCounters(counters);
}

int CRendererService::GetRenderWidth()
{
    return int(m_renderer.GetRenderWidth());
}

int CRendererService::GetRenderHeight()
{
    return int(m_renderer.GetRenderHeight());
}

int CRendererService::GetOutputWidth()
{
    return int(m_renderer.GetOutputWidth());
}

int CRendererService::GetOutputHeight()
{
    return int(m_renderer.GetOutputHeight());
}

int CRendererService::GetGpuCount()
{
    return int(m_renderer.GetGpuCount());
}

bool CRendererService::IsAmdGpu()
{
    return m_renderer.IsAmdGpu();
}

void CRendererService::SetMapStateChange(int value)
{
    // Written into the block being built, so it belongs to that frame; after the flip the main
    // frame is another block.
    m_renderer.GetMainFrame().heldFrameMode = value;
}

// The argument is not passed on. The ratio reaches the renderer through
// CRendererHost::GetSafeRegionRatio, which reads the application object, so that object must hold
// the new value before this call.
void CRendererService::SetSafeRegionRatio(float)
{
    m_renderer.UpdateHudRegion();
}

void CRendererService::InitDecalShaders(int size)
{
    // A size of zero or less is ignored; cast to unsigned, -1 would ask for 4294967295.
    if (m_decals != nullptr && size > 0)
        m_decals->Init(uint32_t(size));
}

void CRendererService::ShutdownDecalShaders()
{
    if (m_decals != nullptr)
        m_decals->Release();
}

void CRendererService::ReleaseResources()
{
    m_renderer.ReleaseFlareBuffers();
}

void CRendererService::FlushFrame(bool stopStreaming)
{
    m_renderer.FlushFrame(stopStreaming);
}

void CRendererService::Shutdown()
{
    m_renderer.Shutdown();
}

void CRenderCommandSink::QueueAnisotropyChange()
{
    m_renderer.QueueAnisotropyChange();
}

void CRenderCommandSink::QueueGammaChange(float gamma)
{
    m_renderer.QueueGammaChange(gamma);
}

void CRenderCommandSink::UpdateDisplayMode(bool)
{
    m_renderer.RequestDisplayChange(DISPLAY_REQUEST_RESTART);
}

uint32_t CConsoleRenderer::GetViewportWidth()
{
    return m_renderer.GetOutputWidth();
}

uint32_t CConsoleRenderer::GetViewportHeight()
{
    return m_renderer.GetOutputHeight();
}

void CConsoleRenderer::RequestRestart(int32_t kind)
{
    // Testing before the cast keeps a negative or unknown kind from reaching the renderer as a
    // large unsigned request.
    if (kind == DISPLAY_REQUEST_RESTART || kind == DISPLAY_REQUEST_FULL)
        m_renderer.RequestDisplayChange(uint32_t(kind));
}

void CConsoleRenderer::RequestUnstreamTextures()
{
    m_renderer.RequestUnstreamTextures();
}

void CRenderFrameRecord::SetCameraData(const SCameraFrameData& camera)
{
    SRenderCameraBlock& block = m_renderer.GetMainFrame().camera;
    // Two views with three eyes each make six projections and six view-projections; the field of
    // view is kept per view only.
    for (int view = 0; view < 2; ++view)
    {
        for (int eye = 0; eye < 3; ++eye)
        {
            block.projection[view][eye] = camera.projection[view][eye];
            block.viewProjection[view][eye] = camera.viewProjection[view][eye];
        }
        block.fov[view] = camera.fov[view];
    }
    block.camera = camera.view;
    block.mirrorCamera = camera.mirroredView;
    block.mirrorProjection = camera.mirrorProjection;
    block.mirrorViewProjection = camera.mirroredViewProjection;
    block.stereo = camera.stereoEnabled;
    block.stereoSeparation = camera.stereoSeparation;
    block.stereoConvergence = camera.stereoConvergence;
    block.weaponInFront = camera.weaponInFront;
    SRenderFrameData& frame = m_renderer.GetMainFrame();
    // The weapon in front keeps its stencil marks in the normal pass, so the
    // level never draws over the first-person models; otherwise they take
    // their place in depth like the rest.
    frame.gBufferVariant = camera.weaponInFront ? 1 : 0;
    frame.nearPlane = camera.nearZ;
    frame.farPlane = camera.farZ;
    // Must come after the copies above, since it works from the camera now in the block and the
    // sun cascades it holds at this point. If SetWorldData brings new cascades later, it derives
    // them again.
    frame.DeriveCameraCascades();
}

void CRenderFrameRecord::SetWorldData(const SWorldFrameData& world)
{
    // The loop below writes kCascades entries into the frame block's arrays, so a larger count has
    // to fail at compile time and not write past them.
    static_assert(SWorldFrameData::kCascades == 3, "the frame block holds three cascades");
    SRenderFrameData& frame = m_renderer.GetMainFrame();
    frame.worldHidden = world.worldHidden ? 1 : 0;
    for (int i = 0; i < SWorldFrameData::kCascades; ++i)
    {
        frame.sunCascades[i] = world.cascadeMatrices[i];
        frame.cascadeExtents[i] = world.cascadeRadii[i];
    }
    frame.mirrorPlane[0] = world.mirrorPlane.x;
    frame.mirrorPlane[1] = world.mirrorPlane.y;
    frame.mirrorPlane[2] = world.mirrorPlane.z;
    frame.mirrorPlane[3] = world.mirrorPlane.w;
    frame.mirrorReflection = world.mirrorReflection;
    frame.mirrorMode = world.mirrorMode;
    frame.mirrorBlend = world.mirrorBlend;
    for (int i = 0; i < 3; ++i)
        frame.dissolveMaxima[i] = world.dissolveMaxima[i];
    frame.DeriveCameraCascades();
}

// The record lives in the adapter and is rebuilt in place, so the next call replaces what an
// earlier pointer refers to. Callers should fetch it again for each frame and must not delete it.
SFrameRenderData* CRenderFrameRecord::GetRenderData()
{
    m_renderData.emplace(SFrameRenderData{m_renderer.GetMainFrame().GetRenderList(0)});
    return &*m_renderData;
}

// Only ever sets the flag. SetCameraData leaves it alone, so the two calls may come in either
// order.
void CRenderFrameRecord::SetClearSurroundMonitors()
{
    m_renderer.GetMainFrame().camera.clearSurroundMonitors = true;
}

win::WNDPROC CRendererHost::GetWindowProcedure()
{
    return m_system.GetWindowProcedure();
}

win::HINSTANCE CRendererHost::GetInstance()
{
    return m_system.GetInstance();
}

win::HICON CRendererHost::GetIcon()
{
    return m_system.GetIcon();
}

bool CRendererHost::IsSafeMode()
{
    return m_system.IsSafeMode();
}

float CRendererHost::GetSafeRegionRatio()
{
    return m_system.GetSafeRegionRatio();
}

// The order is fixed for callers that index the array: game time, game delta, real time, real
// delta.
void CRendererHost::GetFrameTimes(float times[4])
{
    const CFrameClock& clock = m_system.GetClock();
    times[0] = clock.GetGameTime();
    times[1] = clock.GetGameDelta();
    times[2] = clock.GetRealTime();
    times[3] = clock.GetRealDelta();
}

// Sends again what the lost device's constant buffers held. The tables need both pointers from
// SetConstantTables and are sent whole (true), since nothing sent earlier is left on the new
// device; the bones are sent only when a world service is present.
void CRendererHost::OnDeviceRestored()
{
    if (m_constantTables != nullptr && m_tablesRenderer != nullptr)
        m_constantTables->Upload(true, *m_tablesRenderer);
    // The new device's constant buffers start empty; a mesh that does not
    // move would otherwise never fill its own again.
    if (IWorldService* world = m_system.GetServices().world)
        world->ResendSkinnedMeshBones();
}

void CRendererHost::PostViewportResized()
{
    // Without an event manager the event is dropped, not kept for later.
    if (CEventManager* events = m_system.GetEventManager())
        events->Post(String("eventViewportResized"), nullptr);
}

void CRendererHost::UpdateMouseWindowRect()
{
    m_system.GetServices().mouse->UpdateWindowRect();
}

String CRendererHost::GetScreenshotFolder()
{
    return m_system.GetScreenshotFolder();
}
