#pragma once
// The stationary-gun kind: the simplified kind plus one bone
// ("ProceduralTransformBone") turned procedurally by the player's view
// input while the gun is in use. States whose table says "IsInUse" make
// the gun in use (and active) while they are current; after leaving them
// the gun stays active, its pitch shown scaled by the "PlayerControl"
// float track (0 .. 1), until that track falls below 1e-7: then the pitch
// goes to 0 and the gun stops updating (the yaw keeps its value).
//
// The turn is Rx(pitch x control) after Rz(yaw), applied in model space
// on the bone's animated rotation. Yaw: limited to +-yaw limit when that
// is not negative, else wrapped into [-pi, pi]. Pitch: limited to +-pitch
// limit when that is not negative (pi/4 by default). With a smoothing s
// strictly between 0 and 1, pitch input is filtered each frame and yaw
// input is gathered over the frames without a physics step and filtered
// on the next frame with one.
//
// The view input comes from the animation system's IPlayerViewInput, the
// physics step from the world the controller is in (none: 0).
//
// Threads: the game thread.

#include "animation/controllers/SimplifiedBlendTreeController.h"
#include "animation/skeleton/AnimTransformProcedure.h"
#include "core/Quaternion.h"

#include <cstdint>

class CStationaryGunBlendTreeControllerDefinition final : public CSimplifiedBlendTreeControllerDefinition
{
public:
    using CSimplifiedBlendTreeControllerDefinition::CSimplifiedBlendTreeControllerDefinition;

    // False (nothing built) without "ProceduralTransformBone", when the
    // rig has no bone of that name, or without a prototype skeleton; else
    // the simplified reading.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // A state whose table has "IsInUse" true gets the being-used handler.
    void InternalReadAnimation(const CScriptObject& state, CBlendTreeFSMState::Handler*& handler) override;

    int32_t GetProceduralBone() const { return m_proceduralBone; }
    // -1 when the rig lacks "PlayerControl" (the track then reads 0).
    int32_t GetControlTrack() const { return m_controlTrack; }

private:
    int32_t m_proceduralBone = -1;
    int32_t m_controlTrack = -1;
};

class CStationaryGunBlendTreeController final : public CSimplifiedBlendTreeController
{
public:
    // The turning procedure: the bone's model-space rotation followed by
    // the gun's turn. Owned by the controller.
    class CAnimTransformLookAt final : public IAnimTransformProcedure
    {
    public:
        bool IsOwnedElsewhere() const override { return true; }
        bool IsModelSpace() const override { return true; }
        void Apply(CEntity* entity, anim::QsTransform& transform) override;

        // The turn, engine quaternion (w, x, y, z).
        Quaternion rotation;
    };

    static constexpr float kDefaultPitchLimit = 0.7853982f;
    // Below this "PlayerControl" value an unused gun stops.
    static constexpr float kStopControl = 1e-7f;

    using CSimplifiedBlendTreeController::CSimplifiedBlendTreeController;
    // Takes the procedure off the skeleton.
    ~CStationaryGunBlendTreeController() override;

    // The simplified Init; the procedure on the definition's bone.
    bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId) override;
    // Nothing while inactive; otherwise the turn from this frame's input,
    // then the base update.
    void Update() override;
    bool NeedsUpdate() const override { return true; }

    // The scripts' settings: limits (negative: none; a negative yaw limit
    // wraps), sensitivities and the smoothing (used only strictly between
    // 0 and 1).
    void SetAngleLimits(float yawLimit, float pitchLimit, float yawSensitivity, float pitchSensitivity,
                        float smoothing);
    // In use (and active) while an "IsInUse" state is current; leaving
    // keeps it active.
    void SetInUse(bool inUse);

    // The turn for a yaw and a shown pitch: Rx(pitch) after Rz(yaw).
    static Quaternion TurnOf(float yaw, float pitch);

    bool IsInUse() const { return m_inUse; }
    bool IsActive() const { return m_active; }
    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }
    float GetControlValue() const { return m_controlValue; }
    const CAnimTransformLookAt& GetProcedure() const { return m_procedure; }

private:
    const CStationaryGunBlendTreeControllerDefinition& GunDefinition() const;
    // The yaw and pitch from this frame's view input.
    void Aim();

    CAnimTransformLookAt m_procedure;
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    float m_controlValue = 0.0f;
    bool m_inUse = false;
    bool m_active = false;
    float m_smoothing = -1.0f;
    float m_yawLimit = -1.0f;
    float m_pitchLimit = kDefaultPitchLimit;
    float m_yawSensitivity = 1.0f;
    float m_pitchSensitivity = 1.0f;
    float m_smoothedYawInput = 0.0f;
    float m_smoothedPitchInput = 0.0f;
    float m_accumulatedYawInput = 0.0f;
};

// Entering an "IsInUse" state puts the gun in use; leaving takes it out of
// use. Shared, never deleted.
class CBeingUsedHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static CBeingUsedHandler* Get();
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
};
