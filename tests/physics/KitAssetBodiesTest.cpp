// Rigid body descriptions written as ".hkt" objects and decoded back.
#include "physics/asset/KitAssetBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
// Two bodies sharing one box, every field away from its default; object 0
// is the shared box.
SKitAsset TwoBodies()
{
    // The test owns this reference and gives it back once both bodies are written.
    const kit::Shape* box = kit::BoxShape::Create({0.5f, 1, 2});
    kit::BodyDesc door;
    door.shape = box;
    door.name = "door";
    door.position = {1, 2, 3};
    // 0.36 + 0.64 = 1, so this is a unit quaternion. The decoder refuses others.
    door.rotation = {0, 0.6f, 0, 0.8f};
    door.linearVelocity = {4, 5, 6};
    door.angularVelocity = {-1, 0.5f, 0.25f};
    door.motionType = kit::MOTION_BOX_INERTIA;
    door.qualityType = kit::QUALITY_MOVING;
    door.mass = 12.5f;
    door.inertia[0] = {1, 0, 0};
    // The 0.5 stands both here and in the next row, which keeps the matrix symmetric.
    door.inertia[1] = {0, 2, 0.5f};
    door.inertia[2] = {0, 0.5f, 3};
    door.friction = 0.9f;
    door.restitution = 0.1f;
    door.linearDamping = 0.2f;
    door.angularDamping = 0.3f;
    door.gravityFactor = 0.5f;
    door.maxLinearVelocity = 50;
    door.maxAngularVelocity = 20;
    door.allowedPenetrationDepth = 0.01f;
    // The top bit is set, so a filter word that lost or changed its sign bit on the way would
    // show.
    door.filterWord = 0x80000123u;
    kit::BodyDesc frame;
    frame.shape = box;
    frame.name = "frame";
    frame.motionType = kit::MOTION_FIXED;

    SKitAsset asset;
    // Both bodies go through this one writer, which is how the shared box ends up as a single
    // object.
    CKitShapeWriter shapes(asset);
    // The first property value needs more than 32 bits, so cutting it to half its width would not
    // go unnoticed.
    WriteKitBody(asset, shapes, door, {{1, 0x1122334455667788ull}, {3, 7}});
    WriteKitBody(asset, shapes, frame);
    box->RemoveReference();
    return asset;
}

SKitField& ObjectField(SKitObject& object, const char* name)
{
    for (SKitField& field : object.fields)
        if (field.name == name)
            return field;
    // A misspelt field name in a case ends the test with that name instead of damaging nothing.
    throw std::logic_error(name);
}
} // namespace

TEST(KitAssetBodies, EveryFieldSurvivesTheBinaryForm)
{
    const SKitAsset written = TwoBodies();
    ASSERT_EQ(written.objects.size(), 3u); // the box once, two bodies
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(WriteKitAssetBinary(written, bytes, reason)) << reason;
    SKitAsset asset;
    ASSERT_TRUE(ReadKitAsset(bytes.data(), bytes.size(), asset, reason)) << reason;
    CKitShapeTable shapes;
    // The shape table has to be built first, as the decoder turns each body's shape index into a
    // shape through it.
    ASSERT_TRUE(shapes.Build(asset, reason)) << reason;
    std::vector<SKitBodyRecord> bodies;
    ASSERT_TRUE(DecodeKitBodies(asset, shapes, bodies, reason)) << reason;
    ASSERT_EQ(bodies.size(), 2u);

    const kit::BodyDesc& door = bodies[0].desc;
    // This is the index in the asset, not among the bodies: the box is object 0, so the first body
    // is object 1.
    EXPECT_EQ(bodies[0].object, 1);
    // Both descriptions point at the same shape of the table, so sharing survives the file.
    EXPECT_EQ(door.shape, shapes.Get(0));
    EXPECT_EQ(bodies[1].desc.shape, shapes.Get(0));
    EXPECT_EQ(door.name, "door");
    EXPECT_EQ(door.position.z, 3.0f);
    // Exact comparison is meant here and below: the binary form has to return the same float, not
    // a near one.
    EXPECT_EQ(door.rotation.y, 0.6f);
    EXPECT_EQ(door.rotation.w, 0.8f);
    EXPECT_EQ(door.linearVelocity.y, 5.0f);
    EXPECT_EQ(door.angularVelocity.x, -1.0f);
    EXPECT_EQ(door.motionType, kit::MOTION_BOX_INERTIA);
    EXPECT_EQ(door.qualityType, kit::QUALITY_MOVING);
    EXPECT_EQ(door.mass, 12.5f);
    EXPECT_EQ(door.inertia[1].z, 0.5f);
    EXPECT_EQ(door.inertia[2].z, 3.0f);
    EXPECT_EQ(door.friction, 0.9f);
    EXPECT_EQ(door.restitution, 0.1f);
    EXPECT_EQ(door.linearDamping, 0.2f);
    EXPECT_EQ(door.angularDamping, 0.3f);
    EXPECT_EQ(door.gravityFactor, 0.5f);
    EXPECT_EQ(door.maxLinearVelocity, 50.0f);
    EXPECT_EQ(door.maxAngularVelocity, 20.0f);
    EXPECT_EQ(door.allowedPenetrationDepth, 0.01f);
    EXPECT_EQ(door.filterWord, 0x80000123u);
    const std::vector<std::pair<uint32_t, uint64_t>> properties = {{1, 0x1122334455667788ull}, {3, 7}};
    EXPECT_EQ(bodies[0].properties, properties);
    EXPECT_EQ(bodies[1].desc.motionType, kit::MOTION_FIXED);
    EXPECT_TRUE(bodies[1].properties.empty());

    // The decoded descriptions make kit bodies.
    kit::RigidBody* body = kit::RigidBody::Create(door);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetName(), "door");
    // The body uses the table's shape itself and not a copy.
    EXPECT_EQ(&body->GetShape(), shapes.Get(0));
    body->RemoveReference();
}

TEST(KitAssetBodies, BrokenBodiesAreRefusedWhole)
{
    struct SCase
    {
        const char* what;
        void (*damage)(SKitObject&);
        const char* reason;
    };
    // Every damage goes to object 2, the frame. Its shape set to 2 therefore names the body
    // itself, and -1 names nothing. A quaternion with w = 2 can't have length 1 whatever its other
    // parts are. The frame has no properties, so the pushed 5 leaves a list of one number where
    // each property takes three.
    const SCase cases[] = {
        {"shape names a body", [](SKitObject& o) { ObjectField(o, "shape").intValue = 2; }, "is not a shape"},
        {"no shape", [](SKitObject& o) { ObjectField(o, "shape").intValue = -1; }, "is not a shape"},
        {"position cut", [](SKitObject& o) { ObjectField(o, "position").floats.pop_back(); }, "no position"},
        {"rotation not unit", [](SKitObject& o) { ObjectField(o, "rotation").floats[3] = 2; }, "not a unit quaternion"},
        {"mass not finite", [](SKitObject& o) { ObjectField(o, "mass").floatValue = INFINITY; }, "no mass"},
        {"negative mass", [](SKitObject& o) { ObjectField(o, "mass").floatValue = -1; }, "negative mass"},
        {"motion type unknown", [](SKitObject& o) { ObjectField(o, "motionType").intValue = 8; }, "motion type 8"},
        {"quality type unknown", [](SKitObject& o) { ObjectField(o, "qualityType").intValue = 10; }, "quality type 10"},
        {"inertia as ints", [](SKitObject& o) { ObjectField(o, "inertia").kind = EKitFieldKind::Ints; }, "no inertia"},
        {"property cut short", [](SKitObject& o) { ObjectField(o, "properties").ints.push_back(5); }, "three numbers"},
    };
    for (const SCase& c : cases)
    {
        SKitAsset asset = TwoBodies();
        // The second body is spoilt on purpose: the door before it is still good, so there is
        // something to throw away when the frame is refused.
        c.damage(asset.objects[2]);
        CKitShapeTable shapes;
        std::string reason;
        // Has to succeed in each case, because the damage leaves the box alone and the refusal
        // must come from the bodies.
        ASSERT_TRUE(shapes.Build(asset, reason)) << reason;
        std::vector<SKitBodyRecord> bodies;
        EXPECT_FALSE(DecodeKitBodies(asset, shapes, bodies, reason)) << c.what;
        // The message has to name the body by object index and by name, so that the faulty one can
        // be found in a large asset.
        EXPECT_NE(reason.find("body 2 (\"frame\")"), std::string::npos) << c.what << ": " << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // The good first body is not handed out either: it is all bodies or none.
        EXPECT_TRUE(bodies.empty()) << c.what;
    }
}
