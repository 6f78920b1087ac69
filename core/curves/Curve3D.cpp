/*
 * Answers geometric questions about a 3D curve. The orientation comes from two evaluations close
 * to t, while projection and stepping by distance walk the sample table built from the nodes. Both
 * walks call BuildIfChanged before reading samples, so that the table, the lookup index and the
 * total length belong to the current nodes. The node bounds need no table.
 */
#include "core/curves/Curve3D.h"

#include "core/Geometry3D.h"
#include "core/curves/CurvesManager.h"

#include <cmath>

namespace
{
const Vec3 kUnitScale(1.0f, 1.0f, 1.0f);
const Vec3 kFallbackAxis(1.0f, 0.0f, 0.0f);

// A vector no longer than 1e-7 yields the fallback, so the division never meets a zero length.
Vec3 NormalisedOr(const Vec3& v, const Vec3& fallback)
{
    const float length = v.Length();
    return length > 1e-7f ? v / length : fallback;
}

float Distance(const Vec3& a, const Vec3& b)
{
    return (b - a).Length();
}
} // namespace

CCurve3D::~CCurve3D()
{
    // The queue holds raw pointers; an entry left behind would make UpdateDirtyCurves use a
    // destroyed curve.
    if (m_queuedIn)
        m_queuedIn->UnqueueCurve3D(this);
}

void CCurve3D::BuildIfChanged()
{
    if (uint32_t(GetVersion()) != m_builtVersion)
    {
        // The version is recorded even when RebuildSamples returns early for fewer than two nodes,
        // so the next attempt waits for another version step.
        m_builtVersion = uint32_t(GetVersion());
        RebuildSamples(kUnitScale);
    }
}

Quaternion CCurve3D::GetTangentOrientation(float t, const Vec3& up)
{
    // The direction is that of the chord across a window of 0.02 in t, not an exact derivative.
    const Vec3 a = Evaluate(t - 0.01f, kUnitScale);
    const Vec3 b = Evaluate(t + 0.01f, kUnitScale);
    const Vec3 forward = NormalisedOr(b - a, kFallbackAxis);
    // When up is parallel to forward the cross product vanishes and side becomes the X axis.
    const Vec3 side = NormalisedOr(Cross(forward, up), kFallbackAxis);
    const Vec3 third = NormalisedOr(Cross(side, forward), kFallbackAxis);
    const Vec3 rows[3] = {side, forward, third};
    auto m = [&](int r, int c) { return rows[r][c]; };

    float q[3];
    float w;
    // Converts the rows to a quaternion. Forward along Y with up along Z gives the identity rows:
    // trace 3, s = 2, w = 1 and x, y, z all 0.
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        w = s * 0.5f;
        const float k = 0.5f / s;
        q[0] = (m(2, 1) - m(1, 2)) * k;
        q[1] = (m(0, 2) - m(2, 0)) * k;
        q[2] = (m(1, 0) - m(0, 1)) * k;
    }
    else
    {
        // With a trace of zero or less, w may be too small to divide by, so the largest diagonal
        // element picks the component to solve first. The other two follow cyclically: i = 2 gives
        // j = 0 and k3 = 1.
        int i = 0;
        if (m(2, 2) > std::fmax(m(0, 0), m(1, 1)))
            i = 2;
        else if (m(1, 1) > m(0, 0))
            i = 1;
        const int j = (i + 1) % 3;
        const int k3 = (j + 1) % 3;
        const float s = std::sqrt(m(i, i) - m(j, j) - m(k3, k3) + 1.0f);
        q[i] = s * 0.5f;
        const float k = 0.5f / s;
        w = (m(k3, j) - m(j, k3)) * k;
        q[j] = (m(i, j) + m(j, i)) * k;
        q[k3] = (m(k3, i) + m(i, k3)) * k;
    }
    Quaternion result(w, q[0], q[1], q[2]);
    const float lengthSq = result.LengthSq();
    if (lengthSq != 1.0f)
    {
        if (lengthSq == 0.0f)
            return Quaternion();
        const float length = std::sqrt(lengthSq);
        result = Quaternion(result.w / length, result.x / length, result.y / length, result.z / length);
    }
    return result;
}

float CCurve3D::ProjectPoint(const Vec3& p)
{
    if (m_samples.Count() < 2)
        return 0.0f;
    BuildIfChanged();
    float acc = 0.0f;
    for (uint32_t i = 1; i < m_samples.Count(); ++i)
    {
        const Vec3& a = m_samples[i - 1];
        const Vec3& b = m_samples[i];
        const Vec3 c = ClosestPointOnSegment(p, a, b);
        // On a later segment this means that p projected past the end of the previous one and
        // before the start of this one, so the joint itself is the answer.
        if (c == a)
            return acc / m_totalLength;
        if (c != b)
            return (Distance(a, c) + acc) / m_totalLength;
        // Only segments passed completely add to acc. With lengths 2 and 3 and a total of 5, a
        // projection 1 into the second segment gives (1 + 2) / 5 = 0.6.
        acc += Distance(a, b);
    }
    return 1.0f;
}

float CCurve3D::FindPointAtDistance(float t, float distance, Vec3& point)
{
    if (m_nodes.Empty())
        return -1.0f;
    if (m_nodes.Count() == 1)
    {
        point = m_nodes[0].position;
        return 1.0f;
    }
    BuildIfChanged();
    if (t >= 1.0f)
    {
        point = m_samples.Back();
        return 1.0f;
    }
    // A negative or undefined t would index before the table.
    if (!(t > 0.0f))
        t = 0.0f;
    const uint32_t n = m_lookupIndex.Count();
    // With 5 index entries, t = 0.3 gives a = 1.2, so i = 1 and f = 0.2. Going through
    // m_lookupIndex skips the samples whose next sample lies across a break.
    const float a = float(n - 1) * t;
    const uint32_t i = uint32_t(a);
    const float f = a - float(i);
    const Vec3 s0 = m_samples[m_lookupIndex[i]];
    const Vec3 s1 = m_samples[m_lookupIndex[i] + 1];
    const Vec3 p = s0 + (s1 - s0) * f;

    uint32_t lo = i;
    if (i + 1 < n)
    {
        uint32_t hi = n;
        const float limit = distance * distance;
        for (;;)
        {
            // Bisects for the last entry within distance of p, relying on the distance growing
            // along the curve. Both branches leave mid equal to hi, so the exit test compares lo
            // with the upper bound.
            uint32_t mid = (lo + hi) / 2;
            if ((m_samples[m_lookupIndex[mid]] - p).LengthSq() <= limit)
            {
                lo = mid;
                mid = hi;
            }
            else
            {
                hi = mid;
            }
            if (lo + 1 >= mid)
                break;
        }
    }
    if (lo != i)
    {
        // Even the last entry is within reach, so the end of the curve is the result.
        if (lo + 1 == n)
        {
            point = m_samples.Back();
            return 1.0f;
        }
        const Vec3 sa = m_samples[m_lookupIndex[lo]];
        const Vec3 sb = m_samples[m_lookupIndex[lo] + 1];
        const float da = Distance(p, sa);
        // Interpolates by distance from p: with sa at 2, sb at 4 and distance 3, r is 0.5.
        const float r = (distance - da) / (Distance(p, sb) - da);
        point = sa + (sb - sa) * r;
        return (float(lo) + r) / float(n - 1);
    }
    const float r = distance / Distance(p, s1);
    point = p + (s1 - p) * r;
    // The step covers the share r of what is left of the interval. With n = 5, i = 1, f = 0.2 and
    // r = 0.5 this is (0.4 + 1 + 0.2) / 4 = 0.4.
    return ((1.0f - f) * r + float(i) + f) / float(n - 1);
}

AABB CCurve3D::GetNodeBounds() const
{
    AABB box = AABB::Empty();
    for (const SNode& node : m_nodes)
    {
        for (int c = 0; c < 3; ++c)
        {
            box.min[c] = std::fmin(box.min[c], node.position[c]);
            box.max[c] = std::fmax(box.max[c], node.position[c]);
        }
    }
    return box;
}

void CCurve3D::Draw(ICurveLineDrawer& drawer, const Vec3& offset, uint32_t colour) const
{
    constexpr int32_t kDrawMode = 29;
    for (uint32_t i = 1; i < m_samples.Count(); ++i)
        drawer.DrawLine3D(m_samples[i - 1] + offset, m_samples[i] + offset, colour, kDrawMode);
}
