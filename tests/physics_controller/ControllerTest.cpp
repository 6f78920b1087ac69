// The physics system controller: building its system and entities, the
// world, registry and grid, owners, expiry, pins, forces, velocities,
// collision groups, bounds and the script function table.
#include "ControllerFixture.h"

#include "core/Random.h"
#include "physics/PhysicsConstraintListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/controller/ControllerScriptFunctions.h"
#include "physics/controller/SkeletonBinding.h"
#include "support/RecordingMessageSink.h"
#include "support/ScriptRecorder.h"
#include "world/EntityCamera.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace controller_test;

namespace
{
// The tests share one pattern: a controller is built outside the world, usually changed or
// attached, and then read back through its entities, the registry, the grid or the recorded script
// calls. Attaching leaves bodies possibly still pending, so tests that need them in the simulation
// call Flush first. The controllers live in the fixture's vector until teardown or an explicit
// clear, and a reference to one is good only that long.
class ControllerTest : public ControllerFixture
{
protected:
    // An attached controller with only the box's entity: a 1 m cube about
    // (0, 0, 1).
    CPhysicsSystemController& BoxAlone()
    {
        // The other three entities go before the attach, so they never enter the world or the
        // grid. They are looked up by name because indices shift as entities leave the list. What
        // remains is sbox, centre (0, 0, 1) and half size 0.5, which spans x from -0.5 to 0.5 and
        // z from 0.5 to 1.5.
        CPhysicsSystemController& controller = BoxController();
        for (const char* name : {"heavy", "crate", "lid"})
            controller.DestroySubMesh(EntityOf(controller, name));
        controller.AttachToWorld();
        return controller;
    }
};

// Covers the state between building and attaching: entities and bodies exist and are linked to
// each other, but none is attached yet. A body's position is the asset's origin moved to the
// requested place, so sbox reports (1, 2, 0) although its own centre lies 1 above that.
TEST_F(ControllerTest, InitialisationMakesAnEntityPerTopLevelPartOutsideTheWorld)
{
    CPhysicsSystemController& controller = BoxController(Vec3(1, 2, 0));
    ASSERT_NE(controller.GetSystem(), nullptr);
    // The pieces p0 to p2 are children of sbox and get no entity of their own. The lid is joined
    // to the crate by a constraint, not nested under it, so it does get one.
    EXPECT_EQ(Names(controller), (std::vector<std::string>{"sbox", "heavy", "crate", "lid"}));
    for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
    {
        CEntity* entity = controller.GetEntityAt(int32_t(i));
        CPhysicsObjectDynamic& body = Body(entity);
        const char* name = controller.GetEntityNameByIndex(int32_t(i)).GetText();
        EXPECT_FALSE(entity->IsAttached()) << name;
        EXPECT_EQ(entity->GetAgent(), kOwner);
        EXPECT_EQ(entity->GetRenderLayer(), 3u);
        EXPECT_EQ(body.info.owner, entity);
        EXPECT_EQ(body.info.category, CPhysicsSystemController::kPartCategory);
        EXPECT_EQ(body.info.reportMask, 0u);
        // Each entity shows the sub-mesh of its own body from the mesh given.
        EXPECT_EQ(Shown(entity, {"sbox", "p0", "heavy", "crate", "lid"}), std::set<std::string>{name});
        EXPECT_STREQ(Mesh(entity).GetMeshPath().GetText(), "levels/t/boxmesh");
        EXPECT_EQ(Mesh(entity).GetMapObject(), controller.GetEntityControllers()[i]);
    }
    // Placed where asked.
    EXPECT_EQ(Body(controller.GetEntityAt(0)).GetPosition(), kit::Vector4(1, 2, 0));
    EXPECT_FALSE(controller.IsDead());
    // With four entities the valid indices are 0 to 3. One past the end and -1 both give null, so
    // the -1 of a failed name lookup can be handed on to GetEntityAt.
    EXPECT_EQ(controller.GetEntityAt(4), nullptr);
    EXPECT_EQ(controller.GetEntityAt(-1), nullptr);
    EXPECT_EQ(controller.GetEntityIndexByName(String("nothing")), -1);
    EXPECT_TRUE(controller.GetEntityNameByIndex(9).IsEmpty());
    // This lookup takes the entity's world id, not its place in the controller's list; the two
    // numbers are unrelated.
    EXPECT_STREQ(controller.GetEntityNameById(int32_t(controller.GetEntityAt(2)->GetId())).GetText(), "crate");
    EXPECT_TRUE(controller.GetEntityNameById(-5).IsEmpty());
}

TEST_F(ControllerTest, WithoutEntitiesTheListedPartsWaitInactive)
{
    // The last argument turns entities off: the system is built, but the controller counts as dead
    // because its entity list is empty. Only the low four bits of a part's state are compared, so
    // flags above them do not matter here.
    CPhysicsSystemController& controller = BoxController(Vec3(), false);
    EXPECT_TRUE(controller.IsDead());
    for (uint32_t part : {kBox, kHeavy, kCrate, kLid})
        EXPECT_EQ(controller.GetSystem()->GetPart(part).state & 15u, uint32_t(PPS_NOT_ACTIVE)) << part;
}

TEST_F(ControllerTest, ASecondBuildOrAMissingAssetWarnsAndStillAnswersTrue)
{
    // The sink has to exist before the calls that warn, because the counts below rest on what it
    // has recorded.
    CRecordingMessageSink messages;
    CPhysicsSystemController& controller = BoxController();
    CPhysicsSystem* first = controller.GetSystem();
    EXPECT_TRUE(controller.InitializePhysicSystem(Path("box"), Path("boxmesh"), Vec3(), Quaternion(), 16, 32, 1.0f, 4,
                                                  0, String(), false, true));
    // The system is compared by pointer, which shows that the second call kept the old one and did
    // not build an equal one in its place.
    EXPECT_EQ(controller.GetSystem(), first) << "the first system stays";
    EXPECT_EQ(controller.GetEntitiesCount(), 4u);
    EXPECT_EQ(messages.Count("InitializePhysicSystem was called already"), 1u);

    // The answer is true even when neither asset is found, so a caller cannot detect failure from
    // it and has to ask IsDead or look for the system.
    CPhysicsSystemController& missing = NewController();
    EXPECT_TRUE(missing.InitializePhysicSystem(Path("none"), Path("nomesh"), Vec3(), Quaternion(), 16, 32, 1.0f, 4, 0,
                                               String(), false, true));
    EXPECT_TRUE(missing.IsDead());
    EXPECT_EQ(messages.Count("levels/t/none and the mesh levels/t/nomesh"), 1u);
    // Everything later works on the empty list.
    missing.AttachToWorld();
    EXPECT_EQ(missing.GetVelocity(), Vec3(0, 0, 0));
    // The 16 passed to the failed build is still reported: the collision groups are kept by the
    // controller and do not need a system.
    EXPECT_EQ(missing.Serialize().high, 16);
    missing.DetachFromWorld();
}

TEST_F(ControllerTest, AttachingPutsEntitiesInTheWorldAndGridAndTheControllerInTheRegistry)
{
    // The grid is set up before the attach so that there are cells to list the entities in. Its 50
    // m reach to either side easily holds the box asset, whose farthest part ends at x = 1 + 8 +
    // 0.25 = 9.25.
    physics->agents.grid.SetUp(AABB(Vec3(-50, -50, -5), Vec3(50, 50, 5)));
    CPhysicsSystemController& controller = BoxController(Vec3(1, 2, 0));
    controller.AttachToWorld();
    ASSERT_NE(physics->agents.controllers.Find(kOwner), nullptr);
    EXPECT_EQ(physics->agents.controllers.Find(kOwner)->value, &controller);
    // The same record serves as the controller's entry for an entity and as the map object in the
    // grid, which is why the cells can be searched for it by pointer.
    for (CPhysicsSystemController::CEntityController* record : controller.GetEntityControllers())
    {
        CEntity& entity = *record->GetEntity();
        EXPECT_TRUE(entity.IsAttached());
        // The node took the body's pose.
        Vec3 position;
        Quaternion rotation;
        entity.GetLocalTransform(position, rotation);
        EXPECT_EQ(Vec3ToHk(position), Body(&entity).GetPosition());
        // Only the first cell of the record's range is searched; an entity spanning several cells
        // would have to be listed there too.
        const SMapCellRange range = record->cellRange;
        bool listed = false;
        for (CEntityMapObject* object : physics->agents.grid.GetCell(range.minX, range.minY))
            listed |= object == record;
        EXPECT_TRUE(listed);
        EXPECT_TRUE(Body(&entity).IsInWorldOrPending());
    }
    // Detaching has to undo all three registrations: the registry item, the entities' attachment
    // and the grid entries. The whole grid is scanned, not just the old range, so an entry left in
    // any cell is found.
    controller.DetachFromWorld();
    EXPECT_EQ(physics->agents.controllers.Count(), 0u);
    for (CPhysicsSystemController::CEntityController* record : controller.GetEntityControllers())
    {
        EXPECT_FALSE(record->GetEntity()->IsAttached());
        for (uint32_t j = 0; j < physics->agents.grid.GetCellCountY(); ++j)
            for (uint32_t i = 0; i < physics->agents.grid.GetCellCountX(); ++i)
                for (CEntityMapObject* object : physics->agents.grid.GetCell(i, j))
                    EXPECT_NE(object, record);
    }
    // And back.
    controller.AttachToWorld();
    EXPECT_EQ(physics->agents.controllers.Count(), 1u);
    EXPECT_TRUE(controller.GetEntityAt(0)->IsAttached());
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, AControllerReleasedWhileAttachedLeavesNothingBehind)
{
    physics->agents.grid.SetUp(AABB(Vec3(-50, -50, -5), Vec3(50, 50, 5)));
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    // The id is read now because the entity and the controller reference are both unusable after
    // the clear below. The id is what can still be looked up.
    const uint32_t first = controller.GetEntityAt(0)->GetId();
    // Destroys the controller with no DetachFromWorld before it, so its destructor has to take the
    // registry item, grid entries and entities out by itself.
    controllers.clear();
    EXPECT_EQ(physics->agents.controllers.Count(), 0u);
    for (uint32_t j = 0; j < physics->agents.grid.GetCellCountY(); ++j)
        for (uint32_t i = 0; i < physics->agents.grid.GetCellCountX(); ++i)
            EXPECT_TRUE(physics->agents.grid.GetCell(i, j).Empty());
    EXPECT_EQ(GameWorld().GetEntity(first), nullptr) << "its entities left the world";
}

TEST_F(ControllerTest, SetOwnerLeavesOneRegistryItemUnderTheNewId)
{
    CPhysicsSystemController& controller = BoxController();
    CPhysicsSystemController& other = BoxController(Vec3(20, 0, 0), true, 50);
    controller.AttachToWorld();
    other.AttachToWorld();
    // Item 42 stood before item 50. Under its new id 77 it has to come after it, so changing the
    // id in place would break the registry's order, which the check of the first item guards.
    controller.SetOwner(77);
    auto& registry = physics->agents.controllers;
    ASSERT_EQ(registry.Count(), 2u);
    EXPECT_EQ(registry.Find(kOwner), nullptr);
    EXPECT_EQ(registry.Find(77)->value, &controller);
    EXPECT_EQ(registry[0].id, 50) << "kept sorted";
    for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
        EXPECT_EQ(controller.GetEntityAt(int32_t(i))->GetAgent(), 77);
    controller.DetachFromWorld();
    other.DetachFromWorld();
}

TEST_F(ControllerTest, ExpiredEntitiesLeaveAtTheNextCheckAndTheLastOneStartsTheDissolve)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    scripts.Record("CEntitySkinnedMesh_StartDissolve");
    // Attaching draws the time of the first expiry check from the global random generator. Seeding
    // with 7, attaching, seeding with 7 again and drawing once repeats that same number, which
    // holds only while the attach makes this draw first.
    CPhysicsSystemController& controller = BoxController();
    // The first check lies 0.5 to 1 s after attaching, by the seeded draw.
    GetGlobalRandom().Seed(7);
    const float start = GameTime();
    controller.AttachToWorld();
    GetGlobalRandom().Seed(7);
    const float firstCheck = start + 0.5f + 0.5f * GetGlobalRandom().RandomFloat();

    CEntity* box = controller.GetEntityAt(0);
    CEntity* crate = controller.GetEntityAt(2);
    // Kept for the script event compared later, when the box's entity has already been removed.
    const uint32_t boxId = box->GetId();
    // The box's deletion ends; the crate's keeps running; the others have
    // none (-1).
    box->StartDissolving(0.02f, 0.02f);
    crate->StartDissolving(1.0f, 0.5f);
    // One frame of 0.05 s is longer than the box's 0.02 s and far shorter than the crate's times.
    // The entities are ticked by hand, as advancing the clock here does not do it for them.
    AdvanceGameTime(0.05f);
    box->PostPhysicsTick();
    crate->PostPhysicsTick();
    EXPECT_EQ(Mesh(box).GetAutoDeleteCountdown(), 0.0f);
    EXPECT_GT(Mesh(crate).GetAutoDeleteCountdown(), 0.0f);

    // Before the check nothing goes.
    controller.ProcessExpiredEntities();
    // Only 0.05 s have passed since the attach, short of even the earliest possible check at 0.5
    // s.
    if (GameTime() < firstCheck)
    {
        EXPECT_EQ(controller.GetEntitiesCount(), 4u);
    }
    // Together with the earlier frame this makes 1.15 s, beyond the latest possible first check at
    // 1 s, so the outcome no longer depends on the draw. The crate is not ticked in this span and
    // stays listed.
    AdvanceGameTime(1.1f);
    controller.ProcessExpiredEntities();
    EXPECT_EQ(Names(controller), (std::vector<std::string>{"heavy", "crate", "lid"}));
    // The event carries the owner's id, the number 11 and the id of the removed entity. Taking the
    // lines also empties the recorder, so the count at the end starts from here.
    EXPECT_EQ(scripts.TakeArgumentLines(), std::vector<std::string>{"42 11 " + std::to_string(boxId)});
    // The flag was cleared: a later check removes nothing more.
    AdvanceGameTime(0.6f);
    controller.ProcessExpiredEntities();
    EXPECT_EQ(controller.GetEntitiesCount(), 3u);

    // The rest expire (the crate's running deletion is not restarted): one
    // event each, then the dissolve call once.
    for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
        Mesh(controller.GetEntityAt(int32_t(i))).ScheduleAutoDelete(true);
    EXPECT_GE(Mesh(controller.GetEntityAt(0)).GetAutoDeleteCountdown(), 2.0f);
    // 200 frames of 0.05 s make 10 s, ample for a countdown of 2 s or a little more and the check
    // that follows it. The inner loop reads the entity count afresh because checks shrink the
    // list.
    for (int frame = 0; frame < 200; ++frame)
    {
        AdvanceGameTime(0.05f);
        for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
            controller.GetEntityAt(int32_t(i))->PostPhysicsTick();
        controller.ProcessExpiredEntities();
    }
    EXPECT_TRUE(controller.IsDead());
    const std::vector<SRecordedCall> calls = scripts.Calls();
    // Three events for heavy, crate and lid, and then a single dissolve call for the owner. It
    // comes last because it needs the entity list to be empty.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].function, "CEntitySkinnedMesh_StartDissolve");
    EXPECT_EQ(calls[3].arguments, (std::vector<std::string>{"42", "0"}));
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, TestAutoDeleteAsATable)
{
    CScriptRecorder scripts;
    CPhysicsSystemController& controller = BoxController();
    CPhysicsSystem& system = *controller.GetSystem();
    struct SCase
    {
        const char* what;
        uint32_t part;
        bool askScript;
        const char* answer;
        bool expected;
    };
    // Without asking the script, the body alone decides: sbox passes at 20 with no joint, heavy
    // fails on its 400, and the lid fails on its joint to the crate although it weighs only 2.
    // When the script is asked, it has the last word for sbox, and a missing function counts as
    // no.
    const SCase cases[] = {
        {"light, no constraint, not asked", kBox, false, nullptr, true},
        {"too heavy", kHeavy, false, nullptr, false},
        {"held by a constraint", kLid, false, nullptr, false},
        {"the script says yes", kBox, true, "true", true},
        {"the script says no", kBox, true, "false", false},
        {"no script function", kBox, true, nullptr, false},
    };
    for (const SCase& c : cases)
    {
        // A row with an answer installs the script function; a row without one deletes it, so that
        // no answer from an earlier row lingers. The calls are cleared for the same reason.
        if (c.answer != nullptr)
        {
            scripts.Record("TestAutodelete");
            scripts.Answer("TestAutodelete", c.answer);
        }
        else
            scripts.Run("if (\"TestAutodelete\" in getroottable()) delete getroottable().TestAutodelete;");
        scripts.ClearCalls();
        EXPECT_EQ(controller.TestAutoDelete(*system.GetPart(c.part).object, c.askScript), c.expected) << c.what;
        if (c.answer != nullptr)
        {
            // The script is given the owner's id and the body's name, once per question.
            EXPECT_EQ(scripts.TakeArgumentLines(), std::vector<std::string>{"42 sbox"}) << c.what;
        }
    }
    // A body without mass (fixed) never goes.
    system.GetPart(kBox).object->SetMass(0.0f);
    // Comes after the table because the rows use this same box at its full mass. With mass 0 it is
    // refused even though it is light and has no joint.
    EXPECT_FALSE(controller.TestAutoDelete(*system.GetPart(kBox).object, false));
}

TEST_F(ControllerTest, PinFreezesTheWholeBodiesAndAnswersThePreviousValue)
{
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    // The crate's own sub-mesh hidden: it counts as broken, so it stays.
    Mesh(EntityOf(controller, "crate")).SetMeshVisible(false, String("crate"));
    // The answer is the controller's own previous flag, not the state of any body, so the second
    // call answers true although the crate was never pinned.
    EXPECT_FALSE(controller.Pin(true));
    EXPECT_TRUE(Body(EntityOf(controller, "sbox")).IsPinned());
    EXPECT_TRUE(Body(EntityOf(controller, "lid")).IsPinned());
    EXPECT_FALSE(Body(EntityOf(controller, "crate")).IsPinned());
    EXPECT_TRUE(controller.Pin(false));
    EXPECT_FALSE(Body(EntityOf(controller, "sbox")).IsPinned());
    // Pinning a single entity skips the test for a hidden sub-mesh: the crate is still hidden here
    // and is pinned all the same.
    controller.PinEntity(true, EntityOf(controller, "crate"));
    EXPECT_TRUE(Body(EntityOf(controller, "crate")).IsPinned());
    // A null entity has to be accepted and do nothing; there is no result to compare.
    controller.PinEntity(true, nullptr);
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, ForcesPushAtTheCentreOfMassForExplosionsAndAtTheHitForShots)
{
    struct SCase
    {
        const char* what;
        EForceType type;
        bool spins;
    };
    const SCase cases[] = {{"explosion", EForceType::EXPLOSION, false}, {"shot", EForceType::POINT, true}};
    for (const SCase& c : cases)
    {
        // The pointer difference is the row's index, so the explosion case is built at y = 0 and
        // the shot case at y = 20.
        CPhysicsSystemController& controller = BoxController(Vec3(0, float(&c - cases) * 20.0f, 0));
        controller.AttachToWorld();
        Flush();
        CEntity* heavy = EntityOf(controller, "heavy");
        CForceInfo force;
        force.m_type = int32_t(c.type);
        force.m_force = Vec3(0, 400, 0);
        force.m_hitEntity = heavy;
        // The hit lies 0.25 to the side of the centre of mass along x while the force points along
        // y. Applied at that point it turns the body about z; applied at the centre it cannot.
        force.m_hitPosition = heavy->GetCenterOfMass() + Vec3(0.25f, 0, 0);
        controller.ApplyForce(force);
        CPhysicsObject& body = Body(heavy);
        // The force acts as an impulse: 400 on a mass of 400 gives a speed of 1, the same in both
        // cases, since the point of application affects only the spin.
        EXPECT_NEAR(body.GetVelocity().y, 1.0f, 1e-3f) << c.what;
        EXPECT_EQ(body.GetAngularVelocity().Length3() > 0.01f, c.spins) << c.what;
        // Anything but a static mesh is left alone.
        force.m_hitEntity = CEntity::NewDummy(GameWorld());
        controller.ApplyForce(force);
        GameWorld().RemoveEntity(*force.m_hitEntity);
        controller.DetachFromWorld();
    }
}

TEST_F(ControllerTest, VelocitiesAndLimitsGoToEveryBodyAndComeFromTheFirst)
{
    // A controller that was never initialised has no body to read, so its getters have to answer
    // zero.
    CPhysicsSystemController& empty = NewController();
    EXPECT_EQ(empty.GetVelocity(), Vec3(0, 0, 0));
    EXPECT_EQ(empty.GetAngularVelocity(), Vec3(0, 0, 0));
    EXPECT_EQ(empty.GetMaxVelocity(), 0.0f);

    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    Flush();
    controller.SetMaxVelocity(30.0f);
    controller.SetVelocity(Vec3(1, 2, 3));
    controller.SetAngularVelocity(Vec3(0, 0, 1));
    // The limit is not read back exactly, hence the wide tolerance of 2 around 30.
    EXPECT_NEAR(controller.GetMaxVelocity(), 30.0f, 2.0f);
    EXPECT_EQ(controller.GetVelocity(), Vec3(1, 2, 3));
    EXPECT_EQ(controller.GetAngularVelocity(), Vec3(0, 0, 1));
    // The getters read the first body only. The lid is the last one, so its value shows that the
    // setter reached the whole list.
    EXPECT_EQ(HkToVec3(Body(EntityOf(controller, "lid")).GetVelocity()), Vec3(1, 2, 3));
    // While a skeleton animates the parts, the linear velocity reads zero.
    physics->animation.bones = {"root"};
    controller.CreateSkeleton(CScriptObject(), String("rig"), Vec3(), Quaternion(), false, false);
    controller.EnableAnimation(true);
    EXPECT_EQ(controller.GetVelocity(), Vec3(0, 0, 0));
    // Only the linear velocity is masked during animation; the angular one is still read from the
    // body.
    EXPECT_EQ(controller.GetAngularVelocity(), Vec3(0, 0, 1));
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, CollisionGroupsRoundTripAndATableWithoutThemChangesNothing)
{
    CPhysicsSystemController& controller = BoxController();
    EXPECT_EQ(controller.Serialize().high, 16);
    EXPECT_EQ(controller.Serialize().low, 32);
    controller.Deserialize(std::nullopt);
    EXPECT_EQ(controller.Serialize().low, 32);
    controller.Deserialize(SCollisionGroups{3, 64});
    const SCollisionGroups groups = controller.Serialize();
    EXPECT_EQ(groups.high, 3);
    EXPECT_EQ(groups.low, 64);
    // The copy starts with the groups 16 and 32 of its own build, so reading 3 from it proves that
    // the saved groups were applied.
    CPhysicsSystemController& copy = BoxController(Vec3(20, 0, 0));
    copy.Deserialize(groups);
    EXPECT_EQ(copy.Serialize().high, 3);
}

TEST_F(ControllerTest, TheBoundsAreCachedForAFrameAndLeaveHiddenEntitiesOut)
{
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    // The bodies' boxes (the kit may add a little margin).
    const AABB whole = controller.GetBounds();
    // The left edge is sbox's, 0 - 0.5, and the right edge is the crate's and the lid's, 8 + 0.25.
    EXPECT_NEAR(whole.min.x, -0.5f, 0.1f);
    EXPECT_NEAR(whole.max.x, 8.25f, 0.1f);
    // The crate moves: the cache holds until the frame's upkeep.
    Body(EntityOf(controller, "crate")).SetTransform({20, 0, 0}, {});
    Body(EntityOf(controller, "lid")).SetTransform({20, 0, 0}, {});
    EXPECT_EQ(controller.GetBounds(), whole);
    // The expiry check doubles as the frame's upkeep and drops the cached box. A change to bodies
    // or visibility shows in GetBounds only after it.
    controller.ProcessExpiredEntities();
    // The transform moves the body's origin, and the crate's centre stays 8 from that origin: 20 +
    // 8 + 0.25 = 28.25.
    EXPECT_NEAR(controller.GetBounds().max.x, 28.25f, 0.1f);
    // Hidden entities do not count.
    physics->kinds.hiddenEntities.insert(EntityOf(controller, "crate"));
    physics->kinds.hiddenEntities.insert(EntityOf(controller, "lid"));
    controller.ProcessExpiredEntities();
    // With the crate and lid hidden, heavy is the farthest body left: 4 + 0.25 = 4.25.
    EXPECT_NEAR(controller.GetBounds().max.x, 4.25f, 0.1f);
    // By names: only those bodies; none of them: the empty box.
    const std::vector<String> names = {String("sbox")};
    // No upkeep ran since the last query and yet the result differs, so bounds asked for by name
    // do not come from the cached box.
    EXPECT_NEAR(controller.GetBoundsOfEntities(&names).max.x, 0.5f, 0.1f);
    EXPECT_NEAR((controller.GetCenterOfBoundingBox(&names) - Vec3(0, 0, 1)).Length(), 0.0f, 1e-3f);
    const std::vector<String> unknown = {String("nothing")};
    EXPECT_EQ(controller.GetBoundsOfEntities(&unknown), AABB::Empty());
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, TheNearestBorderGrowsWithTheMargin)
{
    CPhysicsSystemController& controller = BoxAlone();
    const AABB box = controller.GetBounds();
    // Taken from the measured box and not from the nominal 0.5, because the kit may add a margin
    // to its shapes.
    const float half = (box.max.x - box.min.x) * 0.5f;
    struct SCase
    {
        Vec3 eye;
        float margin;
        float distance;
    };
    // A positive margin is a length and a negative one a share of the half extent. For a nominal
    // box ending at x = 0.5 and an eye at x = 3, margin 0 gives 2.5, margin 0.5 gives 2, and
    // margin -1 grows the box by 1 x 0.5 and gives 2 as well. An eye inside the box gives 0.
    const SCase cases[] = {
        {{3, 0, 1}, 0.0f, 3.0f - box.max.x},
        {{3, 0, 1}, 0.5f, 2.5f - box.max.x},
        // A negative margin grows each axis by -m times half its extent.
        {{3, 0, 1}, -1.0f, 3.0f - box.max.x - half},
        {{0, 0, 1.2f}, 0.0f, 0.0f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(controller.NearestBoundingBoxBorder(c.eye, c.margin), c.distance, 1e-4f)
            << c.eye.x << " " << c.margin;
    controller.DetachFromWorld();
    // No entity: an empty box the segment misses.
    controller.DestroySubMesh(controller.GetEntityAt(0));
    // Drops the cached bounds, which would otherwise still describe the destroyed box. After that
    // -1 stands for no hit, distinct from the 0 of an eye inside.
    controller.ProcessExpiredEntities();
    EXPECT_EQ(controller.NearestBoundingBoxBorder(Vec3(3, 0, 1), 0.0f), -1.0f);
}

TEST_F(ControllerTest, CornersAreSeenUnlessLevelGeometryOfAnotherAgentIsInTheWay)
{
    CPhysicsSystemController& controller = BoxAlone();
    // A wall of agent 7 stands at x = 2 from z = -3 up to z = 1.2 (layer 3
    // is level geometry).
    CTestEntity* wallOwner = physics->Entity(7);
    // The shape takes half extents, so 2.1 about z = -0.9 reaches 1.2, and 0.1 about x = 2 puts
    // the wall between the box and eyes at x = 4. The body's info names the owner entity, through
    // which it belongs to agent 7.
    kit::RigidBody* wall = physics->Body(physics->Hold(kit::BoxShape::Create({0.1f, 5, 2.1f})), {2, 0, -0.9f},
                                         physics->Info(wallOwner), kit::MOTION_FIXED, 3);
    // The wall is only queued here; the flush puts it into the world, where the sight lines can
    // meet it.
    World().QueueAddEntity(*wall);
    Flush();
    struct SCase
    {
        const char* what;
        Vec3 eye;
        int32_t ignored;
        int32_t corner;
        float margin;
        bool seen;
    };
    // From (4, 0, 1) to the centre the line stays at z = 1, below the wall's top of 1.2, and is
    // blocked unless agent 7 is ignored. From z = 2 to the top corner at about 1.5 it never drops
    // to 1.2, so that corner is seen.
    const SCase cases[] = {
        {"centre behind the wall", {4, 0, 1}, -1, -1, 0.0f, false},
        {"centre, the wall's agent ignored", {4, 0, 1}, 7, -1, 0.0f, true},
        {"top corner over the wall", {4, 0, 2}, -1, 7, 0.0f, true},
        {"low corner behind it", {4, 0, 0.5f}, -1, 1, 0.0f, false},
        {"pushed out corner clear", {4, 0, 3}, -1, 15, 0.5f, true},
        {"pushed out into the wall", {4, 0, 3}, -1, 8 | 1, 2.0f, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(controller.IsBoundingBoxCornerVisible(c.eye, c.ignored, c.corner, c.margin), c.seen) << c.what;
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, TheScreenCentreSelectsTheBoxBelowTheCamera)
{
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    // Without a camera there is no screen centre to look through, and the answer is the same -1 as
    // for a miss.
    EXPECT_EQ(controller.BoundingBoxSelected(nullptr, 0.0f), -1.0f) << "no camera";
    GameWorld().CreateCamera();
    CEntityCamera* camera = GameWorld().GetCamera();
    // Looking straight down (-z) on the box from 10 m.
    camera->SetLocalTransform(Vec3(0, 0, 11), Quaternion());
    // The view is refreshed after the camera has moved, so that the selection works from the new
    // position.
    camera->UpdateView();
    const std::vector<String> box = {String("sbox")};
    const float fraction = controller.BoundingBoxSelected(&box, 0.0f);
    EXPECT_GT(fraction, 0.0f);
    // The result is a fraction along the ray and not a distance: the top of the box lies about 9.5
    // m below the camera, yet the value stays under 0.01.
    EXPECT_LT(fraction, 0.01f);
    const std::vector<String> crate = {String("crate")};
    EXPECT_EQ(controller.BoundingBoxSelected(&crate, 0.0f), -1.0f);
    // The crate starts at x = 7.75. A margin of 8.5 moves that edge to -0.75, past the line
    // straight down from the camera at x = 0.
    EXPECT_GT(controller.BoundingBoxSelected(&crate, 8.5f), 0.0f) << "a wide margin reaches the centre";
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, DestroySubMeshTellsTheOwnerAndReleasesTheAgentsControl)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    CFakeAgent agent(kOwner);
    // The agent has the controller's owner id, which is how the controller finds whose control to
    // release. It lives on the stack, so it has to be removed from the world before the test
    // returns.
    GameWorld().AddAgent(&agent);
    CEntity* crate = EntityOf(controller, "crate");
    agent.controlled = crate;
    // Read before the crate is destroyed, since the event is compared by id afterwards.
    const uint32_t id = crate->GetId();
    controller.DestroySubMesh(crate);
    EXPECT_EQ(agent.controlled, nullptr);
    EXPECT_EQ(Names(controller), (std::vector<std::string>{"sbox", "heavy", "lid"}));
    EXPECT_EQ(scripts.TakeArgumentLines(), std::vector<std::string>{"42 11 " + std::to_string(id)});
    // Not one of its entities: nothing.
    CEntity* other = CEntity::NewDummy(GameWorld());
    controller.DestroySubMesh(other);
    EXPECT_TRUE(scripts.TakeArgumentLines().empty());
    GameWorld().RemoveEntity(*other);
    GameWorld().RemoveAgent(&agent);
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, AnAttachmentBecomesAnEntityOnlyWhenAPartHasItsName)
{
    // Built without entities, so the parts are inactive and free to be brought in one at a time
    // through an attachment.
    CPhysicsSystemController& controller = BoxController(Vec3(), false);
    CEntity* skinned = CEntity::NewDummy(GameWorld());
    physics->kinds.attachments[skinned] = {{"heavy", Vec3(3, 3, 0), Quaternion()}, {"nothing", Vec3(), Quaternion()}};
    // No part is named like the second attachment: part 0 must not come.
    EXPECT_EQ(controller.CreatePhysicMeshFromAttachment(skinned, 1, false), nullptr);
    // Index 5 is past the two attachments, and the answer is null as for a name without a part.
    EXPECT_EQ(controller.CreatePhysicMeshFromAttachment(skinned, 5, false), nullptr);
    CEntity* made = controller.CreatePhysicMeshFromAttachment(skinned, 0, false);
    ASSERT_NE(made, nullptr);
    // The new entity is already in the world although AttachToWorld was never called on this
    // controller.
    EXPECT_TRUE(made->IsAttached());
    EXPECT_EQ(made->GetAgent(), kOwner);
    EXPECT_EQ(Body(made).info.category, CPhysicsSystemController::kAttachmentCategory);
    EXPECT_EQ(Body(made).GetPosition(), kit::Vector4(3, 3, 0));
    EXPECT_EQ(Names(controller), std::vector<std::string>{"heavy"});
    // The attachment named nothing was taken off the skinned mesh although no entity came of it,
    // so a null answer does not mean that the mesh is unchanged. The index out of range took
    // nothing off.
    EXPECT_EQ(physics->kinds.detached, (std::vector<std::string>{"nothing", "heavy"}));
    // Too heavy to go by itself.
    EXPECT_LT(Mesh(made).GetAutoDeleteCountdown(), 0.0f);
    GameWorld().RemoveEntity(*skinned);
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, DeletionSchedulingAndManualDissolveReachEveryEntity)
{
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    controller.ScheduleForDeletion(true);
    for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
        EXPECT_TRUE(controller.IsEntityDeletionDelayed(controller.GetEntityAt(int32_t(i))));
    EXPECT_FALSE(controller.IsEntityDeletionDelayed(nullptr));
    controller.ManualDissolve(0.25f);
    // Index 3 is the last of the four entities, so the value got through the whole list.
    EXPECT_EQ(Mesh(controller.GetEntityAt(3)).GetManualDissolve(), 0.25f);
    controller.DetachFromWorld();
}

TEST_F(ControllerTest, TrackingNeedsAStaticMeshBodyOrAKnownBodyName)
{
    CPhysicsSystemController& controller = BoxController();
    controller.AttachToWorld();
    Flush();
    EXPECT_FALSE(controller.TrackRotation(nullptr, 0.1f, 0.1f, String("x")));
    EXPECT_FALSE(controller.TrackConstraints(String("nothing"), 0.1f, 1.0f, 0, 9, 0));
    // The lid's joint is tracked, the lid's entity carries the given id.
    EXPECT_TRUE(controller.TrackConstraints(String("lid"), 0.1f, 1.0f, 1, 9, 0));
    EXPECT_EQ(EntityOf(controller, "lid")->GetAgent(), 9);
    // The null entity and the unknown name before it registered nothing; the count comes from the
    // lid's joint alone.
    EXPECT_EQ(World().GetConstraintListener()->GetTrackedCount(), 1u);
    // Knowing the body's name is not enough: heavy exists but has no joint to track.
    EXPECT_FALSE(controller.TrackConstraints(String("heavy"), 0.1f, 1.0f, 1, 9, 0)) << "no constraint";
    std::vector<std::pair<String, SPhysicsPartInfo>> info;
    controller.GetSystemInfo(info);
    ASSERT_EQ(info.size(), 4u);
    EXPECT_FALSE(info[0].second.animated);
    controller.DetachFromWorld();
}

TEST(ControllerScriptFunctions, TheTablesHoldEveryFunctionOnce)
{
    // The operations the scripts reach, by their names.
    const std::set<std::string> expected = {
        "constructor", "Null", "IsNull", "InitializePhysicSystem", "AttachToWorld", "DetachFromWorld", "SetOwner",
        "GetEntitiesCount", "GetEntity", "GetRootEntity", "GetEntityIndexByName", "GetEntityNameByIndex",
        "GetEntityNameById", "IsDead", "Pin", "PinEntity", "ApplyForce", "SetVelocity", "SetAngularVelocity",
        "GetVelocity", "GetAngularVelocity", "SetMaxVelocity", "GetMaxVelocity", "HasSurfaceVelocity",
        "GetSurfaceVelocity", "Serialize", "Deserialize", "UpdateCollisionGroup", "TrackRotation", "TrackConstraints",
        "GetSystemInfo", "ScheduleForDeletion", "IsEntityDeletionDelayed", "DissolveSubMeshes", "ManualDissolve",
        "DestroySubMesh", "CreatePhysicMeshFromAttachment", "SetGravity", "SetPhysProperties", "SetCollisionInfo",
        "HistoryBreaksCount", "HistoryBreakParentIdx", "HistoryBreakChildIdx", "HistoryPush", "Break", "BreakPassive",
        "CreateSkeleton", "GetSkeleton", "PlayAnimation", "PlayCustomAnimationFile", "IsAnimationPlaying",
        "IsCustomAnimationRunning", "SetAnimationSpeed", "GetAnimationLength", "GetAnimationProgress",
        "EnableAnimation", "EnableDynamicAnimation", "DisableAnimationOnEntity", "DynamicAnimationPrepare",
        "DynamicAnimationCleanup", "DynamicAnimationBreak", "SerializeAnimationState", "DeserializeAnimationState",
        "GetAttachmentPosition", "GetAttachmentOrientation", "IsBoundingBoxCornerVisible", "NearestBoundingBoxBorder",
        "BoundingBoxSelected", "GetCenterOfBoundingBox"};
    // A set would hide a function listed twice, so each insertion has to report that the name was
    // new. The comparison then works in both directions: a function added to or dropped from the
    // table must be changed in the expected names too.
    std::set<std::string> listed;
    for (size_t i = 0; i < kPhysicsSystemControllerFunctionCount; ++i)
        EXPECT_TRUE(listed.insert(kPhysicsSystemControllerFunctions[i].name).second)
            << kPhysicsSystemControllerFunctions[i].name;
    EXPECT_EQ(listed, expected);
    std::set<std::string> breakInfo;
    for (size_t i = 0; i < kBreakInfoFunctionCount; ++i)
        breakInfo.insert(kBreakInfoFunctions[i].name);
    EXPECT_EQ(breakInfo, (std::set<std::string>{"constructor", "IsSuccess", "IsParentEntityDestroyed",
                                                 "ChangedSomething", "NewEntitiesIndex"}));
}
} // namespace
