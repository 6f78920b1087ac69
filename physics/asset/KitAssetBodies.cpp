/*
 * Turns rigid bodies into asset objects and back. Two tables tie field names to members of the
 * body description, and both directions walk them, so the names written and read cannot drift
 * apart. Writing first hands the shape to the shape writer and stores the index it returns;
 * decoding looks that index up in a shape table that must already be filled. Decoding takes the
 * rigid body objects in asset order and gives up, with an empty list, at the first bad one.
 */
#include "physics/asset/KitAssetBodies.h"

#include "physics/asset/KitAssetFields.h"

#include <cmath>

namespace
{
// The Float fields, with where each lives in a body description.
struct SFloatField
{
    // A row added to the table is written and also required on reading, so assets written before
    // it would be refused.
    const char* name;
    float kit::BodyDesc::*member;
};
constexpr SFloatField kFloatFields[] = {
    {"mass", &kit::BodyDesc::mass},
    {"friction", &kit::BodyDesc::friction},
    {"restitution", &kit::BodyDesc::restitution},
    {"linearDamping", &kit::BodyDesc::linearDamping},
    {"angularDamping", &kit::BodyDesc::angularDamping},
    {"gravityFactor", &kit::BodyDesc::gravityFactor},
    {"maxLinearVelocity", &kit::BodyDesc::maxLinearVelocity},
    {"maxAngularVelocity", &kit::BodyDesc::maxAngularVelocity},
    {"allowedPenetrationDepth", &kit::BodyDesc::allowedPenetrationDepth},
};

// The same pairing for vectors, of which three floats are read back.
struct SVectorField
{
    const char* name;
    kit::Vector4 kit::BodyDesc::*member;
};
constexpr SVectorField kVectorFields[] = {
    {"position", &kit::BodyDesc::position},
    {"linearVelocity", &kit::BodyDesc::linearVelocity},
    {"angularVelocity", &kit::BodyDesc::angularVelocity},
};

// A rotation further from unit length than this is refused.
constexpr float kUnitTolerance = 1e-3f;

// The index must be that of an object in the asset. On failure the record stays partly filled, and
// the caller discards it.
bool DecodeOne(const SKitAsset& asset, const CKitShapeTable& shapes, int32_t index, SKitBodyRecord& record,
               std::string& reason)
{
    const SKitObject& object = asset.objects[size_t(index)];
    auto bad = [&](const std::string& what) {
        reason = "body " + std::to_string(index) + " (\"" + object.name + "\"): " + what;
        return false;
    };
    kit::BodyDesc& desc = record.desc;
    record.object = index;
    desc.name = object.name;

    const SKitField* shape = kitfield::Find(object, "shape", EKitFieldKind::Ref);
    if (!shape)
        return bad("no shape");
    // The table gives null for an index that is not a shape, which ends the decoding of this body.
    desc.shape = shapes.Get(shape->intValue);
    if (!desc.shape)
        return bad("its shape reference is not a shape");

    for (const SVectorField& field : kVectorFields)
    {
        const std::vector<float>* v = kitfield::FindFloats(object, field.name, 3, true);
        if (!v)
            return bad(std::string("no ") + field.name);
        desc.*field.member = {(*v)[0], (*v)[1], (*v)[2]};
    }
    const std::vector<float>* q = kitfield::FindFloats(object, "rotation", 4, true);
    if (!q)
        return bad("no rotation");
    desc.rotation = {(*q)[0], (*q)[1], (*q)[2], (*q)[3]};
    // A rotation of length 1.0005 passes and is kept as it is, not normalized; one of length 1.002
    // is refused.
    const float length = std::sqrt((*q)[0] * (*q)[0] + (*q)[1] * (*q)[1] + (*q)[2] * (*q)[2] + (*q)[3] * (*q)[3]);
    if (std::fabs(length - 1.0f) > kUnitTolerance)
        return bad("its rotation is not a unit quaternion");

    const std::vector<float>* inertia = kitfield::FindFloats(object, "inertia", 9, true);
    if (!inertia)
        return bad("no inertia");
    // Nine floats, row by row: row 1, column 2 is float 3 * 1 + 2 = 5.
    for (size_t row = 0; row < 3; ++row)
        desc.inertia[row] = {(*inertia)[3 * row], (*inertia)[3 * row + 1], (*inertia)[3 * row + 2]};

    for (const SFloatField& field : kFloatFields)
        if (!kitfield::FindFloat(object, field.name, desc.*field.member))
            return bad(std::string("no ") + field.name);
    // Zero is allowed for both.
    if (desc.mass < 0.0f || desc.friction < 0.0f)
        return bad("a negative mass or friction");

    const SKitField* motion = kitfield::Find(object, "motionType", EKitFieldKind::Int);
    const SKitField* quality = kitfield::Find(object, "qualityType", EKitFieldKind::Int);
    const SKitField* filter = kitfield::Find(object, "filterWord", EKitFieldKind::Int);
    if (!motion || !quality || !filter)
        return bad("no motion type, quality type or filter word");
    // The numbers are checked before they become enum values. The invalid motion type is refused,
    // whereas the invalid quality type below is accepted.
    if (motion->intValue <= kit::MOTION_INVALID || motion->intValue > kit::MOTION_CHARACTER)
        return bad("motion type " + std::to_string(motion->intValue) + " unknown");
    if (quality->intValue < kit::QUALITY_INVALID || quality->intValue > kit::QUALITY_KEYFRAMED_REPORTING)
        return bad("quality type " + std::to_string(quality->intValue) + " unknown");
    desc.motionType = kit::MotionType(motion->intValue);
    desc.qualityType = kit::QualityType(quality->intValue);
    // The word is stored as a signed number and the cast restores its bits: 0xFFFFFFFF is written
    // as -1 and comes back unchanged.
    desc.filterWord = uint32_t(filter->intValue);

    const SKitField* properties = kitfield::Find(object, "properties", EKitFieldKind::Ints);
    // An empty list is fine and means no properties, but the field itself must be there.
    if (!properties || properties->ints.size() % 3 != 0)
        return bad("no properties or not three numbers per property");
    // Each property is a key, then the low and the high half of its value: halves 1 and 2 give 1 +
    // 2 * 2^32 = 8589934593. The inner casts to uint32_t matter, as a negative low half widened
    // directly would fill the high half with ones.
    for (size_t i = 0; i < properties->ints.size(); i += 3)
        record.properties.emplace_back(uint32_t(properties->ints[i]),
                                       uint64_t(uint32_t(properties->ints[i + 1])) |
                                           uint64_t(uint32_t(properties->ints[i + 2])) << 32);
    return true;
}
} // namespace

// The body must have a shape, since the pointer is followed without a check.
int32_t WriteKitBody(SKitAsset& asset, CKitShapeWriter& shapes, const kit::BodyDesc& body,
                     const std::vector<std::pair<uint32_t, uint64_t>>& properties)
{
    // Done first because the body's "shape" field needs the index.
    const int32_t shape = shapes.Add(*body.shape);
    SKitObject object;
    object.type = uint32_t(EKitAssetType::RigidBody);
    object.name = body.name;
    object.fields.push_back(kitfield::Scalar("shape", EKitFieldKind::Ref, shape));
    for (const SVectorField& field : kVectorFields)
    {
        std::vector<float> values;
        kitfield::PushVector(values, body.*field.member);
        object.fields.push_back(kitfield::Floats(field.name, values));
    }
    const kit::Quaternion& q = body.rotation;
    object.fields.push_back(kitfield::Floats("rotation", {q.x, q.y, q.z, q.w}));
    std::vector<float> inertia;
    for (const kit::Vector4& row : body.inertia)
        kitfield::PushVector(inertia, row);
    object.fields.push_back(kitfield::Floats("inertia", inertia));
    for (const SFloatField& field : kFloatFields)
        object.fields.push_back(kitfield::Scalar(field.name, EKitFieldKind::Float, 0, body.*field.member));
    object.fields.push_back(kitfield::Scalar("motionType", EKitFieldKind::Int, body.motionType));
    object.fields.push_back(kitfield::Scalar("qualityType", EKitFieldKind::Int, body.qualityType));
    object.fields.push_back(kitfield::Scalar("filterWord", EKitFieldKind::Int, int32_t(body.filterWord)));
    std::vector<int32_t> words;
    // Splits the value into low and high halves, in the order DecodeOne joins them.
    for (const auto& [key, value] : properties)
        words.insert(words.end(), {int32_t(key), int32_t(uint32_t(value)), int32_t(uint32_t(value >> 32))});
    object.fields.push_back(kitfield::List("properties", EKitFieldKind::Ints, words));
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

bool DecodeKitBodies(const SKitAsset& asset, const CKitShapeTable& shapes, std::vector<SKitBodyRecord>& out,
                     std::string& reason)
{
    // What the caller had in the list is dropped, even when the asset holds no bodies.
    out.clear();
    for (size_t i = 0; i < asset.objects.size(); ++i)
    {
        if (asset.objects[i].type != uint32_t(EKitAssetType::RigidBody))
            continue;
        // The record is added first and filled in place, so a failure leaves a half-filled one at
        // the end; clearing the list removes it along with the bodies before it.
        if (!DecodeOne(asset, shapes, int32_t(i), out.emplace_back(), reason))
        {
            out.clear();
            return false;
        }
    }
    return true;
}
