// Occluders made from the shapes of ".occluder" files: placed by a turn about
// z, or by any rotation.

#include "navigation/ConvexShape.h"
#include "navigation/Occluder.h"

#include <cmath>

namespace PathLib
{
    // Turns the outline about z, then moves it. With yaw a quarter turn (c = 0, s = 1) and
    // position (10, 5), the corner (2, 0) becomes (10, 7). Such a turn leaves heights alone, so
    // the z range is only shifted.
    void CConvexOccluder::SetFromShape(const CConvexShape& shape, const Vec3& position, float yaw)
    {
        const float c = std::cos(yaw), s = std::sin(yaw);
        m_polygon = shape.points;
        box.min.z = shape.box.min.z + position.z;
        box.max.z = shape.box.max.z + position.z;
        for (Vec2& p : m_polygon)
        {
            p = Vec2(p.x * c - p.y * s + position.x, p.x * s + p.y * c + position.y);
            // x and y grow from what the box already holds, while z above is assigned; the
            // creators below call this on a newly made occluder.
            box.min.x = std::fmin(box.min.x, p.x);
            box.min.y = std::fmin(box.min.y, p.y);
            box.max.x = std::fmax(box.max.x, p.x);
            box.max.y = std::fmax(box.max.y, p.y);
        }
    }

    // A tilt can bring the top outline outside the bottom one as seen from above, so both are
    // turned and the footprint is the hull of all their corners.
    bool CConvexOccluder::SetFromShapeRotated(const CConvexShape& shape, const Vec3& position,
                                              const Quaternion& rotation)
    {
        Polygon2D turned;
        turned.Reserve(shape.points.Count() * 2);
        for (const Vec2& p : shape.points)
        {
            for (float z : {shape.box.min.z, shape.box.max.z})
            {
                const Vec3 moved = rotation.Rotate(Vec3(p.x, p.y, z)) + position;
                // The box takes the full 3-D corner, since a tilt changes heights too; only x and
                // y go on to the footprint.
                box.AddPoint(moved);
                turned.PushBack({moved.x, moved.y});
            }
        }
        m_polygon.Clear();
        // A square gives eight points here; without a tilt they fall into four coincident pairs,
        // so the hull has only four distinct corners.
        ComputeConvexHull2D(turned, m_polygon);
        return RemoveDuplicatePoints(m_polygon);
    }

    namespace
    {
        std::unique_ptr<CConvexOccluder> MakeConvex(bool persistent, uint32_t ignoreMask)
        {
            std::unique_ptr<CConvexOccluder> occluder;
            if (persistent)
                occluder = std::make_unique<CPersistantOccluder>();
            else
                occluder = std::make_unique<CDynamicOccluder>();
            occluder->ignoreMask = ignoreMask;
            return occluder;
        }

        // One occluder for a one-shape chain, else a group of one per shape.
        template <typename MakeOne>
        std::unique_ptr<COccluder> MakeForChain(bool persistent, const CConvexShape& chain, uint32_t ignoreMask,
                                                MakeOne&& makeOne)
        {
            // A single shape needs no group, so the caller gets the occluder itself; a chain of
            // three gives a group with three members.
            if (!chain.next)
                return makeOne(chain);
            auto group = std::make_unique<COccludersGroup>(persistent);
            // The mask goes on the group as well as on its members, which get it through makeOne.
            group->ignoreMask = ignoreMask;
            for (const CConvexShape* shape = &chain; shape != nullptr; shape = shape->next.get())
                group->AddOccluder(makeOne(*shape));
            return group;
        }
    }

    std::unique_ptr<CConvexOccluder> CreateConvexOccluder(bool persistent, const CConvexShape& shape,
                                                          const Vec3& position, float yaw, uint32_t ignoreMask)
    {
        std::unique_ptr<CConvexOccluder> occluder = MakeConvex(persistent, ignoreMask);
        occluder->SetFromShape(shape, position, yaw);
        return occluder;
    }

    std::unique_ptr<CConvexOccluder> CreateConvexOccluderRotated(bool persistent, const CConvexShape& shape,
                                                                 const Vec3& position, const Quaternion& rotation,
                                                                 uint32_t ignoreMask)
    {
        std::unique_ptr<CConvexOccluder> occluder = MakeConvex(persistent, ignoreMask);
        occluder->SetFromShapeRotated(shape, position, rotation);
        return occluder;
    }

    std::unique_ptr<COccluder> CreateShapeOccluders(bool persistent, const CConvexShape& chain,
                                                    const Vec3& position, float yaw, uint32_t ignoreMask)
    {
        // The lambda captures by reference, which holds because it is called only before
        // MakeForChain returns.
        return MakeForChain(persistent, chain, ignoreMask, [&](const CConvexShape& shape) {
            return CreateConvexOccluder(persistent, shape, position, yaw, ignoreMask);
        });
    }

    std::unique_ptr<COccluder> CreateShapeOccludersRotated(bool persistent, const CConvexShape& chain,
                                                           const Vec3& position, const Quaternion& rotation,
                                                           uint32_t ignoreMask)
    {
        // All shapes turn about their common origin and move by one position, so their places
        // relative to each other are kept.
        return MakeForChain(persistent, chain, ignoreMask, [&](const CConvexShape& shape) {
            return CreateConvexOccluderRotated(persistent, shape, position, rotation, ignoreMask);
        });
    }
}
