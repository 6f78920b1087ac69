// An agent's blend tree as the movement behaviours reach it through the
// world's animation service: made by the blend-tree factory for a skinned
// mesh, its operations reach the real controller.

#include "ControllerKindsFixture.h"

#include "animation/controllers/AgentBlendTree.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "world/Entity.h"

namespace
{
// One machine "Root" over the looping "idle" (current) and "walk" states.
class CTwoStateKind final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;
    // Ignores the script table and builds the tree in code. It fails without a prototype skeleton,
    // because both animation nodes are made from a reference to it.
    bool ReadDefinitionInternal(const CScriptObject&, CDefinitionContext&) override
    {
        if (GetPrototypeSkeleton() == nullptr)
            return false;
        // The select node becomes the root first, then the machine is built over that same node,
        // so it has to stay alive after SetRoot.
        auto* select = new CAnimNodeSelectDefinition();
        SetRoot(select);
        CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Root"), *select, 0, true);
        // The test relies on "idle" being the state that plays at the start; it is the first one
        // added.
        for (const char* name : {"idle", "walk"})
            fsm->AddState(String(name),
                          new CAnimNodeAnimationDefinition(String(name), *GetPrototypeSkeleton(), true,
                                                           GetServices().nodes),
                          nullptr);
        return true;
    }
};

CBlendTreeControllerDefinition* MakeDefinition(const CBlendTreeControllerDefinition::SServices& s)
{
    return new CTwoStateKind(s);
}
CBlendTreeController* MakeController(int32_t owner, CBlendTreeControllerDefinition& d, CAnimationSystem& system)
{
    return new CBlendTreeController(owner, d, system);
}
// The 3 is the key that "{ Class = 3 }" in the test selects. The two functions let the factory
// build the definition and then a controller from it.
const SBlendTreeClass kClasses[] = {{3, "TwoState", "Plain", MakeDefinition, MakeController}};

// Stands in for a skinned mesh in the world: it carries the mesh type bits and answers with the
// skeleton the test gave it.
class CSkinnedMeshOwner final : public CEntity
{
public:
    CSkinnedMeshOwner(CWorld& world, CAnimAnimatedSkeleton* skeleton)
        : CEntity(world, TYPE_MESH | TYPE_SKINNEDMESH), m_skeleton(skeleton)
    {
    }
    IAnimatedSkeleton* GetAnimatedSkeleton() override { return m_skeleton; }

private:
    // Borrowed and never deleted here; the test still reads the skeleton after the tree has gone.
    CAnimAnimatedSkeleton* m_skeleton;
};
} // namespace

TEST_F(ControllerKindsTest, AnAgentsBlendTreePassesItsOperationsToTheController)
{
    CBlendTreeFactory factory(*system, kClasses, 1);
    factory.SetDefinitionServices(DefinitionServices());
    CAnimAnimatedSkeleton& skeleton = NewSkeleton(rigPath);
    auto* mesh = new CSkinnedMeshOwner(*world, &skeleton);
    // The agent points at the mesh before the controller is created for it, and is cleared again
    // at the end.
    agent.entity = mesh;
    auto controller = factory.CreateControllerByName(kOwner, String(rigPath.c_str()), Eval("{ Class = 3 }"));
    ASSERT_NE(controller, nullptr);
    // Taken before the move below, which empties the smart pointer. It may be used only while the
    // tree lives, as the tree then owns the controller.
    CBlendTreeController* inner = controller.get();
    {
        // The inner block ends the tree's life early, so that the check after it can see the
        // skeleton without a controller.
        CAgentBlendTree tree(std::move(controller), *mesh);
        EXPECT_EQ(tree.GetController(), inner);
        EXPECT_TRUE(tree.IsAnimationPlaying(String("idle")));
        EXPECT_FALSE(tree.IsAnimationPlaying(String("walk")));
        EXPECT_FALSE(tree.RaiseSignal(IWorldAgentBlendTree::kSignalPlay, String("swim"))) << "no machine takes it";
        EXPECT_TRUE(tree.SetCurrentAnimationSpeed(2.0f)) << "the idle state's node";
        tree.SetSpeed(0.5f);
        // Read from the controller itself, to prove that the call went through the tree and was
        // not merely stored in it.
        EXPECT_FLOAT_EQ(inner->GetSpeed(), 0.5f);
        tree.SetMasterWeight(1000, 1.0f); // outside the weights: nothing
        // An unknown name gives -1 rather than a usable id.
        EXPECT_EQ(tree.GetPrivateValueId(String("none")), -1);
        float length = -1.0f;
        EXPECT_TRUE(tree.GetAnimationLength(String("idle"), length));
        tree.SetBlendTreeActive(false);
        EXPECT_FALSE(skeleton.IsBlendTreeActive());
        tree.SetBlendTreeActive(true);
        EXPECT_TRUE(skeleton.IsBlendTreeActive());
        tree.Update();
    }
    EXPECT_EQ(skeleton.GetController(), nullptr) << "the controller went with the tree";
    // Cleared before the mesh is removed, so the agent is not left pointing at an entity the world
    // has given up.
    agent.entity = nullptr;
    world->RemoveEntity(*mesh);
}
