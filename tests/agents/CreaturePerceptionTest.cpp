// A creature's perception: the periodic refresh and its switches, the
// forced refresh, forgetting, hearing through walls, and creatures that
// see everything.
#include "CreatureFixture.h"

#include <gtest/gtest.h>

namespace
{
// The observer is created in the constructor, so it sits at agents[0] and the creatures a test
// adds follow in order of creation: id 3 is agents[2] when ids 2 and 3 are added in turn. Recorded
// events read as observer id, event code, other id. Code 6 arrives when a creature comes into
// perception and 7 when it is lost, so "1 6 2" means that creature 1 now perceives creature 2.
class CreaturePerception : public testing::Test, public SCreatureFixture
{
protected:
    // The observer (id 1) looking for mask 1, and seen creatures with mask 1.
    CreaturePerception()
    {
        observer = &Creature(1, Vec3(0, 0, 0));
        Behavior(*observer).SetVisibilityObserveMask(1);
    }
    // Spawning is held back until the mask is set, because OnSpawn registers the creature and may
    // reveal it to observers at once.
    CMoveAgent& Seen(uint32_t id, const Vec3& position, uint32_t mask = 1)
    {
        CMoveAgent& agent = Creature(id, position, false);
        Behavior(agent).SetVisibilityMask(mask);
        agent.OnSpawn();
        return agent;
    }
    // Runs the observer's Update at the game time; the AgentEvent lines sent.
    std::vector<std::string> UpdateAt(float time)
    {
        // Calls left from spawning or an earlier update would otherwise show up in this update's
        // lines. The clock is set outright and no physics step runs, so a test can place an update
        // at an exact time.
        scripts.ClearCalls();
        environment.gameTime = time;
        observer->PrePhysicsUpdate();
        return CallsOf("AgentEvent");
    }
    CTestCreature& Observer() { return Behavior(*observer); }

    CMoveAgent* observer = nullptr;
    using Lines = std::vector<std::string>;
};
} // namespace

TEST_F(CreaturePerception, RefreshesOncePerIntervalUnlessAskedAndStopsWithoutRanges)
{
    CMoveAgent& b = Seen(2, Vec3(5, 0, 0));
    Seen(3, Vec3(60, 0, 0));
    Seen(4, Vec3(0, 6, 0), 2); // another mask: never seen
    EXPECT_EQ(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u) << "no ranges yet";
    EXPECT_EQ(UpdateAt(0.0f), Lines{});

    Observer().SetVisibilityRange(20.0f, 5.0f);
    EXPECT_NE(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u);
    // With range 20, id 2 at distance 5 is reported and id 3 at 60 is too far. Id 4 at 6 is near
    // enough, but its mask 2 shares no bit with the observe mask 1.
    EXPECT_EQ(UpdateAt(0.0f), Lines{"1 6 2"});
    agents[2]->SetPosition(Vec3(10, 0, 0));
    EXPECT_EQ(UpdateAt(0.5f), Lines{}) << "within the interval";
    Observer().UpdateVisibility();
    EXPECT_EQ(UpdateAt(0.6f), Lines{"1 6 3"}) << "asked for: the very next update refreshes";
    b.SetPosition(Vec3(30, 0, 0));
    EXPECT_EQ(UpdateAt(1.0f), Lines{}) << "the forced refresh set the next one an interval later";
    // Id 2 at 30 is now beyond the range and is reported lost. Id 3 stays in view and sends
    // nothing, since events mark changes.
    EXPECT_EQ(UpdateAt(1.6f), Lines{"1 7 2"});

    Observer().ResetVisibility();
    EXPECT_EQ(UpdateAt(1.7f), Lines{}) << "forgetting sends nothing";
    EXPECT_EQ(UpdateAt(2.6f), Lines{"1 6 3"}) << "seen again after forgetting";

    Observer().SetVisibilityRange(0.0f, 0.0f);
    EXPECT_EQ(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u);
    b.SetPosition(Vec3(2, 0, 0));
    EXPECT_EQ(UpdateAt(10.0f), Lines{}) << "no periodic refresh";
    Observer().SetVisibilityRange(20.0f, 5.0f);
    // Id 3 is not announced again: zero ranges stop the refresh but, unlike ResetVisibility, do
    // not forget who was seen.
    EXPECT_EQ(UpdateAt(11.0f), Lines{"1 6 2"}) << "started again";
}

TEST_F(CreaturePerception, HearingReachesThroughWallsAndAtFullRangeIgnoresThem)
{
    Seen(2, Vec3(4, 0, 0));
    Seen(3, Vec3(12, 0, 0));
    environment.rayClear = false;
    struct
    {
        float hearing;
        Lines events;
        size_t rays;
    } cases[] = {
        {5.0f, {"1 6 2"}, 1},          // the near one is heard, the far one needs a clear line
        {15.0f, {"1 6 2", "1 6 3"}, 0}, // both within hearing
        {20.0f, {"1 6 2", "1 6 3"}, 0}, // hearing at the range: no line test at all
    };
    float time = 0.0f;
    for (const auto& c : cases)
    {
        // Creatures already seen send no new event, so without forgetting them the second case
        // would miss "1 6 2".
        Observer().ResetVisibility();
        Observer().SetVisibilityRange(20.0f, c.hearing);
        environment.rays.clear();
        EXPECT_EQ(UpdateAt(time), c.events) << c.hearing;
        EXPECT_EQ(environment.rays.size(), c.rays) << c.hearing;
        time += 1.0f;
    }
    environment.rayClear = true;
    Observer().ResetVisibility();
    Observer().SetVisibilityRange(20.0f, 5.0f);
    EXPECT_EQ(UpdateAt(time), (Lines{"1 6 2", "1 6 3"})) << "a clear line shows the far one";
}

TEST_F(CreaturePerception, UnlimitedPerceptionSeesEveryRegisteredCreatureAtOnce)
{
    Seen(2, Vec3(500, 0, 0));
    Seen(3, Vec3(0, 900, 0), 2);
    Observer().SetVisibilityRange(20.0f, 5.0f);
    scripts.ClearCalls();
    Observer().SetUnlimitedVisibility(true);
    // The event comes from the switch itself, without an update. Distance no longer counts, but
    // the mask does: id 3 with mask 2 stays unseen.
    EXPECT_EQ(CallsOf("AgentEvent"), Lines{"1 6 2"});
    EXPECT_EQ(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u);
    Observer().SetVisibilityRange(30.0f, 5.0f);
    EXPECT_EQ(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u) << "stays off while unlimited";

    scripts.ClearCalls();
    Seen(4, Vec3(-800, 0, 0), 1); // registered on spawn: the manager reveals it
    agents.back()->RemoveFromWorld(*world);
    EXPECT_EQ(CallsOf("AgentEvent"), (Lines{"1 6 4", "1 7 4"}));

    // The ranges set while unlimited are still non-zero, so ordinary perception comes back on.
    Observer().SetUnlimitedVisibility(false);
    EXPECT_NE(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u);
    // The player keeps its perception off.
    observer->SetCollisionFlags(observer->GetCollisionFlags() | COLLISION_IS_PLAYER);
    Observer().SetUnlimitedVisibility(true);
    Observer().SetUnlimitedVisibility(false);
    EXPECT_EQ(observer->GetCollisionFlags() & COLLISION_USE_VISIBILITY, 0u);
}
