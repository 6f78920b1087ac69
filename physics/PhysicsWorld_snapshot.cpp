// The physics world written as simple XML for developers (the debug
// command p_debug_world_snapshot): every body with its motion, pose,
// filter word and shape, every constraint, and the filter's layer masks.
// The kit-asset issue writes the world in its asset format instead.
#include "physics/PhysicsWorld.h"

#include "filesystem/TextFiles.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <cstdarg>
#include <cstdio>

namespace
{

using Node = CFileDataSimpleXMLNode;

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
String Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
String Text(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Output beyond 255 characters is cut off, still terminated. The callers here format numbers
    // only; body names and layer labels go straight into a String and are not limited by this
    // buffer.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return String(buffer);
}

// Drops w. %g keeps six significant digits, so 123.456789 is written as 123.457 and a pose read
// back from the file is approximate.
String VectorText(const kit::Vector4& v) { return Text("%g %g %g", v.x, v.y, v.z); }

// Builds the node of one shape and calls itself for the children of transforms and lists, so the
// XML nests as the shapes do: a list holding a transform around a box gives three shape nodes
// inside each other. The casts rely on GetType naming the shape's real class.
Node::Handle ShapeNode(const kit::Shape& shape)
{
    Node::Handle node(new Node(String("shape")));
    node->SetAttribute(String("type"), Text("%d", int(shape.GetType())));
    switch (shape.GetType())
    {
    case kit::SHAPE_SPHERE:
        node->SetAttribute(String("radius"), Text("%g", static_cast<const kit::SphereShape&>(shape).GetRadius()));
        break;
    case kit::SHAPE_BOX:
        node->SetAttribute(String("halfExtents"), VectorText(static_cast<const kit::BoxShape&>(shape).GetHalfExtents()));
        break;
    case kit::SHAPE_CAPSULE:
    {
        const auto& capsule = static_cast<const kit::CapsuleShape&>(shape);
        node->SetAttribute(String("a"), VectorText(capsule.GetVertex(0)));
        node->SetAttribute(String("b"), VectorText(capsule.GetVertex(1)));
        node->SetAttribute(String("radius"), Text("%g", capsule.GetRadius()));
        break;
    }
    case kit::SHAPE_CYLINDER:
    {
        const auto& cylinder = static_cast<const kit::CylinderShape&>(shape);
        node->SetAttribute(String("a"), VectorText(cylinder.GetVertex(0)));
        node->SetAttribute(String("b"), VectorText(cylinder.GetVertex(1)));
        node->SetAttribute(String("radius"), Text("%g", cylinder.GetRadius()));
        break;
    }
    case kit::SHAPE_TRANSFORM:
    {
        const auto& transform = static_cast<const kit::TransformShape&>(shape);
        // The translation is the only part of the transform written.
        node->SetAttribute(String("translation"), VectorText(transform.GetTransform().translation));
        node->AddChild(ShapeNode(transform.GetChild()));
        break;
    }
    case kit::SHAPE_LIST:
    {
        const auto& list = static_cast<const kit::ListShape&>(shape);
        for (uint32_t i = 0; i < list.GetChildCount(); ++i)
        {
            Node::Handle child = ShapeNode(list.GetChildShape(i));
            // The word belongs to the list's entry, not to the child shape, so it is added here
            // once ShapeNode has returned.
            child->SetAttribute(String("filterWord"), Text("0x%08X", list.GetChildFilterWord(i)));
            node->AddChild(child);
        }
        break;
    }
    // A type without a case above still gets its node, with the type number alone.
    default:
        break;
    }
    return node;
}

} // namespace

bool CPhysicsWorld::WriteSnapshot(CFileSystem& files, const String& path) const
{
    // Covers m_filter as well, which is used below without a check of its own: Init creates it
    // along with the kit world.
    if (!IsUp())
        return false;
    // Held until the function returns, through the loops and the file write, so everything read by
    // index comes from one state of the world.
    kit::World::ScopedLock lock(*m_kitWorld);
    Node root(String("physicsWorld"));
    // The magnitude only; the direction, -Z, is not in the file.
    root.SetAttribute(String("gravity"), Text("%g", m_gravity));
    // The kit world's own clock, not m_simulatedTime.
    root.SetAttribute(String("time"), Text("%g", m_kitWorld->GetCurrentTime()));
    root.SetAttribute(String("totalSteps"), Text("%u", m_totalSteps));
    // Walks the kit world's bodies, so those still in the pending array are missing until the next
    // FlushDeferred.
    for (uint32_t i = 0; i < m_kitWorld->GetBodyCount(); ++i)
    {
        const kit::RigidBody& body = *m_kitWorld->GetBody(i);
        Node::Handle node(new Node(String("body")));
        node->SetAttribute(String("name"), String(body.GetName().c_str()));
        node->SetAttribute(String("motion"), Text("%d", int(body.GetMotionType())));
        node->SetAttribute(String("quality"), Text("%d", int(body.GetQualityType())));
        node->SetAttribute(String("mass"), Text("%g", body.GetMass()));
        node->SetAttribute(String("position"), VectorText(body.GetPosition()));
        const kit::Quaternion q = body.GetRotation();
        // The order is x, y, z, w, with the real part last.
        node->SetAttribute(String("rotation"), Text("%g %g %g %g", q.x, q.y, q.z, q.w));
        const uint32_t word = body.GetCollisionFilterInfo();
        // Padded to eight hex digits so that words line up: 37 becomes 0x00000025. The layer
        // attribute below is taken from this same word.
        node->SetAttribute(String("filterWord"), Text("0x%08X", word));
        node->SetAttribute(String("layer"), String(GetLayerLabel(int32_t(GetFilterLayer(word)))));
        node->SetAttribute(String("active"), String(body.IsActive() ? "1" : "0"));
        node->AddChild(ShapeNode(body.GetShape()));
        root.AddChild(node);
    }
    for (uint32_t i = 0; i < m_kitWorld->GetConstraintCount(); ++i)
    {
        const kit::Constraint& constraint = *m_kitWorld->GetConstraint(i);
        Node::Handle node(new Node(String("constraint")));
        node->SetAttribute(String("type"), Text("%d", int(constraint.GetType())));
        node->SetAttribute(String("bodyA"), String(constraint.GetBodyA().GetName().c_str()));
        // A missing bodyB attribute means the constraint has no second body; an empty one means
        // that body has an empty name. Bodies are told apart by name alone, so two with the same
        // name look alike here.
        if (constraint.GetBodyB() != nullptr)
            node->SetAttribute(String("bodyB"), String(constraint.GetBodyB()->GetName().c_str()));
        // The state in force now. A wish queued by SetConstraintEnabledDeferred shows only after
        // the flush that applies it.
        node->SetAttribute(String("enabled"), String(constraint.IsEnabled() ? "1" : "0"));
        root.AddChild(node);
    }
    Node::Handle masks(new Node(String("layerMasks")));
    // Each layer gets a row, used by a body or not, so the index and label can be matched with the
    // layers of the bodies above.
    for (uint32_t layer = 0; layer < PHYSICS_LAYER_COUNT; ++layer)
    {
        Node::Handle node(new Node(String("layer")));
        node->SetAttribute(String("index"), Text("%u", layer));
        node->SetAttribute(String("label"), String(GetLayerLabel(int32_t(layer))));
        node->SetAttribute(String("mask"), Text("0x%08X", m_filter->GetLayerMask(layer)));
        masks->AddChild(node);
    }
    root.AddChild(masks);
    // The file is written only now, from the finished tree.
    return SaveSimpleXML(files, path, root);
}
