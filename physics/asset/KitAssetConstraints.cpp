/*
 * Writes constraint descriptions as asset objects and decodes them back. Two tables pair field
 * names with members of kit::ConstraintDesc, and both directions loop over them, so a vector or
 * limit has one name and one place for reading and writing. Decoding checks the type, the priority
 * and the bodies first, then fills the description from the tables, then tests the limits that the
 * type uses. The first failure ends the decode of the whole asset, with the output emptied.
 */
#include "physics/asset/KitAssetConstraints.h"

#include "physics/asset/KitAssetFields.h"

namespace
{
struct SConstraintVectorField
{
    const char* name;
    kit::Vector4 kit::ConstraintDesc::*member;
};
// An entry added to this table or the float table is written and also required on decoding, so
// assets that lack the field are then refused.
constexpr SConstraintVectorField kConstraintVectorFields[] = {
    {"pivotA", &kit::ConstraintDesc::pivotA}, {"pivotB", &kit::ConstraintDesc::pivotB},
    {"axisA", &kit::ConstraintDesc::axisA},   {"axisB", &kit::ConstraintDesc::axisB},
    {"perpA", &kit::ConstraintDesc::perpA},   {"perpB", &kit::ConstraintDesc::perpB},
};

struct SConstraintFloatField
{
    const char* name;
    float kit::ConstraintDesc::*member;
};
constexpr SConstraintFloatField kConstraintFloatFields[] = {
    {"minAngle", &kit::ConstraintDesc::minAngle},
    {"maxAngle", &kit::ConstraintDesc::maxAngle},
    {"coneAngle", &kit::ConstraintDesc::coneAngle},
    {"planeMin", &kit::ConstraintDesc::planeMin},
    {"planeMax", &kit::ConstraintDesc::planeMax},
    {"twistMin", &kit::ConstraintDesc::twistMin},
    {"twistMax", &kit::ConstraintDesc::twistMax},
    {"breakingThreshold", &kit::ConstraintDesc::breakingThreshold},
};

// The header's numbers 0, 1, 2 and 7 leave a gap, so each value is compared by itself; a range
// from 0 to 7 would let 3 to 6 through to the enum cast.
bool KnownType(int32_t type)
{
    return type == kit::CONSTRAINT_BALL_AND_SOCKET || type == kit::CONSTRAINT_HINGE ||
           type == kit::CONSTRAINT_LIMITED_HINGE || type == kit::CONSTRAINT_RAGDOLL;
}

// By the header's numbers 1, 3, 4 and 5, the priority 2 fails both halves of the test.
bool KnownPriority(int32_t priority)
{
    return priority == kit::PRIORITY_PSI || (priority >= kit::PRIORITY_TOI && priority <= kit::PRIORITY_TOI_FORCED);
}

bool DecodeConstraint(const SKitAsset& asset, int32_t index, SKitConstraintRecord& record, std::string& reason)
{
    const SKitObject& object = asset.objects[size_t(index)];
    auto bad = [&](const std::string& what) {
        reason = "constraint " + std::to_string(index) + " (\"" + object.name + "\"): " + what;
        return false;
    };
    record.object = index;
    record.name = object.name;
    kit::ConstraintDesc& desc = record.desc;

    const SKitField* type = kitfield::Find(object, "type", EKitFieldKind::Int);
    const SKitField* priority = kitfield::Find(object, "priority", EKitFieldKind::Int);
    if (!type || !KnownType(type->intValue))
        return bad("no type, or one the kit does not have");
    if (!priority || !KnownPriority(priority->intValue))
        return bad("no priority, or one the kit does not have");
    desc.type = kit::ConstraintType(type->intValue);
    desc.priority = kit::ConstraintPriority(priority->intValue);

    if (!kitfield::FindRefTo(asset, object, "bodyA", EKitAssetType::RigidBody, false, record.bodyA) ||
        !kitfield::FindRefTo(asset, object, "bodyB", EKitAssetType::RigidBody, true, record.bodyB))
        return bad("a body reference that is not a rigid body");
    // bodyA is at least 0 by now, so this cannot refuse a constraint to the world, whose bodyB is
    // -1.
    if (record.bodyA == record.bodyB)
        return bad("both sides are the same body");

    for (const SConstraintVectorField& field : kConstraintVectorFields)
    {
        const std::vector<float>* v = kitfield::FindFloats(object, field.name, 3, true);
        if (!v)
            return bad(std::string("no ") + field.name);
        desc.*field.member = {(*v)[0], (*v)[1], (*v)[2]};
    }
    // FindFloat refuses NaN and infinities, which the limit tests below rely on: a comparison with
    // NaN is false, so minAngle > maxAngle would not catch it.
    for (const SConstraintFloatField& field : kConstraintFloatFields)
        if (!kitfield::FindFloat(object, field.name, desc.*field.member))
            return bad(std::string("no ") + field.name);
    // Equal limits pass: 0.5 for both minAngle and maxAngle is accepted, 0.6 and 0.5 is not.
    if (desc.type == kit::CONSTRAINT_LIMITED_HINGE && desc.minAngle > desc.maxAngle)
        return bad("its angle limits are out of order");
    if (desc.type == kit::CONSTRAINT_RAGDOLL &&
        (desc.coneAngle < 0.0f || desc.planeMin > desc.planeMax || desc.twistMin > desc.twistMax))
        return bad("its ragdoll limits are out of order");

    const SKitField* breakable = kitfield::Find(object, "breakable", EKitFieldKind::Int);
    if (!breakable || (breakable->intValue != 0 && breakable->intValue != 1))
        return bad("no breakable flag");
    desc.breakable = breakable->intValue == 1;
    if (desc.breakingThreshold < 0.0f)
        return bad("a negative breaking threshold");
    return true;
}
} // namespace

// Copies the values unchecked, so limits out of order come to light only on decoding.
// constraint.object is ignored: the new object goes at the end and its index is returned.
int32_t WriteKitConstraint(SKitAsset& asset, const SKitConstraintRecord& constraint)
{
    const kit::ConstraintDesc& desc = constraint.desc;
    SKitObject object;
    object.type = uint32_t(EKitAssetType::Constraint);
    object.name = constraint.name;
    object.fields.push_back(kitfield::Scalar("type", EKitFieldKind::Int, desc.type));
    object.fields.push_back(kitfield::Scalar("priority", EKitFieldKind::Int, desc.priority));
    object.fields.push_back(kitfield::Scalar("bodyA", EKitFieldKind::Ref, constraint.bodyA));
    object.fields.push_back(kitfield::Scalar("bodyB", EKitFieldKind::Ref, constraint.bodyB));
    for (const SConstraintVectorField& field : kConstraintVectorFields)
    {
        const kit::Vector4& v = desc.*field.member;
        object.fields.push_back(kitfield::Floats(field.name, {v.x, v.y, v.z}));
    }
    for (const SConstraintFloatField& field : kConstraintFloatFields)
        object.fields.push_back(kitfield::Scalar(field.name, EKitFieldKind::Float, 0, desc.*field.member));
    object.fields.push_back(kitfield::Scalar("breakable", EKitFieldKind::Int, desc.breakable ? 1 : 0));
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

bool DecodeKitConstraints(const SKitAsset& asset, std::vector<SKitConstraintRecord>& out, std::string& reason)
{
    out.clear();
    for (size_t i = 0; i < asset.objects.size(); ++i)
    {
        if (asset.objects[i].type != uint32_t(EKitAssetType::Constraint))
            continue;
        // The record is added before it is decoded, so a failure leaves a half-filled one at the
        // end; the clear below removes it with the good ones before it.
        if (!DecodeConstraint(asset, int32_t(i), out.emplace_back(), reason))
        {
            out.clear();
            return false;
        }
    }
    return true;
}
