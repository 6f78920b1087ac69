// The player's character on scripted frames over small real scenes.
#include "CharacterFixture.h"

#include "console/definitions/GameVars.h"

#include <gtest/gtest.h>

namespace
{

// One 60 Hz frame, about 0.0167 s; a test that needs no elapsed time scripts a step of 0 instead.
constexpr float kFrameStep = 1.0f / 60.0f;

// A player of two capsules (normal, and small with kind flag 1) plus a
// ghost capsule, walking (out of the just-added suspension) at position.
std::unique_ptr<CPlayerPhysicsCharacter> MakePlayer(SCharacterFixture& f, const Vec3& position)
{
    auto player = std::make_unique<CPlayerPhysicsCharacter>(&f.owner, 80.0f, f.Physics(), f.host);
    // The order fixes the child indices of the list shape: 0 is the normal capsule and 1 the small
    // one. The stance test reads the children by these indices.
    const SCharacterShapeDesc shapes[] = {f.Capsule(kPlayerBit, 1.8f, 0), f.Capsule(kPlayerBit, 1.0f, 1),
                                          f.Capsule(kGhostBit, 1.8f, 0)};
    player->CreateBody(shapes, 3, 1000.0f, 0.0f);
    player->SetPosition(position);
    player->AddToWorld(f.Physics());
    // The add has to be flushed before the first PostStep, so that the body is in the world when
    // the character looks at it.
    f.Physics().FlushDeferred();
    f.Script(kFrameStep, 10.0f);
    // It takes both calls to end the just-added suspension; the tests count on their own first
    // Update being a normal walking frame.
    player->PostStep();
    player->PostStep();
    return player;
}

} // namespace

TEST(PlayerCharacter, ALandingIsReportedOnlyAfterMoreThanTheAirTime)
{
    // The limit lies between 0.3 s, which reports nothing, and 0.5 s. The reported speed is the
    // downward speed divided by the gravity scale, so 8 at scale 2 gives 4. It is held between 0
    // and 1000: falling at 5000 reports 1000, and rising at 3 reports 0.
    const struct
    {
        float airTime;
        float gravityScale;
        float fallVelocity;
        std::vector<float> reported;
    } cases[] = {{0.3f, 1.0f, -8.0f, {}}, {0.5f, 1.0f, -8.0f, {8.0f}}, {0.5f, 2.0f, -8.0f, {4.0f}},
                 {0.5f, 1.0f, -5000.0f, {1000.0f}}, {0.5f, 1.0f, 3.0f, {0.0f}}};
    for (const auto& c : cases)
    {
        SCharacterFixture f;
        f.Floor();
        auto player = MakePlayer(f, Vec3(0, 0, 0));
        f.Script(kFrameStep, 10.0f);
        // The player already stands on the floor, so its last state is overwritten to look
        // airborne; Update then finds the ground and sees a landing.
        player->supportedOrSliding = 0;
        // The air time is the script's clock minus this stamp: with 0.5 the stamp is 9.5 against a
        // clock of 10.
        player->lastGroundTime = 10.0f - c.airTime;
        player->fallVelocity = c.fallVelocity;
        player->gravityScale = c.gravityScale;
        player->Update(Vec3(), Vec3(), false);
        EXPECT_EQ(f.owner.landings, c.reported) << c.airTime << " " << c.fallVelocity;
        EXPECT_EQ(player->supportedOrSliding, 1);
        EXPECT_FLOAT_EQ(player->lastGroundTime, 10.0f);
    }
}

TEST(PlayerCharacter, OnStillGroundTheFallSettlesAtOneCentimetreASecond)
{
    SCharacterFixture f;
    f.Floor();
    auto player = MakePlayer(f, Vec3(0, 0, 0));
    player->linearVelocity.z = -2.0f;
    // The clock advances with each pass, so Update sees 20 successive frames rather than one frame
    // repeated.
    for (int i = 0; i < 20; ++i)
    {
        f.Script(kFrameStep, 10.0f + i * kFrameStep);
        player->Update(Vec3(), Vec3(), false);
        // The speed has to approach from below. A frame that overshot toward zero or upward would
        // fail here even if the last value were right.
        EXPECT_LE(player->linearVelocity.z, -0.01f);
    }
    EXPECT_FLOAT_EQ(player->linearVelocity.z, -0.01f);
}

TEST(PlayerCharacter, ALiftCarriesThePlayerAndLimitsItsShareOfAJump)
{
    // The lift adds less than its full 7 m/s to the jump, and less to a stronger one: 4 becomes 9,
    // a share of 5, while 12 becomes 15, a share of 3.
    const struct
    {
        float jumpSpeed;
        float expected;
    } cases[] = {{4.0f, 9.0f}, {12.0f, 15.0f}};
    for (const auto& c : cases)
    {
        SCharacterFixture f;
        // A lift (keyframed, level-static layer) rising at 7 m/s under the player.
        kit::RigidBody* lift = f.Body(f.Hold(kit::BoxShape::Create({2, 2, 0.5f})), {0, 0, -0.5f}, nullptr,
                                      kit::MOTION_KEYFRAMED, 3);
        // The lift must be in the world before the player's frame runs, or there would be no
        // ground below to take a velocity from.
        f.Physics().QueueAddEntity(*lift);
        f.Physics().FlushDeferred();
        lift->SetLinearVelocity({0, 0, 7});
        auto player = MakePlayer(f, Vec3(0, 0, 0));
        player->jumpSpeed = c.jumpSpeed;
        // The output expected below is 14 for both jump speeds, twice the lift's 7, so the jump's
        // 9 or 15 does not show in it within this frame.
        player->vLastVelocityOutput = Vec3(1, 0, 7);
        f.Script(kFrameStep, 10.0f);
        player->Update(Vec3(2, 0, 0), Vec3(), true);
        EXPECT_FLOAT_EQ(player->linearVelocity.z, c.expected) << c.jumpSpeed;
        EXPECT_EQ(player->platformVelocity, Vec3(0, 0, 7));
        // The platform's motion is part of what the player moves with.
        EXPECT_FLOAT_EQ(player->vLastVelocityOutput.z, 14.0f);
        EXPECT_FLOAT_EQ(player->lastJumpTime, 10.0f);
    }
}

TEST(PlayerCharacter, AirControlKeepsWhatAgreesWithTheMotionAndSteersWithinItsReach)
{
    const float dt = kFrameStep;
    // Only the excess over the limit decays. At speed 3 with limit 1 the excess is 2; one frame
    // takes off 5 * dt * 0.65, about 5.4 percent, leaving about 2.892.
    const float decayed = 1.0f + 2.0f * (1.0f - 5.0f * dt * 0.65f);
    // The steered row moves by 7 * dt, about 0.117, along (-1, 1), which is the way from (3, 0) to
    // (0, 3): the asked (0, 6) counts by direction, at the carried speed. In the last row the look
    // turns the velocity and its length stays 3.
    const struct
    {
        const char* name;
        Vec3 input, output, jump, desired, steering;
        float limit;
        Vec3 expected;
    } cases[] = {
        {"carried, limited", {3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {}, {}, 1.0f, {decayed, 0, 0}},
        {"small input changes nothing", {3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {0.4f, 0.2f, 0}, {}, 1.0f, {decayed, 0, 0}},
        {"against the motion: a start", {3, 0, 0}, {-1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {}, 1.0f, {0.47f, 0, 0}},
        {"within the carried direction", {3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {2, 0.1f, 0}, {}, 10.0f, {3, 0, 0}},
        {"steered toward the asked", {3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {0, 6, 0}, {}, 10.0f,
         {3 - 7.0f * dt * 0.70710678f, 7.0f * dt * 0.70710678f, 0}},
        {"turned with the look", {3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {}, {0, 1, 0}, 10.0f, {0, 3, 0}},
    };
    for (const auto& c : cases)
    {
        SCharacterFixture f;
        auto player = MakePlayer(f, Vec3(0, 0, 50)); // nothing below: airborne
        player->vLastVelocityInput = c.input;
        player->vLastVelocityOutput = c.output;
        player->jumpVelocity = c.jump;
        player->airSpeedLimit = c.limit;
        f.Script(kFrameStep, 10.0f, dt);
        player->Update(c.desired, c.steering, false);
        EXPECT_EQ(player->supportedOrSliding, 0) << c.name;
        EXPECT_NEAR(player->vLastVelocityInput.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(player->vLastVelocityInput.y, c.expected.y, 1e-4f) << c.name;
    }
}

TEST(PlayerCharacter, ForcesUseTheGroundOrAirMultiplierAndSetForcesAreCapped)
{
    SCharacterFixture f;
    // The multipliers are globals shared with other tests. The air value is saved here because it
    // is changed below and has to be put back at the end.
    const float ground = g_player_onground_force_multiplier.GetFloat();
    const float air = g_player_inair_force_multiplier.GetFloat();
    g_player_inair_force_multiplier.SetFloat(2.0f);
    auto player = MakePlayer(f, Vec3(0, 0, 50));
    f.Script(kFrameStep, 10.0f, kFrameStep, 1);
    // There is no ground at this height, so the flag is set by hand to pick the multiplier without
    // running a frame.
    player->supportedOrSliding = 1;
    // A force of 80 on a mass of 80 is a change of 1 m/s, so the resulting speed is the multiplier
    // itself.
    player->AddForce(Vec3(80, 0, 0), false, 0);
    EXPECT_FLOAT_EQ(player->linearVelocity.x, ground);
    EXPECT_EQ(player->pushActive, 1);
    player->supportedOrSliding = 0;
    player->AddForce(Vec3(0, 80, 0), false, 0);
    EXPECT_FLOAT_EQ(player->linearVelocity.y, 2.0f);
    // Divided by the mass, 100 would give only 1.25 before the multiplier, so a set force is not
    // scaled that way. Its result is cut to a length of 43.2, and it ends the push in progress.
    player->AddForce(Vec3(100, 0, 0), true, 0);
    EXPECT_NEAR(player->linearVelocity.Length(), 43.2f, 1e-4f);
    EXPECT_EQ(player->setRequest, 1);
    EXPECT_EQ(player->pushActive, 0);
    g_player_inair_force_multiplier.SetFloat(air);
}

TEST(PlayerCharacter, APushDecaysOnGroundAndEndsAtOnceInTheAir)
{
    SCharacterFixture f;
    f.Floor();
    auto player = MakePlayer(f, Vec3(0, 0, 0));
    player->SetHorizontalPush(4, 0);
    f.Script(kFrameStep, 10.0f);
    player->Update(Vec3(), Vec3(), false);
    EXPECT_NEAR(player->linearVelocity.x, 4.0f * (1.0f - 5.0f * kFrameStep), 1e-4f);
    EXPECT_EQ(player->pushActive, 1);
    // The player moves with the full 4 in this frame, while the stored velocity has already
    // decayed to about 3.667 for the next.
    EXPECT_NEAR(player->vLastVelocityInput.x, 4.0f, 1e-4f) << "the push moves the player";

    auto flying = MakePlayer(f, Vec3(20, 0, 50));
    flying->SetHorizontalPush(4, 0);
    flying->Update(Vec3(), Vec3(), false);
    EXPECT_EQ(flying->pushActive, 0);
    EXPECT_FLOAT_EQ(flying->linearVelocity.x, 0.0f);
}

TEST(PlayerCharacter, StandingOnAnotherCharactersHeadPushesOffAndDropsTheJump)
{
    SCharacterFixture f;
    f.Floor();
    auto npc = std::make_unique<CNPCPhysicsCharacter>(&f.owner, 80.0f, f.Physics(), f.host);
    const SCharacterShapeDesc npcShapes[] = {f.Capsule(kCharacterBit), f.Capsule(kGhostBit)};
    npc->CreateBody(npcShapes, 2, 1000.0f, 0.0f);
    npc->AddToWorld(f.Physics());
    f.Physics().FlushDeferred();
    // The 0.2 offset along x gives the push a direction; directly above the centre there would be
    // none to prefer.
    auto player = MakePlayer(f, Vec3(0.2f, 0, 1.8f));
    player->jumpSpeed = 5.0f;
    f.Script(kFrameStep, 10.0f, kFrameStep, 3);
    player->Update(Vec3(), Vec3(), true);
    EXPECT_EQ(player->supported, 1);
    EXPECT_EQ(player->pushedOffCharacter, 1);
    // A jump that went through would have stamped the clock's 10.0 here.
    EXPECT_FLOAT_EQ(player->lastJumpTime, -1.0f) << "the jump was dropped";
    EXPECT_GT(player->linearVelocity.x, 0.0f) << "pushed away from the other's centre";
    EXPECT_NEAR(player->linearVelocity.y, 0.0f, 1e-5f);
}

TEST(PlayerCharacter, StandingUpUnderALowCeilingIsRefused)
{
    SCharacterFixture f;
    f.Floor();
    // A ceiling whose underside is 1.5 m above the floor.
    kit::RigidBody* ceiling = f.Body(f.Hold(kit::BoxShape::Create({5, 5, 0.5f})), {0, 0, 2.0f}, nullptr,
                                     kit::MOTION_FIXED, 3);
    f.Physics().QueueAddEntity(*ceiling);
    f.Physics().FlushDeferred();
    auto player = MakePlayer(f, Vec3(0, 0, 0));
    // The normal capsule is 1.8 m high and the gap 1.5 m, so only the 1 m capsule fits.
    EXPECT_TRUE(player->SetStance(1));
    EXPECT_EQ(player->stance, 1);
    EXPECT_FALSE(player->SetStance(0));
    // A refusal has to leave both the stance and the enabled child as they were.
    EXPECT_EQ(player->stance, 1);
    const kit::ListShape& list = *player->GetListShape();
    EXPECT_FALSE(list.IsChildEnabled(0));
    EXPECT_TRUE(list.IsChildEnabled(1));

    // In the open it stands up.
    player->SetPosition(Vec3(10, 0, 0));
    EXPECT_TRUE(player->SetStance(0));
    EXPECT_TRUE(list.IsChildEnabled(0));
    EXPECT_FALSE(list.IsChildEnabled(1));
}

TEST(PlayerCharacter, TheListenerMovesWithThePlayerAndStopsWithIt)
{
    SCharacterFixture f;
    {
        // The inner scope ends the player before the fixture, so the check after it sees what the
        // destructor leaves in the host.
        auto player = MakePlayer(f, Vec3(0, 0, 50));
        player->vLastVelocityOutput = Vec3(1, 2, 3);
        f.Script(0.0f, 10.0f); // no step: the bookkeeping still runs
        player->Update(Vec3(), Vec3(), false);
        EXPECT_EQ(f.host.listener, Vec3(1, 2, 3));
    }
    EXPECT_EQ(f.host.listener, Vec3());
}

TEST(PlayerCharacter, AJumpAskedWithoutAStepIsHeldOverToTheNextFrame)
{
    SCharacterFixture f;
    f.Floor();
    auto player = MakePlayer(f, Vec3(0, 0, 0));
    player->jumpSpeed = 6.0f;
    f.Script(0.0f, 10.0f);
    player->Update(Vec3(), Vec3(), true);
    EXPECT_TRUE(player->jumpHeldOver);
    f.Script(kFrameStep, 10.1f);
    // No jump is asked in this frame; the one held over from the frame without a step is used, at
    // the later clock and with the full 6 m/s.
    player->Update(Vec3(), Vec3(), false);
    EXPECT_FALSE(player->jumpHeldOver);
    EXPECT_FLOAT_EQ(player->lastJumpTime, 10.1f);
    EXPECT_FLOAT_EQ(player->linearVelocity.z, 6.0f);
}
