// Physics system controllers made, broken and released by scripts, and the
// class functions acting on a static mesh's body.
#include "script_api/physics/ScriptPhysicsFixture.h"


#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsUserData.h"

#include <cstdio>
#include <string>
#include <vector>

TEST_F(ScriptPhysicsTest, ScriptControllerIsBuiltAttachedBrokenAndReleasedOnce)
{
    ScriptBox();
    ASSERT_FALSE(B("q_C.IsDead()"));
    const int64_t entities = I("q_C.GetEntitiesCount()");
    ASSERT_GT(entities, 0);
    EXPECT_EQ(S("q_C.GetEntityNameByIndex(0)"), "sbox");
    EXPECT_EQ(S("q_C.GetEntityNameByIndex(" + std::to_string(entities) + ")"), "");
    EXPECT_EQ(S("q_C.GetEntityNameByIndex(-1)"), "");
    EXPECT_EQ(I("q_C.GetEntityIndexByName(\"sbox\")"), 0);
    EXPECT_EQ(I("q_C.GetEntityIndexByName(\"nothing\")"), -1);
    EXPECT_EQ(api->GetState().physicsCounts.controllers, 1u);

    // The collision groups into a table and back.
    Run("q_T <- {}; q_C.Serialize(q_T)");
    EXPECT_EQ(I("q_T.Phys_CollisionGroupHi"), 16);
    EXPECT_EQ(I("q_T.Phys_CollisionGroupLo"), 32);
    EXPECT_FALSE(B("q_C.DeserializeAnimationState({ Mapping = [], Pinned = [] })"));

    // An explosion under the box breaks it: pieces are made.
    Run("q_Sbox <- q_C.GetEntity(0);"
        "q_Info <- q_C.Break(CForceInfo(1, 0.0, 0.0, 10.0, 0.0, 0.0, 1.0, q_Sbox, -1, -1, 5.0), false, false)");
    EXPECT_TRUE(B("q_Info.IsSuccess()"));
    EXPECT_TRUE(B("q_Info.ChangedSomething()"));
    EXPECT_GT(I("q_C.GetEntitiesCount()"), entities);
    EXPECT_EQ(api->GetState().physicsCounts.breaks, 1u);
    // A missing force breaks nothing.
    EXPECT_FALSE(B("q_C.Break(null, false, false).IsSuccess()"));

    // Releasing the instance (and the null class functions) destroys the
    // controller once; its entities leave the world.
    const uint32_t before = GameWorld().GetEntityCount();
    Run("CPhysicsSystemController.AttachToWorld(null); CPhysicsSystemController.DetachFromWorld(null);"
        "CPhysicsSystemController.ScheduleForDeletion(null, true); CPhysicsSystemController.DissolveSubMeshes(null)");
    Run("q_Sbox = null; q_Info = null; q_C = null; collectgarbage()");
    EXPECT_LT(GameWorld().GetEntityCount(), before);
}

// The box queries take the body names a script passes: an array picks
// those bodies, anything else means the whole system.
TEST_F(ScriptPhysicsTest, BoundingBoxCentreOfTheNamedBodies)
{
    ScriptBox();
    EXPECT_NEAR(F("q_C.GetCenterOfBoundingBox([\"sbox\"]).X"), 0.0f, 1e-3f);
    EXPECT_NEAR(F("q_C.GetCenterOfBoundingBox([\"sbox\"]).Z"), 1.0f, 1e-3f);
    const float whole = F("q_C.GetCenterOfBoundingBox(null).X");
    EXPECT_GT(whole, 3.0f) << "the whole system spans x -0.5 to 8.25";
    EXPECT_FLOAT_EQ(F("q_C.GetCenterOfBoundingBox(\"sbox\").X"), whole) << "no array: the whole";
    EXPECT_FLOAT_EQ(F("q_C.GetCenterOfBoundingBox().X"), whole) << "no argument: the whole";
}

TEST_F(ScriptPhysicsTest, BodyPropertiesReadBackThroughTheKit)
{
    ScriptBox();
    Run("q_E <- q_C.GetEntity(q_C.GetEntityIndexByName(\"heavy\"))");
    CEntity* heavy = GameWorld().GetEntity(uint32_t(I("q_E.GetId()")));
    ASSERT_NE(heavy, nullptr);
    CPhysicsObjectDynamic& object = Body(heavy);
    kit::RigidBody& body = *object.GetRigidBody();

    EXPECT_TRUE(B("CPhysicsSystemController.SetGravity(q_E, 0.0)"));
    EXPECT_FLOAT_EQ(body.GetGravityFactor(), 0.0f);
    EXPECT_TRUE(B("CPhysicsSystemController.SetGravity(q_E, 0.5)"));
    EXPECT_NEAR(body.GetGravityFactor(), 0.5f, 0.01f);
    // -1 skips a value: only the linear damping changes.
    const float mass = object.GetMass();
    const float angular = body.GetAngularDamping();
    EXPECT_TRUE(B("CPhysicsSystemController.SetPhysProperties(q_E, -1, 0.5, -1, -1, -1)"));
    EXPECT_NEAR(body.GetLinearDamping(), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(object.GetMass(), mass);
    EXPECT_FLOAT_EQ(body.GetAngularDamping(), angular);
    EXPECT_TRUE(B("CPhysicsSystemController.SetPhysProperties(q_E, 100.0, -1, -1, -1, -1)"));
    EXPECT_FLOAT_EQ(object.GetMass(), 100.0f);

    // Not a static mesh, or nothing: false and nothing changes.
    Run("q_D <- CEntity.CreateDummy()");
    for (const char* call : {"CPhysicsSystemController.SetGravity(q_D, 2.0)",
                             "CPhysicsSystemController.SetGravity(null, 2.0)",
                             "CPhysicsSystemController.SetPhysProperties(q_D, 1, 1, 1, 1, 1)",
                             "CPhysicsSystemController.IsEntityDeletionDelayed(q_D)",
                             "CPhysicsSystemController.IsEntityDeletionDelayed(q_E)",
                             "CPhysicsSystemController.TrackRotation(null, q_E, 1.0, 1.0, 0, 1.0, 0.0, \"x\")",
                             "CPhysicsSystemController.TrackRotation(q_C, q_D, 1.0, 1.0, 0, 1.0, 0.0, \"x\")",
                             "CPhysicsSystemController.TrackConstraints(null, \"crate\", 1.0, 1.0, true, 5, false)",
                             "CPhysicsSystemController.TrackConstraints(q_C, \"nothing\", 1.0, 1.0, true, 5, false)"})
        EXPECT_FALSE(B(call)) << call;
    EXPECT_FLOAT_EQ(body.GetGravityFactor(), 0.5f);
    // No surface velocity on the box's parts, none on a dummy.
    EXPECT_FALSE(B("CPhysicsSystemController.HasSurfaceVelocity(q_E)"));
    EXPECT_FALSE(B("CPhysicsSystemController.HasSurfaceVelocity(q_D)"));
    EXPECT_FLOAT_EQ(F("CPhysicsSystemController.GetSurfaceVelocity(null).X"), 0.0f);
    // The joined crate tracks its constraint under the agent id.
    EXPECT_TRUE(B("CPhysicsSystemController.TrackConstraints(q_C, \"crate\", 1.0, 1.0, true, 5, false)"));
    EXPECT_EQ(I("q_C.GetEntity(q_C.GetEntityIndexByName(\"crate\")).GetAgent()"), 5);
}

TEST_F(ScriptPhysicsTest, SystemInfoNestsThePartsByBodyName)
{
    ScriptBox();
    Run("q_I <- q_C.GetSystemInfo()");
    // The top-level parts, each keyed by its body name.
    for (const char* part : {"sbox", "heavy", "crate", "lid"})
    {
        EXPECT_TRUE(B(std::string("\"") + part + "\" in q_I")) << part;
        EXPECT_FALSE(B(std::string("q_I.") + part + ".Animated")) << part << ": no skeleton binding";
    }
    EXPECT_EQ(S("q_I.sbox.State"), "Active");
    EXPECT_EQ(S("q_I.sbox.Type"), "Shootable");
    // The shootable box's pieces under "Children", not yet released.
    EXPECT_EQ(I("q_I.sbox.Children.len()"), 3);
    EXPECT_EQ(S("q_I.sbox.Children.p1.State"), "Not Active");
    EXPECT_FALSE(B("\"Children\" in q_I.heavy"));
    EXPECT_FALSE(B("\"Children\" in q_I.sbox.Children.p0"));
}

namespace
{
class CRecordingCollisionDisplay : public IPhysicsCollisionDisplay
{
public:
    bool IsOn() override { return on; }
    void AddCollisionInfo(int32_t entity, uint32_t mask, float minInterval, float minSpeed) override
    {
        char text[96];
        std::snprintf(text, sizeof(text), "%d %u %g %g", entity, mask, minInterval, minSpeed);
        kept.push_back(text);
    }
    bool on = false;
    std::vector<std::string> kept;
};

class ScriptCollisionInfoTest : public ScriptPhysicsTest
{
protected:
    void SetUp() override
    {
        physicsHooks.collisionDisplay = &display;
        ScriptPhysicsTest::SetUp();
        api->GetState().entityKinds.emitterEvents = &emitterEvents;
    }
    CRecordingCollisionDisplay display;
    CParticleEmitterEvents emitterEvents;
};
} // namespace

TEST_F(ScriptCollisionInfoTest, SettingsGoToTheBodyOrToTheRunningDisplay)
{
    ScriptBox();
    Run("q_E <- q_C.GetEntity(q_C.GetEntityIndexByName(\"heavy\"))");
    CEntity* heavy = GameWorld().GetEntity(uint32_t(I("q_E.GetId()")));
    ASSERT_NE(heavy, nullptr);
    const CPhysicsEntityInfo& info = Body(heavy).info;

    EXPECT_TRUE(B("CPhysicsSystemController.SetCollisionInfo(q_E, 6, 0.5, 2.0)"));
    EXPECT_EQ(info.reportMask, 6u);
    EXPECT_FLOAT_EQ(info.lastReportTime, -1.0f);
    EXPECT_FLOAT_EQ(info.minReportInterval, 0.5f);
    EXPECT_FLOAT_EQ(info.minReportSpeed, 2.0f);

    // Entities without bodies to report: false.
    Run("q_D <- CEntity.CreateDummy(); q_Mesh <- CEntity.CreateMesh(\"\", false, 0, \"\", null)");
    for (const char* call : {"CPhysicsSystemController.SetCollisionInfo(q_D, 1, 0.0, 0.0)",
                             "CPhysicsSystemController.SetCollisionInfo(q_Mesh, 1, 0.0, 0.0)",
                             "CPhysicsSystemController.SetCollisionInfo(null, 1, 0.0, 0.0)"})
        EXPECT_FALSE(B(call)) << call;

    // A particle emitter keeps the settings for its particle bodies.
    Run("q_P <- CEntityParticleEmitter.CreateEmptyEmitter(0)");
    auto* emitter = dynamic_cast<CEntityParticleEmitter*>(GameWorld().GetEntity(uint32_t(I("q_P.GetId()"))));
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(B("CPhysicsSystemController.SetCollisionInfo(q_P, 3, 0.25, 1.0)"));
    EXPECT_EQ(emitter->GetParticleCollisionInfo().reportMask, 3u);
    EXPECT_FLOAT_EQ(emitter->GetParticleCollisionInfo().lastReportTime, -1.0f);

    // While the debug display runs it keeps the settings; the body keeps its
    // own and the answer is false.
    display.on = true;
    EXPECT_FALSE(B("CPhysicsSystemController.SetCollisionInfo(q_E, 9, 1.5, 3.0)"));
    EXPECT_EQ(display.kept, (std::vector<std::string>{std::to_string(heavy->GetId()) + " 9 1.5 3"}));
    EXPECT_EQ(info.reportMask, 6u);
    EXPECT_FALSE(B("CPhysicsSystemController.SetCollisionInfo(null, 9, 1.5, 3.0)"));
    EXPECT_EQ(display.kept.size(), 1u);
}

TEST_F(ScriptPhysicsTest, EditorMeshShowsOnlyTheSubMeshesNamedLikeTheSystemsBodies)
{
    const uint32_t before = GameWorld().GetEntityCount();
    Run("q_Ed <- CEntity.CreateEditorMesh(q_BoxMesh, q_Box, false, 3, \"\", null)");
    CEntity* entity = GameWorld().GetEntity(uint32_t(I("q_Ed.GetId()")));
    ASSERT_NE(entity, nullptr);
    IWorldStaticMesh& mesh = Mesh(entity);
    EXPECT_EQ(mesh.GetPhysicsObject(), nullptr) << "no body";
    EXPECT_EQ(entity->GetRenderLayer(), 3u);
    // The system's top-level bodies show; the box's pieces stay hidden.
    for (const char* shown : {"sbox", "heavy", "crate", "lid"})
        EXPECT_TRUE(mesh.IsMeshVisible(String(shown))) << shown;
    for (const char* hidden : {"p0", "p1", "p2"})
        EXPECT_FALSE(mesh.IsMeshVisible(String(hidden))) << hidden;
    // Only the mesh entity stays: the system built for the names is gone.
    EXPECT_EQ(GameWorld().GetEntityCount(), before + 1);

    // A system file that does not load leaves every sub-mesh shown.
    Run("q_Ed2 <- CEntity.CreateEditorMesh(q_BoxMesh, \"levels/t/missing\", false, 0, \"\", null)");
    IWorldStaticMesh& whole = Mesh(GameWorld().GetEntity(uint32_t(I("q_Ed2.GetId()"))));
    for (const char* shown : {"sbox", "p0", "heavy"})
        EXPECT_TRUE(whole.IsMeshVisible(String(shown))) << shown;
}

// A rolling ball's subscription: the minimum spin speed is the sixth
// argument; the fourth is only kept.
TEST_F(ScriptPhysicsTest, TrackRotationSubscribesTheBallWithItsSpinSpeedAndAxis)
{
    CAssetBuilder builder;
    builder.Ball("ball", {0, 0, 1}, 2.0f, 0.25f);
    Asset("ball", builder.Finish());
    WriteMesh("ballmesh", {{"ball", {MakePlateChunk(0, 0, 1, 0.25f)}, 0}});
    // The controller argument is not needed.
    const struct
    {
        const char* controller;
        const char* axis;
        uint8_t code;
    } cases[] = {{"q_C", "x", 1}, {"null", "Y", 0}};
    for (auto [controller, axis, code] : cases)
    {
        SCOPED_TRACE(axis);
        Run("q_C <- CPhysicsSystemController(78); q_C.InitializePhysicSystem(\"" +
            std::string(Path("ball").GetText()) + "\", \"" + std::string(Path("ballmesh").GetText()) +
            "\", CPPVec(0.0, 0.0, 0.0), CPPQuat(), 16, 32, 1.0, 4, 3, \"set\", false, true);"
            "CPhysicsSystemController.AttachToWorld(q_C); q_E <- q_C.GetEntity(0)");
        Flush();
        EXPECT_TRUE(B(std::string("CPhysicsSystemController.TrackRotation(") + controller +
                      ", q_E, 0.5, 10.0, 0, 0.1, 0.0, \"" + axis + "\")"));
        CEntity* ball = GameWorld().GetEntity(uint32_t(I("q_E.GetId()")));
        ASSERT_NE(ball, nullptr);
        const SContactSubscription* subscription =
            GetEntityInfo(Body(ball).GetRigidBody()->GetUserData())->contactSubscription;
        ASSERT_NE(subscription, nullptr);
        EXPECT_FLOAT_EQ(subscription->minDistance, 0.5f);
        EXPECT_FLOAT_EQ(subscription->secondThreshold, 10.0f);
        EXPECT_FLOAT_EQ(subscription->minAngularSpeed, 0.1f);
        EXPECT_EQ(subscription->flags, SContactSubscription::ROLL);
        EXPECT_EQ(subscription->axis, code);
        Run("q_E = null; q_C = null; collectgarbage()");
    }
}

// Props made by scripts report their collisions like the parts of a
// physics system.
TEST_F(ScriptPhysicsTest, ScriptMadeMeshBodiesCarryTheSystemPartCategory)
{
    // A one-body asset with its physics mesh under the same path.
    Parts("one", "one", {{"one", {0, 0, 1}, 0.0f, 0.25f, 0}});
    for (const std::string call : {std::string("CEntity.CreateMesh(q_BoxMesh, true, 0, \"\", null)"),
                                   "CEntity.CreateMeshWithHKX(q_BoxMesh, \"" +
                                       std::string(Path("one").GetText()) + "\", 0, \"\", null)"})
    {
        Run("q_P <- " + call);
        CEntity* entity = GameWorld().GetEntity(uint32_t(I("q_P.GetId()")));
        ASSERT_NE(entity, nullptr) << call;
        auto* body = dynamic_cast<CPhysicsObject*>(Mesh(entity).GetBody());
        ASSERT_NE(body, nullptr) << call;
        EXPECT_EQ(body->info.category, uint32_t(PRC_SYSTEM_PART)) << call;
        EXPECT_EQ(body->info.owner, entity) << call;
    }
}
