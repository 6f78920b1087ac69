// The occluder grid's queries: the cells under the query's x-y box, each
// occluder once, the box and height pre-test, the mask, then the occluder's
// own test.

#include "navigation/Navmesh.h"
#include "navigation/Occluder.h"
#include "navigation/OccluderGrid.h"

#include <algorithm>

namespace PathLib
{
    namespace
    {
        Vec2 Low(const Vec3& a, const Vec3& b, float radius)
        {
            // A disc passes its centre for both ends, so one pair of helpers boxes discs and swept
            // segments alike; a radius of 0 gives the segment's own box.
            return {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius};
        }
        Vec2 High(const Vec3& a, const Vec3& b, float radius)
        {
            return {std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius};
        }
        bool Masked(const COccluder& occluder, uint32_t mask) { return (occluder.ignoreMask & mask) != 0; }
    }

    template <typename Visit>
    bool COccluderGrid::VisitCells(const Vec2& low, const Vec2& high, Visit&& visit) const
    {
        // Without cells nothing is visited, so the boolean tests answer free even when occluders
        // wait in the list.
        if (!m_built)
            return false;
        // Both ends are clamped to the grid, so a box wholly outside it still visits the edge
        // cells and the index below stays in range.
        const int32_t firstColumn = int32_t(Column(low.x)), lastColumn = int32_t(Column(high.x));
        const int32_t firstRow = int32_t(Row(low.y)), lastRow = int32_t(Row(high.y));
        for (int32_t c = firstColumn; c <= lastColumn; ++c)
        {
            for (int32_t r = firstRow; r <= lastRow; ++r)
            {
                for (const SCellEntry& entry : m_cells[uint32_t(c) + uint32_t(r) * m_columns])
                {
                    // An occluder over several cells is asked in the first
                    // cell it shares with the query only.
                    const int32_t sharedColumn = std::max(firstColumn, entry.firstColumn);
                    const int32_t sharedRow = std::max(firstRow, entry.firstRow);
                    // With the query over columns 3 to 5, an entry starting at column 1 is asked
                    // in column 3 and one starting at column 4 in column 4. No list of visited
                    // occluders is needed, so the walk writes nothing to the grid. The single |
                    // joins two bools and gives the same result as ||.
                    if ((c != sharedColumn) | (r != sharedRow))
                        continue;
                    if (visit(entry.box, *entry.occluder))
                        return true;
                }
            }
        }
        return false;
    }

    bool COccluderGrid::TestPoint(const Vec3& point, uint32_t mask) const
    {
        // A visit answers true for a blocking occluder, and the outer negation turns that into
        // free. The tests run cheapest first: the box copy in the cell, then the mask, which reads
        // the occluder, and last the occluder's own test.
        return !VisitCells({point.x, point.y}, {point.x, point.y}, [&](const AABB& box, COccluder& o) {
            return SOccluderBoxTests::HoldsPoint(box, point) && !Masked(o, mask) && !o.TestPoint(point);
        });
    }

    bool COccluderGrid::TestCircle(const Vec3& point, float radius, uint32_t mask) const
    {
        return !VisitCells(Low(point, point, radius), High(point, point, radius), [&](const AABB& box, COccluder& o) {
            return SOccluderBoxTests::MeetsDisc(box, point, radius) && !Masked(o, mask) &&
                   !o.TestLocation(point, radius);
        });
    }

    bool COccluderGrid::TestSegment(const Vec3& a, const Vec3& b, uint32_t mask) const
    {
        return !VisitCells(Low(a, b, 0.0f), High(a, b, 0.0f), [&](const AABB& box, COccluder& o) {
            return SOccluderBoxTests::MeetsSegment(box, a, b, 0.0f) && !Masked(o, mask) && !o.TestLine(a, b);
        });
    }

    bool COccluderGrid::TestSweptSegment(const Vec3& a, const Vec3& b, float radius, uint32_t mask) const
    {
        // The radius widens the box so that occluders in neighbouring cells are found: if the
        // segment's highest x lies 30 units from the bounds' minimum and the radius is 5, the box
        // reaches 35 and so column 1 as well.
        return !VisitCells(Low(a, b, radius), High(a, b, radius), [&](const AABB& box, COccluder& o) {
            return SOccluderBoxTests::MeetsSegment(box, a, b, radius) && !Masked(o, mask) &&
                   !o.TestLineSwept(a, b, radius);
        });
    }

    float COccluderGrid::FindNearestPoint(const Vec3& point, float radius, Vec3& out, uint32_t mask) const
    {
        float best = FLT_MAX;
        VisitCells(Low(point, point, radius), High(point, point, radius), [&](const AABB& box, COccluder& o) {
            if (SOccluderBoxTests::MeetsDisc(box, point, radius) && !Masked(o, mask))
            {
                // Read only when the distance beats the best so far. An answer of FLT_MAX is not
                // below the starting best, so this local point is then not copied to out.
                Vec3 nearest;
                const float distance = o.GetNearestPoint(point, radius, nearest);
                if (distance < best)
                {
                    best = distance;
                    out = nearest;
                }
            }
            // Keeps the walk going, since an occluder in a later cell may be nearer.
            return false;
        });
        return best;
    }

    float COccluderGrid::FindNearestPointInDirection(const Vec2& direction, const Vec3& point, float radius,
                                                     Vec3& out, uint32_t mask) const
    {
        float best = FLT_MAX;
        VisitCells(Low(point, point, radius), High(point, point, radius), [&](const AABB& box, COccluder& o) {
            // The pre-test still covers the whole disc; the direction counts only in the
            // occluder's own search.
            if (SOccluderBoxTests::MeetsDisc(box, point, radius) && !Masked(o, mask))
            {
                Vec3 nearest;
                const float distance = o.GetNearestPointAhead(direction, point, radius, nearest);
                if (distance < best)
                {
                    best = distance;
                    out = nearest;
                }
            }
            return false;
        });
        return best;
    }

    float COccluderGrid::FindNearestToSegment(const Vec3& a, const Vec3& b, float radius, Vec3& outOnSegment,
                                              Vec3& outOnOccluder, uint32_t mask) const
    {
        float best = FLT_MAX;
        VisitCells(Low(a, b, radius), High(a, b, radius), [&](const AABB& box, COccluder& o) {
            if (SOccluderBoxTests::MeetsSegment(box, a, b, radius) && !Masked(o, mask))
            {
                Vec3 onSegment, onOccluder;
                const float distance = o.GetSegmentDistance(a, b, radius, onSegment, onOccluder);
                if (distance < best)
                {
                    // Both points are replaced together with the distance, so the pair handed out
                    // comes from one occluder.
                    best = distance;
                    outOnSegment = onSegment;
                    outOnOccluder = onOccluder;
                }
            }
            return false;
        });
        return best;
    }

    bool COccluderGrid::FindExitPoint(const Vec3& point, float radius, Vec3& out, uint32_t mask) const
    {
        COccluder* holder = nullptr;
        VisitCells({point.x, point.y}, {point.x, point.y}, [&](const AABB& box, COccluder& o) {
            if (SOccluderBoxTests::HoldsPoint(box, point) && !Masked(o, mask) && !o.TestPoint(point))
                holder = &o;
            // Stops at the first holder; others over the same point are not asked, and the exit
            // search starts only after the walk has ended.
            return holder != nullptr;
        });
        if (holder == nullptr)
            return true;
        return holder->FindFreePosition(m_owner, point, radius, out);
    }
}
