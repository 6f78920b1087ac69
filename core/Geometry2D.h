#pragma once

// Stateless functions on points, segments and polygons in the plane, for triggers,
// trigger zones and the path finder. A polygon is its points in order, the last
// joined back to the first; the first point is never repeated at the end. Left,
// clockwise and counter-clockwise are meant with y growing upwards.
// isLeft(a, b, p) = Cross(b - a, p - a) is positive when p lies left of a->b.
// The tolerance where one is used is kGeomEpsilon (1e-7).

#include "core/DynArray.h"
#include "core/Vec2.h"

#include <cstdint>

// Growable point array used for polygons and hulls (memory tag "?TDynArray").
using Polygon2D = TDynArray<Vec2>;

// The point of the segment nearest to p; a segment of zero length gives start.
Vec2 ClosestPointOnSegment2D(const Vec2& p, const Vec2& start, const Vec2& end);
// Whether p lies within radius of the segment (distance <= radius).
bool IsPointNearSegment2D(const Vec2& p, float radius, const Vec2& start, const Vec2& end);
float DistancePointToSegment2D(const Vec2& p, const Vec2& start, const Vec2& end);

// Whether segments p1-p2 and p3-p4 share a point, touching ends included.
// Parallel and collinear segments never intersect, even when they overlap.
bool SegmentsIntersect2D(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4);
// The same test; on success outT is the parameter along p1-p2 (0 at p1, 1 at p2).
bool SegmentIntersection2D(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, float& outT);

// Distance between segments p0-p1 and q0-q1.
float SegmentSegmentDistance2D(const Vec2& p0, const Vec2& p1, const Vec2& q0, const Vec2& q1);
// The closest pair of points of the two segments.
void SegmentSegmentClosestPoints2D(const Vec2& p0, const Vec2& p1, const Vec2& q0, const Vec2& q1, Vec2& outOnP,
                                   Vec2& outOnQ);

// Slab test of the segment against the box along its unit direction; a segment
// of zero length is tested as its start point.
bool SegmentIntersectsBox2D(const Vec2& boxMin, const Vec2& boxMax, const Vec2& start, const Vec2& end);
// Separating-axis test of the segment against the rectangle.
bool SegmentIntersectsRect2D(const Vec2& start, const Vec2& end, const Vec2& rectMin, const Vec2& rectMax);

// Inside or on the triangle in either winding, except on edge a-b of a clockwise
// triangle (a zero first cross product selects the counter-clockwise rule).
bool IsPointInTriangle2D(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c);
// Crossing-number test; an empty polygon contains nothing.
bool IsPointInPolygon2D(const Vec2& p, const Vec2* polygon, uint32_t count);
// Separating-axis test over the edge normals of both convex polygons; touching
// polygons overlap, and an empty polygon contributes no axes.
bool ConvexPolygonsOverlap2D(const Vec2* a, uint32_t countA, const Vec2* b, uint32_t countB);

// Replaces out with the part of the subject inside the convex clip polygon, which
// may be given clockwise or counter-clockwise (its orientation is read from its
// first three points). Points on a clip edge count as outside. A clip polygon of
// fewer than 3 points leaves out untouched.
void ClipPolygonByConvex2D(const Vec2* clip, uint32_t clipCount, const Vec2* subject, uint32_t subjectCount,
                           Polygon2D& out);

// Sorts points ascending by x then y and removes exact duplicates in place, then
// replaces hull with the convex hull: counter-clockwise from the lowest-x (then
// lowest-y) point, collinear points left out. All points on one vertical line give
// their lowest and highest point (one point when they coincide). An empty set
// gives an empty hull.
void ComputeConvexHull2D(Polygon2D& points, Polygon2D& hull);
