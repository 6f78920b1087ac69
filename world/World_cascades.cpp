// The sun's three shadow cascades: splits of the camera's view, a bounding
// sphere per slice snapped to the shadow-map texels, and the world-to-shadow
// matrices.
//
// A cascade that cannot be built (no shadow range, a slice without depth, a
// shadow map narrower than 2 texels, no depth extent, or anything that is
// not finite) gets the identity matrix and radius 0, so nothing that is not
// a number reaches the renderer or the visibility jobs.
#include "world/World.h"

#include "console/definitions/RendererVars.h"
#include "core/Frustum.h"
#include "world/EntityCamera.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Matrix44& m)
{
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

// The light's rotation: rows (R.x, U.x, L.x), (R.y, U.y, L.y), (R.z, U.z, L.z),
// so a world point p maps to (p . R, p . U, p . L).
Matrix44 LightView(const Vec3& sun, Vec3& lightDirection)
{
    const float length = sun.Length();
    lightDirection = length > 1e-7f ? (-sun) / length : -sun;
    const float ax = std::fabs(sun.x), ay = std::fabs(sun.y), az = std::fabs(sun.z);
    Vec3 axis(0.0f, 0.0f, 1.0f);
    if (ax < ay && ax < az)
        axis = Vec3(1.0f, 0.0f, 0.0f);
    else if (ay < az)
        axis = Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 p = Cross(sun, axis);
    Vec3 right = Cross(p, lightDirection);
    const float rightLength = right.Length();
    if (rightLength > 1e-7f)
        right = right / rightLength;
    const Vec3 up = Cross(lightDirection, right);
    const Vec3& l = lightDirection;
    return Matrix44(right.x, up.x, l.x, 0.0f, right.y, up.y, l.y, 0.0f, right.z, up.z, l.z, 0.0f, 0.0f, 0.0f, 0.0f,
                    1.0f);
}

// x - fmod(x, texel): C's fmod keeps the sign of x.
float SnapDown(float x, float texel) { return x - std::fmod(x, texel); }
} // namespace

void CWorld::ComputeCascadeSplits(float nearDistance, float farDistance, float splits[4]) const
{
    const float lambda = r_shadows_csm_split_factor.GetFloat();
    const float range = farDistance - nearDistance;
    splits[0] = 0.0f;
    splits[3] = range;
    for (int i = 1; i <= 2; ++i)
    {
        const float fraction = float(i) * 0.33333334f;
        const float logarithmic = nearDistance * std::pow(farDistance / nearDistance, fraction);
        const float linear = nearDistance + range * fraction;
        splits[i] = lambda * logarithmic + (1.0f - lambda) * linear - nearDistance;
    }
}

void CWorld::ComputeCascadeSphere(float start, float end, const Matrix44& lightView, Vec3& centre, float& radius) const
{
    centre = Vec3();
    radius = 0.0f;
    if (m_camera == nullptr)
        return;
    Vec3 corners[CFrustum::kCornerCount];
    CFrustum::GetSliceCorners(corners, m_camera->GetInverseProjection(0, CEntityCamera::EYE_MONO), start, end);
    const float hn = (corners[0] - corners[2]).Length() * 0.5f;
    const float hf = (corners[4] - corners[6]).Length() * 0.5f;
    // The camera looks down -z: the far face has the smaller z.
    const float depth = corners[0].z - corners[4].z;
    if (!(depth > 0.0f))
        return;
    // t: from the near face, the point as far from the near corners as from
    // the far ones, kept inside the slice.
    float t = (hf * hf - hn * hn + depth * depth) / (2.0f * depth);
    t = std::clamp(t, 0.0f, depth);
    radius = std::max(std::sqrt(t * t + hn * hn), std::sqrt((depth - t) * (depth - t) + hf * hf));
    Vec3 middle = (corners[0] + corners[2]) * 0.5f;
    middle.z -= t;
    const Matrix44& cameraWorld = m_transforms.GetWorldMatrix(m_camera->GetTransformNode());
    centre = lightView.TransformPoint(cameraWorld.TransformPoint(middle));
}

void CWorld::GetCascadeBounds(const Matrix44& lightView, float start, float end, AABB& box, float& radius) const
{
    Vec3 centre;
    ComputeCascadeSphere(start, end, lightView, centre, radius);
    const uint32_t texels = m_services.sceneRenderer->GetShadowMapSize() / 2;
    if (texels > 0 && radius > 0.0f)
    {
        const float texel = 2.0f * radius / float(texels);
        centre.x = SnapDown(centre.x, texel);
        centre.y = SnapDown(centre.y, texel);
    }
    box.min = Vec3(centre.x - radius, centre.y - radius, centre.z - radius);
    box.max = Vec3(centre.x + radius, centre.y + radius, centre.z + radius);
}

void CWorld::UpdateSunCascades()
{
    if (m_camera == nullptr || !m_camera->IsAttached())
        return;
    IWorldRenderer& renderer = *m_services.sceneRenderer;
    const float forced = r_shadows_csm_force_shadow_range.GetFloat();
    const float range = forced > 0.0001f ? forced : renderer.GetSunShadowRange();
    const float depthExtent = r_shadows_csm_z_min_offset.GetFloat();
    const uint32_t texels = renderer.GetShadowMapSize() / 2;

    Vec3 light;
    const Matrix44 lightView = LightView(renderer.GetSunDirection(), light);
    const float nearDistance = m_camera->GetNear();
    float splits[4];
    ComputeCascadeSplits(nearDistance, nearDistance + range, splits);

    const Vec3 cameraPosition = m_transforms.GetWorldMatrix(m_camera->GetTransformNode()).GetTranslation();
    const float farPlane = std::floor(Dot(cameraPosition, light) + 2.0f * range + 0.5f);
    const float nearPlane = farPlane - depthExtent;

    for (int i = 0; i < kCascadeCount; ++i)
    {
        m_cascadeMatrices[i] = Matrix44::Identity();
        m_cascadeRadii[i] = 0.0f;
        if (!(range > 0.0f) || texels == 0 || depthExtent == 0.0f)
            continue;
        Vec3 centre;
        float radius = 0.0f;
        ComputeCascadeSphere(splits[i], splits[i + 1], lightView, centre, radius);
        if (!(radius > 0.0f) || !std::isfinite(radius) || !IsFinite(centre))
            continue;
        const float texel = 2.0f * radius / float(texels);
        const float x = SnapDown(centre.x, texel);
        const float y = SnapDown(centre.y, texel);
        const float width = 2.0f * radius;
        // Orthographic box x' +- r, y' +- r; depth [H, F] onto [0, 1].
        const Matrix44 projection(2.0f / width, 0.0f, 0.0f, 0.0f,
                                  0.0f, 2.0f / width, 0.0f, 0.0f,
                                  0.0f, 0.0f, 1.0f / depthExtent, 0.0f,
                                  -((x + radius) + (x - radius)) / width, -((y + radius) + (y - radius)) / width,
                                  -nearPlane / depthExtent, 1.0f);
        const Matrix44 cascade = MatrixMultiply(lightView, projection);
        if (!IsFinite(cascade))
            continue;
        m_cascadeMatrices[i] = cascade;
        m_cascadeRadii[i] = radius;
    }
}
