// The key table walked as one test: every key present, missing and of the
// wrong type, and what each gives.
#include "BlendTreeReadersFixture.h"

#include "animation/blendtree/BlendTreeDefinitionKeys.h"
#include "DescriptionMatch.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Walks a table with one or more lines of script per definition key and checks what the readers
// make of them. Each case has a script with a hole, a valid line, a mistyped line and two marks;
// Probe fills the hole, sends the script to the reader chosen by this enum and gets a text
// description back. The valid line must show the present mark and not the default one, while a
// missing or mistyped line must show the reverse. At the end the keys walked are compared with the
// key table, so a key added there without a case fails the test.
enum class EProbe
{
    // template is the states table of machine "Root" (default
    // transitions [{ EventData = "dflt" }]).
    Machine,
    // template is the definition table; the states are { s = "a" }; the
    // description starts with "folder=FOLDER ".
    Definition,
    // template is a locomotion table read with the standard indices.
    Locomotion,
};

struct SKeyCase
{
    // Also gives the name under which a failure is reported, and marks the key as covered.
    EDefinitionKey key;
    EProbe probe;
    // "$" stands for the key's line: the present value, the wrong-typed
    // value, or nothing.
    const char* script;
    // Has to differ from the default, or the two readings could not be told apart: SpeedMultiplier
    // uses 2 because a missing key gives 1.
    const char* present;
    // Must still be legal script, because only then does the value reach the reader. Types are
    // strict: Loop takes true but not 1, and MasterWeight takes 4 but not 4.0.
    const char* wrongType;
    // Found in the description of the present case and not in the default
    // ones; defaultMark the reverse. "!" in front: must not be found.
    const char* presentMark;
    // Not always a default value. Where the state cannot be built without the key, as with
    // Animation or Type, the mark is "states=0", meaning the whole state is dropped.
    const char* defaultMark;
};

// Names of states s, t, u take named indices 1, 2, 3 (the root select 0).
const SKeyCase kKeyCases[] = {
    {EDefinitionKey::Path, EProbe::Definition, "{ $ }", "Path = \"f/\"", "Path = 5", "folder=f/animations/ ",
     "folder= "},
    {EDefinitionKey::Animation, EProbe::Machine, "{ s = { $ } }", "Animation = \"a\"", "Animation = 5", "[0]s=anim(a",
     "states=0"},
    {EDefinitionKey::SpeedMultiplier, EProbe::Machine, "{ s = { Animation = \"a\" $ } }", "SpeedMultiplier = 2",
     "SpeedMultiplier = \"2\"", "speed=2 init=0", "speed=1 init=0"},
    {EDefinitionKey::Loop, EProbe::Machine, "{ s = { Animation = \"a\" $ } }", "Loop = true", "Loop = 1",
     "loop=1", "loop=0"},
    {EDefinitionKey::LoopResetsAnimation, EProbe::Machine, "{ s = { Animation = \"a\" Loop = true LoopForever = true $ } }",
     "LoopResetsAnimation = true", "LoopResetsAnimation = 1", "init=0 once=0 ft=0 #1) h=OneShot;",
     "init=1 once=0 ft=0 #1) h=-;"},
    {EDefinitionKey::LoopForever, EProbe::Machine, "{ s = { Animation = \"a\" Loop = true $ } }", "LoopForever = true",
     "LoopForever = \"yes\"", "h=-;", "h=Duration(0.3);"},
    {EDefinitionKey::LoopDuration, EProbe::Machine, "{ s = { Animation = \"a\" Loop = true $ } }", "LoopDuration = 2",
     "LoopDuration = \"2\"", "h=Duration(2);", "h=Duration(0.3);"},
    {EDefinitionKey::SynchronizeWithAttachment, EProbe::Machine, "{ s = { Animation = \"a\" $ } }",
     "SynchronizeWithAttachment = { Name = \"gun\", Animation = \"fire\" }", "SynchronizeWithAttachment = \"gun\"",
     "h=OneShot+Attach;", "h=OneShot;"},
    {EDefinitionKey::AttachmentName, EProbe::Machine,
     "{ s = { Animation = \"a\" SynchronizeWithAttachment = { Animation = \"fire\" $ } } }", "Name = \"gun\"", "Name = 1",
     "h=OneShot+Attach;", "h=OneShot;"},
    {EDefinitionKey::AttachmentAnimation, EProbe::Machine,
     "{ s = { Animation = \"a\" SynchronizeWithAttachment = { Name = \"gun\" $ } } }", "Animation = \"fire\"",
     "Animation = 1", "h=OneShot+Attach;", "h=OneShot;"},
    {EDefinitionKey::DisableIK, EProbe::Machine, "{ s = { Animation = \"a\" $ } }", "DisableIK = true", "DisableIK = 1",
     "h=OneShot+DisableIK;", "h=OneShot;"},
    {EDefinitionKey::SignalOnInit, EProbe::Machine, "{ s = { Animation = \"a\" $ } }", "SignalOnInit = \"in\"",
     "SignalOnInit = 1", "h=OneShot+SignalInit;", "h=OneShot;"},
    {EDefinitionKey::SignalOnExit, EProbe::Machine, "{ s = { Animation = \"a\" $ } }", "SignalOnExit = \"out\"",
     "SignalOnExit = true", "h=OneShot+SignalExit;", "h=OneShot;"},
    {EDefinitionKey::UseFloatTracks, EProbe::Machine, "{ s = { Animation = \"a\" $ } }", "UseFloatTracks = true",
     "UseFloatTracks = 1", "ft=1", "ft=0"},
    {EDefinitionKey::IsStartingState, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }",
     "IsStartingState = true", "IsStartingState = 1", "start=1", "start=0"},
    {EDefinitionKey::Type, EProbe::Machine, "{ s = { Animation = { Animations = [\"a\", \"b\"] $ } } }", "Type = 1",
     "Type = \"1\"", "[0]s=select#1[", "states=0"},
    {EDefinitionKey::Animations, EProbe::Machine, "{ s = { Animation = { Type = 1 $ } } }",
     "Animations = [\"a\", \"b\"]", "Animations = \"a\"", "[0]s=select#1[", "states=0"},
    {EDefinitionKey::MasterWeight, EProbe::Machine, "{ s = { Animation = { Type = 2 Animations = [\"a\"] $ } } }",
     "MasterWeight = 4", "MasterWeight = 4.0", "[0]s=blend#1[anim(a", "states=0"},
    {EDefinitionKey::Remapped, EProbe::Machine,
     "{ s = { Animation = { Type = 2 MasterWeight = 4 Animations = [{ Animation = \"a\" $ }] } } }",
     "Remapped = [0, 5, 10]", "Remapped = 5", "#1)@p4(0,5,10)]", "#1)@m4]"},
    {EDefinitionKey::Blend, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }", "Blend = 0.5",
     "Blend = \"0.5\"", "0:1/-1/t->1@0.5", "0:1/-1/t->1@0.2"},
    {EDefinitionKey::TransitionsIn, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }",
     "TransitionsIn = [{ Event = 9, EventData = \"go\" }]", "TransitionsIn = 5", "0:9/-1/go->1@0.2",
     "0:1/-1/t->1@0.2"},
    {EDefinitionKey::BlendIn, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" TransitionsIn = [{ EventData = \"go\" }] $ } }", "BlendIn = 0.7",
     "BlendIn = \"0.7\"", "0:3/-1/go->1@0.7", "0:3/-1/go->1@0.2"},
    {EDefinitionKey::NoDefaultTransitionsIn, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }",
     "NoDefaultTransitionsIn = true", "NoDefaultTransitionsIn = 1", "!0:1/-1/t->1", "0:1/-1/t->1@0.2"},
    {EDefinitionKey::BlendOut, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }", "BlendOut = 0.6",
     "BlendOut = \"0.6\"", "1:3/2->0@0.6", "1:3/2->0@0.2"},
    {EDefinitionKey::Transitions, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }",
     "Transitions = [{ EventData = \"back\" }]", "Transitions = { EventData = \"back\" }", "1:3/-1/back->0",
     "1:2/-1/t->0"},
    {EDefinitionKey::NoDefaultTransitions, EProbe::Machine, "{ s = { Animation = \"a\" $ }, t = \"b\" }",
     "NoDefaultTransitions = true", "NoDefaultTransitions = 1", "!0:3/-1/dflt->0", "0:3/-1/dflt->0"},
    {EDefinitionKey::SynchronizeWith, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" $ } }",
     "SynchronizeWith = \"s\"", "SynchronizeWith = 0", "h=OneShot+Sync(0);", "[1]t=anim(b loop=0 speed=1 init=0 once=1 ft=0 #2) h=OneShot;"},
    {EDefinitionKey::Target, EProbe::Machine,
     "{ s = \"a\", t = \"b\", u = { Animation = \"c\" Transitions = [{ EventData = \"e\" $ }] } }", "Target = \"t\"",
     "Target = 1", "2:3/-1/e->1", "2:3/-1/e->0"},
    {EDefinitionKey::Event, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ $ }] } }",
     "Event = 9", "Event = \"9\"", "1:9/-1->0", "1:3/2->0"},
    {EDefinitionKey::EventData, EProbe::Machine, "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ $ }] } }",
     "EventData = \"x\"", "EventData = 1", "1:3/-1/x->0", "1:3/2->0"},
    {EDefinitionKey::EventUseAnimationId, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ Event = 9 $ }] } }", "EventUseAnimationId = true",
     "EventUseAnimationId = 1", "1:9/2->0", "1:9/-1->0"},
    {EDefinitionKey::Signal, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }", "Signal = \"boom\"",
     "Signal = 1", "e->0@0.2{Script}", "e->0@0.2{}"},
    {EDefinitionKey::AnimationSignal, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }",
     "AnimationSignal = { Event = 9, EventData = \"x\" }", "AnimationSignal = 9", "e->0@0.2{AnimEvent(9/-1/x)}",
     "e->0@0.2{}"},
    {EDefinitionKey::FreezeAnimation, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }", "FreezeAnimation = true",
     "FreezeAnimation = 1", "e->0@0.2{Freeze}", "e->0@0.2{}"},
    {EDefinitionKey::RunAnimation, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }", "RunAnimation = true",
     "RunAnimation = 1", "e->0@0.2{Run}", "e->0@0.2{}"},
    {EDefinitionKey::SynchronizeProgress, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }", "SynchronizeProgress = true",
     "SynchronizeProgress = 1", "e->0@0.2{Sync(1)}", "e->0@0.2{}"},
    {EDefinitionKey::SynchronizeProgressInverted, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }",
     "SynchronizeProgressInverted = true", "SynchronizeProgressInverted = 1", "e->0@0.2{SyncInv(1)}", "e->0@0.2{}"},
    {EDefinitionKey::SnapTo, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }", "SnapTo = 0.5",
     "SnapTo = \"0.5\"", "e->0@0.2{SnapTo(0.5)}", "e->0@0.2{}"},
    {EDefinitionKey::MultiSignal, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }",
     "MultiSignal = [{ Type = \"Signal\", Signal = \"x\" }]", "MultiSignal = \"Signal\"", "e->0@0.2{Script}",
     "e->0@0.2{}"},
    {EDefinitionKey::MultiSignalType, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" MultiSignal = [{ Signal = \"x\" $ }] }] } }",
     "Type = \"Signal\"", "Type = 1", "e->0@0.2{Script}", "e->0@0.2{}"},
    {EDefinitionKey::TransitionAnimation, EProbe::Machine,
     "{ s = \"a\", t = { Animation = \"b\" Transitions = [{ EventData = \"e\" $ }] } }", "Animation = \"c\"",
     "Animation = 3", "[2]T_1_0_c=anim(c", "states=2"},
    {EDefinitionKey::Idle, EProbe::Locomotion, "{ $ }", "idle = \"idle\"", "idle = 1", "flags=0 anim(idle", "null"},
    {EDefinitionKey::Walk, EProbe::Locomotion, "{ $ }", "walk = \"walk\"", "walk = 1", "flags=0 anim(walk", "null"},
    {EDefinitionKey::WalkFront, EProbe::Locomotion, "{ $ }", "walk_f = \"walk\"", "walk_f = 1", "flags=0 anim(walk",
     "null"},
    {EDefinitionKey::Run, EProbe::Locomotion, "{ $ }", "run = \"run\"", "run = 1", "flags=0 anim(run", "null"},
    {EDefinitionKey::RunFront, EProbe::Locomotion, "{ $ }", "run_f = \"run\"", "run_f = 1", "flags=0 anim(run", "null"},
    {EDefinitionKey::Sprint, EProbe::Locomotion, "{ $ }", "sprint = \"sprint\"", "sprint = 1", "flags=8 anim(sprint",
     "null"},
    {EDefinitionKey::SprintFront, EProbe::Locomotion, "{ $ }", "sprint_f = \"sprint\"", "sprint_f = 1",
     "flags=8 anim(sprint", "null"},
};

// Puts a line into the hole of a script: "{ $ }" with "Path = 5" gives "{ Path = 5 }", and with an
// empty line a table without the key.
std::string Fill(const char* script, const char* line)
{
    // Works on a copy, because the same script is filled three times for one case.
    std::string text = script;
    // Only the first "$" is replaced, so a script may hold just one.
    const size_t at = text.find('$');
    // If a script has no "$", the position is npos and replace throws std::out_of_range, so a
    // malformed case cannot pass unnoticed.
    return text.replace(at, 1, line);
}

} // namespace

// Adds the step from a case and a line to a description; the reading itself comes from the base
// fixture.
class BlendTreeDefinitionKeysTest : public BlendTreeReadersTest
{
protected:
    // The same function serves the valid, the empty and the mistyped line, so the three
    // descriptions differ only through the text in the hole.
    std::string Probe(const SKeyCase& c, const char* line)
    {
        const std::string script = Fill(c.script, line);
        switch (c.probe)
        {
        case EProbe::Definition:
        {
            // Here the script goes in as the second argument, the definition table, while the
            // states stay fixed. It must run before the folder is fetched, so its result is kept
            // in a variable rather than called inside the concatenation below.
            const std::string machine = ReadMachine("{ s = \"a\" }", script);
            // The space after the folder closes the value. Without it the mark for an empty
            // folder, "folder= ", could not be told from the start of "folder=f/animations/ ".
            return std::string("folder=") + definitionRead->GetAnimationFolder().GetText() + " " + machine;
        }
        case EProbe::Locomotion:
            // The result is "null" when no usable clip name is found, which is the default mark of
            // the locomotion cases.
            return ReadLocomotion(script, kStandardLocomotionIndices);
        case EProbe::Machine:
            // Leaves the switch for the return below, so the function ends in a return whatever
            // the value of the probe.
            break;
        }
        return ReadMachine(script, "{}", "[{ EventData = \"dflt\" }]");
    }
};

TEST_F(BlendTreeDefinitionKeysTest, EveryKeyPresentMissingAndMistyped)
{
    // A set, so several cases for one key still count once.
    std::set<EDefinitionKey> walked;
    for (const SKeyCase& c : kKeyCases)
    {
        const SDefinitionKey& row = GetDefinitionKey(c.key);
        // All cases share one test, so each failure needs the key's name to show which case it
        // belongs to.
        SCOPED_TRACE(row.name);
        // Recorded before the checks, so a failing case is not reported a second time as a key
        // left out.
        walked.insert(c.key);
        const std::string present = Probe(c, c.present);
        // An empty line leaves the rest of the script intact, which makes this the reading with
        // the key missing.
        const std::string missing = Probe(c, "");
        const std::string wrong = Probe(c, c.wrongType);
        // A mark starting with "!" is turned round inside Matches. For NoDefaultTransitionsIn,
        // "!0:1/-1/t->1" matches the present reading because the transition is gone, and fails on
        // the other two because it is there.
        EXPECT_TRUE(Matches(present, c.presentMark)) << present;
        EXPECT_FALSE(Matches(present, c.defaultMark)) << present;
        // A mistyped value has to act just like a missing key. With EventData = 1 the name is
        // ignored and the transition falls back to the state's own animation: "1:3/2->0" instead
        // of "1:3/-1/x->0", where 2 is the named index of state t.
        for (const std::string* fallback : {&missing, &wrong})
        {
            EXPECT_TRUE(Matches(*fallback, c.defaultMark)) << *fallback;
            // Without this check, a reader that accepted the wrong type while also printing the
            // default mark would pass.
            EXPECT_FALSE(Matches(*fallback, c.presentMark)) << *fallback;
        }
    }
    // Every row of the key table is walked.
    for (const SDefinitionKey& row : kDefinitionKeys)
        EXPECT_TRUE(walked.count(row.key) == 1) << row.name;
}
