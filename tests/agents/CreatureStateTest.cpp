// The creature's movement state in script tables: the keys written per
// state, the restore rules, refused damaged tables and a round trip onto a
// second agent.
#include "CreatureFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The constructor runs three frames so that tests start from a creature that has been through the
// normal update and physics cycle. Character() dereferences the creature's physics character
// without a check, so it may be called only while one exists.
class CreatureState : public testing::Test, public SCreatureFixture
{
protected:
    CreatureState()
    {
        Slope(0.0f);
        agent = &Creature(6, Vec3(1, 2, 0));
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    CTestCreature& Subject() { return Behavior(*agent); }
    CPhysicsCharacter& Character() { return *Subject().GetPhysicsCharacter(); }
    // A set makes the comparison independent of the order in which the table lists its keys.
    static std::set<std::string> Keys(const CScriptObject& table)
    {
        TDynArray<String> keys;
        table.GetKeys(keys);
        std::set<std::string> out;
        for (const String& key : keys)
            out.insert(key.c_str());
        return out;
    }
    // Each call fills a new table, so keys written for an earlier control state cannot linger in a
    // later result.
    CScriptObject Saved()
    {
        CScriptObject table = CScriptObject::CreateTable();
        EXPECT_TRUE(Subject().Serialize(table));
        return table;
    }

    CMoveAgent* agent = nullptr;
};

const std::string kPrefix = "Serialize_";
std::set<std::string> With(std::initializer_list<const char*> names)
{
    std::set<std::string> out;
    for (const char* name : names)
        out.insert(kPrefix + name);
    return out;
}
} // namespace

TEST_F(CreatureState, TheKeysWrittenFollowTheState)
{
    const std::set<std::string> always = With({"ControlState", "AnimControlFlags"});
    auto plus = [&](std::initializer_list<const char*> names) {
        std::set<std::string> out = always;
        for (const std::string& key : With(names))
            out.insert(key);
        return out;
    };
    EXPECT_EQ(Keys(Saved()), plus({"VelocityZ"})) << "free";

    Subject().SetControl(1);
    Subject().SetRootPositionAndOrientation(Vec3(1, 2, 3), 0.5f);
    const CScriptObject root = Saved();
    // The position goes into X, Y and Z, and W carries the yaw: (1, 2, 3) with yaw 0.5 gives W =
    // 0.5. It is not a quaternion component.
    EXPECT_EQ(Keys(root), plus({"rootPositionAndOrientationYawX", "rootPositionAndOrientationYawY",
                                "rootPositionAndOrientationYawZ", "rootPositionAndOrientationYawW", "VelocityZ"}));
    EXPECT_EQ(root.GetInt("Serialize_ControlState"), 1);
    EXPECT_FLOAT_EQ(root.GetFloat("Serialize_rootPositionAndOrientationYawW"), 0.5f);

    Subject().SetControl(2);
    Subject().SetInterpolation(Vec3(4, 5, 6), 1.0f, 2.0f);
    // The root position set above is still there, yet its keys are gone: the control state decides
    // which group is written, not whether values were set.
    EXPECT_EQ(Keys(Saved()), plus({"InterpolatePositionX", "InterpolatePositionY", "InterpolatePositionZ",
                                   "InterpolateYaw", "InterpolateTime"}))
        << "interpolating: no vertical velocity";

    Subject().SetControl(0);
    // The move comes before the pin so that the pin is taken at the new place; the saved target's
    // Y is then 8.
    Character().MoveTo(Vec3(7, 8, 9));
    Subject().Pin(true, 1);
    Character().Hold();
    Subject().SetGhostMode(true);
    const CScriptObject pinned = Saved();
    EXPECT_EQ(Keys(pinned), plus({"Keyframed", "PinnedTragetPosX", "PinnedTragetPosY", "PinnedTragetPosZ", "Pinned",
                                  "GhostMode", "VelocityZ"}));
    // The pin was made with bit 1 and is saved as 0x81, so the table holds 0x80 on top of the bits
    // passed to Pin.
    EXPECT_EQ(pinned.GetInt("Serialize_Pinned"), 0x81);
    EXPECT_FLOAT_EQ(pinned.GetFloat("Serialize_PinnedTragetPosY"), 8.0f);
    EXPECT_TRUE(pinned.GetBool("Serialize_GhostMode"));
}

TEST_F(CreatureState, RestoringFollowsThePresenceRules)
{
    // The downward speed and the flags 0x14 are markers: they differ from what the tables below
    // bring, so a value that was kept can be told from one that was restored. The three restores
    // run on the same creature, and each starts from what the one before left.
    Character().SetVelocity(Vec3(0, 0, -3));
    Subject().SetAnimationFlags(0x14);

    // Without a control state only the vertical velocity comes back.
    CScriptObject velocityOnly = CScriptObject::CreateTable();
    velocityOnly.SetValue("Serialize_VelocityZ", 2.5f);
    velocityOnly.SetValue("Serialize_GhostMode", true);
    EXPECT_TRUE(Subject().Deserialize(velocityOnly));
    EXPECT_EQ(Subject().GetVelocity(), Vec3(0, 0, 2.5f));
    EXPECT_EQ(Subject().GetAnimationControlFlags(), 0x14u) << "the rest is not read";
    EXPECT_EQ(agent->GetCollisionFlags() & COLLISION_GHOST, 0u);

    // Saved while interpolating: no velocity key, the velocity stays.
    CScriptObject interpolating = CScriptObject::CreateTable();
    // State 2 is the interpolating state, the one saved without a vertical velocity. The 2.5
    // expected afterwards is therefore left from the restore above.
    interpolating.SetValue("Serialize_ControlState", 2);
    interpolating.SetValue("Serialize_InterpolatePositionX", 4.0f);
    interpolating.SetValue("Serialize_InterpolatePositionY", 5.0f);
    interpolating.SetValue("Serialize_InterpolatePositionZ", 6.0f);
    interpolating.SetValue("Serialize_InterpolateYaw", 1.0f);
    interpolating.SetValue("Serialize_InterpolateTime", 0.75f);
    EXPECT_TRUE(Subject().Deserialize(interpolating));
    EXPECT_EQ(Subject().GetVelocity(), Vec3(0, 0, 2.5f));
    EXPECT_TRUE(Subject().IsInterpolatingPosition());
    EXPECT_EQ(Subject().GetInterpolation().target, Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(Subject().GetInterpolation().time, 0.75f);
    EXPECT_EQ(Subject().GetAnimationControlFlags(), 0u) << "a missing flags key reads as 0";
    EXPECT_EQ(agent->GetCollisionFlags() & COLLISION_GHOST, 0u) << "no ghost key: the flag stays";

    // Pin bits 0x81: moved to the target, pinned with bit 1 only; a
    // keyframed key of false still keyframes; ghost mode comes back.
    CScriptObject pinned = CScriptObject::CreateTable();
    pinned.SetValue("Serialize_ControlState", 0);
    // 0x81 splits into 0x80 and 1. The 0x80 does not reach the character, whose suspendFlags end
    // up as 1.
    pinned.SetValue("Serialize_Pinned", 0x81);
    pinned.SetValue("Serialize_PinnedTragetPosX", 7.0f);
    pinned.SetValue("Serialize_PinnedTragetPosY", 8.0f);
    pinned.SetValue("Serialize_PinnedTragetPosZ", 9.0f);
    // The presence of this key is what counts, so even false leads to one hold on the character.
    pinned.SetValue("Serialize_Keyframed", false);
    pinned.SetValue("Serialize_GhostMode", true);
    pinned.SetValue("Serialize_AnimControlFlags", 0x10);
    EXPECT_TRUE(Subject().Deserialize(pinned));
    EXPECT_EQ(agent->GetPosition(), Vec3(7, 8, 9));
    EXPECT_EQ(Character().suspendFlags, 1);
    EXPECT_EQ(Character().held, 1);
    EXPECT_TRUE(Subject().GetPin());
    EXPECT_NE(agent->GetCollisionFlags() & COLLISION_GHOST, 0u);
    EXPECT_EQ(Subject().GetAnimationControlFlags(), 0x10u);
    // None of the three partial tables counts as damaged: a missing key has a defined meaning and
    // is no reason to warn.
    EXPECT_TRUE(environment.warnings.empty());
}

// Each case spoils one key in a table that would otherwise change the creature visibly. The checks
// afterwards require that nothing was applied, so Deserialize has to validate the whole table
// before its first write. Refusal still returns true and shows itself through the warning.
TEST_F(CreatureState, ADamagedTableIsRefusedWholeWithOneWarning)
{
    // The tables here mostly lack a flags key, which in an accepted table reads as 0. Flags still
    // at 4 therefore show that the restore never began.
    Subject().SetAnimationFlags(4);
    // No frame runs after this, so a change of position could come only from a restore.
    const Vec3 position = agent->GetPosition();
    struct
    {
        const char* name;
        const char* key;
        int kind; // 0 string, 1 bool, 2 float, 3 int
        float value;
    } cases[] = {
        {"control state as text", "Serialize_ControlState", 0, 0},
        {"unknown control state", "Serialize_ControlState", 3, 7},
        {"negative control state", "Serialize_ControlState", 3, -1},
        {"velocity as a bool", "Serialize_VelocityZ", 1, 0},
        {"velocity not a number", "Serialize_VelocityZ", 2, NAN},
        {"infinite pin target", "Serialize_PinnedTragetPosX", 2, INFINITY},
        {"pin bits as a float", "Serialize_Pinned", 2, 1.0f},
        {"ghost mode as an int", "Serialize_GhostMode", 3, 1},
        {"flags as a float", "Serialize_AnimControlFlags", 2, 2.0f},
    };
    // The spoiled key is written last so that it replaces the good value where the table already
    // has one. Type matters as well as value: pin bits given as the float 1.0 are refused although
    // the number is whole.
    for (const auto& c : cases)
    {
        CScriptObject table = CScriptObject::CreateTable();
        // Otherwise a table that would change a lot.
        table.SetValue("Serialize_ControlState", 1);
        table.SetValue("Serialize_rootPositionAndOrientationYawX", 50.0f);
        // If applied, 0x83 would leave suspend bits on the character, and the pin target would
        // move the agent to x = 40. The checks on suspendFlags and position below look for exactly
        // that.
        table.SetValue("Serialize_Pinned", 0x83);
        table.SetValue("Serialize_PinnedTragetPosX", 40.0f);
        table.SetValue("Serialize_GhostMode", true);
        table.SetValue("Serialize_VelocityZ", 9.0f);
        if (c.kind == 0)
            table.SetValue(c.key, "text");
        else if (c.kind == 1)
            table.SetValue(c.key, true);
        else if (c.kind == 2)
            table.SetValue(c.key, c.value);
        else
            table.SetValue(c.key, int(c.value));
        // Clearing for each case makes the count of one belong to that case alone.
        environment.warnings.clear();
        EXPECT_TRUE(Subject().Deserialize(table)) << c.name;
        EXPECT_EQ(environment.warnings.size(), 1u) << c.name;
        EXPECT_EQ(Subject().GetControlStateCode(), 0) << c.name;
        EXPECT_EQ(Subject().GetAnimationControlFlags(), 4u) << c.name;
        EXPECT_EQ(Character().suspendFlags, 0) << c.name;
        EXPECT_EQ(agent->GetPosition(), position) << c.name;
        EXPECT_EQ(agent->GetCollisionFlags() & COLLISION_GHOST, 0u) << c.name;
        EXPECT_NE(Subject().GetVelocity().z, 9.0f) << c.name;
    }
    environment.warnings.clear();
    EXPECT_TRUE(Subject().Deserialize(CScriptObject(5))) << "not a table";
    EXPECT_EQ(environment.warnings.size(), 1u);
}

TEST_F(CreatureState, ARoundTripRestoresTheStateOnASecondAgent)
{
    Subject().SetControl(1);
    Subject().SetAnimationFlags(0x14);
    Subject().SetRootPositionAndOrientation(Vec3(1.5f, 2.5f, 0.25f), -0.75f);
    // Unlike the single bit used above, 0x21 has two bits set, so the copy proves that the pin
    // bits survive as a group.
    Subject().Pin(true, 0x21);
    Character().Hold();
    Subject().SetGhostMode(true);
    Character().SetVelocity(Vec3(0, 0, -1.25f));
    // The table is taken before the second creature exists, because the frames run for that one
    // also step this agent and could alter what would be saved.
    CScriptObject table = Saved();

    CMoveAgent& second = Creature(16, Vec3(-3, 0, 0));
    CTestCreature& copy = Behavior(second);
    for (int i = 0; i < 3; ++i)
        Frame();
    // The copy starts at another place and in the free state, so the values checked below can come
    // only from the table.
    EXPECT_TRUE(copy.Deserialize(table));
    EXPECT_EQ(copy.GetControlStateCode(), 1);
    EXPECT_EQ(copy.GetAnimationControlFlags(), 0x14u);
    EXPECT_EQ(copy.GetRootPosition(), Vec3(1.5f, 2.5f, 0.25f));
    EXPECT_FLOAT_EQ(copy.GetRootYaw(), -0.75f);
    EXPECT_EQ(copy.GetPhysicsCharacter()->suspendFlags, 0x21);
    EXPECT_EQ(copy.GetPhysicsCharacter()->held, 1);
    EXPECT_NE(second.GetCollisionFlags() & COLLISION_GHOST, 0u);
    EXPECT_FLOAT_EQ(copy.GetVelocity().z, -1.25f);
    EXPECT_TRUE(environment.warnings.empty());

    // Saving the copy gives the same table back.
    CScriptObject again = CScriptObject::CreateTable();
    copy.Serialize(again);
    TDynArray<String> keys;
    table.GetKeys(keys);
    // The values are compared exactly, without a tolerance. The pin target is among them, so the
    // copy must have been pinned where the first agent was and not at its own start.
    for (const String& key : keys)
        EXPECT_TRUE(table.GetValue(key.c_str()) == again.GetValue(key.c_str())) << key.c_str();
}
