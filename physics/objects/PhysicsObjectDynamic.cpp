// CPhysicsObjectDynamic: one part of a physics system in its entity's frame.
#include "physics/objects/PhysicsObject.h"

#include "physics/PhysicsWorld.h"
#include "physics/objects/KeyframedMove.h"
#include "physics/objects/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"

// The part must already have a body, because its transform is read without a check. The system
// makes its objects before it places its bodies, so the transform kept here is the body's place
// relative to the entity, not its place in the world.
CPhysicsObjectDynamic::CPhysicsObjectDynamic(CPhysicsSystem& system, uint32_t partIndex)
    : m_system(&system), m_partIndex(partIndex)
{
    kit::RigidBody* body = system.GetPartBody(partIndex);
    m_initialTransform = body->GetTransform();
    m_inverseInitialTransform = m_initialTransform.Inverse();
    body->SetUserData(&info);
}

CPhysicsObjectDynamic::~CPhysicsObjectDynamic()
{
    // The surface velocity holds a reference to the body, so it goes first, while the body can
    // still be reached through the system.
    ReleaseSurfaceVelocity();
    if (m_system == nullptr)
        return;
    // The user data is cleared only if it still points at this object's info; a pointer that
    // something else has set since then stays.
    if (kit::RigidBody* body = m_system->GetPartBody(m_partIndex); body != nullptr && body->GetUserData() == &info)
        body->SetUserData(nullptr);
    m_system->ClearPartObject(m_partIndex);
}

kit::RigidBody* CPhysicsObjectDynamic::GetRigidBody() const
{
    return m_system != nullptr ? m_system->GetPartBody(m_partIndex) : nullptr;
}

// Takes off the offset the body had at creation. An unrotated body made at (0, 0, 2) and now at
// (5, 0, 2) gives the pose (5, 0, 0). It needs a body, so the pose must not be asked for after
// ForgetSystem.
kit::Transform CPhysicsObjectDynamic::Pose() const { return GetRigidBody()->GetTransform() * m_inverseInitialTransform; }

void CPhysicsObjectDynamic::GetTransform(kit::Vector4& position, kit::Quaternion& rotation) const
{
    const kit::Transform pose = Pose();
    position = pose.translation;
    rotation = pose.rotation.ToQuaternion();
}

kit::Vector4 CPhysicsObjectDynamic::GetPosition() const { return Pose().translation; }

kit::Quaternion CPhysicsObjectDynamic::GetRotation() const { return Pose().rotation.ToQuaternion(); }

kit::Vector4 CPhysicsObjectDynamic::GetCenterOfMass() const
{
    // The back-end's bodies have their centre of mass at their origin.
    return GetRigidBody()->GetPosition();
}

void CPhysicsObjectDynamic::GetLocalCenterOfMass(kit::Vector4& out) const
{
    // The body-local centre (its origin) seen from the object's frame.
    out = m_initialTransform.translation;
}

CPhysicsShapeRes* CPhysicsObjectDynamic::GetShapeRes() const
{
    return m_system != nullptr ? m_system->GetShapeRes() : nullptr;
}

void CPhysicsObjectDynamic::MoveTo(const kit::Vector4& position, const kit::Quaternion& rotation)
{
    // The reverse of Pose: with an initial offset of (0, 0, 2), an entity target of (5, 0, 0)
    // without rotation sends the body to (5, 0, 2).
    const kit::Transform target = kit::Transform::FromQuaternion(rotation, position) * m_initialTransform;
    KeyframedMove(*GetRigidBody(), target.translation, target.rotation.ToQuaternion(), InverseSimulatedTime());
}

// The rotation is read back from the body, so it is the one reached so far, not the target of an
// earlier move.
void CPhysicsObjectDynamic::MoveToPosition(const kit::Vector4& position) { MoveTo(position, GetRotation()); }

void CPhysicsObjectDynamic::MoveToRotation(const kit::Quaternion& rotation) { MoveTo(GetPosition(), rotation); }

void CPhysicsObjectDynamic::SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation)
{
    // Normalised on a copy, so that the matrix built from it is a pure rotation and brings no
    // scale into the body's transform.
    kit::Quaternion unit = rotation;
    unit.Normalise();
    const kit::Transform target = kit::Transform::FromQuaternion(unit, position) * m_initialTransform;
    GetRigidBody()->SetPositionAndRotation(target.translation, target.rotation.ToQuaternion());
}

void CPhysicsObjectDynamic::SetPosition(const kit::Vector4& position) { SetTransform(position, GetRotation()); }

void CPhysicsObjectDynamic::SetRotation(const kit::Quaternion& rotation) { SetTransform(GetPosition(), rotation); }

void CPhysicsObjectDynamic::AddToWorld(CPhysicsWorld& world)
{
    // Kept for the inverse simulated time of keyframed moves and for IsInWorldOrPending.
    // RemoveFromWorld leaves it set.
    m_world = &world;
    if (m_system != nullptr)
        m_system->AddPart(world, m_partIndex);
}

void CPhysicsObjectDynamic::RemoveFromWorld(CPhysicsWorld& world)
{
    if (m_system != nullptr)
        m_system->RemovePart(world, m_partIndex);
}

void CPhysicsObjectDynamic::ApplyPointImpulse(const kit::Vector4& point, const kit::Vector4& impulse)
{
    // The body is woken first, so that the impulse also moves one that had gone to sleep.
    GetRigidBody()->Activate();
    GetRigidBody()->ApplyPointImpulse(impulse, point);
}

void CPhysicsObjectDynamic::ApplyImpulse(const kit::Vector4& impulse)
{
    GetRigidBody()->Activate();
    GetRigidBody()->ApplyLinearImpulse(impulse);
}

String CPhysicsObjectDynamic::GetBodyName() const
{
    const kit::RigidBody* body = GetRigidBody();
    return body != nullptr ? String(body->GetName().c_str()) : String();
}

String CPhysicsObjectDynamic::GetChildBodyName(uint32_t index) const
{
    if (m_system == nullptr)
        return String();
    // A child index out of range answers -1, which ends as an empty name, as does a child part
    // without a body.
    const int32_t child = m_system->GetChildPartIndex(m_partIndex, int32_t(index));
    const kit::RigidBody* body = child >= 0 ? m_system->GetPartBody(uint32_t(child)) : nullptr;
    return body != nullptr ? String(body->GetName().c_str()) : String();
}

uint32_t CPhysicsObjectDynamic::GetChildCount() const
{
    return m_system != nullptr ? m_system->GetPart(m_partIndex).childCount : 0;
}

bool CPhysicsObjectDynamic::IsInWorldOrPending() const
{
    // A set m_world does not prove that the body is in, so the world itself is asked about it.
    return m_world != nullptr && GetRigidBody() != nullptr && m_world->IsEntityAdded(*GetRigidBody());
}
