// Ray and penetration queries of the physics world, with full hit records
// on physics meshes.
#include "ObjectsFixture.h"

#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/MeshShapes.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

#include <gtest/gtest.h>

namespace
{
// The tests shoot vertical rays at one static level owned by entity 7 and check how much of each
// hit record is filled in. The hit's place comes from the ray, the owner from the body's info, and
// chunk and material only from a mesh whose owner can describe it.
class PhysicsQueryTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        // Two physics meshes: a floor of two chunks at x 0..1 and 2..3, a
        // step at x 4..5, height 1.
        WriteMesh("level", {{"floor", {Square(0), Square(2)}}, {"step", {Square(4, 1.0f)}}});
        owner = physics->Entity(7);
        // A disabled owner's mesh parts are not described, so the owner is enabled here and one
        // test switches it off again.
        owner->SetEnabled(true);
        level = std::make_unique<CPhysicsObjectStatic>();
        ASSERT_TRUE(level->Create(resources, Path("level"), {}, {}));
        // The owner goes into the info before the body is added, so the hits can be traced back to
        // the entity.
        level->info.owner = owner;
        level->info.ownerKind = POK_ENTITY;
        level->AddToWorld(World());
        Flush();
        // The table is indexed by geometry chunk, counted across both meshes: 1 is the floor's
        // second square and 2 is the step.
        physics->kinds.chunkMaterials[2] = {"Stone", "Textures/Rough_Stone", true};
        physics->kinds.chunkMaterials[1] = {"Grass", "", false};
    }
    void TearDown() override
    {
        // The body must leave the world before the object is destroyed, and both must happen
        // before the base class takes the world down.
        level->RemoveFromWorld(World());
        // The object gives its mesh back before the resources go.
        level.reset();
        ObjectsFixture::TearDown();
    }
    bool Down(float x, float y, CPhysicsContactInfo& out, bool material = true, uint32_t mask = 0xFFFFFFFFu)
    {
        // The ray runs 10 units down from z = 5, so a surface at height z is hit at fraction (5 -
        // z) / 10: 0.4 on the step and 0.5 on the floor.
        return World().Trace({x, y, 5}, {x, y, -5}, mask, out, material);
    }

    CTestEntity* owner = nullptr;
    std::unique_ptr<CPhysicsObjectStatic> level;
};

TEST_F(PhysicsQueryTest, AMeshHitNamesItsChildPartTriangleChunksAndMaterial)
{
    CPhysicsContactInfo hit;
    ASSERT_TRUE(Down(4.5f, 0.25f, hit));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.hitFraction, 0.4f, 1e-3f);
    EXPECT_NEAR(hit.hitPosition.z, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.hitNormal.z, 1.0f, 1e-3f);
    EXPECT_EQ(hit.info.owner, owner);
    EXPECT_EQ(hit.info.contactSubscription, nullptr);
    EXPECT_EQ(hit.childIndex, 1);
    // The part index counts chunks within the child that was hit, whereas the shape chunk below
    // counts through all children, so the same square is part 0 and chunk 2.
    EXPECT_EQ(hit.partIndex, 0);
    EXPECT_EQ(hit.triangleIndex, 0) << "the first triangle holds (x, 0) .. (x + 1, 1) below the diagonal";
    EXPECT_EQ(hit.shapeChunk, 2) << "the step's first chunk follows the floor's two";
    EXPECT_EQ(hit.geometryChunk, 2);
    ASSERT_NE(hit.meshShape, nullptr);
    EXPECT_EQ(hit.materialName, String("Stone"));
    EXPECT_EQ(hit.diffuseName, String("Textures/Rough_Stone"));
    // The traced name is the diffuse texture in lower case when there is one, and otherwise the
    // material's name in lower case, as the second hit shows.
    EXPECT_EQ(hit.TraceHitMaterial(), String("textures/rough_stone"));
    EXPECT_TRUE(hit.HitMaterialAllowsDecals());

    CPhysicsContactInfo second;
    // Within its square this point is (0.25, 0.75), above the diagonal, hence triangle 1 of the
    // floor's second chunk.
    ASSERT_TRUE(Down(2.25f, 0.75f, second));
    EXPECT_EQ(second.childIndex, 0);
    EXPECT_EQ(second.partIndex, 1);
    EXPECT_EQ(second.triangleIndex, 1);
    EXPECT_EQ(second.geometryChunk, 1);
    EXPECT_EQ(second.TraceHitMaterial(), String("grass")) << "the material name without a diffuse one";
    EXPECT_FALSE(second.HitMaterialAllowsDecals());
}

TEST_F(PhysicsQueryTest, WithoutMaterialOrWithTheOwnerDisabledTheMeshPartIsNotDescribed)
{
    struct SCase
    {
        const char* name;
        bool material;
        bool enabled;
    };
    for (const SCase& c : {SCase{"no material", false, true}, SCase{"disabled", true, false}})
    {
        SCOPED_TRACE(c.name);
        owner->SetEnabled(c.enabled);
        CPhysicsContactInfo hit;
        // A marker value shows that the query leaves the names alone in these cases, although it
        // does set the mesh indices to -1.
        hit.materialName = String("before");
        ASSERT_TRUE(Down(4.5f, 0.5f, hit, c.material));
        EXPECT_EQ(hit.info.owner, owner);
        EXPECT_EQ(hit.childIndex, -1);
        EXPECT_EQ(hit.geometryChunk, -1);
        EXPECT_EQ(hit.meshShape, nullptr);
        EXPECT_EQ(hit.materialName, String("before")) << "names unchanged";
        EXPECT_FALSE(hit.HitMaterialAllowsDecals());
    }
}

TEST_F(PhysicsQueryTest, AMissLeavesTheRecordAndMasksChooseTheLayers)
{
    CPhysicsContactInfo hit;
    ASSERT_TRUE(Down(0.5f, 0.5f, hit));
    const float fraction = hit.hitFraction;
    // No geometry lies at (10, 10). A miss clears only the hit flag, so the fraction and owner of
    // the earlier hit remain and must not be read without checking the flag.
    EXPECT_FALSE(Down(10.0f, 10.0f, hit));
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.hitFraction, fraction);
    EXPECT_EQ(hit.info.owner, owner);

    // A ball on layer 5 above the floor, a ball with word 0 beside it.
    kit::RigidBody* layered = physics->Ball({0.5f, 0.5f, 3}, nullptr, 0.25f);
    kit::RigidBody* bare = physics->Body(physics->Hold(kit::SphereShape::Create(0.25f)), {2.5f, 0.5f, 3}, nullptr,
                                         kit::MOTION_FIXED, 0);
    World().QueueAddEntity(*layered);
    World().QueueAddEntity(*bare);
    Flush();
    struct SCase
    {
        float x;
        uint32_t mask;
        float z;
    };
    const uint32_t level = LayerBit(CPhysicsShapeRes::LayerOfPhysicsType(1));
    // The ball's top is at 3 + 0.25 = 3.25, and the level's mask passes through it to the floor at
    // 0. The ball with word 0 is hit even with mask 0, while the layered one is not; -1 marks the
    // expected miss.
    for (const SCase& c : {SCase{0.5f, LayerBit(5), 3.25f}, SCase{0.5f, level, 0.0f}, SCase{2.5f, 0, 3.25f},
                           SCase{0.5f, 0, -1.0f}})
    {
        CPhysicsContactInfo record;
        const bool found = Down(c.x, 0.5f, record, false, c.mask);
        EXPECT_EQ(found, c.z >= 0.0f) << c.x << " " << c.mask;
        if (found)
        {
            EXPECT_NEAR(record.hitPosition.z, c.z, 0.02f) << c.x << " " << c.mask;
        }
    }
    World().RemoveEntity(*layered);
    World().RemoveEntity(*bare);
}

TEST_F(PhysicsQueryTest, TraceMultiSizesTheArrayToItsHits)
{
    // The point (0.25, 0.6) is off the floor square's diagonal, so the ray crosses just one floor
    // triangle and the count of 2 is exact.
    kit::RigidBody* ball = physics->Ball({0.25f, 0.6f, 3}, nullptr, 0.25f);
    World().QueueAddEntity(*ball);
    Flush();
    // The ball and the floor's triangle below it.
    std::vector<CPhysicsContactInfo> hits(5);
    // The array's former size is neither a limit nor a minimum: five entries shrink to two here,
    // and an empty array grows to two below.
    EXPECT_EQ(World().TraceMulti({0.25f, 0.6f, 5}, {0.25f, 0.6f, -5}, ~0u, hits, true), 2u);
    EXPECT_EQ(hits.size(), 2u);
    std::vector<CPhysicsContactInfo> none;
    EXPECT_EQ(World().TraceMulti({0.25f, 0.6f, 5}, {0.25f, 0.6f, -5}, ~0u, none, true), 2u);
    ASSERT_EQ(none.size(), 2u);
    // The order of the hits is not relied on; the floor is picked out by its geometry chunk.
    const CPhysicsContactInfo& floor = none[0].geometryChunk == 0 ? none[0] : none[1];
    EXPECT_EQ(floor.geometryChunk, 0);
    EXPECT_EQ(floor.triangleIndex, 1);
    EXPECT_NEAR(floor.hitFraction, 0.5f, 1e-3f);
    World().RemoveEntity(*ball);
}

TEST_F(PhysicsQueryTest, ARagdollBoneHitGivesTheBoneAndNoMeshPart)
{
    CPhysicsEntityInfo* bone = physics->Info(owner);
    bone->ownerKind = POK_RAGDOLL_BONE;
    bone->bone = 3;
    kit::RigidBody* ball = physics->Ball({0.5f, 0.5f, 3}, bone, 0.25f);
    World().QueueAddEntity(*ball);
    Flush();
    CPhysicsContactInfo hit;
    // Stale values are put in so that the reset is visible. A bone hit empties the names and sets
    // the child to -1, unlike a mesh hit without material, which keeps the names.
    hit.materialName = String("before");
    hit.childIndex = 5;
    ASSERT_TRUE(Down(0.5f, 0.5f, hit));
    EXPECT_EQ(hit.info.bone, 3);
    EXPECT_EQ(hit.info.ownerKind, POK_RAGDOLL_BONE);
    EXPECT_EQ(hit.childIndex, -1);
    EXPECT_TRUE(hit.materialName.IsEmpty());
    World().RemoveEntity(*ball);
}

TEST_F(PhysicsQueryTest, ShapeKeysOutsideTheirShapesFindNoMeshPart)
{
    const kit::Shape& shape = level->GetRigidBody()->GetShape();
    struct SCase
    {
        const char* name;
        std::vector<int32_t> keys;
        bool found;
    };
    // The first key picks the list's child, and the last holds the subpart in its upper 16 bits
    // and the triangle below them. The step has one subpart with triangles 0 and 1, so 1 << 16 and
    // 2 are each the first value out of range. Unused keys are -1.
    const SCase cases[] = {
        {"the step's triangle", {1, 0, 0, 1}, true},
        {"child outside the list", {2, 0, 0, 1}, false},
        {"subpart outside the mesh", {1, 0, 0, 1 << 16}, false},
        {"triangle outside the subpart", {1, 0, 0, 2}, false},
        {"child's child not 0", {1, 1, 0, 1}, false},
        {"too short", {1, 0, -1, -1}, false},
        {"key 1 missing", {1, -1, 0, 1}, false},
    };
    for (const SCase& c : cases)
    {
        CPhysicsContactInfo out;
        EXPECT_EQ(DecodeMeshPart(shape, c.keys.data(), uint32_t(c.keys.size()), out), c.found) << c.name;
        if (!c.found)
        {
            // A refused key path must leave the record undescribed, since callers read chunk -1 as
            // no mesh part.
            EXPECT_EQ(out.geometryChunk, -1) << c.name;
        }
    }
}

TEST_F(PhysicsQueryTest, PenetrationCountsOnlyContactsDeeperThanTheDepth)
{
    kit::RigidBody* resting = physics->Box({0.5f, 0.5f, 0.5f}, nullptr, 0.5f);
    // With half extent 0.5, the first box's bottom is at 0 and touches the floor, while this one's
    // is at -0.1, twice the allowed depth of 0.05. No frames are run, so the solver gets no chance
    // to push it out.
    kit::RigidBody* sunk = physics->Box({2.5f, 0.5f, 0.4f}, nullptr, 0.5f);
    World().QueueAddEntity(*resting);
    World().QueueAddEntity(*sunk);
    Flush();
    EXPECT_FALSE(World().IsPenetrating(*resting, 0.05f));
    EXPECT_TRUE(World().IsPenetrating(*sunk, 0.05f));
    World().RemoveEntity(*resting);
    World().RemoveEntity(*sunk);
}
} // namespace
