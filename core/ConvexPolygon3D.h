#pragma once

#include "core/Plane.h"
#include "core/Vec3.h"

#include <cstdint>

// A convex polygon of up to 32 corners in order, cut by planes with a tolerance of
// 0.001: decals are built by clipping triangles to their projection volume
// (CFrustum::SetFromMatrixInward planes) this way.
struct ConvexPolygon3D
{
    static constexpr int kMaxPoints = 32;
    // Plane values within this distance of 0 count as on the plane.
    static constexpr float kOnPlaneTolerance = 0.001f;

    // SplitByPlane results.
    enum ESplit : int
    {
        SPLIT_FRONT = 2, // nothing behind: the polygon went to front
        SPLIT_BACK = 3,  // nothing in front (also every point on the plane): it went to back
        SPLIT_BOTH = 4,  // cut in two
    };

    Vec3 points[kMaxPoints];
    // Corners in use; a count above kMaxPoints is read as kMaxPoints.
    int32_t count = 0;

    void SetTriangle(const Vec3& a, const Vec3& b, const Vec3& c);

    // Sorts the polygon to the sides of the plane (front where the plane value is
    // positive); returns an ESplit. Only the output named by the result is written
    // for SPLIT_FRONT and SPLIT_BACK. A polygon of at most 30 points always fits;
    // points beyond the capacity are dropped. front and back must not be this.
    int SplitByPlane(const Plane& plane, ConvexPolygon3D& front, ConvexPolygon3D& back) const;

    // Keeps the front side of each of the six planes in turn; false when the
    // polygon lies wholly behind one of them (out then holds a partial result).
    // out must not be this.
    bool ClipByPlanes(const Plane planes[6], ConvexPolygon3D& out) const;

private:
    void Append(const Vec3& p);
};
