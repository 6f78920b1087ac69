#pragma once
// The kit's shapes. Each is a reference-counted, immutable object made by
// its Create function (one reference, the caller's) and shared by every body
// or list that holds it (one reference each). Type numbers are the kit's.
//
// Shapes are defined in the body's frame, which is also its centre of mass
// (the back-end has no centre offset). Capsules and cylinders are given by
// their two end points; a transform shape places one child in the parent
// frame; a list shape holds children that keep a filter word each (used by
// the collision filter's ray tests and its word operations).
//
// Threads: creation from any thread; a shape is read-only afterwards.

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <cstdint>
#include <vector>

namespace kit
{

class ShapeBridge;

enum ShapeType : int32_t
{
    SHAPE_SPHERE = 0,
    SHAPE_CYLINDER = 1,
    SHAPE_BOX = 3,
    SHAPE_CAPSULE = 4,
    SHAPE_CONVEX_VERTICES = 5,
    SHAPE_LIST = 8,
    SHAPE_TRANSFORM = 14,
    // Ours: no number of the kit's is known for it.
    SHAPE_MULTI_SPHERE = 0x100,
    // Ours: the triangle mesh's tree shape (MeshShapes.h).
    SHAPE_MOPP = 0x101,
};

class Shape : public ReferencedObject
{
public:
    ShapeType GetType() const { return m_type; }
    // The shape's box under a body transform.
    Aabb GetAabb(const Transform& transform) const;
    // Radius of the smallest sphere about the body origin holding the shape.
    float GetBoundingRadius() const;
    // The inertia tensor's diagonal for a mass (the back-end's estimate).
    Vector4 ComputeInertia(float mass) const;

    ShapeBridge& GetBridge() const { return *m_bridge; }

protected:
    Shape(ShapeType type, ShapeBridge* bridge);
    ~Shape() override;

private:
    ShapeType m_type;
    ShapeBridge* m_bridge;
};

class SphereShape final : public Shape
{
public:
    // radius is clamped to at least 1e-4.
    static SphereShape* Create(float radius);
    float GetRadius() const { return m_radius; }

private:
    SphereShape(float radius, ShapeBridge* bridge) : Shape(SHAPE_SPHERE, bridge), m_radius(radius) {}
    float m_radius;
};

class BoxShape final : public Shape
{
public:
    // Half extents along the body axes, each clamped to at least 1e-4.
    static BoxShape* Create(const Vector4& halfExtents);
    const Vector4& GetHalfExtents() const { return m_halfExtents; }

private:
    BoxShape(const Vector4& halfExtents, ShapeBridge* bridge) : Shape(SHAPE_BOX, bridge), m_halfExtents(halfExtents) {}
    Vector4 m_halfExtents;
};

class CapsuleShape final : public Shape
{
public:
    // The segment a-b swept by radius (clamped to at least 1e-4).
    static CapsuleShape* Create(const Vector4& a, const Vector4& b, float radius);
    const Vector4& GetVertex(int i) const { return m_vertices[i & 1]; }
    float GetRadius() const { return m_radius; }

private:
    CapsuleShape(const Vector4& a, const Vector4& b, float radius, ShapeBridge* bridge)
        : Shape(SHAPE_CAPSULE, bridge), m_vertices{a, b}, m_radius(radius)
    {
    }
    Vector4 m_vertices[2];
    float m_radius;
};

class CylinderShape final : public Shape
{
public:
    // The disc of radius at a, swept to b; a and b must differ (a zero
    // length becomes 1e-4 along z).
    static CylinderShape* Create(const Vector4& a, const Vector4& b, float radius);
    const Vector4& GetVertex(int i) const { return m_vertices[i & 1]; }
    float GetRadius() const { return m_radius; }

private:
    CylinderShape(const Vector4& a, const Vector4& b, float radius, ShapeBridge* bridge)
        : Shape(SHAPE_CYLINDER, bridge), m_vertices{a, b}, m_radius(radius)
    {
    }
    Vector4 m_vertices[2];
    float m_radius;
};

class ConvexVerticesShape final : public Shape
{
public:
    // The convex hull of the points (at least one).
    static ConvexVerticesShape* Create(const Vector4* points, uint32_t count);
    const std::vector<Vector4>& GetVertices() const { return m_vertices; }

private:
    ConvexVerticesShape(std::vector<Vector4> vertices, ShapeBridge* bridge)
        : Shape(SHAPE_CONVEX_VERTICES, bridge), m_vertices(std::move(vertices))
    {
    }
    std::vector<Vector4> m_vertices;
};

class MultiSphereShape final : public Shape
{
public:
    // The convex hull of the spheres (centre xyz, radius in w); at least one.
    static MultiSphereShape* Create(const Vector4* spheres, uint32_t count);
    const std::vector<Vector4>& GetSpheres() const { return m_spheres; }

private:
    MultiSphereShape(std::vector<Vector4> spheres, ShapeBridge* bridge)
        : Shape(SHAPE_MULTI_SPHERE, bridge), m_spheres(std::move(spheres))
    {
    }
    std::vector<Vector4> m_spheres;
};

class TransformShape final : public Shape
{
public:
    // Holds one reference to child.
    static TransformShape* Create(const Shape& child, const Transform& transform);
    const Shape& GetChild() const { return *m_child; }
    const Transform& GetTransform() const { return m_transform; }

private:
    TransformShape(const Shape& child, const Transform& transform, ShapeBridge* bridge);
    ~TransformShape() override;
    const Shape* m_child;
    Transform m_transform;
};

class ListShape final : public Shape
{
public:
    struct Child
    {
        const Shape* shape;
        uint32_t filterWord;
    };
    // Holds one reference to each child shape; at least one child.
    static ListShape* Create(const Child* children, uint32_t count);
    uint32_t GetChildCount() const { return uint32_t(m_children.size()); }
    const Shape& GetChildShape(uint32_t index) const { return *m_children[index].shape; }
    uint32_t GetChildFilterWord(uint32_t index) const { return m_children[index].filterWord; }
    // The mutable parts of a list: its children's words and enable bits
    // (main thread, outside steps and queries; the body owning the list
    // re-filters, or refreshes its shape after enable bits change).
    void SetChildFilterWord(uint32_t index, uint32_t word) { m_children[index].filterWord = word; }
    // Enable bits exist for the first MaxEnableBits children; the rest are
    // always enabled and ignore the setter. A disabled child takes no part
    // in collisions or queries.
    static constexpr uint32_t MaxEnableBits = 256;
    void SetChildEnabled(uint32_t index, bool enabled);
    bool IsChildEnabled(uint32_t index) const;

private:
    ListShape(std::vector<Child> children, ShapeBridge* bridge);
    ~ListShape() override;
    std::vector<Child> m_children;
    std::vector<uint8_t> m_enabled;
};

} // namespace kit
