// The behaviour base and its factory: the neutral answers, the yaw from the
// agent's orientation, attachments, the factory's rows against the
// constants the scripts see, and the kind stand-in's answers.
#include "AgentsFakes.h"

#include "agents/BehaviorFactory.h"
#include "script/ScriptConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Checks the behaviour base without an agent, the base on an agent, and the behaviours the factory
// makes from kind codes. The base is built with a null agent wherever its answers need none. For
// the codes, the script constants are exported into a collector that turns them into maps, and the
// factory's rows are looked up there by name.
class Behavior : public testing::Test, public CAgentsFixture
{
};

// Collects the script constants' enums as name -> value per enum.
class CEnumCollector : public IExporterImpl
{
public:
    // Constants outside enums, and enum entries that are not integers, are dropped, since the test
    // compares integer codes.
    void ExportString(const char*, const char*) override {}
    void ExportFloat(const char*, float) override {}
    void ExportUInt(const char*, uint32_t) override {}
    void ExportInt(const char*, int32_t) override {}
    void ExportBool(const char*, bool) override {}
    // The name is kept until EndEnum, and the entries exported in between are filed under it.
    void BeginEnum(const char* name) override { m_enum = name; }
    void EndEnum() override { m_enum.clear(); }
    void ExportEnumString(const char*, const char*) override {}
    void ExportEnumFloat(const char*, float) override {}
    // A 64-bit value holds both signed and unsigned entries unchanged: 0x80000000 stays 2147483648
    // and does not turn negative.
    void ExportEnumUInt(const char* name, uint32_t value) override { enums[m_enum][name] = int64_t(value); }
    void ExportEnumInt(const char* name, int32_t value) override { enums[m_enum][name] = value; }
    void ExportEnumBool(const char*, bool) override {}
    std::map<std::string, std::map<std::string, int64_t>> enums;

private:
    std::string m_enum;
};
} // namespace

TEST_F(Behavior, TheBaseAnswersNeutrally)
{
    // There is no agent behind this behaviour, so the calls below must answer without reaching for
    // one.
    CMovementBehavior base(nullptr, 8);
    const String name("walk");
    float value = 7.0f;
    Vec3 vector(1, 2, 3);
    EXPECT_FALSE(base.GetPin());
    EXPECT_FALSE(base.IsAnimationControlled());
    EXPECT_TRUE(base.IsUpdateable());
    EXPECT_EQ(base.GetCollisionFlags(), 0u);
    EXPECT_EQ(base.TaskMove(Vec3(0, 0, 0), 0, 0, 0, 0), 0);
    EXPECT_EQ(base.TaskCorrectPath(Vec3(0, 0, 0)), 0);
    EXPECT_EQ(base.GetLockedObject(), -1);
    EXPECT_EQ(base.GetLockedTarget(), Vec3(0, 0, 0));
    EXPECT_EQ(base.GetVelocity(), Vec3(0, 0, 0));
    EXPECT_EQ(base.GetYawOrientation().w, 1.0f);
    EXPECT_EQ(base.GetPitchOrientation().w, 1.0f);
    EXPECT_EQ(base.GetTriggerable(), nullptr);
    EXPECT_EQ(base.GetBlendTreeController(), nullptr);
    EXPECT_TRUE(base.GetCurrentAnimationSet().IsEmpty());
    // Gathers the yes-or-no answers in one list, so a new operation of the base can be added here;
    // each is expected to be false.
    for (bool answer : {base.PlayAnimation(name), base.StopAnimation(name), base.SetAnimationSet(name),
                        base.IsAnimationPlaying(name), base.SetPose(name), base.BlendedTurn(1.0f),
                        base.GetAnimationLength(name, value), base.GetAnimationTransposition(name, vector),
                        base.PlayCustomAnimationFile(name, 1.0f, false), base.IsOrientationLocked()})
        EXPECT_FALSE(answer);
    // The script forms return the value itself and have no flag for failure, so a missing
    // animation reads as zero.
    EXPECT_EQ(base.ScriptGetAnimationLength(name), 0.0f);
    EXPECT_EQ(base.ScriptGetAnimationProgress(name), 0.0f);
    EXPECT_EQ(base.ScriptGetAnimationTransposition(name), Vec3(0, 0, 0));
    EXPECT_EQ(base.GetYaw(), 0.0f); // no agent
}

// Checks the yaw of a turn about z at zero, at both signs and close to half a turn.
TEST_F(Behavior, TheBaseYawComesFromTheAgentsOrientation)
{
    CMoveAgent& agent = Make(1, CUSTOM, SFakeBehaviorSetup());
    for (float a : {0.0f, 0.7f, -1.2f, 3.0f})
    {
        // A turn by a about z has the half angle in its quaternion: for 3.0 that is w = cos 1.5
        // and z = sin 1.5. The angles stay between -pi and pi, where the yaw has one value.
        agent.SetOrientation(Quaternion{std::cos(a / 2), 0, 0, std::sin(a / 2)});
        EXPECT_NEAR(agent.GetBehavior()->GetYaw(), a, 1e-5f);
    }
}

TEST_F(Behavior, AttachmentsKeepNameOrderAndTheFirstOfARepeatedName)
{
    CMovementBehavior behavior(nullptr, 5);
    behavior.RegisterAttachment(String("weapon"), 7);
    behavior.RegisterAttachment(String("hat"), 8);
    // A repeated name is added, not refused or overwritten. The table becomes hat 8, weapon 7,
    // weapon 9: sorted by name, with equal names in the order they were registered, so a lookup
    // finds 7.
    behavior.RegisterAttachment(String("weapon"), 9);
    EXPECT_EQ(behavior.GetAttachmentId(String("weapon")), 7);
    EXPECT_EQ(behavior.GetAttachmentId(String("hat")), 8);
    EXPECT_EQ(behavior.GetAttachmentId(String("shoe")), -1);
    const auto& table = behavior.GetAttachments();
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_STREQ(table[0].name.c_str(), "hat");
    EXPECT_EQ(table[1].agentId, 7);
    EXPECT_EQ(table[2].agentId, 9);
}

TEST_F(Behavior, TheFactoryRowsAreTheScriptsCodes)
{
    CEnumCollector constants;
    ExportScriptConstantList(constants);
    // Indexing creates an empty map if the enum was not exported, and the size check below then
    // fails.
    const auto& types = constants.enums["EAgentBehaviorType"];
    // Every exported code has a row, except BASE_CREATURE.
    EXPECT_EQ(types.size(), kBehaviorKindCount + 1);
    EXPECT_EQ(types.at("BASE_CREATURE"), BASE_CREATURE);
    // A name missing from the export makes at throw, which fails the test. Together with the count
    // above, this matches rows and constants in both directions as long as the row names differ.
    for (const SBehaviorKindRow& row : kBehaviorKinds)
        EXPECT_EQ(types.at(row.name), row.code) << row.name;
    const auto& flags = constants.enums["EAgentCollisionFlags"];
    EXPECT_EQ(flags.at("COLLISION_IS_CREATURE"), COLLISION_IS_CREATURE);
    EXPECT_EQ(flags.at("COLLISION_IS_NPC"), COLLISION_IS_NPC);
    EXPECT_EQ(flags.at("COLLISION_IS_WALKER"), COLLISION_IS_WALKER);
    EXPECT_EQ(flags.at("COLLISION_IS_USABLE"), COLLISION_IS_USABLE);
    EXPECT_EQ(flags.at("COLLISION_IS_PICKABLE"), COLLISION_IS_PICKABLE);
    EXPECT_EQ(flags.at("COLLISIONS_EFFECTED_BY_EXPLOSIONS"), COLLISIONS_EFFECTED_BY_EXPLOSIONS);
    EXPECT_EQ(flags.at("COLLISION_IS_VISIBLE"), COLLISION_IS_VISIBLE);
    EXPECT_EQ(flags.at("COLLISION_USE_VISIBILITY"), COLLISION_USE_VISIBILITY);
    const auto& triggers = constants.enums["ETriggerType"];
    EXPECT_EQ(triggers.at("DEFAULT"), TRIGGER_TYPE_DEFAULT);
    EXPECT_EQ(triggers.at("FLYER"), TRIGGER_TYPE_FLYER);
}

TEST_F(Behavior, TheKindStandInsAnswerTheirKinds)
{
    // This is a factory with its built-in makers, not the fixture's, so the table checks the
    // classes made by default.
    CBehaviorFactory factory;
    struct
    {
        int32_t code;
        // The type the behaviour reports may differ from the code it was made from: the obstacle
        // prop is stored as 48, like the plain one.
        int32_t stored;
        // Covers just the three creature bits; other collision flags of a kind are masked out
        // before the comparison.
        uint32_t creatureBits;
        bool updateable;
        // True when the kind gives a triggerable, which in these rows goes with being a creature.
        bool zones;
    } cases[] = {
        {PLAYER_CREATURE, 3, COLLISION_IS_CREATURE | COLLISION_IS_PLAYER, true, true},
        {CREATURE, 5, uint32_t(COLLISION_IS_CREATURE) | COLLISION_IS_NPC, true, true},
        {FLYER, 257, uint32_t(COLLISION_IS_CREATURE) | COLLISION_IS_NPC, true, true}, // the flyer behaviour itself
        {CUSTOM, 8, 0, true, false},
        {STATIC, 16, 0, false, false},
        // The animated props are updated only while a controller asks.
        {STATIC_ANIMABLE, 48, 0, false, false},
        {DYNAMIC_ANIMABLE, 48, 0, false, false},
        {PHYSICAL, 64, 0, true, false},
        {RAGDOLL, 192, 0, true, false},
    };
    for (const auto& c : cases)
    {
        auto agent = CMoveAgent::Create(manager, 1, c.code);
        ASSERT_NE(agent, nullptr) << c.code;
        // Declared after the agent, so it is destroyed before the agent it was made for.
        std::unique_ptr<CMovementBehavior> made = factory.CreateMovementBehavior(*agent, c.code);
        EXPECT_EQ(made->GetType(), c.stored) << c.code;
        EXPECT_EQ(made->GetCollisionFlags() & (COLLISION_IS_CREATURE | COLLISION_IS_PLAYER | COLLISION_IS_NPC),
                  c.creatureBits)
            << c.code;
        EXPECT_EQ(made->IsUpdateable(), c.updateable) << c.code;
        EXPECT_EQ(made->GetTriggerable() != nullptr, c.zones) << c.code;
    }
    // This code is exported to the scripts but has no row, so the factory answers null. The agent
    // goes into the fixture's list, which keeps it alive through the call.
    EXPECT_EQ(factory.CreateMovementBehavior(*agents.emplace_back(CMoveAgent::Create(manager, 2, CUSTOM)), BASE_CREATURE), nullptr);
}
