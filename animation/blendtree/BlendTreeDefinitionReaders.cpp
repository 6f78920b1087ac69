// The readers that turn script tables into states, transitions, signals and
// animation node definitions. The kinds call them from their
// ReadDefinitionInternal; every key goes through the key table
// (BlendTreeDefinitionKeys.h).
//
// Invariant: nothing made here leaks when it cannot be used. A handler or
// signal chain built for a state or transition that is then refused is
// released; transitions are only added between existing states.
#include "animation/blendtree/BlendTreeControllerDefinition.h"

#include "animation/blendtree/BlendTreeDefinitionKeys.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "script/ScriptTableIterator.h"

#include <cstring>
#include <vector>

namespace
{
using Handler = CBlendTreeFSMState::Handler;
using Signal = CBlendTreeFSMState::Signal;
using K = EDefinitionKey;

// The values of an array or table in iteration order (insertion order in
// our VM).
std::vector<CScriptObject> ValuesOf(const CScriptObject& container)
{
    std::vector<CScriptObject> values;
    // Anything that is neither table nor array, such as the null of an absent key, gives an empty
    // list, so callers can loop over optional keys without testing them first.
    if (!container.IsTable() && !container.IsArray())
        return values;
    CScriptTableIterator it;
    it.Begin(container);
    while (it.Next())
        values.push_back(it.value);
    // The iterator is closed before the values are handed out, so none is open while the readers
    // recurse into nested tables.
    it.End();
    return values;
}

// The bit pattern that tells the children of a random select apart.
uint32_t RandomChildBits(size_t position) { return position < 32 ? 1u << position : 0u; }

// The direction suffixes after the front entry, in the order of the
// directional blend's children (front first).
constexpr const char* kDirectionSuffixes[7] = {"_b", "_r", "_l", "_fr", "_fl", "_br", "_bl"};
} // namespace

// Builds a state in a fixed order: options come first because the node is created from their loop
// flag and speed, then the node, whose reading may still change both options and handler chain. A
// plain string is a file name played with default options. Returns the state index, or -1 when no
// node came out.
int32_t CBlendTreeControllerDefinition::ReadState(const String& name, const CScriptObject& value,
                                                  CBlendTreeFSMDefinition& fsm)
{
    // Taken before anything can fail, so a refused state uses up a number too. This is not the
    // state index: it becomes the node's index, which ANIM_FINISHED and LOOP_RENEW events carry,
    // while transitions use the index returned by AddState.
    const int32_t id = TakeNamedIndex();
    SAnimationOptions options;
    Handler* handler = nullptr;
    CAnimNodeDefinition* node = nullptr;
    if (value.IsTable())
    {
        ReadAnimationOptions(value, options, handler, id);
        InternalReadAnimation(value, handler);
        node = ReadAnimationNode(ReadDefinitionKey(value, K::Animation), options, handler, id, true);
    }
    else if (value.IsString())
    {
        node = CreateAnimationNode(String(value.ToString()), options, id);
    }
    if (node == nullptr)
    {
        CBlendTreeFSMState::Release(handler);
        return -1;
    }
    // Tested only after the node has been read, because a random select clears resetOnEntry and
    // brings its own handler instead. The one-shot handler goes in front of the handlers read from
    // the table.
    if (options.resetOnEntry)
        handler = CBlendTreeFSMState::Combine(CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get(), handler);
    const uint32_t index = fsm.AddState(name, node, handler);
    if (ReadDefinitionBool(value, K::IsStartingState))
        fsm.SetStartingState(int32_t(index));
    // A loop with a duration gets a transition from the state to itself. CBlendTreeFSM::SetState
    // refuses to enter the current state again, but HandleEvent fires the signal all the same, so
    // StateReInitSignal does the work and the blend of 0 has no effect.
    if (options.loopDurationSet)
        fsm.AddTransition(index, index, CBlendTreeSignal(EAnimationEvents::LOOP_RENEW, id), 0.0f,
                          CBlendTreeFSMState::StateReInitSignal::Get());
    return int32_t(index);
}

// Fills the options and appends a handler for each feature the table asks for. The chain is passed
// back through the reference and stays the caller's to attach or release, whatever becomes of the
// state.
void CBlendTreeControllerDefinition::ReadAnimationOptions(const CScriptObject& table, SAnimationOptions& options,
                                                          Handler*& handler, int32_t id)
{
    options.speed = ReadDefinitionFloat(table, K::SpeedMultiplier, options.speed);
    if (ReadDefinitionBool(table, K::Loop))
    {
        options.loop = true;
        // Looping alone switches the reset on entry off; LoopResetsAnimation keeps the setting the
        // options came in with.
        if (!ReadDefinitionBool(table, K::LoopResetsAnimation))
            options.resetOnEntry = false;
        // A loop is limited unless LoopForever is set. loopDurationSet tells ReadState to add the
        // LOOP_RENEW transition, which carries the same id as this handler.
        if (!ReadDefinitionBool(table, K::LoopForever))
        {
            const float duration = ReadDefinitionFloat(table, K::LoopDuration);
            handler = CBlendTreeFSMState::Combine(handler, new BaseDurationHandler(AddPrivateValue(0.0f), id, duration));
            options.loopDurationSet = true;
        }
    }
    const CScriptObject attachment = ReadDefinitionKey(table, K::SynchronizeWithAttachment);
    const char* attachmentName = ReadDefinitionText(attachment, K::AttachmentName);
    const char* attachmentAnimation = ReadDefinitionText(attachment, K::AttachmentAnimation);
    // Both names are needed; with just one of them the whole block is ignored.
    if (attachmentName != nullptr && attachmentAnimation != nullptr)
        handler = CBlendTreeFSMState::Combine(
            handler, new SynchronizeWithAttachmentHandler(String(attachmentName), String(attachmentAnimation)));
    if (ReadDefinitionBool(table, K::DisableIK))
        handler = CBlendTreeFSMState::Combine(handler, CBlendTreeFSMState::DisableIKDefaultStateHandler::Get());
    const char* init = ReadDefinitionText(table, K::SignalOnInit);
    const char* exit = ReadDefinitionText(table, K::SignalOnExit);
    // One combined handler serves a state with both texts, and the single forms cover the rest, so
    // exactly one handler is added when either text is present.
    if (init != nullptr && exit != nullptr)
        handler = CBlendTreeFSMState::Combine(handler, new SignalState(init, exit));
    else if (init != nullptr)
        handler = CBlendTreeFSMState::Combine(handler, new SignalStateInit(init));
    else if (exit != nullptr)
        handler = CBlendTreeFSMState::Combine(handler, new SignalStateExit(exit));
    options.floatTracks = ReadDefinitionBool(table, K::UseFloatTracks);
}

CAnimNodeAnimationDefinition* CBlendTreeControllerDefinition::CreateAnimationNode(const String& fileName,
                                                                                  const SAnimationOptions& options,
                                                                                  int32_t id)
{
    // A node definition cannot be built without the prototype skeleton. The null makes ReadState
    // refuse the state, while select and blend readers just skip the child.
    if (m_prototypeSkeleton == nullptr)
        return nullptr;
    auto* node = new CAnimNodeAnimationDefinition(m_animationFolder + fileName, *m_prototypeSkeleton, options.loop,
                                                  m_services.nodes);
    node->SetIndex(id);
    node->floatTracks = options.floatTracks;
    node->speed = options.speed;
    // With a reset on entry the node's initial speed is 0 and its playing speed is kept apart in
    // speed; otherwise both are the same. For a multiplier of 1.5 that gives 0 and 1.5, or 1.5 and
    // 1.5.
    node->initialSpeed = options.resetOnEntry ? 0.0f : options.speed;
    node->oneShot = !options.loop;
    return node;
}

// Turns an animation value into a node, calling itself for children: a string is one file, type 1
// a random select, type 2 a weighted blend, and a table of another type names one file. Children
// share the state's id, options and handler chain, so what a nested read changes there applies to
// the whole state. topLevel is true only for the state's own node.
CAnimNodeDefinition* CBlendTreeControllerDefinition::ReadAnimationNode(const CScriptObject& value,
                                                                       SAnimationOptions& options, Handler*& handler,
                                                                       int32_t id, bool topLevel)
{
    if (!value.IsTable())
        return value.IsString() ? CreateAnimationNode(String(value.ToString()), options, id) : nullptr;

    const int64_t type = ReadDefinitionInt(value, K::Type);
    if (type == 1)
    {
        const CScriptObject animations = ReadDefinitionKey(value, K::Animations);
        // A random select is accepted only as the state's own node; inside another select or a
        // blend it is refused and the parent leaves that child out.
        if (!topLevel || animations.IsNull())
            return nullptr;
        auto* select = new CAnimNodeSelectDefinition();
        select->SetIndex(id);
        const std::vector<CScriptObject> elements = ValuesOf(animations);
        for (size_t i = 0; i < elements.size(); ++i)
        {
            CAnimNodeDefinition* child = ReadAnimationNode(elements[i], options, handler, id, false);
            if (child == nullptr)
                continue;
            // The bit follows the position in the script list, not the count of accepted children.
            // If element 1 is refused, elements 0 and 2 still get bits 1 and 4. From position 32
            // on the bits are 0, as a shift that wide is undefined for a 32-bit value.
            child->SetHash(MixIntoHashWord(child->GetHash(), RandomChildBits(i)));
            select->AddChild(child);
        }
        handler = CBlendTreeFSMState::Combine(CBlendTreeFSMState::RandomAnimationsDefaultStateHandler::Get(), handler);
        // Cleared only now, after the children were created, so they keep the initial speed that
        // the old setting gave them. ReadState then sees false and does not add the one-shot
        // handler to the random one.
        options.resetOnEntry = false;
        return select;
    }
    if (type == 2)
    {
        const CScriptObject animations = ReadDefinitionKey(value, K::Animations);
        // The weight index is tested by presence, so a blend without one is refused instead of
        // being driven by whatever a missing number reads as.
        if (!HasDefinitionKey(value, K::MasterWeight) || animations.IsNull())
            return nullptr;
        const int32_t master = int32_t(ReadDefinitionInt(value, K::MasterWeight));
        auto* blend = new CAnimNodeBlendDefinition();
        blend->SetIndex(id);
        for (const CScriptObject& element : ValuesOf(animations))
        {
            // An element that is not a table is a file name and gets the plain weight. A table
            // wraps the animation under its own key, so that the remap values can stand beside it.
            if (!element.IsTable())
            {
                CAnimNodeDefinition* child = ReadAnimationNode(element, options, handler, id, false);
                if (child == nullptr)
                    continue;
                child->SetMasterWeight(master);
                blend->AddChild(child);
                continue;
            }
            // The wrapped value may itself be a table, which is how one blend nests inside
            // another.
            CAnimNodeDefinition* child =
                ReadAnimationNode(ReadDefinitionKey(element, K::Animation), options, handler, id, false);
            if (child == nullptr)
                continue;
            const CScriptObject remapped = ReadDefinitionKey(element, K::Remapped);
            float r[4] = {};
            const int64_t count = remapped.GetSize();
            for (int64_t i = 0; i < count && i < 4; ++i)
                r[i] = remapped.GetValue(CScriptKey(i)).ToFloat();
            // The number of values picks the form: [0, 5, 10] calls SetMasterWeightRemapped with
            // those three, and four or more use the first four. With fewer than three, the values
            // read are dropped and the master weight is used unchanged.
            if (count >= 4)
                child->SetMasterWeightRemapped4(master, r[0], r[1], r[2], r[3]);
            else if (count == 3)
                child->SetMasterWeightRemapped(master, r[0], r[1], r[2]);
            else
                child->SetMasterWeight(master);
            blend->AddChild(child);
        }
        // Only the outermost blend adds a blend handler, so nested blends do not put a second one
        // on the same state.
        if (topLevel)
        {
            Handler* shared = options.resetOnEntry
                                  ? static_cast<Handler*>(CBlendTreeFSMState::BlendNodeWithResetHandler::Get())
                                  : static_cast<Handler*>(CBlendTreeFSMState::BlendNodeHandler::Get());
            handler = CBlendTreeFSMState::Combine(shared, handler);
        }
        return blend;
    }
    // Here the animation must be a file name; a nested table is refused, unlike in the elements of
    // a blend.
    const CScriptObject file = ReadDefinitionKey(value, K::Animation);
    return file.IsString() ? CreateAnimationNode(String(file.ToString()), options, id) : nullptr;
}

// Adds the ways into and out of a state that ReadState has already made. All states must exist
// first, since targets are looked up by name and unknown ones are dropped. The blend time narrows
// step by step: with a passed value of 0.1, Blend 0.2 and BlendOut 0.4, entering takes 0.2 and
// leaving 0.4, unless an entry sets its own Blend.
void CBlendTreeControllerDefinition::ReadAnimationTransitions(const String& stateName, const CScriptObject& state,
                                                              CBlendTreeFSMDefinition& fsm, float blend,
                                                              bool noDefaultTransitionsIn,
                                                              const CScriptObject& defaultTransitions)
{
    const int32_t d = fsm.FindState(stateName);
    if (d < 0)
        return;
    const int32_t c = fsm.GetDefaultState();
    CAnimNodeDefinition* node = fsm.GetStateNode(uint32_t(d));
    const int32_t animId = node != nullptr ? node->GetIndex() : -1;

    blend = ReadDefinitionFloat(state, K::Blend, blend);
    const CScriptObject transitionsIn = ReadDefinitionKey(state, K::TransitionsIn);
    // A list under this key replaces the default PLAY transition, even when the list is empty.
    if (!transitionsIn.IsNull())
    {
        const float blendIn = ReadDefinitionFloat(state, K::BlendIn, blend);
        for (const CScriptObject& entry : ValuesOf(transitionsIn))
        {
            // Incoming transitions start from the default state, so without one there is nothing
            // to add. The test comes before ReadSignals so that no signal chain is built without a
            // transition to hold it.
            if (!entry.IsTable() || !fsm.IsState(c))
                continue;
            Signal* signal = ReadSignals(entry, fsm, d, node);
            const float b = ReadDefinitionFloat(entry, K::Blend, blendIn);
            fsm.AddTransition(uint32_t(c), uint32_t(d), ReadAnimationEvent(entry, animId), b, signal);
        }
    }
    else if (!noDefaultTransitionsIn && !ReadDefinitionBool(state, K::NoDefaultTransitionsIn) && d != c &&
             fsm.IsState(c))
    {
        fsm.AddTransition(uint32_t(c), uint32_t(d), CBlendTreeSignal(EAnimationEvents::PLAY, stateName), blend, nullptr);
    }

    // Replaces the blend for everything below, the shared default transitions included; the
    // incoming transitions above have already used the earlier value.
    blend = ReadDefinitionFloat(state, K::BlendOut, blend);
    const CScriptObject transitions = ReadDefinitionKey(state, K::Transitions);
    if (!transitions.IsNull())
    {
        for (const CScriptObject& entry : ValuesOf(transitions))
            ReadTransition(stateName, entry, fsm, blend);
    }
    else if (d != c && fsm.IsState(c))
    {
        // A looping state gets no return on ANIM_FINISHED and goes back to the default state on
        // STOP only. The event carries the node's index, STOP the state's name.
        if (!ReadDefinitionBool(state, K::Loop))
            fsm.AddTransition(uint32_t(d), uint32_t(c), CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, animId), blend,
                              nullptr);
        fsm.AddTransition(uint32_t(d), uint32_t(c), CBlendTreeSignal(EAnimationEvents::STOP, stateName), blend, nullptr);
    }

    // Read after the state's own transitions because ReadTransition keeps the first one for an
    // event, so a state can override a shared default by listing the same event itself.
    if (!ReadDefinitionBool(state, K::NoDefaultTransitions) && defaultTransitions.IsArray())
        for (const CScriptObject& entry : ValuesOf(defaultTransitions))
            ReadTransition(stateName, entry, fsm, blend);

    if (const char* with = ReadDefinitionText(state, K::SynchronizeWith))
    {
        // The handler stores the other state's index, so that state must already be in the
        // machine; an unknown name is skipped.
        const int32_t f = fsm.FindState(String(with));
        if (f >= 0)
            fsm.GetState(uint32_t(d)).AddHandler(new SynchronizationHandler(uint32_t(f)));
    }
}

void CBlendTreeControllerDefinition::ReadTransition(const String& stateName, const CScriptObject& table,
                                                    CBlendTreeFSMDefinition& fsm, float blend)
{
    const int32_t a = fsm.FindState(stateName);
    if (a < 0 || !table.IsTable())
        return;
    CAnimNodeDefinition* node = fsm.GetStateNode(uint32_t(a));
    const int32_t animId = node != nullptr ? node->GetIndex() : -1;
    Signal* signal = ReadSignals(table, fsm, a, node);

    int32_t target = fsm.GetDefaultState();
    // Without a target name the transition leads to the default state. A name that is not found
    // gives a negative index and is refused below; it does not fall back to the default.
    if (const char* name = ReadDefinitionText(table, K::Target))
        target = fsm.FindState(String(name));
    blend = ReadDefinitionFloat(table, K::Blend, blend);
    const CBlendTreeSignal event = ReadAnimationEvent(table, animId);
    // A target that names no state is no transition; the first transition
    // of an event wins.
    if (!fsm.IsState(target) || fsm.HasTransition(uint32_t(a), event))
    {
        CBlendTreeFSMState::Release(signal);
        return;
    }
    if (const char* animation = ReadDefinitionText(table, K::TransitionAnimation))
    {
        // The transition state plays once and carries no signal.
        CBlendTreeFSMState::Release(signal);
        if (m_prototypeSkeleton == nullptr)
            return;
        auto* transitionNode = new CAnimNodeAnimationDefinition(m_animationFolder + animation, *m_prototypeSkeleton,
                                                                false, m_services.nodes);
        // The transition node takes a number from the same counter as the states, so its index
        // differs from theirs.
        transitionNode->SetIndex(TakeNamedIndex());
        // The name is built from both state indices and the file: from state 2 to state 0 with
        // "turn" it is "T_2_0_turn".
        const String name = String::Format("T_%d_%d_%s", a, target, animation);
        fsm.AddTransitionState(name, transitionNode, uint32_t(a), uint32_t(target), event, blend, nullptr, nullptr);
        return;
    }
    fsm.AddTransition(uint32_t(a), uint32_t(target), event, blend, signal);
}

// Collects everything a transition should fire into one chain, in the order of the tests below, or
// returns null if the table asks for nothing. The caller owns the chain and must hand it to a
// transition or release it.
CBlendTreeFSMState::Signal* CBlendTreeControllerDefinition::ReadSignals(const CScriptObject& table,
                                                                         CBlendTreeFSMDefinition&, int32_t sourceIndex,
                                                                         CAnimNodeDefinition* sourceNode)
{
    if (!table.IsTable())
        return nullptr;
    const int32_t animId = sourceNode != nullptr ? sourceNode->GetIndex() : -1;
    Signal* chain = nullptr;
    if (const char* text = ReadDefinitionText(table, K::Signal))
        chain = CBlendTreeFSMState::Combine(chain, new CBlendTreeFSMState::SimpleScriptEventSignal(text));
    const CScriptObject animationSignal = ReadDefinitionKey(table, K::AnimationSignal);
    if (!animationSignal.IsNull())
        chain = CBlendTreeFSMState::Combine(
            chain, new CBlendTreeFSMState::AnimationEventSignal(ReadAnimationEvent(animationSignal, animId)));
    // Freeze and run exclude each other; when both are set, freeze wins.
    if (ReadDefinitionBool(table, K::FreezeAnimation))
        chain = CBlendTreeFSMState::Combine(chain, CBlendTreeFSMState::FreezeAnimationSignal::Get());
    else if (ReadDefinitionBool(table, K::RunAnimation))
        chain = CBlendTreeFSMState::Combine(chain, CBlendTreeFSMState::RunAnimationSignal::Get());
    if (ReadDefinitionBool(table, K::SynchronizeProgress))
        chain = CBlendTreeFSMState::Combine(chain, new CBlendTreeFSMState::StateSynchronizeSignal(uint32_t(sourceIndex)));
    if (ReadDefinitionBool(table, K::SynchronizeProgressInverted))
        chain = CBlendTreeFSMState::Combine(
            chain, new CBlendTreeFSMState::StateSynchronizeInvertedSignal(uint32_t(sourceIndex)));
    // Tested by presence because 0 is a usable snap position. Exactly 1 uses the shared
    // snap-to-end signal, and other values need an object of their own to hold the position.
    if (HasDefinitionKey(table, K::SnapTo))
    {
        const float to = ReadDefinitionFloat(table, K::SnapTo);
        chain = CBlendTreeFSMState::Combine(chain, to == 1.0f ? static_cast<Signal*>(CBlendTreeFSMState::SnapToEndSignal::Get())
                                                              : new CBlendTreeFSMState::SnapToSignal(to));
    }
    for (const CScriptObject& entry : ValuesOf(ReadDefinitionKey(table, K::MultiSignal)))
    {
        const char* type = ReadDefinitionText(entry, K::MultiSignalType);
        if (type == nullptr)
            continue;
        if (std::strcmp(type, "Signal") == 0)
        {
            if (const char* text = ReadDefinitionText(entry, K::Signal))
                chain = CBlendTreeFSMState::Combine(chain, new CBlendTreeFSMState::SimpleScriptEventSignal(text));
        }
        else if (std::strcmp(type, "AnimationSignal") == 0)
        {
            // The event keys sit in the entry itself here, not in a nested table. Passing -1 means
            // that such an event never carries the source animation's index.
            chain = CBlendTreeFSMState::Combine(chain, new CBlendTreeFSMState::AnimationEventSignal(ReadAnimationEvent(entry, -1)));
        }
    }
    // The signals from InternalReadSignals come last, behind those read here.
    return CBlendTreeFSMState::Combine(chain, InternalReadSignals(table, sourceNode));
}

// Builds an event from its kind and at most one qualifier. Text data takes precedence and leaves
// the id at -1; otherwise ANIM_FINISHED carries animId, and other kinds do so only on request.
// With animId 7, ANIM_FINISHED without data gives id 7, and another kind without the flag gives
// -1.
CBlendTreeSignal CBlendTreeControllerDefinition::ReadAnimationEvent(const CScriptObject& table, int32_t animId) const
{
    const int32_t kind = int32_t(ReadDefinitionInt(table, K::Event));
    if (const char* data = ReadDefinitionText(table, K::EventData))
        return CBlendTreeSignal(kind, -1, String(data));
    const bool useId = kind == EAnimationEvents::ANIM_FINISHED || ReadDefinitionBool(table, K::EventUseAnimationId);
    return CBlendTreeSignal(kind, useId ? animId : -1);
}

// Builds the node for a movement set: a string is one looping file, a table gives up to four gaits
// blended by the speed value. Bits are only added to flags, so the caller must set its starting
// value.
CAnimNodeDefinition* CBlendTreeControllerDefinition::ReadLocomotionSet(const CScriptObject& value,
                                                                       const SLocomotionSetIndices& indices,
                                                                       int32_t& flags)
{
    if (value.IsString())
    {
        if (m_prototypeSkeleton == nullptr)
            return nullptr;
        return new CAnimNodeAnimationDefinition(m_animationFolder + value.ToString(), *m_prototypeSkeleton, true,
                                                m_services.nodes);
    }
    if (!value.IsTable())
        return nullptr;
    const float speed = ReadDefinitionFloat(value, K::SpeedMultiplier);
    const bool hasIdle = HasDefinitionKey(value, K::Idle);
    bool hasWalk = HasDefinitionKey(value, K::Walk) || HasDefinitionKey(value, K::WalkFront);
    const bool hasRun = HasDefinitionKey(value, K::Run) || HasDefinitionKey(value, K::RunFront);
    const bool hasSprint = HasDefinitionKey(value, K::Sprint) || HasDefinitionKey(value, K::SprintFront);

    CAnimNodeDefinition* idle = hasIdle ? ReadIdleNode(value, flags) : nullptr;
    CAnimNodeDefinition* walk = hasWalk ? ReadDirectionalSet(value, indices, "walk", flags, speed) : nullptr;
    CAnimNodeDefinition* run = hasRun ? ReadDirectionalSet(value, indices, "run", flags, speed) : nullptr;
    CAnimNodeDefinition* sprint = nullptr;
    if (hasSprint)
    {
        sprint = ReadDirectionalSet(value, indices, "sprint", flags, speed);
        flags |= LOCOMOTION_SPRINT;
    }
    const int n = int(hasIdle) + int(hasWalk) + int(hasRun) + int(hasSprint);
    // With a single gait there is nothing to blend by speed, so its node is returned as it is and
    // the speed-blend flag stays off.
    if (n <= 1)
        return idle != nullptr ? idle : walk != nullptr ? walk : run != nullptr ? run : sprint;

    flags |= LOCOMOTION_SPEED_BLEND;
    auto* blend = new CAnimNodeBlendDefinition();
    CAnimNodeDefinition* first = idle;
    if (!hasIdle)
    {
        // Walk leads and no longer counts as the walk entry below.
        first = walk;
        walk = nullptr;
        hasWalk = false;
    }
    // The half width of the first entry matches where the next gait peaks: 5 with three or more
    // gaits, 15 when sprint is the only partner, otherwise 10. Idle with walk gives idle (-10, 0,
    // 10) and walk (0, 10, 15); all four gaits peak at 0, 5, 10 and 15.
    const float x = n >= 3 ? 5.0f : hasSprint ? 15.0f : 10.0f;
    const int32_t m = indices.speed;
    // Gaits that produced no node are left out. The speed weight goes on the gait's top node, so a
    // directional blend keeps its children's direction weights underneath.
    auto add = [&](CAnimNodeDefinition* node, float lo, float peak, float hi) {
        if (node == nullptr)
            return;
        node->SetMasterWeightRemapped(m, lo, peak, hi);
        blend->AddChild(node);
    };
    add(first, -x, 0.0f, x);
    if (hasWalk)
        hasRun ? add(walk, 0.0f, 5.0f, 10.0f) : add(walk, 0.0f, 10.0f, 15.0f);
    // After walk has moved to the front hasWalk is false, so run starts at 0 instead of 5. Walk,
    // run and sprint thus become (-5, 0, 5), (0, 10, 15) and (10, 15, 20).
    if (hasRun)
        hasWalk ? add(run, 5.0f, 10.0f, 15.0f) : add(run, 0.0f, 10.0f, 15.0f);
    if (hasSprint)
        hasWalk || hasRun ? add(sprint, 10.0f, 15.0f, 20.0f) : add(sprint, 0.0f, 15.0f, 30.0f);
    return blend;
}

// Makes an eight-way blend if files for all directions are present, otherwise a single node for
// the front file. Without a front file it returns null, whatever other directions exist.
CAnimNodeDefinition* CBlendTreeControllerDefinition::ReadDirectionalSet(const CScriptObject& value,
                                                                        const SLocomotionSetIndices& indices,
                                                                        const char* base, int32_t& flags, float speed)
{
    if (m_prototypeSkeleton == nullptr)
        return nullptr;
    const String baseName(base);
    // The bare name is tried before the suffixed one, so "walk" wins over "walk_f" when both are
    // given.
    CScriptObject front = ReadDefinitionString(value, base);
    if (front.IsNull())
        front = ReadDefinitionString(value, (baseName + "_f").GetText());
    if (front.IsNull())
        return nullptr;
    auto leaf = [&](const char* file) {
        auto* node = new CAnimNodeAnimationDefinition(m_animationFolder + file, *m_prototypeSkeleton, true,
                                                      m_services.nodes);
        node->speed = speed;
        node->initialSpeed = speed;
        return node;
    };
    // All seven names are gathered before a node is made, so falling back to the front file at the
    // first gap leaves no half-built blend behind.
    CScriptObject others[7];
    for (int k = 0; k < 7; ++k)
    {
        others[k] = ReadDefinitionString(value, (baseName + kDirectionSuffixes[k]).GetText());
        if (others[k].IsNull())
            return leaf(front.ToString());
    }
    auto* blend = new CAnimNodeBlendDefinition();
    for (int k = 0; k < 8; ++k)
    {
        CAnimNodeAnimationDefinition* child = leaf(k == 0 ? front.ToString() : others[k - 1].ToString());
        // The order of indices.directions must match the children: entry 0 is the front, and entry
        // k belongs to suffix k - 1, so entry 1 drives "_b" and entry 7 "_bl".
        child->SetMasterWeight(indices.directions[k]);
        blend->AddChild(child);
    }
    flags |= LOCOMOTION_DIRECTIONAL;
    return blend;
}
