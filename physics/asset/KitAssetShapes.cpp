/*
 * Turns shape objects of an asset into live kit shapes and writes live shapes back as objects with
 * the same fields. The table's Build walks the objects in order and BuildOne recurses into
 * transform and list children, using m_state to share finished shapes and to detect cycles. The
 * writer's Add runs the other way: it appends children before the shape that holds them and keeps
 * each shape's index in m_written. Both sides must agree on field names, float counts and float
 * order, so a change to one switch needs its counterpart in the other.
 */
#include "physics/asset/KitAssetShapes.h"

#include "physics/asset/KitAssetFields.h"

namespace
{
using kitfield::Find;
using kitfield::FindFloat;
using kitfield::FindFloats;

// Deeper nesting than this is refused: no asset needs it, and the build
// recurses.
constexpr uint32_t kMaxShapeDepth = 64;

// Reads v[i] to v[i + 2] without a range check, so callers first have FindFloats accept the
// field's float count.
kit::Vector4 At(const std::vector<float>& v, size_t i)
{
    return {v[i], v[i + 1], v[i + 2]};
}

// Capsules and cylinders: two end points and a radius.
template <typename TSwept>
void WriteEnds(const TSwept& shape, SKitObject& object)
{
    // End point 0 fills floats 0 to 2 and end point 1 floats 3 to 5, the offsets BuildOne passes
    // to At.
    std::vector<float> values;
    kitfield::PushVector(values, shape.GetVertex(0));
    kitfield::PushVector(values, shape.GetVertex(1));
    object.fields.push_back(kitfield::Floats("vertices", values));
    object.fields.push_back(kitfield::Scalar("radius", EKitFieldKind::Float, 0, shape.GetRadius()));
}
} // namespace

void CKitShapeTable::Clear()
{
    // Null entries belong to objects that are not shapes, or to shapes not yet built when a build
    // failed.
    for (const kit::Shape* shape : m_shapes)
        if (shape)
            shape->RemoveReference();
    m_shapes.clear();
    m_state.clear();
}

bool CKitShapeTable::Build(const SKitAsset& asset, std::string& reason)
{
    // Drops the references of an earlier Build before the slots are overwritten, so a table can be
    // built again.
    Clear();
    m_shapes.assign(asset.objects.size(), nullptr);
    m_state.assign(asset.objects.size(), 0);
    for (size_t i = 0; i < asset.objects.size(); ++i)
    {
        // A shape already built as the child of an earlier object returns at once. Depth restarts
        // at 0 for each object, so it counts the recursion from here and not the nesting of the
        // whole asset.
        if (asset.objects[i].type == uint32_t(EKitAssetType::Shape) && !BuildOne(asset, int32_t(i), 0, reason))
        {
            // A failure partway has left finished shapes in the table and states at 1. Clearing
            // releases the former and forgets the latter.
            Clear();
            return false;
        }
    }
    return true;
}

// Builds the shape of one object after its children and stores it under its index. On false,
// reason is set and the object's state may still be 1, which Build clears up.
bool CKitShapeTable::BuildOne(const SKitAsset& asset, int32_t index, uint32_t depth, std::string& reason)
{
    const SKitObject& object = asset.objects[size_t(index)];
    const std::string where = "shape " + std::to_string(index) + " (\"" + object.name + "\")";
    if (object.type != uint32_t(EKitAssetType::Shape))
        return reason = "object " + std::to_string(index) + " (\"" + object.name + "\") is not a shape", false;
    // Tested before the depth, so a finished shape is accepted however deep the reference to it
    // lies.
    if (m_state[size_t(index)] == 2)
        return true;
    // State 1 means the object is on the current recursion path: if list 3 holds transform 5 and
    // that holds list 3, the second visit to 3 ends here. Depth 64 still passes and 65 is refused.
    if (m_state[size_t(index)] == 1 || depth > kMaxShapeDepth)
        return reason = where + ": its children lead back to it or nest too deep", false;
    // Must be set before any child is visited, or a cycle would recurse until the depth limit
    // instead of being found on its first return.
    m_state[size_t(index)] = 1;

    auto bad = [&](const char* what) {
        reason = where + ": " + what;
        return false;
    };
    const SKitField* type = Find(object, "type", EKitFieldKind::Int);
    if (!type)
        return bad("no type");
    float radius = 0.0f;
    const kit::Shape* shape = nullptr;
    switch (type->intValue)
    {
    case kit::SHAPE_SPHERE:
        if (!FindFloat(object, "radius", radius))
            return bad("no radius");
        shape = kit::SphereShape::Create(radius);
        break;
    case kit::SHAPE_BOX: {
        const std::vector<float>* half = FindFloats(object, "halfExtents", 3, true);
        if (!half)
            return bad("no half extents");
        shape = kit::BoxShape::Create(At(*half, 0));
        break;
    }
    case kit::SHAPE_CAPSULE:
    case kit::SHAPE_CYLINDER: {
        const std::vector<float>* ends = FindFloats(object, "vertices", 6, true);
        if (!ends || !FindFloat(object, "radius", radius))
            return bad("no end points or radius");
        // The cast gives both branches of the conditional a common pointer type, as the two Create
        // calls return unrelated shape classes.
        shape = type->intValue == kit::SHAPE_CAPSULE
                    ? static_cast<const kit::Shape*>(kit::CapsuleShape::Create(At(*ends, 0), At(*ends, 3), radius))
                    : kit::CylinderShape::Create(At(*ends, 0), At(*ends, 3), radius);
        break;
    }
    case kit::SHAPE_CONVEX_VERTICES: {
        const std::vector<float>* points = FindFloats(object, "vertices", 3, false);
        if (!points)
            return bad("no vertices");
        std::vector<kit::Vector4> vertices;
        for (size_t i = 0; i < points->size(); i += 3)
            vertices.push_back(At(*points, i));
        shape = kit::ConvexVerticesShape::Create(vertices.data(), uint32_t(vertices.size()));
        break;
    }
    case kit::SHAPE_MULTI_SPHERE: {
        const std::vector<float>* values = FindFloats(object, "spheres", 4, false);
        if (!values)
            return bad("no spheres");
        std::vector<kit::Vector4> spheres;
        // The fourth float is the sphere's radius, carried in the vector's fourth component.
        for (size_t i = 0; i < values->size(); i += 4)
            spheres.push_back({(*values)[i], (*values)[i + 1], (*values)[i + 2], (*values)[i + 3]});
        shape = kit::MultiSphereShape::Create(spheres.data(), uint32_t(spheres.size()));
        break;
    }
    case kit::SHAPE_TRANSFORM: {
        const SKitField* child = Find(object, "child", EKitFieldKind::Ref);
        const std::vector<float>* values = FindFloats(object, "transform", 12, true);
        if (!child || child->intValue < 0 || !values)
            return bad("no child or transform");
        // The child's slot in m_shapes is read below, so the child has to be finished first.
        if (!BuildOne(asset, child->intValue, depth + 1, reason))
            return false;
        kit::Transform transform;
        // Column c starts at float 3 * c: 0, 3 and 6. The translation follows at 9.
        for (int c = 0; c < 3; ++c)
            transform.rotation.columns[c] = At(*values, size_t(3 * c));
        transform.translation = At(*values, 9);
        shape = kit::TransformShape::Create(*m_shapes[size_t(child->intValue)], transform);
        break;
    }
    case kit::SHAPE_LIST: {
        const SKitField* children = Find(object, "children", EKitFieldKind::Refs);
        const SKitField* words = Find(object, "filterWords", EKitFieldKind::Ints);
        // The loop reads both arrays with one index, so their lengths must be equal.
        if (!children || children->ints.empty() || !words || words->ints.size() != children->ints.size())
            return bad("no children or not one filter word per child");
        std::vector<kit::ListShape::Child> list;
        for (size_t i = 0; i < children->ints.size(); ++i)
        {
            // A child listed twice is built once; the second call finds state 2 and the same shape
            // is entered again with its own filter word.
            if (!BuildOne(asset, children->ints[i], depth + 1, reason))
                return false;
            list.push_back({m_shapes[size_t(children->ints[i])], uint32_t(words->ints[i])});
        }
        shape = kit::ListShape::Create(list.data(), uint32_t(list.size()));
        break;
    }
    default:
        // The temporary string lives until the end of this statement, and bad copies the text into
        // reason before that.
        return bad(("type " + std::to_string(type->intValue) + " unknown").c_str());
    }
    m_shapes[size_t(index)] = shape;
    m_state[size_t(index)] = 2;
    return true;
}

// Children get lower indices than their holder: a list of a sphere and a box, added to an empty
// asset, gives sphere 0, box 1 and list 2.
int32_t CKitShapeWriter::Add(const kit::Shape& shape, const std::string& name)
{
    // Shapes are recognised by address, so they must stay alive while the writer is in use. A
    // repeated shape keeps the name of its first Add.
    if (auto it = m_written.find(&shape); it != m_written.end())
        return it->second;
    // Filled as a local object because Add calls for children grow asset.objects, which may move
    // its elements.
    SKitObject object;
    object.type = uint32_t(EKitAssetType::Shape);
    object.name = name;
    object.fields.push_back(kitfield::Scalar("type", EKitFieldKind::Int, shape.GetType()));
    std::vector<float> values;
    switch (shape.GetType())
    {
    case kit::SHAPE_SPHERE:
        object.fields.push_back(
            kitfield::Scalar("radius", EKitFieldKind::Float, 0, static_cast<const kit::SphereShape&>(shape).GetRadius()));
        break;
    case kit::SHAPE_BOX:
        kitfield::PushVector(values, static_cast<const kit::BoxShape&>(shape).GetHalfExtents());
        object.fields.push_back(kitfield::Floats("halfExtents", values));
        break;
    case kit::SHAPE_CAPSULE:
        WriteEnds(static_cast<const kit::CapsuleShape&>(shape), object);
        break;
    case kit::SHAPE_CYLINDER:
        WriteEnds(static_cast<const kit::CylinderShape&>(shape), object);
        break;
    case kit::SHAPE_CONVEX_VERTICES:
        for (const kit::Vector4& v : static_cast<const kit::ConvexVerticesShape&>(shape).GetVertices())
            kitfield::PushVector(values, v);
        object.fields.push_back(kitfield::Floats("vertices", values));
        break;
    case kit::SHAPE_MULTI_SPHERE:
        for (const kit::Vector4& v : static_cast<const kit::MultiSphereShape&>(shape).GetSpheres())
            kitfield::PushVector(values, v, true);
        object.fields.push_back(kitfield::Floats("spheres", values));
        break;
    case kit::SHAPE_TRANSFORM: {
        const auto& placed = static_cast<const kit::TransformShape&>(shape);
        const int32_t child = Add(placed.GetChild());
        for (const kit::Vector4& column : placed.GetTransform().rotation.columns)
            kitfield::PushVector(values, column);
        kitfield::PushVector(values, placed.GetTransform().translation);
        object.fields.push_back(kitfield::Scalar("child", EKitFieldKind::Ref, child));
        object.fields.push_back(kitfield::Floats("transform", values));
        break;
    }
    case kit::SHAPE_LIST: {
        const auto& list = static_cast<const kit::ListShape&>(shape);
        SKitField children = kitfield::Scalar("children", EKitFieldKind::Refs, 0);
        SKitField words = kitfield::Scalar("filterWords", EKitFieldKind::Ints, 0);
        for (uint32_t i = 0; i < list.GetChildCount(); ++i)
        {
            children.ints.push_back(Add(list.GetChildShape(i)));
            // The word is stored as a signed value and BuildOne converts it back: 0xFFFFFFFF is
            // written as -1 and read as 0xFFFFFFFF.
            words.ints.push_back(int32_t(list.GetChildFilterWord(i)));
        }
        object.fields.push_back(children);
        object.fields.push_back(words);
        break;
    }
    default:
        // Mesh shapes are not written: they come with their own data, and
        // a reader of such an object names its type as one it cannot build.
        break;
    }
    m_asset.objects.push_back(std::move(object));
    const int32_t index = int32_t(m_asset.objects.size() - 1);
    m_written.emplace(&shape, index);
    return index;
}
