// The NPC's and the flyer's characters, and every character body on real
// ground: flat, gentle and steep slopes, and a wall.
#include "CharacterFixture.h"

#include "platform/physics/CharacterBody.h"

#include <gtest/gtest.h>

using physics_test::kStep;

namespace
{

// Out of the just-added suspension.
void Walking(SCharacterFixture& f, CPhysicsCharacter& character)
{
    // PostStep ends one suspension reason per call and does nothing in a frame without a step,
    // hence the scripted step and the two calls. The game time is passed back unchanged.
    f.Script(kStep, f.host.frame.gameTime);
    character.PostStep();
    character.PostStep();
}

} // namespace

TEST(NPCCharacter, SupportIsTestedAtMostEveryFifthOfASecond)
{
    SCharacterFixture f;
    f.Floor();
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 0));
    // The first query at 10.0 makes a real test and stores its time. At 10.1 the answer is 0.1 s
    // old and is reused, though the character is now in the air; at 10.25 it is 0.25 s old, past
    // the 0.2 s limit, and is taken afresh.
    f.Script(kStep, 10.0f);
    EXPECT_TRUE(npc->IsSupported());
    npc->SetPosition(Vec3(0, 0, 5)); // in the air now
    f.Script(kStep, 10.1f);
    EXPECT_TRUE(npc->IsSupported()) << "the answer of 0.1 s ago";
    f.Script(kStep, 10.25f);
    EXPECT_FALSE(npc->IsSupported());
    EXPECT_FLOAT_EQ(npc->lastSupportCheck, 10.25f);
}

TEST(NPCCharacter, FallingIsReportedAndTheLandingSpeedOnce)
{
    // Off a ledge in the air: with the probe finding nothing, at once.
    {
        SCharacterFixture f;
        f.Floor();
        auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 4));
        Walking(f, *npc);
        f.Script(kStep, 10.0f);
        // The last ground contact is set to the present, so the half-second wait of the second
        // block has not passed and the fall must come from the empty probe.
        npc->lastGroundTime = 10.0f;
        npc->Update(Vec3());
        EXPECT_EQ(f.owner.falls, 1);
        EXPECT_EQ(npc->falling, 1);
        // It falls to the floor and reports the landing once.
        for (int i = 0; i < 120; ++i)
            f.Step(*npc, [&] { npc->Update(Vec3()); });
        EXPECT_EQ(f.owner.falls, 1);
        ASSERT_EQ(f.owner.landings.size(), 1u);
        EXPECT_GT(f.owner.landings[0], 4.0f);
        EXPECT_EQ(npc->falling, 0);
        EXPECT_NEAR(npc->GetPosition().z, 0.0f, 0.05f);
        EXPECT_LE(npc->vLastVelocityInput.z, 0.0f) << "never upward from its own read-back";
    }
    // Just off the ground (the probe hits): only after half a second.
    {
        SCharacterFixture f;
        f.Floor();
        auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 0.7f));
        Walking(f, *npc);
        // The character counts as having stood on the ground until now, with the contact time set
        // to 10.0. The first update sees 0 s without ground and reports nothing; the one at 10.6
        // sees 0.6 s, past the half second.
        npc->wasSupported = 1;
        f.Script(kStep, 10.0f);
        npc->lastGroundTime = 10.0f;
        npc->Update(Vec3());
        EXPECT_EQ(f.owner.falls, 0);
        npc->SetPosition(Vec3(0, 0, 0.7f));
        f.Script(kStep, 10.6f);
        npc->Update(Vec3());
        EXPECT_EQ(f.owner.falls, 1);
    }
}

TEST(NPCCharacter, HitsAreCappedOnGroundAndInTheAirAndAirborneSpeedIsCapped)
{
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 10.0f, f.Physics(), f.host);
    f.Script(kStep, 10.0f, kStep, 1);
    // The support flag is set by hand below and this character has no body to probe; matching the
    // check time to the present frame makes the support query return the hand-set value.
    npc.lastSupportCheck = 10.0f; // the cached answer holds
    const struct
    {
        bool supported;
        float cap;
    } cases[] = {{true, 28.8f}, {false, 7.2f}};
    for (const auto& c : cases)
    {
        // The velocity is cleared so the second case does not start from the 28.8 of the first.
        // Both pushes fall in frame 1 with priority 0, and an equal priority is accepted.
        npc.linearVelocity = Vec3();
        npc.supported = c.supported ? 1 : 0;
        npc.AddForce(Vec3(1000, 0, 0), false, 0);
        EXPECT_NEAR(npc.linearVelocity.Length(), c.cap, 1e-4f);
        EXPECT_EQ(npc.pushActive, 1);
    }

    // In the air it keeps its momentum, at most 32 m/s, and ignores steering.
    f.Floor();
    auto flying = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 20));
    Walking(f, *flying);
    // A fall in progress is faked: an output of 40 m/s is carried on but cut to 32, and the
    // steering of 5 along y does not reach the input velocity.
    flying->wasSupported = 0;
    flying->falling = 1;
    flying->vLastVelocityOutput = Vec3(40, 0, 0);
    flying->Update(Vec3(0, 5, 0));
    EXPECT_NEAR(flying->vLastVelocityInput.Length(), 32.0f, 1e-3f);
    EXPECT_NEAR(flying->vLastVelocityInput.y, 0.0f, 1e-5f);
}

TEST(NPCCharacter, StickHoldsItOnTheGroundWithoutVerticalSpeed)
{
    SCharacterFixture f;
    // There is no floor in this fixture, so support can come from stick alone, and the downward 9
    // m/s must be dropped, not carried on.
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 20));
    Walking(f, *npc);
    npc->stick = 1;
    npc->linearVelocity.z = -9.0f;
    f.Script(kStep, 10.0f);
    npc->Update(Vec3(1, 0, 0));
    EXPECT_EQ(npc->supported, 1);
    EXPECT_FLOAT_EQ(npc->linearVelocity.z, 0.0f);
    EXPECT_EQ(npc->vLastVelocityInput, Vec3(1, 0, 0));
    EXPECT_EQ(f.owner.falls, 0);
}

TEST(FlyerCharacter, APushSaturatesDecaysAndTheFlyerIsNeverSupported)
{
    SCharacterFixture f;
    f.Floor();
    auto flyer = f.Make<CFlyerPhysicsCharacter>(Vec3(0, 0, 0));
    Walking(f, *flyer);
    EXPECT_FALSE(flyer->IsSupported());
    f.Script(kStep, 10.0f, kStep, 1);
    flyer->AddForce(Vec3(0, 0, 10000), false, 0);
    EXPECT_NEAR(flyer->linearVelocity.Length(), 16.0f, 1e-4f);
    EXPECT_EQ(flyer->setRequest, 1);
    flyer->Update(Vec3(1, 0, 0));
    EXPECT_NEAR(flyer->linearVelocity.z, 16.0f * (1.0f - 5.0f * kStep), 1e-4f);
    // The body is given the full 16 and the decay comes afterwards, so linearVelocity already
    // holds the next value: with a step of 1/60 s, 16 * (1 - 5/60) = 14.67.
    EXPECT_NEAR(flyer->GetRigidBody()->GetLinearVelocity().z, 16.0f, 1e-3f) << "the push before damping";
    // Decay by the same factor leaves about 4e-7 after 200 updates, which has to compare equal to
    // zero. setRequest is still 1 afterwards.
    for (int i = 0; i < 200; ++i)
        flyer->Update(Vec3());
    EXPECT_EQ(flyer->linearVelocity, Vec3());
    EXPECT_EQ(flyer->setRequest, 1);
}

// ---- Real ground

TEST(CharacterBody, SupportFollowsTheSlope)
{
    // A body created by a character gets a slope limit of 60 degrees, so 20 is ground to stand on
    // and 75 is a slide.
    const struct
    {
        float degrees;
        kit::SupportState state;
    } cases[] = {{0.0f, kit::SUPPORT_SUPPORTED}, {20.0f, kit::SUPPORT_SUPPORTED}, {75.0f, kit::SUPPORT_SLIDING}};
    for (const auto& c : cases)
    {
        SCharacterFixture f;
        f.Slope(c.degrees);
        auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 1.0f));
        // Fall onto the slope and stand there (or slide) for a second.
        for (int i = 0; i < 60; ++i)
            f.Step(*npc, [&] { npc->Update(Vec3()); });
        kit::SurfaceInfo info;
        // The body is asked directly, because the character's own IsSupported may return an answer
        // up to 0.2 s old.
        npc->GetCharacterBody()->CheckSupport(kStep, info);
        EXPECT_EQ(info.state, c.state) << c.degrees;
        if (c.state == kit::SUPPORT_SUPPORTED)
        {
            // A tilted plane's normal has the cosine of the tilt as its z: 20 degrees gives about
            // 0.94.
            EXPECT_NEAR(info.normal.z, std::cos(c.degrees * 0.017453292f), 0.02f) << c.degrees;
            EXPECT_FALSE(info.dynamic);
        }
    }
    // In the air: unsupported.
    SCharacterFixture f;
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 10.0f));
    kit::SurfaceInfo info;
    npc->GetCharacterBody()->CheckSupport(kStep, info);
    EXPECT_EQ(info.state, kit::SUPPORT_UNSUPPORTED);
}

// A character standing on a conveyor's surface is carried by it: the
// surface's velocity is the support's.
TEST(CharacterBody, AConveyorsSurfaceVelocityIsTheSupports)
{
    SCharacterFixture f;
    kit::RigidBody* belt = f.Slope(0.0f);
    belt->SetSurfaceVelocity({1.5f, 0, 0});
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 1.0f));
    for (int i = 0; i < 60; ++i)
        f.Step(*npc, [&] { npc->Update(Vec3()); });
    kit::SurfaceInfo info;
    npc->GetCharacterBody()->CheckSupport(kStep, info);
    ASSERT_EQ(info.state, kit::SUPPORT_SUPPORTED);
    EXPECT_NEAR(info.velocity.x, 1.5f, 1e-4f);
    EXPECT_NEAR(info.velocity.y, 0.0f, 1e-4f);
}

TEST(CharacterBody, ASteepSlopeDoesNotHoldTheBodyUp)
{
    SCharacterFixture f;
    f.Slope(75.0f, {0, 0, -10.0f});
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 2.0f));
    for (int i = 0; i < 30; ++i)
        f.Step(*npc, [&] { npc->Update(Vec3()); });
    const float before = npc->GetPosition().z;
    for (int i = 0; i < 30; ++i)
        f.Step(*npc, [&] { npc->Update(Vec3()); });
    EXPECT_LT(npc->GetPosition().z, before - 0.2f) << "it slides down";
}

TEST(CharacterBody, WalkingIntoAWallIsBlocked)
{
    SCharacterFixture f;
    f.Floor();
    kit::RigidBody* wall = f.Body(f.Hold(kit::BoxShape::Create({0.5f, 5, 3})), {1.5f, 0, 3}, nullptr,
                                  kit::MOTION_FIXED, 3);
    f.Physics().QueueAddEntity(*wall);
    f.Physics().FlushDeferred();
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 0));
    // At 3 m/s the 60 steps would cover about 3 m. The wall's face is at 1.5 - 0.5 = 1 and the
    // capsule's radius is 0.4, so the centre comes to rest near 0.6, inside the bound of 0.65.
    for (int i = 0; i < 60; ++i)
        f.Step(*npc, [&] { npc->Update(Vec3(3, 0, 0)); });
    EXPECT_TRUE(npc->IsBlocked());
    EXPECT_LT(npc->GetPosition().x, 0.65f) << "the capsule (radius 0.4) stops at the wall's face";
    // Walking away is not blocked.
    for (int i = 0; i < 10; ++i)
        f.Step(*npc, [&] { npc->Update(Vec3(-3, 0, 0)); });
    EXPECT_FALSE(npc->IsBlocked());
    EXPECT_EQ(npc->supported, 1);
}
