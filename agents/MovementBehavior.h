#pragma once
// CMovementBehavior (script "CBehavior"): the polymorphic base of every
// movement behaviour, the part of an agent that decides how it moves,
// turns, collides and animates. Its virtual operations are the slot table,
// declared here in slot order, each with its neutral answer (nothing,
// false, 0, -1, null, identity, the zero vector, the empty string), so the
// scripts may call any operation on any kind. It also keeps the agents
// attached to this one by name.
//
// CTriggerable is a creature's list of the zones it is inside, which the
// agents manager keeps (creature behaviours answer GetTriggerable).
//
// A behaviour belongs to its agent (made by the factory, destroyed by the
// agent); the agent pointer is not owned. Threads: as the agent.

#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

#include <cstdint>

class CAgentVisibility;
class CBlendTreeController;
class CCreatureMoveBehavior;
class CMoveAgent;
class CWorld;
class CEntity;
struct CForceInfo;
struct SAgentInput;
namespace PathLib
{
class CPathfindData;
}

class CTriggerable
{
public:
    // The ids of the zones the agent is inside, ascending.
    TDynArray<uint32_t> zoneIds;
};

class CMovementBehavior
{
public:
    struct SAttachment
    {
        String name;
        int32_t agentId;
    };

    // agent: the owner (not owned; may be null in tests of the base alone);
    // type: the stored EAgentBehaviorType code.
    CMovementBehavior(CMoveAgent* agent, int32_t type) : m_agent(agent), m_type(type) {}
    CMovementBehavior(const CMovementBehavior&) = delete;
    CMovementBehavior& operator=(const CMovementBehavior&) = delete;

    // ---- The slot table, in slot order

    virtual ~CMovementBehavior() = default;
    virtual void Update() {}
    virtual void PostPhysicsUpdate() {}
    // world: may be null (an agent changed while no world exists).
    virtual void AttachToWorld(CWorld* world) {}
    virtual void DetachFromWorld(CWorld* world) {}
    virtual void OnSpawn() {}
    virtual void SetPosition(const Vec3& position) {}
    virtual void SetOrientation(const Quaternion& orientation) {}
    virtual void SetRadius(float radius) {}
    virtual void SetHeight(float height) {}
    // entity: null when the agent released its entity.
    virtual void OnEntityControlled(CEntity* entity) {}
    virtual void SetMaxForce(float force) {}
    virtual void SetMass(float mass) {}
    virtual void Pin(bool pin, uint32_t reasons) {}
    virtual bool GetPin() { return false; }
    virtual Quaternion GetYawOrientation() { return Quaternion{1.0f, 0.0f, 0.0f, 0.0f}; }
    // From the agent's orientation (w, x, y, z):
    // atan2(2(xy + wz), 1 - 2(x^2 + z^2)); 0 without an agent.
    virtual float GetYaw();
    virtual Quaternion GetPitchOrientation() { return Quaternion{1.0f, 0.0f, 0.0f, 0.0f}; }
    virtual uint32_t GetCollisionFlags() { return 0; }
    virtual bool IsUpdateable() { return true; }
    virtual void SetAnimationControl(bool on, uint32_t controlFlags) {}
    virtual bool IsAnimationControlled() { return false; }
    virtual bool ApplyInput(const SAgentInput& input) { return false; }
    // NPCs: path to target within arriveDistance (a substitute goal within
    // substituteRange when the flags allow one), following the agent
    // followTargetId when the flags say so.
    virtual int32_t TaskMove(const Vec3& target, uint32_t moveFlags, float arriveDistance, float substituteRange,
                             int32_t followTargetId)
    {
        return 0;
    }
    virtual int32_t TaskCorrectPath(const Vec3& target) { return 0; }
    virtual void TaskStop(uint32_t reasons) {}
    virtual void TaskResume(uint32_t reasons) {}
    virtual void TaskIdle() {}
    virtual void LockOrientationToPosition(float x, float y, float z) {}
    virtual void LockOrientationToObject(int32_t objectId) {}
    virtual void SetLockOrientationShift(float x, float y, float z) {}
    virtual void SetDefaultLockOrientationShift(float x, float y, float z) {}
    virtual void UnlockOrientation() {}
    virtual Vec3 GetLockedTarget() { return Vec3(0.0f, 0.0f, 0.0f); }
    virtual int32_t GetLockedObject() { return -1; }
    virtual bool IsOrientationLocked() { return false; }
    virtual void ApplyForce(const CForceInfo& force) {}
    virtual Vec3 GetVelocity() { return Vec3(0.0f, 0.0f, 0.0f); }
    virtual void InterpolatePosition(float x, float y, float z, float yaw, float time) {}
    virtual void SetRootPositionAndOrientation(const Vec3& position, float yaw) {}
    virtual bool IsInterpolatingPosition() { return false; }
    virtual void ZeroVelocity() {}
    virtual CTriggerable* GetTriggerable() { return nullptr; }
    virtual bool SpawnBlendTreeController(const CScriptObject& table) { return false; }
    virtual bool AcquireSkeletonConstraints(const CScriptObject& table) { return false; }
    virtual void SetBlendTreeActive(bool active) {}
    virtual bool PlayAnimation(const String& name) { return false; }
    virtual bool PlayBlendedAnimation(const String& name, int32_t masterWeightIndex, float weight) { return false; }
    virtual bool PlayComplexAnimation(const String& name, float weight) { return false; }
    virtual void SetMasterWeight(int32_t masterWeight, float weight) {}
    virtual bool BlendedTurn(float angle) { return false; }
    virtual bool SetAnimationSet(const String& name) { return false; }
    virtual String GetCurrentAnimationSet() { return String(); }
    virtual bool StopAnimation(const String& name) { return false; }
    virtual bool SetCurrentAnimationSpeed(float speed) { return false; }
    virtual bool DoCustomAnimationEvent(const String& name) { return false; }
    virtual bool IsAnimationPlaying(const String& name) { return false; }
    virtual bool SetAnimationSpeed(const String& name, float speed) { return false; }
    virtual bool SetPose(const String& name) { return false; }
    virtual bool GetAnimationTransposition(const String& name, Vec3& out) { return false; }
    virtual bool GetAnimationLength(const String& name, float& out) { return false; }
    virtual bool GetAnimationLength_R(const String& name, float& out) { return false; }
    virtual bool GetAnimationProgress(const String& name, float& out) { return false; }
    virtual bool PlayCustomAnimationFile(const String& fileName, float weight, bool loop) { return false; }
    virtual CBlendTreeController* GetBlendTreeController() { return nullptr; }
    virtual void CreateCapsule(uint32_t layer, float a, float b, float c, int32_t d) {}
    virtual void CreateCylinder(uint32_t layer, float a, float b, float c, int32_t d) {}
    virtual void CreateCandy(uint32_t layer, float a, float b, float c, int32_t d) {}
    virtual void ClearCollisionShape() {}

    // ---- Creature parts the agents manager reads (the creature behaviours
    // answer them; null or false elsewhere)

    virtual CAgentVisibility* GetVisibility() { return nullptr; }
    virtual bool HasUnlimitedVisibility() { return false; }
    virtual PathLib::CPathfindData* GetPathfindData() { return nullptr; }
    // The creature part of the living kinds (CCreatureMoveBehavior); null
    // for the other kinds.
    virtual CCreatureMoveBehavior* AsCreature() { return nullptr; }

    // ---- Data

    int32_t GetType() const { return m_type; }
    CMoveAgent* GetAgent() const { return m_agent; }
    bool IsKind(int32_t kind) const;

    // Inserts in name order; a name registered again goes behind the first.
    void RegisterAttachment(const String& name, int32_t agentId);
    // The agent id of the first entry with the name; -1 for none.
    int32_t GetAttachmentId(const String& name) const;
    const TDynArray<SAttachment>& GetAttachments() const { return m_attachments; }

    // The scripts' reads whose operation answers through an out value:
    // that value, or 0 (the zero vector) when the operation answers false.
    Vec3 ScriptGetAnimationTransposition(const String& name);
    float ScriptGetAnimationLength(const String& name);
    float ScriptGetAnimationLength_R(const String& name);
    float ScriptGetAnimationProgress(const String& name);

protected:
    CMoveAgent* m_agent;

private:
    int32_t m_type;
    TDynArray<SAttachment> m_attachments;
};
