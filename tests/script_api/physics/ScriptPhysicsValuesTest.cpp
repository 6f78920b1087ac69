// The force and decal descriptions scripts make and read.
#include "script_api/physics/ScriptPhysicsFixture.h"

#include <string>

TEST_F(ScriptPhysicsTest, ForceInfoConstructorFillsByArgumentCount)
{
    Run("q_E <- CEntity.CreateDummy()");
    const struct
    {
        const char* args;
        int64_t type;
        float dirZ, posZ, range;
        int64_t bone, child;
        bool entity;
    } cases[] = {
        {"", 2, 0, 0, -1, -1, -1, false},
        {"1, 0.0, 0.0, 1.0", 1, 1, 0, -1, -1, -1, false},
        {"1, 0, 0, 2, 0, 0, 3", 1, 2, 3, -1, -1, -1, false},
        {"1, 0, 0, 2, 0, 0, 3, q_E", 1, 2, 3, -1, -1, -1, true},
        {"1, 0, 0, 2, 0, 0, 3, q_E, 5", 1, 2, 3, -1, 5, -1, true},
        {"1, 0, 0, 2, 0, 0, 3, q_E, 5, 6", 1, 2, 3, -1, 5, 6, true},
        {"1, 0, 0, 2, 0, 0, 3, q_E, 5, 6, 7.5", 1, 2, 3, 7.5f, 5, 6, true},
        // Argument 8 counts only as an entity: another class or a number
        // leaves none.
        {"1, 0, 0, 2, 0, 0, 3, CPPVec()", 1, 2, 3, -1, -1, -1, false},
        {"1, 0, 0, 2, 0, 0, 3, 12345", 1, 2, 3, -1, -1, -1, false},
        // Text the VM cannot convert reads 0.
        {"\"a\", 0, 0, \"b\"", 0, 0, 0, -1, -1, -1, false},
    };
    for (const auto& c : cases)
    {
        Run(std::string("q_F <- CForceInfo(") + c.args + ")");
        EXPECT_EQ(I("q_F.m_type"), c.type) << c.args;
        EXPECT_FLOAT_EQ(F("q_F.GetForce().Z"), c.dirZ) << c.args;
        EXPECT_FLOAT_EQ(F("q_F.GetHitPos().Z"), c.posZ) << c.args;
        EXPECT_FLOAT_EQ(F("q_F.GetRange()"), c.range) << c.args;
        EXPECT_EQ(I("q_F.GetBoneHit()"), c.bone) << c.args;
        EXPECT_EQ(I("q_F.Serialize().m_childIndex"), c.child) << c.args;
        EXPECT_EQ(B("!CEntity.IsNull(q_F.GetEntity())"), c.entity) << c.args;
    }
    for (const char* args : {"1", "1, 2", "1, 2, 3", "1, 2, 3, 4, 5", "1, 2, 3, 4, 5, 6", "1,2,3,4,5,6,7,8,9,10,11,12"})
        EXPECT_EQ(ErrorOf(std::string("CForceInfo(") + args + ")"), "Invalid CForceInfo Constructor arguments")
            << args;
}

TEST_F(ScriptPhysicsTest, ForceInfoTableFormAndForceMethods)
{
    // Serialize: the ten keys in their order, the entity not stored.
    Run("q_F <- CForceInfo(1, 3.0, 0.0, 4.0, 1.0, 2.0, 3.0, null, 7, 0, 2.5)");
    Run("q_Keys <- []; foreach (k, v in q_F.Serialize()) q_Keys.append(k)");
    EXPECT_EQ(I("q_Keys.len()"), 10);
    EXPECT_FLOAT_EQ(F("q_F.Serialize().m_dirZ"), 4.0f);
    EXPECT_EQ(I("q_F.Serialize().m_boneHit"), 7);
    EXPECT_FLOAT_EQ(F("q_F.GetForceValue()"), 5.0f);
    Run("q_F.MultiplyForce(2.0)");
    EXPECT_FLOAT_EQ(F("q_F.GetForceValue()"), 10.0f);
    Run("q_F.SetForce(0.0, 0.0, -2.0)");
    EXPECT_FLOAT_EQ(F("q_F.GetForceValue()"), 2.0f);

    // Deserialize: the defaults first; a table with m_fRange reads every
    // key (missing ones 0); round trip of a full table.
    const struct
    {
        const char* table;
        int64_t type, child, bone;
        float range, posY;
    } tables[] = {
        {"{}", 2, -1, -1, -1.0f, 0.0f},
        {"{ m_type = 1, m_posY = 3.0 }", 2, -1, -1, -1.0f, 0.0f},
        {"{ m_fRange = 5 }", 0, 0, 0, 5.0f, 0.0f},
        {"CForceInfo(1, 0, 0, 1, 0, 9, 0, null, 4, 3, 8.0).Serialize()", 1, 3, 4, 8.0f, 9.0f},
    };
    for (const auto& t : tables)
    {
        Run("q_G <- CForceInfo(1, 1, 1, 1, 1, 1, 1, CEntity.CreateDummy(), 1, 1, 1)");
        EXPECT_TRUE(B(std::string("q_G.Deserialize(") + t.table + ")")) << t.table;
        EXPECT_EQ(I("q_G.m_type"), t.type) << t.table;
        EXPECT_EQ(I("q_G.Serialize().m_childIndex"), t.child) << t.table;
        EXPECT_EQ(I("q_G.GetBoneHit()"), t.bone) << t.table;
        EXPECT_FLOAT_EQ(F("q_G.GetRange()"), t.range) << t.table;
        EXPECT_FLOAT_EQ(F("q_G.GetHitPos().Y"), t.posY) << t.table;
        EXPECT_TRUE(B("CEntity.IsNull(q_G.GetEntity())")) << t.table;
    }
}

// GetForce, GetHitPos and the hit record's HitPos answer vectors that refer
// to the record's own storage and keep the record alive.
TEST_F(ScriptPhysicsTest, RecordVectorsAreViewsOfTheRecord)
{
    Run("q_F <- CForceInfo(1, 3.0, 0.0, 4.0, 1.0, 2.0, 3.0); q_P <- q_F.GetHitPos(); q_D <- q_F.GetForce()");
    EXPECT_TRUE(B("q_P instanceof CPPVec && q_D instanceof CPPVec"));
    Run("q_P.Z = 9.0; q_D.X = -3.0");
    EXPECT_FLOAT_EQ(F("q_F.GetHitPos().Z"), 9.0f);
    EXPECT_FLOAT_EQ(F("q_F.Serialize().m_posZ"), 9.0f);
    EXPECT_FLOAT_EQ(F("q_F.Serialize().m_dirX"), -3.0f);
    // The record changed by its own methods: the views read it as it is now.
    Run("q_F.SetForce(0.0, 7.0, 0.0)");
    EXPECT_FLOAT_EQ(F("q_D.Y"), 7.0f);
    EXPECT_FLOAT_EQ(F("q_D.X"), 0.0f);
    // A copy made from a view is its own.
    Run("q_Copy <- CPPVec(q_D); q_D.Y = 1.0");
    EXPECT_FLOAT_EQ(F("q_Copy.Y"), 7.0f);

    // The view of a record nobody else holds keeps it alive.
    Run("q_Kept <- CForceInfo(1, 0.0, 0.0, 5.0).GetForce(); collectgarbage()");
    Run("q_Scratch <- [CForceInfo(1, 8.0, 8.0, 8.0), CPPVec()]");
    EXPECT_FLOAT_EQ(F("q_Kept.Z"), 5.0f);
    Run("q_Kept.Z = 6.0");
    EXPECT_FLOAT_EQ(F("q_Kept.Z"), 6.0f);

    // The hit record's position: writes land in the record, the normal's
    // reversal leaves it, and a temporary record lives on in its view.
    Run("q_H <- CPhysicsContactInfo(); q_V <- CPhysicsContactInfo.HitPos(q_H); q_V.X = 4.0");
    EXPECT_FLOAT_EQ(F("CPhysicsContactInfo.HitPos(q_H).X"), 4.0f);
    Run("CPhysicsContactInfo.ReverseNormal(q_H)");
    EXPECT_FLOAT_EQ(F("q_V.X"), 4.0f);
    Run("q_T <- CPhysicsContactInfo.HitPos(CPhysicsContactInfo()); collectgarbage(); q_T.Y = 2.5");
    EXPECT_FLOAT_EQ(F("q_T.Y"), 2.5f);
    // No record: a zero vector of its own.
    EXPECT_FLOAT_EQ(F("CPhysicsContactInfo.HitPos(null).X"), 0.0f);
}

TEST_F(ScriptPhysicsTest, DecalInfoDefaultsVariablesAndDirection)
{
    EXPECT_EQ(ErrorOf("CDecalInfo(1)"), "Invalid CDecalInfo Constructor arguments");
    Run("q_D <- CDecalInfo()");
    EXPECT_FLOAT_EQ(F("q_D.m_sizeX"), 0.1f);
    EXPECT_FLOAT_EQ(F("q_D.m_centerY"), 0.5f);
    EXPECT_TRUE(B("q_D.m_randomizeRotation"));
    Run("q_D.m_sizeX = 2.0; q_D.m_envMapSource = 3; q_D.SetName(\"blood\"); q_D.SetDirection(0.0, 1.0, 0.0)");
    EXPECT_FLOAT_EQ(F("q_D.m_sizeX"), 2.0f);
    EXPECT_EQ(I("q_D.m_envMapSource"), 3);
    EXPECT_EQ(S("q_D.GetName()"), "blood");
    EXPECT_FLOAT_EQ(F("q_D.m_upY"), 1.0f);
    EXPECT_FALSE(B("q_D.m_randomizeRotation"));
}
