#include "program/RenderWiring.h"

#include "app/System.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "program/ProgramReport.h"

namespace
{
SRendererServices MakeServices(CJobManager& jobs, IRendererHost& host)
{
    SRendererServices services;
    services.jobs = &jobs;
    services.host = &host;
    return services;
}
} // namespace

CRenderWiring::CRenderWiring(CSystem& system, CJobManager& jobs, bool recordCalls)
    : m_system(system), m_host(system), m_renderer(m_device, MakeServices(jobs, m_host))
{
    m_gpu.SetMessageHook([](const std::string& text) { ReportMessage("%s", text.c_str()); });
    m_backend.Log().SetEnabled(recordCalls);
}

void CRenderWiring::Report(CReportWriter& out)
{
    CRenderer& renderer = m_renderer;
    out.Line("back-end %s", m_backend.GetName());
    const int32_t output = renderer.GetChosenOutput();
    if (!m_device.HasDevice() || output < 0 || uint32_t(output) >= renderer.GetOutputs().Count())
        out.Line("no device");
    else
        out.Line("adapter \"%s\", feature level %s", String(renderer.GetOutputs()[output].name).GetText(),
                 gpu::GetFeatureLevelName(m_device.GetFeatureLevel()));
    out.Line("output %ux%u, render %ux%u, full screen %u", renderer.GetOutputWidth(), renderer.GetOutputHeight(),
             renderer.GetRenderWidth(), renderer.GetRenderHeight(), renderer.GetFullScreenMode());
    out.Line("frames submitted %llu, drawn %llu", static_cast<unsigned long long>(renderer.GetSubmittedFrames()),
             static_cast<unsigned long long>(renderer.GetRenderedFrames()));
    out.Line("frames presented %llu", static_cast<unsigned long long>(m_backend.GetFramesPresented()));
    out.Line("restarts %u, full restarts %u, frames drawn since %llu", renderer.GetDisplayChanges(false),
             renderer.GetDisplayChanges(true), static_cast<unsigned long long>(renderer.GetFramesSinceDisplayChange()));
    out.Line("records: geometry %u, shaders %u, textures %u, constant buffers %u", renderer.GetGeometryCount(),
             renderer.GetShaderCount(), renderer.GetTextureCount(), renderer.GetConstantBufferCount());
    int32_t counters[3];
    renderer.GetStreamingCounters(counters);
    out.Line("streaming: loads done %u, outstanding loads %d, releases %d, waiting %d",
             renderer.GetAsyncIO().GetLoadsDone(), counters[0], counters[1], counters[2]);
    uint32_t bucketed = 0;
    for (uint32_t bucket = 0; bucket < kDrawBucketCount; ++bucket)
        bucketed += renderer.GetDrawBucket(bucket).Count();
    out.Line("last frame: bucket entries %u, dropped records %llu, offscreen runs %u", bucketed,
             static_cast<unsigned long long>(renderer.GetDroppedRecordCount()), renderer.GetOffscreenRunCount());
    // What the scene parameters gave the shaders: fog colour (19), ambient
    // colour (27) and the mood range terms (20 z, w).
    const SViewConstants& view = renderer.GetViewConstants();
    out.Line("view block: fog %g %g %g, ambient %g %g %g, mood range %g %g", view.r[19][0], view.r[19][1],
             view.r[19][2], view.r[27][0], view.r[27][1], view.r[27][2], view.r[20][2], view.r[20][3]);
    if (!m_backend.Log().IsEnabled())
        return;
    const String path = m_system.GetUserRootFolder() + "\\gpu_last_frame.log";
    const std::string text = gpu::CNullCallLog::FormatText(m_backend.Log().GetLastFrame());
    QNSys::Handle file = QNSys::FileOpen(path.GetText(), 1);
    const bool written = file != QNSys::NO_FILE &&
                         QNSys::FileWrite(file, text.data(), uint32_t(text.size())) == text.size();
    if (file != QNSys::NO_FILE)
        QNSys::FileClose(file);
    const String shown = path.Replace(String("\\"), String("/"), 0);
    out.Line("call log %s%s", shown.GetText(), written ? "" : " (not written)");
}
