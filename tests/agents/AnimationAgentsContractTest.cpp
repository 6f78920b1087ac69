// What the animation system asks of the agents (IAnimationAgents and
// IAnimationAgent), answered by the adapter over move agents: a creature's
// behaviour answers and takes the blend trees' settings, other kinds and
// unknown ids answer neutrally, weapons come from the agent's script object.
#include "CreatureFixture.h"

#include "agents/AnimationAgentsAdapter.h"

#include <gtest/gtest.h>

namespace
{
// A living kind that answers the player's and the NPC's animation reads
// and notes the settings it is given.
class CAnimatedCreature final : public CCreatureMoveBehavior
{
public:
    using CCreatureMoveBehavior::CCreatureMoveBehavior;
    // Has the signature of a factory maker, so the fixture can pass its address to SetMaker.
    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type)
    {
        return std::make_unique<CAnimatedCreature>(agent, type);
    }
    uint32_t GetCollisionFlags() override { return COLLISION_IS_CREATURE | COLLISION_IS_PLAYER; }
    // The flags are written in decimal, so 0x14 is noted as 20. Switching off notes no flags.
    void SetAnimationControl(bool on, uint32_t flags) override { calls.push_back(on ? "control on " + std::to_string(flags) : "control off"); }
    float GetTurningState() override { return 0.5f; }
    void SetPoseFlags(uint32_t flags) override { calls.push_back("pose " + std::to_string(flags)); }
    float GetSpeedValue() override { return 3.0f; }
    float GetCurrentTurningRate() override { return 1.25f; }
    bool IsPlayerCrouching() override { return true; }
    float GetMovementMultiplier() override { return 0.5f; }
    float GetMaxMovementMultiplier() override { return 1.75f; }
    // The yaw is fixed, but the pitch is the stored aim pitch, so a test can follow a value from
    // SetAimPitch to the animation side.
    void GetLookOffsets(float& yaw, float& pitch) override
    {
        yaw = 0.25f;
        pitch = m_aimPitch;
    }
    // The weights and the factor are noted as whole hundredths, cut off and not rounded. Tests use
    // values such as 0.25, which are exact in binary and give a clean 25.
    void SetLookWeight(float weight) override { calls.push_back("look " + std::to_string(int(weight * 100))); }
    void SetControlWeight(float weight) override { calls.push_back("weight " + std::to_string(int(weight * 100))); }
    void SetTurningRateFactor(float factor) override { calls.push_back("rate " + std::to_string(int(factor * 100))); }
    // Writes the inherited members directly, which lets a test choose the velocity and yaw without
    // running a frame.
    void Steer(const Vec3& local, float yaw)
    {
        m_localVelocity = local;
        m_yaw = yaw;
    }
    std::vector<std::string> calls;
};

class AnimationAgentsContract : public testing::Test, public SCreatureFixture
{
protected:
    // Replaces the maker before a test adds an agent, so that player creatures get the noting
    // behaviour above.
    AnimationAgentsContract() { manager.GetFactory().SetMaker(PLAYER_CREATURE, &CAnimatedCreature::Make); }
    // The list keeps the agent alive. The returned reference points at the agent and not at the
    // list slot, so it stays valid when more agents are added.
    CMoveAgent& Add(uint32_t id, int32_t type)
    {
        agents.push_back(CMoveAgent::Create(manager, id, type));
        agents.back()->AddToWorld(*world);
        return *agents.back();
    }
    // With a null fallback, ids that are no move agent get the adapter's own neutral answers.
    CAnimationAgentsAdapter adapter{manager, nullptr};
};
} // namespace

TEST_F(AnimationAgentsContract, ACreatureAnswersTheBlendTreesReadsAndTakesTheirSettings)
{
    CMoveAgent& agent = Add(3, PLAYER_CREATURE);
    // The cast is valid because the constructor's maker builds this class for the player kind.
    auto& creature = static_cast<CAnimatedCreature&>(*agent.GetBehavior());
    creature.Steer(Vec3(0.5f, -2.0f, 7.0f), 1.0f);
    creature.SetAimPitch(-0.3f);
    // The orientation gets the same turn of one radian about z as the yaw above, so the two
    // readings agree.
    agent.SetOrientation(Quaternion::FromAxisAngle(Vec3(0, 0, 1), 1.0f));

    IAnimationAgent* seen = adapter.GetAgent(3);
    ASSERT_EQ(seen, &agent);
    EXPECT_EQ(seen->GetControlState().x, 0.5f);
    EXPECT_EQ(seen->GetControlState().y, -2.0f);
    EXPECT_FLOAT_EQ(seen->GetYaw(), 1.0f);
    EXPECT_EQ(seen->GetOrientation(), agent.GetOrientation());
    EXPECT_FLOAT_EQ(seen->GetTurningState(), 0.5f);
    EXPECT_FLOAT_EQ(seen->GetSpeedValue(), 3.0f);
    EXPECT_FLOAT_EQ(seen->GetCurrentTurningRate(), 1.25f);
    EXPECT_TRUE(seen->IsPlayerCrouching());
    EXPECT_FLOAT_EQ(seen->GetMovementMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(seen->GetMaxMovementMultiplier(), 1.75f);
    // The starting 9s are values the creature never gives, which proves that both outputs are
    // written.
    float yaw = 9.0f, pitch = 9.0f;
    seen->GetLookOffsets(yaw, pitch);
    EXPECT_FLOAT_EQ(yaw, 0.25f);
    EXPECT_FLOAT_EQ(pitch, -0.3f);

    seen->SetAnimationControl(true, 0x14);
    seen->SetAnimationControl(false, 0);
    seen->SetPoseFlags(9);
    seen->SetLookWeight(0.5f);
    seen->SetControlWeight(0.25f);
    seen->SetTurningRateFactor(2.0f);
    // The settings have to arrive in the order of the calls: for example, 0.5 becomes look 50 and
    // 2.0 becomes rate 200.
    EXPECT_EQ(creature.calls, (std::vector<std::string>{"control on 20", "control off", "pose 9", "look 50",
                                                        "weight 25", "rate 200"}));
}

TEST_F(AnimationAgentsContract, ThePlainCreatureAndOtherKindsAnswerNeutrally)
{
    CMoveAgent& creature = Add(4, CREATURE);
    // The x and y of this velocity are expected back as the control state.
    Behavior(creature).SetLocalVelocity(Vec3(1, 2, 3));
    Behavior(creature).SetAimPitch(0.2f);
    IAnimationAgent* seen = adapter.GetAgent(4);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetControlState().x, 1.0f) << "the local velocity";
    EXPECT_EQ(seen->GetControlState().y, 2.0f);
    EXPECT_FLOAT_EQ(seen->GetMaxMovementMultiplier(), 0.0f) << "a creature that is no player";
    EXPECT_FALSE(seen->IsPlayerCrouching());
    float yaw = 9.0f, pitch = 9.0f;
    seen->GetLookOffsets(yaw, pitch);
    EXPECT_EQ(yaw, 0.0f);
    // The plain creature gives no look yaw but still passes on its aim pitch.
    EXPECT_FLOAT_EQ(pitch, 0.2f);

    CMoveAgent& prop = Add(5, STATIC);
    seen = adapter.GetAgent(5);
    ASSERT_EQ(seen, &prop);
    EXPECT_EQ(seen->GetControlState().x, 0.0f);
    // A prop answers with a neutral 1, unlike the plain creature above, whose maximum multiplier
    // is 0.
    EXPECT_FLOAT_EQ(seen->GetMaxMovementMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(seen->GetMovementMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(seen->GetSpeedValue(), 1.0f);
    seen->GetLookOffsets(yaw, pitch);
    // The variable still held 0.2 from the creature, so 0 shows that the prop writes its output
    // too.
    EXPECT_EQ(pitch, 0.0f);
    // These settings leave nothing to read back on a prop; the calls just have to return.
    seen->SetLookWeight(1.0f);
    seen->SetControlWeight(1.0f);
    seen->SetAnimationControl(true, 4);

    EXPECT_EQ(adapter.GetAgent(99), nullptr);
    EXPECT_EQ(adapter.GetBlendTreeController(99), nullptr);
    EXPECT_EQ(adapter.GetBlendTreeController(4), nullptr) << "a creature without a controller";
}

TEST_F(AnimationAgentsContract, WeaponsComeFromTheAgentsScriptObject)
{
    Add(3, PLAYER_CREATURE);
    // The answer stands in for the agent's script object. One id is an integer and the other a
    // float, and both have to come out as integers: 13.0 gives 13.
    scripts.Answer("GetById", "{ qm_oidWeapon = 12, qm_oidSecondaryWeapon = 13.0 }");
    EXPECT_EQ(adapter.GetWeaponId(3), 12);
    EXPECT_EQ(adapter.GetSecondaryWeaponId(3), 13);
    // The new answer has a string for the first weapon and no entry for the second, so the next
    // two checks cover a wrong type and a missing member.
    scripts.Answer("GetById", "{ qm_oidWeapon = \"gun\" }");
    EXPECT_EQ(adapter.GetWeaponId(3), -1) << "no number";
    EXPECT_EQ(adapter.GetSecondaryWeaponId(3), -1) << "no member";
    scripts.Answer("GetById", "null");
    EXPECT_EQ(adapter.GetWeaponId(3), -1) << "no script object";
}
