// The forward passes over the composed scene: translucents with their
// refraction copies and offscreen runs, outlines and the HUD.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace
{
// Plays the translucent, outline and HUD buckets back through DrawRenderList, which calls back
// into this code while it runs. A record flagged for refraction goes through CopyRefraction,
// RefractionSourceRect and SetRefractionRect, which leaves its result in m_refractionRect for
// UploadDrawConstants. A run of offscreen records ends in ComposeOffscreen, which puts the
// half-size picture back over the scene. TARGET_REFRACTION is shared by scene copies, HUD copies
// and the outline dilation, so its content lasts only until the next of them. DrawHUD binds no
// render target, so its caller has to.
constexpr uint32_t kSlotRefraction = 11;
constexpr uint32_t kSlotStencil = 12;
// Holds the half-size depth while an offscreen run draws, and the run's colour while
// ComposeOffscreen draws.
constexpr uint32_t kSlotHalfDepth = 13;
constexpr uint32_t kSlotEnvironment = 14;
constexpr uint32_t kSlotDepth = 15;

// Decides both the picture refraction copies from (the back buffer, not the lit scene) and how a
// record's bounds are read (pixels, not world space).
bool IsHudBucket(uint32_t bucket)
{
    return bucket == BUCKET_HUD_REFRACTION || bucket == BUCKET_HUD_41;
}

// A projection that failed: every corner behind the near plane.
bool ProjectionFailed(const AABB& box)
{
    return box.min.x >= FLT_MAX || box.min.y >= FLT_MAX || box.min.z >= FLT_MAX;
}

AABB RecordBounds(const SDrawRecord& record)
{
    return {{record.boundsMin[0], record.boundsMin[1], record.boundsMin[2]},
            {record.boundsMax[0], record.boundsMax[1], record.boundsMax[2]}};
}

// x0..x1, y0..y1 in normalised device coordinates and the matching
// texture coordinates ((x + 1) / 2, (1 - y) / 2).
void ScreenRects(float x0, float y0, float x1, float y1, SScreenRect& position, SScreenRect& uv)
{
    // Device y points up and texture y down, so y1 is the top edge. The full screen, -1, -1, 1, 1,
    // gives position -1, 1, 1, -1 and uv 0, 0, 1, 1.
    position = {x0, y1, x1, y0};
    uv = {(x0 + 1.0f) * 0.5f, (1.0f - y1) * 0.5f, (x1 + 1.0f) * 0.5f, (1.0f - y0) * 0.5f};
}
} // namespace

void CRenderer::DrawTranslucents(uint32_t flags, uint32_t view)
{
    CRenderMarker marker(m_device, "Translucent");
    BindTargetTexture(kSlotDepth, TARGET_DEPTH);
    // Only the offscreen runs test against the half-size depth; without one
    // the downsample would be a pass over the whole depth target (several
    // full-screen quads' worth on a software rasteriser) that nothing reads.
    bool offscreenRuns = false;
    for (uint32_t bucket : {BUCKET_TRANSLUCENT, BUCKET_TRANSLUCENT_GUN, BUCKET_TRANSLUCENT_GUN2, BUCKET_TRANSLUCENT_33,
                            BUCKET_TRANSLUCENT_34, BUCKET_TRANSLUCENT_35, BUCKET_TRANSLUCENT_GUN_LATE})
        offscreenRuns = offscreenRuns || HasOffscreenRecord(bucket);
    if (offscreenRuns)
        DownsampleDepth();
    BindTargets(TARGET_LIT, TARGET_NONE, TARGET_DEPTH + view, true);
    SetViewport(m_view.renderWidth, m_view.renderHeight);
    SetViewConstants(view, CAMERA_MAIN);
    BindTargetTexture(kSlotRefraction, TARGET_REFRACTION);
    BindTexture(kSlotEnvironment, GetRenderFrame().scene.ambientCube, false);

    const bool weaponOff = (flags & 1) == 0;
    // Without the weapon, mask 1 keeps only records with bit 0 in passMask; -1 turns
    // DrawRenderList's mask test off, so even a passMask of 0 draws.
    const int32_t mask = weaponOff ? 1 : -1;
    auto draw = [this, view](uint32_t bucket, int32_t bucketMask) {
        DrawRenderList(bucket, 0, m_buckets[bucket].Count(), view, bucketMask);
    };
    draw(BUCKET_TRANSLUCENT, mask);
    SetViewConstants(view, CAMERA_WEAPON);
    if (r_draw_translucents_gun.GetInt() != 0 && !weaponOff)
        draw(BUCKET_TRANSLUCENT_GUN, -1);
    if (r_draw_translucents_gun2.GetInt() != 0 && !weaponOff)
    {
        m_device.SetPixelResource(kSlotStencil, m_targets[TARGET_DEPTH + view].stencilView);
        draw(BUCKET_TRANSLUCENT_GUN2, -1);
        m_device.ClearPixelResource(kSlotStencil);
    }
    // The weapon camera was set above whether or not a gun bucket drew, so the main one has to
    // return before the scene buckets.
    SetViewConstants(view, CAMERA_MAIN);
    draw(BUCKET_TRANSLUCENT_33, mask);
    draw(BUCKET_TRANSLUCENT_34, mask);
    draw(BUCKET_TRANSLUCENT_35, mask);
    if (!weaponOff && m_buckets[BUCKET_TRANSLUCENT_GUN_LATE].Count() != 0)
    {
        // Nothing restores the main camera after this branch; a following pass must set its own
        // view constants.
        SetViewConstants(view, CAMERA_WEAPON);
        draw(BUCKET_TRANSLUCENT_GUN_LATE, -1);
    }
    m_device.ClearPixelResource(kSlotDepth);
    m_device.ClearPixelResource(kSlotHalfDepth);
    m_device.ClearPixelResource(kSlotRefraction);
}

SPixelRect CRenderer::RefractionSourceRect(uint32_t bucket, uint32_t view, const SDrawRecord& record,
                                           uint32_t sourceWidth, uint32_t sourceHeight)
{
    const int32_t sw = int32_t(sourceWidth);
    const int32_t sh = int32_t(sourceHeight);
    SPixelRect rect{0, 0, sw, sh};
    if (IsHudBucket(bucket))
    {
        // HUD bounds are screen pixels with y up.
        rect.left = std::max(int32_t(record.boundsMin[0]) - 3, 0);
        // With a height of 1080 and bounds from y 100 to 200, top is 1080 - 200 - 3 = 877 and
        // bottom 1080 - 100 + 3 = 983.
        rect.top = std::max(sh - int32_t(record.boundsMax[1]) - 3, 0);
        rect.right = std::min(int32_t(record.boundsMax[0]) + 3, sw);
        rect.bottom = std::min(sh - int32_t(record.boundsMin[1]) + 3, sh);
    }
    else
    {
        const CRenderTarget& copy = m_targets[TARGET_REFRACTION];
        // Three texels of the refraction copy as a fraction of its size.
        const Vec2 margin{copy.width != 0 ? 3.0f / float(copy.width) : 0.0f,
                          copy.height != 0 ? 3.0f / float(copy.height) : 0.0f};
        Vec4 screen;
        // When the projection fails, rect keeps the whole source it started with.
        if (RecordBounds(record).ProjectToScreenRect(m_cameraSets[CAMERA_MAIN].ViewProjection(view),
                                                     GetRenderFrame().nearPlane, margin, screen))
            rect = {int32_t(screen.x * float(sw)), int32_t(screen.y * float(sh)), int32_t(screen.z * float(sw)),
                    int32_t(screen.w * float(sh))};
    }
    if (r_refraction_force_fs_copy.GetInt() != 0)
        rect = {0, 0, sw, sh};
    // Each edge is clamped on one side only, so bounds off the screen can cross: at width 1920, x
    // from 2000 to 2100 gives left 1997 and right 1920. Swapping keeps the width from going
    // negative.
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

void CRenderer::CopyRefraction(uint32_t bucket, uint32_t view, const SDrawRecord* record)
{
    // An early return leaves the earlier copy and m_refractionRect in force for the draw. A null
    // record asks for the whole source.
    if (r_refraction.GetInt() == 0 || (bucket == BUCKET_HUD_REFRACTION && r_refraction_hud.GetInt() == 0) ||
        (bucket == 23 && r_refraction_decals.GetInt() == 0))
        return;
    const bool hud = IsHudBucket(bucket);
    const uint32_t source = hud ? TARGET_BACK_BUFFER : TARGET_LIT;
    const uint32_t sw = hud ? m_view.outputWidth : m_view.renderWidth;
    const uint32_t sh = hud ? m_view.outputHeight : m_view.renderHeight;
    SPixelRect rect{0, 0, int32_t(sw), int32_t(sh)};
    bool copy = true;
    if (record != nullptr)
    {
        rect = RefractionSourceRect(bucket, view, *record, sw, sh);
        const double area = double(rect.right - rect.left) * 100.0 * double(rect.bottom - rect.top);
        const double whole = double(sw) * double(sh);
        // The area is a percentage. At 1920 by 1080, 2 pixels give 200 / 2073600 = 0.000096 and
        // are skipped, while 3 give 0.000145 and are copied. The 100.0 also keeps the product out
        // of integer arithmetic.
        copy = whole > 0.0 && area / whole >= 0.0001;
    }
    SetRefractionRect(source, rect, copy);
}

void CRenderer::SetRefractionRect(uint32_t source, const SPixelRect& rect, bool copy)
{
    if (copy)
    {
        // Blit binds its own target in the middle of a bucket's playback, so the caller's is put
        // back afterwards. The shader, blend, depth and rasterizer state it also replaces are set
        // again by DrawRenderList for the record.
        const STargetState saved = m_device.GetTargetState();
        // The copy becomes the render target next and must not still be bound for reading.
        m_device.ClearPixelResource(kSlotRefraction);
        Blit(TARGET_REFRACTION, source, rect, false, 2);
        m_device.SetTargetState(saved);
        BindTargetTexture(kSlotRefraction, TARGET_REFRACTION);
    }
    // Runs without a copy too, so the constants follow the current record. Blit keeps pixel
    // positions, hence the division by the copy's size: x from 100 to 200 in a 960-wide copy gives
    // 101 / 960 and 199 / 960.
    const CRenderTarget& target = m_targets[TARGET_REFRACTION];
    const float w = float(std::max<uint32_t>(target.width, 1));
    const float h = float(std::max<uint32_t>(target.height, 1));
    // One texel inside the copied rectangle.
    m_refractionRect[0] = float(rect.left + 1) / w;
    m_refractionRect[1] = float(rect.top + 1) / h;
    m_refractionRect[2] = float(rect.right - 1) / w;
    m_refractionRect[3] = float(rect.bottom - 1) / h;
}

void CRenderer::ComposeOffscreen(const AABB& bounds, uint32_t view)
{
    const AABB box = bounds.ProjectClippedToClipRect(m_cameraSets[CAMERA_MAIN].ViewProjection(view),
                                                     GetRenderFrame().nearPlane);
    // Nothing is composed, and the run's picture is dropped, when its bounds have no projection.
    if (ProjectionFailed(box))
        return;
    char name[48];
    std::snprintf(name, sizeof(name), "TranslucentComposeSrc_%u", m_offscreenRuns);
    CRenderMarker marker(m_device, name);
    BindBuiltinShader(BuiltinShaderIndex("particleCompose"));
    m_device.SetBlendPreset(15);
    m_device.SetRasterizerPreset(0);
    m_device.SetDepthStencilPreset(31);
    BindTargetTexture(kSlotHalfDepth, TARGET_OFFSCREEN);
    SScreenRect position;
    SScreenRect uv;
    ScreenRects(box.min.x, box.min.y, box.max.x, box.max.y, position, uv);
    const float depth[1][4] = {{box.min.z, 0.0f, 0.0f, 0.0f}};
    DrawScreenQuads(position, &uv, 1, depth, 1);
    // Unbinds the offscreen colour from reading before another run makes it the render target;
    // BeginOffscreenRun binds targets before it touches this slot.
    BindTargetTexture(kSlotHalfDepth, TARGET_HALF_DEPTH);
}

void CRenderer::DrawOutlines(uint32_t view)
{
    CRenderMarker marker(m_device, "Outlines");
    const TDrawBucket& outlines = m_buckets[BUCKET_OUTLINES];
    if (outlines.Count() == 0)
        return;
    const Matrix44& viewProjection = m_cameraSets[CAMERA_MAIN].ViewProjection(view);
    const float nearPlane = GetRenderFrame().nearPlane;
    // Starts inside out, so the box stays inverted if no record projects and the test after the
    // loop returns.
    float x0 = 1.0f;
    float y0 = 1.0f;
    float x1 = -1.0f;
    float y1 = -1.0f;
    for (uint32_t entry : outlines)
    {
        const AABB box = RecordBounds(BucketRecord(entry)).ProjectClippedToClipRect(viewProjection, nearPlane);
        if (ProjectionFailed(box))
            continue;
        x0 = std::min(x0, box.min.x);
        y0 = std::min(y0, box.min.y);
        x1 = std::max(x1, box.max.x);
        y1 = std::max(y1, box.max.y);
    }
    if (x0 > x1 || y0 > y1)
        return;
    const float px = 1.0f / float(std::max<uint32_t>(m_view.outputWidth, 1));
    const float py = 1.0f / float(std::max<uint32_t>(m_view.outputHeight, 1));
    auto grown = [&](float pixels, SScreenRect& position, SScreenRect& uv) {
        auto clamp = [](float v) { return std::clamp(v, -1.0f, 1.0f); };
        // Device coordinates span 2 across the screen, so a pixel is 2 * px: 6 pixels at width
        // 1920 are 0.00625.
        ScreenRects(clamp(x0 - 2.0f * pixels * px), clamp(y0 - 2.0f * pixels * py), clamp(x1 + 2.0f * pixels * px),
                    clamp(y1 + 2.0f * pixels * py), position, uv);
    };
    SScreenRect dilate, dilateUv, compose, composeUv;
    // Dilation covers one pixel more than composition, so away from the screen border the composed
    // area reads only dilated texels at its edge.
    grown(6.0f, dilate, dilateUv);
    grown(5.0f, compose, composeUv);

    BindTargets(TARGET_WINDOW_COLOUR, TARGET_NONE, TARGET_NONE, false);
    SetViewport(m_view.outputWidth, m_view.outputHeight);
    Clear(1, 0.0f, 0.0f, 0.0f, 1.0f);
    BindTargetTexture(kSlotDepth, TARGET_DEPTH);
    DrawRenderList(BUCKET_OUTLINES, 0, outlines.Count(), view, -1);
    // Overwrites any scene copy in TARGET_REFRACTION.
    OutlineDilate(TARGET_REFRACTION, TARGET_WINDOW_COLOUR, dilate, dilateUv);
    OutlineCompose(TARGET_BACK_BUFFER, TARGET_REFRACTION, compose, composeUv, TARGET_DEPTH + view);
}

void CRenderer::DrawHUD(uint32_t view)
{
    if (r_draw_hud.GetInt() == 0)
        return;
    CRenderMarker marker(m_device, "HUD");
    SetViewConstants(view, CAMERA_SCREEN);
    auto draw = [this, view](uint32_t bucket) { DrawRenderList(bucket, 0, m_buckets[bucket].Count(), view, -1); };
    draw(BUCKET_HUD);
    if (m_buckets[BUCKET_HUD_REFRACTION].Count() != 0 && r_draw_hud_refraction.GetInt() != 0)
    {
        if (r_refraction.GetInt() != 0 && r_refraction_hud.GetInt() != 0)
        {
            // The copy is render size: a larger back buffer is clipped to it.
            const CRenderTarget& copy = m_targets[TARGET_REFRACTION];
            // With a 1920 by 1080 output and a 1280 by 720 copy, this is 0, 0, 1280, 720.
            const SPixelRect whole{0, 0, int32_t(std::min(m_view.outputWidth, copy.width)),
                                   int32_t(std::min(m_view.outputHeight, copy.height))};
            SetRefractionRect(TARGET_BACK_BUFFER, whole, true);
        }
        // Bound even when the settings prevent a copy, since DrawTranslucents clears this slot on
        // its way out.
        BindTargetTexture(kSlotRefraction, TARGET_REFRACTION);
        draw(BUCKET_HUD_REFRACTION);
    }
    // Refraction records here still copy from the back buffer, and r_refraction_hud does not stop
    // them.
    draw(BUCKET_HUD_41);
    draw(BUCKET_HUD_42);
    draw(BUCKET_HUD_43);
}
