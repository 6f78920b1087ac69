// Physics system controllers made, broken and released by scripts, and the
// class functions acting on a static mesh's body.
#include "script_api/physics/ScriptPhysicsFixture.h"


#include <string>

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
