// Screen-space ambient occlusion at half size, with optional temporal
// filtering, and the half-size depth downsample.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"
#include "render/passes/PostProcessConstants.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderRes.h"

#include <algorithm>
#include <cmath>

namespace
{
// The half depth and the occlusion are pairs of targets, 17 and 18, 19 and 20. One of each pair
// holds the current result and the other the history; the slot number 0 or 1 is added to the base.
constexpr uint32_t kHalfDepth0 = 17;
constexpr uint32_t kOcclusion0 = 19;
constexpr uint32_t kScratch0 = 21;
constexpr uint32_t kScratch1 = 22;
} // namespace

// Flips between 0 and 1 while temporal filtering is on: from 0 the unsigned subtraction wraps to
// all ones, whose low bit is 1. Without it the slot stays 0.
uint32_t CRenderer::NextSsaoSlot(uint32_t old, bool temporal)
{
    return temporal ? (old - 1) & 1 : 0;
}

// Runs a chain of quads: depth to half size, raw occlusion, an optional blend with the previous
// result, two blurs, and an upsample to full size. Each step reads what the one before wrote, so
// their order is fixed.
void CRenderer::AmbientOcclusion(uint32_t view)
{
    CRenderMarker marker(m_device, "Ambient occlusion");
    const SRenderFrameData& frame = GetRenderFrame();
    const bool temporal = r_ssao_temporal_enabled.GetInt() != 0;
    const uint32_t old = m_ssaoSlot;
    const uint32_t now = NextSsaoSlot(old, temporal);
    const uint32_t depthNow = kHalfDepth0 + now, depthPrev = kHalfDepth0 + old;
    const uint32_t aoNow = kOcclusion0 + now, aoPrev = kOcclusion0 + old;
    // With temporal filtering the raw result goes to a scratch target and the blend writes aoNow;
    // without it the raw pass writes aoNow directly. Either way the blurs start from aoNow.
    const uint32_t raw = temporal ? kScratch0 : aoNow;

    const SCameraSet& main = m_cameraSets[CAMERA_MAIN];
    // Takes a current clip position to world and on into the previous clip space. It has to be
    // computed before the next line overwrites the stored matrix, which is updated even with
    // filtering off so that it is current when filtering is turned on.
    const Matrix44 reprojection = main.m[SCameraSet::INVERSE_VIEW_PROJECTION] * m_ssaoPreviousViewProjection;
    m_ssaoPreviousViewProjection = main.m[SCameraSet::VIEW_PROJECTION];
    m_ssaoSlot = now;
    const Matrix44& I = main.InverseProjection(view);

    auto pass = [this](uint32_t target, const char* shader) {
        BeginPass(target, m_targets[target].width, m_targets[target].height, shader, 1);
    };
    const CRenderTarget& depth = m_targets[TARGET_DEPTH];
    const float dw = float(std::max<uint32_t>(depth.width, 1)), dh = float(std::max<uint32_t>(depth.height, 1));
    {
        pass(depthNow, "ppSSAODepthDownsample");
        m_device.SetPixelResource(15, depth.shaderView);
        m_device.SetPixelResource(0, depth.stencilView);
        SSsaoDepthConstants k = {};
        // The rectangle is moved back by half a texel of the full-size depth; at a width of 1920
        // that is about -0.00026 to 0.99974.
        SetRegister(k.vsTexRect, -0.5f / dw, -0.5f / dh, 1.0f - 0.5f / dw, 1.0f - 0.5f / dh);
        // Unprojecting a depth d gives w = d * m[2][3] + m[3][3], the term that turns stored depth
        // into distance. Both factors are passed negated.
        SetRegister(k.psDepth, dw, dh, -I.m[2][3], -I.m[3][3]);
        DrawPassQuad(k.screenRect, sizeof(k), nullptr);
        m_device.ClearPixelResource(15);
        m_device.ClearPixelResource(0);
    }
    {
        pass(raw, "ppSSAO");
        BindTargetTexture(15, depthNow);
        BindTargetTexture(12, TARGET_NORMALS);
        const float halfW = float(std::max<uint32_t>(m_renderWidth, 1)) / 2.0f;
        const float halfH = float(std::max<uint32_t>(m_renderHeight, 1)) / 2.0f;
        const float e = 1.0f / halfW, f = 1.0f / halfH;
        const float* p = frame.scene.ssao;
        const float radius = r_ssao_max_radius.GetFloat();
        SSsaoConstants k = {};
        SetRegister(k.vsTexRect, 0.0f, 0.0f, 1.0f, 1.0f);
        SetRegister(k.ps[0], e, f, -2.0f * e * I.m[0][0], 2.0f * f * I.m[1][1]);
        // Read as scale and offset, these take a 0..1 coordinate to a slope in view space: x runs
        // from m[0][0] down to -m[0][0], y from -m[1][1] up to m[1][1]. The last two values of
        // ps[0] are the same scales for a step of one half-size pixel.
        SetRegister(k.ps[1], -2.0f * I.m[0][0], 2.0f * I.m[1][1], I.m[0][0], -I.m[1][1]);
        // The second radius is corrected for aspect so that both cover the same number of pixels:
        // 0.1 at 960 by 540 is 96 pixels across, and 0.1778 of the height is 96 as well.
        SetRegister(k.ps[2], radius, radius * halfW / halfH, -p[0], r_ssao_distance_scale_bias.GetFloat());
        SetRegister(k.ps[3], -r_ssao_constant_bias.GetFloat(), p[1] * 0.0625f, p[2], p[3]);
        DrawPassQuad(k.screenRect, sizeof(k), nullptr);
        m_device.ClearPixelResource(15);
        m_device.ClearPixelResource(12);
    }
    if (temporal)
    {
        pass(aoNow, "ppSSAOTemporal");
        const uint32_t inputs[4] = {aoPrev, raw, depthPrev, depthNow};
        for (uint32_t slot = 0; slot < 4; ++slot)
            BindTargetTexture(slot, inputs[slot]);
        const Matrix44& I0 = main.InverseProjection(0);
        const float a = I0.m[2][3], b = I0.m[3][3];
        SSsaoTemporalConstants k = {};
        // The first pair undoes the second: if v = -a * d - b, then d = -v / a - b / a. When a is
        // 0 there is no inverse and the pair is 0.
        SetRegister(k.psDepth, a != 0.0f ? -1.0f / a : 0.0f, a != 0.0f ? -b / a : 0.0f, -a, -b);
        SetRegister(k.psWeight, SsaoHistoryWeight(frame.frameTimes[1]), 0.0f, 0.0f, 0.0f);
        // Each register holds one column of the matrix, so a row vector is transformed by four dot
        // products.
        for (int c = 0; c < 4; ++c)
            SetRegister(k.psReprojection[c], reprojection.m[0][c], reprojection.m[1][c], reprojection.m[2][c],
                reprojection.m[3][c]);
        DrawPassQuad(k.screenRect, sizeof(k), nullptr);
        // The raw input is kScratch0, which the first blur writes next, so it must not stay bound
        // for reading.
        for (uint32_t slot = 0; slot < 4; ++slot)
            m_device.ClearPixelResource(slot);
    }
    const CResourceSet* set = GetResourceSet();
    const CShaderRes* blur = set != nullptr ? set->GetSsaoBlur(0) : nullptr;
    // Blurs across and then down, each step one texel of its source. The results go to the scratch
    // targets, so aoNow stays unblurred and serves as history for the next temporal run.
    const uint32_t blurs[2][2] = {{aoNow, kScratch0}, {kScratch0, kScratch1}};
    for (uint32_t b = 0; b < 2; ++b)
    {
        const uint32_t source = blurs[b][0], target = blurs[b][1];
        pass(target, nullptr);
        BindShaderProgram(blur != nullptr ? blur->GetRenderHandle() : 0);
        BindTargetTexture(0, source);
        const CRenderTarget& s = m_targets[source];
        SOnePixelRegisterConstants k = {};
        if (b == 0)
            SetRegister(k.ps, s.width != 0 ? 1.0f / float(s.width) : 0.0f, 0.0f, 0.0f, 0.0f);
        else
            SetRegister(k.ps, 0.0f, s.height != 0 ? 1.0f / float(s.height) : 0.0f, 0.0f, 0.0f);
        DrawPassQuad(k.screenRect, sizeof(k), nullptr);
        m_device.ClearPixelResource(0);
    }
    {
        BindTargets(TARGET_AMBIENT_OCCLUSION, TARGET_NONE, TARGET_DEPTH, true);
        SetViewport(m_view.renderWidth, m_view.renderHeight);
        m_device.SetBlendPreset(1);
        m_device.SetDepthStencilPreset(27);
        m_device.SetRasterizerPreset(0);
        BindBuiltinShader(BuiltinShaderIndex("ppSSAOUpsample"));
        m_device.SetPixelResource(0, depth.shaderView);
        BindTargetTexture(1, depthNow);
        BindTargetTexture(2, kScratch1);
        const CRenderTarget& s = m_targets[kScratch1];
        const float sw = float(std::max<uint32_t>(s.width, 1)), sh = float(std::max<uint32_t>(s.height, 1));
        SSsaoUpsampleConstants k = {};
        SetRegister(k.vsTexRect, 0.0f, 0.0f, 1.0f, 1.0f);
        // Two diagonal offsets of half a source texel; their negatives are the other two corners
        // around the sample point.
        SetRegister(k.psOffsets, 0.5f / sw, 0.5f / sh, -0.5f / sw, 0.5f / sh);
        SetRegister(k.psDepth, -I.m[2][3], -I.m[3][3], r_ssao_upsample_diffs_sum_weight_threshold.GetFloat(), 0.0f);
        DrawPassQuad(k.screenRect, sizeof(k), nullptr);
        for (uint32_t slot = 0; slot < 3; ++slot)
            m_device.ClearPixelResource(slot);
    }
}

// The share of history to keep, as a power of the time step, so two short steps fade as much as
// one step of their sum. A fade speed of 0.02 gives a base of 0.98; a step of 0.002 has exponent 1
// and weight 0.98, and a step of 0 keeps 1. The clamp keeps the base between 0.5 and 0.99 whatever
// the setting.
float CRenderer::SsaoHistoryWeight(float timeStep)
{
    const float k = std::clamp(1.0f - r_ssao_temporal_fade_speed.GetFloat(), 0.5f, 0.99f);
    return std::pow(k, timeStep * 500.0f);
}

void CRenderer::DownsampleDepth()
{
    CRenderMarker marker(m_device, "Downsample depth");
    const float W = float(std::max<uint32_t>(m_view.renderWidth, 1)), H = float(std::max<uint32_t>(m_view.renderHeight, 1));
    BindTargets(TARGET_NONE, TARGET_NONE, TARGET_HALF_DEPTH, false);
    SetViewport(m_view.renderWidth / 2, m_view.renderHeight / 2);
    BindBuiltinShader(BuiltinShaderIndex("downsample"));
    m_device.SetBlendPreset(0);
    m_device.SetDepthStencilPreset(1);
    m_device.SetRasterizerPreset(0);
    SOnePixelRegisterConstants k = {};
    // With even sizes, the centre of a half-size pixel lies where four full-size texels meet, and
    // half a full-size texel along each diagonal reaches their centres.
    SetRegister(k.ps, 0.5f / W, 0.5f / H, -0.5f / W, 0.5f / H);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    // Has to follow the quad, as it copies what the quad drew.
    m_device.UpdateTargetCopy(m_targets[TARGET_HALF_DEPTH]);
}
