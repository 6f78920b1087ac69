#pragma once
// The render device in the running program: the null GPU back-end (no
// display or GPU needed), the device layer on it with its refusals routed to
// the message sink, the NVIDIA driver library (none is shipped, so SLI stays
// off), the render device, and the renderer's stand-in that creates the
// device after its window and presents every submitted frame. With the
// report on, the back-end records its calls and the report writes the last
// presented frame's calls to "gpu_last_frame.log" in the user folder. Main
// thread.

#include "platform/drivers/NvApiLibrary.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/null/NullBackend.h"
#include "program/WindowRendererStandIn.h"
#include "render/device/RenderDevice.h"

class CReportWriter;
class CShaderCache;
class CSystem;

class CRenderWiring
{
public:
    // system: not owned, must outlive the wiring. recordCalls: keep the GPU
    // call log for the report.
    CRenderWiring(CSystem& system, bool recordCalls);
    CRenderWiring(const CRenderWiring&) = delete;
    CRenderWiring& operator=(const CRenderWiring&) = delete;

    // The cache whose "decl" entries the input layouts use (not owned).
    void SetShaderCache(const CShaderCache* shaders) { m_device.SetShaderCache(shaders); }
    IRendererService& GetRendererService() { return m_standIn; }
    // Back-end, adapter, level, output size, frames presented and the call
    // log's file. Runs while the device still exists.
    void Report(CReportWriter& out) const;

private:
    CSystem& m_system;
    gpu::CNullBackend m_backend;
    gpu::CDevice m_gpu{m_backend};
    CNvApiLibrary m_nvapi;
    CRenderDevice m_device{m_gpu, &m_nvapi};
    CWindowRendererStandIn m_standIn{m_system, m_device};
};
