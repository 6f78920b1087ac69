// Agent visibility: the range query's slab, height and distance tests, the
// sight test, event order, reset, spot and forget, and more than 1,024
// candidates in one refresh.
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"
#include "world/AgentVisibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Exercises one agent's visibility tracker against a fake agents manager. The observer has id 1
// and stands at the origin; AddAgent gives each further fake agent a tracker of its own, and a
// test then changes positions, masks or ranges and calls the observer's tracker. Outcomes are read
// from its set of visible ids and from the recorded AgentEvent script calls, where code 6 reports
// an agent gained and 7 one lost. Events() takes the recorded lines away, so a comparison sees
// only what happened since the previous call.
class Visibility : public testing::Test
{
protected:
    Visibility()
    {
        scripts.Record("AgentEvent");
        observer = &AddAgent(1, Vec3(0, 0, 0));
        observer->visibility->SetObserveMask(1);
        observer->visibility->SetRange(10.0f, 0.0f);
    }

    // By default an agent can be seen: its mask 1 matches the observer's observe mask. The agent
    // keeps a raw pointer to a tracker that the trackers list owns.
    CFakeAgent& AddAgent(int32_t id, Vec3 position, uint32_t flags = COLLISION_IS_VISIBLE | COLLISION_IS_CREATURE)
    {
        CFakeAgent& agent = agents.AddMovingAgent(id, position, flags);
        agent.height = 2.0f;
        trackers.push_back(std::make_unique<CAgentVisibility>(agent, agents));
        agent.visibility = trackers.back().get();
        agent.visibility->SetVisibilityMask(1);
        return agent;
    }
    // The recorded events as "observer code other".
    std::vector<std::string> Events() { return scripts.TakeArgumentLines(); }

    CScriptRecorder scripts;
    CFakeAgentsManager agents;
    // Declared after agents so that it is destroyed first, while the agents the trackers were
    // built on still exist.
    std::vector<std::unique_ptr<CAgentVisibility>> trackers;
    CFakeAgent* observer = nullptr;
};
} // namespace

TEST_F(Visibility, TheRangeQueryAtItsEdges)
{
    observer->visibility->SetRange(10.0f, 10.0f); // everything in range is near: no sight test
    struct
    {
        Vec3 position;
        // Shifts the body along z: position 14 with offset -4.5 puts the bottom at 9.5, inside the
        // range of 10.
        float verticalOffset;
        float radius;
        uint32_t flags;
        uint32_t mask;
        bool seen;
    } cases[] = {
        {{10, 0, 0}, 0, 0, COLLISION_IS_VISIBLE, 1, true},        // exactly at range
        {{10.01f, 0, 0}, 0, 0, COLLISION_IS_VISIBLE, 1, false},
        {{10.5f, 0, 0}, 0, 0.5f, COLLISION_IS_VISIBLE, 1, true},  // the cylinder's side counts
        {{0, 0, 10}, 0, 0, COLLISION_IS_VISIBLE, 1, true},        // its bottom at p.z + r
        {{0, 0, 10.01f}, 0, 0, COLLISION_IS_VISIBLE, 1, false},
        {{0, 0, -12}, 0, 0, COLLISION_IS_VISIBLE, 1, true},       // its top (bottom + 2) at p.z - r
        {{0, 0, 14}, -4.5f, 0, COLLISION_IS_VISIBLE, 1, true},    // the offset moves the body down
        {{3, 3, 0}, 0, 0, COLLISION_IS_CREATURE, 1, false},       // cannot be seen
        {{3, 3, 0}, 0, 0, COLLISION_IS_VISIBLE, 2, false},        // masks do not match
    };
    int32_t id = 100;
    for (const auto& c : cases)
    {
        CFakeAgent& other = AddAgent(id, c.position, c.flags);
        other.verticalOffset = c.verticalOffset;
        other.radius = c.radius;
        other.visibility->SetVisibilityMask(c.mask);
        observer->visibility->Update();
        // An expected 0 also shows that the observer, itself in range with a matching mask, is not
        // counted.
        EXPECT_EQ(observer->visibility->GetVisibleIds().Count(), c.seen ? 1u : 0u)
            << c.position.x << " " << c.position.y << " " << c.position.z;
        // Take it out again for the next case.
        agents.moving.pop_back();
        agents.Sort();
        observer->visibility->Reset();
        ++id;
    }
}

TEST_F(Visibility, BeyondTheNearRangeTheSightTestDecides)
{
    observer->visibility->SetRange(10.0f, 3.0f);
    AddAgent(2, Vec3(2, 0, 0));
    AddAgent(3, Vec3(6, 0, 0));
    AddAgent(4, Vec3(7, 0, 0));
    // Only agent 4 passes the sight test. Agent 2, at distance 2, is within the near range of 3
    // and needs none; agent 3, at 6, is in range but unseen, so no event names it.
    observer->sees = {4};
    observer->visibility->Update();
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 6 2", "1 6 4"}));
}

TEST_F(Visibility, ChangesAreReportedInAscendingIdOrder)
{
    observer->visibility->SetRange(10.0f, 10.0f);
    CFakeAgent& a3 = AddAgent(3, Vec3(5, 0, 0));
    observer->visibility->Update();
    Events();
    a3.position = Vec3(50, 0, 0);
    AddAgent(2, Vec3(-5, 0, 0));
    AddAgent(7, Vec3(0, 5, 0));
    // Agent 3's position was written directly, so the manager has to sort again before the next
    // query.
    agents.Sort();
    observer->visibility->Update();
    // Gains and losses share one ascending order: the loss of 3 stands between the gains of 2 and
    // 7.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 6 2", "1 7 3", "1 6 7"}));
    observer->visibility->Update();
    EXPECT_TRUE(Events().empty());

    // Reset forgets silently; the next refresh reports all again.
    observer->visibility->Reset();
    EXPECT_TRUE(Events().empty());
    observer->visibility->Update();
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 6 2", "1 6 7"}));
}

TEST_F(Visibility, SpotForgetAndPurge)
{
    CFakeAgent& other = AddAgent(5, Vec3(500, 0, 0));
    // Distance 500 is far beyond the range of 10, so Spot does not depend on the range query.
    observer->visibility->Spot(*other.visibility);
    observer->visibility->Spot(*other.visibility); // once only
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 6 5"}));
    // With the masks no longer matching, Forget must still drop and report the agent, while Spot
    // must refuse it.
    other.visibility->SetVisibilityMask(2);
    observer->visibility->Forget(other);
    observer->visibility->Forget(other);
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 7 5"}));
    observer->visibility->Spot(*other.visibility);
    EXPECT_TRUE(Events().empty()) << "masks do not match";

    other.visibility->SetVisibilityMask(1);
    observer->visibility->Spot(*other.visibility);
    Events();
    // The agent object lives on, but its id can no longer be looked up, which is what PurgeMissing
    // goes by.
    agents.byId.erase(5);
    observer->visibility->PurgeMissing();
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 7 5"}));
    EXPECT_TRUE(observer->visibility->GetVisibleIds().Empty());
}

TEST_F(Visibility, TheRefreshIsDueOncePerInterval)
{
    CAgentVisibility& v = *observer->visibility;
    EXPECT_TRUE(v.TakeUpdateDue(0.0f));
    EXPECT_FALSE(v.TakeUpdateDue(0.5f));
    EXPECT_TRUE(v.TakeUpdateDue(1.0f));
    // Time 1.1 is too soon after the refresh taken at 1.0; the request makes it due anyway.
    v.RequestUpdate();
    EXPECT_TRUE(v.TakeUpdateDue(1.1f));
}

TEST_F(Visibility, MoreThan1024CandidatesAreAllSeen)
{
    observer->visibility->SetRange(100.0f, 100.0f);
    // The grid is 40 wide and reaches about 53 units from the observer, at (39, 36), so all 1500
    // agents lie within the near range of 100.
    for (int32_t i = 0; i < 1500; ++i)
        AddAgent(10 + i, Vec3(float(i % 40), float(i / 40), 0.0f));
    scripts.ClearCalls();
    observer->visibility->Update();
    EXPECT_EQ(observer->visibility->GetVisibleIds().Count(), 1500u);
    EXPECT_EQ(scripts.Calls().size(), 1500u);
}
