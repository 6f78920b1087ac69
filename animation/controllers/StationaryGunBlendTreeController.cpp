/*
 * Turns one bone of a gun by the player's view input, on top of a layered blend tree. The
 * definition resolves the bone and the control track and hangs CBeingUsedHandler on the marked
 * states, which call SetInUse as they come and go. Each active Update reads the track, lets Aim
 * move the yaw and pitch or checks whether the gun may stop, and writes the turn into the
 * procedure. The skeleton holds a pointer to that procedure from Init until the destructor.
 */
#include "animation/controllers/StationaryGunBlendTreeController.h"

#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "physics/PhysicsConversions.h"
#include "world/World.h"
#include "world/WorldPhysics.h"

#include <cmath>

namespace
{
constexpr float kHalfTurn = 3.1415927f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kInverseFullTurn = 0.15915494f;

// Both ends are left out: at 1 the filter would keep only its old value, and at 0 the old value
// would have no weight.
bool Smooths(float smoothing) { return smoothing > 0.0f && smoothing < 1.0f; }

// +-limit with the value's sign when |value| is past a limit that is not
// negative.
float Limited(float value, float limit)
{
    // With a limit of 0.5, -0.8 becomes -0.5 and 0.3 stays. A limit of 0 holds the value at zero,
    // while a negative one lets everything through.
    if (limit >= 0.0f && std::fabs(value) > limit)
        return std::copysign(limit, value);
    return value;
}
} // namespace

bool CStationaryGunBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                        CDefinitionContext& context)
{
    const char* bone = table.GetString("ProceduralTransformBone");
    if (bone == nullptr || m_prototypeSkeleton == nullptr)
        return false;
    // The bone is resolved before the base reading, so a failure here leaves no nodes behind. The
    // control track below may be missing without failing the read.
    m_proceduralBone = m_prototypeSkeleton->GetBoneIndex(bone);
    if (m_proceduralBone < 0)
        return false;
    m_controlTrack = m_prototypeSkeleton->GetFloatTrackIndex("PlayerControl");
    return CSimplifiedBlendTreeControllerDefinition::ReadDefinitionInternal(table, context);
}

void CStationaryGunBlendTreeControllerDefinition::InternalReadAnimation(const CScriptObject& state,
                                                                        CBlendTreeFSMState::Handler*& handler)
{
    // Combined with the handler already there, so that one keeps working.
    if (state.GetBool("IsInUse"))
        handler = CBlendTreeFSMState::Combine(handler, CBeingUsedHandler::Get());
}

void CStationaryGunBlendTreeController::CAnimTransformLookAt::Apply(CEntity*, anim::QsTransform& transform)
{
    transform.rotation = transform.rotation * QuaternionToHk(rotation);
}

CStationaryGunBlendTreeController::~CStationaryGunBlendTreeController()
{
    // The procedure is a member of this object, so the skeleton must let go of its address before
    // the member is destroyed.
    if (CAnimAnimatedSkeleton* skeleton = GetSkeleton())
        skeleton->DetachTransformProcedure(&m_procedure);
}

const CStationaryGunBlendTreeControllerDefinition& CStationaryGunBlendTreeController::GunDefinition() const
{
    return static_cast<const CStationaryGunBlendTreeControllerDefinition&>(GetDefinition());
}

bool CStationaryGunBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    if (!CSimplifiedBlendTreeController::Init(skeleton, entityId))
        return false;
    skeleton.SetTransformProcedure(GunDefinition().GetProceduralBone(), &m_procedure);
    return true;
}

void CStationaryGunBlendTreeController::SetAngleLimits(float yawLimit, float pitchLimit, float yawSensitivity,
                                                       float pitchSensitivity, float smoothing)
{
    m_yawLimit = yawLimit;
    m_pitchLimit = pitchLimit;
    m_yawSensitivity = yawSensitivity;
    m_pitchSensitivity = pitchSensitivity;
    m_smoothing = smoothing;
}

void CStationaryGunBlendTreeController::SetInUse(bool inUse)
{
    // Leaving use does not clear m_active; Update does that once the control track has run out.
    m_inUse = inUse;
    if (inUse)
        m_active = true;
}

Quaternion CStationaryGunBlendTreeController::TurnOf(float yaw, float pitch)
{
    // Half angles, as quaternions need; the result is the product of the pitch quaternion about x
    // and the yaw quaternion about z, in that order.
    const float a = yaw * 0.5f;
    const float b = pitch * 0.5f;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    return Quaternion(cb * ca, sb * ca, -sb * sa, cb * sa);
}

void CStationaryGunBlendTreeController::Aim()
{
    const IPlayerViewInput& input = GetSystem().GetViewInput();
    const float x = input.GetYaw();
    const float y = input.GetPitch();

    if (!Smooths(m_smoothing))
    {
        m_yaw -= x * m_yawSensitivity;
    }
    else
    {
        m_accumulatedYawInput += x;
        CWorld* world = GetWorld();
        if (world != nullptr && world->GetPhysicsWorld().GetSimulatedTime() > 0.0f)
        {
            // With smoothing 0.75, gathered input 0.4 and a previous value of 0.2, v is 0.25 * 0.4
            // + 0.75 * 0.2 = 0.25. The gathered input is then cleared so that it is not counted
            // again on the next step.
            const float v = (1.0f - m_smoothing) * m_accumulatedYawInput + m_smoothing * m_smoothedYawInput;
            m_accumulatedYawInput = 0.0f;
            m_smoothedYawInput = v;
            m_yaw -= v * m_yawSensitivity;
        }
    }
    // Without a limit the yaw wraps by whole turns, however far it has run: 4.0 gives trunc(7.14 *
    // 0.159) = 1 turn, so it becomes about -2.28.
    if (m_yawLimit >= 0.0f)
        m_yaw = Limited(m_yaw, m_yawLimit);
    else if (m_yaw > kHalfTurn)
        m_yaw -= std::trunc((m_yaw + kHalfTurn) * kInverseFullTurn) * kFullTurn;
    else if (m_yaw < -kHalfTurn)
        m_yaw += std::trunc((kHalfTurn - m_yaw) * kInverseFullTurn) * kFullTurn;

    float g = y;
    if (Smooths(m_smoothing))
    {
        g = (1.0f - m_smoothing) * y + m_smoothing * m_smoothedPitchInput;
        m_smoothedPitchInput = g;
    }
    // The limited value is what gets stored, so input past the limit does not pile up and turning
    // back takes effect at once.
    m_pitch = Limited(m_pitch - g * m_pitchSensitivity, m_pitchLimit);
}

void CStationaryGunBlendTreeController::Update()
{
    // Skips the base update as well; SetInUse(true) is what makes the gun active again.
    if (!m_active)
        return;
    CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    m_controlValue = skeleton != nullptr ? skeleton->GetFloatTrack(GunDefinition().GetControlTrack()) : 0.0f;
    if (m_inUse)
        Aim();
    else if (m_controlValue < kStopControl)
    {
        // The rest of this call still runs, so the turn is written once more with zero pitch
        // before updates stop.
        m_pitch = 0.0f;
        m_controlValue = 0.0f;
        m_active = false;
    }
    // Only the pitch is scaled: 0.6 with a control value of 0.5 shows as 0.3, while m_pitch itself
    // keeps 0.6.
    m_procedure.rotation = TurnOf(m_yaw, m_pitch * m_controlValue);
    CSimplifiedBlendTreeController::Update();
}

CBeingUsedHandler* CBeingUsedHandler::Get()
{
    static CBeingUsedHandler handler;
    return &handler;
}

void CBeingUsedHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    // The cast lets the shared handler do nothing on a machine whose controller is of another
    // kind.
    if (auto* gun = dynamic_cast<CStationaryGunBlendTreeController*>(&machine.GetController()))
        gun->SetInUse(true);
}

void CBeingUsedHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (auto* gun = dynamic_cast<CStationaryGunBlendTreeController*>(&machine.GetController()))
        gun->SetInUse(false);
}
