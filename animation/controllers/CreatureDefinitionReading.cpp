/*
 * Turns a creature's script table into nested state machines: a root machine whose "Default" state
 * holds the "AnimSets" machine, which in turn has one state per animation set with a machine of
 * its own inside. A set's machine gets a default node, read from its movement, override or
 * multi-state table, and then its special states. Handlers are gathered in a pointer while a table
 * is read and handed over with the state that is added for it, so reading has to come before
 * adding wherever the reading can extend the pointer. States are likewise added before the
 * transitions that refer to them. The common states and the custom animation slot go on the root
 * machine, next to the sets.
 */
#include "animation/controllers/CreatureBlendTreeController.h"

#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/CreatureStateHandlers.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

using CreatureHandlers::CustomHandler;
using CreatureHandlers::CustomHandlerFirePose;
using CreatureHandlers::CustomHandlerPosePrivateFlag;
using Handler = CBlendTreeFSMState::Handler;

namespace
{
// Text under a key, or the fallback when GetString gives null, so that no String is built from a
// null pointer.
String StringOr(const CScriptObject& table, const char* key, const char* fallback)
{
    const char* text = table.GetString(key);
    return String(text != nullptr ? text : fallback);
}
} // namespace

bool CCreatureBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                    CDefinitionContext& context)
{
    const CScriptObject sets = table.GetValue("AnimationSets");
    // Turned away before anything is allocated. The override reading further down dereferences
    // m_prototypeSkeleton without testing it again and relies on this check.
    if (!sets.IsTable() || m_prototypeSkeleton == nullptr)
        return false;

    auto* rootSelect = new CAnimNodeSelectDefinition();
    auto* setsSelect = new CAnimNodeSelectDefinition();
    SetRoot(rootSelect);
    CBlendTreeFSMDefinition* root = NewFSMDefinition(String("Root"), *rootSelect, 0, true);
    CBlendTreeFSMDefinition* animSets = NewFSMDefinition(String("AnimSets"), *setsSelect, 0, false);
    const uint32_t rootDefault = root->AddState(String("Default"), setsSelect, nullptr);
    context.AddNestedFsm(*root, rootDefault, *animSets);

    // The entries and setStates run in parallel: setStates[i] is the state made for entries[i].
    // The transition loops below index both with the same number, so an entry skipped here would
    // shift the rest.
    const std::vector<SScriptEntry> entries = ScriptTableEntries(sets);
    std::vector<uint32_t> setStates;
    for (const SScriptEntry& entry : entries)
    {
        // Starts null for each set. ReadAnimationSelection adds the set's synchronisation handlers
        // to it, and they land on the set's state in animSets, so they run when the set is entered
        // and not when a state inside it is.
        Handler* handler = nullptr;
        CBlendTreeFSMDefinition* setFsm = ReadAnimationSelection(entry.name, entry.value, context, handler, true, nullptr);
        const uint32_t state = animSets->AddState(entry.name, &setFsm->GetSelect(), handler);
        context.AddNestedFsm(*animSets, state, *setFsm);
        setStates.push_back(state);
    }

    // Without a "DefaultAnimationSet" key the set called "Default" is looked for. If the name
    // matches no set, the machine's default state is left as it was.
    const char* defaultSet = table.GetString("DefaultAnimationSet");
    const int32_t defaultState = animSets->FindState(String(defaultSet != nullptr ? defaultSet : "Default"));
    if (defaultState >= 0)
        animSets->SetDefaultState(defaultState);

    // Goes through the ordered pairs of different sets, so three sets give six pairs and A to B is
    // settled apart from B to A. It needs the states of all sets, hence the separate loop after
    // the one that adds them.
    for (size_t a = 0; a < entries.size(); ++a)
        for (size_t b = 0; b < entries.size(); ++b)
        {
            if (a == b)
                continue;
            // An entry for the target under "Transitions" replaces the plain blend for that pair,
            // and an array there gives one transition per element. Otherwise the plain blend is
            // added unless either set has "NoDefaultTransitions": the flag on one set stops the
            // default both out of it and into it.
            const CScriptObject transitions = entries[a].value.GetValue("Transitions");
            if (transitions.IsTable() && transitions.Exists(entries[b].name.GetText()))
            {
                const CScriptObject value = transitions.GetValue(entries[b].name.GetText());
                if (value.IsArray())
                    for (int64_t i = 0; i < value.GetSize(); ++i)
                        ReadAnimationSetTransition(*animSets, value.GetValue(CScriptKey(i)), setStates[a],
                                                   setStates[b], entries[a].name, entries[b].name);
                else
                    ReadAnimationSetTransition(*animSets, value, setStates[a], setStates[b], entries[a].name,
                                               entries[b].name);
            }
            else if (!entries[a].value.GetBool("NoDefaultTransitions") && !entries[b].value.GetBool("NoDefaultTransitions"))
                animSets->AddTransition(setStates[a], setStates[b],
                                        CBlendTreeSignal(EAnimationEvents::SET_ANIMSET, entries[b].name), kSetBlend,
                                        nullptr);
        }

    const CScriptObject common = table.GetValue("Common");
    if (common.IsTable())
    {
        const CScriptObject defaults = common.GetValue("DefaultTransitions");
        const std::vector<SScriptEntry> states = ScriptTableEntries(common);
        // A state may be a bare string or a table, but transitions are read from tables alone. The
        // two passes put the states into the machine first, so a transition can name a state that
        // stands later in the script table.
        for (const SScriptEntry& state : states)
            if (state.value.IsTable() || state.value.IsString())
                ReadState(state.name, state.value, *root);
        for (const SScriptEntry& state : states)
            if (state.value.IsTable())
                ReadAnimationTransitions(state.name, state.value, *root, kSetBlend, false, defaults);
    }

    SpawnCustomAnimationSlot(*root, m_customSlotStates);
    return true;
}

void CCreatureBlendTreeControllerDefinition::ReadAnimationSetTransition(CBlendTreeFSMDefinition& sets,
                                                                        const CScriptObject& value, uint32_t from,
                                                                        uint32_t to, const String& a, const String& b)
{
    // By default the change is triggered by the request for set b. An "Event" key replaces this
    // trigger altogether, after which the transition no longer answers that request; without
    // "EventData" the new signal carries -1.
    CBlendTreeSignal trigger(EAnimationEvents::SET_ANIMSET, b);
    float blend = kSetBlend;
    String animation;
    if (value.IsString())
        animation = String(value.ToString());
    else if (value.IsTable())
    {
        if (const char* name = value.GetString("Animation"))
            animation = String(name);
        if (value.Exists("Blend"))
            blend = value.GetFloat("Blend");
        if (value.Exists("Event"))
        {
            const int32_t kind = int32_t(value.GetInt("Event"));
            const char* data = value.GetString("EventData");
            trigger = data != nullptr ? CBlendTreeSignal(kind, String(data)) : CBlendTreeSignal(kind, -1);
        }
    }
    // With no animation to play on the way the sets blend directly. Returning here also means that
    // no handler has been created yet that would lack a state to take it.
    if (animation.IsEmpty())
    {
        sets.AddTransition(from, to, trigger, blend, nullptr);
        return;
    }
    Handler* handler = nullptr;
    if (value.IsTable())
        InternalReadAnimation(value, handler);
    CAnimNodeAnimationDefinition* node = NewAnimation(animation, false);
    // The name joins both sets and the clip: from "Ground" to "Water" through "dive" it is
    // "T_Ground_Water_dive". The state made under it sits between the two sets and carries the
    // handlers read from the same table.
    const String name = String("T_") + a + "_" + b + "_" + animation;
    sets.AddTransitionState(name, node, from, to, trigger, blend, handler, nullptr);
}

// Builds the machine of one set, or of one input of an override node. The result is not null even
// when the set is no table: the machine is then just empty, and callers use it untested. The
// handler is passed in and out, with new ones combined onto what it already holds, so several
// nested selections can add to the same state.
CBlendTreeFSMDefinition* CCreatureBlendTreeControllerDefinition::ReadAnimationSelection(
    const String& setName, const CScriptObject& set, CDefinitionContext& context, Handler*& handler, bool mainLayer,
    CBlendTreeFSMDefinition* top)
{
    auto* select = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* fsm = NewFSMDefinition(setName, *select, 0, false);
    if (!set.IsTable())
        return fsm;
    const CScriptObject defaults = set.GetValue("DefaultTransitions");
    // A null top marks the outermost selection, whose own machine then becomes the top one for
    // whatever is nested below it. Nested calls hand the received top on unchanged.
    ReadAnimationSetDefaultNode(setName, set, String("Default"), *fsm, context, mainLayer, top != nullptr ? top : fsm);

    const CScriptObject special = set.GetValue("Special");
    if (special.IsTable())
    {
        const std::vector<SScriptEntry> states = ScriptTableEntries(special);
        for (const SScriptEntry& state : states)
            ReadState(state.name, state.value, *fsm);
        for (const SScriptEntry& state : states)
            ReadAnimationTransitions(state.name, state.value, *fsm, kSetBlend, false, defaults);
    }

    const CScriptObject sync = set.GetValue("SynchronizeWithAttachment");
    if (sync.IsTable())
        handler = CBlendTreeFSMState::Combine(
            handler, new CreatureHandlers::SynchronizeAnimsetWithAttachmentHandler(StringOr(sync, "Name", ""),
                                                                                   StringOr(sync, "AnimationSet", "")));
    return fsm;
}

// Adds the default state to the given machine and returns its node, or null when the table
// describes none. The kinds are tried in the order movement, override, multi-states and the first
// table found wins, so a set with both "Movement" and "Override" uses the movement. The
// multi-state branch calls this method again for its poses, so a pose may itself be of any of
// these kinds. The gathered handler goes to the added state or is released.
CAnimNodeDefinition* CCreatureBlendTreeControllerDefinition::ReadAnimationSetDefaultNode(
    const String& setName, const CScriptObject& set, const String& stateName, CBlendTreeFSMDefinition& fsm,
    CDefinitionContext& context, bool mainLayer, CBlendTreeFSMDefinition* top)
{
    Handler* handler = nullptr;
    if (set.GetBool("DefaultNodeAllowFire"))
        handler = CBlendTreeFSMState::Combine(handler, CustomHandlerFirePose::Get());
    if (const char* flags = set.GetString("DefaultNodeCustomFlags"))
        handler = CBlendTreeFSMState::Combine(handler, new CustomHandlerPosePrivateFlag(String(flags)));
    const CScriptObject custom = set.GetValue("DefaultNodeHandler");
    if (custom.IsTable())
        handler = CBlendTreeFSMState::Combine(
            handler, new CustomHandler(StringOr(custom, "OnInit", ""), StringOr(custom, "OnExit", "")));

    const CScriptObject movement = set.GetValue("Movement");
    if (movement.IsTable())
        return ReadMovementNode(movement, stateName, fsm, mainLayer, handler, top);

    const CScriptObject override = set.GetValue("Override");
    if (override.IsTable())
    {
        auto* node = new CAnimNodeOverrideDefinition(*m_prototypeSkeleton);
        node->ReadBoneMasks(override, *m_prototypeSkeleton);
        // Synchronisation handlers of the inner sets join this state's.
        CBlendTreeFSMDefinition* input = ReadAnimationSelection(setName + "_D_Input", override.GetValue("InputAnimations"),
                                                                context, handler, mainLayer, top);
        // The override input is read with mainLayer false, whatever the caller passed, while the
        // base input keeps the caller's value.
        CBlendTreeFSMDefinition* over = ReadAnimationSelection(
            setName + "_D_Override", override.GetValue("OverrideAnimations"), context, handler, false, top);
        node->SetBaseInput(&input->GetSelect());
        node->SetOverrideInput(&over->GetSelect());
        // Added after both inputs have been read, because each may have combined a handler onto
        // the pointer. A state added earlier would be given the pointer from before those
        // additions.
        const uint32_t state = fsm.AddState(stateName, node, handler);
        fsm.SetDefaultState(int32_t(state));
        context.AddNestedFsm(fsm, state, *input);
        context.AddNestedFsm(fsm, state, *over);
        return node;
    }

    const CScriptObject multi = set.GetValue("MultiStates");
    if (multi.IsTable())
    {
        auto* select = new CAnimNodeSelectDefinition();
        // The poses live in a machine of their own, so a set "Ground" gets "Ground_DefaultState"
        // as a single state of the outer machine. The set's handlers belong to that outer state
        // and stay in force while the poses change; the poses gather their own.
        CBlendTreeFSMDefinition* multiFsm = NewFSMDefinition(setName + "_DefaultState", *select, 0, false);
        const uint32_t state = fsm.AddState(stateName, select, handler);
        fsm.SetDefaultState(int32_t(state));
        const std::vector<SScriptEntry> poses = ScriptTableEntries(multi);
        for (const SScriptEntry& pose : poses)
            ReadAnimationSetDefaultNode(pose.name, pose.value, pose.name, *multiFsm, context, mainLayer, top);
        for (const SScriptEntry& pose : poses)
        {
            // A pose whose table gave no node has no state, so it is passed over both as a source
            // here and as a target below.
            const int32_t from = multiFsm->FindState(pose.name);
            if (from < 0)
                continue;
            // Reading a pose can already have made it the default, as the branches above do when
            // they add a state. The marked pose is therefore applied afterwards; of two marked
            // poses the later entry stays.
            if (pose.value.IsTable() && pose.value.GetBool("DefaultState"))
                multiFsm->SetDefaultState(from);
            // Any pose can be reached from any other by a pose signal that carries the target's
            // name. The source itself is not left out, so three poses with states give nine calls.
            for (const SScriptEntry& other : poses)
            {
                const int32_t to = multiFsm->FindState(other.name);
                if (to >= 0)
                    multiFsm->AddTransition(uint32_t(from), uint32_t(to), CBlendTreeSignal(kAnimationEventPose, other.name),
                                            kSetBlend, nullptr);
            }
        }
        fsm.SetStartingState(-1);
        context.AddNestedFsm(fsm, state, *multiFsm);
        return select;
    }
    // No state was added, so nothing else has taken the handlers gathered at the top.
    CBlendTreeFSMState::Release(handler);
    return nullptr;
}

// Combines the handlers a state's table asks for onto the given pointer. What was there before is
// kept, and a state that is no table leaves it untouched.
void CCreatureBlendTreeControllerDefinition::InternalReadAnimation(const CScriptObject& state, Handler*& handler)
{
    if (!state.IsTable())
        return;
    if (state.GetBool("IsFirePose"))
        handler = CBlendTreeFSMState::Combine(handler, CustomHandlerFirePose::Get());
    if (const char* flags = state.GetString("CustomFlags"))
        handler = CBlendTreeFSMState::Combine(handler, new CustomHandlerPosePrivateFlag(String(flags)));
    // A missing, zero or negative rate counts as not given: it adds no turn handler and leaves the
    // turn rate bit out of the dynamic flags below.
    const float turnRate = state.Exists("TurnRate") ? state.GetFloat("TurnRate") : 0.0f;
    if (turnRate > 0.0f)
        handler = CBlendTreeFSMState::Combine(handler, new CreatureHandlers::TurnHandler(turnRate));
    if (state.GetBool("Dynamic"))
    {
        using namespace CreatureHandlers;
        // Each key's control bit (the turn rate's when one was given).
        const struct
        {
            bool set;
            uint32_t bit;
        } bits[] = {{turnRate > 0.0f, CONTROL_TURN_RATE},
                    {state.GetBool("ControlZ"), CONTROL_Z},
                    {state.GetBool("ControlTurn"), CONTROL_TURN},
                    {state.GetBool("ReportCollisions"), CONTROL_REPORT_COLLISIONS},
                    {state.GetBool("KeyframedMovement"), CONTROL_KEYFRAMED},
                    {state.GetBool("NoCollisionDetection"), CONTROL_NO_COLLISION_DETECTION}};
        // For example a "TurnRate" of 2 with "ControlZ" and "KeyframedMovement" gives 1 | 2 | 0x10
        // = 19. These control keys have no effect unless "Dynamic" is set.
        uint32_t flags = 0;
        for (const auto& bit : bits)
            if (bit.set)
                flags |= bit.bit;
        handler = CBlendTreeFSMState::Combine(handler, new DynamicHandler(flags));
    }
    // The key has to be present and false. A state that doesn't mention it leaves looking at as it
    // is.
    if (state.Exists("LookAtEnabled") && !state.GetBool("LookAtEnabled"))
        handler = CBlendTreeFSMState::Combine(handler, CreatureHandlers::LookAtHandler::Get());
}
