/*
 * Builds the camera rig's animation tree from a script table and drives its shake and roll layers
 * at run time. The definition stacks override layers over a still idle and keeps the named indices
 * of three nodes, which OnNodesCreated turns into pointers for the controller. Shake, StartShake
 * and Roll record a request and open the layer; the next Update writes the recorded values to the
 * master weights and clears them. A layer therefore stays open only while requests keep arriving
 * between updates.
 */
#include "animation/controllers/CameraBlendTreeController.h"

#include "animation/AnimationAgents.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "console/definitions/GameVars.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr const char* kRequiredKeys[] = {"IdleAnimation",   "ShakeBone",      "RollBone",          "MovementBone",
                                         "ShakeAnimations", "RollAnimations", "MovementAnimations"};
static_assert(std::size(kRequiredKeys) == 7, "the camera table's seven required keys");

// Used when a shake replaces one that is still active; with none active the switch is immediate.
constexpr float kSwitchFade = 0.15f;
constexpr float kFadeOut = 0.2f;
constexpr float kMovementBlend = 0.25f;
} // namespace

bool CCameraBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext&)
{
    // Every refusal returns before the first node is created, so a false result leaves the shake
    // count and the named indices as they were.
    for (const char* key : kRequiredKeys)
        if (!table.Exists(key) || table.GetValue(key).IsNull())
            return false;
    const char* idleName = table.GetString("IdleAnimation");
    const char* shakeBone = table.GetString("ShakeBone");
    const char* rollBone = table.GetString("RollBone");
    const char* movementBone = table.GetString("MovementBone");
    if (idleName == nullptr || shakeBone == nullptr || rollBone == nullptr || movementBone == nullptr ||
        m_prototypeSkeleton == nullptr)
        return false;
    const CAnimAnimatedSkeleton& skeleton = *m_prototypeSkeleton;

    // Four idles: three hold the first frame, the fourth plays.
    const String idle = m_animationFolder + idleName;
    CAnimNodeAnimationDefinition* idles[4];
    for (CAnimNodeAnimationDefinition*& node : idles)
        node = new CAnimNodeAnimationDefinition(idle, skeleton, true, m_services.nodes);
    for (int i = 0; i < 3; ++i)
        idles[i]->initialSpeed = 0.0f;
    idles[3]->initialSpeed = 1.0f;
    // The still idle and the select it is paired with follow the same master weight, the idle
    // through a remap, so a single weight write moves both sides.
    idles[1]->SetMasterWeightRemapped(CCameraBlendTreeController::kShakeWeight, -1.0f, 0.0f, 1.0f);
    idles[2]->SetMasterWeightRemapped(CCameraBlendTreeController::kRollWeight, -1.0f, 0.0f, 1.0f);

    auto* shakes = new CAnimNodeSelectDefinition();
    shakes->SetMasterWeight(CCameraBlendTreeController::kShakeWeight);
    for (const SScriptEntry& entry : ScriptTableEntries(table.GetValue("ShakeAnimations")))
    {
        // An entry that is not a string still adds a child, which keeps child numbers equal to
        // entry positions and to what m_shakeCount counts.
        const char* file = entry.value.IsString() ? entry.value.ToString() : "";
        shakes->AddChild(new CAnimNodeAnimationDefinition(m_animationFolder + file, skeleton, true, m_services.nodes));
        ++m_shakeCount;
    }
    auto* rolls = new CAnimNodeSelectDefinition();
    rolls->SetMasterWeight(CCameraBlendTreeController::kRollWeight);
    auto* movements = new CAnimNodeSelectDefinition();

    // The machines, movement first (their selects and states take the
    // named indices in this order).
    CBlendTreeFSMDefinition* movement = NewFSMDefinition(String("Movement"), *movements, 0, true);
    movement->AddState(String("Default"), idles[3], nullptr);
    const std::vector<SScriptEntry> movementStates = ScriptTableEntries(table.GetValue("MovementAnimations"));
    for (const SScriptEntry& state : movementStates)
        ReadState(state.name, state.value, *movement);
    // A second pass, so that each state of the table has been read before any transition between
    // them is.
    for (const SScriptEntry& state : movementStates)
        ReadAnimationTransitions(state.name, state.value, *movement, kMovementBlend, false, CScriptObject());
    CBlendTreeFSMDefinition* roll = NewFSMDefinition(String("Roll"), *rolls, 0, true);
    roll->AddState(String("Default"), idles[2], nullptr);
    const std::vector<SScriptEntry> rollStates = ScriptTableEntries(table.GetValue("RollAnimations"));
    for (const SScriptEntry& state : rollStates)
        ReadState(state.name, state.value, *roll);
    for (const SScriptEntry& state : rollStates)
        ReadAnimationTransitions(state.name, state.value, *roll, 0.0f, false, CScriptObject());

    // The layers, bottom up: roll over the still idle, movement over that,
    // the shake (against the still idle) on top.
    auto* rollOverride = new CAnimNodeOverrideDefinition(skeleton, idles[0], rolls);
    rollOverride->SetBoneMask(skeleton, rollBone, 1.0f);
    // Starts closed; Roll opens it and Update closes it again. The shake override below works the
    // same way through StartShake, while the movement layer starts open at 1.
    rollOverride->balance = 0.0f;
    auto* movementOverride = new CAnimNodeOverrideDefinition(skeleton, rollOverride, movements);
    movementOverride->SetBoneMask(skeleton, movementBone, 1.0f);
    movementOverride->balance = 1.0f;
    auto* shakeBlend = new CAnimNodeBlendDefinition();
    shakeBlend->AddChild(idles[1]);
    shakeBlend->AddChild(shakes);
    auto* shakeOverride = new CAnimNodeOverrideDefinition(skeleton, movementOverride, shakeBlend);
    shakeOverride->SetBoneMask(skeleton, shakeBone, 1.0f);
    shakeOverride->balance = 0.0f;

    // These three indices are the only link from the definition to the built nodes: OnNodesCreated
    // looks the nodes up by them.
    m_shakeSelect = TakeNamedIndex();
    shakes->SetIndex(m_shakeSelect);
    m_shakeOverride = TakeNamedIndex();
    shakeOverride->SetIndex(m_shakeOverride);
    m_rollOverride = TakeNamedIndex();
    rollOverride->SetIndex(m_rollOverride);
    SetRoot(shakeOverride);
    return true;
}

bool CCameraBlendTreeControllerDefinition::PostLoad(const CScriptObject&)
{
    m_movementFsm = FindFSMDefinition(String("Movement"));
    return true;
}

CCameraBlendTreeController::CCameraBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition,
                                                       CAnimationSystem& system)
    : CBlendTreeController(owner, definition, system)
{
    system.SetCurrentCamera(this);
}

CCameraBlendTreeController::~CCameraBlendTreeController()
{
    CAnimationSystem& system = GetSystem();
    // A newer camera may already have taken the slot, and its pointer must survive this
    // destructor.
    if (system.GetCurrentCamera() == this)
        system.SetCurrentCamera(nullptr);
    system.GetCameraEffects().SetVibration(0.0f);
    system.GetCameraEffects().SetExplosionGlow(0.0f, 0.0f);
}

const CCameraBlendTreeControllerDefinition& CCameraBlendTreeController::CameraDefinition() const
{
    // The cast is unchecked, so the controller has to be built with a camera definition;
    // OnNodesCreated and StartShake depend on it.
    return static_cast<const CCameraBlendTreeControllerDefinition&>(GetDefinition());
}

void CCameraBlendTreeController::OnNodesCreated(SNodeTable& table)
{
    // An index of -1 or one past the table gives null, and so does a node of another type through
    // the dynamic_cast. Later code tests each pointer, so a lacking node drops its visual part
    // while the weights and effects are still written.
    const auto node = [&](int32_t index) -> CAnimNode* {
        return index >= 0 && size_t(index) < table.nodes.size() ? table.nodes[size_t(index)] : nullptr;
    };
    const CCameraBlendTreeControllerDefinition& definition = CameraDefinition();
    m_shakeSelect = dynamic_cast<CAnimNodeSelect*>(node(definition.GetShakeSelectIndex()));
    m_shakeOverride = dynamic_cast<CAnimNodeOverride*>(node(definition.GetShakeOverrideIndex()));
    m_rollOverride = dynamic_cast<CAnimNodeOverride*>(node(definition.GetRollOverrideIndex()));
}

void CCameraBlendTreeController::Shake(float strength, float radius, const Vec3& position, uint32_t index)
{
    // Repeats StartShake's test to spare the entity lookup. It compares the full strength, which
    // for a positive value is at least the attenuated one passed on, so no shake StartShake would
    // accept is lost.
    if (index == m_shakeIndex && !(strength > m_shakeStrength))
        return;
    IAnimationAgent* owner = GetAgents().GetAgent(GetOwnerId());
    CEntity* entity = owner != nullptr ? owner->GetControlledEntity() : nullptr;
    if (entity == nullptr)
        return;
    const Vec3 offset = entity->GetWorldPosition() - position;
    const float squared = Dot(offset, offset);
    // Comparing squares avoids a root for distant events. The negated form also rejects NaN, and a
    // radius of 0 fails here before it could become a divisor below.
    if (!(squared < radius * radius))
        return;
    // Linear falloff: strength 2 at distance 5 of radius 10 passes 25 < 100 and gives (1 - 0.5) *
    // 2 = 1.
    StartShake((1.0f - std::sqrt(squared) / radius) * strength, index);
}

// The playing index can only raise the pending strength, while a different index replaces it even
// when the new value is lower. Index 0 is the initial one, so a first shake with it starts without
// a Switch.
void CCameraBlendTreeController::StartShake(float strength, uint32_t index)
{
    if (index == m_shakeIndex)
    {
        if (!(strength > m_shakeStrength))
            return;
    }
    else if (index < CameraDefinition().GetShakeCount())
    {
        if (m_shakeSelect != nullptr)
            m_shakeSelect->Switch(int32_t(index), m_shakeActive ? kSwitchFade : 0.0f);
        m_shakeIndex = index;
    }
    if (!m_shakeActive)
    {
        if (m_shakeOverride != nullptr)
            m_shakeOverride->SetBalance(1.0f, 0.0f);
        m_shakeActive = true;
    }
    m_shakeStrength = strength;
}

// Opens the layer at once but leaves the weight to Update. The last call before an Update wins:
// -0.4 is kept as 0.4, and 3 as 1.
void CCameraBlendTreeController::Roll(float value)
{
    const float v = std::fabs(value);
    if (!m_rollActive)
    {
        if (m_rollOverride != nullptr)
            m_rollOverride->SetBalance(1.0f, 0.0f);
        m_rollActive = true;
    }
    m_rollValue = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

void CCameraBlendTreeController::ApplyShake()
{
    SetMasterWeight(kShakeWeight, m_shakeStrength);
    ICameraShakeEffects& effects = GetSystem().GetCameraEffects();
    effects.SetVibration(m_shakeStrength);
    float threshold = 0.0f, glow = 0.0f;
    // Other indices write zeros, which puts out a glow left by an earlier shake. Only the glow is
    // capped: strength 1.5 reaches the weight and the vibration as 1.5 but scales the glow by 1.
    if (m_shakeIndex == 0)
    {
        const float m = std::min(m_shakeStrength, 1.0f);
        threshold = g_explosions_glow_threshold_mod.GetFloat() * m;
        glow = g_explosions_glow_strength_mod.GetFloat() * m;
    }
    effects.SetExplosionGlow(threshold, glow);
}

void CCameraBlendTreeController::Update()
{
    CBlendTreeController::Update();
    if (m_shakeStrength > 0.0f)
    {
        ApplyShake();
        // Consumes the request: after one of 0.8, this Update writes 0.8 and the next, with no new
        // request, takes the branch below. Without the reset, StartShake would also keep refusing
        // the same index at equal strength.
        m_shakeStrength = 0.0f;
    }
    else if (m_shakeActive)
    {
        // With the strength back at 0, this last call stops the vibration and the glow before the
        // layer fades. Clearing m_shakeActive keeps it from repeating on each idle frame.
        ApplyShake();
        if (m_shakeOverride != nullptr)
            m_shakeOverride->SetBalance(0.0f, kFadeOut);
        m_shakeActive = false;
    }
    if (m_rollValue > 0.0f)
    {
        SetMasterWeight(kRollWeight, m_rollValue);
        m_rollValue = 0.0f;
    }
    else if (m_rollActive)
    {
        // Writes the weight back to 0, so the next roll does not begin from the old value.
        SetMasterWeight(kRollWeight, m_rollValue);
        if (m_rollOverride != nullptr)
            m_rollOverride->SetBalance(0.0f, 0.0f);
        m_rollActive = false;
    }
}
