/*
 * Builds the renderer on a GPU back-end chosen once at construction, connects it to the
 * application's services, requests screenshots at given frames and writes the renderer's part of
 * the report. Opening OpenGL comes first, because the back-end reference, the device layer and the
 * renderer's service record all depend on whether it succeeded. SetSceneServices follows later and
 * gives the scene parameters and the host the same constant tables. OnFrame advances two frame
 * counters that decide when the next screenshot may go out, and Report later prints the frames at
 * which the requests were really made.
 */
#include "program/RenderWiring.h"

#include "app/JobManager.h"
#include "app/System.h"
#include "console/definitions/RendererVars.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "platform/win/WinBackend.h"
#include "platform/win/WinConstants.h"
#include "program/UncountedFrames.h"
#include "program/ProgramReport.h"

#include <algorithm>
#include <string>

namespace
{
// Only addresses are stored, so what they point to must outlive the renderer's use of the record.
// The decoder, the display library and the host are declared before m_renderer in CRenderWiring,
// so they exist when this runs and are destroyed after the renderer.
SRendererServices MakeServices(CJobManager& jobs, IRendererHost& host, bool openGl, ITextureDecoder& decoder,
                               CDisplayGroupLibrary& displayGroups, IPhysicsService* physics,
                               IRenderVideoPlayer* video)
{
    SRendererServices services;
    services.jobs = &jobs;
    services.host = &host;
    // The OpenGL window style is set only when that back-end opened; with the null back-end the
    // window gets no extended style.
    services.windowExStyle = openGl ? win::WS_EX_OPENGL_CONTEXT : 0;
    services.decoder = &decoder;
    services.displayGroups = &displayGroups;
    services.physics = physics;
    services.video = video;
    // The working folder is the program folder.
    services.lightMeshFolder = "data/meshes/";
    return services;
}

// Texture records with an image on the device.
uint32_t CountResidentTextures(CRenderer& renderer)
{
    uint32_t resident = 0;
    // Index 0 is left out, as in the report's texture list: a count of 5 visits records 1 to 4. A
    // record with both images still counts once.
    for (uint32_t i = 1; i < renderer.GetTextureCount(); ++i)
        if (const STexture* texture = renderer.FindTexture(uint16_t(i));
            texture != nullptr && (texture->mainImage.view || texture->secondImage.view))
            ++resident;
    return resident;
}

// OpenGL when a usable context opens; null (said once) otherwise.
std::unique_ptr<gpu::CGlBackend> OpenGl()
{
    gpu::SGlSettings settings;
    // The clamp comes before the unsigned cast, because a variable set to -1 would otherwise
    // become a width of 4294967295.
    settings.fallbackWidth = uint32_t(std::max(r_win_width.GetInt(), 1));
    settings.fallbackHeight = uint32_t(std::max(r_win_height.GetInt(), 1));
    // The window layer's window record holds its SDL window.
    settings.resolveWindow = [](gpu::WindowId window) {
        // The back-end passes its window as an opaque const pointer, so the cast restores the
        // window layer's record type. A null window gives a null SDL window instead of a read
        // through null.
        auto record = static_cast<win::HWND>(const_cast<void*>(window));
        return record != nullptr ? static_cast<SDL_Window*>(record->native) : nullptr;
    };
    auto backend = std::make_unique<gpu::CGlBackend>(std::move(settings));
    std::string reason;
    // On failure the half-opened back-end is destroyed on return, and the null result makes the
    // constructor bind m_backend to m_null.
    if (!backend->Open(reason))
    {
        ReportMessage("renderer: OpenGL is not usable (%s); drawing with the null device", reason.c_str());
        return nullptr;
    }
    return backend;
}
} // namespace

// Members are built in the order the class declares them: m_null and m_gl exist before m_backend
// binds to one of them, and m_gpu and m_device are then built on m_backend before m_renderer takes
// the device. Moving a declaration in the header can therefore hand out a reference to something
// not yet built.
CRenderWiring::CRenderWiring(CSystem& system, CJobManager& jobs, bool recordCalls, IPhysicsService* physics,
                             IRenderVideoPlayer* video)
    : m_system(system), m_jobs(jobs), m_gl(OpenGl()),
      m_backend(m_gl ? static_cast<gpu::IBackend&>(*m_gl) : m_null), m_host(system),
      m_renderer(m_device, MakeServices(jobs, m_host, m_gl != nullptr, m_decoder, m_displayGroups, physics, video))
{
    // The image writer and the decal renderer are declared after the objects that use them, so
    // they are connected here, once every member exists.
    m_device.SetImageWriter(&m_imageWriter);
    m_service.SetDecalRenderer(&m_decals);
    // The text goes through "%s" so that a percent sign in a device message is not read as a
    // format.
    m_gpu.SetMessageHook([](const std::string& text) { ReportMessage("%s", text.c_str()); });
    // Calls are logged only when the null back-end is the one in use. With OpenGL the log stays
    // off, and Report then ends before it writes the log file.
    m_null.Log().SetEnabled(recordCalls && !m_gl);
    // The report writes the log's text, which names only the count of the
    // bytes a call uploaded.
    m_null.Log().SetKeepBytes(false);
}

void CRenderWiring::SetSceneServices(const SSceneParamsServices& services)
{
    // The caller's record is const, so a copy takes the renderer. Without constant tables the
    // renderer stays null there, and the host, given the same null tables, skips their upload
    // after a device reset.
    SSceneParamsServices withRenderer = services;
    withRenderer.renderer = services.constantTables != nullptr ? &m_renderer : nullptr;
    m_scene.SetServices(withRenderer);
    m_host.SetConstantTables(services.constantTables, &m_renderer);
}

void CRenderWiring::OnFrame()
{
    // Also true for an empty list (0 of 0). After the last request the counters stop, and the
    // index into m_screenshotFrames below stays in range.
    if (m_screenshotsRequested == m_screenshotFrames.size())
        return;
    if (!IsUncountedFrame(m_system))
        ++m_countedFrames;
    int32_t streaming[3] = {};
    m_renderer.GetStreamingCounters(streaming);
    // Entry 0 is the number of outstanding loads, and one frame with any of them starts the count
    // again. For requests at 100 and 105 with the last load outstanding in frame 100, frame 101
    // counts 1 and frame 120 counts 20, so the first goes out at 120 and the second at 121.
    m_settledFrames = streaming[0] > 0 ? 0 : m_settledFrames + 1;
    if (m_countedFrames < m_screenshotFrames[m_screenshotsRequested] || m_settledFrames < kSettledFrames)
        return;
    // One request a frame, so each picture is of a frame of its own (the
    // renderer queues requests and each drawn frame takes one).
    ++m_screenshotsRequested;
    // The frame reached is stored, not the one asked for, so a wait for streaming shows in the
    // report.
    m_requestFrames.push_back(m_countedFrames);
    SScreenshotRequest request;
    request.width = m_renderer.GetOutputWidth();
    request.height = m_renderer.GetOutputHeight();
    request.grid = 1;
    // The picture the player sees: the first-person weapon and the 2D
    // overlays (HUD, start-up screen) included.
    request.flags = SCREENSHOT_PNG | SCREENSHOT_WEAPON | SCREENSHOT_OVERLAY |
                    (m_screenshotOneSample ? uint32_t(SCREENSHOT_ONE_SAMPLE) : 0u);
    m_renderer.WriteScreenshotRequest(request);
}

void CRenderWiring::Report(CReportWriter& out)
{
    m_jobs.WaitGroupPumpingMessages(EJG_RENDER);
    CRenderer& renderer = m_renderer;
    if (m_gl)
        out.Line("back-end %s, renderer \"%s\"", m_backend.GetName(), m_gl->GetRendererName().c_str());
    else
        out.Line("back-end %s", m_backend.GetName());
    const int32_t output = renderer.GetChosenOutput();
    // The sign is tested before the unsigned comparison, and both before the output is indexed
    // below. With two outputs, 0 and 1 pass and -1 gives "no device".
    if (!m_device.HasDevice() || output < 0 || uint32_t(output) >= renderer.GetOutputs().Count())
        out.Line("no device");
    else
        out.Line("adapter \"%s\", feature level %s", String(renderer.GetOutputs()[output].name).GetText(),
                 gpu::GetFeatureLevelName(m_device.GetFeatureLevel()));
    out.Line("output %ux%u, render %ux%u, full screen %u", renderer.GetOutputWidth(), renderer.GetOutputHeight(),
             renderer.GetRenderWidth(), renderer.GetRenderHeight(), renderer.GetFullScreenMode());
    // The casts make the 64-bit counts match %llu on platforms where their type is unsigned long.
    out.Line("frames submitted %llu, drawn %llu", static_cast<unsigned long long>(renderer.GetSubmittedFrames()),
             static_cast<unsigned long long>(renderer.GetRenderedFrames()));
    out.Line("frames presented %llu", static_cast<unsigned long long>(m_backend.GetFramesPresented()));
    out.Line("restarts %u, full restarts %u, frames drawn since %llu", renderer.GetDisplayChanges(false),
             renderer.GetDisplayChanges(true), static_cast<unsigned long long>(renderer.GetFramesSinceDisplayChange()));
    out.Line("stereo: supported %s, active %s", renderer.IsStereoSupported() ? "yes" : "no",
             renderer.IsStereoActive() ? "yes" : "no");
    out.Line("records: geometry %u, shaders %u, textures %u, constant buffers %u", renderer.GetGeometryCount(),
             renderer.GetShaderCount(), renderer.GetTextureCount(), renderer.GetConstantBufferCount());
    // The built count is the remainder of the four meshes: 3 read gives 1 built.
    out.Line("light-volume meshes: %u of 4 read from data/meshes, %u built", renderer.GetLightMeshesRead(),
             4 - renderer.GetLightMeshesRead());
    out.Line("decal pools: %s", m_decals.GetStaticPool() != 0 && m_decals.GetSkinnedPool() != 0 ? "made" : "none");
    m_decalDrawing.Report(out);
    out.Line("textures: described by thumbnails %u, resident %u, streamed %u, evicted %llu",
             renderer.GetThumbnailCache().Count(), CountResidentTextures(renderer),
             renderer.GetResidency().GetStreamingList().Count(),
             static_cast<unsigned long long>(renderer.GetResidency().GetEvictedCount()));
    // The first texture records with what their images gave them (the UI
    // font family's pages, loaded at start, come before the level's).
    constexpr uint32_t kListedTextures = 48;
    // The bound is one past the last index listed: a count of 10 lists 1 to 9, a count of 100
    // lists 1 to 48. Indices without a record are skipped.
    for (uint32_t i = 1; i < std::min(renderer.GetTextureCount(), kListedTextures + 1); ++i)
        if (const STexture* texture = renderer.FindTexture(uint16_t(i)); texture != nullptr)
            out.Line("texture %u \"%s\": %ux%u, format %u, mips %u, type %u%s", i, texture->fileName.GetText(),
                     texture->width.load(), texture->height.load(), unsigned(texture->format), texture->mipCount.load(),
                     unsigned(texture->type), texture->currentView ? "" : ", no image");
    out.Line("screenshots %u, files written %u", renderer.GetScreenshotFilesWritten(), m_imageWriter.GetFilesWritten());
    if (renderer.GetSaveImagesTaken() != 0)
    {
        const Vec3& camera = renderer.GetLastSaveImageCamera();
        const Vec3& view = renderer.GetLastSaveImageView();
        out.Line("save images %u, the last taken at (%.2f, %.2f, %.2f), the view at (%.2f, %.2f, %.2f)",
                 renderer.GetSaveImagesTaken(), camera.x, camera.y, camera.z, view.x, view.y, view.z);
    }
    if (!m_screenshotFrames.empty())
    {
        // A run that times what its pictures show reads here whether a
        // request waited for streaming past its frame.
        std::string frames;
        // The separator goes before each number but the first, giving "120 121". The text stays
        // empty, shown as "none", when the run ended before any request went out.
        for (long frame : m_requestFrames)
            frames += (frames.empty() ? "" : " ") + std::to_string(frame);
        out.Line("screenshot requests at frames: %s", frames.empty() ? "none" : frames.c_str());
    }
    int32_t counters[3];
    renderer.GetStreamingCounters(counters);
    out.Line("streaming: loads done %u, outstanding loads %d, releases %d, waiting %d",
             renderer.GetAsyncIO().GetLoadsDone(), counters[0], counters[1], counters[2]);
    uint32_t bucketed = 0;
    for (uint32_t bucket = 0; bucket < kDrawBucketCount; ++bucket)
        bucketed += renderer.GetDrawBucket(bucket).Count();
    out.Line("last frame: bucket entries %u, dropped records %llu, offscreen runs %u", bucketed,
             static_cast<unsigned long long>(renderer.GetDroppedRecordCount()), renderer.GetOffscreenRunCount());
    const COcclusionQueryCache::SCounts& queries = renderer.GetOcclusionQueries().GetCounts();
    out.Line("occlusion queries: lookups %llu, tests begun %llu, results read %llu, entries owned %u",
             static_cast<unsigned long long>(queries.lookups), static_cast<unsigned long long>(queries.begun),
             static_cast<unsigned long long>(queries.results), renderer.GetOcclusionQueries().CountOwnedEntries());
    out.Line("mirror pass: frames drawn %u, records %llu", renderer.GetMirrorFrameCount(),
             static_cast<unsigned long long>(renderer.GetMirrorRecordCount()));
    // What the scene parameters gave the shaders: fog colour (19), ambient
    // colour (27) and the mood range terms (20 z, w).
    const SViewConstants& view = renderer.GetViewConstants();
    out.Line("view block: fog %g %g %g, ambient %g %g %g, mood range %g %g", view.r[19][0], view.r[19][1],
             view.r[19][2], view.r[27][0], view.r[27][1], view.r[27][2], view.r[20][2], view.r[20][3]);
    if (!m_null.Log().IsEnabled())
        return;
    const String path = m_system.GetUserRootFolder() + "\\gpu_last_frame.log";
    const std::string text = gpu::CNullCallLog::FormatText(m_null.Log().GetLastFrame());
    QNSys::Handle file = QNSys::FileOpen(path.GetText(), 1);
    // The handle is tested first, so nothing is written to a file that did not open. A write
    // shorter than the text also counts as not written.
    const bool written = file != QNSys::NO_FILE &&
                         QNSys::FileWrite(file, text.data(), uint32_t(text.size())) == text.size();
    if (file != QNSys::NO_FILE)
        QNSys::FileClose(file);
    // Only the printed path gets forward slashes; the file was opened under the original one.
    const String shown = path.Replace(String("\\"), String("/"), 0);
    out.Line("call log %s%s", shown.GetText(), written ? "" : " (not written)");
}
