// Frame submission, the flip of the two frame data blocks and the render job.
#include "render/Renderer.h"

#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "render/DynamicVertexPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Closes the frame being built and gets it rendered. SubmitFrame fills in the main block, waits
// for the last job, makes display changes while nothing renders, flips the blocks and then starts
// the job on a worker or runs it at once. The job plays the block's commands, draws, presents and
// plays its releases, holding the GPU context meanwhile. The wait must come before the device work
// and the flip, because a running job still uses the device and the render block.
bool CRenderJob::Run()
{
    m_renderer.RunRenderJob();
    return true;
}

// Keeps the strongest request made during the frame: a full change followed by a lesser one stays
// full. Larger values are cut to DISPLAY_REQUEST_FULL.
void CRenderer::RequestDisplayChange(uint32_t request)
{
    SRenderFrameData& frame = GetMainFrame();
    frame.displayRequest = std::max(frame.displayRequest, std::min<uint32_t>(request, DISPLAY_REQUEST_FULL));
}

// SubmitFrame acts on this only in full screen, and drops it when a display change is made in the
// same frame.
void CRenderer::RequestReactivation()
{
    GetMainFrame().reactivation = 1;
}

// A job run in place leaves m_jobSubmitted false, so there is nothing to wait for and
// m_services.jobs, which may be null, is not touched.
void CRenderer::WaitForRenderJob()
{
    if (!m_jobSubmitted)
        return;
    m_services.jobs->WaitGroupPumpingMessages(EJG_RENDER);
    m_jobSubmitted = false;
}

void CRenderer::SubmitFrame(bool realTime)
{
    SRenderFrameData& main = GetMainFrame();
    float times[4];
    m_host.GetFrameTimes(times);
    // The first two times follow the caller's choice of clock; entries 2 and 3 hold the real-time
    // pair in both cases.
    main.frameTimes[0] = realTime ? times[2] : times[0];
    main.frameTimes[1] = realTime ? times[3] : times[1];
    main.vis = r_vis.GetInt();
    main.textureRange = std::trunc(r_tex_in_range.GetFloat());
    // Whole numbers from zero up: 512.7 becomes 512 and -3 becomes 0.
    main.textureBudgetMiB = std::max(0.0f, std::trunc(r_tex_lru_size.GetFloat()));
    main.frameTimes[2] = times[2];
    main.frameTimes[3] = times[3];
    // Videos run on the real clock, as their sound does.
    main.videoTime = times[3];
    main.submission = 0;

    WaitForRenderJob();

    if (main.displayRequest != DISPLAY_REQUEST_NONE)
    {
        ApplyDisplayChange(main.displayRequest == DISPLAY_REQUEST_FULL);
        main.reactivation = 0;
    }
    if (main.reactivation != 0 && m_fullScreen != 0)
    {
        m_device.LeaveFullScreen();
        // The target views go before the swap chain is replaced; CreateRenderTargets makes them
        // again afterwards.
        ReleaseTargetViews();
        if (!m_device.CreateSwapChain(m_outputWidth, m_outputHeight, m_refresh, m_fullScreen != 0,
                                      r_tripple_buffering.GetInt() != 0, m_window))
        {
            // Full screen failed, so the setting is switched off and a new window gets a windowed
            // swap chain.
            r_fullscreen.SetInt(0);
            ReadDisplaySettings(false);
            CreateWindow();
            m_device.CreateSwapChain(m_outputWidth, m_outputHeight, m_refresh, m_fullScreen != 0,
                                     r_tripple_buffering.GetInt() != 0, m_window);
        }
        CreateRenderTargets();
    }

    {
        // Producers edit the list on any thread; the job walks the copy
        // taken here while no job runs.
        CMutexLock lock(m_dynamicLock);
        for (uint32_t i = 0; i < m_dynamicCount; ++i)
            if (SGeometryBuffer* buffer = m_geometry.Find(m_dynamic[i]); buffer != nullptr && buffer->writeCopy)
                CDynamicVertexPool(*buffer).Swap();
        std::copy(m_dynamic, m_dynamic + m_dynamicCount, m_jobDynamic);
        m_jobDynamicCount = m_dynamicCount;
    }

    FlipFrame();
    ++m_submittedFrames;
    // Runs the job here when the slack is more than twice the last job's time: after a 3 ms job, 7
    // ms of slack runs it in place and 5 ms prefers a worker.
    const bool inPlace = m_frameSlack > 2.0 * m_lastJobSeconds;
    if (!inPlace && m_services.jobs != nullptr && m_services.jobs->GetWorkerCount() > 0)
    {
        m_jobSubmitted = true;
        // The job takes the GPU context on its worker; the main thread takes
        // it back when it next needs it.
        m_device.GetGpu().ReleaseContext();
        m_services.jobs->Submit(&m_job, 2, EJG_RENDER);
    }
    else
        RunRenderJob();
}

// Holding both locks means no chunk is half written at the swap. The caller must have waited for
// the job, since Reset clears the block that job was playing.
void CRenderer::FlipFrame()
{
    CMutexLock commands(m_commandLock);
    CMutexLock releases(m_releaseLock);
    std::swap(m_mainFrame, m_renderFrame);
    GetMainFrame().Reset();
    m_video.FrameFlip();
}

void CRenderer::FlushFrame(bool skipDraw)
{
    GetMainFrame().skipDraw = skipDraw ? 1 : 0;
    SubmitFrame(false);
    WaitForRenderJob();
    // The block that was flushed keeps its flag; the next one draws again.
    GetRenderFrame().skipDraw = 0;
    if (skipDraw)
        m_asyncIO.Stop();
}

void CRenderer::QueryMultiGpu()
{
    bool sli = false;
    bool spare = false;
    uint32_t index = 0;
    uint32_t groups = 1;
    m_device.QuerySLIState(sli, spare, index, groups);
    m_afrIndex = index;
    m_afrGroups.store(std::max<uint32_t>(groups, 1), std::memory_order_relaxed);
    m_multiGpu = groups > 1;
}

void CRenderer::RunRenderJob()
{
    // The job holds the GPU context for its frame (objects created on other
    // threads meanwhile are made first) and gives it up at its end.
    const auto start = std::chrono::steady_clock::now();
    gpu::CDevice& gpu = m_device.GetGpu();
    gpu.AcquireContext();
    RenderFrameJob();
    gpu.ReleaseContext();
    // The time includes the wait for the context and decides where SubmitFrame runs the next job.
    m_lastJobSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CRenderer::RenderFrameJob()
{
    m_asyncIO.DeliverCompleted(*this);
    ExecuteCommands();
    SRenderFrameData& frame = GetRenderFrame();
    // Commands and releases are still played when nothing is drawn, or the next flip would discard
    // them with the block.
    if (frame.skipDraw != 0 || !m_device.HasDevice())
    {
        ExecuteReleases();
        return;
    }
    m_device.BeginFrame();
    m_device.BindFrameSamplers();
    m_frameCounter = 0;
    QueryMultiGpu();
    PrepareFrame();
    gpu::CDevice& gpu = m_device.GetGpu();
    const int64_t stamp = int64_t(m_renderedFrames.load());
    for (uint32_t i = 0; i < m_jobDynamicCount; ++i)
        if (SGeometryBuffer* buffer = m_geometry.Find(m_jobDynamic[i]); buffer != nullptr && buffer->uploadCopy)
            CDynamicVertexPool(*buffer).Upload(gpu, stamp);
    PrepareDrawBuckets();
    UpdateTextureResidency();
    RefreshRemappedTextures();
    if (!m_screenshotQueue.empty())
    {
        std::memcpy(m_screenshotRequest, &m_screenshotQueue.front(), sizeof(m_screenshotRequest));
        m_screenshotQueue.pop_front();
        TakeScreenshot();
        // Empties the pixel slots so that nothing the screenshot bound stays bound while the frame
        // itself is drawn.
        for (uint32_t slot = 0; slot < CRenderDevice::kPixelResourceSlots; ++slot)
            m_device.ClearPixelResource(slot);
    }
    // Bit 0 is cleared when r_draw_weapon is 0; the other fifteen stay set.
    m_lastPassMask = r_draw_weapon.GetInt() != 0 ? 0xFFFFu : 0xFFFEu;
    RenderFrame(m_lastPassMask);
    if (m_device.HasSwapChain())
        m_device.Present();
    // Played after the frame's last draw, so objects released while it was built could still be
    // used in it.
    ExecuteReleases();
    m_renderedFrames.fetch_add(1);
    m_framesSinceChange.fetch_add(1);
}
