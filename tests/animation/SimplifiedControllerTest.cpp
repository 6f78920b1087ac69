// The simplified kind: levels and their machines read from script tables
// (single and array overrides, nested overrides giving two "Level2"
// machines, levels without "Animations"), the play-by-name transitions
// between every pair of states, the script's own transitions and blends,
// "DefaultState", the custom slot on "Base" only; controllers switching
// and restarting by name, and the factory building the kind.

#include "BlendTreeReadersFixture.h"
#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/SimplifiedBlendTreeController.h"
#include "animation/nodes/AnimNode.h"

#include <algorithm>

namespace
{
// The shape of a level tree: "S" a select node, "O(base,over)" an
// override node.
std::string Shape(const CAnimNodeDefinition* node)
{
    // The base input is printed before the override input, so nesting can be read from the text:
    // "O(O(S,S),S)" is level 2 laid over the result of level 1 over "Base".
    if (const auto* over = dynamic_cast<const CAnimNodeOverrideDefinition*>(node))
        return "O(" + Shape(over->GetBaseInput()) + "," + Shape(over->GetOverrideInput()) + ")";
    if (dynamic_cast<const CAnimNodeSelectDefinition*>(node) != nullptr)
        return "S";
    // A dynamic_cast of null gives null, so a missing node passes both checks and ends here.
    // "null" and "?" match no expected shape, so a broken tree fails with readable text.
    return node == nullptr ? "null" : "?";
}
} // namespace

class SimplifiedControllerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        // These are the four clip names the script tables below refer to. They are stored after
        // the base set-up has run.
        for (const char* name : {"a", "b", "c", "d"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
    }
    // The definition read from table, or null when Load fails.
    CSimplifiedBlendTreeControllerDefinition* Read(const std::string& table)
    {
        // The local pointer owns the definition while it loads, so a failed load destroys it on
        // return. A loaded one moves into definitions, which keeps the returned raw pointer valid
        // for the rest of the test.
        auto definition = std::make_unique<CSimplifiedBlendTreeControllerDefinition>(DefinitionServices());
        if (!definition->Load(Eval(table), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        return static_cast<CSimplifiedBlendTreeControllerDefinition*>(definitions.back().get());
    }
    // Joins the names in index order and keeps duplicates, so a comparison checks the count, the
    // names and the sorted order of the machines together.
    static std::string MachineNames(const CBlendTreeControllerDefinition& d)
    {
        std::string names;
        for (uint32_t i = 0; i < d.GetFSMDefinitionCount(); ++i)
            names += (i > 0 ? " " : "") + std::string(d.GetFSMDefinition(i).GetName().GetText());
        return names;
    }
};

TEST_F(SimplifiedControllerTest, LevelsGiveOneTopLevelMachineEachLaidOverTheirParent)
{
    struct SCase
    {
        const char* what;
        const char* table;
        const char* machines; // sorted; empty: the load fails
        const char* shape;
    };
    // A level's number is its parent's number plus its place in the array, counted from 1. The
    // nested override is 1 + 1 and the second array entry is 0 + 2, hence two "Level2" machines. A
    // skipped entry still uses up its number, so the level after it is "Level2" although no
    // "Level1" exists. In shapes, a nested level is laid over its own parent first: O(S,S) becomes
    // the override input of the outer node.
    const SCase cases[] = {
        {"one level", "{ Animations = { open = \"a\", close = \"b\" } }", "Base", "S"},
        {"a single override", "{ Animations = { open = \"a\" }, Override = { Animations = { wave = \"c\" } } }",
         "Base Level1", "O(S,S)"},
        {"an array of two",
         "{ Animations = { open = \"a\" }, Override = [{ Animations = { x = \"c\" } }, { Animations = { y = \"d\" } }] }",
         "Base Level1 Level2", "O(O(S,S),S)"},
        {"a nested override numbered from its own level",
         "{ Animations = { open = \"a\" }, Override = [{ Animations = { x = \"c\" }, Override = { Animations = { z = "
         "\"b\" } } }, { Animations = { y = \"d\" } }] }",
         "Base Level1 Level2 Level2", "O(O(S,O(S,S)),S)"},
        {"a nested level without Animations is skipped",
         "{ Animations = { open = \"a\" }, Override = [{ Nothing = 1 }, { Animations = { y = \"d\" } }] }",
         "Base Level2", "O(S,S)"},
        {"level 0 without Animations fails", "{ Override = { Animations = { y = \"d\" } } }", "", ""},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        const CSimplifiedBlendTreeControllerDefinition* d = Read(test.table);
        // A case with no machine names expects a null definition and must leave the loop here,
        // before the checks below dereference it.
        if (test.machines[0] == '\0')
        {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(MachineNames(*d), test.machines);
        EXPECT_EQ(Shape(d->GetRoot()), test.shape);
        for (uint32_t i = 0; i < d->GetFSMDefinitionCount(); ++i)
            EXPECT_TRUE(d->GetFSMDefinition(i).IsActiveAtStart()) << i;
        // The custom slot sits on "Base" only.
        ASSERT_GE(d->GetMainFsmIndex(), 0);
        EXPECT_EQ(d->GetCustomSlotFsm(), &d->GetFSMDefinition(uint32_t(d->GetMainFsmIndex())));
        EXPECT_GE(d->GetCustomSlotState(0), 0);
        // FindState answers -1 for an unknown name. A machine passes by being the main one or by
        // lacking "CustomNode0", so a slot added to an override level fails here with its index.
        for (uint32_t i = 0; i < d->GetFSMDefinitionCount(); ++i)
            EXPECT_TRUE(int32_t(i) == d->GetMainFsmIndex() ||
                        d->GetFSMDefinition(i).FindState(String("CustomNode0")) == -1)
                << i;
    }
}

TEST_F(SimplifiedControllerTest, EveryStatePlaysEveryStateByNameAndRestartsItself)
{
    // Two blend times are in play: the table's 0.4 for the generated transitions and 0.7 for the
    // one "shut" declares itself. That one has the same signal as the generated "shut" to "open",
    // so the lookup below also shows which of the two wins.
    const CSimplifiedBlendTreeControllerDefinition* d =
        Read("{ Animations = { open = \"a\", close = \"b\", shut = { Animation = \"c\", Transitions = [{ Event = 1, "
             "EventData = \"open\", Target = \"open\", Blend = 0.7 }] } }, DefaultState = \"close\", Blend = 0.4 }");
    ASSERT_NE(d, nullptr);
    const CBlendTreeFSMDefinition& base = d->GetFSMDefinition(uint32_t(d->GetMainFsmIndex()));
    EXPECT_EQ(base.GetDefaultState(), base.FindState(String("close")));
    const uint32_t named = 3; // the custom slot's states come after and get none
    // The 3 x 3 pairs include each state with itself, where a restart is expected instead of a
    // switch.
    for (uint32_t i = 0; i < named; ++i)
        for (uint32_t j = 0; j < named; ++j)
        {
            const String target = base.GetState(j).GetName();
            SCOPED_TRACE(std::string(base.GetState(i).GetName().GetText()) + " -> " + target.GetText());
            const CBlendTreeFSMState::Transition* t =
                base.FindTransition(i, CBlendTreeSignal(EAnimationEvents::PLAY, target));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->target, j);
            // Of the nine pairs, just "shut" to "open" takes the script's 0.7. The way back,
            // "open" to "shut", is generated and keeps 0.4.
            const bool scripted = base.GetState(i).GetName() == String("shut") && target == String("open");
            EXPECT_FLOAT_EQ(t->blend, scripted ? 0.7f : 0.4f);
            // The restart signal must be present exactly on the diagonal. On another pair it would
            // mark a real switch as a restart, and without it on the diagonal playing the current
            // state would not be told apart.
            EXPECT_EQ(t->signal == CBlendTreeFSMState::StateRestartSignal::Get(), i == j);
        }
    EXPECT_EQ(base.FindTransition(uint32_t(d->GetCustomSlotState(0)),
                                  CBlendTreeSignal(EAnimationEvents::PLAY, String("open"))),
              nullptr);

    const CSimplifiedBlendTreeControllerDefinition* plain = Read("{ Animations = { open = \"a\", close = \"b\" } }");
    ASSERT_NE(plain, nullptr);
    // Without an "Override" there is a single machine, so index 0 is "Base" and its states 0 and 1
    // are the two animations. With no "Blend" in the table, the default blend time applies.
    const CBlendTreeFSMDefinition& fsm = plain->GetFSMDefinition(0);
    EXPECT_FLOAT_EQ(fsm.FindTransition(0, CBlendTreeSignal(EAnimationEvents::PLAY, fsm.GetState(1).GetName()))->blend,
                    CSimplifiedBlendTreeControllerDefinition::kDefaultBlend);
}

TEST_F(SimplifiedControllerTest, ControllersSwitchByNameInEveryLevelAndRestartTheCurrentState)
{
    // "close" is made the default so that playing "open" later is a real change of state. The
    // names of the two levels do not overlap, so a name tells which machine has to answer.
    CSimplifiedBlendTreeControllerDefinition* d =
        Read("{ Animations = { open = \"a\", close = \"b\" }, DefaultState = \"close\", "
             "Override = { Animations = { wave = \"c\", rest = \"d\" } } }");
    ASSERT_NE(d, nullptr);
    auto& c = Make<CSimplifiedBlendTreeController>(*d, rigPath);
    ASSERT_NE(c.GetMainFsm(), nullptr);
    EXPECT_EQ(c.GetMainFsm(), &c.GetFSM(uint32_t(d->GetMainFsmIndex())));
    EXPECT_FALSE(c.NeedsUpdate());
    EXPECT_EQ(c.GetActiveFSMs().size(), 2u) << "every level runs from the start";

    const CBlendTreeFSMDefinition& base = c.GetMainFsm()->GetDefinition();
    EXPECT_EQ(c.GetMainFsm()->GetCurrentState(), base.FindState(String("close")));
    EXPECT_TRUE(c.PlayAnimation(String("open")));
    EXPECT_EQ(c.GetMainFsm()->GetCurrentState(), base.FindState(String("open")));

    // The node is kept across the second play, so the time check further down looks at the same
    // node and not at a replacement.
    CAnimNode* open = c.GetMainFsm()->GetCurrentNode();
    ASSERT_NE(open, nullptr);
    // The time is moved off zero first, and the assertion after it confirms the move. Otherwise
    // the later check for 0 would pass without a restart.
    open->SetLocalTime(0.3f);
    ASSERT_GT(open->GetLocalTime(), 0.0f);
    EXPECT_TRUE(c.PlayAnimation(String("open")));
    EXPECT_EQ(c.GetMainFsm()->GetCurrentState(), base.FindState(String("open")));
    EXPECT_FLOAT_EQ(open->GetLocalTime(), 0.0f) << "playing the current state restarts it";

    const uint32_t level1 = uint32_t(c.FindFSMIndex(String("Level1")));
    // "rest" exists in "Level1" alone, so a true result means the call looked beyond the main
    // machine. "nothing" exists in neither level and gives false.
    EXPECT_TRUE(c.PlayAnimation(String("rest")));
    EXPECT_EQ(c.GetFSM(level1).GetCurrentState(), c.GetFSM(level1).GetDefinition().FindState(String("rest")));
    EXPECT_FALSE(c.PlayAnimation(String("nothing")));
}

TEST_F(SimplifiedControllerTest, TheFactoryBuildsTheKindFromItsClass)
{
    CBlendTreeFactory factory(*system);
    const CScriptObject table = Eval("{ Class = 16, Animations = { open = \"a\", close = \"b\" } }");
    auto controller = factory.CreateController(kOwner, NewSkeleton(rigPath), table);
    ASSERT_NE(controller, nullptr);
    auto* simplified = dynamic_cast<CSimplifiedBlendTreeController*>(controller.get());
    ASSERT_NE(simplified, nullptr);
    EXPECT_NE(simplified->GetMainFsm(), nullptr);
    EXPECT_TRUE(controller->PlayAnimation(String("open")));
    controller.reset();
    // The same class without "Animations" has no level 0 to build, so the factory returns null and
    // not a controller without machines.
    EXPECT_EQ(factory.CreateController(kOwner, NewSkeleton(rigPath), Eval("{ Class = 16 }")), nullptr);
}
