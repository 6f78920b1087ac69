// Static, premade, blocker and dynamic objects, their body operations and
// the keyframed move.
#include "ObjectsFixture.h"

#include "physics/objects/AreaPhysics.h"
#include "world/AreaMeshStandIn.h"

#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "physics/objects/KeyframedMove.h"
#include "physics/objects/PhysicsSystem.h"
#include "platform/physics/CompactValues.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The tests write meshes and assets under a short name, create objects from them through the
// fixture's resources, and compare what the wrapper object answers with the state of the kit body
// beneath it. AddToWorld only queues a body, so a test that needs it simulated calls Flush first,
// and bodies leave the world before the locals that hold them go out of scope.
class PhysicsObjectTest : public ObjectsFixture
{
protected:
    // The premade crate's one-part system built at the position; null when
    // it cannot be built.
    CPhysicsObjectDynamic* Crate(CPhysicsSystem& system, const kit::Vector4& at)
    {
        // Mesh and asset share one name because Init below is given the same path for both, and
        // the physics mesh is also called "crate" so that the asset's body can be matched to it.
        WriteMesh("crate", {{"crate", {Square(0)}}});
        Asset("crate", MakePremadeBodyAsset());
        TDynArray<uint32_t> active;
        if (!system.Init(resources, Path("crate"), Path("crate"), at, {}, active, 1.0f, 4))
            return nullptr;
        // The object hangs on part 0 of the system, so a caller must declare the system first and
        // keep it alive for as long as it uses this pointer.
        return system.GetPart(0).object;
    }
};

TEST_F(PhysicsObjectTest, AStaticObjectIsOneFixedBodyWithAChildPerPhysicsMeshOnItsTypesLayer)
{
    WriteMesh("level", {{"ground", {Square(0)}}, {"blocker", {Square(2, 0, 2)}}});
    CPhysicsObjectStatic object;
    ASSERT_TRUE(object.Create(resources, Path("level"), {1, 2, 3}, {}));
    kit::RigidBody* body = object.GetRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMotionType(), kit::MOTION_FIXED);
    EXPECT_EQ(body->GetUserData(), &object.info);
    // The body's own filter word stays 0; the layers are carried by the words of the list's
    // children, which is why the checks below go through the list shape.
    EXPECT_EQ(body->GetCollisionFilterInfo(), 0u);
    EXPECT_FLOAT_EQ(body->GetFriction(), 1.0f);
    const auto& list = static_cast<const kit::ListShape&>(body->GetShape());
    ASSERT_EQ(list.GetChildCount(), 2u);
    EXPECT_EQ(GetFilterLayer(list.GetChildFilterWord(0)), CPhysicsShapeRes::LayerOfPhysicsType(1));
    EXPECT_EQ(GetFilterLayer(list.GetChildFilterWord(1)), CPhysicsShapeRes::LayerOfPhysicsType(2));
    // Each child gets a system group of its own, even though both belong to one body.
    EXPECT_NE(GetFilterSystemGroup(list.GetChildFilterWord(0)), GetFilterSystemGroup(list.GetChildFilterWord(1)));
    EXPECT_EQ(object.GetShapeRes(), shapes->Get("levels/t/level")) << "the same cached resource";
    // Balances the reference taken on the cached resource by the comparison above; without it the
    // resource would outlive the object that uses it.
    object.GetShapeRes()->Release();
    // Fixed bodies answer zero velocities and ignore the setters.
    object.SetLinearVelocity({1, 0, 0});
    EXPECT_EQ(object.GetVelocity(), kit::Vector4());
    EXPECT_EQ(object.GetPointVelocity({5, 5, 5}), kit::Vector4());
    // An unusual start value makes any write visible, so the check proves that a fixed body leaves
    // the output argument alone instead of zeroing it.
    kit::Vector4 centre(9, 9, 9);
    object.GetLocalCenterOfMass(centre);
    EXPECT_EQ(centre, kit::Vector4(9, 9, 9)) << "left unchanged";

    // A mesh that cannot be found makes Create fail and leaves the object without a body, so
    // GetRigidBody has to be checked after a failure.
    CPhysicsObjectStatic missing;
    EXPECT_FALSE(missing.Create(resources, Path("nothing"), {}, {}));
    EXPECT_EQ(missing.GetRigidBody(), nullptr);
}

TEST_F(PhysicsObjectTest, AddingAndRemovingGoesThroughThePendingArray)
{
    WriteMesh("level", {{"ground", {Square(0)}}});
    CPhysicsObjectStatic object;
    ASSERT_TRUE(object.Create(resources, Path("level"), {}, {}));
    // Adding only queues the body, so the object is not in the world until Flush has worked off
    // the queue. Removal further down takes effect at once and needs no Flush.
    object.AddToWorld(World());
    EXPECT_FALSE(object.IsInWorld());
    Flush();
    EXPECT_TRUE(object.IsInWorld());
    object.RemoveFromWorld(World());
    EXPECT_FALSE(object.IsInWorld());
}

TEST_F(PhysicsObjectTest, APremadeObjectNeedsExactlyOneAssetBody)
{
    WriteMesh("crate", {{"crate", {Square(0)}}});
    Asset("crate", MakePremadeBodyAsset());
    WriteMesh("door", {{"door", {Square(0)}}});
    // The two refused cases lie on either side of the one body that is needed: the hinge asset
    // does not hold exactly one, and the builder for "empty" is finished without any box.
    Asset("door", MakeHingeSystemAsset());
    WriteMesh("empty", {{"empty", {Square(0)}}});
    CAssetBuilder none;
    Asset("empty", none.Finish());

    struct SCase
    {
        const char* name;
        bool made;
    };
    for (const SCase& c : {SCase{"crate", true}, SCase{"door", false}, SCase{"empty", false}})
    {
        SCOPED_TRACE(c.name);
        CPhysicsObjectStaticPremade object;
        EXPECT_EQ(object.Create(resources, Path(c.name), {0, 0, 5}, {}), c.made);
        // The mesh body is made before the asset's bodies are counted.
        ASSERT_NE(object.GetRigidBody(), nullptr);
        const auto& list = static_cast<const kit::ListShape&>(object.GetRigidBody()->GetShape());
        // The mesh body's child sits on layer 4 while the asset's body, checked further down, sits
        // on layer 5, so queries can tell the two apart by mask.
        EXPECT_EQ(GetFilterLayer(list.GetChildFilterWord(0)), 4u);
        if (!c.made)
        {
            // A refused object keeps its mesh body but has no kit body, so a caller can't take a
            // non-null GetRigidBody as a sign that Create succeeded.
            EXPECT_EQ(object.GetKitBody(), nullptr);
            continue;
        }
        kit::RigidBody* kitBody = object.GetKitBody();
        ASSERT_NE(kitBody, nullptr);
        EXPECT_EQ(kitBody->GetMotionType(), kit::MOTION_FIXED);
        EXPECT_EQ(kitBody->GetQualityType(), kit::QUALITY_FIXED);
        EXPECT_GE(kitBody->GetAllowedPenetrationDepth(), 0.05f);
        EXPECT_EQ(kitBody->GetUserData(), &object.info);
        EXPECT_EQ(GetFilterLayer(kitBody->GetCollisionFilterInfo()), 5u);
        EXPECT_EQ(kitBody->GetPosition(), kit::Vector4(0, 0, 5));
        // One SetPosition has to move the asset's body together with the object; both are read
        // back, since moving only one would pull the two shapes apart.
        object.SetPosition({1, 1, 1});
        EXPECT_EQ(kitBody->GetPosition(), kit::Vector4(1, 1, 1));
        EXPECT_EQ(object.GetPosition(), kit::Vector4(1, 1, 1));
        object.AddToWorld(World());
        Flush();
        // AddToWorld and RemoveFromWorld must carry the second body along, so its world pointer is
        // compared directly instead of asking the wrapper.
        EXPECT_EQ(kitBody->GetWorld(), World().GetKitWorld());
        object.RemoveFromWorld(World());
        EXPECT_EQ(kitBody->GetWorld(), nullptr);
    }
}

TEST_F(PhysicsObjectTest, ABlockerIsAKeyframedBoxThatCanBeResized)
{
    CPhysicsObjectStatic blocker;
    // The size is given as full edge lengths, not half extents: a y of 4 yields bounds 4 high in
    // y, and the resize to 8 below yields 8.
    ASSERT_TRUE(blocker.CreateBlocker({2, 4, 6}, {0, 0, 3}, {}, LayerBit(21), World().GetFilter()));
    kit::RigidBody& body = *blocker.GetRigidBody();
    EXPECT_EQ(body.GetMotionType(), kit::MOTION_KEYFRAMED);
    EXPECT_EQ(body.GetQualityType(), kit::QUALITY_FIXED);
    EXPECT_EQ(GetFilterLayer(body.GetCollisionFilterInfo()), 21u);
    CPhysicsObjectStatic second;
    second.CreateBlocker({1, 1, 1}, {}, {}, LayerBit(21), World().GetFilter());
    // Groups are handed out in sequence, so this comparison holds only while nothing else takes a
    // group between the two CreateBlocker calls.
    EXPECT_EQ(GetFilterSystemGroup(second.GetRigidBody()->GetCollisionFilterInfo()),
              GetFilterSystemGroup(body.GetCollisionFilterInfo()) + 1)
        << "a fresh group each";
    EXPECT_NEAR(blocker.GetBounds().max.y - blocker.GetBounds().min.y, 4.0f, 0.05f);
    blocker.UpdateBlocker({2, 8, 6});
    EXPECT_NEAR(blocker.GetBounds().max.y - blocker.GetBounds().min.y, 8.0f, 0.05f);
    // A keyframed body counts as pinned but not as fixed, so code that wants to know whether a
    // body can be moved by hand must not treat the two answers as the same.
    EXPECT_TRUE(blocker.IsPinned());
    EXPECT_FALSE(blocker.IsFixed());
}

TEST_F(PhysicsObjectTest, DampingsKeepHalvesAndLimitsTheirCodes)
{
    CPhysicsObjectStatic blocker;
    blocker.CreateBlocker({1, 1, 1}, {}, {}, LayerBit(3), nullptr);
    blocker.SetLinearDamping(0.3f);
    // Damping is stored as a half float. Between 0.25 and 0.5 halves lie 1/4096 apart, and 0.3 is
    // 1228.8 such steps, so it can't be held exactly and the getter returns a neighbour. Comparing
    // with a pack and unpack of the same value gives an exact expectation.
    EXPECT_EQ(blocker.GetLinearDamping(), kit::UnpackHalf(kit::PackHalf(0.3f)));
    EXPECT_NE(blocker.GetLinearDamping(), 0.3f);
    blocker.SetAngularDampingKit(0.05f);
    EXPECT_EQ(blocker.GetAngularDamping(), kit::UnpackHalf(kit::PackHalf(0.05f)));
    blocker.SetMaxVelocity(25.0f);
    EXPECT_FLOAT_EQ(blocker.GetMaxVelocity(), 25.0f);
}

TEST_F(PhysicsObjectTest, SetKeyframedSwitchesMovableBodiesOnly)
{
    CPhysicsSystem system;
    CPhysicsObjectDynamic* made = Crate(system, {0, 0, 2});
    ASSERT_NE(made, nullptr);
    CPhysicsObjectDynamic& crate = *made;
    crate.AddToWorld(World());
    Flush();
    // Both velocities are made non-zero first; otherwise the zero checks in the loop would pass
    // even if SetKeyframed left the velocities alone.
    crate.SetLinearVelocity({3, 0, 0});
    crate.SetAngularVelocityKit({0, 0, 1});

    struct SCase
    {
        bool keyframed;
        kit::MotionType motion;
        bool zeroVelocity;
    };
    // The cases build on each other: the first makes the moving crate keyframed, which drops its
    // velocities, and the second makes it dynamic again and expects them to stay zero rather than
    // come back.
    for (const SCase& c : {SCase{true, kit::MOTION_KEYFRAMED, true}, SCase{false, kit::MOTION_DYNAMIC, true}})
    {
        crate.SetKeyframed(c.keyframed);
        EXPECT_EQ(crate.GetRigidBody()->GetMotionType(), c.motion);
        EXPECT_EQ(crate.GetVelocity() == kit::Vector4(), c.zeroVelocity);
        EXPECT_EQ(crate.GetAngularVelocity() == kit::Vector4(), c.zeroVelocity);
    }
    // The crate must leave the world here because the system holding it is local to the test,
    // while the world belongs to the fixture.
    crate.RemoveFromWorld(World());

    CPhysicsObjectStatic fixed;
    WriteMesh("level", {{"ground", {Square(0)}}});
    ASSERT_TRUE(fixed.Create(resources, Path("level"), {}, {}));
    fixed.SetKeyframed(true);
    EXPECT_TRUE(fixed.IsFixed()) << "a fixed body stays fixed";
}

TEST_F(PhysicsObjectTest, AnImpulseAtAPointPushesAndTurnsTheBody)
{
    CPhysicsSystem system;
    CPhysicsObjectDynamic* made = Crate(system, {0, 0, 2});
    ASSERT_NE(made, nullptr);
    CPhysicsObjectDynamic& crate = *made;
    crate.AddToWorld(World());
    Flush();
    // Taken once for both cases, which is valid because no frame is stepped between them and the
    // crate therefore stays where it is.
    const kit::Vector4 centre = crate.GetCenterOfMass();
    struct SCase
    {
        const char* what;
        Vec3 offset;
        bool turns;
    };
    // The turn comes from the lever arm. At the centre the arm is zero; with the offset (0, 0, 1)
    // and the impulse (1, 0, 0) the cross product is (0, 1, 0), a turn about y.
    for (const SCase& c : {SCase{"at the centre of mass", Vec3(0, 0, 0), false},
                           SCase{"above the centre of mass", Vec3(0, 0, 1), true}})
    {
        // Clears what the previous case left behind, since otherwise its push would add to this
        // one and hide a missing impulse.
        crate.SetLinearVelocity({0, 0, 0});
        crate.SetAngularVelocityKit({0, 0, 0});
        IPhysicsBody& body = crate;
        body.ApplyImpulseAt(Vec3(1, 0, 0), Vec3(centre.x, centre.y, centre.z) + c.offset);
        EXPECT_GT(crate.GetVelocity().x, 0.0f) << c.what;
        // The squared angular speed is compared with a small threshold, so rounding in the centre
        // of mass does not count as a turn.
        EXPECT_EQ(crate.GetAngularVelocity().Dot3(crate.GetAngularVelocity()) > 1e-6f, c.turns) << c.what;
    }
    crate.RemoveFromWorld(World());
}

TEST_F(PhysicsObjectTest, ADynamicObjectShowsItsPartInTheAssetsModelFrame)
{
    CPhysicsSystem system;
    CPhysicsObjectDynamic* made = Crate(system, {5, 0, 2});
    ASSERT_NE(made, nullptr);
    CPhysicsObjectDynamic& crate = *made;
    // The asset's body sits 0.4 above its model origin.
    EXPECT_EQ(crate.GetPosition(), kit::Vector4(5, 0, 2));
    // The object's position is the model origin, not the body's own: 2 + 0.4 = 2.4 in z. The
    // offset must be applied on every way in and out, as the SetTransform and GetTransform round
    // trip below checks.
    EXPECT_EQ(crate.GetRigidBody()->GetPosition(), kit::Vector4(5, 0, 2.4f));
    kit::Vector4 local;
    crate.GetLocalCenterOfMass(local);
    EXPECT_EQ(local, kit::Vector4(0, 0, 0.4f)) << "the body's origin in the asset's model frame";
    // A quarter turn about z keeps the body above the origin.
    const kit::Quaternion quarter(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    crate.SetTransform({1, 1, 0}, quarter);
    EXPECT_NEAR(crate.GetRigidBody()->GetPosition().z, 0.4f, 1e-5f);
    kit::Vector4 p;
    kit::Quaternion q;
    crate.GetTransform(p, q);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so only the size of z is compared.
    EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(crate.GetBodyName(), String("crate"));
    EXPECT_EQ(crate.GetChildCount(), 0u);
    EXPECT_FALSE(crate.IsInWorldOrPending());
    crate.AddToWorld(World());
    // Already true without a Flush, because a queued add counts as pending. The removal that
    // follows therefore withdraws a body that has not yet entered the world.
    EXPECT_TRUE(crate.IsInWorldOrPending());
    crate.RemoveFromWorld(World());
}

// What the owning mesh asks of its body: the centre of mass in its frame,
// rest, and contact reports that follow the owner's id and end with it.
TEST_F(PhysicsObjectTest, ADynamicObjectAnswersItsOwnerAndEndsItsContactReports)
{
    CPhysicsSystem system;
    CPhysicsObjectDynamic* made = Crate(system, {5, 0, 2});
    ASSERT_NE(made, nullptr);
    CPhysicsObjectDynamic& crate = *made;
    Vec3 local;
    ASSERT_TRUE(crate.GetBodyLocalCenterOfMass(local));
    EXPECT_EQ(local, Vec3(0, 0, 0.4f));
    EXPECT_TRUE(crate.IsAtRest());
    // Spin alone is enough to end the rest; the linear velocity is still zero here.
    crate.SetAngularVelocityKit({0, 0, 1});
    EXPECT_FALSE(crate.IsAtRest());

    CEntity* owner = physics->Entity(7);
    // The owner has to be set before the registration, because the contact entry is looked up by
    // the owner's id together with the info's bone.
    crate.info.owner = owner;
    crate.AddToWorld(World());
    CPhysicsContactListener& contacts = *World().GetContactListener();
    ASSERT_TRUE(contacts.RegisterEntity(*crate.GetRigidBody(), 0.0f, 0.0f, SContactSubscription::IMPACT, 0.0f, 0));
    // Changing the entity's id does not by itself tell the listener; FollowOwnerId moves the entry
    // from key 7 to key 8, so the old key finds nothing and the subscription survives.
    owner->SetAgent(8);
    crate.FollowOwnerId(7, 8);
    EXPECT_EQ(contacts.FindEntry(7, crate.info.bone), nullptr);
    EXPECT_NE(contacts.FindEntry(8, crate.info.bone), nullptr);
    // Ending the reports removes the listener's entry and also clears the pointer in the info, so
    // nothing is left pointing at a subscription that is gone.
    crate.EndContactReports();
    EXPECT_EQ(contacts.GetEntryCount(), 0u);
    EXPECT_EQ(crate.info.contactSubscription, nullptr);
    crate.RemoveFromWorld(World());
    crate.info.owner = nullptr;
}

TEST_F(PhysicsObjectTest, TheCratesFallOnAStaticMeshAndRest)
{
    WriteMesh("level", {{"ground", {MakeGridChunk(12, -6, -6)}}});
    WriteMesh("crate", {{"crate", {Square(0)}}});
    Asset("crate", MakePremadeBodyAsset());
    CPhysicsObjectStatic ground;
    ASSERT_TRUE(ground.Create(resources, Path("level"), {}, {}));
    ground.AddToWorld(World());
    CPhysicsSystem system;
    TDynArray<uint32_t> active;
    // The crate starts with its model origin 1 above the ground, so it has to fall and settle
    // before the checks below can hold.
    ASSERT_TRUE(system.Init(resources, Path("crate"), Path("crate"), {0, 0, 1}, {}, active, 1.0f, 4));
    CPhysicsObjectDynamic& crate = *system.GetPart(0).object;
    crate.AddToWorld(World());
    Flush();
    physics->Frames(240);
    EXPECT_NEAR(crate.GetPosition().z, 0.0f, 0.05f) << "the model origin (the crate's bottom) on the ground";
    // Coming to rest must also put the body to sleep; a crate that still jittered on the mesh
    // would stay active.
    EXPECT_FALSE(crate.IsActive());
    crate.RemoveFromWorld(World());
    ground.RemoveFromWorld(World());
}

TEST(KeyframedMove, TheArcCosineFollowsTheReference)
{
    // The samples take in both ends of the domain, zero and a value just beside it, and points on
    // either side of one half. The tolerance is absolute, so it is just as strict where the result
    // nears 0.
    for (float x : {-1.0f, -0.9f, -0.5f, -0.3f, 0.0f, 0.00005f, 0.2f, 0.5f, 0.51f, 0.75f, 0.99f, 1.0f})
        EXPECT_NEAR(KeyframeArcCos(x), std::acos(x), 2e-6f) << x;
    EXPECT_NEAR(KeyframeReciprocalSqrt(4.0f), 0.5f, 1e-7f);
    // Zero gives 0 instead of infinity, so a zero-length vector scaled by the result stays zero.
    EXPECT_EQ(KeyframeReciprocalSqrt(0.0f), 0.0f);
}

TEST_F(PhysicsObjectTest, AKeyframedMoveReachesItsTargetInOneStepAndRaisesLimits)
{
    CPhysicsObjectStatic blocker;
    blocker.CreateBlocker({1, 1, 1}, {0, 0, 5}, {}, LayerBit(3), nullptr);
    kit::RigidBody& body = *blocker.GetRigidBody();
    blocker.AddToWorld(World());
    Flush();
    const float h = 1.0f / 60.0f;
    // A sleeping body already at its target is left asleep.
    body.RequestDeactivation();
    World().GetKitWorld()->StepDeltaTime(h);
    World().GetKitWorld()->StepDeltaTime(h);
    // Whether two steps are enough to put the body to sleep is not assumed, so the sleep check
    // below applies only if it happened. The velocity check applies either way.
    const bool asleep = !body.IsActive();
    // Half a millimetre counts as being at the target. Without that tolerance the move would set
    // 0.0005 * 60 = 0.03 units per second and wake the body.
    blocker.KeyframedMoveTo({0, 0, 5.0005f}, {}, 1.0f / h);
    if (asleep)
    {
        EXPECT_FALSE(body.IsActive());
    }
    EXPECT_EQ(body.GetLinearVelocity(), kit::Vector4());

    // Sixty metres and twenty degrees in one step: beyond the limits,
    // which rise.
    body.SetMaxLinearVelocity(20.0f);
    body.SetMaxAngularVelocity(5.0f);
    const float angle = 20.0f * 3.14159265f / 180.0f;
    const kit::Quaternion turn(0, 0, std::sin(angle / 2), std::cos(angle / 2));
    // The velocity is the distance times the inverse step: 60 * 60 = 3600 linear, and 0.349 rad *
    // 60 = about 20.9 angular. Limits of 20 and 5 would cut the move short, so it has to raise
    // them.
    blocker.KeyframedMoveTo({60, 0, 5}, turn, 1.0f / h);
    EXPECT_GE(body.GetMaxLinearVelocity(), 3600.0f - 1.0f);
    EXPECT_GE(body.GetMaxAngularVelocity(), angle * 60.0f - 0.01f);
    // The step must be the same h that was passed as its inverse, or the body would stop short of
    // the target or overshoot it.
    World().GetKitWorld()->StepDeltaTime(h);
    EXPECT_NEAR(body.GetPosition().x, 60.0f, 0.01f);
    EXPECT_NEAR(body.GetRotation().z, turn.z, 1e-3f);
    blocker.RemoveFromWorld(World());
}
} // namespace

namespace
{
// An area's body moves its surface as the area mesh's material says; an
// area whose material is still, or whose owner is no static mesh of the
// kinds, gets none.
TEST_F(PhysicsObjectTest, AnAreaBodyTakesItsMeshsMaterialSurfaceVelocity)
{
    WriteMesh("belt", {{"ground", {Square(0)}}});
    // An area mesh whose surface velocity the test can choose, so the factory can be given a
    // moving and a still material without a real one.
    struct CBeltMesh : CAreaMeshStandIn
    {
        using CAreaMeshStandIn::CAreaMeshStandIn;
        Vec3 GetMaterialSurfaceVelocity() override { return velocity; }
        Vec3 velocity{0.0f, 0.0f, 0.0f};
    };
    auto* belt = new CBeltMesh(*physics->world);
    belt->velocity = Vec3(0.0f, -1.5f, 0.0f);
    auto* still = new CBeltMesh(*physics->world);
    struct SCase
    {
        CEntity* owner;
        bool moving;
    } cases[] = {{belt, true}, {still, false}, {physics->Entity(1), false}};
    for (const SCase& c : cases)
    {
        // Every owner in the table gets a body with the area category; only the surface velocity
        // depends on the owner. The third owner is a plain entity, which has no material to ask.
        // The caller owns the returned object.
        std::unique_ptr<CPhysicsObjectStatic> body(CreateAreaPhysicsObject(resources, Path("belt"), *c.owner));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->info.category, uint32_t(PRC_AREA_GEOMETRY));
        EXPECT_EQ(body->HasSurfaceVelocity(), c.moving);
        if (c.moving)
        {
            EXPECT_EQ(body->GetSurfaceVelocity(), kit::Vector4(0, -1.5f, 0));
        }
    }
}

TEST_F(PhysicsObjectTest, AConveyorCarriesABoxWhileItsSurfaceVelocityIsOn)
{
    CTestEntity* owner = physics->Entity(1);
    CPhysicsObjectStatic belt;
    // A box of height 1 centred at -0.5 has its top at z = 0, and the small box with half extent
    // 0.25 at z = 0.3 starts 0.05 above it.
    belt.CreateBlocker({20, 4, 1}, {0, 0, -0.5f}, {}, LayerBit(3), nullptr);
    belt.info.owner = owner;
    belt.info.ownerKind = POK_ENTITY;
    belt.InitSurfaceVelocity({});
    EXPECT_FALSE(belt.HasSurfaceVelocity()) << "a zero vector makes none";
    // Enabling without a stored vector has nothing to bring back, so the belt stays still until
    // InitSurfaceVelocity is given a non-zero one.
    belt.EnableSurfaceVelocity(true);
    EXPECT_FALSE(belt.HasSurfaceVelocity());
    belt.InitSurfaceVelocity({2, 0, 0});
    ASSERT_TRUE(belt.HasSurfaceVelocity());
    EXPECT_EQ(belt.GetSurfaceVelocity(), kit::Vector4(2, 0, 0));
    belt.AddToWorld(World());
    kit::RigidBody* box = physics->Box({0, 0, 0.3f}, nullptr, 0.25f);
    World().QueueAddEntity(*box);
    Flush();
    physics->Frames(120);
    EXPECT_GT(box->GetPosition().x, 2.0f) << "carried along x";
    EXPECT_NEAR(box->GetLinearVelocity().x, 2.0f, 0.3f);
    // Off: the box stops; on again: the stored vector is back.
    belt.EnableSurfaceVelocity(false);
    EXPECT_FALSE(belt.HasSurfaceVelocity());
    physics->Frames(60);
    EXPECT_NEAR(box->GetLinearVelocity().x, 0.0f, 0.1f);
    // Switching off must keep the stored vector, since no InitSurfaceVelocity call comes before
    // this check.
    belt.EnableSurfaceVelocity(true);
    EXPECT_EQ(belt.GetSurfaceVelocity(), kit::Vector4(2, 0, 0));
    World().RemoveEntity(*box);
    belt.RemoveFromWorld(World());
}
} // namespace
