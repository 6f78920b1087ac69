// The mirror pass: the scene once more, from the main camera reflected in
// the mirror's plane, into a target of its own that the mirror's surfaces
// sample when the compose pass draws them.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"

bool CRenderer::MirrorShownThisFrame()
{
    // Only the compose pass binds the reflection, and it draws these
    // buckets only with the opaque meshes on. The buckets hold what the
    // visibility found on screen: a mirror out of view costs no pass.
    if (r_draw_opaques.GetInt() == 0)
        return false;
    for (uint32_t bucket : {16u, 17u, 18u, 19u})
        for (uint32_t entry : m_buckets[bucket])
        {
            const SShaderProgram* program = m_shaders.Find(BucketRecord(entry).shaderProgram);
            if (program != nullptr && program->showsMirror)
                return true;
        }
    return false;
}

bool CRenderer::RenderMirror()
{
    const SRenderFrameData& frame = GetRenderFrame();
    uint32_t records = 0;
    for (uint32_t bucket = BUCKET_MIRROR; bucket <= BUCKET_MIRROR_SKY_ALPHA_TEST; ++bucket)
        records += m_buckets[bucket].Count();
    const CRenderTarget& colour = m_targets[TARGET_MIRROR];
    if (frame.mirrorMode <= 0 || !(frame.mirrorBlend > 0.0f) || records == 0 || colour.width == 0 ||
        !MirrorShownThisFrame())
        return false;

    CRenderMarker marker(m_device, "Mirror");
    BindTargets(TARGET_MIRROR, TARGET_NONE, TARGET_MIRROR_DEPTH, false);
    SetViewport(colour.width, colour.height);
    // What the reflection does not cover shows the fog's colour, as the
    // distance does.
    const float* fog = frame.scene.fogColour;
    Clear(kClearColour | kClearDepth | kClearStencil, fog[0], fog[1], fog[2], 1.0f);
    // The view constants keep the render size for their screen terms: the
    // mirror's shaders address no screen target.
    m_view.mirrorDrawn = true;
    SetViewConstants(0, CAMERA_MIRROR);
    auto draw = [this](uint32_t bucket) { DrawRenderList(bucket, 0, m_buckets[bucket].Count(), 0, -1); };
    draw(BUCKET_MIRROR);
    draw(BUCKET_MIRROR_ALPHA_TEST);
    // The sky draws as it is, unlit: register 12's y tells the shader.
    m_viewConstants.r[12][1] = 1.0f;
    UploadViewConstants();
    draw(BUCKET_MIRROR_SKY);
    draw(BUCKET_MIRROR_SKY_ALPHA_TEST);
    ++m_mirrorFrames;
    m_mirrorRecords += records;
    return true;
}
