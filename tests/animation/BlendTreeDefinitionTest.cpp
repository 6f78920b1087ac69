// Loading a controller definition through a test kind.
#include "BlendTreeControllerFixture.h"

#include "animation/blendtree/OverrideNodeEventHandler.h"

#include <gtest/gtest.h>

// Loads definitions through a test kind whose read and postLoad hooks each test sets for itself.
// The tests pin the order of a load: read builds the tree, machines and handlers are then sorted
// and numbered, postLoad runs with the identifiers in place, and the root hash comes last. A hook
// that returns false ends the load there. The last test covers the private values and the count of
// controllers made from a kind.
class BlendTreeDefinitionTest : public BlendTreeControllerTest
{
};

TEST_F(BlendTreeDefinitionTest, LoadMakesThePrototypeSkeletonAndReadsThePathPrefix)
{
    CTestKind& plain = NewKind();
    // No read hook is set, so this shows what a load provides by itself.
    Loaded(plain);
    ASSERT_NE(plain.GetPrototypeSkeleton(), nullptr);
    EXPECT_TRUE(plain.GetPrototypeSkeleton()->IsValid());
    EXPECT_TRUE(plain.GetAnimationFolder().IsEmpty());
    EXPECT_EQ(plain.GetCustomSlotState(0), -1);
    EXPECT_EQ(plain.GetCustomSlotState(1), -1);

    CTestKind& withPath = NewKind();
    ASSERT_TRUE(withPath.Load(Eval("{ Path = \"chars/monk/\" }"), String(rigPath.c_str())));
    EXPECT_STREQ(withPath.GetAnimationFolder().GetText(), "chars/monk/animations/");
    // The base idle reader puts the folder in front of the file.
    int32_t flags = 5;
    // The caller owns the returned node, hence the unique_ptr.
    std::unique_ptr<CAnimNodeDefinition> idle(withPath.ReadIdleNode(Eval("{ idle = \"stand\" }"), flags));
    EXPECT_NE(idle, nullptr);
    // The 5 is a marker: the reader leaves the caller's flags as they were when the table names
    // none.
    EXPECT_EQ(flags, 5);
    EXPECT_EQ(withPath.ReadIdleNode(Eval("{ walk = \"go\" }"), flags), nullptr);
}

TEST_F(BlendTreeDefinitionTest, DefinitionsAreSortedByNameTextAndNumbered)
{
    CTestKind& kind = NewKind();
    // Keeps the machines in creation order (move, Torso, base), which differs from their order
    // after the load.
    std::vector<CBlendTreeFSMDefinition*> made;
    kind.read = [&](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext& context) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        auto* second = new CAnimNodeSelectDefinition();
        auto* third = new CAnimNodeSelectDefinition();
        root->AddChild(second);
        root->AddChild(third);
        // Byte order of the text: "Torso" < "base" < "move".
        made.push_back(k.NewFSMDefinition(String("move"), *root, 0, true));
        made.push_back(k.NewFSMDefinition(String("Torso"), *second, 0, false));
        made.push_back(k.NewFSMDefinition(String("base"), *third, 0, false));
        // Each machine gets a state, because the links below start from state 0 of "move".
        for (CBlendTreeFSMDefinition* fsm : made)
            fsm->AddState(String("s"), new CAnimNodeAnimationSlotDefinition(), nullptr);
        auto* overrideNode = new CAnimNodeOverrideDefinition(*k.GetPrototypeSkeleton());
        overrideNode->SetIndex(k.TakeNamedIndex());
        root->AddChild(overrideNode);
        // Added in reverse order, so the sorting of handlers can be seen.
        for (const char* name : {"zoom", "aim"})
            k.AddEventHandlerDefinition(new COverrideNodeEventHandlerDefinition(
                *overrideNode, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("on")), CBlendTreeSignal(EAnimationEvents::CUSTOM, String("off")), 0.2f,
                String(name), false, false));
        // Links by pointer, resolved once the identifiers exist.
        context.AddNestedFsm(*made[0], 0, *made[1]);
        context.AddNestedFsm(*made[0], 0, *made[2]);
        return true;
    };
    bool postLoadSawIds = false;
    kind.postLoad = [&](CTestKind& k) {
        // Finding "base" at 1 shows that sorting and numbering are done before this hook runs.
        postLoadSawIds = k.FindFSMDefinition(String("base")) == 1;
        return true;
    };
    Loaded(kind);
    EXPECT_TRUE(postLoadSawIds);
    ASSERT_EQ(kind.GetFSMDefinitionCount(), 3u);
    const char* order[] = {"Torso", "base", "move"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(kind.GetFSMDefinition(i).GetName().GetText(), order[i]);
        EXPECT_EQ(kind.GetFSMDefinition(i).GetId(), i);
        EXPECT_EQ(kind.FindFSMDefinition(String(order[i])), int32_t(i));
    }
    // The two misses lie at the ends of the sorted names: "Move" comes before "Torso" and "zzz"
    // after "move". The first also shows that case matters.
    EXPECT_EQ(kind.FindFSMDefinition(String("Move")), -1);
    EXPECT_EQ(kind.FindFSMDefinition(String("zzz")), -1);
    EXPECT_EQ(made[0]->GetState(0).GetNested(), (std::vector<uint32_t>{0, 1})) << "Torso is 0, base is 1";
    // Handlers: "aim" then "zoom", bit 31 set; the getter ignores the bit.
    EXPECT_EQ(kind.FindEventHandlerDefinition(String("aim")), int32_t(0x80000000u));
    // With bit 31 set the identifier is negative as an int32_t, so a caller must compare with -1
    // and not test for a value below zero.
    EXPECT_EQ(kind.FindEventHandlerDefinition(String("zoom")), int32_t(0x80000001u));
    // "move" is a machine, and handlers are looked up among handlers only.
    EXPECT_EQ(kind.FindEventHandlerDefinition(String("move")), -1);
    EXPECT_STREQ(kind.GetEventHandlerDefinition(0x80000001u).GetName().GetText(), "zoom");
    EXPECT_STREQ(kind.GetEventHandlerDefinition(1u).GetName().GetText(), "zoom");
    EXPECT_EQ(kind.GetEventHandlerDefinition(1u).GetId(), 0x80000001u);
    // Named indices: each select got one, then the override.
    EXPECT_EQ(kind.GetNamedCount(), 4u);
}

TEST_F(BlendTreeDefinitionTest, LoadComputesTheRootHash)
{
    CTestKind& kind = NewKind();
    kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        BuildStandard(k);
        return true;
    };
    Loaded(kind);
    // The same tree built by hand and hashed the same way.
    CTestKind& twin = NewKind();
    Loaded(twin);
    // Built after the load, so the load's own hashing has not touched this tree.
    SStandard s = BuildStandard(twin);
    auto* root = const_cast<CAnimNodeDefinition*>(twin.GetRoot());
    const uint32_t before = root->GetHash();
    root->ComputeHash();
    // Shows that hashing changes the word; otherwise the comparison below would also pass for a
    // load that never hashed.
    EXPECT_NE(root->GetHash(), before);
    EXPECT_EQ(kind.GetRoot()->GetHash(), root->GetHash());
    (void)s;
}

TEST_F(BlendTreeDefinitionTest, FailuresOfTheKindsStepsFailTheLoad)
{
    int postLoads = 0;
    CTestKind& badRead = NewKind();
    badRead.read = [](CTestKind&, CBlendTreeControllerDefinition::CDefinitionContext&) { return false; };
    // The comma expression counts the call and then returns true.
    badRead.postLoad = [&postLoads](CTestKind&) { return ++postLoads, true; };
    EXPECT_FALSE(badRead.Load(CScriptObject(), String(rigPath.c_str())));
    EXPECT_EQ(postLoads, 0);

    CTestKind& badPost = NewKind();
    uint32_t unhashed = 0;
    badPost.read = [this, &unhashed](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        BuildStandard(k);
        // Taken inside the hook, before the load could reach its hashing step.
        unhashed = k.GetRoot()->GetHash();
        return true;
    };
    badPost.postLoad = [](CTestKind&) { return false; };
    EXPECT_FALSE(badPost.Load(CScriptObject(), String(rigPath.c_str())));
    EXPECT_EQ(badPost.GetRoot()->GetHash(), unhashed) << "no hash after a failed post-load";
}

TEST_F(BlendTreeDefinitionTest, PrivateValuesAndControllersCounted)
{
    CTestKind& kind = NewKind();
    // Values are numbered in the order they are added, and may be added before the load.
    EXPECT_EQ(kind.AddPrivateValue(0.5f), 0u);
    EXPECT_EQ(kind.AddPrivateValue(2.0f, String("aimWeight")), 1u);
    EXPECT_EQ(kind.FindPrivateValue(String("aimWeight")), 1);
    EXPECT_EQ(kind.FindPrivateValue(String("other")), -1);
    EXPECT_EQ(kind.FindPrivateValue(String()), -1) << "unnamed deadlines are never found by name";
    Loaded(kind);
    {
        CBlendTreeController& c = NewController(kind);
        EXPECT_EQ(kind.GetLiveControllers(), 1u);
        EXPECT_EQ(c.GetPrivateValueId(String("aimWeight")), 1);
        EXPECT_FLOAT_EQ(c.GetPrivateValue(1), 2.0f);
        c.SetPrivateValue(1, 3.0f);
        EXPECT_FLOAT_EQ(kind.GetPrivateValues()[1].value, 2.0f) << "controllers hold copies";
    }
    // The fixture owns the controllers, so clearing the list destroys them and brings the count
    // back to 0.
    controllers.clear();
    EXPECT_EQ(kind.GetLiveControllers(), 0u);
}
