// Node definitions: construction defaults and setters, the hashes as a
// table of properties against the independent reference of
// node_hashes.py, instantiation with named-node slots and the select's
// default child, bone masks read from tables, and the companion events.
#include "BlendTreeFixture.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "core/MurmurHash2.h"
#include "world/AnimationEvents.h"

#include <functional>
#include <map>

namespace
{
// Holds what the node tests share: a three-bone skeleton, two clips for it and helpers that build
// definitions from them. SetUp must fill the skeleton pointer first, since Animation dereferences
// it.
class NodeDefinitionTest : public BlendTreeTest
{
protected:
    void SetUp() override
    {
        BlendTreeTest::SetUp();
        skeleton = &Skeleton(3);
        walk = Clip("walk", 3, {1.0f});
        idle = Clip("idle", 3, {1.0f});
    }
    SAnimNodeDefinitionServices DefinitionServices()
    {
        // The registry is the world's own, so events that a definition loads while it is
        // constructed can be looked up there afterwards.
        SAnimNodeDefinitionServices s;
        s.loading = services;
        s.events = &world->GetAnimationEvents();
        return s;
    }
    CAnimNodeAnimationDefinition* Animation(const String& name)
    {
        // Returns a raw pointer, which the tests either keep in a unique_ptr or hand to a parent
        // definition. The true asks for a looping animation.
        return new CAnimNodeAnimationDefinition(name, *skeleton, true, DefinitionServices());
    }
    // As the readers do: a select child's word gets its position mixed in.
    static CAnimNodeDefinition* Placed(CAnimNodeDefinition* child, int32_t position)
    {
        // The order matters: the child's finished word is the seed for hashing its position. Child
        // words are later combined with xor, which ignores order, so without this step a select
        // would get the same word for walk, idle as for idle, walk.
        child->ComputeHash();
        child->SetHash(MurmurHash2(&position, sizeof(position), child->GetHash()));
        return child;
    }

    CAnimAnimatedSkeleton* skeleton = nullptr;
    String walk, idle;
};
} // namespace

TEST_F(NodeDefinitionTest, ConstructionDefaultsAndSetters)
{
    std::unique_ptr<CAnimNodeAnimationDefinition> looping(Animation(walk));
    EXPECT_EQ(looping->GetIndex(), -1);
    EXPECT_EQ(looping->GetHash(), AnimNodeHash::ANIMATION_SEED);
    EXPECT_EQ(looping->GetWeightSource().GetFixedWeight(), 1.0f);
    EXPECT_TRUE(looping->valid);
    EXPECT_TRUE(looping->oneShot);
    EXPECT_TRUE(looping->animationFlag);
    EXPECT_FALSE(looping->floatTracks);
    EXPECT_EQ(looping->initialSpeed, 1.0f);
    EXPECT_EQ(looping->speed, 1.0f);
    EXPECT_TRUE(looping->GetEvents().IsNull());
    CAnimNodeAnimationDefinition once(walk, *skeleton, false, DefinitionServices());
    EXPECT_EQ(once.initialSpeed, 0.0f);
    // A clip that cannot be found does not stop construction; the definition exists and valid
    // tells the difference.
    CAnimNodeAnimationDefinition missing(String("data/anims/none"), *skeleton, true, DefinitionServices());
    EXPECT_FALSE(missing.valid);

    // Remap points are kept as small whole numbers: -300 is held at -127, and 3.9 loses its
    // fraction and becomes 3.
    looping->SetMasterWeightRemapped(2, -300.0f, 3.9f, 20.0f);
    EXPECT_EQ(looping->GetWeightSource().mode, WEIGHT_PEAK);
    EXPECT_EQ(looping->GetWeightSource().points[0], -127);
    EXPECT_EQ(looping->GetWeightSource().points[2], 3);
    looping->SetWeight(0.5f);
    EXPECT_EQ(looping->GetWeightSource().mode, WEIGHT_PEAK) << "the mode stays";

    // Flags: the override's input takes false, the rest pass it down.
    auto* blend = new CAnimNodeBlendDefinition;
    CAnimNodeAnimationDefinition* a = Animation(walk);
    CAnimNodeAnimationDefinition* b = Animation(idle);
    blend->AddChild(a);
    // A null child is dropped, not stored, which is why the count below is 1.
    blend->AddChild(nullptr);
    CAnimNodeOverrideDefinition over(*skeleton, blend, b);
    EXPECT_EQ(over.balance, 1.0f);
    EXPECT_EQ(over.GetMask().Count(), 3u);
    EXPECT_EQ(blend->GetChildCount(), 1u);
    over.PropagateFlag(true);
    EXPECT_TRUE(a->animationFlag);
    EXPECT_FALSE(b->animationFlag);
    over.SetOverrideInput(nullptr);
    EXPECT_EQ(over.GetOverrideInput(), nullptr);

    // Masks from a table: names or arrays of names, the hierarchy first.
    struct SMaskCase
    {
        const char* table;
        std::vector<float> mask;
    } const masks[] = {
        {"{ OverrideBoneHierarchy = \"b0\" }", {1, 1, 1}},
        {"{ OverrideBoneHierarchy = [\"b1\", 4, \"nope\"] }", {0, 1, 1}},
        {"{ OverrideBone = \"b1\" }", {0, 1, 0}},
        {"{ OverrideBone = [\"b2\", \"b0\"] }", {1, 0, 1}},
        {"{ Other = \"b1\" }", {0, 0, 0}},
    };
    // Masks are in the order b0, b1, b2. The hierarchy key also takes the bones below the named
    // one: b0 covers all three, b1 itself and b2. In an array, the number 4 and the unknown name
    // are passed over without spoiling the other entries. Each case gets a fresh definition, so no
    // bone carries over from the one before.
    for (const SMaskCase& c : masks)
    {
        CAnimNodeOverrideDefinition fresh(*skeleton);
        fresh.ReadBoneMasks(Eval(c.table), *skeleton);
        EXPECT_EQ(std::vector<float>(fresh.GetMask().begin(), fresh.GetMask().end()), c.mask) << c.table;
    }
}

// The cases show what goes into a word: the way the weight is set, a select's child order and the
// bone mask. The order of a blend's children does not count, so it is given both ways round
// against one reference, and neither does a mask request for an unknown bone.
TEST_F(NodeDefinitionTest, HashesFollowTheReference)
{
    using TMake = std::function<CAnimNodeDefinition*()>;
    auto blendOf = [](std::initializer_list<CAnimNodeDefinition*> children, bool select) {
        // A select is a kind of blend, so one pointer type serves both and children are added the
        // same way.
        CAnimNodeBlendDefinition* blend = select ? new CAnimNodeSelectDefinition : new CAnimNodeBlendDefinition;
        for (CAnimNodeDefinition* child : children)
            blend->AddChild(child);
        return blend;
    };
    // From node_hashes.py.
    const std::map<std::string, uint32_t> expected = {
        {"walk", 0xCE78E972u},
        {"walk remapped 1 (0, 10, 20)", 0xE5F2E373u},
        {"walk master 2", 0xF1F8E970u},
        {"blend walk idle", 0x4EB2D8CFu},
        {"select walk idle", 0x9A35278Au},
        {"select idle walk", 0xFDD964E2u},
        {"override walk idle", 0xE143F187u},
        {"override walk idle mask b1", 0xC5FEF31Cu},
        {"slot", 0x8B12D6ADu},
    };
    struct SCase
    {
        const char* reference;
        TMake make;
    } const cases[] = {
        {"walk", [&] { return Animation(walk); }},
        {"walk remapped 1 (0, 10, 20)",
         [&] {
             CAnimNodeAnimationDefinition* d = Animation(walk);
             d->SetMasterWeightRemapped(1, 0.0f, 10.0f, 20.0f);
             return d;
         }},
        {"walk master 2",
         [&] {
             CAnimNodeAnimationDefinition* d = Animation(walk);
             d->SetMasterWeight(2);
             return d;
         }},
        {"blend walk idle", [&] { return blendOf({Animation(walk), Animation(idle)}, false); }},
        {"blend walk idle", [&] { return blendOf({Animation(idle), Animation(walk)}, false); }},
        {"select walk idle", [&] { return blendOf({Placed(Animation(walk), 0), Placed(Animation(idle), 1)}, true); }},
        {"select idle walk", [&] { return blendOf({Placed(Animation(idle), 0), Placed(Animation(walk), 1)}, true); }},
        {"override walk idle", [&] { return new CAnimNodeOverrideDefinition(*skeleton, Animation(walk), Animation(idle)); }},
        {"override walk idle mask b1",
         [&] {
             auto* d = new CAnimNodeOverrideDefinition(*skeleton, Animation(walk), Animation(idle));
             d->SetBoneMask(*skeleton, "b1", 1.0f);
             d->SetBoneMask(*skeleton, "nope", 1.0f);
             return d;
         }},
        {"slot", [] { return new CAnimNodeAnimationSlotDefinition; }},
    };
    for (const SCase& c : cases)
    {
        // Each definition is built in its own pass and freed at the end of it. The lookups use
        // at(), which throws on an absent name, so a mistyped reference fails the test instead of
        // comparing with 0.
        std::unique_ptr<CAnimNodeDefinition> definition(c.make());
        // The select's children were hashed while placed: only the select
        // itself is left to hash.
        if (auto* select = dynamic_cast<CAnimNodeSelectDefinition*>(definition.get()))
        {
            uint32_t hash = AnimNodeHash::BLEND_SEED;
            // The combining rule written out: start from the seed, then xor in each child word
            // rotated by the same amount. With equal rotation the order of the children drops out,
            // leaving position to what Placed mixed in.
            for (uint32_t i = 0; i < select->GetChildCount(); ++i)
                hash ^= std::rotl(select->GetChild(i)->GetHash(), AnimNodeHash::CHILD_ROTATION);
            EXPECT_EQ(hash, expected.at(c.reference)) << c.reference;
            continue;
        }
        definition->ComputeHash();
        EXPECT_EQ(definition->GetHash(), expected.at(c.reference)) << c.reference;
    }
}

TEST_F(NodeDefinitionTest, InstantiationFillsNamedSlotsAndSelectsTheDefaultChild)
{
    auto* select = new CAnimNodeSelectDefinition;
    CAnimNodeAnimationDefinition* a = Animation(walk);
    a->SetIndex(0);
    CAnimNodeAnimationDefinition* b = Animation(idle);
    b->SetIndex(2);
    b->SetWeight(0.5f);
    auto* slot = new CAnimNodeAnimationSlotDefinition;
    // Indices 0, 1 and 2 get a named slot in the build context, so their nodes can be fetched by
    // index. Index 9 lies beyond the slots: its node is still built as the select's third child,
    // just not recorded.
    slot->SetIndex(9);
    select->AddChild(a);
    select->AddChild(b);
    select->AddChild(slot);
    // Child 1 becomes the target on creation with its entry already at 1, so it needs no fade in.
    // Its own weight of 0.5 is held separately and stays as defined.
    select->defaultChild = 1;
    select->SetIndex(1);
    CAnimNodeOverrideDefinition over(*skeleton, select, Animation(walk));
    // Reaches b1 and the bone below it, so the mask entry read later, number 2, is set through its
    // parent.
    over.SetBoneMaskHierarchy(*skeleton, "b1", 0.25f);
    over.balance = 0.5f;

    CAnimNodeBuildContext context(*skeleton, 3, 3);
    CAnimNodeRoot* root = CAnimNodeRoot::CreateFromDefinition(over, context);
    auto* node = dynamic_cast<CAnimNodeOverride*>(root->GetChild());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetBalance(), 0.5f);
    EXPECT_EQ(node->GetMask()[2], 0.25f);
    auto* selectNode = dynamic_cast<CAnimNodeSelect*>(node->GetChildren(0));
    ASSERT_NE(selectNode, nullptr);
    EXPECT_EQ(context.GetNamedNode(1), selectNode);
    EXPECT_EQ(context.GetNamedNode(0), selectNode->GetChildren(0));
    EXPECT_EQ(context.GetNamedNode(2), selectNode->GetChildren(1));
    EXPECT_EQ(context.GetNamedNode(9), nullptr) << "outside the slots";
    EXPECT_NE(dynamic_cast<CAnimNodeAnimationSlot*>(selectNode->GetChildren(2)), nullptr);
    EXPECT_EQ(selectNode->GetTarget(), 1u);
    EXPECT_EQ(selectNode->GetEntry(1).current, 1.0f);
    EXPECT_EQ(selectNode->GetChildren(1)->GetWeight(), 0.5f);
    EXPECT_EQ(selectNode->GetChildren(1)->GetDefinition(), b);

    // Float tracks weigh 0 unless the definition asks for them.
    auto* leaf = selectNode->GetChildren(0)->AsAnimationNode();
    ASSERT_NE(leaf, nullptr);
    for (uint8_t weight : leaf->GetControl()->GetFloatTrackWeights())
        EXPECT_EQ(weight, 0);
    // The skeleton keeps a root of its own and hangs the new one beneath it, so the tree is found
    // one level down.
    skeleton->SetBlendTreeRoot(root);
    EXPECT_EQ(skeleton->GetBlendTreeRoot()->GetChild(), root);
}

TEST_F(NodeDefinitionTest, CompanionEventsAddOneSharedContainer)
{
    CAnimationEvents& events = world->GetAnimationEvents();
    const String upper = Clip("Upper/Walk", 3, {1.0f});
    // The companion files have to be in place before the definitions are made, because
    // construction alone already loads the events.
    PutText("data/anims/Upper/Walk.nut", "return { Events = [ { time = 0.5, type = \"Step\" } ] }");
    PutText("data/anims/idle.nut", "return { Events = [] }");
    PutText("data/anims/walk.nut", "return { Events = [ { time = 0.1 }, { time = 0.2 } ] }");
    // Events are filed under the path in lower case with backslashes, though the clip and its file
    // are named with capitals and slashes.
    const String key("data\\anims\\upper\\walk");

    std::unique_ptr<CAnimNodeAnimationDefinition> first(Animation(upper));
    CAnimationEventsContainer* container = events.FindAnimationEvents(key);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->IsShared());
    EXPECT_EQ(container->GetEvents().Count(), 1u);
    EXPECT_EQ(Precached(), 1);
    // A second definition keeps the entry.
    std::unique_ptr<CAnimNodeAnimationDefinition> second(Animation(upper));
    EXPECT_EQ(events.FindAnimationEvents(key), container);
    // Precaching runs for each definition that finds a file, even when the shared container is
    // already there.
    EXPECT_EQ(Precached(), 2);
    // An empty array is precached but adds nothing; no file, no events.
    const uint32_t mapped = events.GetMappedPathCount();
    std::unique_ptr<CAnimNodeAnimationDefinition> empty(Animation(idle));
    EXPECT_FALSE(empty->GetEvents().IsNull());
    EXPECT_EQ(events.GetMappedPathCount(), mapped);
    EXPECT_EQ(Precached(), 3);
    std::unique_ptr<CAnimNodeAnimationDefinition> none(Animation(Clip("quiet", 3, {1.0f})));
    EXPECT_TRUE(none->GetEvents().IsNull());
    EXPECT_EQ(Precached(), 3);

    // Nodes get a cursor only with events and an owner.
    CAnimNodeBuildContext context(*skeleton, 4, 0, &events);
    EXPECT_EQ(static_cast<CAnimNodeAnimation*>(first->CreateNode(context))->GetEventsCursor(), nullptr);
    // The owner is looked at when a node is created: the same definition and context give no
    // cursor before this line and one after it.
    skeleton->SetOwnerAgentId(2);
    EXPECT_NE(static_cast<CAnimNodeAnimation*>(first->CreateNode(context))->GetEventsCursor(), nullptr);
    EXPECT_EQ(static_cast<CAnimNodeAnimation*>(none->CreateNode(context))->GetEventsCursor(), nullptr);
}
