// Move agents with fake behaviours: filing in the moving list by the bits of
// 0x50C7, behaviour changes, world membership and id changes in call order,
// placement, the vertical offset's smoothing, the sight ray and refused
// input.
#include "AgentsFakes.h"

#include "agents/BehaviorFactory.h"
#include "world/Entity.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class MoveAgent : public testing::Test, public CAgentsFixture
{
protected:
    SFakeBehaviorSetup Noting(uint32_t flags = 0, bool triggerable = false)
    {
        SFakeBehaviorSetup setup;
        setup.collisionFlags = flags;
        setup.triggerable = triggerable;
        setup.calls = &calls;
        return setup;
    }
    bool Filed(const CMoveAgent& agent) const
    {
        for (CMoveAgent* filed : manager.GetMovingAgents())
            if (filed == &agent)
                return true;
        return false;
    }
};
} // namespace

TEST_F(MoveAgent, IsFiledExactlyWhileItHasAMovingBit)
{
    // Each bit of 0x50C7 files the agent; the others do not.
    for (uint32_t bit = 1; bit != 0x10000; bit <<= 1)
    {
        if (bit == COLLISION_FILED)
            continue;
        CMoveAgent& agent = Make(bit, CUSTOM, Noting(bit));
        EXPECT_EQ(Filed(agent), (bit & kMovingAgentFlags) != 0) << bit;
        EXPECT_EQ((agent.GetCollisionFlags() & COLLISION_FILED) != 0, Filed(agent)) << bit;
    }
    // Pickable files an agent with none; non-pickable unfiles it again.
    CMoveAgent& prop = Make(100, STATIC, Noting(COLLISION_PARENTED));
    EXPECT_FALSE(Filed(prop));
    prop.SetPickable();
    EXPECT_TRUE(Filed(prop));
    prop.SetNonPickable();
    EXPECT_FALSE(Filed(prop));
    // Destruction unfiles.
    const uint32_t before = manager.GetMovingAgents().Count();
    agents.front().reset();
    EXPECT_EQ(manager.GetMovingAgents().Count(), before - 1);
}

TEST_F(MoveAgent, TheFactoryRefusesCodesItMakesNothingFor)
{
    for (int32_t code : {int32_t(BASE_CREATURE), 0, 7, 561, -1})
    {
        EXPECT_EQ(CMoveAgent::Create(manager, 1, code), nullptr) << code;
    }
    EXPECT_EQ(environment.warnings.size(), 5u);
    EXPECT_EQ(manager.GetMovingAgents().Count(), 0u);
}

TEST_F(MoveAgent, ChangeBehaviorSwapsOnlyForAnotherCodeAndKeepsTheBitsItDoesNotOwn)
{
    CMoveAgent& agent = Make(1, DYNAMIC_ANIMABLE, Noting(COLLISION_IS_CREATURE | COLLISION_IS_VISIBLE));
    EXPECT_EQ(agent.GetBehaviorType(), STATIC_ANIMABLE); // 560 stores 48
    agent.SetUseable(true);
    agent.SetPickable();
    agent.SetParented();
    agent.UnlinkEntity(true);
    calls.clear();

    EXPECT_TRUE(agent.ChangeBehavior(STATIC_ANIMABLE));
    EXPECT_TRUE(calls.empty()); // the same type: kept

    CFakeBehavior::setup = Noting(COLLISION_IS_NPC);
    EXPECT_TRUE(agent.ChangeBehavior(DYNAMIC_ANIMABLE)); // 560 != 48: rebuilt every time
    EXPECT_EQ(calls, (std::vector<std::string>{"detach world", "destroyed 48", "made 48", "attach world"}));
    const uint32_t kept = COLLISION_IS_USABLE | COLLISION_IS_PICKABLE | COLLISION_PARENTED | COLLISION_ENTITY_UNLINKED;
    EXPECT_EQ(agent.GetCollisionFlags(), kept | COLLISION_IS_NPC | COLLISION_FILED);

    calls.clear();
    EXPECT_FALSE(agent.ChangeBehavior(BASE_CREATURE)); // no behaviour for it: the current one stays
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(agent.GetBehaviorType(), STATIC_ANIMABLE);
}

TEST_F(MoveAgent, AnUpdateableChangeReachesTheWorldsPerFrameList)
{
    CMoveAgent& agent = Make(1, CUSTOM, Noting());
    agent.AddToWorld(*world);
    EXPECT_EQ(world->GetMovingAgents().Count(), 1u);
    static_cast<CFakeBehavior*>(agent.GetBehavior())->SetUpdateable(false);
    agent.RefreshUpdateable();
    EXPECT_EQ(world->GetMovingAgents().Count(), 0u);
    EXPECT_FALSE(agent.IsMoving());
    // A static agent is listed by id but not updated.
    SFakeBehaviorSetup still = Noting();
    still.updateable = false;
    CMoveAgent& prop = Make(2, STATIC, still);
    prop.AddToWorld(*world);
    EXPECT_EQ(world->GetAgent(2), &prop);
    EXPECT_EQ(world->GetMovingAgents().Count(), 0u);
}

TEST_F(MoveAgent, MembershipAndIdChangesCallTheWorldAndTheBehaviourInOrder)
{
    CMoveAgent& agent = Make(5, CUSTOM, Noting());
    EXPECT_EQ(world->GetAgent(5), nullptr); // not in the world until added
    agent.AddToWorld(*world);
    EXPECT_EQ(world->GetAgent(5), &agent);
    CEntity* entity = CEntity::NewDummy(*world);
    world->AttachEntity(*entity);
    agent.ControlEntity(entity);
    calls.clear();

    agent.ChangeId(9);
    EXPECT_EQ(calls, (std::vector<std::string>{"detach world", "attach world"}));
    EXPECT_EQ(world->GetAgent(5), nullptr);
    EXPECT_EQ(world->GetAgent(9), &agent);
    EXPECT_EQ(entity->GetAgent(), 9);

    calls.clear();
    agent.RemoveFromWorld(*world);
    EXPECT_EQ(calls, (std::vector<std::string>{"detach world"}));
    EXPECT_EQ(world->GetAgent(9), nullptr);
    EXPECT_FALSE(entity->IsAttached());
}

TEST_F(MoveAgent, ControlEntityReleasesTheOldOneAndTellsAnInWorldBehaviourAlsoOfNull)
{
    CMoveAgent& agent = Make(3, CUSTOM, Noting());
    agent.SetPosition(Vec3(1, 2, 3));
    CEntity* first = CEntity::NewDummy(*world);
    agent.ControlEntity(first); // not in the world: no notice
    EXPECT_EQ(first->GetAgent(), 3);
    agent.AddToWorld(*world);
    calls.clear();
    agent.ControlEntity(nullptr);
    EXPECT_EQ(first->GetAgent(), -1);
    EXPECT_EQ(agent.GetEntity(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"controlled null"}));
}

TEST_F(MoveAgent, PlacementPutsTheEntityAtTheRaisedPointUnlessUnlinked)
{
    CMoveAgent& agent = Make(3, CUSTOM, Noting(COLLISION_IS_USABLE));
    CEntity* entity = CEntity::NewDummy(*world);
    world->AttachEntity(*entity);
    agent.ControlEntity(entity);
    agent.SetVisualVerticalOffset(0.25f);
    agent.SetPosition(Vec3(4, 5, 6));
    Vec3 position;
    Quaternion rotation;
    entity->GetLocalTransform(position, rotation);
    EXPECT_EQ(position, Vec3(4, 5, 6.25f));
    // The filed agent was re-sorted under its new point.
    EXPECT_FLOAT_EQ(agent.GetSortedPosition().x, 4.0f);

    agent.UnlinkEntity(true);
    agent.SetPosition(Vec3(7, 5, 6));
    entity->GetLocalTransform(position, rotation);
    EXPECT_EQ(position, Vec3(4, 5, 6.25f)); // stays where it was
    EXPECT_FLOAT_EQ(agent.GetSortedPosition().x, 7.0f); // the agent still moves and stays filed
}

TEST_F(MoveAgent, OnlyThePlayerTellsTheFoliageWhereItStandsAfterPhysics)
{
    CMoveAgent& creature = Make(2, CREATURE, Noting(COLLISION_IS_CREATURE));
    CMoveAgent& player = Make(1, PLAYER_CREATURE, Noting(COLLISION_IS_CREATURE | COLLISION_IS_PLAYER));
    creature.SetPosition(Vec3(9, 9, 9));
    player.SetPosition(Vec3(1, 2, 3));
    creature.PostPhysicsUpdate();
    EXPECT_TRUE(worlds.foliage.playerPositions.empty());
    player.PostPhysicsUpdate();
    EXPECT_EQ(worlds.foliage.playerPositions, std::vector<Vec3>{Vec3(1, 2, 3)}); // the plain position, not the raised one
}

TEST_F(MoveAgent, RefusesNonFiniteInputUnchanged)
{
    CMoveAgent& agent = Make(3, CUSTOM, Noting());
    agent.SetPosition(Vec3(1, 1, 1));
    calls.clear();
    agent.SetPosition(Vec3(NAN, 0, 0));
    agent.SetOrientation(Quaternion{INFINITY, 0, 0, 0});
    agent.SetOrientation(Quaternion{1, 0, NAN, 0});
    EXPECT_EQ(agent.GetPosition(), Vec3(1, 1, 1));
    EXPECT_EQ(agent.GetOrientation().w, 1.0f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(environment.warnings.size(), 3u);
}

TEST_F(MoveAgent, SettingsReachTheBehaviourAsTheyShould)
{
    CMoveAgent& agent = Make(3, CUSTOM, Noting());
    calls.clear();
    agent.SetRadius(0.5f); // the stored value: not forwarded
    agent.SetRadius(0.7f);
    agent.SetHeight(2.0f); // always forwarded
    EXPECT_EQ(calls, (std::vector<std::string>{"radius 7", "height 20"}));

    // Two discontinuous stretches need two ends; an end alone changes nothing.
    agent.SetContinuosMovement(true);
    EXPECT_EQ(agent.GetCollisionFlags() & COLLISION_DISCONTINUOUS, 0u);
    agent.SetContinuosMovement(false);
    agent.SetContinuosMovement(false);
    agent.SetContinuosMovement(true);
    EXPECT_NE(agent.GetCollisionFlags() & COLLISION_DISCONTINUOUS, 0u);
    agent.SetContinuosMovement(true);
    EXPECT_EQ(agent.GetCollisionFlags() & COLLISION_DISCONTINUOUS, 0u);
}

TEST_F(MoveAgent, SmoothVerticalOffsetFollowsAndClamps)
{
    CMoveAgent& agent = Make(3, CUSTOM, Noting());
    environment.frameTime = 0.1f;
    struct
    {
        float start, target, rate, limit, expected;
    } cases[] = {
        {0.0f, 1.0f, 5.0f, 2.0f, 0.5f},    // half way
        {0.0f, 1.0f, 50.0f, 2.0f, 1.0f},   // d capped at 1
        {0.0f, 1.0f, 50.0f, 0.5f, 0.5f},   // at or above the limit: the limit
        {0.0f, -1.0f, 50.0f, 0.5f, -0.5f}, // below -limit
        {0.4f, 0.4f, 1.0f, 0.4f, 0.4f},    // equal to the limit counts
    };
    for (const auto& c : cases)
    {
        agent.SetVisualVerticalOffset(c.start);
        agent.SmoothVerticalOffset(c.target, c.rate, c.limit);
        EXPECT_FLOAT_EQ(agent.GetVisualVerticalOffset(), c.expected) << c.target << " " << c.rate << " " << c.limit;
    }
}

TEST_F(MoveAgent, TestVisibilityCastsOneRayBetweenTheRaisedPositions)
{
    CMoveAgent& a = Make(1, CUSTOM, Noting());
    CMoveAgent& b = Make(2, CUSTOM, Noting());
    a.SetPosition(Vec3(0, 0, 0));
    b.SetPosition(Vec3(3, 4, 1));
    EXPECT_TRUE(a.TestVisibility(b));
    environment.rayClear = false;
    EXPECT_FALSE(a.TestVisibility(b));
    ASSERT_EQ(environment.rays.size(), 2u);
    EXPECT_EQ(environment.rays[0].first, Vec3(0, 0, 1.5f));
    EXPECT_EQ(environment.rays[0].second, Vec3(3, 4, 2.5f));
}

TEST_F(MoveAgent, QuaternionRotateTurnsPlusYAsTheYawSays)
{
    // +y at yaw h becomes (sin h, cos h)... measured as the rotation about z
    // that the agents' orientation uses: (cos h/2, 0, 0, sin h/2).
    CMoveAgent& agent = Make(1, CUSTOM, Noting());
    for (float h : {0.0f, 0.5f, 1.5707963f, -2.0f, 3.0f})
    {
        const Quaternion q{std::cos(h / 2), 0.0f, 0.0f, std::sin(h / 2)};
        const Vec3 turned = q.Rotate(Vec3(0, 1, 0));
        EXPECT_NEAR(turned.x, std::sin(h), 1e-5f) << h;
        EXPECT_NEAR(turned.y, std::cos(h), 1e-5f) << h;
        agent.SetOrientation(q);
        EXPECT_NEAR(agent.GetYaw(), h, 1e-5f) << h;
    }
}
