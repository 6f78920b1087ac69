#pragma once
// The kit's constraints: a joint between body A and body B (or the world
// when B is null). A constraint holds one reference to each body; its
// bodies list it while it exists. It acts only while it is in a world
// (World::AddConstraint, which needs its bodies in that world) and enabled.
//
// The master body is the reference the other moves against: B, or A for a
// constraint to the world.
//
// Breaking: a breakable constraint has a force threshold; a substep whose
// solver needs more than threshold * substep length of impulse breaks it
// (it stops acting; the world's constraint listeners hear ConstraintBreaking
// after that substep). SetBroken(false) repairs it (ConstraintRepaired).
//
// Descriptions: a constraint is made from a ConstraintDesc whose pivots and
// axes are in the bodies' own spaces (as assets store them), and keeps it, so
// a physics system can be copied (PhysicsSystem::Clone). The back-end has
// no solver priorities: the priority is kept for the asset and the engine.
//
// Threads: as bodies (RigidBody.h): under the world's lock, between steps.

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace kit
{

class ConstraintBridge;
class ConstraintListener;
class PositionMotor;
class RigidBody;
class World;

// The kit's constraint data numbers (stored in assets).
enum ConstraintType : int32_t
{
    CONSTRAINT_BALL_AND_SOCKET = 0,
    CONSTRAINT_HINGE = 1,
    CONSTRAINT_LIMITED_HINGE = 2,
    CONSTRAINT_RAGDOLL = 7,
    // The limits-only versions (CreateLimitsOnly): the angular limits of a
    // hinge or ragdoll joint with its bodies free to move apart.
    CONSTRAINT_HINGE_LIMITS = 18,
    CONSTRAINT_RAGDOLL_LIMITS = 19,
    // A chain of ball-and-socket links (CreateBallSocketChain).
    CONSTRAINT_BALL_SOCKET_CHAIN = 101,
};

// The kit's solver priorities (stored in assets).
enum ConstraintPriority : int32_t
{
    PRIORITY_PSI = 1,
    PRIORITY_TOI = 3,
    PRIORITY_TOI_HIGHER = 4,
    PRIORITY_TOI_FORCED = 5,
};

// What a constraint is made from. Points and directions are in the space of
// their body (B's in world space when B is the world).
struct ConstraintDesc
{
    ConstraintType type = CONSTRAINT_BALL_AND_SOCKET;
    ConstraintPriority priority = PRIORITY_PSI;
    Vector4 pivotA;
    Vector4 pivotB;
    // Hinges: the turning axis. Ragdoll: the twist axis.
    Vector4 axisA{1, 0, 0};
    Vector4 axisB{1, 0, 0};
    // Limited hinge: the direction of angle 0, perpendicular to the axis.
    // Ragdoll: the plane axis, perpendicular to the twist axis.
    Vector4 perpA{0, 1, 0};
    Vector4 perpB{0, 1, 0};
    // Limited hinge: the angle range (radians, min <= max).
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    // Limited hinge: the largest torque its friction holds against (0:
    // turns freely within its range).
    float maxFrictionTorque = 0.0f;
    // Ragdoll: the cone half-angle about the twist axis, the plane range
    // and the twist range (radians). The back-end joint limits three angles
    // apart: the twist, the swing across the plane axis (within the cone,
    // at most 1.5) and the swing toward it (the plane range, within the cone).
    float coneAngle = 0.0f;
    float planeMin = 0.0f;
    float planeMax = 0.0f;
    float twistMin = 0.0f;
    float twistMax = 0.0f;
    // The breakable wrapper: breaks at a force above the threshold.
    bool breakable = false;
    float breakingThreshold = 0.0f;
};

class Constraint final : public ReferencedObject
{
public:
    // b null: to the world. Axes of zero length become x (axis) and y (perp).
    static Constraint* Create(const ConstraintDesc& desc, RigidBody& a, RigidBody* b);
    // A copy of source (its description, priority, threshold and motor)
    // joining a and b instead; not in a world, its motor inactive.
    static Constraint* CreateCopy(const Constraint& source, RigidBody& a, RigidBody* b);
    // A copy of source between the same bodies, powered by motor (one
    // reference taken) with its motor inactive and its target the bodies'
    // present relative rotation. Only limited hinges and ragdoll
    // constraints can be powered: other types are copied without a motor.
    static Constraint* CreatePowered(const Constraint& source, PositionMotor& motor);
    // Points of both bodies meeting at pivot (world space, taken at
    // creation).
    static Constraint* CreateBallAndSocket(RigidBody& a, RigidBody* b, const Vector4& pivot);
    // A hinge turning about axis (world space) through pivot.
    static Constraint* CreateHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis);
    // A limited hinge at the world pivot about the world axis, angle 0 where
    // the bodies are now, turning within [minAngle, maxAngle] against
    // friction up to maxFrictionTorque.
    static Constraint* CreateLimitedHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis,
                                          float minAngle, float maxAngle, float maxFrictionTorque);
    // The limits-only version of source between the same bodies: a hinge
    // or limited hinge keeps its axis and angle range, a ragdoll joint its
    // cone, plane and twist ranges, and the bodies' pivots are left free.
    // No motor. For any other type (already limits-only, ball-and-socket,
    // a chain) source itself with a reference added: compare the result
    // with source to see whether it is new. One reference, the caller's.
    static Constraint* CreateLimitsOnly(const Constraint& source);
    // A chain of ball-and-socket links: link i joins bodies[i] and
    // bodies[i + 1], pivots[i] = {point in bodies[i], point in bodies[i + 1]}
    // (the bodies' own spaces). Body A and B are bodies[0] and bodies[1];
    // the chain holds a reference to every body. Null unless there are at
    // least two bodies, one pivot pair fewer than bodies and no null body.
    // While a world holds a chain it runs more solver iterations.
    static Constraint* CreateBallSocketChain(const std::vector<RigidBody*>& bodies,
                                             const std::vector<std::pair<Vector4, Vector4>>& pivots);

    ConstraintType GetType() const { return m_desc.type; }
    // The description it was made from (threshold as last set).
    const ConstraintDesc& GetDesc() const { return m_desc; }
    ConstraintPriority GetPriority() const { return m_desc.priority; }
    // Whether it has the breakable wrapper (threshold 0 or not).
    bool IsBreakable() const { return m_desc.breakable; }
    RigidBody& GetBodyA() const { return *m_bodies[0]; }
    // Null for a constraint to the world.
    RigidBody* GetBodyB() const { return m_bodies[1]; }
    // A chain's bodies in link order; empty for any other constraint.
    std::vector<RigidBody*> GetChainBodies() const;
    // Whether body is one of its bodies (chain bodies included).
    bool HasBody(const RigidBody& body) const;
    // Re-points every slot holding old to replacement, keeping the pivots
    // and axes in the body's own space (the replacement should stand where
    // old stood). In a world that holds the replacement it stays in the
    // world; otherwise it leaves it. False, changing nothing, when old is
    // not one of its bodies or replacement already is.
    bool ReplaceBody(RigidBody& old, RigidBody& replacement);
    RigidBody* GetMasterBody() const;
    // The body that is not the master (null when that is the world).
    RigidBody* GetOtherBody() const;
    // The world it is in; null outside one.
    World* GetWorld() const { return m_world.load(std::memory_order_acquire); }

    bool IsEnabled() const { return m_enabled; }
    // Switches the constraint on or off (a broken one stays off).
    void SetEnabled(bool enabled);
    // 0: unbreakable; a positive force also gives it the breakable wrapper.
    void SetBreakingThreshold(float force);
    float GetBreakingThreshold() const { return m_desc.breakingThreshold; }
    bool IsBroken() const { return m_broken; }
    void SetBroken(bool broken);

    // The constraint's own listeners (not owned): they hear ConstraintDeleted
    // when its last reference goes.
    void AddListener(ConstraintListener* listener);
    void RemoveListener(ConstraintListener* listener);

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    // ---- The motor (ConstraintMotor.h has what it does)

    // Null for a constraint that is not powered.
    PositionMotor* GetMotor() const { return m_motor; }
    bool IsMotorActive() const { return m_motorActive; }
    // Starts or stops the motor (nothing without one).
    void SetMotorActive(bool active) { m_motorActive = active && m_motor != nullptr; }
    // A's wanted rotation relative to B (qB^-1 * qA).
    const Quaternion& GetMotorTarget() const { return m_motorTarget; }
    void SetMotorTarget(const Quaternion& target) { m_motorTarget = target; }

    ConstraintBridge& GetBridge() const { return *m_bridge; }

private:
    friend class World;
    Constraint(const ConstraintDesc& desc, RigidBody& a, RigidBody* b, std::vector<RigidBody*> moreBodies = {},
               std::vector<std::pair<Vector4, Vector4>> chainPivots = {});
    ~Constraint() override;
    void ApplyEnabled();
    // The back-end joints for the current bodies and description.
    ConstraintBridge* MakeBridge() const;
    template <typename F> void ForEachBody(F&& f) const
    {
        for (RigidBody* body : m_bodies)
            if (body != nullptr)
                f(*body);
        for (RigidBody* body : m_moreBodies)
            f(*body);
    }

    ConstraintDesc m_desc;
    RigidBody* m_bodies[2];
    // A chain's bodies past the first two, and its links' pivots.
    std::vector<RigidBody*> m_moreBodies;
    std::vector<std::pair<Vector4, Vector4>> m_chainPivots;
    ConstraintBridge* m_bridge;
    std::atomic<World*> m_world{nullptr};
    bool m_enabled = true;
    bool m_broken = false;
    void* m_userData = nullptr;
    std::vector<ConstraintListener*> m_listeners;
    PositionMotor* m_motor = nullptr;
    bool m_motorActive = false;
    Quaternion m_motorTarget;
};

} // namespace kit
