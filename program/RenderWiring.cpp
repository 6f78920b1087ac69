#include "program/RenderWiring.h"

#include "app/System.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "program/ProgramReport.h"

CRenderWiring::CRenderWiring(CSystem& system, bool recordCalls) : m_system(system)
{
    m_gpu.SetMessageHook([](const std::string& text) { ReportMessage("%s", text.c_str()); });
    m_backend.Log().SetEnabled(recordCalls);
}

void CRenderWiring::Report(CReportWriter& out) const
{
    out.Line("back-end %s", m_backend.GetName());
    m_standIn.Report(out);
    out.Line("frames presented %llu", static_cast<unsigned long long>(m_backend.GetFramesPresented()));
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
