// Node records: children matched by their definition's hash, a select
// whose target is gone, weights in master mode, script-made children, and
// the bytes of an empty slot (anim_state_golden.py).
#include "BlendTreeControllerFixture.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "core/BinarySerialization.h"

#include <gtest/gtest.h>

using namespace BinarySerialization;

class AnimNodeStateTest : public BlendTreeControllerTest
{
protected:
    void SetUp() override
    {
        BlendTreeControllerTest::SetUp();
        runClip = Clip("run", 3, {1.5f});
    }

    // The skeletons are held by pointer, so a reference given out here stays valid when the vector
    // grows.
    CAnimAnimatedSkeleton& NewSkeleton()
    {
        skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(rigPath.c_str()), system.get()));
        return *skeletons.back();
    }
    CAnimNodeAnimationDefinition* Leaf(const String& clip)
    {
        return new CAnimNodeAnimationDefinition(clip, NewSkeleton(), true, DefinitionServices().nodes);
    }
    // A blend (or select) definition over leaves of clips, hashed.
    template <class TDefinition>
    std::unique_ptr<TDefinition> Tree(std::initializer_list<String> clips)
    {
        // The hash is computed once the last child is in. The records are matched by it, so a
        // child added later would not be covered.
        auto tree = std::make_unique<TDefinition>();
        for (const String& clip : clips)
            tree->AddChild(Leaf(clip));
        tree->ComputeHash();
        return tree;
    }
    // The node made from definition on a new skeleton.
    CAnimNode* Build(const CAnimNodeDefinition& definition)
    {
        // Each tree gets a skeleton of its own, and the node becomes that skeleton's blend tree
        // root. The tests keep the definition alive next to the node, since matching needs its
        // children's hashes.
        CAnimAnimatedSkeleton& skeleton = NewSkeleton();
        CAnimNodeBuildContext context(skeleton, 0, 0);
        CAnimNode* node = definition.CreateNode(context);
        skeleton.SetBlendTreeRoot(node);
        return node;
    }
    static void Play(CAnimNode* node, float speed, float time)
    {
        CAnimNodeAnimation* leaf = node->AsAnimationNode();
        leaf->GetControl()->playbackSpeed = speed;
        // The qualified name calls the base class's function directly and passes by an override in
        // the control's own class, so the time is set and nothing else of the control's behaviour
        // runs.
        leaf->GetControl()->anim::AnimationControl::SetLocalTime(time);
    }
    // Clip path, speed and local time as one text, so a failed comparison shows all three. The
    // values the tests set, such as 0.125, print exactly with %g.
    static std::string State(CAnimNode* node)
    {
        CAnimNodeAnimation* leaf = node->AsAnimationNode();
        return leaf->GetResource()->GetPathText().GetText() + std::string(" ") + DescribeFloat(leaf->GetSpeed()) + " " +
               DescribeFloat(leaf->GetControl()->GetLocalTime());
    }
    static std::string DescribeFloat(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(value));
        return text;
    }
    // Saves one node and loads the record into another. The reader has to end exactly at the
    // record's end, also when some saved children find no match, because a parent's reader goes on
    // from there.
    static void Transfer(const CAnimNode& from, CAnimNode& to)
    {
        CMemoryWriter writer;
        from.SaveState(writer);
        CMemoryReader reader(writer.GetData(), writer.GetLength());
        to.LoadState(reader);
        EXPECT_FALSE(reader.HasError());
        EXPECT_EQ(reader.GetPosition(), writer.GetLength());
    }

    String runClip;
};

// Saves a blend of two leaves once and loads it into blends whose children are equal, reordered,
// more or fewer. A saved leaf state must go to the leaf with the same clip, whatever its place.
TEST_F(AnimNodeStateTest, BlendChildrenAreMatchedByDefinitionHash)
{
    auto saved = Tree<CAnimNodeBlendDefinition>({idleClip, walkClip});
    CAnimNode* from = Build(*saved);
    // The two leaves get different speeds and times, so a state that lands on the wrong child
    // cannot pass.
    Play(from->GetChildren(0), 0.25f, 0.5f);
    Play(from->GetChildren(1), 0.75f, 0.125f);
    const std::string idle = State(from->GetChildren(0));
    const std::string walk = State(from->GetChildren(1));

    struct SCase
    {
        const char* what;
        std::unique_ptr<CAnimNodeBlendDefinition> tree;
        // The expected state of each child, "" for one that keeps its own.
        std::vector<std::string> expected;
    };
    SCase cases[] = {
        {"same order", Tree<CAnimNodeBlendDefinition>({idleClip, walkClip}), {idle, walk}},
        {"reordered", Tree<CAnimNodeBlendDefinition>({walkClip, idleClip}), {walk, idle}},
        {"a child added", Tree<CAnimNodeBlendDefinition>({runClip, idleClip, walkClip}), {"", idle, walk}},
        {"a child removed", Tree<CAnimNodeBlendDefinition>({walkClip}), {walk}},
    };
    for (SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAnimNode* to = Build(*c.tree);
        // The target's own states are noted before the load; an empty expected text is compared
        // with these. In "a child added" the run leaf keeps its state, while idle and walk take
        // those saved at places 0 and 1.
        std::vector<std::string> fresh;
        for (int32_t i = 0; i < to->GetChildrenCount(); ++i)
            fresh.push_back(State(to->GetChildren(i)));
        Transfer(*from, *to);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(State(to->GetChildren(int32_t(i))), c.expected[i].empty() ? fresh[i] : c.expected[i]);
    }
}

TEST_F(AnimNodeStateTest, SelectTargetFollowsItsChildOrStays)
{
    auto saved = Tree<CAnimNodeSelectDefinition>({idleClip, walkClip});
    auto* from = static_cast<CAnimNodeSelect*>(Build(*saved));
    // The update by 0.1 stops inside the fade of 0.5, so there is a fade under way to carry over
    // and not one that has ended.
    from->Switch(1, 0.5f);
    from->UpdateTransitions(0.1f);

    auto reordered = Tree<CAnimNodeSelectDefinition>({walkClip, idleClip});
    auto* to = static_cast<CAnimNodeSelect*>(Build(*reordered));
    // The saved target is child 1, walk. In the reordered tree walk is child 0, so the target
    // index has to change with it.
    Transfer(*from, *to);
    EXPECT_EQ(to->GetTarget(), 0u);
    // The entry's fade came with it.
    EXPECT_EQ(to->GetEntry(0).current, from->GetEntry(1).current);
    EXPECT_EQ(to->GetEntry(0).rate, from->GetEntry(1).rate);

    auto gone = Tree<CAnimNodeSelectDefinition>({idleClip, aimClip});
    auto* without = static_cast<CAnimNodeSelect*>(Build(*gone));
    without->Switch(1, 0.0f);
    Transfer(*from, *without);
    EXPECT_EQ(without->GetTarget(), 1u) << "the saved target's child is gone: the present target stays";
}

// Without definitions the children are matched by place. A fixed weight is part of the record and
// gets loaded; a weight read from a master value is saved as -1, and the loading node then keeps
// the source it had.
TEST_F(AnimNodeStateTest, WeightsAndScriptChildren)
{
    CAnimAnimatedSkeleton& skeleton = NewSkeleton();
    // Script-made children have no definition: matched by position.
    auto* from = new CAnimNodeBlend(skeleton, nullptr);
    auto* master = new CAnimNodeAnimation(skeleton, idleClip, true);
    auto* fixed = new CAnimNodeAnimation(skeleton, walkClip, true);
    from->AddChild(master);
    from->AddChild(fixed);
    master->SetMasterWeight(2);
    fixed->SetWeight(0.5f);
    Play(master, 0.5f, 0.25f);

    auto* to = new CAnimNodeBlend(skeleton, nullptr);
    auto* masterTo = new CAnimNodeAnimation(skeleton, idleClip, true);
    auto* fixedTo = new CAnimNodeAnimation(skeleton, walkClip, true);
    to->AddChild(masterTo);
    to->AddChild(fixedTo);
    // Another mode and another index than the saved node has, so both would show if loading
    // replaced them.
    masterTo->SetMasterWeightRemapped(1, 0.0f, 5.0f, 10.0f);
    Transfer(*from, *to);
    // A master-weight node saved -1: the loaded one keeps its own source.
    EXPECT_EQ(masterTo->GetWeightSource().mode, WEIGHT_PEAK);
    EXPECT_EQ(masterTo->GetWeightSource().GetIndex(), 1);
    EXPECT_EQ(fixedTo->GetWeightSource().GetFixedWeight(), 0.5f);
    EXPECT_EQ(State(masterTo), State(master));

    CMemoryWriter writer;
    master->SaveState(writer);
    float weight;
    // The weight stands after three groups of eight bytes, at byte 24. memcpy reads it there
    // without needing the address to be aligned for a float.
    std::memcpy(&weight, writer.GetData() + 8 + 8 + 8, 4);
    EXPECT_EQ(weight, -1.0f);
}

TEST_F(AnimNodeStateTest, EmptySlotRecordBytes)
{
    auto* slot = new CAnimNodeAnimationSlot(NewSkeleton(), nullptr);
    CMemoryWriter writer;
    slot->SaveState(writer);
    // From anim_state_golden.py.
    const std::vector<uint8_t> golden = {0xFE, 0xFE, 0xFE, 0xFE, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                                         0x00, 0x00, 0xFE, 0xFE, 0xFE, 0xFE, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFE, 0xFE, 0xFE, 0x10, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x35, 0x73, 0x9F, 0xDF};
    // The vectors compare by length as well, so a field added to or dropped from the record fails
    // here too.
    EXPECT_EQ(std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength()), golden);

    // A slot holding an animation comes back holding it.
    auto* playing = new CAnimNodeAnimationSlot(NewSkeleton(), nullptr);
    // The second argument is the loop flag, which is checked at the end. The receiving slot starts
    // without a resource, so loading has to fetch the clip by its saved path.
    ASSERT_TRUE(playing->SetAnimation(aimClip, true, false));
    auto* empty = new CAnimNodeAnimationSlot(NewSkeleton(), nullptr);
    Transfer(*playing, *empty);
    ASSERT_NE(empty->GetResource(), nullptr);
    EXPECT_EQ(empty->GetResource()->GetPathText(), playing->GetResource()->GetPathText());
    EXPECT_TRUE(empty->GetLoop());
}
