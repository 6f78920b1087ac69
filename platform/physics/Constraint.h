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
// Threads: as bodies (RigidBody.h): under the world's lock, between steps.

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kit
{

class ConstraintBridge;
class ConstraintListener;
class RigidBody;
class World;

enum ConstraintType : int32_t
{
    CONSTRAINT_BALL_AND_SOCKET = 0,
    CONSTRAINT_HINGE = 1,
};

class Constraint final : public ReferencedObject
{
public:
    // Points of both bodies meeting at pivot (world space, taken at
    // creation).
    static Constraint* CreateBallAndSocket(RigidBody& a, RigidBody* b, const Vector4& pivot);
    // A hinge turning about axis (world space) through pivot.
    static Constraint* CreateHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis);

    ConstraintType GetType() const { return m_type; }
    RigidBody& GetBodyA() const { return *m_bodies[0]; }
    // Null for a constraint to the world.
    RigidBody* GetBodyB() const { return m_bodies[1]; }
    RigidBody* GetMasterBody() const;
    // The body that is not the master (null when that is the world).
    RigidBody* GetOtherBody() const;
    // The world it is in; null outside one.
    World* GetWorld() const { return m_world.load(std::memory_order_acquire); }

    bool IsEnabled() const { return m_enabled; }
    // Switches the constraint on or off (a broken one stays off).
    void SetEnabled(bool enabled);
    // 0: unbreakable.
    void SetBreakingThreshold(float force);
    float GetBreakingThreshold() const { return m_breakingThreshold; }
    bool IsBroken() const { return m_broken; }
    void SetBroken(bool broken);

    // The constraint's own listeners (not owned): they hear ConstraintDeleted
    // when its last reference goes.
    void AddListener(ConstraintListener* listener);
    void RemoveListener(ConstraintListener* listener);

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    ConstraintBridge& GetBridge() const { return *m_bridge; }

private:
    friend class World;
    Constraint(ConstraintType type, RigidBody& a, RigidBody* b, ConstraintBridge* bridge);
    ~Constraint() override;
    void ApplyEnabled();

    ConstraintType m_type;
    RigidBody* m_bodies[2];
    ConstraintBridge* m_bridge;
    std::atomic<World*> m_world{nullptr};
    bool m_enabled = true;
    bool m_broken = false;
    float m_breakingThreshold = 0.0f;
    void* m_userData = nullptr;
    std::vector<ConstraintListener*> m_listeners;
};

} // namespace kit
