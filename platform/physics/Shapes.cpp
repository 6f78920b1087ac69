/*
 * Builds collision shapes on top of Bullet's. A factory makes a bridge that owns the new back-end
 * shapes, describes them as entries (shape, local frame, list child index) and passes these to
 * Finish, which picks the one top shape that box and inertia queries use. Transform and list
 * shapes flatten their children's entries into one level instead of nesting the children's
 * compounds. They borrow the children's back-end shapes, so they hold references to the children
 * as long as they live. Switching list children on or off rebuilds the compound in place.
 */
#include "platform/physics/Shapes.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/Memory.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btMultiSphereShape.h>

#include <algorithm>
#include <cmath>

namespace kit
{
namespace
{
// Floor for radii, box half extents and axis lengths; zero or negative sizes are raised to it.
constexpr float MinimumSize = 1e-4f;

// Back-end shapes keep a small collision margin; it is part of their size
// where the back-end allows (spheres, capsules), else added around them.
constexpr float Margin = 0.01f;

// Compares exactly: even a tiny offset counts as a transform, so Finish keeps it in a compound
// instead of dropping it.
bool IsIdentity(const btTransform& t)
{
    return t.getOrigin().isZero() && t.getBasis() == btMatrix3x3::getIdentity();
}

// Factories call this before making any back-end shape, so the allocation hooks are requested
// ahead of Bullet's allocations.
ShapeBridge* NewBridge()
{
    EnsureAllocationHooks();
    return new ShapeBridge();
}

// A frame whose z axis runs from a to b, centred between them.
btTransform AxisFrame(const Vector4& a, const Vector4& b, float& halfLength)
{
    btVector3 axis = ToBt(b) - ToBt(a);
    float length = axis.length();
    // Coinciding ends give no direction, so z is used with the minimum length. The negated test
    // also sends a NaN length here, before the division.
    if (!(length > MinimumSize))
    {
        axis = btVector3(0, 0, 1);
        length = MinimumSize;
    }
    else
        axis /= length;
    halfLength = 0.5f * length;
    const btVector3 z(0, 0, 1);
    btQuaternion rotation = btQuaternion::getIdentity();
    // The turn from z to the axis goes about their cross product, which vanishes when they are
    // parallel or opposite and could not be normalized; those cases get the identity or a half
    // turn about x. Example: a = (0,0,0), b = (2,0,0) gives cosine 0, a 90 degree turn about y,
    // halfLength 1 and origin (1,0,0).
    const btScalar cosine = z.dot(axis);
    if (cosine < -0.9999f)
        rotation = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    else if (cosine < 0.9999f)
        rotation = btQuaternion(z.cross(axis).normalized(), btAcos(btClamped(cosine, btScalar(-1), btScalar(1))));
    return btTransform(rotation, (ToBt(a) + ToBt(b)) * 0.5f);
}

} // namespace

// Deletes only what went through Own; shapes borrowed from a child's entries belong to that
// child's bridge.
ShapeBridge::~ShapeBridge()
{
    for (btCollisionShape* shape : m_owned)
        delete shape;
}

void ShapeBridge::Finish(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
    // A lone untransformed shape needs no compound. A list's single child still gets one (its
    // child index is 0 or more), because disabling it means removing it from a compound.
    if (m_entries.size() == 1 && IsIdentity(m_entries[0].transform) && m_entries[0].child < 0)
    {
        m_top = m_entries[0].shape;
        return;
    }
    for (Entry& entry : m_entries)
    {
        // A list may hold the same shape several times. Each repeated entry gets its own one-child
        // wrapper, so a pointer among the compound's children names exactly one entry: A, A, B
        // becomes two wrappers and B itself.
        const size_t uses = std::count_if(m_entries.begin(), m_entries.end(),
                                          [&entry](const Entry& other) { return other.shape == entry.shape; });
        if (uses == 1)
        {
            entry.unique = entry.shape;
            continue;
        }
        auto* alone = new btCompoundShape(false, 1);
        alone->addChildShape(btTransform::getIdentity(), entry.shape);
        entry.unique = Own(alone);
    }
    auto* compound = new btCompoundShape(true, int(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        compound->addChildShape(m_entries[i].transform, m_entries[i].unique);
        m_compoundEntries.push_back(int32_t(i));
    }
    Own(compound);
    m_top = compound;
    m_topIsCompound = true;
}

// Disabled entries are absent from the compound, so its indices shift: with entries 0, 1, 2 and
// entry 1 disabled, top index 1 means entry 2. Answers -1 for a top that is no compound or an
// index out of range.
int32_t ShapeBridge::EntryOfTopIndex(int index) const
{
    if (!m_topIsCompound || index < 0 || size_t(index) >= m_compoundEntries.size())
        return -1;
    return m_compoundEntries[size_t(index)];
}

int32_t ShapeBridge::ChildOfTopIndex(int index) const
{
    const int32_t entry = EntryOfTopIndex(index);
    return entry < 0 ? -1 : m_entries[size_t(entry)].child;
}

// The flags are indexed by list child, and one child may own several entries, which come and go
// together. Entries without a child index, or with one past the end of the flags, stay in. The
// compound object itself is kept, so pointers to the top shape remain valid.
void ShapeBridge::SetEnabledChildren(const std::vector<uint8_t>& enabled)
{
    if (!m_topIsCompound)
        return;
    auto* compound = static_cast<btCompoundShape*>(m_top);
    // Removing from the end keeps the indices of the rest; the compound's
    // revision count tells the collision pairs to rebuild their children.
    for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
        compound->removeChildShapeByIndex(i);
    m_compoundEntries.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const int32_t child = m_entries[i].child;
        if (child >= 0 && size_t(child) < enabled.size() && enabled[size_t(child)] == 0)
            continue;
        compound->addChildShape(m_entries[i].transform, m_entries[i].unique);
        m_compoundEntries.push_back(int32_t(i));
    }
    // Adding children only grows the box; this shrinks it to those that remain.
    compound->recalculateLocalAabb();
}

Shape::Shape(ShapeType type, ShapeBridge* bridge) : m_type(type), m_bridge(bridge) {}

Shape::~Shape() { delete m_bridge; }

Aabb Shape::GetAabb(const Transform& transform) const
{
    btVector3 min, max;
    m_bridge->GetTop()->getAabb(ToBt(transform), min, max);
    return {FromBt(min), FromBt(max)};
}

float Shape::GetBoundingRadius() const
{
    btVector3 min, max;
    m_bridge->GetTop()->getAabb(btTransform::getIdentity(), min, max);
    return std::max(min.length(), max.length());
}

// The result is the diagonal of the tensor, zero for a mass that is not positive. For a compound
// Bullet uses the inertia of its bounding box, so lists and moved shapes get an approximation.
Vector4 Shape::ComputeInertia(float mass) const
{
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f)
        m_bridge->GetTop()->calculateLocalInertia(mass, inertia);
    return FromBt(inertia);
}

SphereShape* SphereShape::Create(float radius)
{
    radius = std::max(radius, MinimumSize);
    ShapeBridge* bridge = NewBridge();
    // The -1 marks an entry that belongs to no list child.
    bridge->Finish({{bridge->Own(new btSphereShape(radius)), btTransform::getIdentity(), -1}});
    return new SphereShape(radius, bridge);
}

BoxShape* BoxShape::Create(const Vector4& halfExtents)
{
    const Vector4 h(std::max(halfExtents.x, MinimumSize), std::max(halfExtents.y, MinimumSize),
                    std::max(halfExtents.z, MinimumSize), 0.0f);
    ShapeBridge* bridge = NewBridge();
    auto* box = new btBoxShape(ToBt(h));
    // Bullet counts a box's margin inside its half extents, so the margin must not exceed the
    // smallest of them: a half extent of 0.004 lowers it from 0.01 to 0.004.
    box->setMargin(std::min({Margin, h.x, h.y, h.z}));
    bridge->Finish({{bridge->Own(box), btTransform::getIdentity(), -1}});
    return new BoxShape(h, bridge);
}

CapsuleShape* CapsuleShape::Create(const Vector4& a, const Vector4& b, float radius)
{
    radius = std::max(radius, MinimumSize);
    // The back-end's own capsule along its axis: its contacts with flat
    // ground are steady, where the hull of two spheres gave one jumping
    // point that set a lying capsule spinning.
    float halfLength = 0.0f;
    const btTransform frame = AxisFrame(a, b, halfLength);
    ShapeBridge* bridge = NewBridge();
    // Bullet's capsule height runs between the cap centres, which are a and b: 2 apart with radius
    // 0.5 makes a capsule 3 long.
    bridge->Finish({{bridge->Own(new btCapsuleShapeZ(radius, 2.0f * halfLength)), frame, -1}});
    return new CapsuleShape(a, b, radius, bridge);
}

CylinderShape* CylinderShape::Create(const Vector4& a, const Vector4& b, float radius)
{
    radius = std::max(radius, MinimumSize);
    float halfLength = 0.0f;
    const btTransform frame = AxisFrame(a, b, halfLength);
    ShapeBridge* bridge = NewBridge();
    // Here the half length reaches the flat ends, so the cylinder stops at a and b. Its margin
    // lies inside too and is limited as for the box.
    auto* cylinder = new btCylinderShapeZ(btVector3(radius, radius, halfLength));
    cylinder->setMargin(std::min({Margin, radius, halfLength}));
    bridge->Finish({{bridge->Own(cylinder), frame, -1}});
    return new CylinderShape(a, b, radius, bridge);
}

ConvexVerticesShape* ConvexVerticesShape::Create(const Vector4* points, uint32_t count)
{
    std::vector<Vector4> vertices(points, points + count);
    // The hull needs at least one point, so empty input becomes a single one.
    if (vertices.empty())
        vertices.push_back(Vector4());
    ShapeBridge* bridge = NewBridge();
    auto* hull = new btConvexHullShape();
    // Passing false puts off the box update, which is then done once after the last point instead
    // of for each.
    for (const Vector4& p : vertices)
        hull->addPoint(ToBt(p), false);
    hull->recalcLocalAabb();
    hull->setMargin(Margin);
    bridge->Finish({{bridge->Own(hull), btTransform::getIdentity(), -1}});
    return new ConvexVerticesShape(std::move(vertices), bridge);
}

// Each sphere is a centre in x, y, z and a radius in w. Bullet treats them as their convex hull,
// so the space between them is solid. The radius floor applies to the back-end only; the stored
// list keeps the given values.
MultiSphereShape* MultiSphereShape::Create(const Vector4* spheres, uint32_t count)
{
    std::vector<Vector4> list(spheres, spheres + count);
    if (list.empty())
        list.push_back(Vector4(0, 0, 0, MinimumSize));
    std::vector<btVector3> centres;
    std::vector<btScalar> radii;
    for (const Vector4& s : list)
    {
        centres.push_back(ToBt(s));
        radii.push_back(std::max(s.w, MinimumSize));
    }
    ShapeBridge* bridge = NewBridge();
    bridge->Finish({{bridge->Own(new btMultiSphereShape(centres.data(), radii.data(), int(list.size()))),
                     btTransform::getIdentity(), -1}});
    return new MultiSphereShape(std::move(list), bridge);
}

TransformShape* TransformShape::Create(const Shape& child, const Transform& transform)
{
    ShapeBridge* bridge = NewBridge();
    const btTransform t = ToBt(transform);
    std::vector<ShapeBridge::Entry> entries;
    // The new transform goes on the left, as it applies after the entry's own: an entry at (1,0,0)
    // moved by (0,2,0) lands at (1,2,0). Child indices are carried over, so a list under a
    // transform still reports its children.
    for (const ShapeBridge::Entry& entry : child.GetBridge().GetEntries())
        entries.push_back({entry.shape, t * entry.transform, entry.child, entry.inner, entry.mesh});
    bridge->Finish(std::move(entries));
    if (child.GetBridge().IsWelded())
        bridge->SetWelded();
    return new TransformShape(child, transform, bridge);
}

TransformShape::TransformShape(const Shape& child, const Transform& transform, ShapeBridge* bridge)
    : Shape(SHAPE_TRANSFORM, bridge), m_child(&child), m_transform(transform)
{
    child.AddReference();
}

// The child may be destroyed here, before the base destructor deletes the bridge, so destroying
// the bridge must not touch borrowed shapes.
TransformShape::~TransformShape() { m_child->RemoveReference(); }

ListShape* ListShape::Create(const Child* children, uint32_t count)
{
    std::vector<Child> list(children, children + count);
    ShapeBridge* bridge = NewBridge();
    std::vector<ShapeBridge::Entry> entries;
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        // The position in this list becomes the child index and the entry's former child index
        // moves to inner. If child 2 is itself a list, its child 1 arrives as child 2, inner 1; a
        // plain shape has inner -1.
        for (const ShapeBridge::Entry& entry : list[i].shape->GetBridge().GetEntries())
            entries.push_back({entry.shape, entry.transform, int32_t(i), entry.child, entry.mesh});
        if (list[i].shape->GetBridge().IsWelded())
            bridge->SetWelded();
    }
    bridge->Finish(std::move(entries));
    return new ListShape(std::move(list), bridge);
}

// The flag count reads m_children, as the parameter has already been moved from, so m_children
// must be declared before m_enabled. Children past MaxEnableBits get no flag and stay enabled.
ListShape::ListShape(std::vector<Child> children, ShapeBridge* bridge)
    : Shape(SHAPE_LIST, bridge), m_children(std::move(children)),
      m_enabled(std::min<size_t>(m_children.size(), MaxEnableBits), 1)
{
    for (const Child& child : m_children)
        child.shape->AddReference();
}

// An unchanged flag returns early and avoids the rebuild. Bodies using the list are not told here;
// RigidBody::RefreshShape does that.
void ListShape::SetChildEnabled(uint32_t index, bool enabled)
{
    if (index >= m_enabled.size() || (m_enabled[index] != 0) == enabled)
        return;
    m_enabled[index] = enabled ? 1 : 0;
    GetBridge().SetEnabledChildren(m_enabled);
}

// An index without a flag reads as enabled, even one past the last child.
bool ListShape::IsChildEnabled(uint32_t index) const { return index >= m_enabled.size() || m_enabled[index] != 0; }

ListShape::~ListShape()
{
    // Mirrors the constructor: a child listed twice holds two references and gives both back.
    for (const Child& child : m_children)
        child.shape->RemoveReference();
}

} // namespace kit
