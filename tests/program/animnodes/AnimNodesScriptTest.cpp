// The blend-tree node and skeleton rows as scripts call them, over the
// program's adapter and real skeletons of small chain rigs: creation,
// members, the checks on what scripts hand in, trees that play, animation
// files and event bindings.
#include "animation/BlendTreeFixture.h"

#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "program/AnimNodesScriptAdapter.h"
#include "script/api/ScriptApi.h"
// The script classes' names of the handles pushed below.
#include "script/api/ScriptApiClasses.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/Marshal.h"
#include "world/AnimationEventsCursor.h"

#include <string>
#include <vector>

namespace
{
struct SRowCase
{
    const char* statement; // run first ("" for none)
    const char* expression;
    const char* expected; // the value as text
};

class AnimNodesScriptTest : public BlendTreeTest
{
protected:
    void SetUp() override
    {
        BlendTreeTest::SetUp();
        m_api.GetRegistration()();
        adapter = std::make_unique<CAnimNodesScriptAdapter>(manager, [this] { return world.get(); });
        m_api.GetState().SetAnimNodes(adapter.get());
    }
    void TearDown() override
    {
        m_api.GetState().SetAnimNodes(nullptr);
        BlendTreeTest::TearDown();
    }

    // The root-table slot name holds an instance of the handle's class.
    template <class Handle>
    void Set(const char* name, Handle* handle)
    {
        HSQUIRRELVM v = SqPlus::CurrentVM;
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        SqPlus::PushResult(v, handle);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
    void SetSkeleton(const char* name, CAnimAnimatedSkeleton& skeleton)
    {
        Set(name, CAnimNodesScriptAdapter::HandleOf(&skeleton));
    }
    std::string Text(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }
    // Each case's statement, then its expression's value as text.
    void RunCases(const std::vector<SRowCase>& cases)
    {
        for (const SRowCase& c : cases)
        {
            if (c.statement[0] != '\0')
                Run(c.statement);
            EXPECT_EQ(Text(c.expression), c.expected) << c.statement << " / " << c.expression;
        }
    }

    CScriptApi m_api;
    std::unique_ptr<CAnimNodesScriptAdapter> adapter;
};
}

TEST_F(AnimNodesScriptTest, NodesAreMadeForASkeletonAndNeverWithoutOne)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    Run(("q_Clip <- \"" + std::string(Clip("walk", 3, {1.0f}).GetText()) + "\"").c_str());
    Run("q_None <- ::CAnimAnimatedSkeleton.Null(); q_A <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Clip, true)");
    const uint32_t nodes = skeleton.GetNodeCount();
    struct SCase
    {
        const char* call;
        bool made;
    };
    const SCase cases[] = {
        {"::CAnimNode.CreateAnimNodeBlend(q_None)", false},
        {"::CAnimNode.CreateAnimNodeBlend(q_Sk)", true},
        {"::CAnimNode.CreateAnimNodeAnimation(q_None, q_Clip, true)", false},
        {"::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Clip, false)", true},
        {"::CAnimNode.CreateAnimNodeSelect(q_None)", false},
        {"::CAnimNode.CreateAnimNodeSelect(q_Sk)", true},
        {"::CAnimNode.CreateAnimNodeOverride(q_None, q_A, q_A)", false},
        {"::CAnimNode.CreateAnimNodeOverride(q_Sk, q_A, null)", false},
        {"::CAnimNode.CreateAnimNodeOverride(q_Sk, null, q_A)", false},
        {"::CAnimNode.CreateAnimNodeOverride(q_Sk, q_A, q_A)", true},
    };
    uint32_t made = 0;
    for (const SCase& c : cases)
    {
        EXPECT_EQ(Eval("::CAnimNode.IsNull(" + std::string(c.call) + ")").ToBool(), !c.made) << c.call;
        made += c.made ? 1 : 0;
    }
    // Each made node joined the skeleton's node list (which owns it).
    EXPECT_EQ(skeleton.GetNodeCount(), nodes + made);
    EXPECT_EQ(adapter->GetCounts().blends, 1u);
    EXPECT_EQ(adapter->GetCounts().animations, 2u);
    EXPECT_EQ(adapter->GetCounts().overrides, 1u);
    EXPECT_EQ(adapter->GetCounts().selects, 1u);
}

TEST_F(AnimNodesScriptTest, MembersAnswerForEachKind)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    const String walk = Clip("walk", 3, {1.0f, 0.5f});
    Run(("q_Walk <- \"" + std::string(walk.GetText()) + "\"").c_str());
    Run("q_A <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Walk, true);"
        "q_Missing <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, \"data/anims/none\", true);"
        "q_B <- ::CAnimNode.CreateAnimNodeBlend(q_Sk); q_S <- ::CAnimNode.CreateAnimNodeSelect(q_Sk);"
        "q_O <- ::CAnimNode.CreateAnimNodeOverride(q_Sk, q_B, q_S)");
    // The leaf's own texts, as the node gives them.
    const CAnimNodeAnimation* leaf = nullptr;
    for (uint32_t i = 0; i < skeleton.GetAnimationNodeCount() && leaf == nullptr; ++i)
        leaf = skeleton.GetAnimationNode(i)->AsAnimationNode();
    ASSERT_NE(leaf, nullptr);
    const std::string name = leaf->GetAnimationName().GetText();
    EXPECT_NE(name.find("walk"), std::string::npos);
    EXPECT_EQ(name.find('/'), std::string::npos) << "joined with backslashes";

    const std::string length = Text(std::to_string(leaf->GetAnimationLength()));
    EXPECT_FLOAT_EQ(leaf->GetAnimationLength(), 1.5f) << "both parts";
    const std::vector<SRowCase> cases = {
        // Weights: a fixed weight has no master-weight index (all bits).
        {"", "q_B.GetMasterWeightIndex()", "4294967295"},
        {"q_B.SetMasterWeight(3)", "q_B.GetMasterWeightIndex()", "3"},
        {"q_S.SetMasterWeightRemapped(2, -300.0, 3.9, 10.0)", "q_S.GetMasterWeightIndex()", "2"},
        {"q_A.SetWeight(0.25)", "q_A.GetWeight()", "0.25"},
        {"", "q_A.GetComputedWeight()", "0"},
        // Children: the override's two inputs; indices outside are null.
        {"", "q_O.GetChildrenCount()", "2"},
        {"", "q_O.GetChildren(0).GetChildrenCount()", "0"},
        {"q_B.AddChild(q_A); q_B.AddChild(null)", "q_B.GetChildrenCount()", "1"},
        {"", "::CAnimNode.IsNull(q_B.GetChildren(1))", "true"},
        {"", "::CAnimNode.IsNull(q_B.GetChildren(-1))", "true"},
        {"", "::CAnimNode.IsNull(q_B.GetChildren(0))", "false"},
        {"", "q_S.AddChild(q_A)", "0"},
        {"", "q_S.AddChild(q_Missing)", "1"},
        {"", "q_S.AddChild(null)", "4294967295"},
        {"q_S.Switch(7, 0.0)", "q_S.GetChildrenCount()", "2"},
        // Leaves answer as animation nodes; inner nodes as their first or
        // target child.
        {"", "::CAnimNodeAnimation.IsNull(q_A.AsAnimationNode())", "false"},
        {"", "q_B.AsAnimationNode().GetAnimationName() == q_A.GetAnimationName()", "true"},
        {"", "q_A.GetAnimationName()", name.c_str()},
        {"", "q_Missing.GetAnimationName()", "<invalid>"},
        {"", "q_A.GetAnimationLength()", length.c_str()},
        {"", "q_Missing.GetAnimationLength()", "0"},
        // The override's balance starts at its target 1 and jumps with
        // time 0.
        {"", "q_O.GetBalance()", "1"},
        {"q_O.SetBalance(0.25, 0.0)", "q_O.GetBalance()", "0.25"},
        {"q_O.SetBalance(1.0, 0.5)", "q_O.GetBalance()", "0.25"},
        // Time and speed reach the leaf.
        {"q_A.SetSpeed(2.0)", "q_A.GetSpeed()", "2"},
        {"q_B.SetLocalTime(0.5)", "q_A.GetLocalTime()", "0.5"},
        {"", "::CAnimNode.GetPosition(q_A)", "0.5"},
        {"", "::CAnimNode.GetPosition(null)", "0"},
        {"", "q_A.GetAnimationTransposition(0.5).X", "0"},
    };
    RunCases(cases);
}

TEST_F(AnimNodesScriptTest, TheAnimationNumberNamesTheAnimationNotTheNode)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    CAnimAnimatedSkeleton& second = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    SetSkeleton("q_Second", second);
    Run(("q_Walk <- \"" + std::string(Clip("walk", 3, {1.0f}).GetText()) + "\"").c_str());
    Run(("q_Run <- \"" + std::string(Clip("run", 3, {0.5f}).GetText()) + "\"").c_str());
    Run("q_Walk1 <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Walk, true);"
        "q_Walk2 <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Walk, false);"
        "q_Walk3 <- ::CAnimNode.CreateAnimNodeAnimation(q_Second, q_Walk, true);"
        "q_Run1 <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Run, true);"
        "q_Missing <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, \"data/anims/none\", true)");
    const int64_t walk = Eval("q_Walk1.GetAnimation()").ToInteger();
    const int64_t run = Eval("q_Run1.GetAnimation()").ToInteger();
    EXPECT_NE(walk, 0);
    EXPECT_NE(run, 0);
    EXPECT_NE(walk, run);
    // Every node of the walk, on either skeleton, and asked again.
    for (const char* node : {"q_Walk1", "q_Walk2", "q_Walk3"})
        EXPECT_EQ(Eval(std::string(node) + ".GetAnimation()").ToInteger(), walk) << node;
    // Not the address of anything the nodes hold.
    const CAnimNodeAnimation* leaf = skeleton.GetAnimationNode(0)->AsAnimationNode();
    ASSERT_NE(leaf, nullptr);
    for (const void* address : {static_cast<const void*>(leaf), static_cast<const void*>(leaf->GetResource()),
                                static_cast<const void*>(leaf->GetControl())})
        EXPECT_NE(walk, int64_t(reinterpret_cast<intptr_t>(address)));
    // A node without an animation to play has none; a null instance no
    // node to ask.
    EXPECT_EQ(Eval("q_Missing.GetAnimation()").ToInteger(), 0);
    EXPECT_EQ(Text("(function() { try { ::CAnimNodeAnimation.GetAnimation() } catch (e) { return e } return \"\" })()"),
              "Invalid Instance Type");
    EXPECT_EQ(m_api.GetPlaceholderCalls(), 0u);
}

TEST_F(AnimNodesScriptTest, DescriptionsAreTheNodesOwnTexts)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    auto* blend = new CAnimNodeBlend(skeleton, nullptr);
    auto* select = new CAnimNodeSelect(skeleton, nullptr);
    Set("q_B", static_cast<IScriptAnimNodes::SNodeBlend*>(CAnimNodesScriptAdapter::HandleOf(blend)));
    Set("q_S", static_cast<IScriptAnimNodes::SNodeSelect*>(CAnimNodesScriptAdapter::HandleOf(select)));
    EXPECT_EQ(Text("q_B.GetDescription()"), blend->GetDescription().GetText());
    EXPECT_EQ(Text("q_S.GetDescription()"), select->GetDescription().GetText());
    EXPECT_EQ(Text("q_Sk.GetBlendTreeRoot().GetDescription()"), "Blend tree root");
}

TEST_F(AnimNodesScriptTest, TreesRefuseLoopsForeignNodesAndTheRoot)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    CAnimAnimatedSkeleton& other = Skeleton(4);
    SetSkeleton("q_Sk", skeleton);
    SetSkeleton("q_Other", other);
    Run("q_B1 <- ::CAnimNode.CreateAnimNodeBlend(q_Sk); q_B2 <- ::CAnimNode.CreateAnimNodeBlend(q_Sk);"
        "q_S <- ::CAnimNode.CreateAnimNodeSelect(q_Sk); q_F <- ::CAnimNode.CreateAnimNodeBlend(q_Other);"
        "q_Root <- q_Sk.GetBlendTreeRoot(); q_B1.AddChild(q_B2)");
    const std::vector<SRowCase> cases = {
        {"q_B1.AddChild(q_B1)", "q_B1.GetChildrenCount()", "1"},
        {"q_B2.AddChild(q_B1)", "q_B2.GetChildrenCount()", "0"},
        {"q_B2.AddChild(q_F)", "q_B2.GetChildrenCount()", "0"},
        {"q_B2.AddChild(q_Root)", "q_B2.GetChildrenCount()", "0"},
        {"", "q_S.AddChild(q_F)", "4294967295"},
        {"", "q_S.AddChild(q_Root)", "4294967295"},
        {"", "::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeOverride(q_Sk, q_B1, q_F))", "true"},
        {"", "::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeOverride(q_Other, q_F, q_Root))", "true"},
        {"q_Sk.SetBlendTreeRoot(q_F)", "::CAnimNode.IsNull(q_Sk.GetBlendTreeRoot().GetChildren(0))", "true"},
        {"q_Sk.SetBlendTreeRoot(q_Root)", "::CAnimNode.IsNull(q_Sk.GetBlendTreeRoot().GetChildren(0))", "true"},
        {"q_Sk.SetBlendTreeRoot(null)", "::CAnimNode.IsNull(q_Sk.GetBlendTreeRoot().GetChildren(0))", "true"},
        // A node may sit under two parents (no loop).
        {"q_S.AddChild(q_B2)", "q_S.GetChildrenCount()", "1"},
    };
    RunCases(cases);
    EXPECT_FALSE(skeleton.IsBlendTreeActive());
    EXPECT_EQ(adapter->GetCounts().roots, 0u);
}

TEST_F(AnimNodesScriptTest, AScriptTreeOnAFreshSkeletonPlaysAndCrossFades)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    Run(("q_Idle <- \"" + std::string(Clip("idle", 3, {1.0f}).GetText()) + "\"; q_Walk <- \"" +
         std::string(Clip("walk", 3, {1.0f}).GetText()) + "\"")
            .c_str());
    Run("q_S <- ::CAnimNode.CreateAnimNodeSelect(q_Sk);"
        "q_I <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Idle, true);"
        "q_W <- ::CAnimNode.CreateAnimNodeAnimation(q_Sk, q_Walk, true);"
        "q_S.AddChild(q_I); q_S.AddChild(q_W); q_S.Switch(0, 0.0)");
    // A fresh skeleton's root holds no tree.
    EXPECT_EQ(Text("q_Sk.GetBlendTreeRoot().GetChildrenCount()"), "1");
    EXPECT_EQ(Text("::CAnimNode.IsNull(q_Sk.GetBlendTreeRoot().GetChildren(0))"), "true");
    Run("q_Sk.SetBlendTreeRoot(q_S)");
    EXPECT_EQ(adapter->GetCounts().roots, 1u);
    EXPECT_TRUE(skeleton.GetBlendTreeRoot()->IsActive());
    EXPECT_EQ(Text("q_Sk.GetBlendTreeRoot().GetChildren(0).GetDescription()"), Text("q_S.GetDescription()"));
    // The root's one child whatever the index.
    EXPECT_EQ(Text("::CAnimNode.IsNull(q_Sk.GetBlendTreeRoot().GetChildren(3))"), "false");

    skeleton.Step(0.1f);
    skeleton.Step(0.1f);
    EXPECT_EQ(Text("q_I.GetComputedWeight()"), "1");
    EXPECT_EQ(Text("q_W.GetComputedWeight()"), "0");
    // Playing from the root's first pass on: two steps in.
    EXPECT_NEAR(Eval("::CAnimNode.GetPosition(q_I)").ToFloat(), 0.2f, 1e-4f);
    // Half-way through a cross-fade both play.
    Run("q_S.Switch(1, 0.2)");
    skeleton.Step(0.1f);
    skeleton.Step(0.0f);
    const float idle = Eval("q_I.GetComputedWeight()").ToFloat();
    const float walking = Eval("q_W.GetComputedWeight()").ToFloat();
    EXPECT_GT(idle, 0.0f);
    EXPECT_GT(walking, 0.0f);
    EXPECT_NEAR(idle + walking, 1.0f, 1e-4f);
    // Switched off by the script.
    Run("q_Sk.SetBlendTreeActive(false)");
    EXPECT_FALSE(skeleton.GetBlendTreeRoot()->IsActive());
}

TEST_F(AnimNodesScriptTest, SkeletonRowsCheckWhatScriptsGive)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    const std::vector<SRowCase> cases = {
        {"q_Sk.SetBlendTreeMasterWeightsCount(2); q_Sk.SetBlendTreeMasterWeight(1, 0.5)",
         "q_Sk.GetBlendTreeMasterWeight(1)", "0.5"},
        {"q_Sk.SetBlendTreeMasterWeight(5, 0.5); q_Sk.SetBlendTreeMasterWeight(-1, 0.5)",
         "q_Sk.GetBlendTreeMasterWeight(5)", "0"},
        {"", "q_Sk.GetBlendTreeMasterWeight(-1)", "0"},
        {"q_Sk.SetBlendTreeMasterWeightsCount(-3)", "q_Sk.GetBlendTreeMasterWeight(0)", "0"},
        // No division by a zero time step.
        {"", "q_Sk.GetMovementDelta(0.0).X", "0"},
        {"", "q_Sk.GetFloatTrackIndex(\"none\")", "-1"},
        {"", "q_Sk.GetFloatTrack(99)", "0"},
        {"", "q_Sk.GetAttachmentGlobalPosition(\"nothing\").Z", "0"},
    };
    RunCases(cases);
    EXPECT_EQ(skeleton.GetBlendTreeMasterWeightsCount(), 0u);
}

TEST_F(AnimNodesScriptTest, AnimationLengthsOfFiles)
{
    Clip("one", 3, {1.5f});
    Put("data/anims/two", [] {
        // Two animations in one container: no single length.
        SKitAsset asset = MakeRigClipAsset(3, {1.0f, 2.0f}, 0.0f);
        return asset;
    }());
    struct SCase
    {
        const char* path;
        float length;
    };
    const SCase cases[] = {
        {"data/anims/one", 1.5f},
        {"data/anims/two", 0.0f},
        {"data/anims/missing", 0.0f},
        {"", 0.0f},
    };
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(Eval("::CAnimNode.GetAnimationLengthStatic(\"" + std::string(c.path) + "\")").ToFloat(),
                        c.length)
            << c.path;
    // The asset stays with the manager, without the call's reference.
    EXPECT_FLOAT_EQ(Eval("::CAnimNode.GetAnimationLengthStatic(\"data/anims/one\")").ToFloat(), 1.5f);
}

TEST_F(AnimNodesScriptTest, SetupEventsMakesOneCursorAndKeepsItsIds)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    SetSkeleton("q_Sk", skeleton);
    const String walk = Clip("walk", 3, {1.0f});
    auto* leaf = new CAnimNodeAnimation(skeleton, walk, true);
    Set("q_Leaf", static_cast<IScriptAnimNodes::SNodeAnimation*>(CAnimNodesScriptAdapter::HandleOf(leaf)));
    Run(("q_Walk <- \"" + std::string(walk.GetText()) + "\"").c_str());

    Run("::CAnimNodeAnimation.SetupEvents(null, 1, 2, q_Walk, {}, null)");
    EXPECT_EQ(adapter->GetCounts().cursors, 0u);
    Run("::CAnimNodeAnimation.SetupEvents(q_Leaf, 7, 9, q_Walk, { Events = [] }, null)");
    ASSERT_NE(leaf->GetEventsCursor(), nullptr);
    CAnimationEventsCursor* first = leaf->GetEventsCursor();
    EXPECT_EQ(first->GetAgentId(), 7u);
    EXPECT_FLOAT_EQ(first->GetDuration(), 1.0f);
    // A second call keeps the cursor and its ids; its events bind now.
    Run("::CAnimNodeAnimation.SetupEvents(q_Leaf, 8, 10, q_Walk, "
        "{ Events = [ { time = 0.5, type = \"Step\" } ] }, null)");
    EXPECT_EQ(leaf->GetEventsCursor(), first);
    EXPECT_EQ(first->GetAgentId(), 7u);
    ASSERT_NE(world->GetAnimationEvents().FindAnimationEvents(walk), nullptr);
    EXPECT_EQ(first->GetContainer(), world->GetAnimationEvents().FindAnimationEvents(walk));
    EXPECT_EQ(adapter->GetCounts().cursors, 1u);
    // The program's end lets go of shared containers before they go.
    first->Bind(nullptr);
}

// Scripts keep nodes and skeletons in their tables across frames; once the
// skeleton is gone (a level change) its wrappers and its nodes' wrappers
// are null, whatever now lives at the old addresses, and the rows refuse
// them rather than follow them.
TEST_F(AnimNodesScriptTest, KeptNodesAndSkeletonsAreNullOnceTheSkeletonIsGone)
{
    CAnimAnimatedSkeleton& kept = Skeleton(3);
    CAnimAnimatedSkeleton& other = Skeleton(3);
    SetSkeleton("q_Gone", kept);
    SetSkeleton("q_Stays", other);
    Run("q_B <- ::CAnimNode.CreateAnimNodeBlend(q_Gone); q_R <- q_Gone.GetBlendTreeRoot()");
    Run("q_S <- ::CAnimNode.CreateAnimNodeSelect(q_Stays)");
    EXPECT_EQ(Text("::CAnimNode.IsNull(q_B)"), "false");
    EXPECT_EQ(Text("::CAnimNode.IsNull(q_R)"), "false");
    Run("q_B.SetWeight(0.25)");
    EXPECT_EQ(Text("q_B.GetWeight()"), "0.25");

    skeletons.erase(skeletons.begin());
    // Something new may take the freed memory; the kept keys never match it.
    CAnimAnimatedSkeleton& fresh = Skeleton(3);
    SetSkeleton("q_Fresh", fresh);
    RunCases({
        {"", "::CAnimAnimatedSkeleton.IsNull(q_Gone)", "true"},
        {"", "::CAnimNode.IsNull(q_B)", "true"},
        {"", "::CAnimNode.IsNull(q_R)", "true"},
        {"", "::CAnimNode.IsNull(q_S)", "false"},
        {"", "::CAnimAnimatedSkeleton.IsNull(q_Fresh)", "false"},
        {"", "::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeBlend(q_Gone))", "true"},
    });
    // A method on a dead node reaches nothing (the fresh skeleton keeps its
    // one node, the root).
    m_system->RunString("q_B.SetWeight(1.0); q_R.GetChildrenCount()");
    EXPECT_EQ(fresh.GetNodeCount(), 1u);
}
