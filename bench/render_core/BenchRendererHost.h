#pragma once

// What the renderer benchmarks give a renderer on the null back-end: a host
// whose window procedure does nothing, a shader resource for records that
// need one (it is never loaded), and the renderer itself on the null device
// (call log off) over the scripted window layer.

#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "platform/gpu/null/NullBackend.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "render/Renderer.h"
#include "resources/RenderingRes.h"

#include <memory>

namespace render_bench
{
class CBenchHost : public IRendererHost
{
public:
    static win::LRESULT Procedure(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }
    win::WNDPROC GetWindowProcedure() override { return &Procedure; }
};

class CBenchShader : public CRenderingRes
{
public:
    CBenchShader() : CRenderingRes(CPath(String("shaders\\bench"))) {}
};

// The window needs a procedure; nothing else of the application is asked.
struct SBenchRenderer
{
    explicit SBenchRenderer(bool init, CJobManager* jobs = nullptr)
    {
        win::InstallBackend(&window);
        r_resolution_scale.SetInt(25);
        SRendererServices services;
        services.jobs = jobs;
        services.host = &host;
        renderer = std::make_unique<CRenderer>(device, services);
        if (init)
            renderer->Init();
    }
    ~SBenchRenderer()
    {
        renderer.reset();
        win::InstallBackend(nullptr);
        ResetCVarsToDefaults();
    }

    gpu::CNullBackend backend;
    gpu::CDevice gpuDevice{backend};
    CRenderDevice device{gpuDevice};
    win::ScriptedBackend window;
    CBenchHost host;
    std::unique_ptr<CRenderer> renderer;
};
} // namespace render_bench
