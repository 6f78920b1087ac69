/*
 * Clips a convex polygon against planes by sorting its corners into a front and a back polygon.
 * ClipByPlanes hands the front part left by each SplitByPlane to the next plane and stops as soon
 * as nothing is in front. Both outputs are filled in one walk round the corners, which keeps their
 * points in order.
 */
#include "core/ConvexPolygon3D.h"

namespace
{
enum EClass
{
    CLASS_BACK = -1,
    CLASS_ON = 0,
    CLASS_FRONT = 1,
};
} // namespace

void ConvexPolygon3D::Append(const Vec3& p)
{
    if (count < kMaxPoints)
        points[count++] = p;
}

void ConvexPolygon3D::SetTriangle(const Vec3& a, const Vec3& b, const Vec3& c)
{
    points[0] = a;
    points[1] = b;
    points[2] = c;
    count = 3;
}

int ConvexPolygon3D::SplitByPlane(const Plane& plane, ConvexPolygon3D& front, ConvexPolygon3D& back) const
{
    float values[kMaxPoints];
    int classes[kMaxPoints];
    bool anyFront = false;
    bool anyBack = false;
    const int n = count < kMaxPoints ? count : kMaxPoints;
    for (int i = 0; i < n; ++i)
    {
        const float v = plane.Evaluate(points[i]);
        values[i] = v;
        if (v > kOnPlaneTolerance)
        {
            classes[i] = CLASS_FRONT;
            anyFront = true;
        }
        else if (v < -kOnPlaneTolerance)
        {
            classes[i] = CLASS_BACK;
            anyBack = true;
        }
        else
        {
            classes[i] = CLASS_ON;
        }
    }
    // Also taken when every corner is on the plane or there are no corners, so ClipByPlanes
    // rejects a polygon lying flat on a clip plane.
    if (!anyFront)
    {
        back = *this;
        return SPLIT_BACK;
    }
    if (!anyBack)
    {
        front = *this;
        return SPLIT_FRONT;
    }

    front.count = 0;
    back.count = 0;
    for (int i = 0; i < n; ++i)
    {
        const Vec3& p = points[i];
        if (classes[i] == CLASS_ON)
        {
            front.Append(p);
            back.Append(p);
            continue;
        }
        (classes[i] == CLASS_FRONT ? front : back).Append(p);
        const int next = i + 1 < n ? i + 1 : 0;
        if (classes[next] != CLASS_ON && classes[next] != classes[i])
        {
            // The two values have opposite signs and both exceed the tolerance, so the divisor
            // cannot be zero. Values 3 and -1 cut at 3 / 4 of the edge.
            const Vec3 cut = p + (points[next] - p) * values[i] / (values[i] - values[next]);
            front.Append(cut);
            back.Append(cut);
        }
    }
    return SPLIT_BOTH;
}

bool ConvexPolygon3D::ClipByPlanes(const Plane planes[6], ConvexPolygon3D& out) const
{
    out = *this;
    ConvexPolygon3D front;
    ConvexPolygon3D back;
    for (int i = 0; i < 6; ++i)
    {
        const int r = out.SplitByPlane(planes[i], front, back);
        if (r == SPLIT_BACK)
            return false;
        // After SPLIT_FRONT the front polygon equals out, so there is nothing to copy.
        if (r == SPLIT_BOTH)
            out = front;
    }
    return true;
}
