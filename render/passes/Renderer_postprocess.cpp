// The post-processing chain: glow, scene blur, tone mapping, depth of
// field, FXAA, chromatic aberration, radial blur, overlay, outlines, lens
// flares and the screen blur.
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"
#include "render/passes/PostProcessConstants.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderRes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kOverlayBucket = 36;
// The copy program's sampler register (its frame preset filters linearly)
// and the point-sampling preset with the same clamped addressing.
constexpr uint32_t kCopySamplerRegister = 3;
constexpr uint32_t kPointClampSampler = 8;

// Divides by a texture size and gives 0 for a size of 0, so a target that does not exist puts no
// infinity into the constants.
float Over(float a, uint32_t b)
{
    return b != 0 ? a / float(b) : 0.0f;
}
} // namespace

// Expects the block to begin with the screen rectangle's register, which it fills itself. A
// texture rectangle goes into the second register; with null, what the caller stored there stays.
void CRenderer::DrawPassQuad(float* block, uint32_t bytes, const SScreenRect* texRect)
{
    ScreenRectRegister(kWholeViewport, block);
    if (texRect != nullptr)
        ScreenRectRegister(*texRect, block + 4);
    m_device.SetConstants(1, block, bytes);
    DrawQuadStrip();
}

// Sets the state the full-screen passes have in common. A null shader leaves the program to the
// caller, which has to bind one before drawing.
void CRenderer::BeginPass(uint32_t target, uint32_t width, uint32_t height, const char* shader, uint32_t blendPreset)
{
    BindTargets(target, TARGET_NONE, TARGET_NONE, false);
    SetViewport(width, height);
    m_device.SetBlendPreset(blendPreset);
    m_device.SetDepthStencilPreset(2);
    m_device.SetRasterizerPreset(0);
    if (shader != nullptr)
        BindBuiltinShader(BuiltinShaderIndex(shader));
}

// Builds the number of the tone mapping permutation, one bit per effect. Bit 0 means
// post-processing is on, so 0 is the plain program. Vignette and glow alone give 1 + 2 + 64 = 67.
uint32_t CRenderer::ToneMappingIndex(bool postEnabled) const
{
    if (!postEnabled)
        return 0;
    const SSceneFrameBlock& scene = m_frames[m_renderFrame].scene;
    uint32_t index = 1;
    if (scene.vignette != 0)
        index |= 2;
    if (pp_film_grain_enable.GetInt() != 0 && scene.noise != 0)
        index |= 4;
    if (scene.depthOfField != 0)
        index |= 8;
    if (m_sunShaftsDrawn)
        index |= 16;
    // A sharpness of 1 changes nothing; values within 0.01 of it take the cheaper program.
    if (std::fabs(scene.sharpness - 1.0f) > 0.01f)
        index |= 32;
    if (pp_glow_enable.GetInt() != 0)
        index |= 64;
    if (scene.colourGrading != 0)
        index |= 128;
    // The same test by which PostProcess fills the blur target. The two have to agree, or the
    // shader would read a target nobody wrote this frame.
    if (pp_blur_enable.GetInt() != 0 && scene.blurFlag != 0)
        index |= 256;
    return index;
}

// Runs the chain from the lit scene to TARGET_SCENE. Each step checks which steps still follow:
// the last one writes TARGET_SCENE, earlier ones an intermediate target. These targets are
// borrowed from earlier passes, so their old content is lost.
void CRenderer::PostProcess(uint32_t flags, uint32_t view)
{
    CRenderMarker marker(m_device, "Post-processing");
    const SRenderFrameData& frame = GetRenderFrame();
    const SSceneFrameBlock& scene = frame.scene;
    const uint32_t w = m_view.renderWidth, h = m_view.renderHeight;
    // Quarter size rounded up, so that no edge pixels are lost: a width of 1921 gives 1924 / 4 =
    // 481.
    const uint32_t qw = (w + 3) / 4, qh = (h + 3) / 4;
    m_device.SetBlendPreset(1);
    m_device.SetRasterizerPreset(0);
    m_device.SetDepthStencilPreset(2);

    const bool postEnabled = pp_enable.GetInt() != 0;
    if (postEnabled && pp_glow_enable.GetInt() != 0)
    {
        // Lighting is done with the normals by now, so their target holds the glow from here on.
        GlowSource(TARGET_NORMALS, qw, qh, false);
        if (pp_glow_blur_enable.GetInt() != 0)
        {
            GaussBlur(TARGET_NORMALS, TARGET_REFRACTION, qw, qh, scene.glow[1]);
            // A second blur over the first result, at twice the radius, widens the glow.
            GaussBlur(TARGET_NORMALS, TARGET_REFRACTION, qw, qh, scene.glow[1] * 2.0f);
        }
    }
    // Not tied to pp_enable, unlike the glow.
    if (pp_blur_enable.GetInt() != 0 && scene.blurFlag != 0)
    {
        DownsampleColor(TARGET_SCENE_BLUR, TARGET_LIT);
        GaussBlur(TARGET_SCENE_BLUR, TARGET_REFRACTION, w / 2, h / 2, scene.blur[1]);
    }

    const bool chroma = std::fabs(scene.chromaticAberration) > 0.001f;
    const bool fxaa = r_fxaa.GetInt() != 0;
    const bool radial = scene.radialBlur != 0;
    const bool dof = scene.depthOfField != 0;
    // Tone mapping writes the final target itself when no later effect needs to read its result,
    // and always when post-processing is off.
    const uint32_t toneTarget = postEnabled && (dof || fxaa || chroma || radial) ? TARGET_POST : TARGET_SCENE;
    ToneMapping(postEnabled, toneTarget, TARGET_LIT, TARGET_NORMALS, TARGET_SCENE_BLUR, TARGET_LIGHTING + view, qw, qh,
                view, false);
    if (postEnabled)
    {
        // Names the target a following effect has to read. With depth of field and FXAA on, the
        // picture goes TARGET_POST, TARGET_POST_SECOND, TARGET_SCENE. After the last effect the
        // name is out of date, but nothing reads it then.
        uint32_t current = TARGET_POST;
        if (dof)
        {
            DepthOfField(TARGET_POST, fxaa || radial || chroma ? TARGET_POST_SECOND : TARGET_SCENE);
            current = TARGET_POST_SECOND;
        }
        if (fxaa)
        {
            // The scene blur target is free again, because tone mapping was its only reader.
            DrawFXAA(current, radial || chroma ? TARGET_SCENE_BLUR : TARGET_SCENE);
            current = TARGET_SCENE_BLUR;
        }
        if (chroma)
        {
            ChromaticAberration(current, radial ? TARGET_REFRACTION : TARGET_SCENE, scene.chromaticAberration);
            current = TARGET_REFRACTION;
        }
        if (radial)
        {
            // The first of the two passes may not write the target it reads. After chromatic
            // aberration that is TARGET_REFRACTION, so TARGET_POST takes its place.
            const uint32_t first = current == TARGET_REFRACTION ? TARGET_POST : TARGET_REFRACTION;
            const SRadialBlurRecord record{scene.radialBlurStrength, scene.radialBlurAlpha,
                                           {scene.radialBlurCentre[0], scene.radialBlurCentre[1]}};
            RadialBlur(first, current, w, h, record, 1.0f);
            // Blurs the first result again at twice the reach and brings it to the final target.
            RadialBlur(TARGET_SCENE, first, w, h, record, 2.0f);
        }
    }
    if (r_draw_overlay.GetInt() != 0 && (flags & 8) != 0)
    {
        // The passes above used constants of their own, so the main camera is set again before
        // meshes are drawn. The overlay comes after the chain and is touched only by the screen
        // blur.
        SetViewConstants(view, CAMERA_MAIN);
        DrawRenderList(kOverlayBucket, 0, m_buckets[kOverlayBucket].Count(), view, -1);
    }
    if (r_draw_outlines.GetInt() != 0 && (flags & 8) != 0 && m_buckets[BUCKET_OUTLINES].Count() != 0)
        DrawOutlines(view);
    if (r_draw_lens_flares.GetInt() != 0)
        DrawLensFlares();
    // Screen blur runs last and so softens the overlay, outlines and flares too. Amounts up to
    // 0.0001 skip its blits and blur passes.
    const float s = std::clamp(scene.screenBlur, 0.0f, 1.0f);
    if (postEnabled && s > 0.0001f)
        ScreenBlur(s);
}

void CRenderer::GlowSource(uint32_t target, uint32_t width, uint32_t height, bool flag)
{
    BeginPass(target, width, height, "ppGlowSource", 1);
    BindTargetTexture(12, TARGET_LIT);
    const float w0 = float(std::max<uint32_t>(m_renderWidth, 1)), h0 = float(std::max<uint32_t>(m_renderHeight, 1));
    SGlowSourceConstants k = {};
    // The picture fills only the view's part of the full-size target: 1280 of 1920 columns gives a
    // right edge of 0.667. The minimum of 1 above avoids dividing by 0.
    SetRegister(k.vsTexRect, 0.0f, 0.0f, float(m_view.renderWidth) / w0, float(m_view.renderHeight) / h0);
    SetRegister(k.psTexelOffsets, 1.0f / w0, 1.0f / h0, -1.0f / w0, 1.0f / h0);
    SetRegister(k.psThreshold, GetRenderFrame().scene.glow[0] * 0.25f, flag ? 1.0f : 0.0f, 0.0f, 0.0f);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    m_device.ClearPixelResource(12);
}

// Blurs in two passes, one per direction, and leaves the result in source. The scratch target is
// overwritten and has to differ from source.
void CRenderer::GaussBlur(uint32_t source, uint32_t scratch, uint32_t width, uint32_t height, float radius)
{
    // Radii are given for a picture 1080 rows high, so the blur looks the same at each resolution:
    // 9 becomes 18 at 2160 rows.
    const float r = float(m_view.renderHeight) * radius / 1080.0f;
    const uint32_t passes[2][2] = {{scratch, source}, {source, scratch}};
    for (uint32_t p = 0; p < 2; ++p)
    {
        const uint32_t target = passes[p][0], read = passes[p][1];
        const CRenderTarget& texture = m_targets[read];
        BeginPass(target, width, height, "ppBlur", 2);
        BindTargetTexture(12, read);
        SGaussBlurConstants k = {};
        SetRegister(k.vsTexRect, 0.0f, 0.0f, Over(float(width), texture.width), Over(float(height), texture.height));
        // The limit lies half a texel inside the used area, so that filtered reads near the edge
        // do not mix in stale texels beyond it.
        SetRegister(k.psClamp, Over(float(width) - 0.5f, texture.width), Over(float(height) - 0.5f, texture.height), 0.0f,
            0.0f);
        // Pass A runs down the source's height, pass B across the scratch's width.
        const float unit = p == 0 ? Over(r, texture.height) : Over(r, texture.width);
        // Three distances from the centre, in texture coordinates. A scaled radius of 10 puts them
        // 14.65, 7.92 and 3.66 texels away.
        const float taps[3] = {1.4652f * unit, 0.7916f * unit, 0.3661f * unit};
        if (p == 0)
        {
            // Each register holds two offsets as x, y pairs. The first pass fills only the y parts
            // and the second only the x parts.
            SetRegister(k.psTaps[0], 0.0f, taps[0], 0.0f, taps[1]);
            SetRegister(k.psTaps[1], 0.0f, taps[2], 0.0f, 0.0f);
        }
        else
        {
            SetRegister(k.psTaps[0], taps[0], 0.0f, taps[1], 0.0f);
            SetRegister(k.psTaps[1], taps[2], 0.0f, 0.0f, 0.0f);
        }
        DrawPassQuad(k.screenRect, sizeof(k), nullptr);
        // The texture just read is the next pass's render target, so it has to be unbound first.
        m_device.ClearPixelResource(12);
    }
}

// True when tone mapping would change nothing, so a copy will do. The target has to be
// TARGET_SCENE because the copy leaves alpha alone and relies on the value that target was cleared
// to.
bool CRenderer::ToneMapsByCopy(bool postEnabled, uint32_t target) const
{
    return !postEnabled && m_inverseGamma == 1.0f && target == TARGET_SCENE;
}

// Combines the lit scene with glow, blur, noise, vignette, depth ramps and colour grading in one
// pass. The program comes from ToneMappingIndex, while the constants are filled for every effect,
// used or not.
void CRenderer::ToneMapping(bool postEnabled, uint32_t target, uint32_t main, uint32_t glow, uint32_t blur,
                            uint32_t hdr, uint32_t glowWidth, uint32_t glowHeight, uint32_t view, bool flag)
{
    const SSceneFrameBlock& scene = GetRenderFrame().scene;
    const uint32_t index = ToneMappingIndex(postEnabled);
    if (ToneMapsByCopy(postEnabled, target))
    {
        // Without post-processing at a gamma of 1 the pass is the identity on
        // the scene colour with an alpha of 1. The copy program draws the
        // same picture: its colour-only writes keep the alpha of 1 the frame
        // cleared the scene target to, and it leaves out a power function per
        // channel and pixel, half of the pass on a software rasteriser.
        // Each pixel reads the centre of its own texel, where point sampling
        // gives the filtered colour exactly with one texel read instead of
        // four; the frame's preset is put back for the passes after.
        BeginPass(target, m_view.renderWidth, m_view.renderHeight, nullptr, 2);
        const float W0 = float(std::max<uint32_t>(m_renderWidth, 1)), H0 = float(std::max<uint32_t>(m_renderHeight, 1));
        m_device.SetPixelSampler(kCopySamplerRegister, kPointClampSampler);
        DrawCopyQuad(BuiltinShaderIndex("blit"), m_targets[main].shaderView, 2,
                     SScreenRect{0.0f, 0.0f, float(m_view.renderWidth) / W0, float(m_view.renderHeight) / H0}, nullptr);
        m_device.SetPixelSampler(kCopySamplerRegister, kCopySamplerRegister);
        return;
    }
    BeginPass(target, m_view.renderWidth, m_view.renderHeight, nullptr, 1);
    const CResourceSet* set = GetResourceSet();
    const CShaderRes* shader = set != nullptr ? set->GetToneMapping(index) : nullptr;
    BindShaderProgram(shader != nullptr ? shader->GetRenderHandle() : 0);
    BindTargetTexture(15, TARGET_DEPTH + view);
    BindTargetTexture(12, main);
    BindTargetTexture(13, glow);
    BindTargetTexture(8, blur);
    const STexture* noise = LoadedBuiltinTexture(BuiltinTextureIndex("noise"));
    // Until the noise texture is loaded the slot is left as it is, and a size of 1 stands in for
    // its own in the divisions below.
    if (noise != nullptr)
        m_device.SetPixelResource(14, noise->currentView);
    BindTargetTexture(11, hdr);
    if (scene.colourGradingLut != 0)
        BindTexture(10, scene.colourGradingLut, false);

    const float W = float(m_view.renderWidth), H = float(m_view.renderHeight);
    const float W0 = float(std::max<uint32_t>(m_renderWidth, 1)), H0 = float(std::max<uint32_t>(m_renderHeight, 1));
    const CRenderTarget& g = m_targets[glow];
    const CRenderTarget& m = m_targets[main];
    const CRenderTarget& x = m_targets[hdr];
    const CRenderTarget& b = m_targets[blur];
    const float* w = scene.imageProperties;
    // The image's own gamma divides the output's inverse gamma: 1 with an image value of 2 gives
    // 0.5. Values of 0.0001 or less use the factor 10000 instead of a division by nearly 0.
    const float G = m_inverseGamma * (w[12] > 0.0001f ? 1.0f / w[12] : 10000.0f);
    const uint32_t noiseWidth = noise != nullptr ? noise->width.load() : 1u;
    const uint32_t noiseHeight = noise != nullptr ? noise->height.load() : 1u;
    // Two numbers from 0 to 1 shift the noise, so the grain changes with each pass. The copy path
    // returns earlier and draws none from the sequence.
    const float r1 = float(m_toneRandom.Next()) / float(CCrtRandom::kMax);
    const float r2 = float(m_toneRandom.Next()) / float(CCrtRandom::kMax);
    // Half size rounded up: a width of 1281 gives 641.
    const float halfW = float((m_view.renderWidth + 1) / 2), halfH = float((m_view.renderHeight + 1) / 2);

    SToneMappingConstants k = {};
    SetRegister(k.vsMain, 0.0f, 0.0f, W / W0, H / H0);
    SetRegister(k.vsGlow, 0.0f, 0.0f, Over(float(glowWidth), g.width), Over(float(glowHeight), g.height));
    // Runs from minus half to plus half of the used area, so it is 0 in the middle of the picture.
    SetRegister(k.vsCentred, -0.5f * W / W0, -0.5f * H / H0, 0.5f * W / W0, 0.5f * H / H0);
    // The render width, not the height, goes over the noise texture's height.
    SetRegister(k.vsNoise, r2, r1, W0 / float(noiseWidth) + r2, W0 / float(noiseHeight) + r1);
    SetRegister(k.vsHdr, 0.0f, 0.0f, Over(halfW, x.width), Over(halfH, x.height));
    SetRegister(k.vsBlur, 0.0f, 0.0f, Over(0.5f * W, b.width), Over(0.5f * H, b.height));
    // The far edges of the used glow and light areas, each drawn in by half a texel of the main
    // texture.
    SetRegister(k.psOffsets, Over(float(glowWidth), g.width) - Over(0.5f, m.width),
        Over(float(glowHeight), g.height) - Over(0.5f, m.height), Over(halfW, x.width) - Over(0.5f, m.width),
        Over(halfH, x.height) - Over(0.5f, m.height));
    SetRegister(k.psGlowTint, scene.glow[2], scene.glow[3], scene.glow[4], w[10]);
    const float vignetteStart = scene.vignetteValues[0], vignetteEnd = scene.vignetteValues[1];
    const float vignetteSpan = vignetteEnd - vignetteStart;
    // A line that is 0 at the vignette's start and 1 at its end: 0.4 and 0.9 give 2 and -0.8.
    // Equal values would divide by 0, so both terms become 0.
    SetRegister(k.psVignette, vignetteSpan != 0.0f ? 1.0f / vignetteSpan : 0.0f,
        vignetteSpan != 0.0f ? -vignetteStart / vignetteSpan : 0.0f, Over(0.5f, m.width), Over(0.5f, m.height));
    SetRegister(k.psNoise, scene.noiseValues[0], scene.noiseValues[1], w[4] * w[0], w[9] * w[8] * G);
    SetRegister(k.psGamma, std::pow(0.5f, G), scene.colourGradingStrength, flag ? 1.0f : 0.0f, scene.blur[0]);
    // The ramps: near from 0 to the near range, far from the far range over
    // as long again.
    auto ramp = [](float start, float end) {
        // Gives minus one over the span, or 0 for a span of practically nothing, which turns that
        // ramp off.
        const float span = end - start;
        return std::fabs(span) <= FLT_MIN ? 0.0f : -1.0f / span;
    };
    const float nearStart = 0.0f, nearEnd = scene.dofNear, farStart = scene.dofFar, farEnd = scene.dofFar * 2.0f;
    const float nd = ramp(nearStart, nearEnd), fd = ramp(farStart, farEnd);
    // Each pair is a slope and the slope times the start; the second minus the first times the
    // depth gives the ramp. A far range of 100 gives -0.01 and -1: depth 100 yields 0 and depth
    // 200 yields 1.
    SetRegister(k.psDepthOfField, nd, nd * nearStart, fd, fd * farStart);
    SetRegister(k.psImage, w[1] * w[5], w[2] * w[6], w[3] * w[7], 0.0f);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    // Later passes render into several of these targets, FXAA into the blur target for one, so
    // none may stay bound for reading.
    for (uint32_t slot : {15u, 12u, 13u, 8u, 11u, 7u})
        m_device.ClearPixelResource(slot);
}

void CRenderer::DepthOfField(uint32_t source, uint32_t target)
{
    const SSceneFrameBlock& scene = GetRenderFrame().scene;
    const float strength = scene.dofValues[0];
    // A stronger blur takes a program with more samples: 0.3 falls in the third step, the one
    // built with a sample count of 4.
    uint32_t q = strength < 0.167f ? 0 : strength < 0.235f ? 1 : strength < 0.334f ? 2 : 3;
    const int32_t forced = pp_dof_force_quality.GetInt();
    // A setting from 0 to 3 overrides the choice; other values leave it to the strength.
    if (forced >= 0 && forced <= 3)
        q = uint32_t(forced);
    static const char* const kShaders[4] = {"ppDOF//DOF_SAMPLE_COUNT=1", "ppDOF//DOF_SAMPLE_COUNT=2",
                                            "ppDOF//DOF_SAMPLE_COUNT=4", "ppDOF//DOF_SAMPLE_COUNT=8"};
    BeginPass(target, m_view.renderWidth, m_view.renderHeight, kShaders[q], 1);
    BindTargetTexture(12, source);
    const float W = float(m_view.renderWidth), H = float(m_view.renderHeight);
    // The step is in pixels and grows with the picture's height: a strength of 0.5 is 2.5 pixels
    // at 1080 rows and 5 at 2160.
    const float d = strength * 5.0f * H / 1080.0f;
    const CRenderTarget& s = m_targets[source];
    SDepthOfFieldConstants k = {};
    SetRegister(k.vsTexRect, 0.0f, 0.0f, Over(W, s.width), Over(H, s.height));
    SetRegister(k.psStep, d / W, d / H, 0.0f, 0.0f);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    m_device.ClearPixelResource(12);
}

void CRenderer::DrawFXAA(uint32_t source, uint32_t target)
{
    BeginPass(target, m_view.renderWidth, m_view.renderHeight, "fxaa", 1);
    BindTargetTexture(0, source);
    SFxaaConstants k = {};
    SetRegister(k.psTexel, Over(1.0f, m_view.renderWidth), Over(1.0f, m_view.renderHeight), 0.0f, 0.0f);
    // Passed to DrawPassQuad as the texture rectangle, so this pass reads its source from edge to
    // edge.
    const SScreenRect uv{0.0f, 0.0f, 1.0f, 1.0f};
    DrawPassQuad(k.screenRect, sizeof(k), &uv);
    m_device.ClearPixelResource(0);
}

void CRenderer::ChromaticAberration(uint32_t source, uint32_t target, float amount)
{
    BeginPass(target, m_view.renderWidth, m_view.renderHeight, "ppChromaticAberration", 1);
    BindTargetTexture(12, source);
    const CRenderTarget& s = m_targets[source];
    // The shift is in texels at 1080 rows and scales with the height: 3 becomes 6 at 2160. Its
    // sign survives, as PostProcess tests only the size.
    const float a = amount * float(m_view.renderHeight) / 1080.0f;
    SChromaticAberrationConstants k = {};
    SetRegister(k.vsTexRect, 0.0f, 0.0f, Over(float(m_view.renderWidth), s.width), Over(float(m_view.renderHeight), s.height));
    SetRegister(k.psShift, Over(a, s.width), Over(a, s.height), 0.0f, 0.0f);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    m_device.ClearPixelResource(12);
}

void CRenderer::RadialBlur(uint32_t target, uint32_t source, uint32_t width, uint32_t height,
                           const SRadialBlurRecord& record, float scale)
{
    BeginPass(target, width, height, "ppRadialBlur", 2);
    BindTargetTexture(12, source);
    const CRenderTarget& s = m_targets[source];
    const float m = scale * record.strength;
    const float cx = record.centre[0], cy = record.centre[1];
    SRadialBlurConstants k = {};
    SetRegister(k.vsTexRect, 0.0f, 0.0f, Over(float(width), s.width), Over(float(height), s.height));
    // Corner values that are 0 at the blur's centre and grow away from it. A centre of 0.25 runs
    // from -0.5m to 1.5m, which crosses 0 a quarter of the way along.
    SetRegister(k.vsCentre, (1.0f - 2.0f * cx - 1.0f) * m, (1.0f - 2.0f * cy - 1.0f) * m, (1.0f - 2.0f * cx + 1.0f) * m,
        (1.0f - 2.0f * cy + 1.0f) * m);
    SetRegister(k.psValue, record.value, 0.0f, 0.0f, 0.0f);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    m_device.ClearPixelResource(12);
}

// Shrinks the finished picture to half size, blurs it there and stretches it back. The lit scene's
// target serves as scratch, which is possible because the passes that read it are over.
void CRenderer::ScreenBlur(float amount)
{
    const int32_t w = int32_t(m_view.renderWidth), h = int32_t(m_view.renderHeight);
    const SPixelRect whole{0, 0, w, h};
    const SPixelRect half{0, 0, w / 2, h / 2};
    StretchBlit(TARGET_REFRACTION, half, TARGET_SCENE, whole, true, 1);
    GaussBlur(TARGET_REFRACTION, TARGET_LIT, uint32_t(w / 2), uint32_t(h / 2), 9.0f * amount);
    // A second, narrower blur over the first smooths what its few samples leave. Both radii grow
    // with the amount.
    GaussBlur(TARGET_REFRACTION, TARGET_LIT, uint32_t(w / 2), uint32_t(h / 2), 3.0f * amount);
    StretchBlit(TARGET_SCENE, whole, TARGET_REFRACTION, half, false, 1);
}

void CRenderer::DownsampleColor(uint32_t target, uint32_t source)
{
    const float W = float(std::max<uint32_t>(m_view.renderWidth, 1)), H = float(std::max<uint32_t>(m_view.renderHeight, 1));
    BeginPass(target, m_view.renderWidth / 2, m_view.renderHeight / 2, "downsampleColor", 1);
    BindTargetTexture(0, source);
    SDownsampleConstants k = {};
    SetRegister(k.vsTexRect, 0.0f, 0.0f, 1.0f, 1.0f);
    // Half a source pixel to either side, and half a pixel down in both pairs.
    SetRegister(k.psOffsets, 0.5f / W, 0.5f / H, -0.5f / W, 0.5f / H);
    DrawPassQuad(k.screenRect, sizeof(k), nullptr);
    m_device.ClearPixelResource(0);
}

// Widens the outline masks by sampling around each pixel and gives the three groups their colours,
// which come from console settings and the frame's intensities.
void CRenderer::OutlineDilate(uint32_t target, uint32_t source, const SScreenRect& rect, const SScreenRect& uv)
{
    const float W = float(std::max<uint32_t>(m_view.renderWidth, 1)), H = float(std::max<uint32_t>(m_view.renderHeight, 1));
    BeginPass(target, m_view.renderWidth, m_view.renderHeight, "outlineDilate", 1);
    BindTargetTexture(0, source);
    SOutlineDilateConstants k = {};
    SetRegister(k.psOffsets, 1.8f / W, 1.8f / H, -1.8f / W, 0.0f);
    CVar* const colours[3] = {&r_outline_color_1, &r_outline_color_2, &r_outline_color_3};
    CVar* const intensities[3] = {&r_outline_intensity_1, &r_outline_intensity_2, &r_outline_intensity_3};
    const float* groups = GetRenderFrame().outlineIntensity;
    for (int g = 0; g < 3; ++g)
    {
        const uint32_t argb = uint32_t(colours[g]->GetInt());
        // Brings a colour byte to the 0 to 1 range and scales it by both intensities. For
        // 0x00FF8000 with intensity 1 and group value 0.5 this gives red 0.5, green 0.25, blue 0
        // and alpha 0.
        const float scale = intensities[g]->GetFloat() * groups[g] / 255.0f;
        SetRegister(k.psColours[g], float((argb >> 16) & 0xFF) * scale, float((argb >> 8) & 0xFF) * scale,
            float(argb & 0xFF) * scale, float(argb >> 24) * scale);
    }
    ScreenRectRegister(uv, k.texRect);
    ScreenRectRegister(rect, k.screenRect);
    // The rectangles have to be stored before the block is uploaded. DrawPassQuad is not used,
    // since it would cover the whole viewport.
    m_device.SetConstants(1, &k, sizeof(k));
    DrawQuadStrip();
    m_device.ClearPixelResource(0);
}

// Lays the dilated outlines over the target. It sets its state itself instead of calling
// BeginPass, because it needs a depth target and the output size, which may differ from the render
// size.
void CRenderer::OutlineCompose(uint32_t target, uint32_t source, const SScreenRect& rect, const SScreenRect& uv,
                               uint32_t depthTarget)
{
    const float W = float(std::max<uint32_t>(m_view.renderWidth, 1)), H = float(std::max<uint32_t>(m_view.renderHeight, 1));
    BindTargets(target, TARGET_NONE, depthTarget, true);
    SetViewport(m_view.outputWidth, m_view.outputHeight);
    BindBuiltinShader(BuiltinShaderIndex("outlineCompose"));
    m_device.SetBlendPreset(10);
    m_device.SetDepthStencilPreset(38);
    m_device.SetRasterizerPreset(0);
    BindTargetTexture(0, source);
    SOutlineComposeConstants k = {};
    // The offsets are half a pixel of the render size, the size OutlineDilate draws at, although
    // the viewport here has the output size.
    SetRegister(k.psOffsets, 0.5f / W, 0.5f / H, -0.5f / W, 0.5f / H);
    ScreenRectRegister(uv, k.texRect);
    ScreenRectRegister(rect, k.screenRect);
    m_device.SetConstants(1, &k, sizeof(k));
    DrawQuadStrip();
    m_device.ClearPixelResource(0);
}
