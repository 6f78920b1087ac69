#pragma once
// The kit's physics system: a named group of rigid bodies and the
// constraints between them, as an asset holds them, and the physics data
// that lists an asset's systems. A system holds one reference to each of
// its bodies and constraints; it puts nothing into a world by itself.
//
// Threads: made and read on one thread; the bodies follow RigidBody.h.

#include "platform/physics/Base.h"

#include <string>
#include <vector>

namespace kit
{

class Constraint;
class RigidBody;

class PhysicsSystem final : public ReferencedObject
{
public:
    PhysicsSystem() = default;

    // Takes a reference to each; a constraint's bodies should be in the
    // system (Clone keeps only such constraints' links).
    void AddRigidBody(RigidBody& body);
    void AddConstraint(Constraint& constraint);
    const std::vector<RigidBody*>& GetRigidBodies() const { return m_bodies; }
    const std::vector<Constraint*>& GetConstraints() const { return m_constraints; }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uintptr_t GetUserData() const { return m_userData; }
    void SetUserData(uintptr_t data) { m_userData = data; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // A new system (one reference, the caller's) with a copy of every body
    // (its description and properties; shapes shared) and of every
    // constraint (its description, threshold and enabled state) between the
    // copies; a constraint to a body outside the system is linked to the
    // world. Nothing is shared but the shapes, so the copy can be put in a
    // world and broken apart on its own.
    PhysicsSystem* Clone() const;

private:
    ~PhysicsSystem() override;

    std::vector<RigidBody*> m_bodies;
    std::vector<Constraint*> m_constraints;
    std::string m_name;
    uintptr_t m_userData = 0;
    bool m_active = true;
};

// The physics data of an asset: its systems in order (one reference each).
class PhysicsData final : public ReferencedObject
{
public:
    PhysicsData() = default;
    void AddPhysicsSystem(PhysicsSystem& system);
    const std::vector<PhysicsSystem*>& GetPhysicsSystems() const { return m_systems; }

private:
    ~PhysicsData() override;
    std::vector<PhysicsSystem*> m_systems;
};

} // namespace kit
