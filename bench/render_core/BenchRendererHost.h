#pragma once

// What the renderer benchmarks give a renderer on the null back-end: a host
// whose window procedure does nothing, and a shader resource for records
// that need one (it is never loaded).

#include "platform/win/WinApi.h"
#include "render/Renderer.h"
#include "resources/RenderingRes.h"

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
} // namespace render_bench
