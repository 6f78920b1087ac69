/*
 * Turns a matrix into six planes, tests boxes against them and finds the corners of a view volume.
 * Both setters pass a table of clip-space planes to SetFromClipPlanes, which carries them back
 * through the matrix and fills both plane sets, so a setter must run before TestAABB. The corner
 * functions are static and need only an inverse matrix.
 */
#include "core/Frustum.h"

#include <cmath>

namespace
{
constexpr Vec4 kOutwardClipPlanes[CFrustum::kPlaneCount] = {
    {0, 0, -1, 0},  // near
    {0, 0, 1, -1},  // far
    {-1, 0, 0, -1}, // left
    {1, 0, 0, -1},  // right
    {0, -1, 0, -1}, // bottom
    {0, 1, 0, -1},  // top
};

// Near is z + w >= 0 here because depth starts at -w, while the outward table has it start at 0.
constexpr Vec4 kInwardClipPlanes[CFrustum::kPlaneCount] = {
    {0, 0, -1, 1}, // far
    {-1, 0, 0, 1}, // right
    {1, 0, 0, 1},  // left
    {0, -1, 0, 1}, // top
    {0, 1, 0, 1},  // bottom
    {0, 0, 1, 1},  // near
};

constexpr Vec3 kNdcCorners[CFrustum::kCornerCount] = {
    {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};
} // namespace

void CFrustum::SetFromClipPlanes(const Matrix44& m, const Vec4 (&clipPlanes)[kPlaneCount])
{
    // With row vectors, the plane P of the target space is M * P in the source
    // space: component r is row r of M dotted with P.
    for (int i = 0; i < kPlaneCount; ++i)
    {
        const Vec4& p = clipPlanes[i];
        float comp[4];
        for (int r = 0; r < 4; ++r)
            comp[r] = m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3] * p.w;
        m_planes[i] = Plane({comp[0], comp[1], comp[2]}, comp[3]);
        m_cullPlanes[i] = m_planes[i];
    }
}

void CFrustum::SetFromMatrix(const Matrix44& viewProj)
{
    SetFromClipPlanes(viewProj, kOutwardClipPlanes);
}

void CFrustum::SetFromMatrixInward(const Matrix44& m)
{
    SetFromClipPlanes(m, kInwardClipPlanes);
}

int CFrustum::TestAABB(const Vec4& boxMin, const Vec4& boxMax) const
{
    const Vec3 c((boxMin.x + boxMax.x) / 2.0f, (boxMin.y + boxMax.y) / 2.0f, (boxMin.z + boxMax.z) / 2.0f);
    const Vec3 h(boxMax.x - c.x, boxMax.y - c.y, boxMax.z - c.z);
    int result = 2;
    for (const Plane& plane : m_cullPlanes)
    {
        const Vec3& n = plane.normal;
        const float f = plane.Evaluate(c);
        // The box's half extent along n, scaled by the normal's length just as f is. With g = 1, f
        // = 3 is outside, f = 0.5 straddles and f = -2 is inside. A positive value means outside,
        // so the planes must be outward.
        const float g = std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z;
        if (f > g)
            return 0;
        // No early return, since a later plane may still reject the box.
        if (f > -g)
            result = 1;
    }
    return result;
}

void CFrustum::GetCorners(Vec3 out[kCornerCount], const Matrix44& invViewProj)
{
    for (int i = 0; i < kCornerCount; ++i)
    {
        const Vec4 p = invViewProj.TransformPoint4(kNdcCorners[i]);
        out[i] = {p.x / p.w, p.y / p.w, p.z / p.w};
    }
}

void CFrustum::GetSliceCorners(Vec3 out[kCornerCount], const Matrix44& invViewProj, float nearDist, float farDist)
{
    Vec3 c[kCornerCount];
    GetCorners(c, invViewProj);
    Vec3 n = Cross(c[3] - c[0], c[2] - c[0]);
    if (n.Normalise() <= kGeomEpsilon)
        n = {1.0f, 0.0f, 0.0f};
    for (int k = 0; k < 4; ++k)
    {
        const Vec3 e = c[k + 4] - c[k];
        // Depth of this edge along the near face's normal. With u = 100 and nearDist = 10 the
        // corner moves a tenth of the way along e.
        const float u = Dot(e, n);
        out[k] = c[k] + e * (nearDist / u);
        out[k + 4] = farDist > u ? c[k + 4] : c[k] + e * (farDist / u);
    }
}
