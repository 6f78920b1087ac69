// Constraints written as ".hkt" objects and decoded.
#include "physics/asset/KitAssetConstraints.h"

#include <gtest/gtest.h>

namespace
{
// Objects: 0 body, 1 body, 2 shape, 3 the constraint.
SKitAsset WithConstraint(const SKitConstraintRecord& record)
{
    // The three placeholder objects take indices 0 to 2 in this order, so the constraint that
    // WriteKitConstraint appends lands at index 3. The tests count on that: they damage objects[3]
    // and look for "constraint 3" in the reasons.
    SKitAsset asset;
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::RigidBody);
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::RigidBody);
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::Shape);
    WriteKitConstraint(asset, record);
    return asset;
}

SKitConstraintRecord Ragdoll()
{
    SKitConstraintRecord r;
    r.name = "shoulder";
    // A is body 1 and B is body 0, so a mix-up of the two references shows, and setting B to 1 is
    // enough for the "A equals B" case.
    r.bodyA = 1;
    r.bodyB = 0;
    kit::ConstraintDesc& d = r.desc;
    d.type = kit::CONSTRAINT_RAGDOLL;
    d.priority = kit::PRIORITY_TOI_HIGHER;
    d.pivotA = {0.1f, 0.2f, 0.3f};
    d.pivotB = {-1, -2, -3};
    d.axisA = {0, 0, 1};
    d.axisB = {0, 1, 0};
    d.perpA = {1, 0, 0};
    d.perpB = {0, 0, 1};
    // The limits differ from one another, so a value stored under the wrong name is noticed. They
    // also keep the order the decoder asks for: twistMin -0.5 lies below twistMax 0.25.
    d.coneAngle = 0.7f;
    d.planeMin = -0.2f;
    d.planeMax = 0.4f;
    d.twistMin = -0.5f;
    d.twistMax = 0.25f;
    d.breakable = true;
    d.breakingThreshold = 250.0f;
    return r;
}

bool Decode(const SKitAsset& asset, std::vector<SKitConstraintRecord>& out, std::string& reason)
{
    std::vector<uint8_t> bytes;
    SKitAsset read;
    // The && chain stops at the first step that fails, so reason holds that step's text and no
    // later step works on half-made data.
    return WriteKitAssetBinary(asset, bytes, reason) && ReadKitAsset(bytes.data(), bytes.size(), read, reason) &&
           DecodeKitConstraints(read, out, reason);
}
} // namespace

TEST(KitAssetConstraints, EveryFieldSurvivesTheBinaryForm)
{
    // The second record covers what the ragdoll does not: a name left at its default, body B as
    // -1, which stands for the world, and an upper limit of exactly zero.
    SKitConstraintRecord hinge;
    hinge.bodyA = 0;
    hinge.bodyB = -1;
    hinge.desc.type = kit::CONSTRAINT_LIMITED_HINGE;
    hinge.desc.minAngle = -1.5f;
    hinge.desc.maxAngle = 0.0f;
    for (const SKitConstraintRecord& record : {Ragdoll(), hinge})
    {
        std::vector<SKitConstraintRecord> out;
        std::string reason;
        ASSERT_TRUE(Decode(WithConstraint(record), out, reason)) << reason;
        ASSERT_EQ(out.size(), 1u);
        const kit::ConstraintDesc& a = record.desc;
        const kit::ConstraintDesc& b = out[0].desc;
        EXPECT_EQ(out[0].object, 3);
        EXPECT_EQ(out[0].name, record.name);
        EXPECT_EQ(out[0].bodyA, record.bodyA);
        EXPECT_EQ(out[0].bodyB, record.bodyB);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.priority, a.priority);
        // The vectors and angles are compared exactly, without a tolerance, because the binary
        // form must carry a value such as 0.1f unchanged.
        EXPECT_TRUE(b.pivotA == a.pivotA && b.pivotB == a.pivotB && b.axisA == a.axisA && b.axisB == a.axisB &&
                    b.perpA == a.perpA && b.perpB == a.perpB);
        EXPECT_TRUE(b.minAngle == a.minAngle && b.maxAngle == a.maxAngle && b.coneAngle == a.coneAngle &&
                    b.planeMin == a.planeMin && b.planeMax == a.planeMax && b.twistMin == a.twistMin &&
                    b.twistMax == a.twistMax);
        EXPECT_EQ(b.breakable, a.breakable);
        EXPECT_EQ(b.breakingThreshold, a.breakingThreshold);
    }
}

TEST(KitAssetConstraints, BrokenConstraintsAreRefused)
{
    struct SCase
    {
        const char* what;
        void (*damage)(SKitAsset&);
        const char* reason;
    };
    // The cases reach fields by position as the writer lays them out: 0 type, 1 priority, 2 and 3
    // the bodies, 4 pivotA, 12 coneAngle, the breakable flag last. Adding or moving a field in the
    // writer shifts them. The twist case sets twistMin to 1.0 against a twistMax of 0.25.
    const SCase cases[] = {
        {"unknown type", [](SKitAsset& a) { a.objects[3].fields[0].intValue = 5; }, "no type"},
        {"unknown priority", [](SKitAsset& a) { a.objects[3].fields[1].intValue = 2; }, "no priority"},
        {"A names a shape", [](SKitAsset& a) { a.objects[3].fields[2].intValue = 2; }, "not a rigid body"},
        {"A is the world", [](SKitAsset& a) { a.objects[3].fields[2].intValue = -1; }, "not a rigid body"},
        {"B names itself", [](SKitAsset& a) { a.objects[3].fields[3].intValue = 3; }, "not a rigid body"},
        {"A equals B", [](SKitAsset& a) { a.objects[3].fields[3].intValue = 1; }, "same body"},
        {"pivot of two", [](SKitAsset& a) { a.objects[3].fields[4].floats.pop_back(); }, "no pivotA"},
        {"twist out of order", [](SKitAsset& a) { const_cast<SKitField*>(a.objects[3].FindField("twistMin"))->floatValue = 1.0f; },
         "ragdoll limits"},
        {"negative cone", [](SKitAsset& a) { const_cast<SKitField*>(a.objects[3].FindField("coneAngle"))->floatValue = -0.1f; },
         "ragdoll limits"},
        {"negative threshold",
         [](SKitAsset& a) { const_cast<SKitField*>(a.objects[3].FindField("breakingThreshold"))->floatValue = -1.0f; },
         "negative breaking"},
        {"breakable 2", [](SKitAsset& a) { a.objects[3].fields.back().intValue = 2; }, "breakable flag"},
        {"no cone", [](SKitAsset& a) { a.objects[3].fields.erase(a.objects[3].fields.begin() + 12); }, "no coneAngle"},
    };
    for (const SCase& c : cases)
    {
        SKitAsset asset = WithConstraint(Ragdoll());
        c.damage(asset);
        std::vector<SKitConstraintRecord> out;
        std::string reason;
        // The damaged asset goes straight to the decoder, so the refusal is the decoder's own and
        // not that of the container's writer or reader.
        EXPECT_FALSE(DecodeKitConstraints(asset, out, reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // The reason has to carry the object's index and name as well as the cause.
        EXPECT_NE(reason.find("constraint 3 (\"shoulder\")"), std::string::npos) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}
