#pragma once
// The renderer in the running program: the GPU back-end (OpenGL 4.5 on the
// game window when a usable context opens, with or without a display; else
// the null back-end, said once through the message sink), the device layer
// on it with its refusals routed to the message sink, the NVIDIA driver library (none is shipped, so SLI stays
// off), the render device, CRenderer on them, and the adapters that seat
// the renderer in the application object, the variable handlers, the
// console and the world. With the report on, the null back-end records its
// calls and the report writes the last presented frame's calls to
// "gpu_last_frame.log" in the user folder. Texture files decode through the
// image layer (DDS, PNG/JPEG/BMP, TGA) and captures are written as DDS or
// PNG. Main thread; the window layer is started before.

#include "platform/drivers/DisplayGroupLibrary.h"
#include "platform/drivers/NvApiLibrary.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/null/NullBackend.h"
#include "program/DecalDrawing.h"
#include "program/RendererService.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"
#include "render/device/RenderDevice.h"
#include "render/device/TargetImageWriter.h"
#include "render/device/TextureImageDecoder.h"
#include "render/passes/DecalRenderer.h"
#include "render/passes/InstanceBuffer.h"

#include <memory>
#include <vector>

class CFileSystem;
class CJobManager;
class CReportWriter;
class IPhysicsService;
class CShaderCache;
class CSystem;

class CRenderWiring
{
public:
    // system, jobs and physics: not owned, must outlive the wiring.
    // recordCalls: keep the GPU call log for the report. physics: routes the
    // streaming thread's kit memory (null: none).
    // video: the video player the renderer plays and draws (not owned; null:
    // none).
    CRenderWiring(CSystem& system, CJobManager& jobs, bool recordCalls, IPhysicsService* physics = nullptr,
                  IRenderVideoPlayer* video = nullptr);
    CRenderWiring(const CRenderWiring&) = delete;
    CRenderWiring& operator=(const CRenderWiring&) = delete;

    // The cache whose "decl" entries the input layouts use (not owned).
    void SetShaderCache(const CShaderCache* shaders) { m_device.SetShaderCache(shaders); }
    // The file system of default textures and streamed files (not owned;
    // before the application's start-up).
    void SetFileSystem(CFileSystem* files) { m_renderer.SetFileSystem(files); }

    // The scene parameters' neighbours, once they exist (not owned; they
    // must outlive the parameters' use of them, which ends at the shutdown's
    // release of the parameters). The parameters send the shader constant
    // tables through this renderer, which has them sent again whole after
    // it re-created its device objects.
    void SetSceneServices(const SSceneParamsServices& services);

    CRenderer& GetRenderer() { return m_renderer; }
    CSceneRenderParams& GetSceneParams() { return m_scene; }
    IRendererService& GetRendererService() { return m_service; }
    IRenderCommandSink& GetCommandSink() { return m_commands; }
    IConsoleRenderer& GetConsoleRenderer() { return m_console; }
    IRenderFrameRecord& GetFrameRecord() { return m_frameRecord; }
    IWorldRenderer& GetWorldRenderer() { return m_worldRenderer; }
    // The foliage instance buffer, made and released through the scene
    // service.
    CInstanceBuffer& GetInstanceBuffer() { return m_instances; }
    // The world's decal drawing on the decal renderer.
    IDecalRenderer& GetDecalDrawing() { return m_decalDrawing; }

    // frames: the frame numbers from which PNG screenshots of the output
    // size are requested, one each (CORV_SCREENSHOT_FRAMES); strictly
    // ascending, each above 0; empty none. The frames of a load behind the
    // loading screen or a save do not count (UncountedFrames.h). Each
    // request waits until no texture load has been outstanding for
    // kSettledFrames frames, so pictures that stream in (and fade in once
    // there) are in it whatever the machine's speed; a later frame's request
    // comes at the earliest the frame after the one before, so a wait
    // delays it too and no picture is left out. The renderer numbers the
    // files in the order taken.
    void SetScreenshotFrames(std::vector<long> frames) { m_screenshotFrames = std::move(frames); }
    // The screenshots of the frames above from one sample, not sixteen.
    void SetScreenshotOneSample(bool oneSample) { m_screenshotOneSample = oneSample; }
    static constexpr uint32_t kSettledFrames = 20;
    // Once a frame on the main thread.
    void OnFrame();

    // Back-end, adapter, level, sizes, frames, restarts, records, texture
    // residency, screenshots, streaming, the last frame's buckets and view
    // block, and the call log's file. Main thread, while the device still
    // exists; waits for the frame in flight first, so its counts and call
    // log are whole.
    void Report(CReportWriter& out);

private:
    CSystem& m_system;
    CJobManager& m_jobs;
    gpu::CNullBackend m_null;
    std::unique_ptr<gpu::CGlBackend> m_gl;   // null when OpenGL is not usable
    gpu::IBackend& m_backend;
    gpu::CDevice m_gpu{m_backend};
    CNvApiLibrary m_nvapi;
    CRenderDevice m_device{m_gpu, &m_nvapi};
    CTextureImageDecoder m_decoder;
    // No display library is shipped: it stays unloaded.
    CDisplayGroupLibrary m_displayGroups;
    CTargetImageWriter m_imageWriter;
    CRendererHost m_host;
    CRenderer m_renderer;
    CSceneRenderParams m_scene;
    CRendererService m_service{m_renderer, m_scene, m_host};
    CRenderCommandSink m_commands{m_renderer};
    CConsoleRenderer m_console{m_renderer};
    CRenderFrameRecord m_frameRecord{m_renderer};
    CWorldSceneRenderer m_worldRenderer{m_renderer, m_scene};
    CInstanceBuffer m_instances{m_renderer};
    CDecalRenderer m_decals{m_renderer};
    CDecalDrawing m_decalDrawing{m_decals};
    std::vector<long> m_screenshotFrames;
    bool m_screenshotOneSample = false;
    // The entries of m_screenshotFrames requested so far.
    size_t m_screenshotsRequested = 0;
    // The counted frames the requests went out at, for the report.
    std::vector<long> m_requestFrames;
    // Frames in a row without an outstanding texture load.
    uint32_t m_settledFrames = 0;
    // Frames counted towards m_screenshotFrames.
    long m_countedFrames = 0;
};
