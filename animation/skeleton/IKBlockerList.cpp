/*
 * Does the costly work when a blocker is added, so that a ray test is cheap: AddBlocker stores the
 * world bounds, the inverse placement and the normal, and RayTest rejects by the bounds before it
 * moves the segment into the blocker's frame, where the rectangle lies at z = 0. Adding and
 * removing share one binary search, which relies on the ids staying sorted.
 */
#include "animation/skeleton/IKBlockerList.h"

#include "core/Geometry3D.h"

#include <algorithm>
#include <cmath>

// Gives the count when every id is lower, so callers check the index before reading; the same
// index is where a new id must be inserted.
uint32_t CIKBlockerList::LowerBound(int32_t id) const
{
    const auto* at = std::lower_bound(m_blockers.begin(), m_blockers.end(), id,
                                      [](const CIKBlocker& entry, int32_t wanted) { return entry.id < wanted; });
    return uint32_t(at - m_blockers.begin());
}

bool CIKBlockerList::AddBlocker(int32_t id, const Vec3& position, const Quaternion& q, float width, float depth)
{
    const uint32_t at = LowerBound(id);
    if (at < m_blockers.Count() && m_blockers[at].id == id)
        return false;
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    const Vec3 rows[3] = {
        Vec3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y)),
        Vec3(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x)),
        Vec3(2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y)),
    };
    CIKBlocker blocker;
    blocker.id = id;
    blocker.minX = blocker.minY = INFINITY;
    blocker.maxX = blocker.maxY = -INFINITY;
    // The two bits of corner pick the signs, so corner 2 is (-width/2, +depth/2). An unrotated 2 x
    // 1 blocker at (5, 0) gets the bounds 4 to 6 and -0.5 to 0.5.
    for (int corner = 0; corner < 4; ++corner)
    {
        const float cx = (corner & 1) ? width * 0.5f : -width * 0.5f;
        const float cy = (corner & 2) ? depth * 0.5f : -depth * 0.5f;
        const Vec3 world = rows[0] * cx + rows[1] * cy + position;
        blocker.minX = std::min(blocker.minX, world.x);
        blocker.maxX = std::max(blocker.maxX, world.x);
        blocker.minY = std::min(blocker.minY, world.y);
        blocker.maxY = std::max(blocker.maxY, world.y);
    }
    // The rotation rows transposed, and -position times that transpose.
    Matrix44& inverse = blocker.inversePlacement;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse.m[r][c] = rows[c][r];
    inverse.SetTranslation(Vec3(-Dot(position, rows[0]), -Dot(position, rows[1]), -Dot(position, rows[2])));
    blocker.normal = rows[2];
    // A negative size still gives a positive half, which the comparisons with |h.x| and |h.y| in
    // RayTest need.
    blocker.halfWidth = std::fabs(width * 0.5f);
    blocker.halfDepth = std::fabs(depth * 0.5f);
    m_blockers.Insert(at, blocker);
    return true;
}

bool CIKBlockerList::RemoveBlocker(int32_t id)
{
    const uint32_t at = LowerBound(id);
    if (at >= m_blockers.Count() || m_blockers[at].id != id)
        return false;
    m_blockers.RemoveAt(at);
    return true;
}

bool CIKBlockerList::RayTest(const Vec3& from, const Vec3& to, SIKBlockerHit& hit) const
{
    static const Plane kSurface(Vec3(0.0f, 0.0f, 1.0f), 0.0f);
    for (const CIKBlocker& blocker : m_blockers)
    {
        // Written as a negated inside test, so a NaN coordinate also skips the blocker.
        if (!(from.x >= blocker.minX && from.x <= blocker.maxX && from.y >= blocker.minY && from.y <= blocker.maxY))
            continue;
        const Vec3 l0 = blocker.inversePlacement.TransformPoint(from);
        const Vec3 l1 = blocker.inversePlacement.TransformPoint(to);
        Vec3 direction = l1 - l0;
        const float length = direction.Length();
        direction = length > 1e-7f ? direction * (1.0f / length) : Vec3(1.0f, 0.0f, 0.0f);
        Vec3 h;
        float t = 0.0f;
        if (!IntersectRayPlane(l0, direction, kSurface, h, t))
            continue;
        // The intersection is found along a direction, not a segment; the two z tests demand a
        // start on or above the surface and an end on or below it.
        if (std::fabs(h.x) < blocker.halfWidth && std::fabs(h.y) < blocker.halfDepth && h.z <= l0.z && l1.z <= h.z)
        {
            // Heights of 2 at the start and -1 at the end give 2 / 3. The ratio is the same in the
            // world, since the change of frame is affine.
            hit.fraction = (l0.z - h.z) / (l0.z - l1.z);
            hit.normal = blocker.normal;
            return true;
        }
    }
    return false;
}
