// The player on scripted and real frames: the move input (backward ratio,
// ramps), pitch limits, the jump latch and its gates, both values of the
// jump-direction variable, the look-at switched off by sign, the landing
// with excess speed, the free-look decay, the dash, OnJump and OnLand
// through the script recorder, a walk on a floor, and a stopped player
// without an entity.
#include "CreatureFixture.h"

#include "agents/AgentInput.h"
#include "agents/PlayerMoveBehavior.h"
#include "console/definitions/GameVars.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The full walking speed the tests expect, in metres per second. The landing and walking tests
// work out their numbers from it.
constexpr float kSpeed = 6.6f;

// Restores a console variable's text at the end of a test.
class CVarRestore
{
public:
    // The text is copied before the test changes the variable. The destructor writes it back even
    // when an ASSERT leaves the test early, so the next test does not inherit the changed value.
    explicit CVarRestore(CVar& variable) : m_variable(variable), m_text(variable.GetString()) {}
    ~CVarRestore() { m_variable.SetString(m_text); }

private:
    CVar& m_variable;
    String m_text;
};

class PlayerBehavior : public testing::Test, public SCreatureFixture
{
protected:
    // The script object has to be recorded before a player is spawned, so that even the landing of
    // the first settling frames is seen by CallsOf.
    PlayerBehavior() { scripts.RecordObject("qm_User", {"OnJump", "OnLand"}); }

    // The player with the creature's capsule on the player layer, at the
    // position, in the world.
    CMoveAgent& Player(const Vec3& position)
    {
        // Every player gets id 7, so a test that needs a second one first takes the old one out of
        // the world and clears the list.
        agents.push_back(CMoveAgent::Create(manager, 7, PLAYER_CREATURE));
        CMoveAgent& agent = *agents.back();
        // The capsule and the position are set before the agent enters the world, and the flush
        // comes last, so a test starts with no physics work left pending from the spawn.
        agent.CreateCapsule(kPlayerBit, 0.4f, 1.8f, 0.0f, 0);
        agent.SetPosition(position);
        agent.AddToWorld(*world);
        agent.OnSpawn();
        Physics().FlushDeferred();
        return agent;
    }
    static CPlayerMoveBehavior& Of(CMoveAgent& agent) { return static_cast<CPlayerMoveBehavior&>(*agent.GetBehavior()); }
    static SAgentInput Move(float x, float y)
    {
        // The y axis is that of the stick: a negative value walks forward and a positive one
        // backwards, the reverse of the sign GetMoveInput reports.
        SAgentInput input;
        input.moveX = x;
        input.moveY = y;
        return input;
    }
    static SAgentInput Jump(bool crouch = false)
    {
        SAgentInput input;
        input.jump = true;
        input.crouch = crouch;
        return input;
    }
    // A player standing on a floor (a few frames to settle).
    CMoveAgent& Standing()
    {
        Slope(0.0f);
        CMoveAgent& agent = Player(Vec3(0, 0, 0.05f));
        // The player starts 5 cm above the floor, so it needs some frames to drop and gain
        // support. The landing may call OnLand, which is why the jump test clears the recorded
        // calls afterwards.
        for (int i = 0; i < 20; ++i)
            Frame();
        return agent;
    }
};
} // namespace

TEST_F(PlayerBehavior, TheMoveInputRampsAndScalesBackwards)
{
    CMoveAgent& agent = Player(Vec3(0, 0, 5));
    CPlayerMoveBehavior& player = Of(agent);
    EXPECT_EQ(player.GetControlStateCode(), 3);
    struct
    {
        const char* name;
        SAgentInput input;
        float step;
        float x, y;
    } cases[] = {
        // Forward is negative on the stick: 8 per second reaches 1 in 1/8 s.
        {"a sixteenth of a second forward", Move(0, -1), 1.0f / 16.0f, 0.0f, 0.5f},
        {"then another", Move(0, -1), 1.0f / 16.0f, 0.0f, 1.0f},
        {"released: half as fast", Move(0, 0), 1.0f / 8.0f, 0.0f, 0.5f},
        {"and to rest", Move(0, 0), 1.0f / 8.0f, 0.0f, 0.0f},
        {"fully backwards", Move(0, 1), 1.0f, 0.0f, -0.7f},
        {"diagonally backwards", Move(1, 1), 1.0f, 0.7f * 0.70710678f, -0.7f * 0.70710678f},
    };
    // The rows run on one player and each starts from the input the row before left, so their
    // order matters. After 1.0 forward, releasing for 1/8 s at 4 per second leaves 0.5, and
    // another 1/8 s leaves 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ramp takes its step from the frame time. The last two rows use a whole second, long
        // enough to reach the target, so they show the limits rather than the ramp: 0.7 straight
        // back, and 0.7 * 0.7071 = 0.495 on each axis diagonally.
        environment.frameTime = c.step;
        player.ApplyInput(c.input);
        EXPECT_NEAR(player.GetMoveInput().x, c.x, 1e-4f);
        EXPECT_NEAR(player.GetMoveInput().y, c.y, 1e-4f);
        // The local velocity is compared with the ramped input itself, so it is a fraction of full
        // speed and not metres per second.
        EXPECT_NEAR(player.GetLocalVelocity().y, c.y, 1e-4f);
    }
    // The ratio is read at every use.
    CVarRestore restore(g_player_backward_ratio);
    g_player_backward_ratio.SetFloat(0.5f);
    // The frame time is still the full second of the last row, so the ramp arrives within this one
    // call and the new ratio shows at once.
    player.ApplyInput(Move(0, 1));
    EXPECT_NEAR(player.GetMoveInput().y, -0.5f, 1e-4f);
}

TEST_F(PlayerBehavior, ThePitchIsLimitedByTheVariableAndTheLookWeight)
{
    CMoveAgent& agent = Player(Vec3(0, 0, 5));
    CPlayerMoveBehavior& player = Of(agent);
    struct
    {
        // The limit at full weight is 1.3962634, which is 80 degrees, and half the weight halves
        // it to 40. The weight scales the limit, not the delta: the last row starts from the
        // 0.6981317 the row before left and loses the whole 0.1. A positive delta lowers the
        // pitch.
        float lookWeight;
        float pitchDelta;
        float pitch;
    } cases[] = {
        {1.0f, -10.0f, 1.3962634f}, {1.0f, 10.0f, -1.3962634f}, {0.5f, -10.0f, 0.6981317f}, {0.5f, 0.1f, 0.5981317f},
    };
    for (const auto& c : cases)
    {
        player.SetLookWeight(c.lookWeight);
        SAgentInput input;
        input.lookPitch = c.pitchDelta;
        player.ApplyInput(input);
        EXPECT_NEAR(player.GetAimPitch(), c.pitch, 1e-5f) << c.lookWeight << " " << c.pitchDelta;
    }
    // The yaw turns the body; a positive yaw delta turns left.
    SAgentInput turn;
    turn.lookYaw = 0.5f;
    // The look weight is still 0.5 here and the yaw takes the full 0.5 all the same, so that
    // weight does not scale the turn.
    player.ApplyInput(turn);
    EXPECT_NEAR(player.GetYaw(), -0.5f, 1e-5f);
    EXPECT_NEAR(agent.GetYaw(), -0.5f, 1e-5f);
}

TEST_F(PlayerBehavior, AHeldJumpJumpsOnceAndTheGatesRefuseIt)
{
    CMoveAgent& agent = Standing();
    CPlayerMoveBehavior& player = Of(agent);
    player.SetJumpStrength(5.0f);
    ASSERT_TRUE(player.GetPhysicsCharacter()->IsSupported());
    // Drops whatever the settling recorded, so the counts below concern the jumps alone.
    scripts.ClearCalls();

    // The refused rows come first because a jump that is carried out latches the button. The
    // button is never released between the rows, so the last row also shows that a refused press
    // does not latch.
    struct
    {
        const char* name;
        float lookWeight;
        SAgentInput input;
        bool jumps;
    } gates[] = {
        {"crouching", 1.0f, Jump(true), false},
        {"look weight a quarter", 0.25f, Jump(), false},
        {"free", 1.0f, Jump(), true},
    };
    for (const auto& c : gates)
    {
        SCOPED_TRACE(c.name);
        player.SetLookWeight(c.lookWeight);
        player.ApplyInput(c.input);
        EXPECT_EQ(player.IsJumpRequested(), c.jumps);
    }
    EXPECT_EQ(CallsOf("qm_User.OnJump"), (std::vector<std::string>{"false"}));
    const float startZ = agent.GetPosition().z;
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        // The button stays down on every frame while the player rises. Without the latch each of
        // these calls could ask for another jump, and OnJump would be recorded more than once.
        player.ApplyInput(Jump()); // held: no second jump
    }
    EXPECT_GT(agent.GetPosition().z, startZ + 0.2f);
    EXPECT_EQ(CallsOf("qm_User.OnJump").size(), 1u);
    // Held through the landing: still latched; released on the ground: free.
    for (int i = 0; i < 90; ++i)
    {
        // These 90 frames carry the player back to the floor with the button still held, where
        // neither a fresh jump nor a release may happen.
        player.ApplyInput(Jump());
        Frame();
    }
    EXPECT_TRUE(player.IsJumpLatched());
    EXPECT_EQ(CallsOf("qm_User.OnJump").size(), 1u);
    // One input without the jump while standing frees the latch, and the next press counts again:
    // two OnJump calls in all.
    player.ApplyInput(SAgentInput());
    EXPECT_FALSE(player.IsJumpLatched());
    player.ApplyInput(Jump());
    EXPECT_EQ(CallsOf("qm_User.OnJump").size(), 2u);
}

TEST_F(PlayerBehavior, TheJumpDirectionVariableDecidesWhoEndsAJump)
{
    CVarRestore restore(g_player_jumping_control_direction);
    for (int value : {0, 1})
    {
        SCOPED_TRACE(value);
        g_player_jumping_control_direction.SetInt(value);
        CMoveAgent& agent = Standing();
        CPlayerMoveBehavior& player = Of(agent);
        player.ApplyInput(Jump());
        ASSERT_TRUE(player.IsJumpRequested());
        // The jump's frame starts it; the next update on ground ends it
        // through the landing step only while the variable is 0.
        Frame();
        player.ApplyInput(SAgentInput());
        // Support is set by hand, and Update is called directly instead of through Frame, so the
        // update is sure to see ground right after the jump began.
        player.GetPhysicsCharacter()->supported = 1;
        player.Update();
        // With the variable at 0 the landing step has ended the jump and the request is gone. With
        // 1 the request is still there after the same update.
        EXPECT_EQ(player.IsJumpRequested(), value != 0);
        // The player is taken out of the world and destroyed before the next value is tried, so
        // that the second round starts from a fresh one.
        agent.RemoveFromWorld(*world);
        agents.clear();
    }
}

TEST_F(PlayerBehavior, DisableLookAtBySign)
{
    Slope(0.0f);
    CMoveAgent& agent = Player(Vec3(0, 0, 0.05f));
    CPlayerMoveBehavior& player = Of(agent);
    CEntity* target = CEntity::NewDummy(*world);
    world->AttachEntity(*target);
    target->SetLocalTransform(Vec3(10, 0, 0), Quaternion());
    // The entity's new place must reach the world transforms before the look-at reads it, or the
    // player would turn towards the old one.
    world->GetTransformManager().Update();
    // The step sets how far the blend gets in one input: 0.1 s of a 1 s blend gives back a tenth,
    // from 1.5708 to 1.4137.
    environment.frameTime = 0.1f;
    struct
    {
        const char* name;
        float time;
        bool onAfterStep;
        float yawAfterStep;
    } cases[] = {
        // Blends out from full over 1 s: a tenth of the way back.
        {"positive blends back", 1.0f, true, 0.9f * 1.5707963f},
        {"negative switches off, the angles stay", -1.0f, false, 1.5707963f},
        {"zero snaps back and switches off", 0.0f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from yaw 0, so the quarter turn checked below comes from this row's
        // look-at and not from the angles the row before left.
        agent.SetOrientation(Quaternion());
        // A blend time of 0 makes the look-at take full effect on the next input. The empty name
        // aims at the entity itself rather than at an attachment.
        player.EnableLookAt(int32_t(target->GetId()), String(), 0.0f);
        player.ApplyInput(SAgentInput());
        EXPECT_NEAR(player.GetYaw(), 1.5707963f, 1e-4f); // facing +x at once
        player.DisableLookAt(c.time);
        player.ApplyInput(SAgentInput());
        EXPECT_EQ(player.GetLookAt().target != 0, c.onAfterStep);
        EXPECT_NEAR(player.GetYaw(), c.yawAfterStep, 1e-3f);
    }
}

namespace
{
// An entity whose attachment "hook" is the node of another entity: a proxy
// of a controller's skeleton, or (kind TYPE_DUMMY) an entity whose named
// nodes the look-at does not read.
class CHookEntity : public CEntity
{
public:
    CHookEntity(CWorld& world, uint32_t kind, CEntity& hook) : CEntity(world, kind), hook(hook) {}
    uint32_t GetAttachmentNode(const String& name) override
    {
        // The node belongs to another entity, standing on the opposite side of the player from
        // this one. The yaw therefore tells which of the two the look-at used.
        return name == String("hook") ? hook.GetTransformNode() : NO_NODE;
    }
    CEntity& hook;
};
} // namespace

TEST_F(PlayerBehavior, LookAtFindsTheAttachmentOfAControllersProxy)
{
    Slope(0.0f);
    CMoveAgent& agent = Player(Vec3(0, 0, 0.05f));
    CPlayerMoveBehavior& player = Of(agent);
    CEntity* hook = CEntity::NewDummy(*world);
    world->AttachEntity(*hook);
    hook->SetLocalTransform(Vec3(-10, 0, 0), Quaternion());
    // The same target is tried as both kinds, so the difference in the result comes from the kind
    // alone and not from the attachment, which both would answer.
    for (uint32_t kind : {uint32_t(TYPE_PROXY), uint32_t(TYPE_DUMMY)})
    {
        SCOPED_TRACE(kind);
        auto* target = new CHookEntity(*world, kind, *hook);
        world->AttachEntity(*target);
        target->SetLocalTransform(Vec3(10, 0, 0), Quaternion());
        world->GetTransformManager().Update();
        agent.SetOrientation(Quaternion());
        player.ApplyInput(SAgentInput());
        // The yaw after a plain input is the reference for the dummy, whose named node is not used
        // and so must not turn the player.
        const float before = player.GetYaw();
        player.EnableLookAt(int32_t(target->GetId()), String("hook"), 0.0f);
        player.ApplyInput(SAgentInput());
        if (kind == TYPE_PROXY)
            EXPECT_NEAR(player.GetYaw(), -1.5707963f, 1e-4f) << "facing the hook along -x, not the proxy along +x";
        else
            EXPECT_NEAR(player.GetYaw(), before, 1e-4f) << "no named node: the yaw is the input's";
        // A negative time switches the look-at off at once, so no blend runs on into the next
        // kind. The target can then be detached and removed without the player still looking at
        // it.
        player.DisableLookAt(-1.0f);
        world->DetachEntity(*target);
        world->RemoveEntity(*target);
    }
}

TEST_F(PlayerBehavior, ALandingWithExcessSpeedKeepsFullInputAndHandsOnTheRest)
{
    CMoveAgent& agent = Player(Vec3(0, 0, 5));
    CPlayerMoveBehavior& player = Of(agent);
    CPlayerPhysicsCharacter& character = *player.GetPlayerCharacter();
    environment.gameTime = 3.0f;
    struct
    {
        float factor;
        float input;
        float push;
    } cases[] = {{1.5f, 1.0f, 0.5f * kSpeed}, {0.5f, 0.5f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        // The ground time, the push and both velocities are set anew for each row, since the call
        // writes to the character and the first row would otherwise leak into the second.
        character.lastGroundTime = 3.0f;
        character.pushActive = 0;
        character.linearVelocity = Vec3();
        character.vLastVelocityOutput = Vec3(0.0f, c.factor * kSpeed, 0.0f);
        // The argument is zero, so the speed handed over comes from vLastVelocityOutput. At 1.5
        // times full speed, 9.9 splits into full input worth 6.6 and a push of 3.3. At half speed
        // the input of 0.5 covers all 3.3 and no push starts.
        const Vec3 velocity = player.GetLandingVelocity(Vec3());
        EXPECT_NEAR(player.GetMoveInput().y, c.input, 1e-4f);
        EXPECT_NEAR(velocity.y, c.input * kSpeed, 1e-3f);
        EXPECT_NEAR(character.linearVelocity.y, c.push, 1e-3f);
        EXPECT_EQ(character.pushActive != 0, c.push > 0.0f);
        // The landing is stamped with the game time set before the loop.
        EXPECT_EQ(player.GetLandingTime(), 3.0f);
    }
}

TEST_F(PlayerBehavior, FreeLookDecaysAsTheControlWeightRises)
{
    CMoveAgent& agent = Player(Vec3(0, 0, 5));
    CPlayerMoveBehavior& player = Of(agent);
    player.SetControlWeight(0.5f);
    SAgentInput turn;
    turn.lookYaw = -0.4f;
    // At a control weight of 0.5 the turn of 0.4 is shared out: the body takes 0.2 and the other
    // 0.2 goes to the free look, so together they still make the whole turn.
    player.ApplyInput(turn);
    EXPECT_NEAR(player.GetFreeLookYaw(), 0.2f, 1e-5f); // the half the body did not take
    EXPECT_NEAR(player.GetYaw(), 0.2f, 1e-5f);
    float yaw = 0, pitch = 0;
    player.GetLookOffsets(yaw, pitch);
    EXPECT_NEAR(yaw, 0.2f, 1e-5f);
    // The free look shrinks with the share left to it: from 1 - 0.5 to 1 - 0.75 is a half, so 0.2
    // becomes 0.1. Lowering the weight afterwards does not bring the lost part back.
    player.SetControlWeight(0.75f);
    EXPECT_NEAR(player.GetFreeLookYaw(), 0.1f, 1e-5f);
    player.SetControlWeight(0.5f); // falling: kept
    EXPECT_NEAR(player.GetFreeLookYaw(), 0.1f, 1e-5f);
    // A weight this close to 1 is taken as exactly 1, which leaves no free look at all rather than
    // a tiny remainder.
    player.SetControlWeight(0.995f);
    EXPECT_EQ(player.GetControlWeight(), 1.0f);
    EXPECT_EQ(player.GetFreeLookYaw(), 0.0f);
}

TEST_F(PlayerBehavior, ADashTurnsWithTheYawAndNonFiniteValuesDoNothing)
{
    CMoveAgent& agent = Player(Vec3(0, 0, 5));
    CPlayerMoveBehavior& player = Of(agent);
    CPlayerPhysicsCharacter& character = *player.GetPlayerCharacter();
    // A quaternion holds half the angle, so pi/4 in the sine and cosine makes the quarter turn.
    agent.SetOrientation(Quaternion(std::cos(0.7853982f), 0, 0, std::sin(0.7853982f))); // yaw pi/2: facing +x
    character.linearVelocity = Vec3();
    // The dash is given in the player's own frame, with y forward. Facing +x, (0, 2, 1) becomes
    // (2, 0, 1) in the world, and the height is left alone.
    EXPECT_TRUE(player.PerformDash(Vec3(0, 2, 1))); // forward
    EXPECT_NEAR(character.linearVelocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(character.linearVelocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(character.linearVelocity.z, 1.0f, 1e-5f);
    // A dash that is not finite is refused with false and must not touch the velocity. The last
    // check of the test finds the first dash's 2.0 still in place.
    EXPECT_FALSE(player.PerformDash(Vec3(NAN, 0, 0)));
    player.SetJumpStrength(INFINITY);
    player.SetGravityMultiplier(NAN);
    player.SetJumpStrength(5.0f);
    EXPECT_EQ(character.jumpSpeed, 5.0f);
    // The gravity scale is still 1 after the NaN, which would otherwise spread from here into
    // every later velocity and position.
    EXPECT_EQ(character.gravityScale, 1.0f);
    EXPECT_NEAR(character.linearVelocity.x, 2.0f, 1e-5f);
}

TEST_F(PlayerBehavior, WalksForwardOnAFloorAndReportsItsLanding)
{
    Slope(0.0f);
    CMoveAgent& agent = Player(Vec3(0, 0, 3.0f)); // dropped three metres
    CPlayerMoveBehavior& player = Of(agent);
    for (int i = 0; i < 60; ++i)
        Frame();
    ASSERT_TRUE(player.GetPhysicsCharacter()->IsSupported());
    // The fall counts as one landing, and the script hears of it once, although the player then
    // rests on the floor for the remaining frames.
    EXPECT_EQ(player.GetLandingCount(), 1u);
    EXPECT_EQ(CallsOf("qm_User.OnLand").size(), 1u);
    const Vec3 start = agent.GetPosition();
    for (int i = 0; i < 60; ++i)
    {
        player.ApplyInput(Move(0, -1));
        Frame();
    }
    // A second at full speed, less the ramp's eighth of a second.
    const Vec3 moved = agent.GetPosition() - start;
    // The ramp from 0 to 1 lasts 1/8 s at half speed on average, so it costs 1/16 s of walking:
    // 6.6 * 0.9375 is about 6.19 metres. The wide tolerance leaves room for the frame steps.
    EXPECT_NEAR(moved.y, kSpeed * (1.0f - 1.0f / 16.0f), 0.5f);
    EXPECT_NEAR(moved.x, 0.0f, 0.05f);
    EXPECT_TRUE(player.GetPhysicsCharacter()->IsSupported());
    EXPECT_EQ(agent.GetCollisionFlags() & 0x1113u, 0x1113u);
}

TEST_F(PlayerBehavior, AStoppedPlayerFollowsItsEntityOrKeepsItsOwnPlace)
{
    Slope(0.0f);
    CMoveAgent& agent = Player(Vec3(3, 4, 0.05f));
    CPlayerMoveBehavior& player = Of(agent);
    Frame();
    const Vec3 here = agent.GetPosition();
    player.TaskStop(0);
    EXPECT_EQ(player.GetPhysicsCharacter()->suspendFlags & CPlayerMoveBehavior::FLAG_STOPPED,
              CPlayerMoveBehavior::FLAG_STOPPED);
    // Update is called directly, without a physics step, so a change of position could come only
    // from the stopped player's own code.
    player.Update();
    EXPECT_EQ(agent.GetPosition(), here); // no entity: its own place, not the origin

    CEntity* entity = CEntity::NewDummy(*world);
    world->AttachEntity(*entity);
    // The entity is taken over while the player is already stopped. The next update must then copy
    // the entity's place to the agent, once the transforms are up to date.
    agent.ControlEntity(entity);
    entity->SetLocalTransform(Vec3(8, 9, 1), Quaternion());
    world->GetTransformManager().Update();
    player.Update();
    EXPECT_EQ(agent.GetPosition(), Vec3(8, 9, 1));
    player.TaskResume(0);
    EXPECT_EQ(player.GetPhysicsCharacter()->suspendFlags & CPlayerMoveBehavior::FLAG_STOPPED, 0);
    agent.ControlEntity(nullptr);
}

TEST_F(PlayerBehavior, AnimationControlHoldsTheRootAndHandsItBack)
{
    Slope(0.0f);
    CMoveAgent& agent = Player(Vec3(2, 3, 0.05f));
    CPlayerMoveBehavior& player = Of(agent);
    Frame();
    CPhysicsCharacter& character = *player.GetPhysicsCharacter();
    const Vec3 root = agent.GetPosition();
    // Switching on records the current position as the root and sets the hold flag. The root is
    // what switching off goes back to, so it must be taken before the agent is moved.
    player.SetAnimationControl(true, ANIMATION_CONTROL_KEYFRAMED);
    EXPECT_TRUE(player.IsAnimationControlled());
    EXPECT_EQ(character.suspendFlags & CPlayerMoveBehavior::FLAG_ANIMATION_HELD,
              CPlayerMoveBehavior::FLAG_ANIMATION_HELD);
    EXPECT_EQ(player.GetRootPosition(), root);

    // Moved meanwhile: switching off puts it back on the root.
    agent.SetPositionDirect(root + Vec3(1, 0, 0));
    player.SetAnimationControl(false, 0);
    EXPECT_FALSE(player.IsAnimationControlled());
    // The control state is again the one a freshly spawned player reports in the first test.
    EXPECT_EQ(player.GetControlStateCode(), 3);
    EXPECT_EQ(agent.GetPosition(), root);
    EXPECT_EQ(character.suspendFlags & CPlayerMoveBehavior::FLAG_ANIMATION_HELD, 0);
    EXPECT_FALSE(player.GetKeepRoot());
}
