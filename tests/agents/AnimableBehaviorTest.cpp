// The animated props: the controller spawned for a skinned mesh through the
// world's animation service, the per-frame list following the controller's
// wish, the operations forwarded (false without a controller) and the
// obstacle kind's filing.
#include "AgentsFakes.h"

#include "agents/AnimableBehaviorWithCol.h"
#include "agents/StaticAnimableBehavior.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Runs the two animable behaviours on agents of the shared fixture, with a fake animation service
// that records what reaches it. The constructor sets the factory makers for both kinds, so an
// agent built by Prop carries the real behaviour and not a fake one. A test then spawns a
// controller, picks it up as the fake's lastAgentTree, changes its flags and reads its recorded
// calls. The entity has to be in place before the spawn, since the spawn is refused without a
// skinned mesh.
class AnimableBehavior : public testing::Test, public CAgentsFixture
{
protected:
    AnimableBehavior()
    {
        // The makers have to be set before the first agent is made, because the behaviour is
        // created along with its agent.
        manager.GetFactory().SetMaker(STATIC_ANIMABLE, [](CMoveAgent& agent, int32_t type) -> std::unique_ptr<CMovementBehavior> {
            return std::make_unique<CStaticAnimableBehavior>(agent, type);
        });
        manager.GetFactory().SetMaker(DYNAMIC_ANIMABLE, [](CMoveAgent& agent, int32_t type) -> std::unique_ptr<CMovementBehavior> {
            return std::make_unique<CAnimableBehaviorWithCol>(agent, type);
        });
    }
    // Makes the agent, adds it to the world and then hands it the entity. A null entity is allowed
    // and gives a prop with nothing to animate.
    CMoveAgent& Prop(uint32_t id, int32_t type, CEntity* entity)
    {
        CMoveAgent& agent = Make(id, type, SFakeBehaviorSetup());
        agent.AddToWorld(*world);
        agent.ControlEntity(entity);
        return agent;
    }
    // The default flags describe a mesh that can take a controller; a test passes other flags to
    // get one that is refused.
    CEntity* Mesh(uint32_t typeFlags = TYPE_MESH | TYPE_SKINNEDMESH)
    {
        CEntity* entity = new CEntity(*world, typeFlags);
        world->AttachEntity(*entity);
        return entity;
    }
    CFakeAnimation& Animation() { return worlds.animation; }
};
} // namespace

TEST_F(AnimableBehavior, TheControllerNeedsASkinnedMeshAndDecidesThePerFrameList)
{
    CMoveAgent& bare = Prop(1, STATIC_ANIMABLE, nullptr);
    EXPECT_FALSE(bare.GetBehavior()->SpawnBlendTreeController(CScriptObject()));
    CMoveAgent& plain = Prop(2, STATIC_ANIMABLE, Mesh(TYPE_MESH | TYPE_STATICMESH));
    EXPECT_FALSE(plain.GetBehavior()->SpawnBlendTreeController(CScriptObject()));
    // Both refusals happen before the animation service is asked, so no call is recorded.
    EXPECT_TRUE(Animation().agentCalls.empty());

    CMoveAgent& prop = Prop(3, STATIC_ANIMABLE, Mesh());
    EXPECT_FALSE(prop.IsMoving()); // no controller: not updated
    EXPECT_EQ(world->GetMovingAgents().Count(), 0u);
    // With this flag the fake still records the request but hands out no controller, which is the
    // failure that comes after the mesh check has passed.
    Animation().noAgentTree = true;
    EXPECT_FALSE(prop.GetBehavior()->SpawnBlendTreeController(CScriptObject()));
    Animation().noAgentTree = false;
    ASSERT_TRUE(prop.GetBehavior()->SpawnBlendTreeController(CScriptObject()));
    // One entry is from the refused request and one from the successful one; the number is the
    // agent's id.
    EXPECT_EQ(Animation().agentCalls, (std::vector<std::string>{"tree 3", "tree 3"}));
    EXPECT_FALSE(prop.IsMoving()); // the controller asks for no updates

    // A second controller that asks for updates replaces the first.
    CFakeAgentBlendTree* first = Animation().lastAgentTree;
    first->needsUpdate = false;
    ASSERT_TRUE(prop.GetBehavior()->SpawnBlendTreeController(CScriptObject()));
    // The count shows that the old controller is destroyed by the second spawn, so the pointer
    // kept in first must not be used from here on.
    EXPECT_EQ(Animation().destroyedAgentTrees, 1);
    CFakeAgentBlendTree* tree = Animation().lastAgentTree;
    tree->needsUpdate = true;
    // The flag was changed after the spawn, so the agent is told to ask its behaviour again before
    // the moving list is read.
    prop.RefreshUpdateable();
    EXPECT_TRUE(prop.IsMoving());
    EXPECT_EQ(world->GetMovingAgents().Count(), 1u);
    // One pre-physics update of the agent has to give the controller exactly one update.
    prop.PrePhysicsUpdate();
    EXPECT_EQ(tree->updates, 1);

    // The controller goes with the behaviour.
    prop.ChangeBehavior(STATIC);
    // The count goes from 1 to 2, so tree is dangling after the change of behaviour.
    EXPECT_EQ(Animation().destroyedAgentTrees, 2);
}

// Runs the operations twice on one behaviour: first without a controller, where the answers are
// false or null, then with one, where the answer is the controller's own.
TEST_F(AnimableBehavior, OperationsGoToTheControllerAndAnswerFalseWithoutOne)
{
    CMoveAgent& prop = Prop(4, STATIC_ANIMABLE, Mesh());
    CMovementBehavior& behavior = *prop.GetBehavior();
    const String open("open");
    float value = -1.0f;
    EXPECT_FALSE(behavior.PlayAnimation(open));
    EXPECT_FALSE(behavior.StopAnimation(open));
    EXPECT_FALSE(behavior.IsAnimationPlaying(open));
    EXPECT_FALSE(behavior.GetAnimationLength(open, value));
    EXPECT_FALSE(behavior.PlayCustomAnimationFile(open, 1.0f, true));
    EXPECT_EQ(behavior.GetBlendTreeController(), nullptr);
    behavior.SetBlendTreeActive(true); // nothing to switch

    ASSERT_TRUE(behavior.SpawnBlendTreeController(CScriptObject()));
    // The reference holds for this test because no second spawn replaces the controller.
    CFakeAgentBlendTree& tree = *Animation().lastAgentTree;
    // The fake answers true for names listed here. Other names, such as shut and idle below, still
    // reach it and are recorded, but the answer is false.
    tree.known = {"open"};
    // Each row holds an operation, the answer expected from it and the exact text the controller
    // records. The lambdas capture by reference, so the length and progress rows write into the
    // same value and check it at once.
    struct
    {
        std::function<bool()> call;
        bool answer;
        const char* noted;
    } cases[] = {
        {[&] { return behavior.PlayAnimation(open); }, true, "RaiseSignal 1 open"},
        {[&] { return behavior.StopAnimation(open); }, true, "RaiseSignal 2 open"},
        {[&] { return behavior.PlayAnimation(String("shut")); }, false, "RaiseSignal 1 shut"},
        {[&] { return behavior.SetAnimationSet(String("idle")); }, false, "SetAnimationSet idle"},
        {[&] { return behavior.IsAnimationPlaying(open); }, true, "IsAnimationPlaying open"},
        {[&] { return behavior.SetAnimationSpeed(open, 0.5f); }, true, "SetAnimationSpeed open 0.50"},
        {[&] { return behavior.GetAnimationLength(open, value) && value == 2.0f; }, true, "GetAnimationLength open"},
        {[&] { return behavior.GetAnimationProgress(open, value) && value == 0.25f; }, true,
         "GetAnimationProgress open"},
        {[&] { return behavior.PlayCustomAnimationFile(open, 1.5f, true); }, true,
         "PlayCustomAnimationFile open 1.50 1 0"},
        {[&] { behavior.SetBlendTreeActive(false); return true; }, true, "SetBlendTreeActive 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.noted);
        // Cleared for each row, so that the single entry checked below belongs to this operation.
        tree.calls.clear();
        EXPECT_EQ(c.call(), c.answer);
        // Exactly one entry also catches an operation forwarded twice, and the assertion guards
        // the index that follows.
        ASSERT_EQ(tree.calls.size(), 1u);
        EXPECT_EQ(tree.calls[0], c.noted);
    }
}

// Compares the two kinds side by side: they report the same type, so they can be told apart by
// their collision flags, by the manager's list and by their class.
TEST_F(AnimableBehavior, TheObstacleKindIsFiledAndStoresTheAnimatedType)
{
    CMoveAgent& still = Prop(5, STATIC_ANIMABLE, Mesh());
    CMoveAgent& obstacle = Prop(6, DYNAMIC_ANIMABLE, Mesh());
    EXPECT_EQ(still.GetBehaviorType(), STATIC_ANIMABLE);
    EXPECT_EQ(obstacle.GetBehaviorType(), STATIC_ANIMABLE);
    EXPECT_EQ(still.GetCollisionFlags(), 0u);
    // The filed bit is masked out, which leaves the flags of the kind itself to compare.
    EXPECT_EQ(obstacle.GetCollisionFlags() & ~uint32_t(COLLISION_FILED), 0x4100u);
    ASSERT_EQ(manager.GetMovingAgents().Count(), 1u);
    // The manager's list holds the obstacle although neither prop has a controller, so this filing
    // does not depend on animation updates.
    EXPECT_EQ(manager.GetMovingAgents()[0], &obstacle);

    // The program's factory makes the same classes.
    CBehaviorFactory factory;
    // The temporary behaviour lives until the end of this statement, which is long enough for the
    // cast to be checked.
    EXPECT_NE(dynamic_cast<CAnimableBehaviorWithCol*>(factory.CreateMovementBehavior(still, DYNAMIC_ANIMABLE).get()), nullptr);
    std::unique_ptr<CMovementBehavior> animable = factory.CreateMovementBehavior(still, STATIC_ANIMABLE);
    // A successful cast alone would also accept a derived class, so the obstacle class is ruled
    // out first.
    EXPECT_EQ(dynamic_cast<CAnimableBehaviorWithCol*>(animable.get()), nullptr);
    EXPECT_NE(dynamic_cast<CStaticAnimableBehavior*>(animable.get()), nullptr);
}
