#pragma once

// Stateless 3D tests shared by the renderer, triggers, attachments and scripts.
// Box operations are members of AABB; the view volume is CFrustum.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Plane.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

// Whether box a and box b overlap when b is placed in a's space by bToA (affine
// part only) and a in b's space by aToB: some corner of one inside the other
// (bounds inclusive), or some edge of one crossing the other.
bool TransformedBoxesOverlap(const AABB& a, const AABB& b, const Matrix44& bToA, const Matrix44& aToB);

// Distance from p to the upright (+z) cylinder standing on base with its top cap at
// height topZ; 0 inside.
float DistancePointToCylinder(const Vec3& p, const Vec3& base, float topZ, float radius);

// The point of segment start..end nearest to p. A segment shorter than
// kGeomEpsilon gives start.
Vec3 ClosestPointOnSegment(const Vec3& p, const Vec3& start, const Vec3& end);

// Intersection of the whole line origin + t * direction with the plane; negative
// t is accepted. False (outputs untouched) when |normal . direction| <= 1e-6.
bool IntersectRayPlane(const Vec3& origin, const Vec3& direction, const Plane& plane, Vec3& outPoint, float& outT);

// Projected x and y extent, in normalised device coordinates within [-1, 1], of a
// sphere with view-space centre c (the camera looks along -z) and the given
// radius; projScale holds the projection's x and y scale factors. An axis on
// which the camera lies inside the sphere's extent keeps [-1, 1].
void ProjectSphereBounds(const Vec3& c, float radius, const Vec2& projScale, Vec2& outMin, Vec2& outMax);

// Two vectors perpendicular to n and to each other, each of length scale:
// first from n's components (a zero z, then a zero y decide which), second
// along n x first. Each is normalised only when longer than kGeomEpsilon, so
// a zero n gives first (1, 0, 0) and second (1, 0, 0), both times scale.
void GetPerpendicularVectors(const Vec3& n, Vec3& first, Vec3& second, float scale);
