// Overlays that do not come from draw buckets: the held frame with its busy
// indicator, and the image shown while the device is rebuilt.
#include "render/Renderer.h"

#include <cmath>
#include <cstring>

namespace
{
// The busy indicator's and the restart image's vertex block: a corner
// vector and a 4x4 matrix.
struct SSpriteConstants
{
    float corner[4];
    float matrix[4][4];
};
// The whole struct is uploaded to constant slot 1, so its size must stay at 80 bytes: 16 for the
// corner vector and 64 for the matrix. A new or resized field would change the block the shader
// receives.
static_assert(sizeof(SSpriteConstants) == 80);
} // namespace

// A mode below 1 draws nothing. Mode 1 takes a new copy of the back buffer on each call and shows
// it. A higher mode leaves the copy as it is and shows it again, or draws just the indicator if no
// copy was ever taken.
void CRenderer::DrawHeldFrame()
{
    const int32_t mode = GetRenderFrame().heldFrameMode;
    if (mode < 1)
        return;
    if (mode == 1)
    {
        // The copy has to come before the clear and the grey quad below, which overwrite the
        // picture it takes.
        Blit(TARGET_HELD_FRAME, TARGET_BACK_BUFFER,
             SPixelRect{0, 0, int32_t(m_view.outputWidth), int32_t(m_view.outputHeight)}, false, 1);
        m_heldFrameCaptured = true;
    }
    if (mode == 1 || m_heldFrameCaptured)
    {
        // The held frame was just written and is about to be read as a texture, so the back buffer
        // becomes the sole target first.
        BindTargets(TARGET_BACK_BUFFER, TARGET_NONE, TARGET_NONE, false);
        SetViewport(m_view.outputWidth, m_view.outputHeight);
        // The grey image below replaces every pixel.
        Clear(1, 1.0f, 1.0f, 0.0f, 1.0f);
        BindBuiltinShader(BuiltinShaderIndex("blit//GRAYSCALE"));
        m_device.SetBlendPreset(1);
        m_device.SetRasterizerPreset(0);
        m_device.SetDepthStencilPreset(2);
        BindTargetTexture(0, TARGET_HELD_FRAME);
        DrawScreenQuads(SScreenRect{-1.0f, 1.0f, 1.0f, -1.0f}, nullptr, 0, nullptr, 0);
    }
    DrawBusyIndicator();
}

void CRenderer::DrawBusyIndicator()
{
    const STexture* icon = LoadedBuiltinTexture(BuiltinTextureIndex("dn_icon"));
    if (icon == nullptr)
        return;
    m_device.SetPixelResource(0, icon->currentView);
    BindBuiltinShader(BuiltinShaderIndex("simple"));
    m_device.SetBlendPreset(7);
    m_device.SetRasterizerPreset(0);
    m_device.SetDepthStencilPreset(2);
    // The angle is in radians, so one full turn takes pi units of this time value.
    const float angle = 2.0f * GetRenderFrame().frameTimes[2];
    const float aspect = m_view.renderWidth != 0 ? float(m_view.renderHeight) / float(m_view.renderWidth) : 1.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The aspect scales the first column in both rows, which for a row vector means rotating first
    // and scaling x afterwards, so the icon keeps its shape while it turns. At 1920x1080 the
    // aspect is 0.5625: 0.1 becomes 0.05625 of the 960-pixel half width, 54 pixels, the same as
    // 0.1 of the 540-pixel half height.
    const SSpriteConstants constants{{-0.1f, -0.1f, 0.1f, 0.1f},
                                     {{c * aspect, s, 0.0f, 0.0f},
                                      {-s * aspect, c, 0.0f, 0.0f},
                                      {0.0f, 0.0f, 1.0f, 0.0f},
                                      {0.0f, 0.0f, 0.0f, 1.0f}}};
    m_device.SetConstants(1, &constants, sizeof(constants));
    DrawQuadStrip();
}

// Takes its sizes from the renderer's own members, not from the view state that PrepareFrame
// fills, and its image from a file instead of the resource set, so it depends on neither. If the
// image fails to load, nothing is bound or cleared.
void CRenderer::ShowRestartingVideo()
{
    STextureImage image;
    if (!LoadTextureFile("hud_restarting_video", image, false))
        return;
    if (m_device.HasSwapChain())
        m_targets[TARGET_BACK_BUFFER].CreateFromBackBuffer(m_device, m_outputWidth, m_outputHeight);
    BindTargets(TARGET_BACK_BUFFER, TARGET_NONE, TARGET_NONE, false);
    SetViewport(m_outputWidth, m_outputHeight);
    Clear(1, 0.0f, 0.0f, 0.0f, 1.0f);
    m_device.SetBlendPreset(2);
    m_device.SetDepthStencilPreset(2);
    m_device.SetRasterizerPreset(0);
    BindBuiltinShader(BuiltinShaderIndex("simple"));
    m_device.SetPixelSampler(2, 2);
    m_device.SetPixelResource(0, image.view);
    const float aspect = m_outputWidth != 0 ? float(m_outputHeight) / float(m_outputWidth) : 1.0f;
    const SSpriteConstants constants{{-0.1f, -0.1f, 0.0f, 0.0f},
                                     {{aspect, 0.0f, 0.0f, 0.0f},
                                      {0.0f, 1.0f, 0.0f, 0.0f},
                                      {0.0f, 0.0f, 1.0f, 0.0f},
                                      {0.0f, 0.0f, 0.0f, 1.0f}}};
    m_device.SetConstants(1, &constants, sizeof(constants));
    DrawQuadStrip();
    // Unbinds the image before it is released below, so the slot keeps no reference to a view that
    // is gone.
    m_device.ClearPixelResource(0);
    if (m_device.HasSwapChain())
        m_device.Present();
    gpu_records::ReleaseImage(m_device.GetGpu(), image);
}
