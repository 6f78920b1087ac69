#pragma once
// What skeletal animation asks of the agents that move animated entities.
// The agents subsystem stands above animation: its move agent implements
// IAnimationAgent and its manager IAnimationAgents; the program fills the
// interface with a stand-in for agents the subsystem does not make yet,
// and the defaults answer no agent.
//
// Threads: main thread (the skinned mesh's late pre-tick, the blend-tree
// controllers' updates and signals).

#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <vector>

class CBlendTreeController;
class CEntity;
class CScriptCall;

// The agent event codes the animation system sends ("AgentEvent").
constexpr int32_t kAgentEventFirePose = 18;
constexpr int32_t kAgentEventGameplay = 19;

class IAnimationAgent
{
public:
    virtual ~IAnimationAgent() = default;
    // The visual vertical offset: added to z when the agent places its
    // entity; driven by the leg IK.
    virtual float GetVisualVerticalOffset() const = 0;
    virtual void SetVisualVerticalOffset(float offset) = 0;
    // Filters the offset toward target: d = min(1, frame time x rate), the
    // offset becomes (1 - d) x offset + d x target, then below -limit it
    // becomes -limit and at or above limit it becomes limit.
    virtual void SmoothVerticalOffset(float target, float rate, float limit) = 0;
    // Places the controlled entity at the agent's position raised by the
    // visual offset; from simulation, a skinned mesh's transform node is
    // written directly.
    virtual void UpdatePlacement(bool fromSimulation) = 0;
    // The entity the agent moves; null when none.
    virtual CEntity* GetControlledEntity() const { return nullptr; }

    // ---- The movement behaviour as the blend-tree controllers see it.
    // Defaults: an agent standing still, facing +y, without behaviour;
    // the setters do nothing.

    // The movement vector in the agent's frame (x right, y forward).
    virtual Vec2 GetControlState() const { return Vec2(); }
    // Steering: the remaining turn (target yaw - yaw) in (-pi, pi].
    virtual float GetTurningState() const { return 0.0f; }
    // The turns and movement the current movement state offers (1 idle
    // turns, 2 90-degree, 4 180-degree, 8 blended turns, 0x10 directional).
    virtual void SetPoseFlags(uint32_t flags) {}
    // Flyer: its velocity, the speed that normalises it, its turning rate.
    virtual Vec3 GetVelocity() const { return Vec3(); }
    virtual float GetSpeedValue() const { return 1.0f; }
    virtual float GetCurrentTurningRate() const { return 0.0f; }
    // Player: crouching, the movement multiplier and its maximum.
    virtual bool IsPlayerCrouching() const { return false; }
    virtual float GetMovementMultiplier() const { return 1.0f; }
    virtual float GetMaxMovementMultiplier() const { return 1.0f; }
    // Player: how far the view is turned from the body (yaw, radians) and
    // the view's pitch (radians).
    virtual void GetLookOffsets(float& yaw, float& pitch) const
    {
        yaw = 0.0f;
        pitch = 0.0f;
    }
    // Player: the share of mouse input that reaches the view.
    virtual void SetLookWeight(float weight) {}
    // Player: the share of mouse yaw that turns the body (at least 0.99
    // counts as 1 and clears the look offset).
    virtual void SetControlWeight(float weight) {}
    // On: the animation drives the agent under the control flags (1 turn
    // rate given, 2 control z, 4 control turn, 8 report collisions, 0x10
    // keyframed, 0x20 no collision detection, 0x80 custom slot); off:
    // the behaviour drives it again.
    virtual void SetAnimationControl(bool on, uint32_t flags) {}
    virtual void SetTurningRateFactor(float factor) {}
    virtual const Quaternion& GetOrientation() const
    {
        static const Quaternion identity;
        return identity;
    }
    // Radians about z.
    virtual float GetYaw() const { return 0.0f; }
};

// An agent attached to another under a name (its behaviour's list).
struct SAnimationAttachment
{
    String name;
    int32_t agentId;
};

class IAnimationAgents
{
public:
    virtual ~IAnimationAgents() = default;
    // The agent of that id; null when none (the default: no agents).
    virtual IAnimationAgent* GetAgent(int32_t id) { return nullptr; }
    // The blend-tree controller of the agent's behaviour; null when the
    // agent or its controller is missing.
    virtual CBlendTreeController* GetBlendTreeController(int32_t id) { return nullptr; }
    // The id of the first agent attached to owner under name; -1 when none.
    virtual int32_t GetAttachmentId(int32_t owner, const String& name) { return -1; }
    // The agents attached to owner, in its behaviour's order (out cleared
    // first).
    virtual void GetAttachments(int32_t owner, std::vector<SAnimationAttachment>& out) { out.clear(); }
    // Starts the scripts' "AgentEvent"(id, code) on call: push further
    // arguments, it runs when performed or destroyed (default: the root
    // function, whether or not an agent has the id).
    virtual CScriptCall& BeginAgentEvent(int32_t id, CScriptCall& call, int32_t code);
    // The scripts' object of the agent (default: the root "GetById").
    virtual CScriptObject GetScriptObject(int32_t id);
    // The agent's script object's "SetPrivateVal"(flags, on); nothing
    // without an object or function.
    virtual void SetPrivateVal(int32_t id, const String& flags, bool on);
    // The root table's qm_User "SetFireDisablingFlag"(on, reason).
    virtual void SetFireDisablingFlag(bool on, int32_t reason);
    // The agent's weapon ("qm_oidWeapon", or "qm_oidSecondaryWeapon");
    // -1 when its script object has none.
    virtual int32_t GetWeaponId(int32_t id);
    virtual int32_t GetSecondaryWeaponId(int32_t id);
};
