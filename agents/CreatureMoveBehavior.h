#pragma once
// CCreatureMoveBehavior (script "CBehaviorCreature"): the common base of the
// living kinds (player, NPCs, flyers); never made on its own. It owns the
// creature's physics character and the list of collision shapes given to
// it, the creature's blend-tree controller, its perception of other
// agents (CAgentVisibility: AGENT_SPOTTED and AGENT_VANISHED to the
// scripts), its zone membership (CTriggerable, kept by the agents manager)
// and its place in the manager's creature list. It answers the character's
// owner callbacks with agent events, and saves and restores its movement
// state into script tables (Serialize, Deserialize).
//
// Life: a kind's constructor; the first AttachToWorld makes the character
// (the kind's CreatePhysicsCharacter, then the shape list, the maximum
// force and the agent's place are handed to it) and adds it to the physics
// world; it lives as long as the behaviour. Operations that need the
// character answer neutrally before it exists (false, zero, nothing).
// OnSpawn registers the creature with the manager once; DetachFromWorld
// and AttachToWorld take it out of the manager's list and put it back.
//
// Control state (m_controlState): the kinds move it; 0 free (the player's
// free state is 3), 1 root under animation control (the root position and
// root yaw hold the creature), 2 interpolating to m_interpolation.
//
// Script numbers that reach the character (mass, maximum force, speeds,
// forces, shape sizes, the root the kinds place it at) must be finite; a call with another does nothing
// (with a warning).
//
// Pin: the character keeps the union of the reason bits; its body is held
// from the first bit and released only by an unpin that removes exactly
// the bits that are set while the character is not keyframed.
//
// The agent must outlive the behaviour (it owns it); the agents manager
// and the world's animation service must outlive it too. Threads: the
// thread that runs the world and the scripts; nothing locks. Scripts run
// inside Update (perception events) and the owner callbacks, and may call
// back into the behaviour.

#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "physics/PhysicsCharacter.h"
#include "script/ScriptObject.h"
#include "world/AgentVisibility.h"
#include "world/WorldAnimation.h"

#include <cstdint>
#include <memory>

class CAgentsManager;
class CSteeringAgent;
class IAgentsEnvironment;

// The master weights the creature itself sets (EMasterWeight).
enum ECreatureMasterWeight : int32_t
{
    NPC_TURN = 9,
    NPC_COMPLEX = 10,
};

// Animation control flags the creature reads.
enum ECreatureAnimationControl : uint32_t
{
    ANIMATION_CONTROL_TURN = 4,
    ANIMATION_CONTROL_KEYFRAMED = 16,
};

class CCreatureMoveBehavior : public CMovementBehavior, public CTriggerable, public CPhysicsCharacter::COwner
{
public:
    // Kinds of the shape records (m_shapes).
    enum EShapeKind : uint32_t
    {
        SHAPE_CAPSULE = 0,
        SHAPE_CYLINDER = 1,
        SHAPE_CANDY = 2,
    };
    // One collision shape given by the scripts, kept for a character made
    // later (and remade).
    struct SCollisionShape
    {
        uint32_t kind;
        uint32_t layer;
        float size1;
        float size2;
        float size3;
        int32_t value;
    };
    // The control states the creature names (the player's free one is 3).
    enum EControlState : int32_t
    {
        CONTROL_FREE = 0,
        CONTROL_ROOT = 1,
        CONTROL_INTERPOLATING = 2,
    };
    struct SInterpolation
    {
        Vec3 target{0.0f, 0.0f, 0.0f};
        float yaw = 0.0f;
        // Seconds left.
        float time = 0.0f;
    };

    // agent: the owner (its manager gives the environment, the creature
    // list and the perception's range queries); type: the stored code.
    CCreatureMoveBehavior(CMoveAgent& agent, int32_t type);
    // Unregisters a registered creature, takes the character out of its
    // physics world and destroys controller and character. The physics
    // world must still exist (remove the agent from the world first).
    ~CCreatureMoveBehavior() override;

    // ---- The base slots

    // Perception refresh when due (COLLISION_USE_VISIBILITY), then the
    // controller's per-frame update.
    void Update() override;
    // The character's post-step, then the agent takes its position and
    // places its entity (from simulation). Nothing without a character.
    void PostPhysicsUpdate() override;
    void AttachToWorld(CWorld* world) override;
    void DetachFromWorld(CWorld* world) override;
    void OnSpawn() override;
    // The character and the root position take the position.
    void SetPosition(const Vec3& position) override;
    // The root yaw takes the current yaw (the kinds replace this).
    void SetOrientation(const Quaternion& orientation) override;
    void SetRadius(float radius) override {}
    void SetHeight(float height) override {}
    void SetMaxForce(float force) override;
    void SetMass(float mass) override;
    void Pin(bool pin, uint32_t reasons) override;
    // Whether the character's body is held (keyframed or fixed motion).
    bool GetPin() override;
    // P x Y: the aim pitch about +x times the yaw about +z.
    Quaternion GetYawOrientation() override;
    float GetYaw() override { return m_yaw; }
    // The aim pitch about +x.
    Quaternion GetPitchOrientation() override;
    void TaskIdle() override { m_localVelocity = Vec3(0.0f, 0.0f, 0.0f); }
    // The info's force to the character (adding, priority 0).
    void ApplyForce(const CForceInfo& force) override;
    // The scripts' form: set replaces the character's velocity change of
    // this frame, priority ranks forces within a frame.
    void ApplyForce(const CForceInfo& force, bool set, int8_t priority);
    Vec3 GetVelocity() override;
    void SetRootPositionAndOrientation(const Vec3& position, float yaw) override;
    bool IsInterpolatingPosition() override { return m_controlState == CONTROL_INTERPOLATING; }
    void ZeroVelocity() override;
    CTriggerable* GetTriggerable() override { return this; }

    // Blend tree: false (nothing) without a controller.
    bool SpawnBlendTreeController(const CScriptObject& table) override;
    bool AcquireSkeletonConstraints(const CScriptObject& table) override;
    void SetBlendTreeActive(bool active) override;
    bool PlayAnimation(const String& name) override;
    bool PlayBlendedAnimation(const String& name, int32_t masterWeightIndex, float weight) override;
    bool PlayComplexAnimation(const String& name, float weight) override;
    void SetMasterWeight(int32_t masterWeight, float weight) override;
    bool BlendedTurn(float angle) override;
    bool SetAnimationSet(const String& name) override;
    String GetCurrentAnimationSet() override;
    bool StopAnimation(const String& name) override;
    bool SetCurrentAnimationSpeed(float speed) override;
    bool DoCustomAnimationEvent(const String& name) override;
    bool IsAnimationPlaying(const String& name) override;
    bool SetAnimationSpeed(const String& name, float speed) override;
    bool SetPose(const String& name) override;
    bool GetAnimationTransposition(const String& name, Vec3& out) override;
    bool GetAnimationLength(const String& name, float& out) override;
    bool GetAnimationLength_R(const String& name, float& out) override;
    bool GetAnimationProgress(const String& name, float& out) override;
    // The controller's custom animation with (file, speed, flag, false).
    bool PlayCustomAnimationFile(const String& fileName, float speed, bool flag) override;
    CBlendTreeController* GetBlendTreeController() override;

    // Appends the shape record and, when the character exists, adds the
    // shape to it at once.
    void CreateCapsule(uint32_t layer, float a, float b, float c, int32_t d) override;
    void CreateCylinder(uint32_t layer, float a, float b, float c, int32_t d) override;
    void CreateCandy(uint32_t layer, float a, float b, float c, int32_t d) override;
    // The character drops its shapes and the list is emptied.
    void ClearCollisionShape() override;

    CAgentVisibility* GetVisibility() override { return &m_visibility; }
    bool HasUnlimitedVisibility() override { return m_unlimitedVisibility; }
    CCreatureMoveBehavior* AsCreature() override { return this; }

    // ---- The creature kinds' slots (neutral here; the kinds answer)

    virtual CSteeringAgent* GetSteeringAgent() { return nullptr; }
    virtual void ApproximateMovement(int32_t on) {}
    virtual Vec3 GetSteeringForce() { return Vec3(0.0f, 0.0f, 0.0f); }
    virtual void SetMaxMovementMultiplier(float multiplier) {}
    virtual float GetMaxMovementMultiplier() { return 0.0f; }
    virtual void SetJumpStrength(float strength) {}
    virtual void SetCollisionGroup(int32_t group) {}
    virtual uint32_t GetCollisionTestDefaultFlags() { return 0; }
    virtual bool CanPerformCreatureEvasion() { return false; }
    virtual void SetGravityMultiplier(float multiplier) {}
    virtual bool IsTurning() { return false; }
    virtual void SetTurningRate(float rate) {}
    virtual void SetTargetingRate(float rate) {}
    virtual void SetTurningRateFactor(float factor) {}
    virtual void SetMoveApproximationStaticConst(float value) {}
    virtual void SetMoveApproximationDistanceConst(float value) {}
    // worldIndex: the looked-at entity's world index (0: look-at off).
    virtual void EnableLookAt(int32_t worldIndex, const String& name, float time) {}
    virtual void DisableLookAt() {}
    virtual bool PerformDash(const Vec3& vector) { return false; }
    virtual void SetAimPitch(float pitch) { m_aimPitch = pitch; }
    // The kind's new physics character (not yet with a body or in a
    // world), or null when it cannot be made (no physics); world may be
    // null. CharacterPhysics and CharacterHost give what it needs.
    virtual std::unique_ptr<CPhysicsCharacter> CreatePhysicsCharacter(CWorld* world) { return nullptr; }

    // ---- What the animation system reads of a creature (the agent's
    // IAnimationAgent operations forward here; neutral for the creature)

    // The local velocity (x right, y forward): the scripts' and the blend
    // trees' movement vector.
    Vec3 GetControlState() const { return m_localVelocity; }
    virtual float GetTurningState() { return 0.0f; }
    virtual void SetPoseFlags(uint32_t flags) {}
    virtual float GetSpeedValue() { return 1.0f; }
    virtual float GetCurrentTurningRate() { return 0.0f; }
    virtual bool IsPlayerCrouching() { return false; }
    virtual float GetMovementMultiplier() { return 1.0f; }
    virtual void GetLookOffsets(float& yaw, float& pitch)
    {
        yaw = 0.0f;
        pitch = m_aimPitch;
    }
    virtual void SetLookWeight(float weight) {}
    virtual void SetControlWeight(float weight) {}

    // ---- The script methods of "CBehaviorCreature"

    // Speed and acceleration factors; the character takes the speed.
    void SetMovementSpeed(float speed, float acceleration);
    // (0, 0) stops the periodic refresh; other ranges start it unless the
    // creature sees everything.
    void SetVisibilityRange(float visibilityRange, float hearingRange);
    // true: sees every registered creature at once (no periodic refresh);
    // false: the periodic refresh again, except for the player.
    void SetUnlimitedVisibility(bool unlimited);
    void SetVisibilityObserveMask(uint32_t mask) { m_visibility.SetObserveMask(mask); }
    void SetVisibilityMask(uint32_t mask) { m_visibility.SetVisibilityMask(mask); }
    // The next Update refreshes the perception.
    void UpdateVisibility() { m_visibility.RequestUpdate(); }
    // Forgets every seen agent without events.
    void ResetVisibility() { m_visibility.Reset(); }
    float GetVisibilityRange() const { return m_visibility.GetRange(); }
    float GetHearingRange() const { return m_visibility.GetNearRange(); }
    float GetAimPitch() const { return m_aimPitch; }
    // The scripts' "GetYawOrientation": the yaw as a number.
    float ScriptGetYawOrientation() const { return m_yaw; }
    // Animation control flag 16, or a pin bit on the character.
    bool IsKeyframed() const;
    // The character's ghost mode, and agent flag 0x400 to match.
    void SetGhostMode(bool on);
    void OverrideAnimationSpeed(float speed);
    // Master weight NPC_COMPLEX.
    void OverrideAnimationWeight(float weight) { SetMasterWeight(NPC_COMPLEX, weight); }
    // The movement state into the table's "Serialize_*" slots; true.
    bool Serialize(CScriptObject& table);
    // Restores from the "Serialize_*" slots; true, also when nothing was
    // restored. A damaged table (a present key of the wrong kind, a
    // non-finite number, an unknown control state) changes nothing and is
    // reported once.
    bool Deserialize(const CScriptObject& table);

    // ---- COwner: the character's reports as agent events

    CMoveAgent* GetAgent() override { return m_agent; }
    void OnVelocityHigh(const Vec3& velocity) override;
    void OnFallenFromHeight(float height) override;
    void OnFalling() override;

    // ---- Read access (kinds, reports, tests)

    CPhysicsCharacter* GetPhysicsCharacter() const { return m_character.get(); }
    IWorldAgentBlendTree* GetAgentBlendTree() const { return m_blendTree.get(); }
    const TDynArray<SCollisionShape>& GetCollisionShapes() const { return m_shapes; }
    int32_t GetControlStateCode() const { return m_controlState; }
    uint32_t GetAnimationControlFlags() const { return m_animationControlFlags; }
    const Vec3& GetRootPosition() const { return m_rootPosition; }
    float GetRootYaw() const { return m_rootYaw; }
    const SInterpolation& GetInterpolation() const { return m_interpolation; }
    const Vec3& GetLocalVelocity() const { return m_localVelocity; }
    float GetMovementSpeed() const { return m_movementSpeed; }
    float GetAccelerationFactor() const { return m_accelerationFactor; }
    float GetMass() const { return m_mass; }
    float GetMaxForce() const { return m_maxForce; }
    bool IsRegistered() const { return m_registered; }
    bool GetKeepRoot() const { return m_keepRoot; }

protected:
    CMoveAgent& Agent() const { return *m_agent; }
    CAgentsManager& Manager() const;
    IAgentsEnvironment& Environment() const;
    // What CreatePhysicsCharacter builds with; null when physics is down.
    CPhysicsWorld* CharacterPhysics() const;
    IPhysicsCharacterHost* CharacterHost() const;
    // Sends the agent event with no further arguments.
    void SendAgentEvent(int32_t code) const;
    // A warning through the agents' environment.
    void Warn(const char* text) const;
    // Script numbers that reach the character must be finite: true (and a
    // warning naming what) when one is not; the caller then does nothing.
    bool RefuseNonFinite(const char* what, float a, float b = 0.0f, float c = 0.0f) const;

    int32_t m_controlState = CONTROL_FREE;
    Vec3 m_rootPosition{0.0f, 0.0f, 0.0f};
    float m_rootYaw = 0.0f;
    SInterpolation m_interpolation;
    std::unique_ptr<CPhysicsCharacter> m_character;
    TDynArray<SCollisionShape> m_shapes;
    CAgentVisibility m_visibility;
    bool m_unlimitedVisibility = false;
    std::unique_ptr<IWorldAgentBlendTree> m_blendTree;
    float m_yaw = 0.0f;
    float m_aimPitch = 0.0f;
    Vec3 m_localVelocity{0.0f, 0.0f, 0.0f};
    uint32_t m_animationControlFlags = 0;
    float m_movementSpeed = 1.0f;
    float m_accelerationFactor = 1.0f;
    float m_mass = 1.0f;
    float m_maxForce = 10000.0f;
    bool m_registered = false;
    bool m_keepRoot = false;

private:
    // The entity the blend tree animates: the controlled one when it is a
    // skinned mesh, else null.
    CEntity* SkinnedMesh() const;
    // Adds one shape record to the character (the shape kinds' adders).
    void AddShapeToCharacter(const SCollisionShape& shape);
    void AddShape(uint32_t kind, uint32_t layer, float a, float b, float c, int32_t d);
    // Puts the agent into (or takes it out of) the manager's creature list;
    // never twice.
    void EnterCreatureList();
    void LeaveCreatureList();

    // Whether the agent sits in the manager's creature list now (registered
    // says whether it should while attached).
    bool m_inCreatureList = false;
    // The physics world the character was added to (null: none).
    CPhysicsWorld* m_characterWorld = nullptr;
};
