#pragma once
// CMoveAgent (script "CAgent"): the engine side of every moving or movable
// actor the scripts create. It owns exactly one movement behaviour (made by
// the manager's factory for its EAgentBehaviorType code), keeps the actor's
// position and orientation, places the entity it controls, files itself in
// the manager's x-sorted list of moving agents while it has one of the bits
// of kMovingAgentFlags, and owns its voice player, made on first use.
//
// The world lists it (IWorldAgent) without owning it; the animation system
// drives its visual vertical offset and placement (IAnimationAgent).
//
// The controlled entity is held by its world id and looked up at each use,
// so an entity removed elsewhere only makes the agent place nothing.
//
// Bad input: a non-finite position or orientation is refused with a
// warning (the agent unchanged). Threads: main thread, or the loading
// thread during a level load; nothing locks.

#include "agents/AgentTypes.h"
#include "animation/AnimationAgents.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "world/WorldAgent.h"

#include <cstdint>
#include <memory>

class CAgentVoicePlayer;
class CAgentsManager;
class CMovementBehavior;
class CScriptCall;
class CWorld;

class CMoveAgent final : public IWorldAgent, public IAnimationAgent
{
public:
    // The agent with its behaviour for the code (filed in the manager's
    // x-sorted list when its flags ask for it), not yet in the world; null
    // (and a warning) for a code the factory makes nothing for. The manager
    // must outlive the agent.
    static std::unique_ptr<CMoveAgent> Create(CAgentsManager& manager, uint32_t id, int32_t type);
    // Unfiles the agent, destroys behaviour and voice player and removes
    // the controlled entity from its world. An agent still in the world
    // leaves it first (RemoveFromWorld; the script native calls that
    // itself before destroying).
    ~CMoveAgent() override;
    CMoveAgent(const CMoveAgent&) = delete;
    CMoveAgent& operator=(const CMoveAgent&) = delete;

    // ---- World membership

    // Lists the agent in the world (its per-frame list while updateable),
    // then attaches the behaviour.
    void AddToWorld(CWorld& world);
    void RemoveFromWorld(CWorld& world);
    bool IsInWorld() const { return m_inWorld; }
    // Re-lists the agent (and its behaviour) under the new id and gives the
    // controlled entity the new id.
    void ChangeId(uint32_t id);
    // Asks the behaviour again and passes a change to the world.
    void RefreshUpdateable();

    // ---- Placement

    void SetPosition(const Vec3& position) override;
    void SetOrientation(const Quaternion& orientation) override;
    void OnSpawn();
    // The position a simulation step gave (the behaviour's character): only
    // stored, the behaviour is not told; UpdatePlacement places the entity.
    // A non-finite position is refused with a warning.
    void SetPositionFromSimulation(const Vec3& position);
    // The orientation the behaviour steered to: only stored (the behaviour
    // is not told); UpdatePlacement places the entity. A non-finite one is
    // refused with a warning.
    void SetOrientationFromSimulation(const Quaternion& orientation);
    // Places the controlled entity and re-files the agent when it moved
    // (zone membership then updates).
    void UpdatePlacement(bool fromSimulation) override;
    // The previous entity gets the agent id -1; the new one (null: none)
    // the agent's place and id; an in-world behaviour is told, also of null.
    void ControlEntity(CEntity* entity) override;
    CEntity* GetControlledEntity() const override { return GetEntity(); }
    CEntity* GetEntity() const;
    Vec3 GetCenterOfMass() const;
    float GetYaw() const override;
    Quaternion GetYawOrientation() const;
    Quaternion GetPitchOrientation() const;

    // ---- Settings

    void SetRadius(float radius);
    void SetHeight(float height);
    void SetMaxForce(float force);
    void SetMass(float mass);
    void SetCollisionVerticalOffset(float offset) { m_collisionVerticalOffset = offset; }
    void SetSoundOcclusion(float factor) { m_soundOcclusionFactor = factor; }
    float GetSoundOcclusion() const { return m_soundOcclusion; }
    void CreateCapsule(uint32_t layer, float a, float b, float c, int32_t d);
    void CreateCylinder(uint32_t layer, float a, float b, float c, int32_t d);
    void CreateCandy(uint32_t layer, float a, float b, float c, int32_t d);
    void ClearCollisionShape();

    // ---- Flags

    // The one writer of the collision flags after construction: files or
    // unfiles the agent as the moving bits come and go.
    void SetCollisionFlags(uint32_t flags);
    void SetPickable() { SetCollisionFlags(m_collisionFlags | COLLISION_IS_PICKABLE); }
    void SetNonPickable() { SetCollisionFlags(m_collisionFlags & ~uint32_t(COLLISION_IS_PICKABLE)); }
    void SetUseable(bool useable);
    void UnlinkEntity(bool unlink);
    void SetParented() { m_collisionFlags |= COLLISION_PARENTED; }
    // false nests a discontinuous stretch (membership is then tested at the
    // new point); true ends one level, never below 0.
    void SetContinuosMovement(bool continuous);

    // ---- Behaviour

    // Keeps the behaviour when its stored type is the code; otherwise swaps
    // it (detach, destroy, make, attach) keeping the bits the behaviour does
    // not own. A code the factory makes nothing for keeps the current one
    // (false, with a warning).
    bool ChangeBehavior(int32_t type);
    CMovementBehavior* GetBehavior() const { return m_behavior.get(); }
    int32_t GetBehaviorType() const;
    // The behaviour when it is of the kind (creature 1, custom 8, flyer
    // 0x101), else null.
    CMovementBehavior* GetCreatureBehavior() const;
    CMovementBehavior* GetCustomBehavior() const;
    CMovementBehavior* GetFlyerBehavior() const;

    // ---- IAnimationAgent: what the blend trees read of the movement
    // behaviour; a creature behaviour answers, other kinds answer as an
    // agent standing still (the interface's neutral values).

    Vec2 GetControlState() const override;
    float GetTurningState() const override;
    void SetPoseFlags(uint32_t flags) override;
    Vec3 GetVelocity() const override;
    float GetSpeedValue() const override;
    float GetCurrentTurningRate() const override;
    bool IsPlayerCrouching() const override;
    float GetMovementMultiplier() const override;
    float GetMaxMovementMultiplier() const override;
    void GetLookOffsets(float& yaw, float& pitch) const override;
    void SetLookWeight(float weight) override;
    void SetControlWeight(float weight) override;
    void SetAnimationControl(bool on, uint32_t flags) override;
    void SetTurningRateFactor(float factor) override;

    // ---- Others

    // One level-static ray between the two agents, each raised by 1.5.
    bool TestVisibility(IWorldAgent& other) override;
    // The visual offset follows target: d = min(1, frame step x rate), then
    // clamped to [-limit, limit].
    void SmoothVerticalOffset(float target, float rate, float limit) override;
    float GetVisualVerticalOffset() const override { return m_visualVerticalOffset; }
    void SetVisualVerticalOffset(float offset) override { m_visualVerticalOffset = offset; }

    // The scripts' object of this agent (or of any id): "GetById"(id).
    CScriptObject GetScriptObject() const;
    static CScriptObject GetScriptAgentById(uint32_t id);
    // An open call of "AgentEvent"(id, code): push more, it runs when done
    // or destroyed.
    CScriptCall& BeginAgentEvent(CScriptCall& call, int32_t code) const;

    // ---- Voice (the player is made on first use)

    CAgentVoicePlayer& GetVoice();
    IAgentVoicePlayer* GetVoicePlayer() override;
    void SetSoundSet(const String& soundSet);
    // The event id of the line, or 0 when it does not play.
    uint64_t PlayVO(const String& name, bool attach, bool lock, int32_t priority);
    uint64_t PlayVOAtPos(const String& name, bool attach, bool lock, int32_t priority, float startOffset);
    void StopVO();
    void SetDead();
    String GetVOSoundName(const String& name);

    // ---- IWorldAgent

    int32_t GetId() const override { return int32_t(m_id); }
    uint32_t GetUnsignedId() const { return m_id; }
    bool IsMoving() const override { return m_updateable; }
    Vec3 GetPosition() const override { return m_position; }
    const Quaternion& GetOrientation() const override { return m_orientation; }
    // The behaviours' own writes of the fields: no behaviour hook, no
    // placement (the next UpdatePlacement places the entity). Callers pass
    // finite values.
    void SetPositionDirect(const Vec3& position) { m_position = position; }
    void SetOrientationDirect(const Quaternion& orientation) { m_orientation = orientation; }
    // The stored values themselves, for the scripts' live views of them: a
    // write through these changes the stored value only (SetPosition and
    // SetOrientation also tell the behaviour and place the entity).
    Vec3& PositionStorage() { return m_position; }
    Quaternion& OrientationStorage() { return m_orientation; }
    void PrePhysicsUpdate() override;
    // The behaviour's post-physics step, then the sound occlusion probe.
    void PostPhysicsUpdate() override;
    void SetSuspended(bool suspend, uint32_t reasons) override;
    uint32_t GetCollisionFlags() const override { return m_collisionFlags; }
    float GetVerticalOffset() const override { return m_collisionVerticalOffset; }
    float GetHeight() const override { return m_height; }
    float GetRadius() const override { return m_radius; }
    TDynArray<uint32_t>* GetZoneIds() override;
    CAgentVisibility* GetVisibility() override;

    const Vec3& GetSortedPosition() const { return m_sortedPosition; }
    void SetSortedPosition(const Vec3& p) { m_sortedPosition = p; }
    CAgentsManager& GetManager() const { return m_manager; }

private:
    CMoveAgent(CAgentsManager& manager, uint32_t id);
    CWorld* World() const;
    void File();
    void Unfile();
    bool Refuse(const Vec3& v, const char* what) const;

    CAgentsManager& m_manager;
    std::unique_ptr<CAgentVoicePlayer> m_voicePlayer;
    uint32_t m_id;
    uint32_t m_entityId = 0;
    std::unique_ptr<CMovementBehavior> m_behavior;
    Vec3 m_position{0.0f, 0.0f, 0.0f};
    Quaternion m_orientation{1.0f, 0.0f, 0.0f, 0.0f};
    float m_visualVerticalOffset = 0.0f;
    float m_radius = 0.5f;
    float m_height = 2.0f;
    float m_collisionVerticalOffset = 0.0f;
    uint32_t m_collisionFlags = 0;
    bool m_inWorld = false;
    bool m_updateable = true;
    float m_soundOcclusionFactor = 0.0f;
    float m_soundOcclusion = 0.0f;
    Vec3 m_sortedPosition{0.0f, 0.0f, 0.0f};
    int32_t m_discontinuityCounter = 0;
};
