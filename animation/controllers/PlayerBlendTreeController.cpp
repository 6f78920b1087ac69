/*
 * Builds and runs the first-person player's animation. The definition turns a script table into
 * nested state machines: legs, weapon torso and left hand are layered together under a whole-body
 * machine that is the root. At run time the controller keeps pointers to the torso, leg-pose and
 * body machines and hooks its rotation procedures into the skeleton's bones. Its per-tick update
 * reads the skeleton's float tracks and the owner agent, turns them into parameters, inertia and
 * bone rotations, and only then runs the base update. Parameter callbacks pass the values on as
 * master weights that the blend nodes read. Saving and loading cover the inertia and rotation
 * state ahead of the base controller's own.
 */
#include "animation/controllers/PlayerBlendTreeController.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/blendtree/OverrideNodeEventHandler.h"
#include "animation/controllers/LocomotionWeights.h"
#include "animation/controllers/PlayerStateHandlers.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "console/definitions/GameVars.h"
#include "physics/PhysicsConversions.h"
#include "world/Entity.h"
#include "world/EntityCamera.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

// Indexed by ETrack, so the strings must stay in the enum's order: ReadTracksAndPrivateValues
// stores the index found for name t in m_tracks[t].
const char* const CPlayerBlendTreeControllerDefinition::kTrackNames[TRACK_COUNT] = {
    "Weapon2WorldFov", "EngineMovement", "MouseInput", "Head2Spine"};
// Indexed by EBone. Init looks up name b and attaches Procedure(b) to that bone, so reordering one
// list without the other would bend the wrong bones.
const char* const CPlayerBlendTreeController::kBoneNames[BONE_COUNT] = {"Head", "Neck", "Spine1", "Spine"};

namespace
{
constexpr float kPiF = 3.14159265f;
constexpr float kPrivateValueDefault = 1024.0f;

// A yaw in (-pi, pi].
float WrapYaw(float angle)
{
    // std::remainder yields a value in [-pi, pi]; the next line folds the lower end onto +pi, so
    // one direction has one value. For example 3.5 becomes 3.5 - 6.283 = -2.783.
    angle = std::remainder(angle, 2.0f * kPiF);
    return angle <= -kPiF ? angle + 2.0f * kPiF : angle;
}

// inertia + push, moved toward 0 by |inertia| x damping x dt (not past 0),
// clamped to [-1, 1].
float StepInertia(float inertia, float push, float damping, float dt)
{
    inertia += push;
    // Damping is taken from the value after the push. With inertia 0.5, push 0.1, damping 2 and dt
    // 0.1, the sum 0.6 loses 0.12 and 0.48 remains. On a long frame damping x dt can exceed 1, and
    // the max and min below then stop at 0 instead of flipping the sign.
    const float damp = std::fabs(inertia) * damping * dt;
    if (inertia > 0.0f)
        inertia = std::max(0.0f, inertia - damp);
    else
        inertia = std::min(0.0f, inertia + damp);
    return std::clamp(inertia, -1.0f, 1.0f);
}

Quaternion AboutX(float angle) { return Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), angle); }
Quaternion AboutMinusZ(float angle) { return Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, -1.0f), angle); }
} // namespace

// ---- Definition (the parts that read no locomotion or state tables)

void CPlayerBlendTreeControllerDefinition::ReadTracksAndPrivateValues()
{
    // Registered before states are read, because InternalReadAnimation looks private values up by
    // name while ReadState runs.
    AddPrivateValue(kPrivateValueDefault, String("FireReload"));
    AddPrivateValue(kPrivateValueDefault, String("ClipReload"));
    for (uint32_t t = 0; t < TRACK_COUNT; ++t)
        m_tracks[t] = m_prototypeSkeleton != nullptr ? m_prototypeSkeleton->GetFloatTrackIndex(kTrackNames[t]) : -1;
}

void CPlayerBlendTreeControllerDefinition::AddPlayerParameters()
{
    // The order of these calls gives the parameters their indices: Update writes 0 and 2, and
    // UpdateTurning writes 1. A new parameter belongs at the end.
    AddParameter(PARAMETER_POINT, 2.0f, CPlayerBlendTreeController::OnMovement);
    AddParameter(PARAMETER_SCALAR, 2.0f, CPlayerBlendTreeController::OnIdleRotation);
    AddParameter(PARAMETER_SCALAR, 2.0f, CPlayerBlendTreeController::OnYawInertia);
}

bool CPlayerBlendTreeControllerDefinition::PostLoad(const CScriptObject&)
{
    // The names must match those given to NewFSMDefinition in ReadDefinitionInternal. Init treats
    // a negative index as a machine that isn't there.
    m_torso = FindFSMDefinition(String("Torso"));
    m_legsPose = FindFSMDefinition(String("LegsPose"));
    m_legsAnim = FindFSMDefinition(String("LegsAnim"));
    m_body = FindFSMDefinition(String("Body"));
    return true;
}

CBlendTreeFSMState::Signal* CPlayerBlendTreeControllerDefinition::InternalReadSignals(const CScriptObject& transition,
                                                                                      CAnimNodeDefinition*)
{
    CBlendTreeFSMState::Signal* signal = nullptr;
    if (!transition.IsTable())
        return nullptr;
    if (const char* primary = transition.GetString("SynchronizeWithWeapon"))
        signal = new PlayerHandlers::WeaponAnimationSignal(String(primary), false);
    // With only the secondary key present, signal is still null here, so Combine is called with a
    // null first argument.
    if (const char* secondary = transition.GetString("SynchronizeWithSecondaryWeapon"))
        signal = CBlendTreeFSMState::Combine(signal, new PlayerHandlers::WeaponAnimationSignal(String(secondary), true));
    return signal;
}

void CPlayerBlendTreeControllerDefinition::InternalReadAnimation(const CScriptObject& state,
                                                                 CBlendTreeFSMState::Handler*& handler)
{
    if (!state.IsTable())
        return;
    // handler is both input and output: further handlers are combined onto what the caller passed
    // in, so assigning without Combine would drop the earlier ones.
    if (state.GetBool("DisableFire"))
        handler = CBlendTreeFSMState::Combine(handler, PlayerHandlers::CDistableFireHandler::Get());
    // Either key alone is enough for a speed handler. Without the override key the private value
    // index is -1, and without a weapon animation the name is empty.
    if (state.Exists("OverrideableAnimationSpeedBy") || state.Exists("SynchronizeWithWeapon"))
    {
        const char* valueName = state.GetString("OverrideableAnimationSpeedBy");
        const int32_t value = state.Exists("OverrideableAnimationSpeedBy")
                                  ? FindPrivateValue(String(valueName != nullptr ? valueName : ""))
                                  : -1;
        const char* primary = state.GetString("SynchronizeWithWeapon");
        const String animation(primary != nullptr ? primary : "");
        handler = CBlendTreeFSMState::Combine(handler, new PlayerHandlers::SpeedHandler(value, animation, false));
        // Read only inside this branch, so the secondary key has no effect unless one of the two
        // keys above is present. If its value is not a string, the primary animation's name is
        // used for the secondary weapon too.
        if (state.Exists("SynchronizeWithSecondaryWeapon"))
        {
            const char* secondary = state.GetString("SynchronizeWithSecondaryWeapon");
            handler = CBlendTreeFSMState::Combine(
                handler, new PlayerHandlers::SpeedHandler(value, secondary != nullptr ? String(secondary) : animation, true));
        }
    }
    if (state.GetBool("Dynamic"))
        handler = CBlendTreeFSMState::Combine(handler, PlayerHandlers::DynamicHandler::Get());
}

CAnimNodeDefinition* CPlayerBlendTreeControllerDefinition::ReadIdleNode(const CScriptObject& set, int32_t& flags)
{
    CAnimNodeDefinition* idle = CBlendTreeControllerDefinition::ReadIdleNode(set, flags);
    const char* left = set.IsTable() ? set.GetString("idle_rotate_l") : nullptr;
    const char* right = set.IsTable() ? set.GetString("idle_rotate_r") : nullptr;
    // The turning blend needs the idle and both rotate animations; if one is missing the plain
    // idle is returned and the idle rotation weight goes unused by this set.
    if (idle == nullptr || left == nullptr || right == nullptr)
        return idle;
    const int32_t weight = CPlayerBlendTreeController::kIdleRotationWeight;
    auto* blend = new CAnimNodeBlendDefinition();
    // The three ranges overlap along the idle rotation weight: left is centred on -1, idle on 0
    // and right on 1. UpdateTurning aims for values in [-1, 1], so a 45 degree turn, 0.5, lies
    // halfway between the idle and one rotate animation.
    idle->SetMasterWeightRemapped(weight, -1.0f, 0.0f, 1.0f);
    blend->AddChild(idle);
    auto* l = new CAnimNodeAnimationDefinition(m_animationFolder + left, *m_prototypeSkeleton, true, m_services.nodes);
    l->SetMasterWeightRemapped(weight, -2.0f, -1.0f, 0.0f);
    blend->AddChild(l);
    auto* r = new CAnimNodeAnimationDefinition(m_animationFolder + right, *m_prototypeSkeleton, true, m_services.nodes);
    r->SetMasterWeightRemapped(weight, 0.0f, 1.0f, 2.0f);
    blend->AddChild(r);
    return blend;
}

CBlendTreeFSMState::Handler* CPlayerBlendTreeControllerDefinition::GetCustomAnimationSlotHandler()
{
    return PlayerHandlers::AnimationSlotHandler::Get();
}

namespace
{
constexpr float kCrouchBlend = 0.175f;
constexpr float kStateBlend = 0.25f;
constexpr float kLeftHandBlend = 0.2f;
// The state index of a nesting that follows a handler, not a state.
constexpr uint32_t kNoState = 0xFFFFFFFFu;
} // namespace

// Builds the graph from the leaves up: legs, left hand, weapons, then the body that joins them.
// Machines are created as their nodes are made, while the nesting calls record which state or
// handler each one runs under. The only failure reported is a null prototype skeleton, which the
// bone masks and rotate animations dereference.
bool CPlayerBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                  CDefinitionContext& context)
{
    if (m_prototypeSkeleton == nullptr)
        return false;
    const CAnimAnimatedSkeleton& rig = *m_prototypeSkeleton;
    ReadTracksAndPrivateValues();
    const auto readStates = [&](const CScriptObject& states, CBlendTreeFSMDefinition& fsm,
                                const CScriptObject& defaults) {
        // Two passes, so that a transition may name a state that comes later in the table. An
        // entry given as a plain string makes a state but has no transitions of its own to read.
        const std::vector<SScriptEntry> entries = ScriptTableEntries(states);
        for (const SScriptEntry& entry : entries)
            if (entry.value.IsTable() || entry.value.IsString())
                ReadState(entry.name, entry.value, fsm);
        for (const SScriptEntry& entry : entries)
            if (entry.value.IsTable())
                ReadAnimationTransitions(entry.name, entry.value, fsm, kStateBlend, false, defaults);
    };

    // Legs: the gaits (standing and crouched) under the special animations.
    const CScriptObject legs = table.GetValue("LegsAnimations");
    auto* legsPoseSelect = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* legsPose = NewFSMDefinition(String("LegsPose"), *legsPoseSelect, 0, false);
    // ReadLocomotionSet is also handed the flags member of this gait; Update later picks between
    // the two by crouching and tests bit 8 for sprint scaling.
    if (CAnimNodeDefinition* gait = ReadLocomotionSet(legs.GetValue("Default"), kStandardLocomotionIndices, m_defaultFlags))
        legsPose->AddState(String("Default"), gait, nullptr);
    if (CAnimNodeDefinition* gait = ReadLocomotionSet(legs.GetValue("Crouch"), kStandardLocomotionIndices, m_crouchFlags))
        legsPose->AddState(String("Crouch"), gait, nullptr);
    const int32_t standing = legsPose->FindState(String("Default"));
    m_crouchState = legsPose->FindState(String("Crouch"));
    // Both gaits must exist before they are linked: FindState's negative result cast to uint32_t
    // would become a huge state index.
    if (standing >= 0 && m_crouchState >= 0)
    {
        legsPose->AddTransition(uint32_t(standing), uint32_t(m_crouchState),
                                CBlendTreeSignal(EAnimationEvents::PLAY, String("Crouch")), kCrouchBlend, nullptr);
        legsPose->AddTransition(uint32_t(m_crouchState), uint32_t(standing),
                                CBlendTreeSignal(EAnimationEvents::PLAY, String("Default")), kCrouchBlend, nullptr);
    }
    auto* legsAnimSelect = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* legsAnim = NewFSMDefinition(String("LegsAnim"), *legsAnimSelect, 0, false);
    // The whole pose machine is the Default state of this one, so a special leg animation replaces
    // the gait while it plays, and the standing or crouched choice is still held by LegsPose when
    // it ends.
    legsAnim->AddState(String("Default"), legsPoseSelect, nullptr);
    readStates(legs.GetValue("Special"), *legsAnim, CScriptObject());

    // The left hand: an override of the arm switched by PLAY and STOP "LHand".
    auto* leftHandOverride = new CAnimNodeOverrideDefinition(rig);
    leftHandOverride->SetBoneMaskHierarchy(rig, "LeftShoulder", 1.0f);
    leftHandOverride->SetIndex(TakeNamedIndex());
    auto* leftHandHandler = new COverrideNodeEventHandlerDefinition(
        *leftHandOverride, CBlendTreeSignal(EAnimationEvents::PLAY, String("LHand")),
        CBlendTreeSignal(EAnimationEvents::STOP, String("LHand")), kLeftHandBlend, String("LHandOverride"), false,
        false);
    AddEventHandlerDefinition(leftHandHandler);
    const CScriptObject leftHand = table.GetValue("LeftHand");
    auto* leftHandSelect = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* leftHandFsm = NewFSMDefinition(String("LHand"), *leftHandSelect, 0, false);
    context.AddNestedFsm(*leftHandHandler, kNoState, *leftHandFsm);
    if (const char* idle = leftHand.IsTable() ? leftHand.GetString("Default") : nullptr)
    {
        SAnimationOptions looping;
        looping.loop = true;
        if (CAnimNodeAnimationDefinition* node = CreateAnimationNode(String(idle), looping, TakeNamedIndex()))
            leftHandFsm->AddState(String("Default"), node, nullptr);
    }
    if (leftHand.IsTable())
    {
        readStates(leftHand.GetValue("Special"), *leftHandFsm, CScriptObject());
        if (const char* text = leftHand.GetString("SignalOnEnable"))
            leftHandHandler->AddOnHook(new PlayerHandlers::SignalEvent(String(text)));
        if (const char* text = leftHand.GetString("SignalOnDisable"))
            leftHandHandler->AddOffHook(new PlayerHandlers::SignalEvent(String(text)));
    }

    // The torso: one state per weapon, each running the weapon's machine.
    auto* torsoSelect = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* torso = NewFSMDefinition(String("Torso"), *torsoSelect, 0, false);
    // No weapon is chosen as the start here; SetAnimationSet selects one by name, and
    // GetCurrentAnimationSet returns an empty string while there is no valid state.
    torso->SetStartingState(-1);
    for (const SScriptEntry& weapon : ScriptTableEntries(table.GetValue("Weapons")))
    {
        auto* weaponSelect = new CAnimNodeSelectDefinition();
        CBlendTreeFSMDefinition* weaponFsm = NewFSMDefinition(weapon.name, *weaponSelect, 0, false);
        const CScriptObject defaults = weapon.value.GetValue("DefaultTransitions");
        const CScriptObject idle = weapon.value.GetValue("Default");
        // The weapon's idle counts only when it is a table with an "Animation" entry. It is read
        // before the specials, and its transitions are left until after them so that they can lead
        // to any special state.
        const bool hasDefault = idle.IsTable() && idle.Exists("Animation");
        if (hasDefault)
            ReadState(String("Default"), idle, *weaponFsm);
        const std::vector<SScriptEntry> special = ScriptTableEntries(weapon.value.GetValue("Special"));
        for (const SScriptEntry& entry : special)
            if (entry.value.IsTable() || entry.value.IsString())
                ReadState(entry.name, entry.value, *weaponFsm);
        for (const SScriptEntry& entry : special)
        {
            if (!entry.value.IsTable())
                continue;
            ReadAnimationTransitions(entry.name, entry.value, *weaponFsm, kStateBlend, false, defaults);
            const int32_t state = weaponFsm->FindState(entry.name);
            // The starting state can already be current when PLAY of its own name arrives. A
            // transition to itself, with no blend time, lets that signal run the animation there
            // as well.
            if (state >= 0 && state == weaponFsm->GetStartingState())
                weaponFsm->AddTransition(uint32_t(state), uint32_t(state),
                                         CBlendTreeSignal(EAnimationEvents::PLAY, entry.name), 0.0f,
                                         CBlendTreeFSMState::RunAnimationSignal::Get());
        }
        if (hasDefault)
            ReadAnimationTransitions(String("Default"), idle, *weaponFsm, kStateBlend, false, CScriptObject());
        // The torso state and its nested machine share the weapon's table key, which is the name
        // SetAnimationSet searches for.
        const uint32_t state = torso->AddState(weapon.name, weaponSelect, PlayerHandlers::WeaponStateHandler::Get());
        context.AddNestedFsm(*torso, state, *weaponFsm);
    }
    // The inputs are connected only now because the torso's select node did not exist when the
    // override was created. The left hand therefore lies over whichever weapon state is active.
    leftHandOverride->SetBaseInput(torsoSelect);
    leftHandOverride->SetOverrideInput(leftHandSelect);

    // The body: legs under the upper body from "Spine1" up, under the
    // whole-body animations.
    auto* bodyOverride = new CAnimNodeOverrideDefinition(rig, legsAnimSelect, leftHandOverride);
    bodyOverride->SetBoneMaskHierarchy(rig, "Spine1", 1.0f);
    auto* bodySelect = new CAnimNodeSelectDefinition();
    SetRoot(bodySelect);
    CBlendTreeFSMDefinition* body = NewFSMDefinition(String("Body"), *bodySelect, 0, true);
    const uint32_t bodyDefault = body->AddState(String("Default"), bodyOverride, nullptr);
    const CScriptObject bodyAnimations = table.GetValue("BodyAnimations");
    readStates(bodyAnimations, *body, bodyAnimations.GetValue("DefaultTransitions"));
    // These four hang on the body's Default state alone, since that is the state whose node
    // contains their layers. The LHand machine is reached through its event handler, not directly.
    context.AddNestedFsm(*body, bodyDefault, *torso);
    context.AddNestedFsm(*body, bodyDefault, *leftHandHandler);
    context.AddNestedFsm(*body, bodyDefault, *legsPose);
    context.AddNestedFsm(*body, bodyDefault, *legsAnim);

    AddPlayerParameters();
    SpawnCustomAnimationSlot(*body, m_customSlotStates);
    return true;
}

// ---- Procedures

void CPlayerAnimTransformLookAt::Apply(CEntity*, anim::QsTransform& transform)
{
    // Quaternion products do not commute. With the turn on the left it acts in the parent's frame,
    // after the bone's own rotation; the special procedure below multiplies on the right, so its
    // turn acts about the bone's own axes.
    transform.rotation = QuaternionToHk(rotation * HkToQuaternion(transform.rotation));
}

void CPlayerSpecialAnimTransformLookAt::Apply(CEntity*, anim::QsTransform& transform)
{
    transform.rotation = QuaternionToHk(HkToQuaternion(transform.rotation) * rotation);
}

// ---- Controller

CPlayerBlendTreeController::CPlayerBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition,
                                                       CAnimationSystem& system)
    : CBlendTreeController(owner, definition, system)
{
    // Starting from the agent's present orientation keeps the first UpdateTurning from measuring a
    // turn against the identity rotation and playing a rotate animation at once.
    if (IAnimationAgent* agent = OwnerAgent())
        m_reference = agent->GetOrientation();
}

CPlayerBlendTreeController::~CPlayerBlendTreeController()
{
    // The procedures are members of this object while the skeleton holds pointers to them, so they
    // must be detached before the members are destroyed.
    if (CAnimAnimatedSkeleton* skeleton = GetSkeleton())
        for (uint32_t b = 0; b < BONE_COUNT; ++b)
            skeleton->DetachTransformProcedure(&Procedure(EBone(b)));
}

const CPlayerBlendTreeControllerDefinition* CPlayerBlendTreeController::PlayerDefinition() const
{
    // Null when the controller was built with another kind of definition; callers check for this
    // before using it.
    return dynamic_cast<const CPlayerBlendTreeControllerDefinition*>(&GetDefinition());
}

IAnimationAgent* CPlayerBlendTreeController::OwnerAgent() const { return GetAgents().GetAgent(GetOwnerId()); }

bool CPlayerBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    if (!CBlendTreeController::Init(skeleton, entityId))
        return false;
    const CPlayerBlendTreeControllerDefinition* player = PlayerDefinition();
    const auto machine = [&](int32_t index) {
        // A negative or out-of-range index gives a null pointer, so later code needs only a null
        // test to know that a machine is absent.
        return index >= 0 && uint32_t(index) < GetFSMCount() ? &GetFSM(uint32_t(index)) : nullptr;
    };
    m_torso = player != nullptr ? machine(player->GetTorsoIndex()) : nullptr;
    m_legsPose = player != nullptr ? machine(player->GetLegsPoseIndex()) : nullptr;
    m_body = player != nullptr ? machine(player->GetBodyIndex()) : nullptr;
    for (uint32_t b = 0; b < BONE_COUNT; ++b)
    {
        const int32_t bone = skeleton.GetBoneIndex(kBoneNames[b]);
        if (bone >= 0)
            skeleton.SetTransformProcedure(bone, &Procedure(EBone(b)));
    }
    return true;
}

bool CPlayerBlendTreeController::SetAnimationSet(const String& name)
{
    if (m_torso == nullptr)
        return false;
    // The name is looked up before anything changes, so an unknown weapon leaves the current one
    // playing. The zero passed to SetState below is the blend time.
    const int32_t state = m_torso->GetDefinition().FindState(name);
    if (state < 0)
        return false;
    m_torso->SetState(uint32_t(state), 0.0f);
    return true;
}

String CPlayerBlendTreeController::GetCurrentAnimationSet() const
{
    if (m_torso == nullptr || !m_torso->GetDefinition().IsState(m_torso->GetCurrentState()))
        return String();
    return m_torso->GetDefinition().GetState(uint32_t(m_torso->GetCurrentState())).GetName();
}

float CPlayerBlendTreeController::GetTrackValue(CPlayerBlendTreeControllerDefinition::ETrack track) const
{
    const CPlayerBlendTreeControllerDefinition* player = PlayerDefinition();
    const CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    if (player == nullptr || skeleton == nullptr)
        return 0.0f;
    const float value = skeleton->GetFloatTrack(player->GetTrackIndex(track));
    // Snapping to 1 lets the 1 - value factors in Update reach exactly 0: a track at 0.995 gives a
    // weight of 0 rather than 0.005. Lower values pass through unchanged.
    return value > 0.99f ? 1.0f : value;
}

void CPlayerBlendTreeController::UpdateCamera(float c)
{
    // The remembered value starts at -1, so a first reading of 0 still reaches the camera. It is
    // updated only after a camera has taken the blend; with no camera, the next call tries again.
    if (c == m_lastWeaponToWorld)
        return;
    // The world of the skeleton, or of the entity the player moves.
    CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    CWorld* world = skeleton != nullptr ? skeleton->GetWorld() : nullptr;
    if (world == nullptr)
        if (IAnimationAgent* agent = OwnerAgent(); agent != nullptr && agent->GetControlledEntity() != nullptr)
            world = &agent->GetControlledEntity()->GetWorld();
    CEntityCamera* camera = world != nullptr ? world->GetCamera() : nullptr;
    if (camera == nullptr)
        return;
    camera->BlendWeaponFov(c);
    m_lastWeaponToWorld = c;
}

void CPlayerBlendTreeController::UpdateTurning(const Vec2& movement, const Quaternion& orientation)
{
    const bool hasTurn = GetParameterCount() > 1;
    // Moving keeps the reference equal to the view, so a turn in place is measured from the
    // orientation at which the player stopped.
    if (movement.x != 0.0f || movement.y != 0.0f)
    {
        if (hasTurn)
            SetParameter(1, 0.0f);
        m_reference = orientation;
        return;
    }
    const Quaternion q = orientation * m_reference.Conjugate();
    // The angle turned since the reference. For a turn purely about z the arguments reduce to 2wz
    // and 1 - 2z², its sine and cosine: w = 0.866 and z = 0.5 give atan2(0.866, 0.5), or 60
    // degrees.
    float yaw = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    if (yaw > kPiF / 2.0f || yaw < -kPiF / 2.0f)
    {
        const bool crouched = m_legsPose != nullptr && PlayerDefinition() != nullptr &&
                              m_legsPose->GetCurrentState() == PlayerDefinition()->GetCrouchState();
        const bool right = yaw > 0.0f;
        // The reference jumps to the present view as the rotate animation starts. Otherwise the
        // angle would still exceed 90 degrees on the next tick and the animation would be
        // requested again.
        m_reference = orientation;
        PlayAnimation(String(crouched ? (right ? "CrouchRotateRight" : "CrouchRotateLeft")
                                      : (right ? "RotateRight" : "RotateLeft")));
        yaw = 0.0f;
    }
    // The factor is 2/pi, mapping the remaining quarter turn either way onto [-1, 1]; pi/4 gives
    // 0.5.
    if (hasTurn)
        SetParameter(1, yaw * 0.63661975f);
}

void CPlayerBlendTreeController::UpdateInertia(float yaw, float pitch)
{
    const float range = g_player_inertia_range.GetFloat();
    // The first call with a positive range only records the angles. Without it, the step from the
    // initial zeros to the real view would count as a sudden turn and push the inertia.
    if (range <= 0.0f || m_inertiaStarted == 0)
    {
        m_pitchInertia = 0.0f;
        m_yawInertia = 0.0f;
        if (range > 0.0f)
        {
            m_lastPitch = pitch;
            m_lastYaw = WrapYaw(yaw);
            m_inertiaStarted = 1;
        }
        return;
    }
    const float damping = g_player_inertia_damping.GetFloat() * m_inertiaDamping;
    const float dt = GetGameDelta();
    // Previous minus present, so the body lags behind the view: with range 1, a pitch rising by
    // 0.1 pushes by -0.002. The push is a change of angle and needs no dt; only the damping is
    // scaled by time.
    m_pitchInertia = StepInertia(m_pitchInertia, (m_lastPitch - pitch) * 0.02f * range, damping, dt);
    m_lastPitch = pitch;
    yaw = WrapYaw(yaw);
    // The difference is wrapped as well as the yaw itself, because crossing pi would look like
    // almost a full turn: from 3.1 to -3.1 the raw difference is 6.2, but the wrapped one is
    // -0.083.
    const float delta = WrapYaw(m_lastYaw - yaw);
    m_lastYaw = yaw;
    m_yawInertia = StepInertia(m_yawInertia, delta * 0.02f * range, damping, dt);
}

void CPlayerBlendTreeController::UpdateBoneRotations(float m, float u, float b, float e)
{
    // Rotate multiplies onto the present rotation, so without this reset the turns would build up
    // from tick to tick. It also clears bones whose angle is zero this time.
    for (uint32_t bone = 0; bone < BONE_COUNT; ++bone)
        Procedure(EBone(bone)).rotation = Quaternion();
    // e is the spine's share of the look offset and o the share left for head and neck. The
    // inertia t is taken from the head and added to the spine, so the angles still sum to m. With
    // m = 0.6, e = 0.5 and t = 0.1, head and neck get 0.1 each and Spine1 gets 0.4.
    const float o = 1.0f - e;
    const float t = m_yawInertia * 0.5f * b;
    if (o * m - t != 0.0f)
    {
        m_bones[BONE_HEAD].Rotate(AboutX((o * m - t) * 0.5f));
        m_bones[BONE_NECK].Rotate(AboutX((o * m - t) * 0.5f));
    }
    if (m * e + t != 0.0f)
        m_bones[BONE_SPINE1].Rotate(AboutX(m * e + t));
    // The same split for pitch, except that the inertia is not halved. These turns are multiplied
    // after the X turns, and swapping the two groups would change the combined rotation.
    const float d = b * m_pitchInertia;
    if (o * u - d != 0.0f)
    {
        m_bones[BONE_HEAD].Rotate(AboutMinusZ((o * u - d) * 0.5f));
        m_bones[BONE_NECK].Rotate(AboutMinusZ((o * u - d) * 0.5f));
    }
    const float v = u * e + d;
    if (v != 0.0f)
    {
        // Spine1 and Spine share v in the ratio 0.6 to 0.4; v = 0.5 gives 0.3 and 0.2. Spine has
        // no other turn, so its rotation is simply assigned.
        m_bones[BONE_SPINE1].Rotate(AboutMinusZ(0.6f * v));
        m_spine.rotation = AboutMinusZ(0.39999998f * v);
    }
}

void CPlayerBlendTreeController::Update()
{
    // Without a player definition or an agent the whole block is skipped and only the base update
    // runs; the bone rotations then keep their last values.
    const CPlayerBlendTreeControllerDefinition* player = PlayerDefinition();
    IAnimationAgent* agent = OwnerAgent();
    if (player != nullptr && agent != nullptr)
    {
        using ETrack = CPlayerBlendTreeControllerDefinition::ETrack;
        UpdateCamera(GetTrackValue(ETrack::TRACK_WEAPON_TO_WORLD_FOV));
        // Tracks work as suppressors: a track the rig lacks reads 0 and leaves the factor at 1,
        // giving the agent full control. For m_headToSpine, 1 means that Spine1 and Spine carry
        // the whole look offset.
        const float body = 1.0f - GetTrackValue(ETrack::TRACK_ENGINE_MOVEMENT);
        agent->SetControlWeight(body);
        agent->SetLookWeight(1.0f - GetTrackValue(ETrack::TRACK_MOUSE_INPUT));
        m_headToSpine = 1.0f - GetTrackValue(ETrack::TRACK_HEAD_TO_SPINE);

        const Vec2 movement = agent->GetControlState();
        const int32_t flags =
            agent->IsPlayerCrouching() ? player->GetCrouchMovementFlags() : player->GetDefaultMovementFlags();
        Vec2 scaled = movement;
        if ((flags & 8) != 0)
        {
            const float multiplier = agent->GetMovementMultiplier();
            const float maximum = agent->GetMaxMovementMultiplier();
            // Up to 1 the multiplier is used as it is; above that it is scaled so that the maximum
            // gives 1.5, the length at which OnMovement caps speed. A multiplier of 1.6 with a
            // maximum of 2 gives 1.2. A maximum of zero or less gives 1.5 and avoids the division.
            const float scale =
                multiplier <= 1.0f ? multiplier : (maximum > 0.0f ? multiplier * 1.5f / maximum : 1.5f);
            scaled = Vec2(movement.x * scale, movement.y * scale);
        }
        if (GetParameterCount() > 0)
            SetVectorParameter(0, scaled.x, scaled.y);
        // Takes the unscaled movement, since it only asks whether the player is moving at all.
        UpdateTurning(movement, agent->GetOrientation());

        float lookYaw = 0.0f, pitch = 0.0f;
        agent->GetLookOffsets(lookYaw, pitch);
        // Must come before parameter 2 and the bone rotations, as both use the inertia computed
        // here.
        UpdateInertia(agent->GetYaw(), pitch);
        if (GetParameterCount() > 2)
            SetParameter(2, body * m_yawInertia);
        UpdateBoneRotations(lookYaw, pitch, body, m_headToSpine);
    }
    CBlendTreeController::Update();
}

void CPlayerBlendTreeController::OnMovement(CBlendTreeController& controller, const float* value)
{
    float weights[kDirectionCount];
    ComputeDirectionWeights(value[0], value[1], weights);
    for (uint32_t i = 0; i < kDirectionCount; ++i)
        controller.SetMasterWeight(int32_t(i), weights[i]);
    // The directions occupy the weights from 0 up and speed has its own weight. An input of (0.6,
    // 0.8) has length 1 and gives 10; (3, 4) has length 5, is capped at 1.5 and gives 15.
    const float length = std::sqrt(value[0] * value[0] + value[1] * value[1]);
    controller.SetMasterWeight(kSpeedWeight, std::min(length, 1.5f) * 10.0f);
}

void CPlayerBlendTreeController::OnIdleRotation(CBlendTreeController& controller, const float* value)
{
    controller.SetMasterWeight(kIdleRotationWeight, value[0]);
}

void CPlayerBlendTreeController::OnYawInertia(CBlendTreeController& controller, const float* value)
{
    controller.SetMasterWeight(kYawInertiaWeight, value[0]);
}

void CPlayerBlendTreeController::SaveState(BinarySerialization::CMemoryWriter& writer) const
{
    // LoadState reads in this same order, player block first.
    SavePlayer(writer);
    CBlendTreeController::SaveState(writer);
}

void CPlayerBlendTreeController::LoadState(BinarySerialization::CMemoryReader& reader)
{
    // A damaged player block leaves the reader's error set, so the caller
    // puts the present state back; the base is not read then.
    if (LoadPlayer(reader))
        CBlendTreeController::LoadState(reader);
}

namespace
{
void WriteRotation(BinarySerialization::CMemoryWriter& writer, const Quaternion& q)
{
    writer.BeginBlock();
    writer.WriteF32(q.w);
    writer.WriteF32(q.x);
    writer.WriteF32(q.y);
    writer.WriteF32(q.z);
    writer.EndBlock();
}

bool ReadRotation(BinarySerialization::CMemoryReader& reader, Quaternion& q)
{
    if (!reader.EnterBlock())
        return false;
    // The chain stops at the first failed read and may leave q partly overwritten, which is why
    // LoadPlayer passes in copies.
    const bool whole = reader.ReadF32(q.w) && reader.ReadF32(q.x) && reader.ReadF32(q.y) && reader.ReadF32(q.z);
    reader.LeaveBlock();
    return whole;
}
} // namespace

void CPlayerBlendTreeController::SavePlayer(BinarySerialization::CMemoryWriter& writer) const
{
    // Field order and widths must match LoadPlayer. The outer block lets the reader tell by the
    // bytes remaining whether the rotations were saved. m_headToSpine is left out because Update
    // recomputes it from its track.
    writer.BeginBlock();
    writer.WriteF32(m_lastPitch);
    writer.WriteF32(m_pitchInertia);
    writer.WriteF32(m_lastYaw);
    writer.WriteF32(m_yawInertia);
    writer.WriteF32(m_inertiaDamping);
    writer.WriteU8(m_inertiaStarted);
    writer.WriteF32(m_lastWeaponToWorld);
    writer.BeginBlock();
    // The count of rotations that follow; the loop relies on head, neck and Spine1 being the
    // values 0 to 2. Spine is a separate member and gets its own block after this one.
    writer.WriteI32(3);
    for (uint32_t bone = BONE_HEAD; bone <= BONE_SPINE1; ++bone)
        WriteRotation(writer, m_bones[bone].rotation);
    writer.EndBlock();
    WriteRotation(writer, m_spine.rotation);
    writer.EndBlock();
}

bool CPlayerBlendTreeController::LoadPlayer(BinarySerialization::CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return false;
    float lastPitch = 0.0f, pitchInertia = 0.0f, lastYaw = 0.0f, yawInertia = 0.0f, damping = 0.0f;
    float lastWeaponToWorld = 0.0f;
    uint8_t started = 0;
    bool ok = reader.ReadF32(lastPitch) && reader.ReadF32(pitchInertia) && reader.ReadF32(lastYaw) &&
              reader.ReadF32(yawInertia) && reader.ReadF32(damping) && reader.ReadU8(started) &&
              reader.ReadF32(lastWeaponToWorld);
    // Read into copies: a block damaged part way changes nothing.
    Quaternion bones[3] = {m_bones[0].rotation, m_bones[1].rotation, m_bones[2].rotation};
    Quaternion spine = m_spine.rotation;
    // The rotations' block and the spine's are optional at the block's end.
    if (ok && reader.GetRemaining() > 0)
    {
        ok = reader.EnterBlock();
        int32_t count = 0;
        ok = ok && reader.ReadI32(count);
        // Three procedures: further saved rotations are skipped.
        for (int32_t r = 0; ok && r < std::min(count, 3); ++r)
            ok = ReadRotation(reader, bones[r]);
        // Leaving the block skips whatever was not read, so a count above 3 still puts the reader
        // at the spine's block. A zero or negative count reads no rotations.
        if (ok)
            reader.LeaveBlock();
    }
    if (ok && reader.GetRemaining() > 0)
        ok = ReadRotation(reader, spine);
    if (!ok)
        return false;
    reader.LeaveBlock();
    // Members are written only from here on, after the reads have succeeded, so an earlier false
    // return leaves the controller as it was.
    m_lastPitch = lastPitch;
    m_pitchInertia = pitchInertia;
    m_lastYaw = lastYaw;
    m_yawInertia = yawInertia;
    m_inertiaDamping = damping;
    m_inertiaStarted = started;
    m_lastWeaponToWorld = lastWeaponToWorld;
    for (int r = 0; r < 3; ++r)
        m_bones[r].rotation = bones[r];
    m_spine.rotation = spine;
    return true;
}
