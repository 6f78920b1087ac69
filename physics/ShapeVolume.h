#pragma once
// Volumes of kit shapes, whole and under a water plane. The submerged part is
// estimated on a small closed proxy mesh standing in for the shape (a box
// for boxes, cylinders, capsules and convex hulls, a faceted ball for
// spheres), centred on the body's centre of mass and clipped against the
// plane; cylinders and capsules scale their box's result by a fixed factor.
// Shapes other than sphere, cylinder, box, capsule, convex vertices, list and
// transform have no volume and never float.
//
// Threads: any; the proxy mesh passed in is the caller's scratch storage,
// reused from call to call, so one mesh serves one thread at a time.

#include "platform/physics/Math.h"
#include "platform/physics/Shapes.h"

#include <cstdint>
#include <vector>

// A closed triangle mesh: triangles wind counter-clockwise seen from outside.
struct SProxyGeometry
{
    struct STriangle
    {
        int32_t a, b, c;
        int32_t material; // always -1 here
    };
    std::vector<kit::Vector4> vertices;
    std::vector<STriangle> triangles;
};

struct SSubmergedVolume
{
    float volume = 0.0f;
    kit::Vector4 centroid; // world space; (0, 0, 0) when nothing is under water
};

// Volumes at or below this count as not submerged.
inline constexpr float kMinSubmergedVolume = 1e-4f;

// The shape's full volume: a ball's for spheres, a box's for boxes, the
// shape's own bounding box for convex hulls, that box times pi/4 for
// cylinders and 5pi/24 for capsules, the sum of the children for lists, the
// child's for transforms, 0 for every other type.
float ComputeShapeVolume(const kit::Shape& shape);
// Half extents of the shape's own box under the identity transform, with no
// tolerance: capsules, cylinders and convex hulls from their records (the
// back-end's boxes carry its collision margin), other shapes from the
// back-end's box.
kit::Vector4 ComputeShapeHalfExtents(const kit::Shape& shape);

// The part of shape (on a body at transform, centre of mass centre in the
// body's frame) under the world plane n.xyz . p + n.w = 0, the water being on
// the negative side. A list gives the sum of its children and the
// volume-weighted mean of their centroids. scratch holds the proxy mesh.
SSubmergedVolume ComputeSubmergedVolume(const kit::Shape& shape, const kit::Transform& transform,
                                        const kit::Vector4& centre, const kit::Vector4& plane,
                                        SProxyGeometry& scratch);

// The proxy meshes, replacing what geometry held: a box of half extents half
// about centre (8 vertices, 12 triangles); a ball of radius about centre
// (30 vertices, 32 triangles, every vertex on the sphere).
void BuildBoxGeometry(const kit::Vector4& centre, const kit::Vector4& half, SProxyGeometry& geometry);
void BuildSphereGeometry(const kit::Vector4& centre, float radius, SProxyGeometry& geometry);

// The volume of the closed mesh (placed by transform) under the world plane
// and the world centroid of that part. Triangle indices must lie below the
// vertex count.
SSubmergedVolume ClipGeometryVolume(const SProxyGeometry& geometry, const kit::Transform& transform,
                                    const kit::Vector4& plane);
