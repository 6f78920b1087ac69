// The shadow maps: the sun's three cascades and the maps of shadowed local
// lights, all in the one shadow target.
#include "console/definitions/RendererVars.h"
#include "core/Frustum.h"
#include "render/Renderer.h"
#include "render/passes/ShadowConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Both constants index m_buckets. The local bucket is shared by the local lights, and each light
// draws its own run of it, given by firstCaster and casterCount.
constexpr uint32_t kBucketSunCasters = 45;
constexpr uint32_t kBucketLocalCasters = 46;

// The block starts zeroed, so the fourth components of bias and camera and the unused row stay 0
// without being written here.
SShadowConstants MakeShadowConstants(const Matrix44& projection, const Vec3& light, float time, float depthBias,
                                     float slopeBias, float viewBias, const Vec3& camera)
{
    SShadowConstants k = {};
    // Indices are swapped to store the transpose: the translation at m[3][0] lands in
    // projection[3], the end of the first register.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            k.projection[r * 4 + c] = projection.m[c][r];
    k.light[0] = light.x;
    k.light[1] = light.y;
    k.light[2] = light.z;
    k.light[3] = time;
    k.bias[0] = depthBias;
    k.bias[1] = slopeBias;
    k.bias[2] = viewBias;
    k.camera[0] = camera.x;
    k.camera[1] = camera.y;
    k.camera[2] = camera.z;
    return k;
}

// A right-handed look-at from eye along forward with up, times a
// perspective projection with near plane 0.1 and far plane range, whose
// near-plane half extents are hx and hy.
Matrix44 FaceMatrix(const Vec3& eye, const Vec3& forward, const Vec3& up, float range, float hx, float hy)
{
    const Vec3 z = -forward;           // right-handed: the camera looks down -z
    // Nothing is normalised here, so forward and up must be unit length and perpendicular. Forward
    // (0,0,1) with up (0,1,0) gives z = (0,0,-1), x = (-1,0,0) and y = (0,1,0).
    const Vec3 x = Cross(up, z);
    const Vec3 y = Cross(z, x);
    const Matrix44 view(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -Dot(x, eye), -Dot(y, eye),
                        -Dot(z, eye), 1.0f);
    const float n = 0.1f;
    // Depth runs from 0 to 1: a point at z = -0.1 gets 0, and one at z = -range gets range / range
    // = 1. Half extents of 0.1 make a view of exactly 90 degrees. The range must differ from the
    // near distance 0.1, or the divisor n - range is 0.
    const Matrix44 projection(n / hx, 0.0f, 0.0f, 0.0f, 0.0f, n / hy, 0.0f, 0.0f, 0.0f, 0.0f, range / (n - range),
                              -1.0f, 0.0f, 0.0f, n * range / (n - range), 0.0f);
    return view * projection;
}
} // namespace

// Draws the sun casters once per cascade and fills the caller's nine floats: [0..2] hold each
// cascade's extent relative to the first, [3..8] an x, y offset pair per cascade. With a shadow
// target of width 0 it returns early and leaves the array untouched.
void CRenderer::RenderSunShadowCascades(float cascades[9])
{
    const uint32_t side = m_targets[TARGET_SHADOW_MAP].width;
    if (side == 0)
        return;
    CRenderMarker marker(m_device, "Sun shadow cascades");
    const SRenderFrameData& frame = GetRenderFrame();
    // Must run before the draws below, which select casters by the passMask bits it sets.
    AssignCascadeMasks(frame.sunCascades);
    const float extent0 = frame.cascadeExtents[0];
    cascades[0] = 1.0f;
    // Extents of 10 and 40 give a ratio of 4. A first extent of 0 gives 1 instead of a division by
    // zero. The same ratios scale the biases in the loop, because every cascade gets a tile of
    // equal size and a wider one therefore has coarser texels.
    cascades[1] = extent0 != 0.0f ? frame.cascadeExtents[1] / extent0 : 1.0f;
    cascades[2] = extent0 != 0.0f ? frame.cascadeExtents[2] / extent0 : 1.0f;

    BindTargets(TARGET_NONE, TARGET_NONE, TARGET_SHADOW_MAP, false);
    BindDissolveMask();
    SetViewport(side, side);
    Clear(kClearDepth, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const Vec3 sun(-frame.scene.sunDirection[0], -frame.scene.sunDirection[1], -frame.scene.sunDirection[2]);
    const Vec3 camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].GetTranslation();
    const uint32_t half = side / 2;
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The cascades take three quadrants of the target. With a side of 2048 they start at
        // (0,0), (1024,0) and (0,1024); the fourth quadrant gets no draws.
        const int32_t x = int32_t((i % 2) * half), y = int32_t((i / 2) * half);
        m_device.SetViewportRect(x, y, x + int32_t(half), y + int32_t(half));
        const SShadowConstants k = MakeShadowConstants(
            frame.sunCascades[i], sun, frame.frameTimes[0], r_shadows_csm_depth_bias.GetFloat() * cascades[i],
            r_shadows_csm_depth_slope_bias.GetFloat() * cascades[i],
            r_shadows_csm_depth_view_bias.GetFloat() * cascades[i], camera);
        m_device.SetConstants(0, &k, sizeof(k));
        DrawRenderList(kBucketSunCasters, 0, m_buckets[kBucketSunCasters].Count(), 0, int32_t(1u << i));
    }
    Matrix44 inverse;
    if (!MatrixInverse(frame.cameraCascades[0], inverse))
        inverse = Matrix44::Identity();
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The product takes clip space of cascade 0 to clip space of cascade i, so its translation
        // row is where the centre of cascade 0 lands in cascade i. For i = 0 it is the identity
        // and the offset is 0, unless the inverse failed and the identity stood in for it.
        const Matrix44 offset = inverse * frame.cameraCascades[i];
        cascades[3 + 2 * i] = offset.m[3][0];
        cascades[4 + 2 * i] = offset.m[3][1];
    }
}

// Tests each sun caster against the cascades from first to last and sets bit j of its passMask for
// every cascade j that must draw it.
void CRenderer::AssignCascadeMasks(const Matrix44 cascades[3])
{
    CFrustum frusta[3];
    for (int j = 0; j < 3; ++j)
        frusta[j].SetFromMatrix(cascades[j]);
    const float half = float(m_targets[TARGET_SHADOW_MAP].width) / 2.0f;
    // The threshold in clip units. A tile of half texels spans 2 clip units, so a setting of 4
    // with half = 1024 gives 4 / 1024, which is 2 texels a side.
    const float cull = half > 0.0f ? r_shadows_caster_cull_size.GetFloat() / half : 0.0f;
    SRenderFrameData& frame = GetRenderFrame();
    for (uint32_t entry : m_buckets[kBucketSunCasters])
    {
        SDrawRecord& record = frame.lists[EntryList(entry)].GetRecord(EntryRecord(entry));
        // Bits are only added below, so a mask left from an earlier assignment has to be cleared
        // first.
        record.passMask = 0;
        const Vec4 lo(record.boundsMin[0], record.boundsMin[1], record.boundsMin[2], 0.0f);
        const Vec4 hi(record.boundsMax[0], record.boundsMax[1], record.boundsMax[2], 0.0f);
        for (uint32_t j = 0; j < 3; ++j)
        {
            const int test = frusta[j].TestAABB(lo, hi);
            if (test == 0)
                continue;
            if (j < 2)
                record.passMask |= 1u << j;
            else
            {
                // Only the last cascade drops small casters. The box's eight corners are
                // projected, and the rectangle around them is compared by area with the squared
                // threshold. The comparison is strict, so a box that projects to zero area is
                // dropped even when the threshold is 0.
                float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
                for (int c = 0; c < 8; ++c)
                {
                    const Vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
                    const Vec4 p = cascades[j].TransformPoint4(corner);
                    const float w = p.w != 0.0f ? p.w : 1.0f;
                    minX = std::min(minX, p.x / w);
                    maxX = std::max(maxX, p.x / w);
                    minY = std::min(minY, p.y / w);
                    maxY = std::max(maxY, p.y / w);
                }
                if (cull * cull < (maxX - minX) * (maxY - minY))
                    record.passMask |= 1u << j;
            }
            // A result of 2 ends the walk, and later cascades get no bit. A caster that tests 1 in
            // cascade 0 and 2 in cascade 1 ends with mask 3.
            if (test == 2)
                break;
        }
    }
}

// Draws one spot light into the corner of the shadow target, using the view-projection already
// stored in the light.
void CRenderer::RenderSpotShadowMap(const SRenderLight& light)
{
    CRenderMarker marker(m_device, "Spot shadow map");
    const SRenderFrameData& frame = GetRenderFrame();
    BindDissolveMask();
    BindTargets(TARGET_NONE, TARGET_NONE, TARGET_SHADOW_MAP, false);
    SetViewport(light.shadowTileWidth, light.shadowTileHeight);
    Clear(kClearDepth, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Matrix44 rendering;
    std::memcpy(rendering.m, light.shadowRendering, sizeof(rendering.m));
    // Biases are tuned for a 1024 tile and follow its larger side: a 512 by 256 tile halves them.
    const float scale = float(std::max(light.shadowTileWidth, light.shadowTileHeight)) / 1024.0f;
    const SShadowConstants k = MakeShadowConstants(
        rendering, Vec3(light.position[0], light.position[1], light.position[2]), frame.frameTimes[0],
        r_shadows_local_depth_bias.GetFloat() * scale, r_shadows_local_depth_slope_bias.GetFloat() * scale,
        r_shadows_local_depth_view_bias.GetFloat() * scale,
        m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].GetTranslation());
    m_device.SetConstants(0, &k, sizeof(k));
    // The sum is made in 64 bits so that two large 32-bit values cannot wrap round and pass the
    // check. A run beyond the bucket draws nothing and leaves the map cleared. The mask -1 has
    // every bit set, as a spot light has just one view.
    if (uint64_t(light.firstCaster) + light.casterCount <= m_buckets[kBucketLocalCasters].Count())
        DrawRenderList(kBucketLocalCasters, light.firstCaster, light.casterCount, 0, -1);
}

// Draws the six faces of a point light as tiles, two across and three down, each with its own
// 90-degree view slightly widened.
void CRenderer::RenderPointShadowMap(const SRenderLight& light)
{
    CRenderMarker marker(m_device, "Point shadow map");
    const SRenderFrameData& frame = GetRenderFrame();
    const uint32_t tw = light.shadowTileWidth, th = light.shadowTileHeight;
    BindDissolveMask();
    BindTargets(TARGET_NONE, TARGET_NONE, TARGET_SHADOW_MAP, false);
    SetViewport(2 * tw, 3 * th);
    Clear(kClearDepth, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // Checked after the clear, so a light with a bad caster run still gets an empty map and not
    // the depths of the light before it.
    if (uint64_t(light.firstCaster) + light.casterCount > m_buckets[kBucketLocalCasters].Count())
        return;
    // Half extents that leave a band of two texels around every face
    // outside its 90 degrees.
    auto extent = [](uint32_t e) { return 0.1f * (float(e) / 2.0f) / (float(e) / 2.0f - 2.0f); };
    // For a 256 tile the extent is 0.1 * 128 / 126, about 0.1016, so the 90 degrees fill 126 of
    // the 128 texels on each side of the centre. Tiles must be larger than 4 texels, where the
    // divisor reaches 0.
    const float hx = extent(tw), hy = extent(th);
    const Vec3 eye(light.position[0], light.position[1], light.position[2]);
    // Forward and up of each face. The index picks both the tile and the mask bit 1 << i, so
    // reordering the rows would move faces in the map and change which casters they draw.
    const Vec3 axes[6][2] = {{{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                             {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},   {{0, -1, 0}, {0, 0, -1}}};
    const Vec3 camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].GetTranslation();
    for (uint32_t i = 0; i < 6; ++i)
    {
        // Face 5 goes to x = tw, y = 2 * th, the last tile of the 2 by 3 grid.
        const int32_t x = int32_t((i % 2) * tw), y = int32_t((i / 2) * th);
        m_device.SetViewportRect(x, y, x + int32_t(tw), y + int32_t(th));
        const SShadowConstants k = MakeShadowConstants(
            FaceMatrix(eye, axes[i][0], axes[i][1], light.range, hx, hy), eye, frame.frameTimes[0],
            r_shadows_local_depth_bias.GetFloat(), r_shadows_local_depth_slope_bias.GetFloat(),
            r_shadows_local_depth_view_bias.GetFloat(), camera);
        m_device.SetConstants(0, &k, sizeof(k));
        DrawRenderList(kBucketLocalCasters, light.firstCaster, light.casterCount, 0, int32_t(1u << i));
    }
}
