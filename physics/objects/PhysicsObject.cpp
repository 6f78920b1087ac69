// The object base and the static kinds.
#include "physics/objects/PhysicsObject.h"

#include "physics/HavokRes.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "physics/objects/DecalTriangles.h"
#include "physics/objects/KeyframedMove.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"

#include <cmath>

namespace
{
// The premade body sinks at least this far before it is pushed out.
constexpr float kPremadePenetration = 0.05f;

// The kit's boxes are described by half extents: a size of 2 by 4 by 1 gives 1, 2 and 0.5.
kit::Vector4 HalfSize(const kit::Vector4& size) { return kit::Vector4(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f); }
} // namespace

// Packs a collision filter word with the system group from bit 16 up and the layer index in the
// low bits. layerBits is a mask of which only the lowest set bit counts. Group 3 with only bit 5
// set gives 3 * 65536 + 5 = 196613. Without a filter the group is 0.
uint32_t NewGroupFilterInfo(uint32_t layerBits, CPhysicsCollisionFilter* filter)
{
    const uint32_t group = filter != nullptr ? filter->TakeSystemGroup() : 0;
    // No layer bit leaves layer 0: 32 does not fit the five-bit field.
    return (group << 16) | (layerBits != 0 ? LowestSetBitIndex(layerBits) : 0u);
}

// Inverts a general 4 by 4 matrix by cofactors: the adjugate is built first, then divided by the
// determinant. The input is copied to m before out is written, so both may be the same matrix.
// When there is no inverse, out becomes a default matrix and the result is false.
bool InvertMatrix44(kit::Matrix4& out, const kit::Matrix4& in)
{
    // m[r][c] with columns as stored: element (row r, column c).
    float m[16];
    for (int c = 0; c < 4; ++c)
    {
        const kit::Vector4& column = in.columns[c];
        m[0 * 4 + c] = column.x;
        m[1 * 4 + c] = column.y;
        m[2 * 4 + c] = column.z;
        m[3 * 4 + c] = column.w;
    }
    float inv[16];
    // Each entry is a signed 3 by 3 minor, already stored at its transposed place, so only the
    // division by the determinant remains.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, reusing finished cofactors. A scale of 2 on x, y and z gives
    // inv[0] = 4 and a determinant of 8, so the first element of the result is 4 / 8 = 0.5.
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is refused, so a nearly singular matrix is still inverted. NaN needs its
    // own test because it never equals zero.
    if (determinant == 0.0f || std::isnan(determinant))
    {
        out = kit::Matrix4();
        return false;
    }
    const float scale = 1.0f / determinant;
    // inv is laid out by rows while the result is stored by columns, hence the step of 4 between
    // the parts of a column.
    for (int c = 0; c < 4; ++c)
        out.columns[c] = kit::Vector4(inv[0 * 4 + c] * scale, inv[1 * 4 + c] * scale, inv[2 * 4 + c] * scale,
                                      inv[3 * 4 + c] * scale);
    return true;
}

// ---- CPhysicsSurfaceVelocity

CPhysicsSurfaceVelocity::CPhysicsSurfaceVelocity(kit::RigidBody& body, const kit::Vector4& velocity)
    : m_body(body), m_velocity(velocity.x, velocity.y, velocity.z, 0.0f)
{
    // The velocity acts from construction on. m_velocity keeps the value, so that Enable can bring
    // it back after it was switched off.
    m_body.SetSurfaceVelocity(m_velocity);
    m_body.Activate();
}

// This writes to the body, so the body must still be alive. An owner has to drop this object
// before its own body reference.
CPhysicsSurfaceVelocity::~CPhysicsSurfaceVelocity() { m_body.SetSurfaceVelocity(kit::Vector4()); }

void CPhysicsSurfaceVelocity::Enable(bool enabled)
{
    // Asking for the current state again does nothing and does not wake the body.
    if (enabled == m_enabled)
        return;
    m_body.Activate();
    m_enabled = enabled;
    m_body.SetSurfaceVelocity(enabled ? m_velocity : kit::Vector4());
}

// Reads the body rather than m_velocity, so it gives zero while the velocity is disabled.
kit::Vector4 CPhysicsSurfaceVelocity::GetApplied() const { return m_body.GetSurfaceVelocity(); }

// ---- CPhysicsObject

void CPhysicsObject::InitSurfaceVelocity(const kit::Vector4& materialVelocity)
{
    if (info.ownerKind != POK_ENTITY || info.owner == nullptr || GetRigidBody() == nullptr)
        return;
    // A material that stands still creates no surface velocity object, and EnableSurfaceVelocity
    // then has nothing to switch.
    if (materialVelocity.Dot3(materialVelocity) > 0.0f)
        CreateSurfaceVelocity(materialVelocity);
}

void CPhysicsObject::CreateSurfaceVelocity(const kit::Vector4& velocity)
{
    if (kit::RigidBody* body = GetRigidBody())
        m_surfaceVelocity = std::make_unique<CPhysicsSurfaceVelocity>(*body, velocity);
}

void CPhysicsObject::EnableSurfaceVelocity(bool enabled)
{
    if (m_surfaceVelocity != nullptr)
        m_surfaceVelocity->Enable(enabled);
}

CPhysicsObject::~CPhysicsObject()
{
    // For the static kinds, the derived destructor has already let go of the body by now, so only
    // the info record is left to clear.
    info.owner = nullptr;
    info.contactSubscription = nullptr;
}

// The rate that turns a distance into a velocity for MoveTo. Before the object has joined a world
// it is 0, which makes the computed velocities zero.
float CPhysicsObject::InverseSimulatedTime() const
{
    return m_world != nullptr ? m_world->GetInverseSimulatedTime() : 0.0f;
}

void CPhysicsObject::MoveTo(const Vec3& position, const Quaternion& rotation)
{
    MoveTo(Vec3ToHk(position), QuaternionToHk(rotation));
}

void CPhysicsObject::SetVelocity(const Vec3& velocity) { SetLinearVelocity(Vec3ToHk(velocity)); }

void CPhysicsObject::SetAngularVelocity(const Vec3& velocity) { SetAngularVelocityKit(Vec3ToHk(velocity)); }

void CPhysicsObject::SetAngularDamping(float damping) { SetAngularDampingKit(damping); }

// GetObjectMass needs a body, so the missing one is handled here and counts as mass 0.
float CPhysicsObject::GetMass() { return GetRigidBody() != nullptr ? GetObjectMass() : 0.0f; }

void CPhysicsObject::AddToWorld(IWorldPhysics& world)
{
    // A world of another class is ignored without a report. The object then stays outside and
    // m_world is unchanged.
    if (auto* physics = dynamic_cast<CPhysicsWorld*>(&world))
    {
        m_world = physics;
        AddToWorld(*physics);
    }
}

void CPhysicsObject::RemoveFromWorld(IWorldPhysics& world)
{
    if (auto* physics = dynamic_cast<CPhysicsWorld*>(&world))
        RemoveFromWorld(*physics);
}

bool CPhysicsObject::GetWorldCenterOfMass(Vec3& centre) const
{
    if (GetRigidBody() == nullptr)
        return false;
    centre = HkToVec3(GetCenterOfMass());
    return true;
}

bool CPhysicsObject::GetBodyLocalCenterOfMass(Vec3& centre) const
{
    if (GetRigidBody() == nullptr)
        return false;
    // The caller's value goes in first, so an implementation that leaves local untouched hands the
    // same value back.
    kit::Vector4 local = Vec3ToHk(centre);
    GetLocalCenterOfMass(local);
    centre = HkToVec3(local);
    return true;
}

// Tests for exact zeros, so even the slowest creep counts as moving. An object without a body is
// at rest, and so is a fixed one, because both velocity getters return zero for it.
bool CPhysicsObject::IsAtRest() const
{
    if (GetRigidBody() == nullptr)
        return true;
    const kit::Vector4 linear = GetVelocity();
    const kit::Vector4 angular = GetAngularVelocity();
    return linear.x == 0.0f && linear.y == 0.0f && linear.z == 0.0f && angular.x == 0.0f && angular.y == 0.0f &&
           angular.z == 0.0f;
}

// Returns null when there is nobody to tell. A result other than null also promises that a body
// exists, and the two callers below dereference it on that promise.
CPhysicsContactListener* CPhysicsObject::SubscribedListener() const
{
    // A listener that went away (its physics world shut down) ended every
    // subscription first, so the world is asked only while one lasts.
    if (info.contactSubscription == nullptr || GetRigidBody() == nullptr || m_world == nullptr)
        return nullptr;
    return m_world->GetContactListener();
}

void CPhysicsObject::FollowOwnerId(int32_t oldId, int32_t newId)
{
    if (CPhysicsContactListener* contacts = SubscribedListener())
        contacts->ChangeEntityId(*GetRigidBody(), oldId, newId);
}

void CPhysicsObject::EndContactReports()
{
    if (CPhysicsContactListener* contacts = SubscribedListener())
        contacts->UnregisterEntity(*GetRigidBody());
}

bool CPhysicsObject::GetWorldBounds(AABB& box) const
{
    if (GetRigidBody() == nullptr)
        return false;
    box = HkToAABB(GetBounds());
    return true;
}

void CPhysicsObject::ApplyImpulseAt(const Vec3& impulse, const Vec3& point)
{
    // The order of the arguments changes here: ApplyPointImpulse takes the point first.
    ApplyPointImpulse(Vec3ToHk(point), Vec3ToHk(impulse));
}

// Finds decal triangles by geometry chunk instead of by a ray hit. chunk is matched against the
// geometryChunk of the entries and is not an index into the list. A hit record is filled in for
// each matching entry and passed to the free function of the same name, so the triangles of all
// runs gather in out.
bool CPhysicsObject::CollectDecalTriangles(int32_t chunk, const Vec3& centre, const Vec3 axes[3], const Vec3& sizes,
                                           TDynArray<Vec3>& out) const
{
    const CPhysicsShapeRes* shapes = GetShapeRes();
    if (shapes == nullptr || chunk < 0)
        return true;
    Matrix44 box;
    // The axes become rows and the centre the fourth row, the layout for row vectors. The box's
    // lengths travel separately in sizes.
    for (int row = 0; row < 3; ++row)
    {
        box.m[row][0] = axes[row].x;
        box.m[row][1] = axes[row].y;
        box.m[row][2] = axes[row].z;
        box.m[row][3] = 0.0f;
    }
    box.m[3][0] = centre.x;
    box.m[3][1] = centre.y;
    box.m[3][2] = centre.z;
    box.m[3][3] = 1.0f;
    const kit::Transform boxTransform = MatrixToHkTransform(box);
    const kit::Vector4 boxSize = Vec3ToHk(sizes);
    // A geometry chunk's triangles may be kept as several runs, each in the
    // physics mesh whose chunk range holds it.
    const auto& chunks = shapes->GetChunks();
    for (uint32_t c = 0; c < chunks.Count(); ++c)
    {
        if (chunks[c].geometryChunk != uint32_t(chunk))
            continue;
        // A new record for each run keeps the mesh found for an earlier run from carrying over.
        CPhysicsContactInfo hit;
        hit.shapeChunk = int32_t(c);
        for (uint32_t m = 0; m < shapes->GetMeshCount(); ++m)
        {
            const CPhysicsShapeRes::SMesh& mesh = shapes->GetMesh(m);
            // The range is half open: a mesh with firstChunk 4 and chunkCount 3 holds chunks 4, 5
            // and 6.
            if (c >= mesh.firstChunk && c < mesh.firstChunk + mesh.chunkCount)
                hit.meshShape = mesh.meshShape;
        }
        ::CollectDecalTriangles(*this, boxTransform, boxSize, hit, out);
    }
    return true;
}

void CPhysicsObject::GetWorldTransform(Vec3& position, Quaternion& rotation) const
{
    kit::Vector4 p;
    kit::Quaternion q;
    GetTransform(p, q);
    position = HkToVec3(p);
    rotation = HkToQuaternion(q);
}

void CPhysicsObject::SetWorldTransform(const Vec3& position, const Quaternion& rotation)
{
    SetTransform(Vec3ToHk(position), QuaternionToHk(rotation));
}

// This and the plain accessors below use the body without a check, so the caller must know that
// there is one.
bool CPhysicsObject::IsActive() const { return GetRigidBody()->IsActive(); }

bool CPhysicsObject::IsFixed() const { return GetRigidBody()->GetMotionType() == kit::MOTION_FIXED; }

// A keyframed body counts as pinned although it can travel: it follows the velocities it is given
// and contacts do not push it.
bool CPhysicsObject::IsPinned() const
{
    const kit::MotionType type = GetRigidBody()->GetMotionType();
    return type == kit::MOTION_FIXED || type == kit::MOTION_KEYFRAMED;
}

// Asks the body and not m_world, which is set before the body is handed to the world.
bool CPhysicsObject::IsInWorld() const { return GetRigidBody()->GetWorld() != nullptr; }

float CPhysicsObject::GetObjectMass() const
{
    const float mass = GetRigidBody()->GetMass();
    // An infinite mass is reported as 0, so a caller must read 0 as immovable and not as
    // weightless.
    return std::isinf(mass) ? 0.0f : mass;
}

void CPhysicsObject::SetMass(float mass) { GetRigidBody()->SetMass(mass); }
float CPhysicsObject::GetFriction() const { return GetRigidBody()->GetFriction(); }
void CPhysicsObject::SetFriction(float friction) { GetRigidBody()->SetFriction(friction); }
float CPhysicsObject::GetRestitution() const { return GetRigidBody()->GetRestitution(); }
void CPhysicsObject::SetRestitution(float restitution) { GetRigidBody()->SetRestitution(restitution); }

kit::Vector4 CPhysicsObject::GetVelocity() const
{
    // A fixed body answers zero without its stored velocity being read.
    return IsFixed() ? kit::Vector4() : GetRigidBody()->GetLinearVelocity();
}

void CPhysicsObject::SetLinearVelocity(const kit::Vector4& velocity)
{
    // The null test has to come first, because IsFixed dereferences the body.
    if (GetRigidBody() == nullptr || IsFixed())
        return;
    GetRigidBody()->Activate();
    GetRigidBody()->SetLinearVelocity(velocity);
}

kit::Vector4 CPhysicsObject::GetAngularVelocity() const
{
    return IsFixed() ? kit::Vector4() : GetRigidBody()->GetAngularVelocity();
}

void CPhysicsObject::SetAngularVelocityKit(const kit::Vector4& velocity)
{
    if (GetRigidBody() == nullptr || IsFixed())
        return;
    GetRigidBody()->Activate();
    GetRigidBody()->SetAngularVelocity(velocity);
}

kit::Vector4 CPhysicsObject::GetPointVelocity(const kit::Vector4& point) const
{
    return IsFixed() ? kit::Vector4() : GetRigidBody()->GetPointVelocity(point);
}

float CPhysicsObject::GetLinearDamping() const { return GetRigidBody()->GetLinearDamping(); }
void CPhysicsObject::SetLinearDamping(float damping) { GetRigidBody()->SetLinearDamping(damping); }
float CPhysicsObject::GetAngularDamping() const { return GetRigidBody()->GetAngularDamping(); }

void CPhysicsObject::SetAngularDampingKit(float damping)
{
    // A missing body is accepted here, so the public SetAngularDamping can be called on an object
    // that has none.
    if (GetRigidBody() != nullptr)
        GetRigidBody()->SetAngularDamping(damping);
}

float CPhysicsObject::GetMaxVelocity() const { return GetRigidBody()->GetMaxLinearVelocity(); }
void CPhysicsObject::SetMaxVelocity(float limit) { GetRigidBody()->SetMaxLinearVelocity(limit); }
float CPhysicsObject::GetMaxAngularVelocity() const { return GetRigidBody()->GetMaxAngularVelocity(); }
void CPhysicsObject::SetMaxAngularVelocity(float limit) { GetRigidBody()->SetMaxAngularVelocity(limit); }

// Switches a body between being driven by velocities and being simulated. A fixed body stays fixed
// whichever is asked for, so level geometry cannot be set loose through this.
void CPhysicsObject::SetKeyframed(bool keyframed)
{
    kit::RigidBody& body = *GetRigidBody();
    if (body.GetMotionType() == kit::MOTION_FIXED)
        return;
    if (keyframed)
    {
        body.SetMotionType(kit::MOTION_KEYFRAMED, kit::DO_NOT_ACTIVATE, kit::REFILTER_DISABLE_ONLY);
        body.Activate();
        // A keyframed body keeps the velocity it has, so without clearing both it would drift on
        // with the motion from its dynamic time.
        body.SetLinearVelocity(kit::Vector4());
        body.Activate();
        body.SetAngularVelocity(kit::Vector4());
    }
    else
        body.SetMotionType(kit::MOTION_DYNAMIC, kit::ACTIVATE, kit::REFILTER_FULL);
}

kit::Aabb CPhysicsObject::GetBounds() const
{
    const kit::RigidBody& body = *GetRigidBody();
    // Worked out from the shape and the current transform on each call, so the body need not be in
    // a world.
    return body.GetShape().GetAabb(body.GetTransform());
}

void CPhysicsObject::KeyframedMoveTo(const kit::Vector4& position, const kit::Quaternion& rotation, float inverseTime)
{
    // The caller gives the rate here, while the MoveTo family of the static kind takes it from the
    // world.
    KeyframedMove(*GetRigidBody(), position, rotation, inverseTime);
}

// ---- CPhysicsObjectStatic

CPhysicsObjectStatic::~CPhysicsObjectStatic()
{
    // The order matters: the surface velocity writes to the body as it goes, so it is released
    // while the body is held. The shape resource goes last because the body's shape was built from
    // it.
    ReleaseSurfaceVelocity();
    if (m_body != nullptr)
    {
        // Other references may keep the body alive longer than this object, and its user data must
        // not point at an info record that is gone.
        m_body->SetUserData(nullptr);
        m_body->RemoveReference();
    }
    if (m_shapeRes != nullptr)
        m_shapeRes->Release();
}

// Builds the fixed mesh body that both static kinds share. Call it at most once for an object,
// since m_shapeRes and m_body are set without releasing earlier values. On failure no resource and
// no body are held.
bool CPhysicsObjectStatic::CreateMeshBody(const SPhysicsObjectResources& resources, const String& path,
                                          uint32_t layerBits, const kit::Vector4& position,
                                          const kit::Quaternion& rotation)
{
    m_shapeRes = resources.shapes != nullptr ? resources.shapes->Get(path) : nullptr;
    if (m_shapeRes == nullptr)
        return false;
    kit::Shape* shape = m_shapeRes->CreateListShape(layerBits, resources.filter);
    if (shape == nullptr)
    {
        m_shapeRes->Release();
        // Cleared so that the destructor does not release the resource a second time.
        m_shapeRes = nullptr;
        return false;
    }
    kit::BodyDesc desc;
    desc.shape = shape;
    desc.motionType = kit::MOTION_FIXED;
    desc.friction = 1.0f;
    desc.restitution = 1.0f;
    desc.position = position;
    desc.rotation = rotation;
    m_body = kit::RigidBody::Create(desc);
    // The body points at info inside this object, so the object must stay at its address while the
    // body refers to it.
    m_body->SetUserData(&info);
    // The body keeps its own reference to the shape, so the one from creation is given back.
    shape->RemoveReference();
    return true;
}

bool CPhysicsObjectStatic::Create(const SPhysicsObjectResources& resources, const String& path,
                                  const kit::Vector4& position, const kit::Quaternion& rotation)
{
    return CreateMeshBody(resources, path, 0, position, rotation);
}

bool CPhysicsObjectStatic::CreateBlocker(const kit::Vector4& size, const kit::Vector4& position,
                                         const kit::Quaternion& rotation, uint32_t layerBits,
                                         CPhysicsCollisionFilter* filter)
{
    kit::BoxShape* box = kit::BoxShape::Create(HalfSize(size));
    kit::BodyDesc desc;
    desc.shape = box;
    // Keyframed motion lets MoveTo drive the blocker, while the quality type treats it as fixed in
    // collisions.
    desc.motionType = kit::MOTION_KEYFRAMED;
    desc.qualityType = kit::QUALITY_FIXED;
    desc.position = position;
    desc.rotation = rotation;
    const uint32_t group = filter != nullptr ? filter->TakeSystemGroup() : 0;
    // Without layer bits the lowest bit is used, so a blocker is never passed on with an empty
    // mask.
    desc.filterWord = SetFilterLayerFromBits(uint32_t(group) << 16, layerBits != 0 ? layerBits : 1);
    m_body = kit::RigidBody::Create(desc);
    m_body->SetUserData(&info);
    box->RemoveReference();
    return true;
}

// Resizes a blocker by swapping the shape only: the body keeps its pose, filter word and user
// data. Without a body nothing happens.
void CPhysicsObjectStatic::UpdateBlocker(const kit::Vector4& size)
{
    if (m_body == nullptr)
        return;
    kit::BoxShape* box = kit::BoxShape::Create(HalfSize(size));
    m_body->SetShape(*box);
    box->RemoveReference();
}

void CPhysicsObjectStatic::GetTransform(kit::Vector4& position, kit::Quaternion& rotation) const
{
    position = m_body->GetPosition();
    rotation = m_body->GetRotation();
}

kit::Vector4 CPhysicsObjectStatic::GetPosition() const { return m_body->GetPosition(); }
kit::Quaternion CPhysicsObjectStatic::GetRotation() const { return m_body->GetRotation(); }

void CPhysicsObjectStatic::MoveTo(const kit::Vector4& position, const kit::Quaternion& rotation)
{
    // Sets velocities that arrive at the pose over the step, whereas SetTransform jumps there at
    // once. This suits the keyframed blocker, since KeyframedMove must not be given the fixed body
    // of a mesh.
    KeyframedMove(*m_body, position, rotation, InverseSimulatedTime());
}

void CPhysicsObjectStatic::MoveToPosition(const kit::Vector4& position)
{
    // Taking the current rotation as the target makes the angular velocity zero, so a turn still
    // under way is stopped.
    KeyframedMove(*m_body, position, m_body->GetRotation(), InverseSimulatedTime());
}

void CPhysicsObjectStatic::MoveToRotation(const kit::Quaternion& rotation)
{
    // In the same way, the current position as the target stops any travel still under way.
    KeyframedMove(*m_body, m_body->GetPosition(), rotation, InverseSimulatedTime());
}

void CPhysicsObjectStatic::SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation)
{
    m_body->SetPositionAndRotation(position, rotation);
}

void CPhysicsObjectStatic::SetPosition(const kit::Vector4& position) { m_body->SetPosition(position); }
void CPhysicsObjectStatic::SetRotation(const kit::Quaternion& rotation) { m_body->SetRotation(rotation); }

void CPhysicsObjectStatic::AddToWorld(CPhysicsWorld& world)
{
    // The world is remembered for InverseSimulatedTime, which MoveTo depends on.
    m_world = &world;
    world.QueueAddEntity(*m_body);
}

void CPhysicsObjectStatic::RemoveFromWorld(CPhysicsWorld& world) { world.RemoveEntity(*m_body); }

// ---- CPhysicsObjectStaticPremade

CPhysicsObjectStaticPremade::~CPhysicsObjectStaticPremade() { ReleaseAsset(); }

// Gives back what Create took, in reverse order: the body, the cloned system, then the asset. Each
// pointer is cleared, so a call after a failed Create followed by the one from the destructor
// releases nothing twice. The mesh body belongs to the base class and is not touched.
void CPhysicsObjectStaticPremade::ReleaseAsset()
{
    if (m_kitBody != nullptr)
    {
        m_kitBody->SetUserData(nullptr);
        m_kitBody->RemoveReference();
        m_kitBody = nullptr;
    }
    if (m_physicsSystem != nullptr)
        m_physicsSystem->RemoveReference();
    m_physicsSystem = nullptr;
    if (m_havokRes != nullptr)
        m_havokRes->Release();
    m_havokRes = nullptr;
}

// Builds two bodies at one pose from the same path: the base class's mesh body and the single body
// of a premade asset. The asset is looked up first, so a path without one builds no mesh body. If
// a later check fails, a mesh body may already exist and stays until the base destructor releases
// it.
bool CPhysicsObjectStaticPremade::Create(const SPhysicsObjectResources& resources, const String& path,
                                         const kit::Vector4& position, const kit::Quaternion& rotation)
{
    m_havokRes = resources.assets != nullptr ? resources.assets->Get(CPath(path)) : nullptr;
    m_physicsSystem = m_havokRes != nullptr ? m_havokRes->ClonePhysicsSystem() : nullptr;
    if (m_physicsSystem == nullptr)
    {
        ReleaseAsset();
        return false;
    }
    // An asset with no body or with several is refused, because m_kitBody can follow only one.
    if (!CreateMeshBody(resources, path, LayerBit(4), position, rotation) ||
        m_physicsSystem->GetRigidBodies().size() != 1)
    {
        ReleaseAsset();
        return false;
    }
    m_kitBody = m_physicsSystem->GetRigidBodies().front();
    // A reference of its own, beside the one the cloned system holds; ReleaseAsset gives back
    // both.
    m_kitBody->AddReference();
    m_kitBody->SetMotionType(kit::MOTION_FIXED, kit::DO_NOT_ACTIVATE, kit::REFILTER_FULL);
    // Only raises the depth: 0.01 becomes 0.05, while an asset that allows 0.1 keeps it.
    if (m_kitBody->GetAllowedPenetrationDepth() < kPremadePenetration)
        m_kitBody->SetAllowedPenetrationDepth(kPremadePenetration);
    m_kitBody->SetQualityType(kit::QUALITY_FIXED);
    // The pose stored in the asset is replaced, so that both bodies stand in the same place.
    m_kitBody->SetPositionAndRotation(position, rotation);
    m_kitBody->SetUserData(&info);
    m_kitBody->SetCollisionFilterInfo(NewGroupFilterInfo(LayerBit(5), resources.filter));
    return true;
}

void CPhysicsObjectStaticPremade::SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation)
{
    // Nothing ties the two bodies together, so each setter of this class has to write to both or
    // they would come apart.
    CPhysicsObjectStatic::SetTransform(position, rotation);
    if (m_kitBody != nullptr)
        m_kitBody->SetPositionAndRotation(position, rotation);
}

void CPhysicsObjectStaticPremade::SetPosition(const kit::Vector4& position)
{
    CPhysicsObjectStatic::SetPosition(position);
    if (m_kitBody != nullptr)
        m_kitBody->SetPosition(position);
}

void CPhysicsObjectStaticPremade::SetRotation(const kit::Quaternion& rotation)
{
    CPhysicsObjectStatic::SetRotation(rotation);
    if (m_kitBody != nullptr)
        m_kitBody->SetRotation(rotation);
}

void CPhysicsObjectStaticPremade::AddToWorld(CPhysicsWorld& world)
{
    // The base call also sets m_world, and it queues the mesh body before the premade one.
    CPhysicsObjectStatic::AddToWorld(world);
    if (m_kitBody != nullptr)
        world.QueueAddEntity(*m_kitBody);
}

void CPhysicsObjectStaticPremade::RemoveFromWorld(CPhysicsWorld& world)
{
    CPhysicsObjectStatic::RemoveFromWorld(world);
    // Both bodies were added, so both must leave, or the premade one would go on colliding alone.
    if (m_kitBody != nullptr)
        world.RemoveEntity(*m_kitBody);
}
