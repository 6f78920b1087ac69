// The two opaque passes around deferred lighting: normals and depth, then
// the materials over the accumulated light.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"
#include "render/device/RenderStatePresets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr uint32_t kBucketWeaponDecals = 14;
constexpr uint32_t kBucketWeaponComposeDecals = 24;
constexpr uint32_t kBucketRefractiveDecals = 23;
// The screen-space water: its masks (which mark the stencil), its normals
// and its compose records (which draw where the stencil is marked).
constexpr uint32_t kBucketWaterMasks = 28;
constexpr uint32_t kBucketWaterNormals = 11;
constexpr uint32_t kBucketWaterCompose = 20;
// Where the surfaces that show the mirror find its reflection.
constexpr uint32_t kMirrorSlot = 14;
} // namespace

void CRenderer::RenderGBuffer(uint32_t flags, uint32_t view)
{
    CRenderMarker marker(m_device, "G-buffer");
    // The view's depth target, whose stencil the frame cleared, is bound
    // for every draw of the pass.
    m_view.stencilKnown = true;
    auto draw = [this, view](uint32_t bucket) { DrawRenderList(bucket, 0, m_buckets[bucket].Count(), view, -1); };
    const bool decals = r_draw_decals.GetInt() != 0;
    BindTargets(TARGET_NORMALS, TARGET_NONE, TARGET_DEPTH + view, false);
    SetViewport(m_view.renderWidth, m_view.renderHeight);
    BindDissolveMask();
    if ((flags & 1) != 0)
    {
        SetViewConstants(view, CAMERA_WEAPON);
        draw(7);
        if (m_view.gBufferVariant == 0)
        {
            RemapWeaponStencilStates(5);
            RemapWeaponStencilStates(kBucketWeaponDecals);
        }
        draw(5);
        if (decals && m_buckets[kBucketWeaponDecals].Count() != 0)
        {
            SetViewConstants(view, CAMERA_WEAPON_DECAL);
            draw(kBucketWeaponDecals);
            SetViewConstants(view, CAMERA_WEAPON);
        }
        draw(6);
    }
    SetViewConstants(view, CAMERA_MAIN);
    draw(8);
    if (r_draw_opaques.GetInt() != 0)
    {
        draw(9);
        draw(10);
        int32_t water[4];
        if (r_draw_water_ss.GetInt() != 0)
            draw(kBucketWaterMasks);
        if (WaterMaskRect(view, water))
            DrawClipped(kBucketWaterNormals, view, water);
        else
            draw(kBucketWaterNormals);
        if (r_draw_opaques_skybox.GetInt() != 0)
        {
            draw(13);
            draw(12);
        }
    }
    if (decals)
    {
        SetViewConstants(view, CAMERA_MAIN_DECAL);
        draw(15);
    }
    // Lighting and ambient occlusion read this frame's depth: refresh the
    // sampled copy where the device keeps one.
    m_view.stencilKnown = false;
    m_device.UpdateTargetCopy(m_targets[TARGET_DEPTH + view]);
}

bool CRenderer::AddScreenBounds(const SDrawRecord& record, uint32_t view, AABB& screen)
{
    // A record without valid bounds could draw anywhere.
    if ((record.flags & 1) == 0)
        return false;
    const AABB bounds({record.boundsMin[0], record.boundsMin[1], record.boundsMin[2]},
                      {record.boundsMax[0], record.boundsMax[1], record.boundsMax[2]});
    const AABB box =
        bounds.ProjectClippedToClipRect(m_cameraSets[CAMERA_MAIN].ViewProjection(view), GetRenderFrame().nearPlane);
    // Every corner behind the near plane: nothing of it is on screen.
    if (box.min.x >= FLT_MAX || box.min.y >= FLT_MAX)
        return true;
    screen.AddPoint(box.min);
    screen.AddPoint(box.max);
    return true;
}

bool CRenderer::ScreenPixelRect(const AABB& screen, int32_t rect[4]) const
{
    if (screen.min.x > screen.max.x || screen.min.y > screen.max.y)
        return false;
    // Device x and y to pixels (rows top-down), a pixel wider on each side
    // for the rasteriser's rounding.
    const float w = float(m_view.renderWidth), h = float(m_view.renderHeight);
    auto column = [w](float x) { return std::clamp(std::floor((x + 1.0f) * 0.5f * w), 0.0f, w); };
    auto row = [h](float y) { return std::clamp(std::floor((1.0f - y) * 0.5f * h), 0.0f, h); };
    rect[0] = std::max(int32_t(column(screen.min.x)) - 1, 0);
    rect[1] = std::max(int32_t(row(screen.max.y)) - 1, 0);
    rect[2] = std::min(int32_t(column(screen.max.x)) + 2, int32_t(m_view.renderWidth));
    rect[3] = std::min(int32_t(row(screen.min.y)) + 2, int32_t(m_view.renderHeight));
    return true;
}

bool CRenderer::WaterMaskRect(uint32_t view, int32_t rect[4])
{
    AABB screen = AABB::Empty();
    for (uint32_t entry : m_buckets[kBucketWaterMasks])
        if (!AddScreenBounds(BucketRecord(entry), view, screen))
            return false;
    return ScreenPixelRect(screen, rect);
}

void CRenderer::DrawClipped(uint32_t bucket, uint32_t view, const int32_t rect[4])
{
    m_drawClip = rect;
    DrawRenderList(bucket, 0, m_buckets[bucket].Count(), view, -1);
    m_drawClip = nullptr;
}

void CRenderer::RemapWeaponStencilStates(uint32_t bucket)
{
    SRenderFrameData& frame = GetRenderFrame();
    for (uint32_t entry : m_buckets[bucket])
    {
        SDrawRecord& record = frame.lists[EntryList(entry)].GetRecord(EntryRecord(entry));
        switch (record.depthStencilState)
        {
        case 11: record.depthStencilState = 8; break;
        case 12: record.depthStencilState = 9; break;
        case 16: record.depthStencilState = 15; break;
        default: break;
        }
    }
}

bool CRenderer::ComposeDrawsRecords(uint32_t flags)
{
    // The buckets of RenderGBufferCompose, under its conditions.
    const bool opaques = r_draw_opaques.GetInt() != 0;
    const bool decals = r_draw_decals.GetInt() != 0;
    uint32_t buckets[10];
    uint32_t count = 0;
    if (opaques && (flags & 1) != 0)
        for (uint32_t bucket : {18u, 16u, 17u, kBucketWeaponComposeDecals})
            buckets[count++] = bucket;
    if (opaques)
        buckets[count++] = 19;
    if (r_draw_water_ss.GetInt() != 0)
        buckets[count++] = kBucketWaterCompose;
    if (r_draw_invisible_sun_shaft_blockers.GetInt() != 0)
        buckets[count++] = 27;
    if (decals)
        for (uint32_t bucket : {21u, 22u, kBucketRefractiveDecals})
            buckets[count++] = bucket;
    // The bits the pass's own records may add to what the frame set so far.
    uint8_t marks = m_view.stencilMarks;
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t entry : m_buckets[buckets[i]])
            marks |= StencilBitsSetBy(BucketRecord(entry).depthStencilState);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t entry : m_buckets[buckets[i]])
            if (!StencilPassesNowhere(BucketRecord(entry).depthStencilState, marks))
                return true;
    return false;
}

// ComposeDrawsRecords lists the buckets drawn here under the same
// conditions: a bucket added here goes there too, or the light target's
// owed clear may be missed.
void CRenderer::RenderGBufferCompose(uint32_t flags, uint32_t view)
{
    CRenderMarker marker(m_device, "Compose");
    m_view.stencilKnown = true;
    auto draw = [this, view](uint32_t bucket) { DrawRenderList(bucket, 0, m_buckets[bucket].Count(), view, -1); };
    const bool opaques = r_draw_opaques.GetInt() != 0;
    const bool decals = r_draw_decals.GetInt() != 0;
    SetViewport(m_view.renderWidth, m_view.renderHeight);
    BindTargetTexture(13, TARGET_LIGHTING + view);
    BindTargetTexture(11, TARGET_REFRACTION);
    if (m_view.mirrorDrawn)
        BindTargetTexture(kMirrorSlot, TARGET_MIRROR);
    else
        m_device.ClearPixelResource(kMirrorSlot);
    BindDissolveMask();
    if (r_ssao.GetInt() != 0)
        BindTargetTexture(16, TARGET_AMBIENT_OCCLUSION);
    else if (const STexture* blank = LoadedBuiltinTexture(BuiltinTextureIndex("blank_d")))
        m_device.SetPixelResource(16, blank->currentView);
    else
        m_device.ClearPixelResource(16);

    if (opaques && (flags & 1) != 0)
    {
        SetViewConstants(view, CAMERA_WEAPON);
        draw(18);
        draw(16);
        draw(17);
        if (decals && m_buckets[kBucketWeaponComposeDecals].Count() != 0)
        {
            SetViewConstants(view, CAMERA_WEAPON_DECAL);
            draw(kBucketWeaponComposeDecals);
        }
    }
    SetViewConstants(view, CAMERA_MAIN);
    if (opaques)
        draw(19);
    if (r_draw_water_ss.GetInt() != 0)
    {
        int32_t water[4];
        if (WaterMaskRect(view, water))
            DrawClipped(kBucketWaterCompose, view, water);
        else
            draw(kBucketWaterCompose);
    }
    if (r_draw_invisible_sun_shaft_blockers.GetInt() != 0)
        draw(27);
    if (decals)
    {
        SetViewConstants(view, CAMERA_MAIN_DECAL);
        draw(21);
        draw(22);
        if (m_buckets[kBucketRefractiveDecals].Count() != 0)
        {
            CopyRefraction(kBucketRefractiveDecals, view, nullptr);
            BindTargetTexture(11, TARGET_REFRACTION);
            draw(kBucketRefractiveDecals);
        }
    }
    m_view.stencilKnown = false;
    m_device.ClearPixelResource(16);
    m_device.ClearPixelResource(13);
    m_device.ClearPixelResource(kMirrorSlot);
}
