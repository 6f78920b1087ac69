// The definition readers on small scripts: states and their options,
// random selects and master-weight blends, transitions, signal chains,
// events, locomotion and directional sets.
#include "BlendTreeReadersFixture.h"
#include "DescriptionMatch.h"

#include <gtest/gtest.h>

namespace
{
// One script with the marks its machine must satisfy. The what text is shown by SCOPED_TRACE when
// a mark fails, so it should state the rule being tested.
struct SReadCase
{
    const char* what;
    const char* states;
    // Searched in the machine's description ("!" in front: must be absent).
    std::vector<std::string> marks;
};

// Named indices: the root select 0, then s 1, t 2, u 3 (each state takes
// one whether built or not), then transition states.
const SReadCase kStateCases[] = {
    {"a plain string is a one-shot that resets on entry", "{ s = \"a\" }",
     {"[0]s=anim(a loop=0 speed=1 init=0 once=1 ft=0 #1) h=OneShot;"}},
    {"Loop alone: a 0.3 s duration timer and a LOOP_RENEW self-transition without blend",
     "{ s = { Animation = \"a\" Loop = true } }",
     {"anim(a loop=1 speed=1 init=1 once=0 ft=0 #1) h=Duration(0.3);", "0:5/1->0@0{ReInit}"}},
    {"LoopForever: no timer", "{ s = { Animation = \"a\" Loop = true LoopForever = true } }",
     {"h=-;", "!0:5/"}},
    {"LoopDuration", "{ s = { Animation = \"a\" Loop = true LoopDuration = 1.5 } }", {"h=Duration(1.5);"}},
    {"LoopResetsAnimation: the shared one-shot handler goes first",
     "{ s = { Animation = \"a\" Loop = true LoopResetsAnimation = true } }",
     {"init=0 once=0 ft=0 #1) h=OneShot+Duration(0.3);"}},
    {"handlers in reading order",
     "{ s = { Animation = \"a\" Loop = true DisableIK = true SignalOnInit = \"i\" SignalOnExit = \"o\" "
     "SynchronizeWithAttachment = { Name = \"gun\" Animation = \"fire\" } } }",
     {"h=Duration(0.3)+Attach+DisableIK+SignalState;"}},
    {"Type 1: a random select whose leaves share the state's index",
     "{ s = { Animation = { Type = 1 Animations = [\"a\", \"b\"] } } }",
     {"[0]s=select#1[anim(a loop=0 speed=1 init=0 once=1 ft=0 #1),anim(b loop=0 speed=1 init=0 once=1 ft=0 #1)] "
      "h=Random;"}},
    {"Type 1 below the top level is not built",
     "{ s = { Animation = { Type = 2 MasterWeight = 1 Animations = [{ Animation = { Type = 1 Animations = [\"a\"] } }, "
     "\"b\"] } } }",
     {"[0]s=blend#1[anim(b loop=0 speed=1 init=0 once=1 ft=0 #1)@m1]"}},
    {"Type 2: remaps of three and four values, plain children on the master weight; reset handler",
     "{ s = { Animation = { Type = 2 MasterWeight = 3 Animations = [{ Animation = \"a\" Remapped = [0, 5, 10] }, "
     "{ Animation = \"b\" Remapped = [1, 2, 3, 4] }, \"c\", { Animation = \"d\" }] } } }",
     {"#1)@p3(0,5,10),anim(b", "#1)@q3(1,2,3,4),anim(c", "#1)@m3,anim(d", "#1)@m3] h=OneShot+BlendNodeReset;"}},
    {"Type 2 on a looping state without reset", "{ s = { Animation = { Type = 2 MasterWeight = 3 Animations = [\"a\"] } "
     "Loop = true LoopForever = true } }",
     {"h=BlendNode;"}},
    {"Type 2 without MasterWeight, a number, no Animation: nothing built",
     "{ s = { Animation = { Type = 2 Animations = [\"a\"] } }, t = 5, u = { Loop = true } }", {"states=0"}},
    {"another Type: the table's own Animation", "{ s = { Animation = { Type = 7 Animation = \"c\" } } }",
     {"[0]s=anim(c loop=0"}},
    {"a missing file still makes its state", "{ s = \"nothing\" }", {"[0]s=anim(? loop=0"}},
};

// Two numberings meet in these marks. In "1:3/2->0" the 1 and the 0 are places in the machine,
// while the 2 is t's named index, one higher because the root select took 0. For { s = "a", t =
// "b" } this means: s goes to t on event 1 named "t", and t goes back to s on event 2 with the
// same name or on event 3 carrying its own index. The first state gets no such entry for itself,
// hence "!0:1/-1/s->".
const SReadCase kTransitionCases[] = {
    {"default in and out", "{ s = \"a\", t = \"b\" }",
     {"0:1/-1/t->1@0.2{}", "1:2/-1/t->0@0.2{}", "1:3/2->0@0.2{}", "!0:1/-1/s->"}},
    {"TransitionsIn as a table of tables, with their own blends",
     "{ s = \"a\", t = { Animation = \"b\" TransitionsIn = { x = { EventData = \"go\" }, y = { EventData = \"come\" "
     "Blend = 0.9 } } } }",
     {"0:3/-1/go->1@0.2{}", "0:3/-1/come->1@0.9{}", "!0:1/-1/t->1"}},
    {"TransitionsIn as an array, with signals and the state's index",
     "{ s = \"a\", t = { Animation = \"b\" TransitionsIn = [{ Event = 9 EventUseAnimationId = true Signal = \"x\" }] } }",
     {"0:9/2->1@0.2{Script}"}},
    {"a looping state has no finishing way back", "{ s = \"a\", t = { Animation = \"b\" Loop = true LoopForever = true } }",
     {"!1:3/2->0", "1:2/-1/t->0@0.2{}"}},
    {"Blend, then BlendOut for the way out",
     "{ s = \"a\", t = { Animation = \"b\" Blend = 0.4 BlendOut = 0.6 } }", {"0:1/-1/t->1@0.4{}", "1:2/-1/t->0@0.6{}"}},
    {"the first transition of an event wins, also over the default transitions",
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" Target = \"s\" }, { EventData = \"e\" "
     "Target = \"u\" }, { EventData = \"dflt\" Target = \"u\" }] }, u = \"c\" }",
     {"1:3/-1/e->0@0.2{}", "!1:3/-1/e->2", "1:3/-1/dflt->2@0.2{}", "!1:3/-1/dflt->0"}},
    {"an Animation transition is a one-shot transition state without the signals",
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" Animation = \"c\" Signal = \"x\" "
     "Blend = 0.4 }] } }",
     {"[2]T_1_0_c=anim(c loop=0 speed=1 init=0 once=1 ft=0 #3) h=OneShot;", "1:3/-1/e->2@0.4{}", "2:3/3->0@0.4{}"}},
    {"SynchronizeWith a known state", "{ s = \"a\", t = { Animation = \"b\" SynchronizeWith = \"s\" } }",
     {"[1]t=anim(b loop=0 speed=1 init=0 once=1 ft=0 #2) h=OneShot+Sync(0);"}},
    {"SynchronizeWith an unknown state is ignored", "{ s = \"a\", t = { Animation = \"b\" SynchronizeWith = \"q\" } }",
     {"[1]t=anim(b loop=0 speed=1 init=0 once=1 ft=0 #2) h=OneShot;"}},
    {"a Target that names no state is skipped",
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" Target = \"nowhere\" }, "
     "{ EventData = \"f\" Target = \"nowhere\" Animation = \"c\" }] } }",
     {"!/e->", "!/f->", "states=2"}},
    {"a state that was never built gets no transitions",
     "{ s = \"a\", t = { Animation = 5 TransitionsIn = [{ EventData = \"go\" }] Transitions = [{ EventData = \"e\" }] "
     "SynchronizeWith = \"s\" } }",
     {"states=1", "!go->", "!/e->", "!/t->", "!Sync"}},
};

// The chain order comes from the reader, not from the script: the second case writes RunAnimation,
// SnapTo, AnimationSignal and gets AnimEvent, Run, SnapTo. With both freeze and run set, only
// Freeze appears. SnapTo = 1.0 becomes the shared SnapToEnd, while 0.5 keeps its number.
// MultiSignal entries come last, and those with an unknown Type or none add nothing. An empty
// AnimationSignal uses event 3 with the state's index, here 2 for t.
const SReadCase kSignalCases[] = {
    {"every signal in chain order",
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" Signal = \"x\" AnimationSignal = { Event = 4 } "
     "FreezeAnimation = true RunAnimation = true SynchronizeProgress = true SynchronizeProgressInverted = true "
     "SnapTo = 1.0 MultiSignal = [{ Type = \"AnimationSignal\" Event = 9 EventData = \"m\" }, { Type = \"Signal\" "
     "Signal = \"y\" }, { Type = \"Other\" Signal = \"z\" }, { Signal = \"w\" }] }] } }",
     {"1:3/-1/e->0@0.2{Script+AnimEvent(4/-1)+Freeze+Sync(1)+SyncInv(1)+SnapToEnd+AnimEvent(9/-1/m)+Script}"}},
    {"run without freeze, snap to a middle point, an animation signal on the state's index",
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" RunAnimation = true SnapTo = 0.5 "
     "AnimationSignal = {} }] } }",
     {"1:3/-1/e->0@0.2{AnimEvent(3/2)+Run+SnapTo(0.5)}"}},
    {"MultiSignal as a table", "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" "
     "MultiSignal = { one = { Type = \"Signal\" Signal = \"y\" } } }] } }",
     {"1:3/-1/e->0@0.2{Script}"}},
};

// A free function has no fixture of its own, so the test passes itself in. Each case loads a new
// kind, which keeps the indices starting from the root select at 0.
void RunCases(BlendTreeReadersTest& test, const SReadCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(cases[i].what);
        // Every state of every case also receives the default event "dflt". The case about the
        // first transition winning depends on it: t maps "dflt" to u itself, so the default way to
        // state 0 must not show up.
        const std::string machine = test.ReadMachine(cases[i].states, "{}", "[{ EventData = \"dflt\" }]");
        // The marks are independent and EXPECT does not stop the loop, so one run reports each
        // mark that fails, together with the full description.
        for (const std::string& mark : cases[i].marks)
            EXPECT_TRUE(Matches(machine, mark)) << mark << "\n in " << machine;
    }
}
} // namespace

// In the marks "[0]s" is the state's place in the machine and "#1" its named index. The Loop case
// shows both: "0:5/1->0@0{ReInit}" leaves state 0 on event 5 with value 1, the index of s, and
// returns to state 0 with blend 0.
TEST_F(BlendTreeReadersTest, ReadStateBuildsNodesAndHandlersFromOptions)
{
    RunCases(*this, kStateCases, std::size(kStateCases));
}

TEST_F(BlendTreeReadersTest, TransitionsInOutDefaultAndSkipped) { RunCases(*this, kTransitionCases, std::size(kTransitionCases)); }

TEST_F(BlendTreeReadersTest, SignalChainsKeepTheirOrder) { RunCases(*this, kSignalCases, std::size(kSignalCases)); }

// Checks the counts that differ between script and machine. The script has four entries, but u = 5
// builds no state, so s, t, v and the transition state of v make four. IsStartingState moves the
// start to t, which is state 1, and leaves the default at 0.
TEST_F(BlendTreeReadersTest, StartingStateAndNamedIndicesCount)
{
    const std::string machine = ReadMachine("{ s = \"a\", t = { Animation = \"b\" IsStartingState = true }, u = 5, "
                                            "v = { Animation = \"c\" Transitions = [{ Animation = \"d\" }] } }");
    EXPECT_TRUE(Matches(machine, "states=4 start=1 default=0")) << machine;
    // The root select, four states (u's index taken though not built) and
    // one transition state.
    EXPECT_EQ(definitionRead->GetNamedCount(), 6u);
    // The 2 in the name is v's place in the machine, not its place in the script, because u was
    // not built. The index 5 follows the root 0, s 1, t 2, u 3 and v 4.
    EXPECT_TRUE(Matches(machine, "[3]T_2_0_d=anim(d loop=0 speed=1 init=0 once=1 ft=0 #5)")) << machine;
    // None of these states loops, so no duration timer asked for a private value.
    EXPECT_EQ(definitionRead->GetPrivateValues().size(), 0u);
    // Replaces definitionRead, so the count below belongs to this new kind alone. Both states loop
    // without LoopForever, so each has a timer.
    ReadMachine("{ s = { Animation = \"a\" Loop = true }, t = { Animation = \"b\" Loop = true } }");
    EXPECT_EQ(definitionRead->GetPrivateValues().size(), 2u) << "one deadline per timed state";
}

// The machine's description does not print hashes, so this test calls ReadState directly and looks
// at the children.
TEST_F(BlendTreeReadersTest, RandomSelectChildrenCarryTheirPositionInTheHashWord)
{
    CTestKind& kind = Loaded(NewKind());
    auto* select = new CAnimNodeSelectDefinition();
    kind.SetRoot(select);
    CBlendTreeFSMDefinition* machine = kind.NewFSMDefinition(String("Root"), *select, 0, true);
    // The asserts here and below stop the test early, because the later lines use state 0, the
    // cast select and its three children.
    ASSERT_EQ(kind.ReadState(String("s"), Eval("{ Animation = { Type = 1 Animations = [\"a\", 5, \"b\", \"c\"] } }"),
                             *machine),
              0);
    const auto* random = dynamic_cast<const CAnimNodeSelectDefinition*>(machine->GetStateNode(0));
    ASSERT_NE(random, nullptr);
    ASSERT_EQ(random->GetChildCount(), 3u);
    // Positions in the script's array: 0, 2 and 3 (5 builds nothing).
    const uint32_t positions[] = {0, 2, 3};
    // The bit comes from the position in the script's array, not from the child number. "b" is
    // child 1 but stands at position 2, so its hash mixes in 1u << 2 = 4; counting only built
    // children would give 2 and fail.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(random->GetChild(i)->GetHash(), MixIntoHashWord(AnimNodeHash::ANIMATION_SEED, 1u << positions[i]));
}

TEST_F(BlendTreeReadersTest, ReadAnimationEventKeys)
{
    struct SCase
    {
        const char* table;
        // Stands for the named index of a state. It should appear in the key only where the rules
        // below let it in.
        int32_t animId;
        const char* event;
    };
    // Without Event and EventData the key is event 3 with the animation id. An Event alone gives
    // the value -1, and EventUseAnimationId puts the id back. EventData always leads to -1, even
    // with EventUseAnimationId, as "9/-1/x" shows, and uses event 3 when no Event is given. A
    // value that is not a table, such as 5, reads like an empty one.
    const SCase cases[] = {
        {"{}", 5, "3/5"},
        {"{ Event = 1 }", 5, "1/-1"},
        {"{ Event = 1 EventUseAnimationId = true }", 5, "1/5"},
        {"{ EventData = \"x\" }", 5, "3/-1/x"},
        {"{ Event = 9 EventData = \"x\" EventUseAnimationId = true }", 5, "9/-1/x"},
        {"5", 4, "3/4"},
    };
    CTestKind& kind = Loaded(NewKind());
    for (const SCase& c : cases)
        EXPECT_EQ(DescribeEvent(kind.ReadAnimationEvent(Eval(c.table), c.animId)), c.event) << c.table;
}

// The expected flags add up from parts: 1 when entries are blended by speed and 8 when a sprint
// entry is present. Sprint alone gives 8, idle with walk 1, and walk with sprint 1 + 8 = 9. A
// single entry gives a plain animation without a blend around it.
TEST_F(BlendTreeReadersTest, LocomotionSetsByEntryCount)
{
    struct SCase
    {
        const char* value;
        const char* definition;
        const char* expected;
    };
    // The part all leaves share after the file name. The index is -1 because these nodes are read
    // outside any state and take no named index.
    const std::string leaf = " loop=1 speed=1 init=1 once=1 ft=0 #-1)";
    auto anim = [&](const char* file, const char* weight) { return std::string("anim(") + file + leaf + weight; };
    // Neighbouring ranges interlock: idle ends at 10, where walk peaks, and walk starts at 0,
    // where idle peaks.
    const std::string two = "flags=1 blend#-1[" + anim("idle", "@p8(-10,0,10)") + "," + anim("walk", "@p8(0,10,15)") + "]";
    // With four entries the peaks are 5 apart, at 0, 5, 10 and 15, and each range reaches from the
    // peak before to the peak after.
    const std::string four = "flags=9 blend#-1[" + anim("idle", "@p8(-5,0,5)") + "," + anim("walk", "@p8(0,5,10)") + "," +
                             anim("run", "@p8(5,10,15)") + "," + anim("sprint", "@p8(10,15,20)") + "]";
    const std::string walkRun = "flags=1 blend#-1[" + anim("walk", "@p8(-10,0,10)") + "," + anim("run", "@p8(0,10,15)") + "]";
    // Walk with sprint spreads the two peaks 15 apart, unlike the 10 used for walk with run, so
    // the points depend on which entries are present and not only on how many.
    const std::string walkSprint =
        "flags=9 blend#-1[" + anim("walk", "@p8(-15,0,15)") + "," + anim("sprint", "@p8(0,15,30)") + "]";
    const std::string idleRun = "flags=1 blend#-1[" + anim("idle", "@p8(-10,0,10)") + "," + anim("run", "@p8(0,10,15)") + "]";
    // A third entry between idle and run moves idle's end from 10 to 5, while run keeps its peak
    // at 10.
    const std::string idleWalkRun = "flags=1 blend#-1[" + anim("idle", "@p8(-5,0,5)") + "," + anim("walk", "@p8(0,5,10)") +
                                    "," + anim("run", "@p8(5,10,15)") + "]";
    // Named strings keep the text alive: the cases below hold bare pointers from c_str(), which
    // would dangle if taken from temporaries. The order must match the cases, since each picks its
    // text by number.
    const std::string strings[] = {
        "flags=0 " + anim("walk", ""),
        "flags=0 null",
        "flags=8 " + anim("sprint", ""),
        two,
        idleWalkRun,
        four,
        walkRun,
        walkSprint,
        idleRun,
        "flags=0 anim(walk loop=1 speed=2 init=2 once=1 ft=0 #-1)",
        "flags=0 " + anim("a", ""),
        "flags=0 anim(f\\animations\\a" + leaf,
    };
    // The plain name and the one with "_f" fill the same entry, and the plain one wins when both
    // are given, so walk = "a" beats walk_f = "b". SpeedMultiplier = 2 changes both speed and
    // init. With Path = "f/" the name "a" resolves to the clip under "f/animations/", printed with
    // backslashes.
    const SCase cases[] = {
        {"\"walk\"", "{}", strings[0].c_str()},
        {"{}", "{}", strings[1].c_str()},
        {"{ sprint = \"sprint\" }", "{}", strings[2].c_str()},
        {"{ idle = \"idle\" walk = \"walk\" }", "{}", strings[3].c_str()},
        {"{ idle = \"idle\" walk_f = \"walk\" run = \"run\" }", "{}", strings[4].c_str()},
        {"{ idle = \"idle\" walk = \"walk\" run_f = \"run\" sprint_f = \"sprint\" }", "{}", strings[5].c_str()},
        {"{ walk = \"walk\" run = \"run\" }", "{}", strings[6].c_str()},
        {"{ walk = \"walk\" sprint = \"sprint\" }", "{}", strings[7].c_str()},
        {"{ idle = \"idle\" run = \"run\" }", "{}", strings[8].c_str()},
        {"{ walk = \"walk\" SpeedMultiplier = 2 }", "{}", strings[9].c_str()},
        {"{ walk = \"a\" walk_f = \"b\" }", "{}", strings[10].c_str()},
        {"\"a\"", "{ Path = \"f/\" }", strings[11].c_str()},
    };
    // The result is a std::string, so EXPECT_EQ compares the characters with c.expected and not
    // the pointers.
    for (const SCase& c : cases)
        EXPECT_EQ(ReadLocomotion(c.value, kStandardLocomotionIndices, c.definition), c.expected) << c.value;
}

// A full set of eight gives flag 2 and one master-weight child per direction. With any gap there
// is no partial set, only the front animation with flags 0.
TEST_F(BlendTreeReadersTest, DirectionalSetsNeedAllEightDirections)
{
    // Each direction gets a different clip, so two swapped directions would change the text. The
    // names "idle", "walk" and "sprint" are only files here, not speed entries.
    const char* eight = "{ run = \"run\" run_b = \"a\" run_r = \"b\" run_l = \"c\" run_fr = \"d\" run_fl = \"idle\" "
                        "run_br = \"walk\" run_bl = \"sprint\" }";
    const std::string leaf = " loop=1 speed=1 init=1 once=1 ft=0 #-1)";
    // The children's weights follow the indices' direction order.
    std::string expected = "flags=2 blend#-1[";
    // Listed in the order front, _b, _r, _l, _fr, _fl, _br, _bl, which must match the order of
    // directions in the indices; element k is paired with directions[k] below.
    const char* files[] = {"run", "a", "b", "c", "d", "idle", "walk", "sprint"};
    for (int k = 0; k < 8; ++k)
        expected += std::string(k > 0 ? "," : "") + "anim(" + files[k] + leaf + "@m" +
                    std::to_string(kStandardLocomotionIndices.directions[k]);
    // The set is the outermost node here with weight 1, so no weight text follows the bracket.
    expected += "]";
    EXPECT_EQ(ReadLocomotion(eight, kStandardLocomotionIndices), expected);
    // With the speed-only indices the eight children are still built, but the direction weight of
    // "a" has the index -1.
    EXPECT_NE(ReadLocomotion(eight, kSpeedOnlyLocomotionIndices).find("anim(a" + leaf + "@m-1"), std::string::npos);

    // One direction missing: one animation of the front name.
    EXPECT_EQ(ReadLocomotion("{ run = \"run\" run_b = \"a\" run_r = \"b\" run_l = \"c\" run_fr = \"d\" run_fl = \"idle\" "
                             "run_br = \"walk\" }",
                             kStandardLocomotionIndices),
              "flags=0 anim(run" + leaf);
    // With idle, the directional set sits inside the speed blend.
    const std::string withIdle = ReadLocomotion(
        "{ idle = \"idle\" walk_f = \"walk\" walk_b = \"a\" walk_r = \"b\" walk_l = \"c\" walk_fr = \"d\" walk_fl = \"a\" "
        "walk_br = \"b\" walk_bl = \"c\" }",
        kStandardLocomotionIndices);
    // rfind with position 0 matches only at the start, so this is a prefix test. The flags are 1
    // for the speed blend plus 2 for the directional set.
    EXPECT_EQ(withIdle.rfind("flags=3 blend#-1[anim(idle", 0), 0u) << withIdle;
    // The bracket that closes the directional set is followed by the weight walk has in a plain
    // idle and walk pair, "@p8(0,10,15)", so the whole set takes the place of the single walk
    // animation.
    EXPECT_NE(withIdle.find("]@p8(0,10,15)]"), std::string::npos) << withIdle;
}
