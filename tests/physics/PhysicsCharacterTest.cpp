// The character base: shape slots, the body, suspension, forces, queries.
#include "CharacterFixture.h"

#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

uint32_t LayerOf(uint32_t word) { return GetFilterLayer(word); }

} // namespace

TEST(PhysicsCharacter, SlotsAreReusedAndTheListFollowsTheNonNullSlotsWithTheirWords)
{
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    const SCharacterShapeDesc shapes[] = {f.Capsule(kCharacterBit), f.Capsule(kGhostBit | kCharacterBit),
                                          {CSK_CYLINDER, kPlayerBit, 0.3f, 1.0f, 0.1f, 0}};
    // The array order fixes the slots: slot 0 character, slot 1 ghost and character, slot 2
    // player. Where two bits are set the lowest decides, so slot 1 gets the character layer 10 and
    // not the ghost layer 25.
    npc.CreateBody(shapes, 3, 1000.0f, 0.0f);
    ASSERT_EQ(npc.GetSlotCount(), 3u);
    // Each slot has its own system group and the layer of its lowest bit.
    EXPECT_EQ(LayerOf(npc.GetSlotFilterWord(0)), 10u);
    EXPECT_EQ(LayerOf(npc.GetSlotFilterWord(1)), 10u);
    EXPECT_EQ(LayerOf(npc.GetSlotFilterWord(2)), 8u);
    EXPECT_NE(GetFilterSystemGroup(npc.GetSlotFilterWord(0)), GetFilterSystemGroup(npc.GetSlotFilterWord(1)));

    npc.RemoveShape(1);
    npc.RemoveShape(7); // outside the slots: nothing
    npc.RemoveShape(1); // already empty: nothing
    const kit::ListShape* list = npc.GetListShape();
    // A child's index is not its slot's index. With slot 1 empty the list closes up, and child 1
    // is slot 2.
    ASSERT_EQ(list->GetChildCount(), 2u);
    EXPECT_EQ(list->GetChildFilterWord(0), npc.GetSlotFilterWord(0));
    EXPECT_EQ(list->GetChildFilterWord(1), npc.GetSlotFilterWord(2));
    EXPECT_EQ(&npc.GetRigidBody()->GetShape(), list);

    // The freed slot is taken again; the list keeps slot order.
    EXPECT_EQ(npc.AddPrism(kGhostBit, 0.4f, 1.6f, 0.2f, 0), 1u);
    // The list is fetched again because changing the slots can give the body a new one, which
    // would make the earlier pointer stale.
    list = npc.GetListShape();
    ASSERT_EQ(list->GetChildCount(), 3u);
    EXPECT_EQ(list->GetChildShape(1).GetType(), kit::SHAPE_CONVEX_VERTICES);
    EXPECT_EQ(LayerOf(list->GetChildFilterWord(1)), 25u);
    EXPECT_EQ(npc.AddCapsule(kCharacterBit, 0.4f, 1.8f, 0.0f, 0), 3u);
}

TEST(PhysicsCharacter, AShapelessBodyIsTheDefaultCapsuleAndCarriesTheCharacterRecord)
{
    SCharacterFixture f;
    CPlayerPhysicsCharacter player(&f.owner, 80.0f, f.Physics(), f.host);
    CNPCPhysicsCharacter npc(&f.owner, 80.0f, f.Physics(), f.host);
    CFlyerPhysicsCharacter flyer(&f.owner, 80.0f, f.Physics(), f.host);
    // The player's body has the mass that was passed in; for the NPC and the flyer it is ten times
    // that, 80 giving 800.
    const struct
    {
        CPhysicsCharacter* character;
        float bodyMass;
    } cases[] = {{&player, 80.0f}, {&npc, 800.0f}, {&flyer, 800.0f}};
    for (const auto& c : cases)
    {
        // With no shapes given the body gets a single capsule instead of a list: a segment from
        // 0.5 to 1.5 with radius 0.5, so it reaches from 0 to 2 above the position.
        c.character->CreateBody(nullptr, 0, 500.0f, 0.3f);
        const kit::RigidBody& body = *c.character->GetRigidBody();
        ASSERT_EQ(body.GetShape().GetType(), kit::SHAPE_CAPSULE);
        const auto& capsule = static_cast<const kit::CapsuleShape&>(body.GetShape());
        EXPECT_EQ(capsule.GetVertex(0), kit::Vector4(0, 0, 0.5f));
        EXPECT_EQ(capsule.GetVertex(1), kit::Vector4(0, 0, 1.5f));
        EXPECT_FLOAT_EQ(capsule.GetRadius(), 0.5f);
        EXPECT_FLOAT_EQ(body.GetMass(), c.bodyMass);
        EXPECT_EQ(body.GetProperty(0), 1u);
        // The cast matters: user data is stored as a pointer to the CPhysicsUserData base, which
        // may differ in address from the character it belongs to.
        EXPECT_EQ(body.GetUserData(), static_cast<CPhysicsUserData*>(c.character));
        EXPECT_FLOAT_EQ(body.GetRestitution(), 0.0f);
        EXPECT_EQ(body.GetMotionType(), kit::MOTION_CHARACTER);
        EXPECT_NEAR(c.character->GetCharacterBody()->GetMaxSlope(), 60.0f * 0.017453292f, 1e-6f);
        EXPECT_FLOAT_EQ(c.character->GetCharacterBody()->GetMaxForce(), 500.0f);
    }
    // The factor of ten also applies to a later change of mass: 5 becomes 50.
    npc.SetMass(5.0f);
    EXPECT_FLOAT_EQ(npc.GetRigidBody()->GetMass(), 50.0f);
}

TEST(PhysicsCharacter, ThePrismIsTheHullOfItsTwentySixPoints)
{
    kit::Vector4 p[26];
    // Point 0 is the bottom centre, 1 to 12 the lower ring in steps of 30 degrees, 13 to 24 the
    // upper ring and 25 the top centre. The rings lie 0.25 inside the ends, at 0.25 and 2 - 0.25 =
    // 1.75. Point 1 stands at 30 degrees, and point 12 closes the circle at 360.
    kit::MakePrismPoints(1.0f, 2.0f, 0.25f, p);
    EXPECT_EQ(p[0], kit::Vector4(0, 0, 0));
    EXPECT_NEAR(p[1].x, 0.8660254f, 1e-6f);
    EXPECT_NEAR(p[1].y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(p[1].z, 0.25f);
    EXPECT_NEAR(p[12].x, 1.0f, 1e-6f); // 360 degrees
    EXPECT_NEAR(p[12].y, 0.0f, 1e-6f);
    EXPECT_NEAR(p[13].x, p[1].x, 1e-6f);
    EXPECT_FLOAT_EQ(p[13].z, 1.75f);
    EXPECT_EQ(p[25], kit::Vector4(0, 0, 2.0f));
}

TEST(PhysicsCharacter, SuspensionReasonsKeepTheBodyKeyframedUntilTheLastGoes)
{
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    npc.CreateBody(nullptr, 0, 1000.0f, 0.0f);
    // Hold is a reason of its own, separate from the flag 0x04: setting and clearing the flag
    // leaves the body keyframed until Release.
    npc.Hold();
    EXPECT_TRUE(npc.IsBodyKeyframed());
    npc.SetSuspendFlags(0x04);
    npc.ClearSuspendFlags(0x04);
    EXPECT_TRUE(npc.IsBodyKeyframed()) << "held";
    npc.Release();
    EXPECT_FALSE(npc.IsBodyKeyframed());

    // Two flags overlap here. Clearing the first leaves 0x20 set, so the body stays keyframed; it
    // is let go when the flags reach 0.
    npc.SetSuspendFlags(0x04);
    npc.SetSuspendFlags(0x20);
    npc.ClearSuspendFlags(0x04);
    EXPECT_TRUE(npc.IsBodyKeyframed());
    npc.ClearSuspendFlags(0x20);
    EXPECT_FALSE(npc.IsBodyKeyframed());
    EXPECT_EQ(npc.suspendFlags, 0);
}

TEST(PhysicsCharacter, ANewCharacterIsKeyframedUntilItsSecondPostStepWithAStep)
{
    SCharacterFixture f;
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 1));
    EXPECT_TRUE(npc->IsInWorld());
    // 0x18 is 0x08 and 0x10 together. The first PostStep in a frame with a step clears 0x08 and
    // the second 0x10, so the body is freed by the second.
    EXPECT_EQ(npc->suspendFlags, 0x18);
    f.Script(0.0f, 1.0f);
    npc->PostStep(); // no step this frame: nothing
    EXPECT_EQ(npc->suspendFlags, 0x18);
    f.Script(1.0f / 60.0f, 1.0f);
    npc->AddForce(Vec3(1000, 0, 0), false, 5);
    EXPECT_EQ(npc->pushActive, 0) << "refused while suspended";
    npc->PostStep();
    EXPECT_EQ(npc->suspendFlags, 0x10);
    EXPECT_TRUE(npc->IsBodyKeyframed());
    npc->PostStep();
    EXPECT_EQ(npc->suspendFlags, 0);
    EXPECT_FALSE(npc->IsBodyKeyframed());
}

TEST(PhysicsCharacter, ForcesAreAcceptedByPriorityWithinAFrameAndAnyInTheNext)
{
    // The first force comes in frame 5. In the same frame a second one needs at least its
    // priority; in frame 6 the comparison starts anew, so even -3 gets in after 2.
    const struct
    {
        const char* name;
        uint16_t suspend;
        int8_t first;
        uint32_t secondFrame;
        int8_t second;
        bool accepted;
    } cases[] = {
        {"same frame, higher", 0, 2, 5, 3, true},
        {"same frame, equal", 0, 2, 5, 2, true},
        {"same frame, lower", 0, 2, 5, 1, false},
        {"next frame, lower", 0, 2, 6, -3, true},
        {"suspended", 0x04, 0, 5, 9, false},
    };
    for (const auto& c : cases)
    {
        SCharacterFixture f;
        CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
        f.Script(0.0f, 0.0f, 1.0f / 60.0f, 5);
        if (c.suspend == 0)
        {
            EXPECT_TRUE(npc.AcceptForce(c.first)) << c.name;
        }
        // The suspended case makes no first call, so a forcePriority of 0 afterwards shows that
        // the refused 9 was not stored.
        npc.suspendFlags = c.suspend;
        f.host.frame.frameCounter = c.secondFrame;
        EXPECT_EQ(npc.AcceptForce(c.second), c.accepted) << c.name;
        if (c.suspend != 0)
        {
            EXPECT_EQ(npc.forcePriority, 0) << c.name;
        }
        else if (c.accepted)
        {
            EXPECT_EQ(npc.forcePriority, c.second) << c.name;
        }
    }
}

TEST(PhysicsCharacter, IsBlockedWhenLessThanAFifthOfTheAskedSpeedIsReached)
{
    // Vertical speed counts on neither side: 5 asked upward is no request, and the -2 in the
    // second case changes nothing. With 5 asked across, the limit is 5 / 5 = 1, so 0.9 is blocked
    // and 1.1 is not.
    const struct
    {
        Vec3 in, out;
        bool blocked;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 0}, false},        // nothing asked across
        {{3, 4, 0}, {3, 4, -2}, false},       // exactly as asked
        {{5, 0, 0}, {0.9f, 0, 0}, true},      // 0.9 < 5 / 5
        {{5, 0, 0}, {1.1f, 0, 0}, false},     // 1.1 > 5 / 5
        {{1e-8f, 0, 0}, {0, 0, 0}, false},    // about zero asked
    };
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    for (const auto& c : cases)
    {
        npc.vLastVelocityInput = c.in;
        npc.vLastVelocityOutput = c.out;
        EXPECT_EQ(npc.IsBlocked(), c.blocked) << c.in.x << " " << c.out.x;
    }
}

TEST(PhysicsCharacter, GhostModeAndLayerSwitchesChangeOnlyTheirSlotsChildren)
{
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    const SCharacterShapeDesc shapes[] = {f.Capsule(kCharacterBit), f.Capsule(kGhostBit)};
    npc.CreateBody(shapes, 2, 1000.0f, 0.0f);
    npc.AddToWorld(f.Physics());
    f.Physics().FlushDeferred();
    const kit::ListShape& list = *npc.GetListShape();
    npc.SetGhostMode(true);
    EXPECT_EQ(LayerOf(list.GetChildFilterWord(0)), 10u);
    // Ghost mode moves the ghost slot's child from layer 25 to 23. Turning it off must bring the
    // child back to the slot's word.
    EXPECT_EQ(LayerOf(list.GetChildFilterWord(1)), 23u);
    // ~31u masks out the five layer bits, so the comparison covers the system group and the other
    // bits.
    EXPECT_EQ(list.GetChildFilterWord(1) & ~31u, npc.GetSlotFilterWord(1) & ~31u) << "group kept";
    npc.SetGhostMode(false);
    EXPECT_EQ(list.GetChildFilterWord(1), npc.GetSlotFilterWord(1));

    // The new layer bit comes first and the old one second: slot 0 goes from layer 10 to 8, while
    // the ghost slot does not carry the old bit and stays as it was.
    npc.SwitchShapeLayers(kPlayerBit, kCharacterBit);
    EXPECT_EQ(LayerOf(list.GetChildFilterWord(0)), 8u);
    EXPECT_EQ(list.GetChildFilterWord(1), npc.GetSlotFilterWord(1));
}

// Free positions are found or pushed clear of a wall; a fit with a
// clearance wants nothing within it but the ground the shapes stand on, so
// a shape free of the wall but nearer than the clearance does not fit.
TEST(PhysicsCharacter, FreePositionsAndFitsBesideAWall)
{
    SCharacterFixture f;
    f.Floor();
    // A wall on the level-static layer whose face is at x = 1.
    kit::RigidBody* wall = f.Body(f.Hold(kit::BoxShape::Create({0.5f, 5, 3})), {1.5f, 0, 3}, nullptr,
                                  kit::MOTION_FIXED, 3);
    f.Physics().QueueAddEntity(*wall);
    f.Physics().FlushDeferred();
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    const SCharacterShapeDesc shape = f.Capsule(kCharacterBit);
    npc.CreateBody(&shape, 1, 1000.0f, 0.0f);

    Vec3 free(-3.0f, 0.0f, 0.2f);
    EXPECT_TRUE(npc.FindFreePosition(free, 0.0f));
    EXPECT_EQ(free, Vec3(-3.0f, 0.0f, 0.2f));
    Vec3 inWall(0.8f, 0.0f, 0.2f); // 0.2 m into the wall
    // At x = 0.8 the capsule of radius 0.4 reaches 1.2, 0.2 past the face. A push of 0 or 0.05
    // cannot clear that, and a failed search leaves the position untouched.
    EXPECT_FALSE(npc.FindFreePosition(inWall, 0.0f));
    EXPECT_FALSE(npc.FindFreePosition(inWall, 0.05f)) << "too short a push";
    EXPECT_EQ(inWall, Vec3(0.8f, 0.0f, 0.2f));
    // The push uses its whole length, 0.8 - 0.5 = 0.3, and does not stop at 0.6 where the capsule
    // would just be clear.
    EXPECT_TRUE(npc.FindFreePosition(inWall, 0.5f));
    EXPECT_NEAR(inWall.x, 0.3f, 1e-3f) << "pushed away from the wall";

    EXPECT_TRUE(npc.FitsAt(Vec3(-3.0f, 0.0f, 0.0f), 0.25f)) << "standing on the floor";
    EXPECT_TRUE(npc.FitsAt(Vec3(0.3f, 0.0f, 0.0f), 0.25f)) << "0.3 from the wall";
    Vec3 near(0.45f, 0.0f, 0.0f); // 0.15 from the wall
    EXPECT_TRUE(npc.FindFreePosition(near, 0.0f)) << "it does not touch the wall";
    // From 0.45 the gap to the wall is 1 - 0.45 - 0.4 = 0.15, less than the clearance of 0.25 but
    // more than 0.1, so the same place fits with the smaller one.
    EXPECT_FALSE(npc.FitsAt(near, 0.25f));
    EXPECT_TRUE(npc.FitsAt(near, 0.1f));
}

TEST(PhysicsCharacter, ContactsAreClearOutsideAWorldAndNotWhenSunkIntoABox)
{
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    npc.CreateBody(nullptr, 0, 1000.0f, 0.0f);
    EXPECT_TRUE(npc.IsClearOfContacts(0.0f, nullptr));
    f.Floor();
    npc.SetPosition(Vec3(0, 0, -0.3f)); // 0.3 m into the floor
    npc.AddToWorld(f.Physics());
    f.Physics().FlushDeferred();
    // The first argument is the depth that is tolerated: being sunk by 0.3 is too much for 0.1 and
    // within 0.5.
    EXPECT_FALSE(npc.IsClearOfContacts(0.1f, nullptr));
    EXPECT_TRUE(npc.IsClearOfContacts(0.5f, nullptr));
}

TEST(PhysicsCharacter, ARayThatMeetsTheCapsuleNamesTheEntityItsAgentControls)
{
    SCharacterFixture f;
    CTestEntity* creature = f.Entity(12);
    CFakeAgent agent(12);
    agent.ControlEntity(creature);
    // The owner leads to the agent and the agent to the entity it controls; a hit on the capsule
    // follows this path at the time of the trace, as the last check shows.
    f.owner.agent = &agent;
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 0));
    // A second character whose agent controls nothing, behind the first.
    CFakeAgent bodiless(13);
    SRecordingOwner bodilessOwner;
    bodilessOwner.agent = &bodiless;
    CNPCPhysicsCharacter other(&bodilessOwner, 80.0f, f.Physics(), f.host);
    const SCharacterShapeDesc shape = f.Capsule(kCharacterBit);
    other.CreateBody(&shape, 1, 1000.0f, 0.0f);
    other.SetPosition(Vec3(3, 0, 0));
    other.AddToWorld(f.Physics());
    f.Physics().FlushDeferred();

    // A record left by an earlier hit on a mesh keeps none of it.
    CTestEntity* wall = f.Entity(99);
    CPhysicsContactInfo hit;
    // The record is filled with values that do not belong to a character, so a field that Trace
    // does not reset shows up below.
    hit.info.owner = wall;
    hit.info.bone = 4;
    hit.info.category = PRC_AREA_GEOMETRY;
    hit.childIndex = hit.triangleIndex = hit.partIndex = hit.shapeChunk = hit.geometryChunk = 3;
    hit.materialName = String("stone");
    hit.diffuseName = String("textures/stone");
    ASSERT_TRUE(f.Physics().Trace({-5, 0, 1}, {5, 0, 1}, kCharacterBit, hit, true));
    EXPECT_NEAR(hit.hitPosition.x, -0.4f, 0.01f);
    EXPECT_EQ(hit.hitBody, npc->GetRigidBody());
    EXPECT_EQ(hit.info.owner, creature);
    EXPECT_EQ(hit.info.owner->GetAgent(), 12) << "the record's agent is the creature's";
    EXPECT_EQ(hit.info.ownerKind, POK_ENTITY);
    EXPECT_EQ(hit.info.bone, -1);
    EXPECT_EQ(hit.info.category, 0u);
    EXPECT_EQ(hit.childIndex, -1);
    EXPECT_EQ(hit.triangleIndex, -1);
    EXPECT_EQ(hit.partIndex, -1);
    EXPECT_EQ(hit.shapeChunk, -1);
    EXPECT_EQ(hit.geometryChunk, -1);
    EXPECT_TRUE(hit.materialName.IsEmpty());
    EXPECT_TRUE(hit.diffuseName.IsEmpty());

    // Every hit of a ray through both: the agent without an entity names
    // nothing, and its record keeps the default owner.
    std::vector<CPhysicsContactInfo> hits;
    ASSERT_EQ(f.Physics().TraceMulti({-5, 0, 1}, {5, 0, 1}, kCharacterBit, hits, false), 2u);
    // The order of the hits is not relied on, so they are sorted by distance along the ray: on the
    // 10 m from x = -5 the first surface is at -0.4, fraction 0.46, and the second at 2.6,
    // fraction 0.76.
    std::sort(hits.begin(), hits.end(),
              [](const CPhysicsContactInfo& a, const CPhysicsContactInfo& b) { return a.hitFraction < b.hitFraction; });
    EXPECT_EQ(hits[0].info.owner, creature);
    EXPECT_EQ(hits[1].hitBody, other.GetRigidBody());
    EXPECT_EQ(hits[1].info.owner, nullptr);

    // Once the agent lets the entity go, the capsule names no one.
    agent.ControlEntity(nullptr);
    CPhysicsContactInfo loose;
    ASSERT_TRUE(f.Physics().Trace({-5, 0, 1}, {5, 0, 1}, kCharacterBit, loose, false));
    EXPECT_EQ(loose.info.owner, nullptr);
}

TEST(PhysicsCharacter, AOneStepMoveReachesItsTargetAndResumesTheBody)
{
    SCharacterFixture f;
    f.Floor();
    auto npc = f.Make<CNPCPhysicsCharacter>(Vec3(0, 0, 0));
    // Two post-steps are needed to end the suspension of a new character; three steps make sure
    // the move starts from a free body.
    for (int i = 0; i < 3; ++i)
        f.Step(*npc, [&] { npc->Update(Vec3()); });
    ASSERT_FALSE(npc->IsBodyKeyframed());
    npc->MoveTo(Vec3(1.0f, 0.5f, 0.0f));
    EXPECT_TRUE(npc->IsBodyKeyframed());
    EXPECT_EQ(npc->suspendFlags, CPhysicsCharacter::SuspendMoveTo);
    // One step carries the keyframed body the whole 1 m along x, and the post-step of that same
    // frame ends the move.
    f.Step(*npc, [&] { npc->Update(Vec3()); });
    EXPECT_EQ(npc->arrived, 0) << "the post-step ends the move";
    EXPECT_FALSE(npc->IsBodyKeyframed());
    EXPECT_NEAR(npc->GetPosition().x, 1.0f, 0.02f);
    EXPECT_NEAR(npc->GetPosition().y, 0.5f, 0.02f);

    // Placing the character during a move ends it too.
    npc->MoveTo(Vec3(5, 5, 0));
    npc->SetPosition(Vec3(-1, 0, 0));
    EXPECT_EQ(npc->suspendFlags, 0);
    EXPECT_FALSE(npc->IsBodyKeyframed());
}

TEST(PhysicsCharacter, TheDebugViewsDrawTheCapsulesAndTheNamedVelocities)
{
    SCharacterFixture f;
    CNPCPhysicsCharacter npc(&f.owner, 50.0f, f.Physics(), f.host);
    const SCharacterShapeDesc shapes[] = {{CSK_CAPSULE, kCharacterBit, 0.4f, 1.8f, 0.1f, 0},
                                          {CSK_CYLINDER, kPlayerBit, 0.3f, 1.0f, 0.1f, 0}};
    npc.CreateBody(shapes, 2, 1000.0f, 0.0f);
    npc.SetPosition(Vec3(10.0f, 20.0f, 3.0f));
    const Vec3 at = npc.GetPosition();
    // The three velocities point along different axes, so a colour or label paired with the wrong
    // one is noticed.
    npc.vLastVelocityOutput = Vec3(1, 0, 0);
    npc.vLastVelocityInput = Vec3(0, 2, 0);
    npc.linearVelocity = Vec3(0, 0, 3);

    CRecordingDrawing drawing;
    // Only the capsule: from bottom offset + radius to height - radius above
    // the body's position.
    EXPECT_EQ(npc.DebugDrawShapes(drawing, 0xFFFFFF00u), 1u);
    ASSERT_EQ(drawing.capsules.size(), 1u);
    EXPECT_EQ(drawing.capsules[0].colour, 0xFFFFFF00u);
    // The capsule's end points are the centres of its round caps: 0.1 + 0.4 = 0.5 and 1.8 - 0.4 =
    // 1.4.
    EXPECT_NEAR(drawing.capsules[0].a.z - at.z, 0.5f, 1e-5f);
    EXPECT_NEAR(drawing.capsules[0].b.z - at.z, 1.4f, 1e-5f);
    EXPECT_NEAR(drawing.capsules[0].a.x, at.x, 1e-5f);
    EXPECT_FLOAT_EQ(drawing.capsules[0].radius, 0.4f);

    npc.DebugDrawVelocities(drawing);
    const struct
    {
        uint32_t colour;
        Vec3 velocity;
        const char* name;
    } views[] = {{0xFFFF0000u, Vec3(1, 0, 0), "vLastVelocityOutput"},
                 {0xFF00FF00u, Vec3(0, 2, 0), "vLastVelocityInput"},
                 {0xFF0000FFu, Vec3(0, 0, 3), "linearVelocity"}};
    ASSERT_EQ(drawing.lines.size(), 3u);
    ASSERT_EQ(drawing.texts.size(), 3u);
    // Index i pairs a line with its text, so the drawing order is part of what is expected:
    // output, input, then linearVelocity. The text stands at the end of its line.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(drawing.lines[i].colour, views[i].colour);
        EXPECT_EQ(drawing.lines[i].from, at);
        EXPECT_EQ(drawing.lines[i].to, at + views[i].velocity);
        EXPECT_EQ(drawing.texts[i].text, views[i].name);
        EXPECT_EQ(drawing.texts[i].point, at + views[i].velocity);
    }
}
