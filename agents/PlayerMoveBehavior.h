#pragma once
// CPlayerMoveBehavior (PLAYER_CREATURE): the creature the input drives.
// Once a frame the program hands it the frame's input (ApplyInput): the
// look turns the yaw and the aim pitch, the move axes become a smoothed
// move input in the player's own frame (x right, y forward) and the jump
// button starts a jump (the scripts hear OnJump). Update turns the move
// input into the velocity of the player's physics character, which walks,
// jumps, falls and lands (the scripts hear OnLand with the fall height).
//
// Control states: 3 free (the initial one), 1 under animation control
// (the blend tree's root motion, weighted by the control weight the player
// blend tree sets), 2 interpolating to a restored position. Independently,
// a stopped player (TaskStop) follows its controlled entity, or keeps its
// own place when it controls none. A look-at turns the view toward an
// entity (or one of its bones) and back.
//
// The g_player_* variables are read at every use. Script floats that reach
// the character (jump strength, gravity multiplier, dash) must be finite,
// else the call does nothing.
//
// Owned by its agent; owns its character (a CPlayerPhysicsCharacter) like
// every creature. Threads: main thread; OnJump and OnLand run the scripts
// synchronously.

#include "agents/CreatureMoveBehavior.h"
#include "core/String.h"
#include "core/Vec2.h"

class CPlayerPhysicsCharacter;

class CPlayerMoveBehavior final : public CCreatureMoveBehavior
{
public:
    static constexpr int32_t CONTROL_PLAYER_FREE = 3;
    // The character flags the player sets (its suspend reasons).
    static constexpr uint16_t FLAG_NO_COLLISION = 4;
    static constexpr uint16_t FLAG_STOPPED = 32;
    static constexpr uint16_t FLAG_ANIMATION_HELD = 64;

    struct SLookAt
    {
        // World index of the looked-at entity; 0: off.
        int32_t target = 0;
        // A bone or attachment of it; empty: the entity's position.
        String name;
        // Blend change per second (negative blends out).
        float rate = 0.0f;
        float blend = 0.0f;
        float startYaw = 0.0f;
        float startPitch = 0.0f;
    };

    CPlayerMoveBehavior(CMoveAgent& agent, int32_t type);

    // ---- Slots

    void Update() override;
    void PostPhysicsUpdate() override;
    // Yaw and aim pitch from the orientation, then the creature's.
    void SetOrientation(const Quaternion& orientation) override;
    uint32_t GetCollisionFlags() override;
    void SetAnimationControl(bool on, uint32_t controlFlags) override;
    bool IsAnimationControlled() override { return m_controlState == CONTROL_ROOT; }
    bool ApplyInput(const SAgentInput& input) override;
    void TaskStop(uint32_t reasons) override;
    void TaskResume(uint32_t reasons) override;

    // ---- The creature kinds' slots

    void SetMaxMovementMultiplier(float multiplier) override { m_maxMovementMultiplier = multiplier; }
    float GetMaxMovementMultiplier() override { return m_maxMovementMultiplier; }
    void SetJumpStrength(float strength) override;
    void SetGravityMultiplier(float multiplier) override;
    void EnableLookAt(int32_t worldIndex, const String& name, float time) override;
    // As DisableLookAt(0).
    void DisableLookAt() override { DisableLookAt(0.0f); }
    // time > 0 blends back to the start angles over time; < 0 switches off
    // at once (the angles stay); 0 snaps back at the next look-at step.
    void DisableLookAt(float time);
    bool PerformDash(const Vec3& vector) override;
    std::unique_ptr<CPhysicsCharacter> CreatePhysicsCharacter(CWorld* world) override;

    // ---- The player blend tree's reads and writes

    // w >= 0.99 counts as 1 and clears the free look; a rising weight
    // shrinks the free look in proportion.
    void SetControlWeight(float weight) override;
    void SetLookWeight(float weight) override { m_lookWeight = weight; }
    void GetLookOffsets(float& yaw, float& pitch) override;
    bool IsPlayerCrouching() override { return m_crouchHeld; }
    // The script-side agent's "qm_oidWeapon" / "qm_oidSecondaryWeapon"; 0
    // when it has none.
    int32_t GetWeaponId() const;
    int32_t GetSecondaryWeaponId() const;
    // The scripts' CAgent.SetRotationSpeedMultiplier.
    void SetRotationSpeedMultiplier(float multiplier) { m_rotationSpeedMultiplier = multiplier; }

    // ---- The character's calls

    // The scripts' qm_User.OnLand(height) instead of an agent event.
    void OnFallenFromHeight(float height) override;
    // The landing step: the velocity after landing.
    Vec3 GetLandingVelocity(const Vec3& desired) override;

    // ---- Read access (reports, tests)

    bool IsStopped() const { return m_stopped; }
    bool IsJumpRequested() const { return m_jumpRequested; }
    bool IsJumpLatched() const { return m_jumpLatch; }
    const Vec2& GetMoveInput() const { return m_moveInput; }
    const Vec2& GetJumpDirection() const { return m_jumpDirection; }
    float GetFreeLookYaw() const { return m_freeLookYaw; }
    float GetControlWeight() const { return m_controlWeight; }
    float GetLookWeight() const { return m_lookWeight; }
    float GetJumpStrength() const { return m_jumpStrength; }
    float GetLandingTime() const { return m_landingTime; }
    const SLookAt& GetLookAt() const { return m_lookAt; }
    uint32_t GetLandingCount() const { return m_landings; }
    CPlayerPhysicsCharacter* GetPlayerCharacter() const;

private:
    // The look-at step: may replace yaw and aim pitch.
    void LookAtStep(float dt);
    // The landing step's move input; the velocity it gives.
    Vec3 Land();
    // The move input as a world velocity at the player's speed.
    Vec3 MoveVelocity() const;
    // The player's speed: the first movement speed value x g_player_speed.
    float Speed() const;
    float SimulatedTime() const;
    void SetYawOrientation(float yaw);
    // The root table's qm_User.function(argument), when it has one.
    void CallUser(const char* function, bool flag, float value, bool isFlag) const;

    bool m_stopped = false;
    bool m_jumpRequested = false;
    bool m_jumpStarted = false;
    bool m_jumpLatch = false;
    bool m_crouchHeld = false;
    float m_controlWeight = 1.0f;
    float m_rotationSpeedMultiplier = 1.0f;
    float m_lookWeight = 1.0f;
    float m_freeLookYaw = 0.0f;
    Vec2 m_jumpDirection;
    Vec2 m_moveInput;
    float m_landingTime = 0.0f;
    float m_jumpStrength = 0.0f;
    float m_maxMovementMultiplier = 1.0f;
    SLookAt m_lookAt;
    uint32_t m_landings = 0;
};
