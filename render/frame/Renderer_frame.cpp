// The frame function: the view state of a frame and the fixed order of its
// passes, with the target bindings between them.
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <cmath>
#include <cstring>

namespace
{
// From the eye to a corner of the near plane of projection p.
float NearCornerDistance(const Matrix44& p, float aspect, float nearPlane)
{
    const float h = p.m[1][1] != 0.0f ? 2.0f * nearPlane / p.m[1][1] : 0.0f;
    const float w = aspect * h;
    return std::sqrt(w * w + h * h + nearPlane * nearPlane);
}

// True when the 3D passes and post-processing would leave the scene target
// at its clear colour: no record in any bucket those passes draw (all but
// the overlay, HUD and console buckets, which are drawn after them), no
// light, lens flare, particle light or video under the scene, no sun
// shafts, and a tone mapping that keeps black black (no film grain, colour
// grading or depth of field). An idle start screen then costs no pixel work.
bool SceneShowsNothing(const SRenderFrameData& frame, const TDrawBucket (&buckets)[kDrawBucketCount])
{
    for (uint32_t bucket = 0; bucket < kDrawBucketCount; ++bucket)
    {
        // The 2D animation's text runs only feed its text target, which the
        // HUD's records read.
        const bool afterPostProcessing =
            (bucket >= BUCKET_OVERLAY_37 && bucket <= BUCKET_CONSOLE) || bucket == BUCKET_ANIMATIX_TEXT;
        if (!afterPostProcessing && buckets[bucket].Count() != 0)
            return false;
    }
    if (frame.lights.Count() != 0 || frame.flares.Count() != 0 || frame.particleLightCount != 0 ||
        frame.videoUnderScene != 0)
        return false;
    const SSceneFrameBlock& scene = frame.scene;
    if (scene.sunShafts != 0)
        return false;
    const bool grain = pp_film_grain_enable.GetInt() != 0 && scene.noise != 0;
    return pp_enable.GetInt() == 0 || (!grain && scene.colourGrading == 0 && scene.depthOfField == 0);
}
} // namespace

void CRenderer::PrepareFrame()
{
    const SRenderFrameData& frame = GetRenderFrame();
    m_view.renderWidth = m_renderWidth;
    m_view.renderHeight = m_renderHeight;
    m_view.outputWidth = m_outputWidth;
    m_view.outputHeight = m_outputHeight;
    std::memcpy(m_view.hudRegion, m_hudRegion, sizeof(m_hudRegion));

    m_view.gBufferVariant = frame.gBufferVariant;
    m_view.currentAnimatixItem = 0;
    m_view.mipBias = r_mip_lod.GetFloat();

    m_cameraSetMemo.Build(frame.camera, m_outputWidth, m_outputHeight, r_decals_z_bias.GetFloat(),
                          r_decals_z_bias_weapon.GetFloat(), m_cameraSets);
    const float aspect = m_renderHeight != 0 ? float(m_renderWidth) / float(m_renderHeight) : 1.0f;
    for (uint32_t view = 0; view < 2; ++view)
        m_view.nearCornerDistance[view] =
            NearCornerDistance(m_cameraSets[CAMERA_MAIN].Projection(view), aspect, frame.nearPlane);

    m_view.firstView = 0;
    m_view.endView = frame.camera.stereo ? 2 : 1;
    m_view.mirrorDrawn = false;
    m_view.mirrorOn = false;
    m_blinkDue = true;
}

void CRenderer::RenderFrame(uint32_t flags)
{
    const SRenderFrameData& frame = GetRenderFrame();
    const uint32_t rw = m_view.renderWidth;
    const uint32_t rh = m_view.renderHeight;

    // Over an empty scene every pass up to post-processing would leave the
    // cleared black target as it is: the frame goes on from the overlay.
    const bool sceneShown = !SceneShowsNothing(frame, m_buckets);
    // Without the scene and the overlay the scene target would only carry
    // black to the back buffer: a clear of the back buffer gives the same
    // picture without two passes over the whole target (an idle start
    // screen on a software rasteriser spends most of its frame on them).
    const bool overlayDrawn = (flags & 2) != 0 && r_draw_overlay.GetInt() != 0 &&
                              (m_buckets[BUCKET_OVERLAY_37].Count() != 0 || m_buckets[BUCKET_OVERLAY_38].Count() != 0);
    const bool sceneTargetUsed = sceneShown || overlayDrawn;
    // With one view and a back buffer the scene target's twin, the passes
    // draw the scene straight into the back buffer: the two trade places
    // until the copy of the scene to the back buffer would run, which is
    // then skipped (one full-screen pass fewer). What the back buffer
    // shows is the same; only its alpha, which nothing shown reads, holds
    // the scene's instead of what was there before.
    const bool sceneInBackBuffer = sceneTargetUsed && SceneTargetIsBackBufferTwin();
    if (sceneInBackBuffer)
        m_targets[TARGET_SCENE].Swap(m_targets[TARGET_BACK_BUFFER]);

    BindConstantTables();
    for (uint32_t v = m_view.firstView; sceneTargetUsed && v < m_view.endView; ++v)
    {
        BindTargets(TARGET_SCENE, TARGET_NONE, TARGET_DEPTH + v, false);
        SetViewport(rw, rh);
        Clear(kClearColour | kClearDepth | kClearStencil, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    m_view.stencilMarks = 0;
    if (sceneShown)
    {
        // One reflection serves both eyes: the mirror's camera is the mono
        // eye's.
        RenderMirror();
        for (uint32_t v = m_view.firstView; v < m_view.endView; ++v)
            RenderGBuffer(flags, v);
        RenderDeferredLighting();
    }

    for (uint32_t v = m_view.firstView; v < m_view.endView; ++v)
    {
        SetViewConstants(v, CAMERA_MAIN);
        if (sceneShown)
        {
            if (r_ssao.GetInt() != 0)
                AmbientOcclusion(v);
            m_device.ClearPixelResource(15);
            // The compose's materials read the light target (slot 13).
            if (ComposeDrawsRecords(flags))
                SettleLightClear(v);
            BindTargets(TARGET_LIT, TARGET_NONE, TARGET_DEPTH + v, false);
            SetViewport(rw, rh);
            Clear(kClearColour, 0.0f, 0.0f, 0.0f, 1.0f);
            if (frame.videoUnderScene != 0)
                DrawFullscreenVideo(true, v);
            RenderGBufferCompose(flags, v);
            m_device.UpdateTargetCopy(m_targets[TARGET_DEPTH + v]);

            BindTargets(TARGET_LIT, TARGET_NONE, TARGET_DEPTH + v, true);
            SetViewport(rw, rh);
            {
                CRenderMarker marker(m_device, "Occlusion queries");
                DrawRenderList(BUCKET_OCCLUSION_QUERIES, 0, m_buckets[BUCKET_OCCLUSION_QUERIES].Count(), v, -1);
            }
            SetViewConstants(v, CAMERA_MAIN);
            DrawTranslucents(flags, v);
            m_device.ClearPixelResource(0);
            RenderSunShafts(v);

            // The tone map reads the light target unless it is the copy.
            if (!ToneMapsByCopy(pp_enable.GetInt() != 0, TARGET_SCENE))
                SettleLightClear(v);
            BindTargets(TARGET_SCENE, TARGET_NONE, TARGET_NONE, false);
            SetViewport(rw, rh);
            PostProcess(flags, v);
            Clear(kClearDepth, 0.0f, 0.0f, 0.0f, 0.0f);
        }

        if (sceneTargetUsed)
        {
            if ((flags & 2) != 0)
            {
                BindTargets(TARGET_SCENE, TARGET_NONE, TARGET_DEPTH + v, true);
                SetViewport(rw, rh);
                if (r_draw_overlay.GetInt() != 0)
                {
                    CRenderMarker marker(m_device, "Overlay");
                    SetViewConstants(v, CAMERA_MAIN);
                    DrawRenderList(BUCKET_OVERLAY_37, 0, m_buckets[BUCKET_OVERLAY_37].Count(), v, -1);
                    DrawRenderList(BUCKET_OVERLAY_38, 0, m_buckets[BUCKET_OVERLAY_38].Count(), v, -1);
                }
            }
            if (sceneInBackBuffer)
                m_targets[TARGET_SCENE].Swap(m_targets[TARGET_BACK_BUFFER]);
            else
                StretchBlit(TARGET_BACK_BUFFER, TARGET_SCENE, 2);
        }

        BindTargets(TARGET_BACK_BUFFER, TARGET_NONE, TARGET_NONE, false);
        SetViewport(m_view.outputWidth, m_view.outputHeight);
        if (!sceneTargetUsed)
            Clear(kClearColour, 0.0f, 0.0f, 0.0f, 1.0f);
        if ((flags & 2) != 0)
        {
            SetViewport(m_view.outputWidth, m_view.outputHeight);
            const bool videoDrawn = frame.videoUnderScene == 0 && DrawFullscreenVideo(false, v);
            if (frame.letterbox != 0 || videoDrawn)
            {
                if (!videoDrawn)
                    FillLetterbox();
                SetViewport(m_view.outputWidth, m_view.outputHeight);
            }
            DrawHUD(v);
        }
        if ((flags & 4) != 0)
        {
            SetViewport(m_view.outputWidth, m_view.outputHeight);
            if (r_draw_hud_console.GetInt() != 0)
            {
                CRenderMarker marker(m_device, "Console");
                SetViewConstants(v, CAMERA_SCREEN);
                DrawRenderList(BUCKET_CONSOLE, 0, m_buckets[BUCKET_CONSOLE].Count(), v, -1);
            }
        }
        DrawHeldFrame();
    }
}

bool CRenderer::SceneTargetIsBackBufferTwin() const
{
    const CRenderTarget& scene = m_targets[TARGET_SCENE];
    const CRenderTarget& back = m_targets[TARGET_BACK_BUFFER];
    // The copy of the scene is a 1:1 copy only when the sizes match; with
    // two views each eye's copy goes to the back buffer in turn.
    return m_view.endView - m_view.firstView == 1 && back.renderTargetView && back.shaderView &&
           scene.renderTargetView && back.format == scene.format && back.width == scene.width &&
           back.height == scene.height && m_view.renderWidth == back.width && m_view.renderHeight == back.height;
}

void CRenderer::FillLetterbox()
{
    const int32_t x = m_view.hudRegion[0];
    const int32_t y = m_view.hudRegion[1];
    const int32_t w = m_view.hudRegion[2];
    const int32_t h = m_view.hudRegion[3];
    const int32_t W = int32_t(m_view.outputWidth);
    const int32_t H = int32_t(m_view.outputHeight);
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    auto bar = [this](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_device.SetViewportRect(left, top, right, bottom);
        ClearColorRect(kBlack);
    };
    // The side bars run the whole output height, so with margins on all
    // four sides the corners are covered too.
    if (x != 0)
        bar(0, 0, x, H);
    if (x + w != W)
        bar(x + w, 0, W, H);
    if (y != 0)
        bar(x, 0, x + w, y);
    if (y + h != H)
        bar(x, y + h, x + w, H);
}

void CRenderer::BindTargets(uint32_t colour, uint32_t colour2, uint32_t depth, bool depthReadOnly)
{
    auto target = [this](uint32_t id) -> const CRenderTarget* {
        return id < kRenderTargetCount ? &m_targets[id] : nullptr;
    };
    m_device.SetRenderTargets(target(colour), target(colour2), target(depth), !depthReadOnly);
}

void CRenderer::Clear(uint32_t flags, float r, float g, float b, float a, float depth)
{
    const float colour[4] = {r, g, b, a};
    m_device.ClearTargets(flags, colour, depth, 0);
}

void CRenderer::BindTargetTexture(uint32_t slot, uint32_t target)
{
    m_device.SetPixelResource(slot, target < kRenderTargetCount ? m_targets[target].shaderView
                                                                : gpu::ShaderResourceViewHandle());
}

uint32_t CRenderer::BuiltinShaderIndex(const char* name)
{
    for (uint32_t i = 0; i < CResourceSet::kNamedShaderCount; ++i)
        if (std::strcmp(CResourceSet::kNamedShaders[i], name) == 0)
            return i;
    return CResourceSet::kNamedShaderCount;
}

uint32_t CRenderer::BuiltinTextureIndex(const char* name)
{
    for (uint32_t i = 0; i < CResourceSet::kNamedTextureCount; ++i)
        if (std::strcmp(CResourceSet::kNamedTextures[i], name) == 0)
            return i;
    return CResourceSet::kNamedTextureCount;
}

bool CRenderer::BindBuiltinShader(uint32_t shader)
{
    const CResourceSet* set = GetResourceSet();
    const CShaderRes* resource = set != nullptr ? set->GetNamedShader(shader) : nullptr;
    const SShaderProgram* program = resource != nullptr ? m_shaders.Find(resource->GetRenderHandle()) : nullptr;
    if (program == nullptr)
    {
        m_device.SetShaders(gpu::VertexShaderHandle(), gpu::PixelShaderHandle());
        return false;
    }
    m_device.SetShaders(program->vertexShader, program->pixelShader);
    return true;
}

const STexture* CRenderer::LoadedBuiltinTexture(uint32_t texture)
{
    const CResourceSet* set = GetResourceSet();
    const CTextureRes* resource = set != nullptr ? set->GetNamedTexture(texture) : nullptr;
    if (resource == nullptr || resource->GetRenderHandle() == 0)
        return nullptr;
    const STexture* record = m_textures.Find(resource->GetRenderHandle());
    return record != nullptr && record->currentView ? record : nullptr;
}

bool CRenderer::DrawFullscreenVideo(bool layerUnder, uint32_t view)
{
    const SRenderFrameData& frame = GetRenderFrame();
    return m_video.DrawFullscreen(m_view.hudRegion[0], m_view.hudRegion[1], m_view.hudRegion[2],
                                  m_view.hudRegion[3], m_view.outputWidth, m_view.outputHeight, frame.videoTime,
                                  layerUnder, view);
}

void CRenderer::BindTexture(uint32_t slot, uint16_t handle, bool vertexStage)
{
    const STexture* texture = m_textures.Find(handle);
    const gpu::ShaderResourceViewHandle view = texture != nullptr ? texture->currentView
                                                                  : gpu::ShaderResourceViewHandle();
    if (vertexStage)
        m_device.SetVertexResource(slot, view);
    else
        m_device.SetPixelResource(slot, view);
}
