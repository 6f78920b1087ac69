/*
 * Keeps bodies, constraints and systems alive by one reference per list entry, given back when the
 * holder dies. Clone copies the bodies first and then rebuilds the constraints between the copies,
 * matching old to new by position in the two body lists.
 */
#include "platform/physics/PhysicsSystem.h"

#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace kit
{

PhysicsSystem::~PhysicsSystem()
{
    // Constraints first: they hold references to the bodies.
    for (Constraint* constraint : m_constraints)
        constraint->RemoveReference();
    for (RigidBody* body : m_bodies)
        body->RemoveReference();
}

void PhysicsSystem::AddRigidBody(RigidBody& body)
{
    body.AddReference();
    m_bodies.push_back(&body);
}

void PhysicsSystem::AddConstraint(Constraint& constraint)
{
    constraint.AddReference();
    m_constraints.push_back(&constraint);
}

PhysicsSystem* PhysicsSystem::Clone() const
{
    PhysicsSystem* copy = new PhysicsSystem();
    copy->m_name = m_name;
    copy->m_userData = m_userData;
    copy->m_active = m_active;
    for (RigidBody* body : m_bodies)
    {
        RigidBody* twin = RigidBody::Create(body->GetDesc());
        for (const auto& [key, value] : body->GetProperties())
            twin->SetProperty(key, value);
        twin->SetUserData(body->GetUserData());
        copy->AddRigidBody(*twin);
        // AddRigidBody took the system's reference; this gives back the one from Create.
        twin->RemoveReference();
    }
    // Relies on the loop above adding one twin per body in the same order: the body at index 2 has
    // its twin at index 2. Null for a body not in this system.
    const auto twinOf = [&](RigidBody* body) -> RigidBody* {
        const auto found = std::find(m_bodies.begin(), m_bodies.end(), body);
        return found == m_bodies.end() ? nullptr : copy->m_bodies[size_t(found - m_bodies.begin())];
    };
    for (Constraint* constraint : m_constraints)
    {
        // A constraint whose first body has no twin is left out; only the second may be null.
        RigidBody* a = twinOf(&constraint->GetBodyA());
        if (a == nullptr)
            continue;
        Constraint* twin = Constraint::Create(constraint->GetDesc(), *a, twinOf(constraint->GetBodyB()));
        twin->SetEnabled(constraint->IsEnabled());
        copy->AddConstraint(*twin);
        twin->RemoveReference();
    }
    return copy;
}

PhysicsData::~PhysicsData()
{
    for (PhysicsSystem* system : m_systems)
        system->RemoveReference();
}

void PhysicsData::AddPhysicsSystem(PhysicsSystem& system)
{
    system.AddReference();
    m_systems.push_back(&system);
}

} // namespace kit
