// The video player's services: its device, and the steps of its quad (the
// video shader, plane slots, states and one screen quad tinted by a colour).
#include "render/Renderer.h"
#include "render/util/RenderMath.h"

gpu::CDevice& CRenderer::GetVideoDevice()
{
    return m_device.GetGpu();
}

void CRenderer::ClearVideoTargets(const float colour[4])
{
    Clear(kClearColour, colour[0], colour[1], colour[2], colour[3]);
}

bool CRenderer::BindVideoShader(bool alphaPlane)
{
    return BindBuiltinShader(BuiltinShaderIndex(alphaPlane ? "video//ALPHA_PLANE" : "video"));
}

void CRenderer::SetVideoPlane(uint32_t slot, gpu::ShaderResourceViewHandle view)
{
    if (view)
        m_device.SetPixelResource(slot, view);
    else
        m_device.ClearPixelResource(slot);
}

void CRenderer::SetVideoStates(uint32_t blendState)
{
    m_device.SetBlendPreset(blendState);
    m_device.SetDepthStencilPreset(2);
    m_device.SetRasterizerPreset(2);
}

void CRenderer::DrawVideoQuad(const float rect[4], const float colour[4])
{
    // The shader reads the position rectangle, the texture rectangle and the
    // colour from the screen constants.
    const SScreenRect position{rect[0], rect[1], rect[2], rect[3]};
    const SScreenRect uv{0.0f, 0.0f, 1.0f, 1.0f};
    const float tint[1][4] = {{colour[0], colour[1], colour[2], colour[3]}};
    DrawScreenQuads(position, &uv, 1, tint, 1);
}

float CRenderer::GetStereoParallax(float depth, float threshold)
{
    return StereoSeparation(depth, threshold);
}

void CRenderer::RestoreViewport()
{
    SetViewport(m_view.outputWidth, m_view.outputHeight);
}
