// The node base, the root and the inner nodes: weight sources as one
// table, the texts and child queries, the override's per-bone weights,
// balance and masks, the select's cross-fades, and the weight pass over
// small trees of counting nodes.
#include "BlendTreeFixture.h"

#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "animation/nodes/AnimNodeSelect.h"

#include <cmath>

namespace
{
// Records the weights it is given.
struct CProbeNode final : public CAnimNode
{
    explicit CProbeNode(CAnimAnimatedSkeleton& skeleton) : CAnimNode(skeleton, nullptr) {}
    // Stores the parent's weight without applying one of its own, so GetComputedWeight on a probe
    // shows exactly what its parent handed down.
    void UpdateWeights(float parentWeight, const float* boneWeights, float&) override
    {
        ++passes;
        m_computedWeight = parentWeight;
        // Copied so that a test can look at the weights after the pass has returned. The incoming
        // array must hold one weight for each bone of the skeleton.
        bones.assign(boneWeights, boneWeights + m_skeleton.GetBoneCount());
    }
    // The parameter hides the member of the same name, hence this->.
    void RecursiveOverrideSpeed(float speed) override { this->speed = speed; }
    // Counts weight passes that reach this node, which is how the tests tell a skipped subtree
    // from one given weight 0.
    int passes = 0;
    float speed = 0.0f;
    std::vector<float> bones;
};

// Computed here independently to check the select's fade curve. It keeps 0 and 1 fixed and gives
// 0.15625 for 0.25.
float Smoothstep(float t) { return (3.0f - 2.0f * t) * t * t; }
} // namespace

TEST(AnimNodeWeightTest, ModesPointsAndIndices)
{
    // The cases pick a value by index: index 1 is 15, index 4 is -3, index 7 is 0.0005.
    const float masters[] = {5.0f, 15.0f, 10.0f, 25.0f, -3.0f, 0.0f, -0.5f, 0.0005f};
    struct SCase
    {
        const char* what;
        SAnimNodeWeight source;
        float expected;
    };
    // Rises from lo to top and falls to hi. With points 0, 10, 20 a master of 5 gives 5 / 10 =
    // 0.5, and 15 gives (20 - 15) / 10 = 0.5.
    auto peak = [](int32_t index, float lo, float top, float hi) {
        SAnimNodeWeight w;
        w.SetMasterWeightRemapped(index, lo, top, hi);
        return w;
    };
    // Rises from a to b, holds 1 up to c and falls to d. With a equal to b the rise is a step: 0
    // already gives 1, while -0.5 gives 0.
    auto plateau = [](int32_t index, float a, float b, float c, float d) {
        SAnimNodeWeight w;
        w.SetMasterWeightRemapped4(index, a, b, c, d);
        return w;
    };
    // The master value is taken as it is, without remapping or clamping, so 15 stays 15.
    auto master = [](int32_t index) {
        SAnimNodeWeight w;
        w.SetMasterWeight(index);
        return w;
    };
    auto fixed = [](float value) {
        SAnimNodeWeight w;
        w.SetWeight(value);
        return w;
    };
    // Mode 9 is written by hand because the setters used here do not produce it. The stored 0.7
    // must not leak through: the result is 0.
    SAnimNodeWeight unknown = fixed(0.7f);
    unknown.mode = 9;
    // An index outside the masters reads as 0, and a remap is still applied to that 0. This is why
    // index 99 with points -5, 0, 5 yields 1, the top of the peak, while a plain master index of 8
    // yields 0.
    const SCase cases[] = {
        {"fixed", fixed(0.7f), 0.7f},
        {"master", master(1), 15.0f},
        {"peak rising", peak(0, 0, 10, 20), 0.5f},
        {"peak falling", peak(1, 0, 10, 20), 0.5f},
        {"peak top", peak(2, 0, 10, 20), 1.0f},
        {"peak past the end", peak(3, 0, 10, 20), 0.0f},
        {"peak before the start", peak(4, 0, 10, 20), 0.0f},
        {"plateau at a stepped start", plateau(5, 0, 0, 10, 20), 1.0f},
        {"plateau end", plateau(2, 0, 0, 10, 20), 1.0f},
        {"plateau below a stepped start", plateau(6, 0, 0, 10, 20), 0.0f},
        {"plateau falling", plateau(1, 0, 0, 10, 20), 0.5f},
        {"falling span of 0.001 or less is a step", peak(7, -10, 0, 0), 0.0f},
        {"rising step at the point", peak(5, 0, 0, 10), 1.0f},
        {"unknown mode", unknown, 0.0f},
        {"index past the masters", master(8), 0.0f},
        {"negative index", master(-1), 0.0f},
        {"remapped index past the masters", peak(99, -5, 0, 5), 1.0f},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(c.source.Evaluate(masters, 8), c.expected, 1e-6f) << c.what;

    // Points clamp to [-127, 127], then truncate toward zero.
    const SAnimNodeWeight clamped = peak(0, -300.0f, 3.9f, 500.0f);
    // A peak is stored as four points with its top doubled, so 3.9 appears as 3 in both middle
    // places, and the ends -300 and 500 become -127 and 127.
    EXPECT_EQ(clamped.points[0], -127);
    EXPECT_EQ(clamped.points[1], 3);
    EXPECT_EQ(clamped.points[2], 3);
    EXPECT_EQ(clamped.points[3], 127);
    // Tells truncation from rounding down, which would give -4.
    EXPECT_EQ(plateau(0, -3.9f, 0, 0, 0).points[0], -3);
    // SetWeight keeps the mode: the value then reads as an index.
    SAnimNodeWeight rewritten = master(0);
    // The result below is 0 and not 5, the master at index 0. So 0.5 is not cut down to index 0
    // but reads as an index outside the eight masters.
    rewritten.SetWeight(0.5f);
    EXPECT_EQ(rewritten.mode, WEIGHT_MASTER);
    EXPECT_EQ(rewritten.Evaluate(masters, 8), 0.0f);
}

TEST_F(BlendTreeTest, BaseTextsRootAndChildQueries)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton();
    auto* probe = new CProbeNode(skeleton);
    EXPECT_STREQ(probe->GetName().GetText(), "<plz redefine CAnimNode::GetName()");
    EXPECT_STREQ(probe->GetDescription().GetText(), "plz redefine CAnimNode::GetDescription()");
    // Made once, shared.
    auto* other = new CProbeNode(skeleton);
    EXPECT_TRUE(probe->GetName() == other->GetName());
    EXPECT_EQ(probe->GetChildren(0), nullptr);
    // Equal for two separate nodes, so the base's answer does not depend on the node. The probe's
    // own speed field plays no part in it.
    EXPECT_EQ(probe->GetSpeedPointer(), other->GetSpeedPointer());

    CAnimNodeRoot* root = skeleton.GetBlendTreeRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildrenCount(), 1);
    // Null because no child has been set yet, not because of the 7: the root ignores the index,
    // and -4 returns the probe once it is attached.
    EXPECT_EQ(root->GetChildren(7), nullptr);
    EXPECT_STREQ(root->GetName().GetText(), "Root");
    EXPECT_STREQ(root->GetDescription().GetText(), "Blend tree root");
    skeleton.SetBlendTreeRoot(probe);
    EXPECT_EQ(root->GetChildren(-4), probe);
    // SetSpeed reaches the child through RecursiveOverrideSpeed.
    root->SetSpeed(2.5f);
    EXPECT_EQ(probe->speed, 2.5f);

    // Inner nodes: indices outside the children answer null, null children
    // are refused.
    auto* blend = new CAnimNodeBlend(skeleton, nullptr);
    EXPECT_FALSE(blend->AddChild(nullptr));
    // The probe already hangs under the root. A node may be linked from several parents, and the
    // override below even takes it for both inputs.
    EXPECT_TRUE(blend->AddChild(probe));
    EXPECT_EQ(blend->GetChildrenCount(), 1);
    EXPECT_EQ(blend->GetChildren(1), nullptr);
    EXPECT_EQ(blend->GetChildren(-1), nullptr);
    auto* select = new CAnimNodeSelect(skeleton, nullptr);
    // The select answers with an index, so its refusal is -1 where the blend returns false.
    EXPECT_EQ(select->AddChild(nullptr), -1);
    EXPECT_EQ(select->GetChildrenCount(), 0);
    EXPECT_EQ(select->GetSpeed(), 0.0f);
    EXPECT_EQ(select->AsAnimationNode(), nullptr);
    // Both inputs are required; with either one null, no node is made.
    EXPECT_EQ(CAnimNodeOverride::Create(skeleton, probe, nullptr), nullptr);
    EXPECT_EQ(CAnimNodeOverride::Create(skeleton, nullptr, probe), nullptr);
    CAnimNodeOverride* over = CAnimNodeOverride::Create(skeleton, probe, probe);
    ASSERT_NE(over, nullptr);
    // A refused input leaves the earlier one in place, as the next check shows.
    EXPECT_FALSE(over->SetInput(nullptr));
    EXPECT_EQ(over->GetChildren(0), probe);
    // Root, two probes, blend, select, override.
    EXPECT_EQ(skeleton.GetNodeCount(), 6u);
}

TEST_F(BlendTreeTest, WeightPassSkipsInactiveSubtreesAfterOneLastPass)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton();
    auto* blend = new CAnimNodeBlend(skeleton, nullptr);
    auto* inner = new CAnimNodeBlend(skeleton, nullptr);
    auto* probe = new CProbeNode(skeleton);
    blend->AddChild(inner);
    inner->AddChild(probe);
    skeleton.SetBlendTreeRoot(blend);
    // Attaching the tree runs a weight pass by itself, before any Step.
    EXPECT_EQ(probe->passes, 1);
    EXPECT_EQ(inner->GetComputedWeight(), 1.0f);

    blend->SetWeight(0.0f);
    skeleton.Step(0.1f);
    // This last pass carries the 0 down the tree. Without it the nodes below would keep their old
    // weight of 1 while being skipped.
    EXPECT_EQ(probe->passes, 2) << "the pass that makes it inactive";
    EXPECT_EQ(inner->GetComputedWeight(), 0.0f);
    EXPECT_EQ(probe->GetComputedWeight(), 0.0f);
    skeleton.Step(0.1f);
    skeleton.Step(0.1f);
    EXPECT_EQ(probe->passes, 2) << "then skipped";

    // Master weights drive a node; the index is checked.
    blend->SetWeight(1.0f);
    // Two masters make 0 and 1 the valid indices, so the later switch to index 2 is just past the
    // end and yields 0.
    skeleton.SetBlendTreeMasterWeightsCount(2);
    inner->SetMasterWeight(1);
    skeleton.SetBlendTreeMasterWeight(1, 0.25f);
    skeleton.Step(0.1f);
    // The blend passes on 1 and the inner node multiplies by master 1: 1 * 0.25 = 0.25.
    EXPECT_FLOAT_EQ(probe->GetComputedWeight(), 0.25f);
    EXPECT_EQ(inner->GetMasterWeightIndex(), 1u);
    inner->SetMasterWeight(2);
    skeleton.Step(0.1f);
    EXPECT_EQ(probe->GetComputedWeight(), 0.0f);

    // Switching the tree off deactivates it.
    inner->SetWeight(1.0f);
    // Puts the inner node back on a valid master, so the zeros below come from switching the tree
    // off and not from the bad index.
    inner->SetMasterWeight(1);
    skeleton.Step(0.1f);
    // No Step follows: the computed weights must already be 0 when this call returns.
    skeleton.SetBlendTreeActive(false);
    EXPECT_EQ(blend->GetComputedWeight(), 0.0f);
    EXPECT_EQ(inner->GetComputedWeight(), 0.0f);
    EXPECT_FALSE(skeleton.GetBlendTreeRoot()->IsActive());
}

TEST_F(BlendTreeTest, OverrideSplitsBoneWeightsMovesItsBalanceAndAddsToTheMotionScale)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(5);
    auto* base = new CProbeNode(skeleton);
    auto* top = new CProbeNode(skeleton);
    CAnimNodeOverride* over = CAnimNodeOverride::Create(skeleton, base, top);
    EXPECT_EQ(over->GetBalance(), 1.0f);
    over->OverrideBone("b3", 1.0f);
    over->OverrideBone("nope", 1.0f);
    skeleton.SetBlendTreeRoot(over);
    // The mask splits each bone between the inputs. Bone b3 has mask 1, so the base gets 1 - 1 = 0
    // and the override input 1; the unknown name has changed nothing.
    EXPECT_EQ(base->bones, (std::vector<float>{1, 1, 1, 0, 1}));
    EXPECT_EQ(top->bones, (std::vector<float>{0, 0, 0, 1, 0}));
    EXPECT_EQ(top->GetComputedWeight(), 1.0f);
    // The motion scale starts at 1 and gains base weight of bone 0 x weight.
    EXPECT_FLOAT_EQ(skeleton.GetMotionScale(), 2.0f);

    // Masks by hierarchy: b1 and everything below it; unknown names change
    // nothing.
    over->OverrideBoneHierarchy("b1", 0.5f);
    over->OverrideBoneHierarchy("nope", 0.0f);
    // The hierarchy call replaces earlier mask values instead of combining with them: b3 goes from
    // 1 to 0.5, and b0, above b1, stays at 0.
    EXPECT_EQ(std::vector<float>(over->GetMask().begin(), over->GetMask().end()),
              (std::vector<float>{0, 0.5f, 0.5f, 0.5f, 0.5f}));

    // Balance 0: the override input gets weight 0.
    over->SetBalance(0.0f, 0.0f);
    skeleton.Step(0.1f);
    EXPECT_EQ(top->GetComputedWeight(), 0.0f);
    // The mask is still 0.5 on four bones, but it counts only in proportion to the balance, so at
    // balance 0 the base gets every bone in full.
    EXPECT_EQ(base->bones, (std::vector<float>{1, 1, 1, 1, 1}));
    // Still 2 after another pass, so the scale starts again from 1 each time and does not build
    // up.
    EXPECT_FLOAT_EQ(skeleton.GetMotionScale(), 2.0f);

    // The time is per unit of balance: from 1 toward 0.2 at 2 per second.
    over->SetBalance(1.0f, 0.0f);
    // At 0.5 seconds per unit the distance of 0.8 takes 0.4 seconds, not 0.5.
    over->SetBalance(0.2f, 0.5f);
    struct SStep
    {
        float dt;
        float balance;
    } const steps[] = {{0.25f, 0.5f}, {0.15f, 0.2f}, {1.0f, 0.2f}};
    // Traced: 1 - 0.25 * 2 = 0.5, then 0.5 - 0.15 * 2 = 0.2. The long third step shows that the
    // balance stops at its goal.
    for (const SStep& step : steps)
    {
        over->UpdateTransitions(step.dt);
        EXPECT_NEAR(over->GetBalance(), step.balance, 1e-5f);
    }
    // Four seconds per unit is 0.25 per second, so 0.1 seconds moves the balance from 0.2 to
    // 0.225.
    over->SetBalance(0.9f, 4.0f);
    over->UpdateTransitions(0.1f);
    EXPECT_NEAR(over->GetBalance(), 0.225f, 1e-5f);
    over->Deactivate();
    // Deactivate jumps straight to the goal, although the move had barely begun.
    EXPECT_EQ(over->GetBalance(), 0.9f);
    EXPECT_STREQ(over->GetDescription().GetText(), "Override ( balance: 0.90, weight: 0.00 )");
}

TEST_F(BlendTreeTest, SelectCrossFadesFromThePresentMix)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton();
    auto* select = new CAnimNodeSelect(skeleton, nullptr);
    CProbeNode* children[3];
    for (CProbeNode*& child : children)
    {
        child = new CProbeNode(skeleton);
        select->AddChild(child);
    }
    // A jump gives the fades below a known start, with entry 0 at 1 and the others at 0.
    select->Switch(0, 0.0f);
    auto factors = [&] {
        return std::vector<float>{select->GetEntry(0).current, select->GetEntry(1).current,
                                  select->GetEntry(2).current};
    };
    // Compares as many items as a holds, so b must not be shorter.
    auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-5f)
                return false;
        return true;
    };
    select->Switch(2, 0.5f);
    // Half of the fade time: the curve gives 0.5 at 0.5, so entries 0 and 2 share the weight
    // equally.
    select->UpdateTransitions(0.25f);
    EXPECT_TRUE(near(factors(), {0.5f, 0.0f, 0.5f}));
    // A switch in mid-fade continues from the present mix.
    select->Switch(1, 0.5f);
    select->UpdateTransitions(0.125f);
    // 0.125 of 0.5 seconds is a quarter of the fade, so s is 0.15625 and the two entries fading
    // out fall from 0.5 to 0.421875. Each entry moves from its own present value to its goal, and
    // the sum stays 1.
    const float s = Smoothstep(0.25f);
    EXPECT_TRUE(near(factors(), {0.5f * (1 - s), s, 0.5f * (1 - s)}));
    select->UpdateTransitions(1.0f);
    EXPECT_TRUE(near(factors(), {0, 1, 0}));
    EXPECT_EQ(select->GetTarget(), 1u);

    // Fades of 0 and below jump; indices outside the entries change nothing.
    for (float fade : {0.0f, -1.0f})
    {
        select->Switch(0, fade);
        EXPECT_TRUE(near(factors(), {1, 0, 0})) << fade;
        // Moves away from entry 0, so that the next fade value has a real change to make; it also
        // leaves entry 1 as the target for the checks after the loop.
        select->Switch(1, 0.0f);
    }
    select->Switch(3, 0.0f);
    select->Switch(-1, 0.0f);
    select->SetChildWeight(3, 1.0f, 0.0f);
    EXPECT_TRUE(near(factors(), {0, 1, 0}));
    EXPECT_EQ(select->GetTarget(), 1u);

    // SetChildWeight: one entry's goal; the description names the first
    // entry whose goal is 1, here not the target.
    select->SetChildWeight(0, 1.0f, 0.5f);
    select->UpdateTransitions(0.25f);
    // The factors now add up to 1.5: setting one entry neither lowers the others nor rescales the
    // mix.
    EXPECT_TRUE(near(factors(), {0.5f, 1, 0}));
    EXPECT_STREQ(select->GetDescription().GetText(), "Select ( weight: 0.00, target: 0 )");
    select->SetChildWeight(0, 0.0f, 0.0f);
    select->SetChildWeight(1, 0.3f, 0.0f);
    // With goals of 0, 0.3 and 0 no entry qualifies, and the text shows 3, the number of entries.
    EXPECT_STREQ(select->GetDescription().GetText(), "Select ( weight: 0.00, target: 3 )");

    // Factors reach the children; Deactivate ends every fade at its goal.
    select->Switch(2, 1.0f);
    // Attaching runs a weight pass before any fade time has gone by, so child 1 still gets its old
    // factor of 0.3.
    skeleton.SetBlendTreeRoot(select);
    EXPECT_FLOAT_EQ(children[1]->GetComputedWeight(), 0.3f);
    select->UpdateTransitions(0.5f);
    select->Deactivate();
    EXPECT_TRUE(near(factors(), {0, 0, 1}));
    // An entry fading out also finishes with its progress at 1; t tells how far the fade has come,
    // not how much weight is left.
    EXPECT_EQ(select->GetEntry(1).t, 1.0f);
}
