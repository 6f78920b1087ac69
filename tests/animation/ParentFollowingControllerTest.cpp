// The attachment and wings kinds: animation sets read from script tables
// (the attachment's set-to-set transitions and custom slot, the default
// set, the failures), the parent read from the owner's real script object
// at Init, master weight 0 following the parent's creature controller,
// the attachment's saved parent id, and the factory building both kinds.

#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/AttachmentBlendTreeController.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/controllers/WingsBlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A creature controller whose locomotion value the test sets.
class CFixedCreatureController final : public CCreatureBlendTreeController
{
public:
    using CCreatureBlendTreeController::CCreatureBlendTreeController;
    // Stands in for the value a real creature derives from its motion, so a test can choose the
    // number a follower must copy into its master weight 0.
    float GetLocomotionValue() const override { return value; }
    float value = 0.0f;
};

// Two sets with different extras. The DefaultNodeAnimations of Default produce the additional
// machine "Default_Default", while Aim has a Special clip instead. DefaultAnimationSet names Aim
// rather than Default, so a loader that ignored the key and fell back to Default would be caught.
constexpr const char* kTwoSets =
    "{ AnimationSets = { Default = { Movement = \"a\", DefaultNodeAnimations = { idle = \"b\" } }, "
    "Aim = { Movement = \"b\", Special = { shoot = \"c\" } } }, DefaultAnimationSet = \"Aim\" }";
// Space-separated names in sorted order (tables iterate in the VM's order).
std::string Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    std::string out;
    // The separator goes in only once there is text before it, so {"Default", "Aim"} becomes "Aim
    // Default" and an empty list stays an empty string.
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out;
}
} // namespace

class ParentFollowingControllerTest : public ControllerKindsTest
{
public:
    // Must stay equal to the qm_ID = 3 written in the script tables of the master weight test,
    // because the parent's agent and controller are registered under this number.
    static constexpr int32_t kParent = 3;

    // The base SetUp runs first because Put and Run work on what the fixture sets up. The three
    // clips cover the clip names used by the tables in this test class, and the empty agentObjects
    // table makes GetById return null until a test adds an owner.
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        for (const char* name : {"a", "b", "c"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
        // The agents' script objects, as the game's scripts hand them out.
        Run("::agentObjects <- {}; function GetById(id) { return id in ::agentObjects ? ::agentObjects[id] : null; }");
    }
    // Loads a definition from a script expression. On success the fixture's list takes ownership,
    // so the pointer stays valid while that list holds it and controllers may refer to it; on
    // failure the definition is destroyed here and the caller gets null.
    template <class TDefinition>
    TDefinition* Read(const std::string& table)
    {
        auto definition = std::make_unique<TDefinition>(DefinitionServices());
        if (!definition->Load(Eval(table), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        // The unique_ptr was moved from on the line before, so the pointer has to come from the
        // list. The cast down is valid because the last element was created as a TDefinition.
        return static_cast<TDefinition*>(definitions.back().get());
    }
    static std::string StateNames(const CBlendTreeFSMDefinition& fsm)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < fsm.GetStateCount(); ++i)
            names.push_back(fsm.GetState(i).GetName().GetText());
        return Sorted(names);
    }
    // The owner's script object: a script expression.
    void SetOwnerObject(const std::string& object)
    {
        // The <- operator creates the slot or replaces its value, so one test can call this
        // repeatedly. With "null" the slot exists but holds null, and GetById then gives the same
        // answer as for an unknown id. A controller reads this object at Init, so call it before
        // Make.
        Run(("::agentObjects[" + std::to_string(kOwner) + "] <- " + object + ";").c_str());
    }
    // Read from the skeleton and not from the controller, so a test sees the weight that actually
    // arrived at the blend tree.
    float Weight(const CBlendTreeController& c) const { return c.GetSkeleton()->GetBlendTreeMasterWeight(0); }
};

// Loads each table as one of the two kinds and compares the result by name. State and machine
// indices depend on the order in which the VM walks the table, so no index is written into the
// cases.
TEST_F(ParentFollowingControllerTest, AnimationSetsBuildRootOverOneMachinePerSet)
{
    struct SCase
    {
        const char* what;
        bool attachment;
        const char* table;
        const char* rootStates; // sorted; empty: the load fails
        const char* defaultSet;
        const char* machines; // sorted
    };
    const SCase cases[] = {
        {"attachment: sets, switches and the custom slot", true, kTwoSets,
         "Aim CustomNode0 CustomNode1 Default", "Aim", "Aim Default Default_Default Root"},
        {"wings: the same sets, no switches, no slot", false, kTwoSets, "Aim Default", "Aim",
         "Aim Default Default_Default Root"},
        {"without DefaultAnimationSet the set Default", false,
         "{ AnimationSets = { Fly = { Movement = \"a\" }, Default = { Movement = \"b\" } } }", "Default Fly",
         "Default", "Default Fly Root"},
        {"an unknown default set keeps state 0", false,
         "{ AnimationSets = { Fly = { Movement = \"a\" } }, DefaultAnimationSet = \"Glide\" }", "Fly", "Fly",
         "Fly Root"},
        {"no AnimationSets", true, "{ Sets = {} }", "", "", ""},
        {"AnimationSets not a table", false, "{ AnimationSets = \"Default\" }", "", "", ""},
        {"a set without Movement", true, "{ AnimationSets = { Default = { Special = { x = \"a\" } } } }", "", "",
         ""},
        {"a set that is not a table", false, "{ AnimationSets = { Default = \"a\" } }", "", "", ""},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Both branches need a common type for the conditional operator, hence the cast to the
        // shared base on one side. Only the chosen branch runs, so one definition is loaded per
        // case.
        CParentFollowingBlendTreeControllerDefinition* d =
            test.attachment ? static_cast<CParentFollowingBlendTreeControllerDefinition*>(
                                  Read<CAttachmentBlendTreeControllerDefinition>(test.table))
                            : Read<CWingsBlendTreeControllerDefinition>(test.table);
        if (test.rootStates[0] == '\0')
        {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        // The index is signed and negative when there is no root. It is checked here because the
        // conversion to unsigned on the next line would turn -1 into a huge index.
        ASSERT_GE(d->GetRootIndex(), 0);
        const CBlendTreeFSMDefinition& root = d->GetFSMDefinition(uint32_t(d->GetRootIndex()));
        EXPECT_TRUE(root.IsActiveAtStart());
        EXPECT_EQ(StateNames(root), test.rootStates);
        // For "Glide", which is not among the sets, the case names Fly: it is the only state, so
        // it is state 0 whatever the table order.
        EXPECT_EQ(root.GetDefaultState(), root.FindState(String(test.defaultSet)));
        std::vector<std::string> machines;
        for (uint32_t i = 0; i < d->GetFSMDefinitionCount(); ++i)
            machines.push_back(d->GetFSMDefinition(i).GetName().GetText());
        EXPECT_EQ(Sorted(machines), test.machines);
        // Compares addresses: the attachment uses the root machine itself as its custom slot,
        // which is why CustomNode0 and CustomNode1 appear among its root states. For the wings the
        // pointer must be something other than the root.
        EXPECT_EQ(d->GetCustomSlotFsm() == &root, test.attachment);
        // Every set reaches every other by name on the attachment only.
        const int32_t def = root.FindState(String("Default"));
        const int32_t aim = root.FindState(String("Aim"));
        // FindState gives a negative index for a missing set, so tables without both names, such
        // as the one with Fly and Default, skip the transition checks.
        if (def >= 0 && aim >= 0)
        {
            // The signal carries the name of the wanted set, and the lookup starts from the state
            // being left. In the wings' root the same lookup must find nothing, which is what
            // keeps them in their default set.
            const auto* t = root.FindTransition(uint32_t(def), CBlendTreeSignal(EAnimationEvents::SET_ANIMSET, String("Aim")));
            EXPECT_EQ(t != nullptr, test.attachment);
            if (t != nullptr)
            {
                EXPECT_EQ(t->target, uint32_t(aim));
                EXPECT_FLOAT_EQ(t->blend, 0.25f);
            }
            EXPECT_EQ(root.FindTransition(uint32_t(aim), CBlendTreeSignal(EAnimationEvents::SET_ANIMSET,
                                                                          String("Default"))) != nullptr,
                      test.attachment);
        }
    }
}

// Runs six parent situations for both kinds. Only a live parent agent with a creature controller
// may change the weight; the other five must leave it alone. The parent id is checked separately,
// since it comes from the script object and stays 3 even when the agent is gone.
TEST_F(ParentFollowingControllerTest, MasterWeightFollowsTheParentsCreatureController)
{
    auto* attachment = Read<CAttachmentBlendTreeControllerDefinition>(kTwoSets);
    auto* wings = Read<CWingsBlendTreeControllerDefinition>(kTwoSets);
    ASSERT_NE(attachment, nullptr);
    ASSERT_NE(wings, nullptr);
    // Both parent controllers are built directly on the attachment's definition, because the cases
    // depend only on their type and, for the creature, on the value 0.75.
    CFixedCreatureController creature(kParent, *attachment, *system);
    creature.value = 0.75f;
    CAttachmentBlendTreeController plain(kParent, *attachment, *system);
    CFakeBehaviourAgent parentAgent;

    struct SCase
    {
        const char* what;
        const char* owner;    // the owner's script object
        bool parentAgent;     // the parent agent exists
        int parentController; // 0 none, 1 a creature's, 2 another kind's
        int32_t parentId;     // read at Init
        float weight;         // master weight 0 after Update (starts at 0.125)
    };
    const SCase cases[] = {
        {"a parent creature", "{ qm_Parent = { qm_ID = 3 } }", true, 1, kParent, 0.75f},
        {"no qm_Parent", "{ qm_Name = \"shield\" }", true, 1, -1, 0.125f},
        {"no script object", "null", true, 1, -1, 0.125f},
        {"the parent agent is gone", "{ qm_Parent = { qm_ID = 3 } }", false, 1, kParent, 0.125f},
        {"the parent has no controller", "{ qm_Parent = { qm_ID = 3 } }", true, 0, kParent, 0.125f},
        {"the parent's controller is not a creature's", "{ qm_Parent = { qm_ID = 3 } }", true, 2, kParent, 0.125f},
    };
    for (const SCase& test : cases)
        for (bool isAttachment : {true, false})
        {
            SCOPED_TRACE(std::string(test.what) + (isAttachment ? " (attachment)" : " (wings)"));
            // Has to precede Make: the controller picks up qm_Parent during its Init, and a later
            // change to the script object would come too late for the id checked below.
            SetOwnerObject(test.owner);
            // The fake behaviour's maps live through the whole loop. Without the two erasures,
            // "the parent agent is gone" would still find the agent registered by the case before
            // it.
            behaviour.agents.erase(kParent);
            behaviour.controllers.erase(kParent);
            if (test.parentAgent)
                behaviour.agents[kParent] = &parentAgent;
            if (test.parentController == 1)
                behaviour.controllers[kParent] = &creature;
            else if (test.parentController == 2)
                behaviour.controllers[kParent] = &plain;

            CParentFollowingBlendTreeController& c =
                isAttachment ? static_cast<CParentFollowingBlendTreeController&>(
                                   Make<CAttachmentBlendTreeController>(*attachment, rigPath))
                             : Make<CWingsBlendTreeController>(*wings, rigPath);
            EXPECT_TRUE(c.NeedsUpdate());
            EXPECT_EQ(c.GetMasterWeightCount(), 1u);
            EXPECT_EQ(c.GetParentAgentId(), test.parentId);
            // 0.125 differs from both 0 and 0.75. If it is still there after Update, the weight
            // was left untouched, not reset to zero or copied from the creature.
            c.SetMasterWeight(0, 0.125f);
            c.Update();
            EXPECT_FLOAT_EQ(Weight(c), test.weight);
        }
    // The map holds addresses of creature and plain, which are locals and end with this test,
    // before the fixture does.
    behaviour.controllers.clear();
}

// Gives both kinds the same two sets and the same request. The wings have no transition for the
// signal, so SetAnimationSet reports false and they remain in Default, while the attachment
// reports true and ends in Aim.
TEST_F(ParentFollowingControllerTest, OnlyTheAttachmentSwitchesSetsByName)
{
    // DefaultAnimationSet is left out so that both kinds start in Default and a switch to Aim is a
    // visible change.
    const std::string table = "{ AnimationSets = { Default = { Movement = \"a\" }, Aim = { Movement = \"b\" } } }";
    CParentFollowingBlendTreeController& attachment =
        Make<CAttachmentBlendTreeController>(*Read<CAttachmentBlendTreeControllerDefinition>(table), rigPath);
    CParentFollowingBlendTreeController& wings =
        Make<CWingsBlendTreeController>(*Read<CWingsBlendTreeControllerDefinition>(table), rigPath);
    for (CParentFollowingBlendTreeController* c : {&attachment, &wings})
    {
        const bool isAttachment = c == &attachment;
        SCOPED_TRACE(isAttachment ? "attachment" : "wings");
        ASSERT_NE(c->GetRootFSM(), nullptr);
        const CBlendTreeFSMDefinition& root = c->GetRootFSM()->GetDefinition();
        EXPECT_EQ(c->GetRootFSM()->GetCurrentState(), root.FindState(String("Default")));
        EXPECT_EQ(c->SetAnimationSet(String("Aim")), isAttachment);
        c->Update();
        EXPECT_EQ(c->GetRootFSM()->GetCurrentState(),
                  root.FindState(String(isAttachment ? "Aim" : "Default")));
    }
}

// Checks the byte layout of the saved id, then a round trip, then input too short to hold a block.
TEST_F(ParentFollowingControllerTest, TheAttachmentSavesItsParentAheadOfTheBaseState)
{
    auto* d = Read<CAttachmentBlendTreeControllerDefinition>(kTwoSets);
    ASSERT_NE(d, nullptr);
    SetOwnerObject("{ qm_Parent = { qm_ID = 42 } }");
    CAttachmentBlendTreeController& saved = Make<CAttachmentBlendTreeController>(*d, rigPath);
    ASSERT_EQ(saved.GetParentAgentId(), 42);
    BinarySerialization::CMemoryWriter writer;
    saved.SaveState(writer);
    // The first 12 bytes are the attachment's own block: 4 bytes of marker, 4 of size and 4 of id.
    // The length is asserted before the copies below read up to offset 12.
    ASSERT_GE(writer.GetLength(), 12u);
    uint32_t size = 0, parent = 0;
    std::memcpy(&size, writer.GetData() + 4, 4);
    std::memcpy(&parent, writer.GetData() + 8, 4);
    // The size field counts its own header, so 8 + 4 gives 12 for a block with a single id.
    EXPECT_EQ(size, 12u) << "header and the id";
    EXPECT_EQ(parent, 42u);

    // With no script object the new controller starts at -1, so the 42 found after LoadState can
    // only have come from the saved bytes.
    SetOwnerObject("null");
    CAttachmentBlendTreeController& loaded = Make<CAttachmentBlendTreeController>(*d, rigPath);
    ASSERT_EQ(loaded.GetParentAgentId(), -1);
    BinarySerialization::CMemoryReader reader(writer.GetData(), writer.GetLength());
    loaded.LoadState(reader);
    EXPECT_EQ(loaded.GetParentAgentId(), 42);

    // Bytes that hold no block leave the id as it is.
    CAttachmentBlendTreeController& untouched = Make<CAttachmentBlendTreeController>(*d, rigPath);
    // Six bytes are fewer than the 8 of a block header, so the reader cannot even get a size from
    // them.
    const uint8_t junk[6] = {1, 2, 3, 4, 5, 6};
    BinarySerialization::CMemoryReader short_(junk, sizeof junk);
    untouched.LoadState(short_);
    EXPECT_EQ(untouched.GetParentAgentId(), -1);
}

TEST_F(ParentFollowingControllerTest, TheFactoryBuildsBothKindsWithoutAParent)
{
    CBlendTreeFactory factory(*system);
    // 1024 must give an attachment and 128 a follower that is not one. No owner object is set in
    // this test, so both start with the parent id -1.
    for (int32_t code : {1024, 128})
    {
        SCOPED_TRACE(code);
        const CScriptObject table = Eval("{ Class = " + std::to_string(code) +
                                         ", AnimationSets = { Default = { Movement = \"a\" } } }");
        auto controller = factory.CreateController(kOwner, NewSkeleton(rigPath), table);
        ASSERT_NE(controller, nullptr);
        auto* follower = dynamic_cast<CParentFollowingBlendTreeController*>(controller.get());
        ASSERT_NE(follower, nullptr);
        EXPECT_EQ(follower->GetParentAgentId(), -1);
        EXPECT_EQ(dynamic_cast<CAttachmentBlendTreeController*>(follower) != nullptr, code == 1024);
        controller.reset();
        // Without AnimationSets the definition fails to load, and the factory passes that on as
        // null instead of a controller without a root.
        EXPECT_EQ(factory.CreateController(kOwner, NewSkeleton(rigPath),
                                           Eval("{ Class = " + std::to_string(code) + " }")),
                  nullptr);
    }
}
