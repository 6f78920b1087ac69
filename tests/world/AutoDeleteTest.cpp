// Automatic deletion: static-mesh candidates trimmed to their limits with
// random delays, split by body mass, and the skinned meshes' deadlines in
// game time.
#include "WorldTestFixture.h"

#include "console/definitions/GameVars.h"

#include <gmock/gmock.h>

namespace
{
// These tests offer meshes to the world as candidates, run a tick and read from each entity's
// dissolves what the world asked of it. StaticMesh supplies candidates with or without a body, as
// the body's mass decides which of the two lists they join. The skinned meshes use a deadline
// instead, so their test drives the clock by hand.
class AutoDeleteTest : public WorldTest
{
protected:
    CTestEntity* StaticMesh(float mass = -1.0f)
    {
        CTestEntity* mesh = NewEntity(true, TYPE_MESH | TYPE_STATICMESH, true);
        // A negative mass means no body at all, while 0 still makes one.
        if (mass >= 0.0f)
        {
            // The entity is given a raw pointer, so each body is allocated on its own: growing the
            // vector moves the owners and not the bodies.
            bodies.push_back(std::make_unique<CFakeBody>());
            bodies.back()->mass = mass;
            mesh->SetPhysicsObject(bodies.back().get());
        }
        return mesh;
    }

    std::vector<std::unique_ptr<CFakeBody>> bodies;
};
} // namespace

TEST_F(AutoDeleteTest, TheOldestSmallCandidatesDissolveAfterARandomDelay)
{
    std::vector<CTestEntity*> meshes;
    for (int i = 0; i < 45; ++i)
    {
        meshes.push_back(StaticMesh());
        world->AddAutoDeleteCandidate(*meshes.back());
    }
    // Listed once however often they ask.
    world->AddAutoDeleteCandidate(*meshes[0]);
    // Both generators start from the same seed, so expected repeats the world's draws. This holds
    // while the tick draws one number per dissolved mesh, oldest first, and nothing else draws in
    // between.
    fixture.random.Seed(1234);
    CCrtRandom expected(1234);
    world->AutoDeleteTick();

    const float minTime = g_autodelete_meshes_min_time.GetFloat();
    for (int i = 0; i < 45; ++i)
    {
        if (i >= 5)
        {
            EXPECT_TRUE(meshes[i]->dissolves.empty()) << i;
            continue;
        }
        ASSERT_EQ(meshes[i]->dissolves.size(), 1u) << i;
        const float r = float(expected.Next()) / 32767.0f;
        // With r between 0 and 1 the delay lies within a tenth of the minimum time on either side:
        // a minimum of 10 would give 9 to 11.
        EXPECT_FLOAT_EQ(meshes[i]->dissolves[0].first, minTime * (0.9f + 0.20000005f * r));
        EXPECT_FLOAT_EQ(meshes[i]->dissolves[0].second, -1.0f);
    }
    const TDynArray<uint32_t>& kept = world->GetAutoDeleteCandidates(false);
    ASSERT_EQ(kept.Count(), 40u);
    EXPECT_EQ(kept[0], meshes[5]->GetId());
    EXPECT_EQ(kept.Back(), meshes[44]->GetId());
}

TEST_F(AutoDeleteTest, MassSplitsTheCandidatesAndGoneEntitiesAreDroppedQuietly)
{
    struct SCase
    {
        float mass;  // -1: no body
        bool large;
    };
    // The limit is inclusive: 25 counts as large and 24.99 as small. A mesh without a body is
    // small.
    const SCase cases[] = {{-1.0f, false}, {10.0f, false}, {24.99f, false}, {25.0f, true}, {300.0f, true}};
    for (const SCase& c : cases)
    {
        CTestEntity* mesh = StaticMesh(c.mass);
        world->AddAutoDeleteCandidate(*mesh);
        const TDynArray<uint32_t>& list = world->GetAutoDeleteCandidates(c.large);
        EXPECT_EQ(list.Back(), mesh->GetId()) << c.mass;
    }
    // Other kinds never become candidates.
    world->AddAutoDeleteCandidate(*NewEntity(true, TYPE_MESH | TYPE_SKINNEDMESH));
    EXPECT_EQ(world->GetAutoDeleteCandidates(false).Count() + world->GetAutoDeleteCandidates(true).Count(), 5u);

    // Over the limit with a removed entity first: it is dropped without a call.
    g_autodelete_meshes_limit_large.SetInt(0);
    CTestEntity* gone = StaticMesh(50.0f);
    world->AddAutoDeleteCandidate(*gone);
    // A candidate that cancels leaves the list.
    CTestEntity* first = StaticMesh(60.0f);
    world->AddAutoDeleteCandidate(*first);
    world->RemoveFromAutoDelete(*first);
    gone->DetachFromWorld(*world);
    world->RemoveEntity(*gone);
    world->AutoDeleteTick();
    EXPECT_TRUE(world->GetAutoDeleteCandidates(true).Empty());
    // The variable is global and would carry the 0 into later tests.
    g_autodelete_meshes_limit_large.SetInt(80);
}

TEST_F(AutoDeleteTest, SkinnedMeshesDissolveOnceTheGameTimePassesTheirDeadline)
{
    CTestEntity* skinned = NewEntity(true, TYPE_MESH | TYPE_SKINNEDMESH);
    CTestEntity* later = NewEntity(true, TYPE_MESH | TYPE_SKINNEDMESH);
    world->ScheduleSkinnedAutoDelete(skinned->GetId(), 0.5f);
    world->ScheduleSkinnedAutoDelete(later->GetId(), 5.0f);
    // Overwritten, not added twice.
    world->ScheduleSkinnedAutoDelete(later->GetId(), 3.0f);
    EXPECT_EQ(world->GetSkinnedDeadlineCount(), 2u);

    // Paused frames: the game clock stands, nothing expires.
    for (int frame = 0; frame < 20; ++frame)
    {
        fixture.AdvanceClock(0.1, true);
        world->TickPaused();
    }
    EXPECT_TRUE(skinned->dissolves.empty());

    float before = fixture.system.GetClock().GetGameTime();
    float now = before;
    // The bound of 100 frames ends the loop if nothing ever dissolves. The previous frame's time
    // is kept in before, so the checks can show that the deadline was crossed in this very frame
    // and not earlier.
    for (int frame = 0; frame < 100 && skinned->dissolves.empty(); ++frame)
    {
        before = now;
        fixture.AdvanceClock(0.1, false);
        now = fixture.system.GetClock().GetGameTime();
        world->Tick(fixture.system.GetClock().GetGameDelta());
    }
    // The first frame whose game time exceeds 0.5 s.
    EXPECT_GT(now, 0.5f);
    EXPECT_LE(before, 0.5f);
    EXPECT_EQ(skinned->dissolves[0], std::make_pair(-1.0f, -1.0f));
    EXPECT_TRUE(later->dissolves.empty());
    // An expired deadline leaves the list by itself; cancelling removes the one that is still
    // waiting.
    EXPECT_EQ(world->GetSkinnedDeadlineCount(), 1u);
    world->RemoveFromAutoDelete(*later);
    EXPECT_EQ(world->GetSkinnedDeadlineCount(), 0u);
}
