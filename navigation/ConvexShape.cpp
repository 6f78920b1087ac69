#include "navigation/ConvexShape.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace PathLib
{
    CConvexShape::~CConvexShape()
    {
        // Each step frees one shape whose link was taken first, so the
        // destructors never nest.
        std::unique_ptr<CConvexShape> rest = std::move(next);
        while (rest)
            rest = std::move(rest->next);
    }

    uint32_t CConvexShape::CountChain() const
    {
        uint32_t count = 0;
        for (const CConvexShape* shape = this; shape != nullptr; shape = shape->next.get())
            ++count;
        return count;
    }

    std::unique_ptr<CConvexShape> CConvexShape::FromPoints(const Vec3* points, uint32_t count)
    {
        auto shape = std::make_unique<CConvexShape>();
        Polygon2D flat;
        flat.Reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            shape->box.AddPoint(points[i]);
            flat.PushBack({points[i].x, points[i].y});
        }
        ComputeConvexHull2D(flat, shape->points);
        return shape;
    }

    void SetOutline(Polygon2D& polygon, AABB& box, const Vec2* points, uint32_t count, float bottom, float top)
    {
        box.min.z = bottom;
        box.max.z = top;
        polygon.Assign(points, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            box.min.x = std::fmin(box.min.x, points[i].x);
            box.min.y = std::fmin(box.min.y, points[i].y);
            box.max.x = std::fmax(box.max.x, points[i].x);
            box.max.y = std::fmax(box.max.y, points[i].y);
        }
    }

    void CConvexShape::SetPoints(const Vec2* newPoints, uint32_t count, float bottom, float top)
    {
        SetOutline(points, box, newPoints, count, bottom, top);
    }

    namespace
    {
        bool SamePoint(const Vec2& a, const Vec2& b)
        {
            return !(std::fabs(a.x - b.x) > CConvexShape::kDuplicateTolerance ||
                     std::fabs(a.y - b.y) > CConvexShape::kDuplicateTolerance);
        }
    }

    bool CConvexShape::RemoveDuplicatePoints() { return PathLib::RemoveDuplicatePoints(points); }

    bool RemoveDuplicatePoints(Polygon2D& points)
    {
        if (points.Empty())
            return true;
        bool removed = false;
        // Compacting in one pass keeps the rule "compare with the point
        // before it" of a removal loop: a removed point's successor is
        // compared with the kept point that now precedes it.
        uint32_t kept = 1;
        for (uint32_t i = 1; i < points.Count(); ++i)
        {
            if (SamePoint(points[kept - 1], points[i]))
            {
                removed = true;
                continue;
            }
            points[kept++] = points[i];
        }
        points.Resize(kept);
        if (SamePoint(points[0], points[kept - 1]))
        {
            points.PopBack();
            return false;
        }
        return !removed;
    }

    bool CConvexShape::EnsureCounterClockwise()
    {
        const uint32_t count = points.Count();
        if (count < 2)
            return true;
        const Vec2 last = points[count - 1];
        const Vec2 first = points[0];
        const Vec2 mid = (first + last) * 0.5f;
        const Vec2 ray(first.y - last.y, last.x - first.x);  // to the right of last -> first
        uint32_t crossings = 0;
        // The parameter of the last counted crossing: a crossing at the start
        // of an edge right after one at the end of the previous edge is the
        // same corner, counted once.
        float lastT = 1.0f;
        for (uint32_t i = 1; i < count; ++i)
        {
            const Vec2 from = points[i - 1];
            const Vec2 edge = points[i] - from;
            const float denominator = edge.x * ray.y - edge.y * ray.x;
            if (denominator == 0.0f)
            {
                lastT = -1.0f;
                continue;
            }
            const float t = ((from.y - mid.y) * ray.x - (from.x - mid.x) * ray.y) / denominator;
            if (t < -1e-7f || t > 1.0000001f)
            {
                lastT = -1.0f;
                continue;
            }
            if (t < 1e-7f && lastT >= 0.9999999f)
                continue;
            const Vec2 crossing = from + edge * t;
            if (Dot(crossing - mid, ray) >= 0.0f)
            {
                ++crossings;
                lastT = t;
            }
        }
        if ((crossings & 1) == 0)
            return true;
        std::reverse(points.begin(), points.end());
        return false;
    }
}
