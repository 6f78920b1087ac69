/*
 * Finds which triangles of one mesh chunk touch a decal's box and appends their corners to a list.
 * The box is first carried into the body's frame, and each triangle is then carried into the box's
 * frame, where the box is centred and axis-aligned and half extents are enough to describe it. A
 * separating-axis test decides there, but the corners written out are those in the mesh's own
 * frame.
 */
#include "physics/objects/DecalTriangles.h"

#include "physics/PhysicsContactInfo.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/objects/PhysicsObject.h"
#include "platform/physics/MeshShapes.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace
{
float Component(const kit::Vector4& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Whether the projections of the triangle and of the box on axis are apart.
bool Separated(const kit::Vector4 corners[3], const kit::Vector4& half, const kit::Vector4& axis)
{
    const float p0 = corners[0].Dot3(axis), p1 = corners[1].Dot3(axis), p2 = corners[2].Dot3(axis);
    // The box is centred, so its projection runs from -radius to radius. The axis need not have
    // unit length: both projections scale by the same factor.
    const float radius = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return std::min({p0, p1, p2}) > radius || std::max({p0, p1, p2}) < -radius;
}
} // namespace

bool TriangleOverlapsBox(const kit::Vector4 corners[3], const kit::Vector4& half)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = std::min({Component(corners[0], axis), Component(corners[1], axis), Component(corners[2], axis)});
        const float hi = std::max({Component(corners[0], axis), Component(corners[1], axis), Component(corners[2], axis)});
        const float extent = Component(half, axis);
        // On a box axis the projection is a plain coordinate. With extent 0.55, a triangle
        // spanning 0.6 to 0.9 is rejected, while one starting at exactly 0.55 touches and goes on.
        if (lo > extent || hi < -extent)
            return false;
    }
    const kit::Vector4 edges[3] = {corners[1] - corners[0], corners[2] - corners[1], corners[0] - corners[2]};
    // A triangle with no area gives a zero normal, on which everything projects to 0, so this test
    // then rejects nothing.
    if (Separated(corners, half, edges[0].Cross(edges[1])))
        return false;
    const kit::Vector4 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const kit::Vector4& edge : edges)
        for (const kit::Vector4& boxAxis : boxAxes)
        {
            const kit::Vector4 axis = edge.Cross(boxAxis);
            // An edge parallel to a box axis gives a cross product near zero, which holds no
            // usable direction.
            if (axis.Dot3(axis) > 1e-12f && Separated(corners, half, axis))
                return false;
        }
    return true;
}

bool CollectDecalTriangles(const CPhysicsObject& object, const kit::Transform& boxTransform,
                           const kit::Vector4& boxSize, const CPhysicsContactInfo& hit, TDynArray<Vec3>& out)
{
    const kit::RigidBody* body = object.GetRigidBody();
    const CPhysicsShapeRes* shapes = object.GetShapeRes();
    if (body == nullptr || shapes == nullptr || hit.meshShape == nullptr || hit.shapeChunk < 0 ||
        uint32_t(hit.shapeChunk) >= shapes->GetChunks().Count())
        return true;
    const CPhysicsShapeRes::SChunk& chunk = shapes->GetChunks()[uint32_t(hit.shapeChunk)];
    // The box in the body's frame, where the mesh's triangles are.
    const kit::Transform box = body->GetTransform().Inverse() * boxTransform;
    const kit::Transform toBox = box.Inverse();
    // A box of 1 by 1 by 0.2 gets half extents 0.55, 0.55 and 0.15.
    const kit::Vector4 half(boxSize.x * 0.5f + kDecalBoxRadius, boxSize.y * 0.5f + kDecalBoxRadius,
                            boxSize.z * 0.5f + kDecalBoxRadius);
    const auto& indices = shapes->GetIndices();
    const auto& vertices = shapes->GetVertices();
    for (uint32_t t = 0; t < chunk.triangleCount; ++t)
    {
        const uint32_t first = chunk.indexBase + t * 3;
        // Later triangles lie even further along, so the first one past the end of the indices
        // ends the loop.
        if (first + 2 >= indices.Count())
            break;
        kit::Vector4 local[3];
        kit::Vector4 inBox[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t vertex = chunk.vertexBase + indices[first + uint32_t(k)];
            // Each vertex takes three floats, so vertex 9 needs at least 30. A triangle with a
            // corner outside is dropped whole.
            if ((vertex + 1) * 3 > vertices.Count())
            {
                inside = false;
                break;
            }
            local[k] = kit::Vector4(vertices[vertex * 3], vertices[vertex * 3 + 1], vertices[vertex * 3 + 2]);
            inBox[k] = toBox.TransformPoint(local[k]);
        }
        if (!inside || !TriangleOverlapsBox(inBox, half))
            continue;
        for (const kit::Vector4& corner : local)
            out.PushBack(Vec3(corner.x, corner.y, corner.z));
    }
    return true;
}
