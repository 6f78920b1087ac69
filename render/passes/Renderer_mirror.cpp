// The mirror pass: the scene once more, from the main camera reflected in
// the mirror's plane, into a target of its own that the mirror's surfaces
// sample when the compose pass draws them.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

bool CRenderer::MirrorShownThisFrame(int32_t clip[4])
{
    // Only the compose pass binds the reflection, and it draws these
    // buckets only with the opaque meshes on. The buckets hold what the
    // visibility found on screen: a mirror out of view costs no pass.
    if (r_draw_opaques.GetInt() == 0)
        return false;
    bool shown = false;
    bool bounded = true;
    AABB screen = AABB::Empty();
    for (uint32_t bucket : {16u, 17u, 18u, 19u})
        for (uint32_t entry : m_buckets[bucket])
        {
            const SDrawRecord& record = BucketRecord(entry);
            const SShaderProgram* program = m_shaders.Find(record.shaderProgram);
            if (program == nullptr || !program->showsMirror)
                continue;
            shown = true;
            // The weapon's buckets draw from another camera: the whole
            // reflection then.
            bounded = bounded && bucket == 19u && AddScreenBounds(record, 0, screen);
        }
    if (!shown)
        return false;
    const int32_t side[2] = {int32_t(m_targets[TARGET_MIRROR].width), int32_t(m_targets[TARGET_MIRROR].height)};
    int32_t pixels[4];
    if (!bounded || !ScreenPixelRect(screen, pixels) || m_view.renderWidth == 0 || m_view.renderHeight == 0)
    {
        clip[0] = clip[1] = 0;
        clip[2] = side[0];
        clip[3] = side[1];
        return true;
    }
    // A surface reads the reflection at its own screen column and mirrored
    // row (opaque.glsl), filtered: the screen rectangle, flipped upside
    // down, scaled to the target and two texels wider on each side.
    const double sx = double(side[0]) / double(m_view.renderWidth);
    const double sy = double(side[1]) / double(m_view.renderHeight);
    const int32_t h = int32_t(m_view.renderHeight);
    clip[0] = std::max(int32_t(std::floor(pixels[0] * sx)) - 2, 0);
    clip[1] = std::max(int32_t(std::floor((h - pixels[3]) * sy)) - 2, 0);
    clip[2] = std::min(int32_t(std::ceil(pixels[2] * sx)) + 2, side[0]);
    clip[3] = std::min(int32_t(std::ceil((h - pixels[1]) * sy)) + 2, side[1]);
    return true;
}

bool CRenderer::RenderMirror()
{
    const SRenderFrameData& frame = GetRenderFrame();
    uint32_t records = 0;
    for (uint32_t bucket = BUCKET_MIRROR; bucket <= BUCKET_MIRROR_SKY_ALPHA_TEST; ++bucket)
        records += m_buckets[bucket].Count();
    const CRenderTarget& colour = m_targets[TARGET_MIRROR];
    if (frame.mirrorMode <= 0 || !(frame.mirrorBlend > 0.0f) || records == 0 || colour.width == 0)
        return false;
    m_view.mirrorOn = true;
    int32_t clip[4];
    if (!MirrorShownThisFrame(clip))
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
    // Only the part of the reflection the surfaces read is drawn.
    auto draw = [this, &clip](uint32_t bucket) { DrawClipped(bucket, 0, clip); };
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
