// The small screen passes other passes reuse: copies, stretched copies, the
// colour rectangle, the debug view, the screenshot quad and the dissolve
// mask.
#include "render/Renderer.h"

#include <utility>

// Copies a source view into a render target: the viewport picks the destination pixels, the
// texture coordinates pick the source pixels. The copying methods bind target and viewport first
// and then call DrawCopyQuad, which sets neither. StretchBlitClampRect and BlitTextureRect do the
// pixel-to-texture arithmetic, and the methods taking target ids return without drawing when an id
// is out of range. ClearColorRect and DrawQuadStrip draw the renderer's own quad instead, into
// whatever target and viewport the caller has bound.
SScreenRect StretchBlitClampRect(const SPixelRect& source, uint32_t width, uint32_t height)
{
    const float w = float(width != 0 ? width : 1);
    const float h = float(height != 0 ? height : 1);
    // Half a texel. On a 256-wide texture a source spanning 64 to 128 gets left 0.25 + 0.001953 =
    // 0.251953 and right 0.5 - 0.001953 = 0.498047, the centres of texels 64 and 127, so filtering
    // takes nothing from the neighbours outside.
    const float halfU = 0.5f / w;
    const float halfV = 0.5f / h;
    SScreenRect clamp{float(source.left) / w, float(source.top) / h, float(source.right) / w,
                      float(source.bottom) / h};
    // Edges on the texture's border stay: sampling there cannot bleed.
    if (source.left != 0)
        clamp.left += halfU;
    if (source.top != 0)
        clamp.top += halfV;
    if (source.right < int32_t(width) - 1)
        clamp.right -= halfU;
    if (source.bottom < int32_t(height) - 1)
        clamp.bottom -= halfV;
    return clamp;
}

void CRenderer::DrawCopyQuad(uint32_t shader, gpu::ShaderResourceViewHandle source, uint32_t blendPreset,
                             const SScreenRect& uv, const SScreenRect* clamp)
{
    BindBuiltinShader(shader);
    m_device.SetBlendPreset(blendPreset);
    m_device.SetDepthStencilPreset(2);
    m_device.SetRasterizerPreset(0);
    m_device.SetPixelResource(0, source);
    // Filled only when there is a clamp; otherwise the count of 0 passed below keeps the unset
    // values from being used.
    float extra[1][4];
    if (clamp != nullptr)
    {
        extra[0][0] = clamp->left;
        extra[0][1] = clamp->top;
        extra[0][2] = clamp->right;
        extra[0][3] = clamp->bottom;
    }
    DrawScreenQuads(kWholeViewport, &uv, 1, extra, clamp != nullptr ? 1 : 0);
    // The source may be the next pass's target, and a texture cannot stay bound for reading while
    // it is rendered to.
    m_device.ClearPixelResource(0);
}

void CRenderer::BlitTarget(const CRenderTarget& target, gpu::ShaderResourceViewHandle source, uint32_t blendPreset)
{
    m_device.SetRenderTargets(&target, nullptr, nullptr, false);
    m_device.SetViewportRect(0, 0, int32_t(target.width), int32_t(target.height));
    DrawCopyQuad(BuiltinShaderIndex("blit"), source, blendPreset, SScreenRect{0.0f, 0.0f, 1.0f, 1.0f}, nullptr);
}

void CRenderer::Blit(uint32_t targetId, uint32_t sourceId, const SPixelRect& rect, bool mirror, uint32_t blendPreset)
{
    if (targetId >= kRenderTargetCount || sourceId >= kRenderTargetCount)
        return;
    const CRenderTarget& source = m_targets[sourceId];
    BindTargets(targetId, TARGET_NONE, TARGET_NONE, false);
    // The same rectangle is the destination in pixels and, divided by the source's size, the area
    // read, so pixels keep their position. SetRefractionRect relies on this.
    m_device.SetViewportRect(rect.left, rect.top, rect.right, rect.bottom);
    DrawCopyQuad(BuiltinShaderIndex("blit"), source.shaderView, blendPreset, BlitTextureRect(rect, source, mirror),
                 nullptr);
}

SScreenRect BlitTextureRect(const SPixelRect& rect, const CRenderTarget& source, bool mirror)
{
    const float w = float(source.width != 0 ? source.width : 1);
    const float h = float(source.height != 0 ? source.height : 1);
    SScreenRect uv{float(rect.left) / w, float(rect.top) / h, float(rect.right) / w, float(rect.bottom) / h};
    if (mirror)
    {
        // Swapping both pairs turns the picture by 180 degrees: a full rectangle 0, 0, 1, 1
        // becomes 1, 1, 0, 0.
        std::swap(uv.left, uv.right);
        std::swap(uv.top, uv.bottom);
    }
    return uv;
}

void CRenderer::StretchBlit(const CRenderTarget& target, const SPixelRect& targetRect, const CRenderTarget& source,
                            const SPixelRect& sourceRect, bool clampToRect, uint32_t blendPreset)
{
    m_device.SetRenderTargets(&target, nullptr, nullptr, false);
    m_device.SetViewportRect(targetRect.left, targetRect.top, targetRect.right, targetRect.bottom);
    const SScreenRect uv = BlitTextureRect(sourceRect, source, false);
    const SScreenRect clamp = StretchBlitClampRect(sourceRect, source.width, source.height);
    // Both rectangles come from the same divisions, so an edge that was not inset compares exactly
    // equal. A source covering the whole texture therefore takes the plain shader even when
    // clampToRect is set.
    const bool clamped = clampToRect && (clamp.left != uv.left || clamp.top != uv.top || clamp.right != uv.right ||
                                         clamp.bottom != uv.bottom);
    DrawCopyQuad(BuiltinShaderIndex(clamped ? "blit//CLAMP_UV" : "blit"), source.shaderView, blendPreset, uv,
                 clamped ? &clamp : nullptr);
}

void CRenderer::StretchBlit(uint32_t targetId, const SPixelRect& targetRect, uint32_t sourceId,
                            const SPixelRect& sourceRect, bool clampToRect, uint32_t blendPreset)
{
    if (targetId >= kRenderTargetCount || sourceId >= kRenderTargetCount)
        return;
    StretchBlit(m_targets[targetId], targetRect, m_targets[sourceId], sourceRect, clampToRect, blendPreset);
}

void CRenderer::StretchBlit(uint32_t targetId, uint32_t sourceId, uint32_t blendPreset)
{
    // Checked here as well as in the other overload, because the references into m_targets are
    // taken before any call.
    if (targetId >= kRenderTargetCount || sourceId >= kRenderTargetCount)
        return;
    const CRenderTarget& target = m_targets[targetId];
    const CRenderTarget& source = m_targets[sourceId];
    StretchBlit(target, SPixelRect{0, 0, int32_t(target.width), int32_t(target.height)}, source,
                SPixelRect{0, 0, int32_t(source.width), int32_t(source.height)}, false, blendPreset);
}

void CRenderer::DebugView(uint32_t sourceId, bool alphaOnly)
{
    if (sourceId >= kRenderTargetCount)
        return;
    const CRenderTarget& source = m_targets[sourceId];
    BindTargets(TARGET_SCENE, TARGET_NONE, TARGET_NONE, false);
    // The viewport has the source's size, not the scene target's, so the picture appears one texel
    // per pixel from the top left corner.
    m_device.SetViewportRect(0, 0, int32_t(source.width), int32_t(source.height));
    DrawCopyQuad(BuiltinShaderIndex(alphaOnly ? "debugView//ALPHA" : "debugView"), source.shaderView, 1,
                 SScreenRect{0.0f, 0.0f, 1.0f, 1.0f}, nullptr);
}

void CRenderer::DrawScreenshotQuad(const CRenderTarget& target, const CRenderTarget& source, bool antialiased)
{
    m_device.SetRenderTargets(&target, nullptr, nullptr, false);
    m_device.SetViewportRect(0, 0, int32_t(target.width), int32_t(target.height));
    DrawCopyQuad(BuiltinShaderIndex(antialiased ? "screenshot//ANTIALIASED" : "screenshot"), source.shaderView, 1,
                 SScreenRect{0.0f, 0.0f, 1.0f, 1.0f}, nullptr);
}

void CRenderer::ClearColorRect(const float colour[4])
{
    // Sets no depth-stencil preset: the one already in force applies to this draw.
    BindBuiltinShader(BuiltinShaderIndex("clear"));
    m_device.SetRasterizerPreset(2);
    m_device.SetConstants(1, colour, 16);
    m_device.SetBlendPreset(1);
    DrawQuadStrip();
}

void CRenderer::DrawQuadStrip()
{
    m_device.SetGeometry(SVertexStream{m_quad.Current(), m_quad.stride, kVertexFormatSimplePos4}, nullptr);
    // Four vertices in strip order make both triangles, so the empty handle takes the place of an
    // index buffer.
    m_device.SetIndexBuffer(gpu::BufferHandle());
    m_device.SetTopology(kTopologyTriangleStrip);
    m_device.Draw(4, 0);
}

void CRenderer::BindDissolveMask()
{
    // Until the mask is loaded, slot 12 keeps its previous content. DrawTranslucents uses the same
    // slot for the stencil view and clears it afterwards, so a mask bound earlier does not survive
    // that pass.
    if (const STexture* mask = LoadedBuiltinTexture(BuiltinTextureIndex("dissolveMask")))
        m_device.SetPixelResource(12, mask->currentView);
}
