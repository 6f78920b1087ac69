// The weapon kind: levels and modes with their machine names and level
// counters (a mode's overrides advancing its level's counter, levels
// nested in a nested level counting on from its copy), "DefaultState",
// modes entered through the nested-machine handler, the mode's starting
// state replaying itself on PLAY, the private values present before any
// state is read, no play-by-name transitions and no custom slot.

#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/WeaponBlendTreeController.h"

// Loads weapon controller definitions from small script tables and checks the state machines that
// come out: their names, their order, which are active at start, and the transitions inside them.
// The fixture registers four clips, Read turns a table into a definition it keeps alive, and
// MachineNames and Machine let the tests look into that definition. One test goes on to run a
// controller on a loaded definition, and the last one goes through the factory instead of Read.
class WeaponControllerTest : public ControllerKindsTest
{
public:
    // The tables in these tests name their clips with these four letters, so a new table that uses
    // another name needs its clip put here first.
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
    }
    // Returns null when the load is refused, which some cases expect, so callers check before
    // dereferencing. On success the fixture's list owns the definition and the pointer is only
    // borrowed. The downcast holds because the last element is the one just pushed.
    CWeaponBlendTreeControllerDefinition* Read(const std::string& table)
    {
        auto definition = std::make_unique<CWeaponBlendTreeControllerDefinition>(DefinitionServices());
        if (!definition->Load(Eval(table), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        return static_cast<CWeaponBlendTreeControllerDefinition*>(definitions.back().get());
    }
    // Joins the names in definition order without sorting, so a comparison with its result also
    // pins the order. A machine not active at start gets a star, as in "Auto* Base".
    static std::string MachineNames(const CBlendTreeControllerDefinition& d)
    {
        std::string names;
        for (uint32_t i = 0; i < d.GetFSMDefinitionCount(); ++i)
            names += (i > 0 ? " " : "") + std::string(d.GetFSMDefinition(i).GetName().GetText()) +
                     (d.GetFSMDefinition(i).IsActiveAtStart() ? "" : "*");
        return names;
    }
    // The name must be one the definition has: the search result is cast to an index without a
    // check.
    static const CBlendTreeFSMDefinition& Machine(const CBlendTreeControllerDefinition& d, const char* name)
    {
        return d.GetFSMDefinition(uint32_t(d.FindFSMDefinition(String(name))));
    }
};

TEST_F(WeaponControllerTest, LevelsAndModesNameTheirMachinesByTheirCounters)
{
    struct SCase
    {
        const char* what;
        const char* table;
        const char* machines; // sorted, "*" nested (not active at start); empty: the load fails
    };
    // In the second case the mode's override takes Level1, so the table's own override becomes
    // Level2. In the third, the first override is Level1 and the one nested in it Level2, but that
    // count ran on a copy, so the second override is Level2 too and the name appears twice.
    const SCase cases[] = {
        {"two modes, one with an override",
         "{ Modes = { Single = { Animations = { fire = \"a\" } }, Auto = { Animations = { burst = \"b\" }, "
         "Override = { Animations = { kick = \"c\" } } } } }",
         "Auto* Base Level1 Single*"},
        {"a mode's override advances the level's counter",
         "{ Modes = { Auto = { Animations = { burst = \"b\" }, Override = { Animations = { kick = \"c\" } } } }, "
         "Override = { Animations = { idle = \"d\" } } }",
         "Auto* Base Level1 Level2"},
        {"a level nested in a nested level counts on from its copy",
         "{ Animations = { idle = \"a\" }, Override = [{ Animations = { x = \"b\" }, Override = { Animations = { y = "
         "\"c\" } } }, { Animations = { z = \"d\" } }] }",
         "Base Level1 Level2 Level2"},
        {"neither Animations nor Modes", "{ Override = { Animations = { z = \"d\" } } }", ""},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        const CWeaponBlendTreeControllerDefinition* d = Read(test.table);
        // An empty list stands for a refused load, and the loop must move on before anything
        // dereferences the null definition.
        if (test.machines[0] == '\0')
        {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(MachineNames(*d), test.machines);
        EXPECT_EQ(d->GetCustomSlotFsm(), nullptr) << "no custom slot";
    }
}

TEST_F(WeaponControllerTest, ModesAreNestedStatesAndTheirStartingStateReplaysItself)
{
    CWeaponBlendTreeControllerDefinition* d =
        Read("{ Modes = { Single = { Animations = { fire = { Animation = \"a\" }, reload = { Animation = \"b\" } } } }, "
             "Animations = { holster = \"c\", draw = \"d\" }, DefaultState = \"draw\" }");
    ASSERT_NE(d, nullptr);
    // The private values exist whatever the table read.
    ASSERT_GE(d->GetPrivateValues().size(), 2u);
    // The lookup gives the position in the list, so these two lines fix the order that the value
    // checks below index by.
    EXPECT_EQ(d->FindPrivateValue(String("FireReload")), 0);
    EXPECT_EQ(d->FindPrivateValue(String("ClipReload")), 1);
    EXPECT_EQ(d->GetPrivateValues()[0].value, 1024.0f);
    EXPECT_EQ(d->GetPrivateValues()[1].value, 1024.0f);

    const CBlendTreeFSMDefinition& base = Machine(*d, "Base");
    const int32_t single = base.FindState(String("Single"));
    ASSERT_EQ(single, 0) << "modes come first";
    // Handlers are compared by address, so the state must hold the very object that Get returns.
    EXPECT_EQ(base.GetState(uint32_t(single)).GetHandler(), CBlendTreeFSMState::NestedFsmStateHandler::Get());
    EXPECT_EQ(base.GetDefaultState(), base.FindState(String("draw")));
    // No play-by-name transitions.
    const int32_t holster = base.FindState(String("holster"));
    EXPECT_EQ(base.FindTransition(uint32_t(holster), CBlendTreeSignal(EAnimationEvents::PLAY, String("draw"))),
              nullptr);

    const CBlendTreeFSMDefinition& mode = Machine(*d, "Single");
    const int32_t start = mode.GetStartingState();
    // Rules out an invalid starting state before the signed index is cast to unsigned below.
    ASSERT_TRUE(mode.IsState(start));
    const String startName = mode.GetState(uint32_t(start)).GetName();
    const CBlendTreeFSMState::Transition* replay =
        mode.FindTransition(uint32_t(start), CBlendTreeSignal(EAnimationEvents::PLAY, startName));
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->target, uint32_t(start));
    EXPECT_EQ(replay->blend, 0.0f);
    EXPECT_EQ(replay->signal, CBlendTreeFSMState::RunAnimationSignal::Get());
    // The replay belongs to the starting state alone: no other state of the mode answers PLAY with
    // its own name.
    for (uint32_t s = 0; s < mode.GetStateCount(); ++s)
        if (int32_t(s) != start)
        {
            EXPECT_EQ(mode.FindTransition(s, CBlendTreeSignal(EAnimationEvents::PLAY, mode.GetState(s).GetName())),
                      nullptr);
        }

    // A controller runs the mode's machine while Base is in the mode.
    auto& c = Make<CWeaponBlendTreeController>(*d, rigPath);
    ASSERT_NE(c.GetMainFsm(), nullptr);
    // Compares addresses: the running machine refers to the definition inside d, so d has to
    // outlive the controller.
    EXPECT_EQ(&c.GetMainFsm()->GetDefinition(), &base);
    EXPECT_EQ(c.GetMainFsm()->GetCurrentState(), base.FindState(String("draw")));
    // "holster" is a real state of Base, so the refusal comes from the lack of a transition and
    // not from an unknown name.
    EXPECT_FALSE(c.PlayAnimation(String("holster"))) << "no play-by-name transitions";
}

TEST_F(WeaponControllerTest, TheFactoryBuildsTheKind)
{
    CBlendTreeFactory factory(*system);
    auto controller = factory.CreateController(kOwner, NewSkeleton(rigPath),
                                               Eval("{ Class = 528, Animations = { idle = \"a\" } }"));
    ASSERT_NE(controller, nullptr);
    // The factory returns a general controller pointer, so the cast is what shows that class 528
    // selected the weapon kind.
    EXPECT_NE(dynamic_cast<CWeaponBlendTreeController*>(controller.get()), nullptr);
    // With neither Animations nor Modes the definition is refused, and the factory passes that on
    // as a null controller.
    EXPECT_EQ(factory.CreateController(kOwner, NewSkeleton(rigPath), Eval("{ Class = 528 }")), nullptr);
}
