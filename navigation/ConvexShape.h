#pragma once

// PathLib::CConvexShape: one convex outline of an occluder model, a 2-D
// polygon with a 3-D box, and the ".occluder" file that stores a chain of
// them (ConvexShape_file.cpp holds the layout). Occluders copy a shape's
// points when they are made from it (Occluder_shape.cpp), so a chain may be
// freed while occluders made from it live on.
//
// Threads: a chain is used by one thread at a time; the reader and writer
// touch only the file system they are given.

#include "core/AABB.h"
#include "core/Geometry2D.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstdint>
#include <memory>

class CFileSystem;

namespace PathLib
{
    class CConvexShape
    {
    public:
        // Distance in x and in y within which two points count as one.
        static constexpr float kDuplicateTolerance = 0.001f;

        CConvexShape() = default;
        // Frees the rest of the chain after this shape too (a loop, not a
        // recursion, so a long chain cannot exhaust the stack).
        ~CConvexShape();
        CConvexShape(const CConvexShape&) = delete;
        CConvexShape& operator=(const CConvexShape&) = delete;

        // A new shape whose polygon is the convex hull of the points' x and
        // y and whose box is their 3-D extent. count 0 gives an empty shape.
        static std::unique_ptr<CConvexShape> FromPoints(const Vec3* points, uint32_t count);
        // The points become a copy of the given ones (as they come); box z
        // becomes bottom to top; box x and y grow to take in every point
        // without being cleared first.
        void SetPoints(const Vec2* points, uint32_t count, float bottom, float top);

        // Drops every point within kDuplicateTolerance (x and y) of the one
        // before it, then the last point when it repeats the first. True when
        // nothing was removed. A polygon of one point loses it.
        bool RemoveDuplicatePoints();
        // Puts the points of any simple polygon in counter-clockwise order
        // (by a ray from the closing edge's midpoint): true when the order was
        // kept, false when it was reversed.
        bool EnsureCounterClockwise();

        // Shapes in the chain from this one on.
        uint32_t CountChain() const;

        Polygon2D points;
        // Min and max of the points in x and y; z is the height range.
        AABB box = AABB::Empty();
        // Free for the shape library; not stored.
        uint8_t cacheFlag = 0;
        // The next shape of the chain (owned), null at the end.
        std::unique_ptr<CConvexShape> next;
    };

    // CConvexShape::RemoveDuplicatePoints on any point list.
    bool RemoveDuplicatePoints(Polygon2D& points);

    // The outline setter of shapes and occluders: box z becomes bottom to
    // top, the polygon a copy of the points as they come, and box x and y
    // grow to take in every point (they are not cleared first).
    void SetOutline(Polygon2D& polygon, AABB& box, const Vec2* points, uint32_t count, float bottom, float top);

    // Reads "<baseName>.occluder" through the file system (whole file
    // preloaded) and returns its chain, each shape's duplicate points
    // removed and its points counter-clockwise. A missing file gives null
    // silently. A kind other than 1 or 2, a shape count of 0, a file that
    // ends inside a record, or a shape left with fewer than 3 points by the
    // duplicate removal gives null, and the file is named once through the
    // core message sink. Bytes after the last shape are not read.
    std::unique_ptr<CConvexShape> ReadOccluderShapes(CFileSystem& fileSystem, const char* baseName);
    // Writes the chain from first on under exactly that name (kind 1 for one
    // shape, else kind 2 with the count). False when the file cannot be
    // opened, when a write falls short, or when the chain has more than
    // 65535 shapes or a shape more than 65535 points (the file's counts are
    // 16-bit); a false result may leave a partial file behind.
    bool WriteOccluderShapes(CFileSystem& fileSystem, const CConvexShape& first, const char* fileName);
}
