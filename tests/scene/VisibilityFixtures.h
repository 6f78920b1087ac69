#pragma once
// Shared pieces of the visibility tests: a camera like the world's (right
// handed, looking down its local -z, depth 0..1), polygons, and owner
// pointers that the scene never looks into.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "scene/visibility/OccluderPolygon.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

class CEntity;

inline CEntity* TestOwner(uintptr_t n) { return reinterpret_cast<CEntity*>(n * 16); }
inline uintptr_t TestOwnerIndex(const CEntity* owner) { return reinterpret_cast<uintptr_t>(owner) / 16; }

struct STestCamera
{
    Matrix44 viewProjection;
    Matrix44 inverseViewProjection;
    Vec3 eye;
    float nearDistance = 0.1f;
};

// A camera at eye looking horizontally at yaw radians from +y toward +x,
// z up, 90 degrees wide and high.
inline STestCamera MakeTestCamera(const Vec3& eye, float yaw = 0.0f, float nearDistance = 0.1f,
                                  float farDistance = 1000.0f)
{
    const float s = std::sin(yaw), c = std::cos(yaw);
    Matrix44 world;
    world.SetRow(0, Vec3(c, -s, 0.0f));
    world.SetRow(1, Vec3(0.0f, 0.0f, 1.0f));
    world.SetRow(2, Vec3(-s, -c, 0.0f));
    world.SetRow(3, eye);
    const Matrix44 view = MatrixRigidInverse(world);
    const float n = nearDistance, f = farDistance;
    const Matrix44 projection(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, f / (n - f), -1.0f, 0.0f,
                              0.0f, n * f / (n - f), 0.0f);
    STestCamera camera;
    camera.viewProjection = MatrixMultiply(view, projection);
    MatrixInverse(camera.viewProjection, camera.inverseViewProjection);
    camera.eye = eye;
    camera.nearDistance = nearDistance;
    return camera;
}

inline COccluderPolygon MakePolygon(std::initializer_list<Vec3> points)
{
    COccluderPolygon polygon;
    for (const Vec3& p : points)
        polygon.AddVertex(p, false);
    return polygon;
}

// An upright square facing -y (toward a camera on the -y side) at depth y.
inline COccluderPolygon SquareAtY(float y, float x0, float x1, float z0, float z1)
{
    return MakePolygon({Vec3(x0, y, z0), Vec3(x1, y, z0), Vec3(x1, y, z1), Vec3(x0, y, z1)});
}

inline AABB CubeAt(const Vec3& c, float half) { return AABB(c - Vec3(half, half, half), c + Vec3(half, half, half)); }
