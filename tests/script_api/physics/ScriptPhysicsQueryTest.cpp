// Ray traces from scripts, the hit record, water volumes and the physics
// world's controls.
#include "script_api/physics/ScriptPhysicsFixture.h"

#include "physics/PhysicsWorld.h"

#include <string>

TEST_F(ScriptPhysicsTest, TracesAnswerRecordsAndSortedLists)
{
    ScriptBox();
    // A ray down onto the box: the top of "sbox" (centre z 1, half 0.5).
    Run("q_H <- QPhysic.Trace(0.0, 0.0, 10.0, 0.0, 0.0, -10.0, -1, false)");
    ASSERT_TRUE(B("q_H.Hit"));
    EXPECT_NEAR(F("CPhysicsContactInfo.HitPos(q_H).Z"), 1.5f, 1e-3f);
    EXPECT_NEAR(F("CPhysicsContactInfo.HitNormalVector(q_H).Z"), 1.0f, 1e-3f);
    EXPECT_NEAR(F("CPhysicsContactInfo.HitFraction(q_H)"), 8.5f / 20.0f, 1e-3f);
    EXPECT_EQ(I("CPhysicsContactInfo.EntityIdHit(q_H)"), I("q_C.GetEntity(0).GetId()"));
    EXPECT_EQ(I("CPhysicsContactInfo.EntityHit(q_H).GetId()"), I("q_C.GetEntity(0).GetId()"));
    // Reversing twice restores the normal; the position stays.
    Run("CPhysicsContactInfo.ReverseNormal(q_H)");
    EXPECT_NEAR(F("CPhysicsContactInfo.HitNormalVector(q_H).Z"), -1.0f, 1e-3f);
    Run("CPhysicsContactInfo.ReverseNormal(q_H)");
    EXPECT_NEAR(F("CPhysicsContactInfo.HitNormalVector(q_H).Z"), 1.0f, 1e-3f);
    EXPECT_NEAR(F("CPhysicsContactInfo.HitPos(q_H).Z"), 1.5f, 1e-3f);

    // A miss still answers a record: no hit, no entity.
    Run("q_M <- QPhysic.Trace(50.0, 50.0, 10.0, 50.0, 50.0, 5.0, -1, false)");
    EXPECT_FALSE(B("q_M.Hit"));
    const struct
    {
        const char* call;
        int64_t value;
    } missing[] = {{"CPhysicsContactInfo.OIDHit(q_M)", -1},
                   {"CPhysicsContactInfo.EntityIdHit(q_M)", 0},
                   {"CPhysicsContactInfo.BoneHit(q_M)", -1},
                   {"CPhysicsContactInfo.ChildHit(q_M)", 4294967295},
                   {"CPhysicsContactInfo.EntityIdHit(null)", 0},
                   {"CEntity.IsNull(CPhysicsContactInfo.EntityHit(q_M)) ? 1 : 0", 1}};
    for (const auto& m : missing)
        EXPECT_EQ(I(m.call), m.value) << m.call;

    // Multi-traces: zero, one, many; sorted nearest first; outside the list
    // a record without hit.
    EXPECT_EQ(I("QPhysic.TraceMulti(50.0, 50.0, 10.0, 50.0, 50.0, 5.0, -1, false)"), 0);
    EXPECT_FALSE(B("QPhysic.GetTraceMultiContactInfo(0).Hit"));
    EXPECT_GE(I("QPhysic.TraceMulti(4.0, 0.0, 10.0, 4.0, 0.0, -10.0, -1, false)"), 1);
    EXPECT_TRUE(B("QPhysic.GetTraceMultiContactInfo(0).Hit"));
    const int64_t many = I("QPhysic.TraceMultiSorted(12.0, 0.0, 1.0, -5.0, 0.0, 1.0, -1, false)");
    ASSERT_GE(many, 3);
    for (int64_t i = 1; i < many; ++i)
        EXPECT_GE(F("CPhysicsContactInfo.HitPos(QPhysic.GetTraceMultiContactInfo(" + std::to_string(i) + ")).X"),
                  -100.0f);
    for (int64_t i = 1; i < many; ++i)
        EXPECT_LE(F("CPhysicsContactInfo.HitPos(QPhysic.GetTraceMultiContactInfo(" + std::to_string(i) + ")).X"),
                  F("CPhysicsContactInfo.HitPos(QPhysic.GetTraceMultiContactInfo(" + std::to_string(i - 1) + ")).X"))
            << i;
    for (const std::string& index : {std::to_string(many), std::string("-1")})
    {
        Run("q_O <- QPhysic.GetTraceMultiContactInfo(" + index + ")");
        EXPECT_FALSE(B("q_O.Hit")) << index;
        EXPECT_FLOAT_EQ(F("CPhysicsContactInfo.HitFraction(q_O)"), 0.0f) << index;
        EXPECT_EQ(I("CPhysicsContactInfo.OIDHit(q_O)"), -1) << index;
    }
    // A copy outlives the list's next trace.
    Run("q_Near <- QPhysic.GetTraceMultiContactInfo(0); QPhysic.TraceMulti(0, 0, 0, 0, 0, 0, -1, false)");
    EXPECT_TRUE(B("q_Near.Hit"));
    EXPECT_GT(api->GetState().physicsCounts.traces, 0u);
}

TEST_F(ScriptPhysicsTest, WaterVolumesByIdAndTheirTrace)
{
    Run("q_W <- CPhysicsWater.CreatePhantom(CPPVec(20.0, 0.0, 0.0), CPPQuat(), CPPVec(2.0, 2.0, 1.0),"
        " CPPVec(0.0, 0.0, 0.0), true, -0.5, 2.0, 1.0, 9)");
    const int64_t id = I("q_W.GetId()");
    EXPECT_GT(id, 0);
    EXPECT_EQ(World().GetWaters().GetWaterCount(), 1u);
    EXPECT_EQ(I("CPhysicsWater.GetPhantom(" + std::to_string(id) + ").GetId()"), id);
    EXPECT_EQ(api->GetState().physicsCounts.waters, 1u);
    Run("q_W.SetDensity(-0.25); q_W.SetEnabled(true); q_W.SetFlow(CPPVec(1.0, 0.0, 0.0))");
    EXPECT_FLOAT_EQ(World().GetWaters().GetWater(uint32_t(id))->density, -0.25f);
    Flush();

    // The water trace finds the volume's top; the child field names the
    // volume's owner (the physics layer's water hit).
    Run("q_H <- QPhysic.TraceWater(20.0, 0.0, 5.0, 20.0, 0.0, -5.0, false)");
    ASSERT_TRUE(B("q_H.Hit"));
    EXPECT_EQ(I("CPhysicsContactInfo.WaterAgentHit(q_H)"), 9);
    EXPECT_NEAR(F("CPhysicsContactInfo.HitPos(q_H).Z"), 1.0f, 1e-3f);
    EXPECT_FALSE(B("QPhysic.TraceWater(40.0, 0.0, 5.0, 40.0, 0.0, -5.0, true).Hit"));

    // Moved: the trace follows; unknown ids change nothing.
    Run("CPhysicsWater.SetTransform(" + std::to_string(id) + ", 30.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0);"
        "CPhysicsWater.SetTransform(999, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0); CPhysicsWater.DestroyPhantom(999)");
    Flush();
    EXPECT_TRUE(B("QPhysic.TraceWater(30.0, 0.0, 5.0, 30.0, 0.0, -5.0, false).Hit"));
    EXPECT_EQ(ErrorOf("CPhysicsWater.GetPhantom(999).GetId()"), "Invalid Instance Type");

    // Destroyed: the kept instance turns null, the id finds nothing.
    Run("CPhysicsWater.DestroyPhantom(" + std::to_string(id) + ")");
    EXPECT_EQ(World().GetWaters().GetWaterCount(), 0u);
    EXPECT_EQ(ErrorOf("q_W.GetId()"), "Invalid Instance Type");
    EXPECT_EQ(ErrorOf("CPhysicsWater.GetPhantom(" + std::to_string(id) + ").GetId()"), "Invalid Instance Type");
}

namespace
{
class CFixedInput : public IScriptPlayerInput
{
public:
    Vec3 GetMove() override { return Vec3(1.0f, -2.0f, 0.5f); }
    Vec3 GetViewAngles() override { return Vec3(0.1f, 0.2f, -0.3f); }
};
}

TEST_F(ScriptPhysicsTest, PlayerInputStatesInTheScriptsAxesAndDegrees)
{
    // No input: zero.
    EXPECT_FLOAT_EQ(F("QPhysic.GetPlayerControlState().Y"), 0.0f);
    CFixedInput input;
    api->GetState().SetPlayerInput(&input);
    // Forward is positive y for the scripts.
    EXPECT_FLOAT_EQ(F("QPhysic.GetPlayerControlState().X"), 1.0f);
    EXPECT_FLOAT_EQ(F("QPhysic.GetPlayerControlState().Y"), 2.0f);
    EXPECT_FLOAT_EQ(F("QPhysic.GetPlayerControlState().Z"), 0.5f);
    // (turn about the vertical, up or down, roll) in degrees.
    EXPECT_NEAR(F("QPhysic.GetPlayerViewState().X"), 11.459156f, 1e-4f);
    EXPECT_NEAR(F("QPhysic.GetPlayerViewState().Y"), 5.729578f, 1e-4f);
    EXPECT_NEAR(F("QPhysic.GetPlayerViewState().Z"), -17.188734f, 1e-4f);
    api->GetState().SetPlayerInput(nullptr);
}

TEST_F(ScriptPhysicsTest, WorldControlsAndObjectPositions)
{
    Run("QPhysic.SetGravity(9.81); QPhysic.MarkForWrite(true); QPhysic.MarkForRead(false)");
    EXPECT_FLOAT_EQ(World().GetGravity(), 9.81f);
    EXPECT_GE(F("QPhysic.GetPhysicsDelta()"), 0.0f);
    EXPECT_GE(F("QPhysic.GetCorrectedPhysicsDelta()"), F("QPhysic.GetPhysicsDelta()"));

    ScriptBox("2.0, 0.0, 0.0");
    // A static mesh: its body's position; another entity: its own; null: 0.
    CEntity* box = GameWorld().GetEntity(uint32_t(I("q_C.GetEntity(0).GetId()")));
    ASSERT_NE(box, nullptr);
    const kit::Vector4 origin = Body(box).GetPosition();
    EXPECT_NEAR(F("QPhysic.GetPhysicObjectPos(q_C.GetEntity(0)).X"), origin.x, 1e-3f);
    EXPECT_NEAR(F("QPhysic.GetPhysicObjectPos(q_C.GetEntity(0)).Z"), origin.z, 1e-3f);
    EXPECT_NEAR(origin.x, 2.0f, 1e-3f);
    Run("q_D <- CEntity.CreateDummy(); q_D.SetPosition(5.0, 6.0, 7.0)");
    GameWorld().GetTransformManager().Update();
    CEntity* dummy = GameWorld().GetEntity(uint32_t(I("q_D.GetId()")));
    ASSERT_NE(dummy, nullptr);
    const std::string node = std::to_string(dummy->GetTransformNode());
    EXPECT_NEAR(F("QPhysic.GetPhysicObjectPos(q_D).Y"), 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(F("QPhysic.GetPhysicObjectPos(null).X"), 0.0f);
    // Transform nodes: the dummy's, and none for an index outside.
    EXPECT_NEAR(F("QPhysic.GetWorldPosition(" + node + ").Z"), 7.0f, 1e-3f);
    EXPECT_FLOAT_EQ(F("QPhysic.GetWorldPosition(-1).Z"), 0.0f);
    EXPECT_FLOAT_EQ(F("QPhysic.GetWorldRotation(1000000).W"), 1.0f);
}

TEST_F(ScriptPhysicsTest, CollisionPhantomsReportContactsUntilRemoved)
{
    ScriptBox();
    Run("q_Events <- []; function DirectAgentEvent(agent, owner, x, y, z, nx, ny, nz, bone, index) {"
        " q_Events.append([agent, owner]) }");
    // A box over the breakable's top: it touches the box entity (agent 77).
    Run("q_P <- CCollisionPhantom.Phantom_CreateBox(0.0, 0.0, 1.6, 1.0, 0.0, 0.0, 0.0, 0.3, 0.3, 0.3, -1, 5)");
    EXPECT_EQ(api->GetState().GetPhantomCount(), 1u);
    const int64_t touched = I("CCollisionPhantom.Phantom_UpdateAndCheckCollisionsAt(q_P, 0.0, 0.0, 1.6, 1.0, 0.0, 0.0,"
                              " 0.0)");
    ASSERT_GE(touched, 1);
    EXPECT_EQ(I("q_Events.len()"), touched);
    EXPECT_EQ(I("q_Events[0][0]"), 5);
    EXPECT_EQ(I("q_Events[0][1]"), 77);
    // Moved far away: nothing.
    EXPECT_EQ(I("CCollisionPhantom.Phantom_UpdateAndCheckCollisionsAt(q_P, 50.0, 50.0, 50.0, 1.0, 0.0, 0.0, 0.0)"), 0);

    // A disc ignoring the box's id reports nothing there.
    Run("q_Disc <- CCollisionPhantom.Phantom_CreateDisc(0.0, 0.0, 1.5, 0.4, 77, 5)");
    EXPECT_EQ(I("CCollisionPhantom.Phantom_UpdateAndCheckCollisionsAt(q_Disc, 0.0, 0.0, 1.5, 1.0, 0.0, 0.0, 0.0)"),
              0);

    // Removed: the kept instances are null, a second removal does nothing.
    Run("q_Keep <- q_P; CCollisionPhantom.Phantom_Remove(q_P); CCollisionPhantom.Phantom_Remove(q_Keep);"
        "CCollisionPhantom.Phantom_Remove(null)");
    EXPECT_EQ(api->GetState().GetPhantomCount(), 1u);
    EXPECT_EQ(I("CCollisionPhantom.Phantom_UpdateAndCheckCollisionsAt(q_Keep, 0.0, 0.0, 1.6, 1.0, 0.0, 0.0, 0.0)"),
              0);
    Run("CCollisionPhantom.Phantom_Remove(q_Disc)");
    EXPECT_EQ(api->GetState().GetPhantomCount(), 0u);
    EXPECT_EQ(api->GetState().physicsCounts.phantoms, 2u);
}
