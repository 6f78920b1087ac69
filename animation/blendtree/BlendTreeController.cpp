/*
 * Runs the blend tree of one agent. Init builds the nodes, state machines and event handlers from
 * a definition and ties them to a skeleton; after that Update moves parameters toward their
 * targets and fires due timed events, while signals go to the active machines and then to the
 * active handlers. Machines and handlers live in vectors, and the active ones are also chained
 * into lists by address, so those vectors must not grow while entries are linked.
 */
#include "animation/blendtree/BlendTreeController.h"

#include "animation/AnimationAgents.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MathConstants.h"
#include "script/ScriptCall.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cassert>
#include <cmath>

CBlendTreeController::CBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition,
                                           CAnimationSystem& system)
    : m_definition(definition), m_system(system), m_owner(owner), m_privateValues(definition.GetPrivateValues())
{
    m_definition.AddLiveController();
}

CBlendTreeController::~CBlendTreeController()
{
    // The skeleton may hold another controller by now; only a link that still points here is cut.
    if (m_skeleton != nullptr && m_skeleton->GetController() == this)
        m_skeleton->SetController(nullptr);
    m_handlers.clear();
    m_fsms.clear();
    // Reported last, when the machines and handlers built from the definition are gone.
    m_definition.RemoveLiveController();
}

// ---- Initialisation

bool CBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    // Set before anything starts: machines and handlers are given this controller, and
    // SetMasterWeight does nothing while there is no skeleton.
    m_skeleton = &skeleton;
    skeleton.SetBlendTreeMasterWeightsCount(GetMasterWeightCount());

    const auto& descriptors = m_definition.GetParameterDescriptors();
    m_parameters.clear();
    m_activeParameters.clear();
    for (uint32_t i = 0; i < descriptors.size(); ++i)
    {
        m_parameters.push_back(SParameter{descriptors[i].kind, descriptors[i].rate, descriptors[i].callback, {0, 0}, {0, 0}});
        // Each parameter begins active, with current and target at 0. Unless a target is set
        // earlier, the first Update finds it arrived, takes it off the list and runs its callback
        // once with 0.
        m_activeParameters.push_back(i);
    }

    CWorld* world = skeleton.GetWorld();
    CAnimNodeBuildContext context(skeleton, entityId, m_definition.GetNamedCount(),
                                  world != nullptr ? &world->GetAnimationEvents() : nullptr);
    // The nodes come before the machines and handlers, which look up named nodes in the context
    // this creation fills.
    if (const CAnimNodeDefinition* root = m_definition.GetRoot())
        skeleton.SetBlendTreeRoot(root->CreateNode(context));

    const uint32_t fsmCount = m_definition.GetFSMDefinitionCount();
    m_fsms.clear();
    // Sized in one go before an entry is linked: the active lists keep addresses into this vector,
    // and a reallocation would leave them dangling.
    m_fsms.resize(fsmCount);
    for (uint32_t i = 0; i < fsmCount; ++i)
    {
        const CBlendTreeFSMDefinition& definition = m_definition.GetFSMDefinition(i);
        // The cast gives null when the named node is of another kind; the machine is made with
        // that null all the same.
        auto* select = dynamic_cast<CAnimNodeSelect*>(context.GetNamedNode(definition.GetSelect().GetIndex()));
        m_fsms[i].name = definition.GetName();
        m_fsms[i].instance = std::make_unique<CBlendTreeFSM>(definition, *this, select);
    }
    const uint32_t handlerCount = m_definition.GetEventHandlerDefinitionCount();
    m_handlers.clear();
    m_handlers.resize(handlerCount);
    for (uint32_t j = 0; j < handlerCount; ++j)
    {
        const CBlendTreeCustomEventHandlerDefinition& definition = m_definition.GetEventHandlerDefinition(j);
        m_handlers[j].name = definition.GetName();
        // The entry takes ownership of the handler that CreateHandler returns.
        m_handlers[j].instance.reset(definition.CreateHandler(context, *this));
    }

    // The start-up lists run in index order, lowest at the head: each entry is
    // linked at the head, so they are linked from the highest index down.
    for (uint32_t i = fsmCount; i-- > 0;)
        if (m_definition.GetFSMDefinition(i).IsActiveAtStart())
            Link(m_activeFsms, m_fsms[i]);
    // A second pass, so that all start-up machines are linked before the first one starts: a
    // signal raised from within a Start already reaches those still to be started.
    for (uint32_t i = 0; i < fsmCount; ++i)
        if (m_definition.GetFSMDefinition(i).IsActiveAtStart())
            m_fsms[i].instance->Start();
    for (uint32_t j = handlerCount; j-- > 0;)
        if (m_definition.GetEventHandlerDefinition(j).IsActiveAtStart())
            Link(m_activeHandlers, m_handlers[j]);
    for (uint32_t j = 0; j < handlerCount; ++j)
        if (m_definition.GetEventHandlerDefinition(j).IsActiveAtStart())
            m_handlers[j].instance->Activate();

    // Slot n of the table holds the named node with index n, so positions agree with the
    // definition's node indices.
    SNodeTable table{&skeleton, {}, entityId};
    for (uint32_t n = 0; n < context.GetNamedCount(); ++n)
        table.nodes.push_back(context.GetNamedNode(int32_t(n)));
    OnNodesCreated(table);

    // Attached last, so the skeleton gets its controller only when nodes, machines and handlers
    // are in place.
    skeleton.SetController(this);
    return true;
}

bool CBlendTreeController::InitFromOwnerEntity()
{
    IAnimationAgent* agent = GetAgents().GetAgent(m_owner);
    CEntity* entity = agent != nullptr ? agent->GetControlledEntity() : nullptr;
    constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
    // Both bits must be present; a test for a nonzero result would let through an entity with just
    // one of them.
    if (entity == nullptr || (entity->GetTypeFlags() & kSkinnedMesh) != kSkinnedMesh)
        return false;
    CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(entity->GetAnimatedSkeleton());
    if (skeleton == nullptr || !Init(*skeleton, int32_t(entity->GetId())))
        return false;
    // Called after Init, so the world looks at the entity with the controller already attached.
    entity->GetWorld().UpdatePreTickLists(*entity);
    return true;
}

// ---- Update

void CBlendTreeController::Update()
{
    const float delta = GetGameDelta();
    for (size_t i = 0; i < m_activeParameters.size();)
    {
        SParameter& parameter = m_parameters[m_activeParameters[i]];
        // After an erase the next parameter has moved into slot i, so i advances only when nothing
        // was removed.
        if (StepParameter(parameter, delta * parameter.rate))
            m_activeParameters.erase(m_activeParameters.begin() + ptrdiff_t(i));
        else
            ++i;
        // Also runs on the arriving step, so the callback sees the final value. The list has been
        // updated by then: a parameter the callback activates is appended and stepped later in
        // this same loop.
        if (parameter.callback != nullptr)
            parameter.callback(*this, parameter.current);
    }

    while (!m_timedEvents.IsEmpty() && GetGameTime() >= m_timedEvents.GetEarliest())
    {
        // Popped before it fires, so Fire can queue further events; one that is already due is
        // fired by this same loop.
        CTimedEvent* event = m_timedEvents.Pop().event;
        event->Fire(*this);
        // An event that is not shared belongs to this loop once popped and ends with its firing; a
        // shared one must survive it.
        if (!event->IsShared())
            delete event;
    }
}

namespace
{
// An angle parameter brought back toward [-pi, pi] by whole turns.
float WrapParameterAngle(float x)
{
    // Adding pi before dividing counts the turns to remove: for 4, (4 + 3.14) / 6.28 is 1.14, cut
    // to 1, which gives 4 - 6.28 = -2.28. Values from -pi to pi stay as they are.
    if (x > kPi)
        x += std::trunc((x + kPi) * (-1.0f / kTwoPi)) * kTwoPi;
    // The mirrored case: -4 gains one turn and becomes 2.28.
    if (x < -kPi)
        x += std::trunc((kPi - x) * (1.0f / kTwoPi)) * kTwoPi;
    return x;
}
} // namespace

// Moves current toward target by at most step; true means it has arrived, and Update then drops it
// from the active list.
bool CBlendTreeController::StepParameter(SParameter& parameter, float step)
{
    float* current = parameter.current;
    const float* target = parameter.target;
    if (parameter.kind == CBlendTreeControllerDefinition::PARAMETER_POINT)
    {
        const float dx = target[0] - current[0];
        const float dy = target[1] - current[1];
        const float distance = std::sqrt(dx * dx + dy * dy);
        // A point moves along the straight line, so both components arrive together: from (0, 0)
        // to (3, 4) with step 1 the distance is 5 and the point reaches (0.6, 0.8). With a step of
        // 0 or more, this test also keeps the division below from dividing by 0.
        if (distance > step)
        {
            current[0] += dx * step / distance;
            current[1] += dy * step / distance;
            return false;
        }
        current[0] = target[0];
        current[1] = target[1];
        return true;
    }
    const bool angle = parameter.kind == CBlendTreeControllerDefinition::PARAMETER_ANGLE;
    float d = target[0] - current[0];
    // Makes an angle take the shorter way round: from 3 to -3 the difference of -6 becomes 0.28,
    // so the angle rises through pi. With step 0.2 it reaches 3.2, which is wrapped below to
    // -3.08.
    if (angle)
        d = WrapParameterAngle(d);
    if (std::fabs(d) > step)
    {
        current[0] += d > 0.0f ? step : -step;
        if (angle)
            current[0] = WrapParameterAngle(current[0]);
        return false;
    }
    // The target is copied, not approached by adding d, so no rounding error is left behind.
    current[0] = target[0];
    return true;
}

void CBlendTreeController::AddActiveParameter(uint32_t index)
{
    // An index may be listed only once; a second entry would step the parameter twice in one
    // Update.
    for (uint32_t moving : m_activeParameters)
        if (moving == index)
            return;
    m_activeParameters.push_back(index);
}

void CBlendTreeController::SetParameter(uint32_t index, float value)
{
    assert(index < m_parameters.size());
    SParameter& parameter = m_parameters[index];
    // Compared with the old target, not with the current value: repeating a target neither
    // activates the parameter again nor brings further callbacks.
    if (parameter.target[0] == value)
        return;
    parameter.target[0] = value;
    AddActiveParameter(index);
}

void CBlendTreeController::SetVectorParameter(uint32_t index, float x, float y)
{
    assert(index < m_parameters.size());
    SParameter& parameter = m_parameters[index];
    if (parameter.target[0] == x && parameter.target[1] == y)
        return;
    parameter.target[0] = x;
    parameter.target[1] = y;
    AddActiveParameter(index);
}

// ---- Active lists

template <class TEntry>
void CBlendTreeController::Link(TEntry*& head, TEntry& entry)
{
    // Entries go in at the head, so the one activated last is offered a signal first. The entry
    // must not be in the list yet, as its old links are overwritten here.
    entry.previous = nullptr;
    entry.next = head;
    if (head != nullptr)
        head->previous = &entry;
    head = &entry;
    entry.linked = true;
}

template <class TEntry>
void CBlendTreeController::Unlink(TEntry*& head, TEntry& entry)
{
    // Without a previous entry this one is the head, so the head itself must move on.
    if (entry.previous != nullptr)
        entry.previous->next = entry.next;
    else
        head = entry.next;
    if (entry.next != nullptr)
        entry.next->previous = entry.previous;
    // next stays: a walk standing on this entry goes on from there.
    entry.previous = nullptr;
    entry.linked = false;
}

// Saved states link and unlink entries too (BlendTreeControllerState.cpp).
template void CBlendTreeController::Link(SFsmEntry*&, SFsmEntry&);
template void CBlendTreeController::Link(SHandlerEntry*&, SHandlerEntry&);
template void CBlendTreeController::Unlink(SFsmEntry*&, SFsmEntry&);
template void CBlendTreeController::Unlink(SHandlerEntry*&, SHandlerEntry&);

void CBlendTreeController::ActivateById(uint32_t id)
{
    // The bit tells the two kinds of id apart: 0x80000002 is handler 2, plain 2 is machine 2.
    if ((id & kHandlerIdBit) != 0)
    {
        const uint32_t index = id & ~kHandlerIdBit;
        assert(index < m_handlers.size());
        SHandlerEntry& entry = m_handlers[index];
        if (entry.linked)
            return;
        // Linked before Activate, so a nested request to activate the same handler finds it linked
        // and returns.
        Link(m_activeHandlers, entry);
        entry.instance->Activate();
        return;
    }
    assert(id < m_fsms.size());
    SFsmEntry& entry = m_fsms[id];
    if (entry.linked)
        return;
    Link(m_activeFsms, entry);
    entry.instance->Start();
}

void CBlendTreeController::DeactivateById(uint32_t id)
{
    if ((id & kHandlerIdBit) != 0)
    {
        const uint32_t index = id & ~kHandlerIdBit;
        assert(index < m_handlers.size());
        SHandlerEntry& entry = m_handlers[index];
        if (!entry.linked)
            return;
        // Unlinked before Deactivate, so a signal raised from there no longer reaches this
        // handler, and a nested request to deactivate it returns at once.
        Unlink(m_activeHandlers, entry);
        entry.instance->Deactivate();
        return;
    }
    assert(id < m_fsms.size());
    SFsmEntry& entry = m_fsms[id];
    if (!entry.linked)
        return;
    Unlink(m_activeFsms, entry);
    entry.instance->Stop();
}

int32_t CBlendTreeController::FindFSMIndex(const String& name) const
{
    return m_definition.FindFSMDefinition(name);
}

int32_t CBlendTreeController::FindEventHandlerIndex(const String& name) const
{
    // Handler identifiers have bit 31 set: only -1 means none.
    const int32_t id = m_definition.FindEventHandlerDefinition(name);
    // Without the bit the result is a position in m_handlers, as GetActiveHandlers reports it;
    // ActivateById and DeactivateById need the bit set again.
    return id == -1 ? -1 : int32_t(uint32_t(id) & ~kHandlerIdBit);
}

std::vector<uint32_t> CBlendTreeController::GetActiveFSMs() const
{
    std::vector<uint32_t> indices;
    // Walks from the head, so the indices come in the order signals are delivered, not in
    // ascending order. An entry's index is its distance from the start of the vector.
    for (const SFsmEntry* entry = m_activeFsms; entry != nullptr; entry = entry->next)
        indices.push_back(uint32_t(entry - m_fsms.data()));
    return indices;
}

std::vector<uint32_t> CBlendTreeController::GetActiveHandlers() const
{
    std::vector<uint32_t> indices;
    for (const SHandlerEntry* entry = m_activeHandlers; entry != nullptr; entry = entry->next)
        indices.push_back(uint32_t(entry - m_handlers.data()));
    return indices;
}

// ---- Signals

bool CBlendTreeController::RaiseSignal(const CBlendTreeSignal& signal)
{
    bool consumed = false;
    for (SFsmEntry* entry = m_activeFsms; entry != nullptr;)
    {
        // Handling a signal may unlink entries, even the one being visited. Its kept next pointer
        // can then lead to an entry that has left the list as well, which this test skips.
        if (entry->linked && entry->instance->HandleEvent(signal, false))
            consumed = true;
        entry = entry->next;
    }
    // Consuming does not stop a signal: handlers get it even when a machine has taken it. The head
    // is read only now, so a handler activated by a machine above is included.
    for (SHandlerEntry* entry = m_activeHandlers; entry != nullptr;)
    {
        if (entry->linked && entry->instance->HandleEvent(signal, false))
            consumed = true;
        entry = entry->next;
    }
    return consumed;
}

bool CBlendTreeController::RaiseSignal(const SBlendTreeSignalKey& signal)
{
    // The machines only look the key up; with no handler active (the usual
    // case) no record, and so no hold on the name, is made at all.
    if (m_activeHandlers != nullptr)
        return RaiseSignal(signal.ToSignal());
    bool consumed = false;
    for (SFsmEntry* entry = m_activeFsms; entry != nullptr;)
    {
        if (entry->linked && entry->instance->HandleEvent(signal, false))
            consumed = true;
        entry = entry->next;
    }
    return consumed;
}

bool CBlendTreeController::BlendedTurn(int32_t weightIndex, float degrees)
{
    constexpr float kInverse90 = 0.011111111f;
    const float a = std::fabs(degrees);
    float w;
    // The weight carries both direction and size of the turn: 45 degrees give 0.5, -45 give -0.5,
    // 90 give 2, 135 give 2.5 and -180 give -3. Magnitudes from 1 up to 2 are left out, which
    // separates turns under 90 degrees from the larger ones.
    if (a >= 90.0f)
    {
        w = (a - 90.0f) * kInverse90 + 2.0f;
        if (!(degrees > 0.0f))
            w = -w;
    }
    else
        w = degrees * kInverse90;
    // Set before the signal, so a machine that reacts to it already finds this turn's weight.
    SetMasterWeight(weightIndex, w);
    return RaiseSignal(CBlendTreeSignal(EAnimationEvents::TURN, -1, String("BlendedTurn")));
}

// ---- Weights, speed, private values

void CBlendTreeController::SetMasterWeight(int32_t index, float value)
{
    // The skeleton ignores indices outside its weights.
    if (m_skeleton != nullptr)
        m_skeleton->SetBlendTreeMasterWeight(index, value);
}

void CBlendTreeController::SetSpeed(float speed)
{
    // The walk over the whole tree below is made only when the speed changes.
    if (speed == m_speed)
        return;
    m_speed = speed;
    if (m_skeleton != nullptr && m_skeleton->GetBlendTreeRoot() != nullptr)
        m_skeleton->GetBlendTreeRoot()->RecursiveOverrideSpeed(speed);
}

// The id is the position in the list, and the first match wins. An empty name finds nothing, even
// if a value were stored under one.
int32_t CBlendTreeController::GetPrivateValueId(const String& name) const
{
    if (name.IsEmpty())
        return -1;
    for (size_t i = 0; i < m_privateValues.size(); ++i)
        if (m_privateValues[i].name == name)
            return int32_t(i);
    return -1;
}

void CBlendTreeController::SetPrivateValue(int32_t id, float value)
{
    // An id of -1 from a failed lookup may be passed on: it is ignored here, and GetPrivateValue
    // answers 0 for it.
    if (id >= 0 && size_t(id) < m_privateValues.size())
        m_privateValues[size_t(id)].value = value;
}

float CBlendTreeController::GetPrivateValue(int32_t id) const
{
    return id >= 0 && size_t(id) < m_privateValues.size() ? m_privateValues[size_t(id)].value : 0.0f;
}

// ---- Root motion

void CBlendTreeController::GetRootMotion(float timeStep, Vec3& translation) const
{
    // Needed only to call the other overload; the rotation is dropped. With neither a root motion
    // node nor a skeleton, translation keeps the caller's value.
    Quaternion rotation;
    if (m_rootMotionNode != nullptr)
        GetRootMotion(timeStep, translation, rotation);
    else if (m_skeleton != nullptr)
        m_skeleton->GetMotionDelta(timeStep, translation);
}

void CBlendTreeController::GetRootMotion(float timeStep, Vec3& translation, Quaternion& rotation) const
{
    // A root motion node takes the place of the skeleton's own motion. If it is not an animation
    // node, the motion is asked for with a null control.
    if (m_rootMotionNode != nullptr)
    {
        CAnimNodeAnimation* node = m_rootMotionNode->AsAnimationNode();
        CAnimAnimatedSkeleton::GetNodeMotionDelta(timeStep, node != nullptr ? node->GetControl() : nullptr,
                                                  translation, rotation);
    }
    else if (m_skeleton != nullptr)
        m_skeleton->GetMotionDeltaWithRotation(timeStep, translation, rotation);
}

// ---- What signals and handlers reach

void CBlendTreeController::SendAgentEvent(const CScriptObject& text)
{
    CScriptCall call;
    // Not performed explicitly: the call runs when it is destroyed on return, after text has been
    // pushed.
    GetAgents().BeginAgentEvent(m_owner, call, kAgentEventGameplay).PushObject(text);
}

void CBlendTreeController::SendAgentEvent(const char* text) { SendAgentEvent(CScriptObject::CreateString(text)); }

float CBlendTreeController::GetGameTime() const
{
    const CFrameClock* clock = m_system.GetClock();
    return clock != nullptr ? clock->GetGameTime() : 0.0f;
}

float CBlendTreeController::GetGameDelta() const
{
    // Without a clock the step in Update is 0, so a parameter short of its target stays where it
    // is and remains active.
    const CFrameClock* clock = m_system.GetClock();
    return clock != nullptr ? clock->GetGameDelta() : 0.0f;
}

IAnimationAgents& CBlendTreeController::GetAgents() const { return m_system.GetAgents(); }

CEntity* CBlendTreeController::GetOwnerEntity() const
{
    // Looked up by id on each call; no pointer to the agent is kept here.
    IAnimationAgent* owner = m_system.GetAgents().GetAgent(m_owner);
    return owner != nullptr ? owner->GetControlledEntity() : nullptr;
}

CWorld* CBlendTreeController::GetWorld() const
{
    // The skeleton's world is preferred; before Init, or when the skeleton has none, the owner's
    // entity supplies it.
    if (m_skeleton != nullptr && m_skeleton->GetWorld() != nullptr)
        return m_skeleton->GetWorld();
    CEntity* entity = GetOwnerEntity();
    return entity != nullptr ? &entity->GetWorld() : nullptr;
}
