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
    // Records need a program and a geometry buffer: a stand-in program of
    // shader (it must outlive the renderer) and a small static buffer; every
    // view of the main frame's camera gets one simple projection, near
    // plane 1.
    struct SDrawables
    {
        uint16_t program = 0;
        uint16_t geometry = 0;
    };
    SDrawables SetUpDrawing(CRenderingRes& shader)
    {
        static const uint8_t code[4] = {1, 2, 3, 4};
        SDrawables drawables;
        drawables.program = renderer->CreateShaderProgram(shader, SShaderProgramCode{4, 4, code, code});
        drawables.geometry = renderer->CreateGeometryBuffer(6, 64, 0, nullptr, true, true);
        SRenderFrameData& frame = renderer->GetMainFrame();
        const Matrix44 projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0);
        for (int view = 0; view < 3; ++view)
            frame.camera.projection[0][view] = frame.camera.viewProjection[0][view] = projection;
        frame.nearPlane = 1.0f;
        return drawables;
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
