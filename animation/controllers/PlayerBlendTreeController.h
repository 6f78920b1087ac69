#pragma once
// The player kind: the first-person body. Legs walk, run, sprint and crouch
// with eight-direction blending ("LegsPose", "LegsAnim"); the upper body
// plays the current weapon's machine ("Torso": one state per weapon, so
// SetAnimationSet switches weapons, at once); a left-hand layer overrides
// the arm from "LeftShoulder" down; whole-body animations ("Body") sit on
// top. Each Update feeds the camera's weapon-to-world field of view and
// three behaviour factors from the skeleton's float tracks, the movement
// vector (scaled while sprinting), turning in place once the view has
// turned past 90 degrees while standing, the body's inertia against the
// view's turns, and four bone rotations ("Head", "Neck", "Spine1",
// "Spine") bending the body toward where the player looks.
//
// Master weights (13): 0-7 directions, 8 speed (length at most 1.5, x 10),
// 9 idle rotation, 10 yaw inertia, 11 and 12 unused. Parameters: 0 the
// movement vector, 1 the idle rotation, 2 the yaw inertia (rate 2 each).
// A float track the rig lacks reads 0; a bone it lacks gets no procedure.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "animation/skeleton/AnimTransformProcedure.h"
#include "core/Quaternion.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IAnimationAgent;

class CPlayerBlendTreeControllerDefinition final : public CBlendTreeControllerDefinition
{
public:
    // The skeleton float tracks the player reads.
    enum ETrack : uint32_t
    {
        TRACK_WEAPON_TO_WORLD_FOV,
        TRACK_ENGINE_MOVEMENT,
        TRACK_MOUSE_INPUT,
        TRACK_HEAD_TO_SPINE,
        TRACK_COUNT
    };
    static const char* const kTrackNames[TRACK_COUNT];

    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Caches the indices of "Torso", "LegsPose", "LegsAnim" and "Body".
    bool PostLoad(const CScriptObject& table) override;
    // "SynchronizeWithWeapon" / "SynchronizeWithSecondaryWeapon" signals.
    CBlendTreeFSMState::Signal* InternalReadSignals(const CScriptObject& transition,
                                                    CAnimNodeDefinition* sourceNode) override;
    // "DisableFire", the speed and weapon handlers, "Dynamic".
    void InternalReadAnimation(const CScriptObject& state, CBlendTreeFSMState::Handler*& handler) override;
    // The idle, or with "idle_rotate_l" and "idle_rotate_r" a blend of the
    // three over the idle rotation (flag 4 not set).
    CAnimNodeDefinition* ReadIdleNode(const CScriptObject& set, int32_t& flags) override;
    CBlendTreeFSMState::Handler* GetCustomAnimationSlotHandler() override;

    int32_t GetTorsoIndex() const { return m_torso; }
    int32_t GetBodyIndex() const { return m_body; }
    int32_t GetLegsAnimIndex() const { return m_legsAnim; }
    int32_t GetLegsPoseIndex() const { return m_legsPose; }
    int32_t GetCrouchState() const { return m_crouchState; }
    int32_t GetTrackIndex(ETrack track) const { return m_tracks[track]; }
    // Movement flags of the gait sets (1 blended, 2 directional, 8 sprint).
    int32_t GetDefaultMovementFlags() const { return m_defaultFlags; }
    int32_t GetCrouchMovementFlags() const { return m_crouchFlags; }

    // The player's readings set directly (definitions built in code).
    void SetMovementFlags(int32_t defaultFlags, int32_t crouchFlags)
    {
        m_defaultFlags = defaultFlags;
        m_crouchFlags = crouchFlags;
    }
    // Track indices from the prototype skeleton; the private values.
    void ReadTracksAndPrivateValues();
    // The three parameters.
    void AddPlayerParameters();

private:
    int32_t m_torso = -1;
    int32_t m_body = -1;
    int32_t m_legsAnim = -1;
    int32_t m_legsPose = -1;
    int32_t m_crouchState = -1;
    int32_t m_tracks[TRACK_COUNT] = {-1, -1, -1, -1};
    int32_t m_defaultFlags = 0;
    int32_t m_crouchFlags = 0;
};

// One of the player's bone rotations: a local-space procedure turning the
// bone by its rotation (on the left of the bone's own).
class CPlayerAnimTransformLookAt : public IAnimTransformProcedure
{
public:
    bool IsOwnedElsewhere() const override { return true; }
    bool IsModelSpace() const override { return false; }
    void Apply(CEntity* entity, anim::QsTransform& transform) override;
    // rotation = rotation x turn.
    void Rotate(const Quaternion& turn) { rotation = rotation * turn; }

    Quaternion rotation;
};

// The lower spine's rotation goes on the other side of the bone's own.
class CPlayerSpecialAnimTransformLookAt final : public CPlayerAnimTransformLookAt
{
public:
    void Apply(CEntity* entity, anim::QsTransform& transform) override;
};

class CPlayerBlendTreeController final : public CBlendTreeController
{
public:
    static constexpr uint32_t kMasterWeights = 13;
    static constexpr int32_t kSpeedWeight = 8;
    static constexpr int32_t kIdleRotationWeight = 9;
    static constexpr int32_t kYawInertiaWeight = 10;
    // The procedures, in saved order.
    enum EBone : uint32_t
    {
        BONE_HEAD,
        BONE_NECK,
        BONE_SPINE1,
        BONE_SPINE,
        BONE_COUNT
    };
    static const char* const kBoneNames[BONE_COUNT];

    CPlayerBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition, CAnimationSystem& system);
    // Detaches the four procedures first.
    ~CPlayerBlendTreeController() override;

    // Base Init; the Torso, LegsPose and Body machines cached; the
    // procedures registered at the bones the rig has.
    bool Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId) override;
    void Update() override;
    bool NeedsUpdate() const override { return true; }
    uint32_t GetMasterWeightCount() const override { return kMasterWeights; }
    // The weapon state of that name in Torso, at once; false when absent.
    bool SetAnimationSet(const String& name) override;
    String GetCurrentAnimationSet() const override;

    // ---- Update's steps (public for the tests)

    // A float track of the rig, 1 above 0.99; 0 when the rig lacks it.
    float GetTrackValue(CPlayerBlendTreeControllerDefinition::ETrack track) const;
    // Step 1: the camera's weapon-to-world blend when c changed.
    void UpdateCamera(float c);
    // Step 4 (standing): the idle-rotation target from the turn since the
    // reference orientation; plays the rotate animation past 90 degrees.
    void UpdateTurning(const Vec2& movement, const Quaternion& orientation);
    // Step 5: the inertia against the view's turns.
    void UpdateInertia(float yaw, float pitch);
    // Step 7: the four rotations from the look offset m, pitch u, body
    // factor b and head-to-spine factor e.
    void UpdateBoneRotations(float m, float u, float b, float e);

    float GetPitchInertia() const { return m_pitchInertia; }
    float GetYawInertia() const { return m_yawInertia; }
    bool IsInertiaStarted() const { return m_inertiaStarted != 0; }
    void SetInertiaDamping(float multiplier) { m_inertiaDamping = multiplier; }
    float GetHeadToSpine() const { return m_headToSpine; }
    const Quaternion& GetBoneRotation(EBone bone) const { return Procedure(bone).rotation; }
    const Quaternion& GetReferenceOrientation() const { return m_reference; }
    CPlayerAnimTransformLookAt& Procedure(EBone bone) { return bone == BONE_SPINE ? m_spine : m_bones[bone]; }
    const CPlayerAnimTransformLookAt& Procedure(EBone bone) const { return bone == BONE_SPINE ? m_spine : m_bones[bone]; }

    // The saved state: the player block, then the base controller's.
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    // The saved player block (inertia, then a block of three rotations and
    // the spine's rotation block), and its reading: at most three rotations
    // are read, the rest of their block skipped. False (the reader's error
    // set, nothing changed) on a missing or short block.
    void SavePlayer(BinarySerialization::CMemoryWriter& writer) const;
    bool LoadPlayer(BinarySerialization::CMemoryReader& reader);

    // The movement parameter's callback: directions and speed (at most 15).
    static void OnMovement(CBlendTreeController& controller, const float* value);
    static void OnIdleRotation(CBlendTreeController& controller, const float* value);
    static void OnYawInertia(CBlendTreeController& controller, const float* value);

private:
    const CPlayerBlendTreeControllerDefinition* PlayerDefinition() const;
    IAnimationAgent* OwnerAgent() const;

    float m_lastPitch = 0.0f;
    float m_pitchInertia = 0.0f;
    float m_lastYaw = 0.0f;
    float m_yawInertia = 0.0f;
    Quaternion m_reference;
    float m_inertiaDamping = 1.0f;
    uint8_t m_inertiaStarted = 0;
    CBlendTreeFSM* m_torso = nullptr;
    CBlendTreeFSM* m_legsPose = nullptr;
    CBlendTreeFSM* m_body = nullptr;
    float m_lastWeaponToWorld = -1.0f;
    float m_headToSpine = 1.0f;
    CPlayerAnimTransformLookAt m_bones[3];
    CPlayerSpecialAnimTransformLookAt m_spine;
};
