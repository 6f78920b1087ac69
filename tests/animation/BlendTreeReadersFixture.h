/*
 * Turns what the readers build into one line of text, so a test can check a whole machine by
 * searching for pieces of it. ReadMachine evaluates the script tables, loads a test kind whose
 * read callback fills the machine, and passes that machine to DescribeMachine, which walks the
 * states and asks the other describers for node, handler, event and signal texts. ReadLocomotion
 * needs no machine and describes a single node. The describers tell objects apart by dynamic cast
 * or by comparing with shared instances, and whatever they don't recognise becomes "other".
 */
#pragma once
// Definitions read from small scripts on a real VM: a test kind whose
// reading puts the states of a script table into one machine "Root"
// (ReadState for each, then ReadAnimationTransitions for each, blend 0.2),
// and describers that turn what the readers built into short texts the
// tests search:
// - a node: "anim(FILE loop=L speed=S init=I once=O ft=F #ID)" with the
//   weight after it ("@mIDX" master, "@pIDX(a,b,c)" peak, "@qIDX(a,b,c,d)"
//   plateau), "select#ID[...]" and "blend#ID[...]";
// - handlers and signals as names joined by "+" in running order;
// - a transition "FROM:KIND/VALUE/NAME->TO@BLEND{SIGNALS}";
// - a machine "states=N start=S default=D" then per state
//   " [i]NAME=NODE h=HANDLERS; tr=TRANSITIONS;".

#include "BlendTreeControllerFixture.h"

#include "animation/blendtree/BlendTreeSignals.h"
#include "script/ScriptTableIterator.h"

#include <sstream>

// Default stream formatting keeps six significant digits and drops trailing zeros, so 0.2f prints
// as "0.2" and 1.0f as "1". std::to_string would give "0.200000" and break the marks in the tests.
inline std::string DescribeNumber(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string DescribeWeight(const SAnimNodeWeight& weight)
{
    const std::string index = std::to_string(weight.GetIndex());
    // Points are cut to whole numbers, so 2.5 would print as 2; marks can only tell whole-number
    // points apart.
    auto p = [&](int i) { return std::to_string(int(weight.points[i])); };
    switch (weight.mode)
    {
    case WEIGHT_MASTER:
        return "@m" + index;
    case WEIGHT_PEAK:
        // A peak takes its three numbers from slots 0, 1 and 3 and leaves slot 2 out: Remapped =
        // [0, 5, 10] under master 3 reads "@p3(0,5,10)". Only a plateau prints all four slots.
        return "@p" + index + "(" + p(0) + "," + p(1) + "," + p(3) + ")";
    case WEIGHT_PLATEAU:
        return "@q" + index + "(" + p(0) + "," + p(1) + "," + p(2) + "," + p(3) + ")";
    default:
        // A fixed weight of 1 prints nothing, so a node without a weight of its own ends at its
        // closing bracket.
        return weight.GetFixedWeight() == 1.0f ? "" : "@w" + DescribeNumber(weight.GetFixedWeight());
    }
}

// Recursive: children are described inside the brackets together with their own weights, and the
// weight of the node itself follows the closing bracket.
inline std::string DescribeNode(const CAnimNodeDefinition* node)
{
    if (node == nullptr)
        return "null";
    std::string text;
    if (const auto* anim = dynamic_cast<const CAnimNodeAnimationDefinition*>(node))
    {
        // An animation without a resource still gets a text, with "?" as its file, so a test can
        // see that the node was built although its clip was not found.
        const std::string file = anim->GetResource() != nullptr ? anim->GetResource()->GetPathText().GetText() : "?";
        text = "anim(" + file + " loop=" + std::to_string(anim->loop) + " speed=" + DescribeNumber(anim->speed) +
               " init=" + DescribeNumber(anim->initialSpeed) + " once=" + std::to_string(anim->oneShot) +
               " ft=" + std::to_string(anim->floatTracks) + " #" + std::to_string(anim->GetIndex()) + ")";
    }
    else if (const auto* blend = dynamic_cast<const CAnimNodeBlendDefinition*>(node))
    {
        // A select also passes the cast to the blend definition, so it is told apart inside this
        // branch; without the second cast it would read "blend#".
        text = (dynamic_cast<const CAnimNodeSelectDefinition*>(node) != nullptr ? "select#" : "blend#") +
               std::to_string(blend->GetIndex()) + "[";
        for (uint32_t i = 0; i < blend->GetChildCount(); ++i)
            text += (i > 0 ? "," : "") + DescribeNode(blend->GetChild(i));
        text += "]";
    }
    else
    {
        text = "other";
    }
    return text + DescribeWeight(node->GetWeightSource());
}

// Unfolds pairs recursively, first before second, so a chain reads flat as "A+B+C" however the
// pairs are nested. Handlers without data are recognised by the address of their shared instance,
// those with data by their type.
inline std::string DescribeHandler(const CBlendTreeFSMState::Handler* handler)
{
    using S = CBlendTreeFSMState;
    if (handler == nullptr)
        return "-";
    if (const auto* pair = dynamic_cast<const S::MultiHandler*>(handler))
        return DescribeHandler(pair->first) + "+" + DescribeHandler(pair->second);
    // Compares addresses, so this also checks that the state uses the shared handler; a separate
    // instance of the same type would not match here.
    if (handler == S::OneShotAnimationsDefaultStateHandler::Get())
        return "OneShot";
    if (handler == S::RandomAnimationsDefaultStateHandler::Get())
        return "Random";
    if (handler == S::BlendNodeHandler::Get())
        return "BlendNode";
    if (handler == S::BlendNodeWithResetHandler::Get())
        return "BlendNodeReset";
    if (handler == S::DisableIKDefaultStateHandler::Get())
        return "DisableIK";
    if (const auto* duration = dynamic_cast<const BaseDurationHandler*>(handler))
        return "Duration(" + DescribeNumber(duration->GetDuration()) + ")";
    if (dynamic_cast<const SynchronizeWithAttachmentHandler*>(handler) != nullptr)
        return "Attach";
    if (dynamic_cast<const SignalState*>(handler) != nullptr)
        return "SignalState";
    if (dynamic_cast<const SignalStateInit*>(handler) != nullptr)
        return "SignalInit";
    if (dynamic_cast<const SignalStateExit*>(handler) != nullptr)
        return "SignalExit";
    if (const auto* sync = dynamic_cast<const SynchronizationHandler*>(handler))
        return "Sync(" + std::to_string(sync->GetOther()) + ")";
    return "other";
}

// The name is added only when there is one: "3/5" has none, "3/-1/go" has the name "go".
inline std::string DescribeEvent(const CBlendTreeSignal& event)
{
    return std::to_string(event.kind) + "/" + std::to_string(event.value) +
           (event.name.IsEmpty() ? "" : std::string("/") + event.name.GetText());
}

// Works like DescribeHandler, but a null signal gives an empty text instead of "-", so a
// transition without signals ends in "{}".
inline std::string DescribeSignal(const CBlendTreeFSMState::Signal* signal)
{
    using S = CBlendTreeFSMState;
    if (signal == nullptr)
        return "";
    if (const auto* pair = dynamic_cast<const S::MultiSignal*>(signal))
        return DescribeSignal(pair->first) + "+" + DescribeSignal(pair->second);
    if (dynamic_cast<const S::SimpleScriptEventSignal*>(signal) != nullptr)
        return "Script";
    if (const auto* event = dynamic_cast<const S::AnimationEventSignal*>(signal))
        return "AnimEvent(" + DescribeEvent(event->GetEvent()) + ")";
    if (signal == S::FreezeAnimationSignal::Get())
        return "Freeze";
    if (signal == S::RunAnimationSignal::Get())
        return "Run";
    if (signal == S::SnapToEndSignal::Get())
        return "SnapToEnd";
    if (signal == S::StateReInitSignal::Get())
        return "ReInit";
    if (const auto* sync = dynamic_cast<const S::StateSynchronizeSignal*>(signal))
        return "Sync(" + std::to_string(sync->GetSource()) + ")";
    if (const auto* sync = dynamic_cast<const S::StateSynchronizeInvertedSignal*>(signal))
        return "SyncInv(" + std::to_string(sync->GetSource()) + ")";
    if (const auto* snap = dynamic_cast<const S::SnapToSignal*>(signal))
        return "SnapTo(" + DescribeNumber(snap->GetProgress()) + ")";
    return "other";
}

inline std::string DescribeMachine(const CBlendTreeFSMDefinition& fsm)
{
    std::string text = "states=" + std::to_string(fsm.GetStateCount()) +
                       " start=" + std::to_string(fsm.GetStartingState()) +
                       " default=" + std::to_string(fsm.GetDefaultState());
    for (uint32_t i = 0; i < fsm.GetStateCount(); ++i)
    {
        const CBlendTreeFSMState& state = fsm.GetState(i);
        text += " [" + std::to_string(i) + "]" + state.GetName().GetText() + "=" + DescribeNode(state.GetNode()) +
                " h=" + DescribeHandler(state.GetHandler()) + "; tr=";
        // Each transition repeats the index of its state in front, so a mark such as "1:2/-1/t->0"
        // names both ends without the state's block around it. Entries come in the container's
        // order, which is why the tests look for one transition per mark.
        for (const CBlendTreeFSMState::STransitionEntry& entry : state.GetTransitions())
            text += std::to_string(i) + ":" + DescribeEvent(entry.key) + "->" + std::to_string(entry.value.target) +
                    "@" + DescribeNumber(entry.value.blend) + "{" + DescribeSignal(entry.value.signal) + "} ";
        text += ";";
    }
    return text;
}

class BlendTreeReadersTest : public BlendTreeControllerTest
{
public:
    // The name "nothing" is left out on purpose of the lists here: the missing-file case needs a
    // name without a clip.
    void SetUp() override
    {
        BlendTreeControllerTest::SetUp();
        // Clips by bare names (no folder) and under the folder "f/".
        for (const char* name : {"a", "b", "c", "d", "idle", "walk", "run", "sprint", "f/animations/a"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
    }

    // Loads a kind from the definition table whose reading puts the states
    // table (name -> state value, in script order) into machine "Root";
    // every state gets defaultTransitions. The machine's description.
    std::string ReadMachine(const std::string& states, const std::string& definition = "{}",
                            const std::string& defaultTransitions = "null")
    {
        CTestKind& kind = NewKind();
        const CScriptObject stateTable = Eval(states);
        const CScriptObject defaults = Eval(defaultTransitions);
        // Captures the local tables by reference, so it may run only while ReadMachine is active,
        // as it does inside kind.Load below.
        kind.read = [&](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
            auto* select = new CAnimNodeSelectDefinition();
            k.SetRoot(select);
            fsm = k.NewFSMDefinition(String("Root"), *select, 0, true);
            CScriptTableIterator it;
            std::vector<std::pair<String, CScriptObject>> read;
            // The pairs are copied out and the iteration is closed before a reader runs. Both
            // passes below then see the same script order.
            it.Begin(stateTable);
            while (it.Next())
                read.emplace_back(String(it.key.ToString()), it.value);
            it.End();
            // All states must exist before transitions are read, because a transition may name a
            // state that comes later in the script, as when t has Target = "u".
            for (const auto& [name, value] : read)
                k.ReadState(name, value, *fsm);
            for (const auto& [name, value] : read)
                k.ReadAnimationTransitions(name, value, *fsm, 0.2f, false, defaults);
            return true;
        };
        EXPECT_TRUE(kind.Load(Eval(definition), String(rigPath.c_str())));
        definitionRead = &kind;
        return DescribeMachine(*fsm);
    }

    // A locomotion node read from value by a loaded kind: "flags=F NODE".
    std::string ReadLocomotion(const std::string& value, const SLocomotionSetIndices& indices,
                               const std::string& definition = "{}")
    {
        CTestKind& kind = NewKind();
        EXPECT_TRUE(kind.Load(Eval(definition), String(rigPath.c_str())));
        int32_t flags = 0;
        // The unique_ptr frees the node, since no machine or root holds it here. The call also
        // writes flags, so it has to finish before the text below is put together.
        std::unique_ptr<CAnimNodeDefinition> node(kind.ReadLocomotionSet(Eval(value), indices, flags));
        return "flags=" + std::to_string(flags) + " " + DescribeNode(node.get());
    }

    // Both are null until ReadMachine runs, and each call replaces them; read them before the next
    // call if the earlier result matters.
    CBlendTreeFSMDefinition* fsm = nullptr;
    CTestKind* definitionRead = nullptr;
};
