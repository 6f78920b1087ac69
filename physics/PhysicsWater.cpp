// Water volumes: construction, the container and its events.
#include "physics/PhysicsWater.h"

#include "core/MessageSink.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"
#include "world/WorldServices.h"

#include <cmath>

namespace
{

// The layer bit of "EPL_RagdollsKeyFramed".
constexpr uint32_t RagdollsKeyframedBit = 4;

// Returns false for a NaN as well as for an infinity in a component, which is how CreateWater()
// refuses both.
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Quaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// The script events of the running program.
class CScriptWaterEvents final : public IWaterEventSink
{
public:
    // The event's name goes first and its values after it in a fixed order, with the point split
    // into three floats. The receiving script reads them by position, so a changed order here
    // needs the same change there. bone is -1 when the body has no entity info.
    void ObjectEntered(uint32_t ownerId, uint32_t objectId, uint32_t worldIndex, int32_t bone, float speed,
                       const Vec3& point) override
    {
        CScriptCall call;
        BeginAgentEventById(call, ownerId, CPhysicsWaterContainer::AgentEventGameplay)
            .PushString("ObjectEnteredPhantom")
            .PushUInt(objectId)
            .PushUInt(worldIndex)
            .PushInt(bone)
            .PushFloat(speed)
            .PushFloat(point.x)
            .PushFloat(point.y)
            .PushFloat(point.z);
        // The pushes above only build the argument list; the event goes out with this call.
        call.Call();
    }
    // Runs inside SendEvents() while the container's mutex is held, unlike ObjectEntered(), which
    // is called without it.
    void ParticleHit(uint32_t ownerId, uint32_t value, const Vec3& point) override
    {
        CScriptCall call;
        BeginAgentEventById(call, ownerId, CPhysicsWaterContainer::AgentEventGameplay)
            .PushString("ParticleHitPhantom")
            .PushUInt(value)
            .PushFloat(point.x)
            .PushFloat(point.y)
            .PushFloat(point.z);
        call.Call();
    }
};

IWaterEventSink& ScriptEvents()
{
    static CScriptWaterEvents events;
    return events;
}

IWaterSurfaceGenerator& NoSurfaces()
{
    static IWaterSurfaceGenerator none;
    return none;
}

} // namespace

// ---- The overlap rule

bool CPhysicsWaterPhantomListener::Accepts(const kit::RigidBody& body)
{
    // Keyframed bodies pass as long as they are not on the keyframed ragdoll layer. They are
    // stamped and reported like others, but UpdateWater() gives them no forces.
    return body.GetMotionType() != kit::MOTION_FIXED && body.HasProperty(1) &&
           LayerBit(GetFilterLayer(body.GetCollisionFilterInfo())) != RagdollsKeyframedBit;
}

// ---- A volume

CPhysicsWaterPhantom::CPhysicsWaterPhantom(uint16_t id, const CPhysicsWaterPhantomInfo& info, kit::World& world,
                                           IWaterSurfaceGenerator& surfaces)
    : id(id), ownerId(info.ownerId), linearDrag(info.linearDrag), angularDrag(info.angularDrag),
      density(info.density < 0.0f ? 1.0f / std::max(std::fabs(info.density), 1e-4f) : info.density),
      flags(WF_AWAKE | WF_ENABLED), m_surfaces(surfaces), m_halfExtents(Vec3ToHk(info.halfExtents))
{
    // The flags follow the sign of info.density, not of the stored member, which is never negative
    // here. A relative density of -0.5 is stored as 1 / 0.5 = 2, and the 1e-4 floor keeps that
    // inverse at 10000 or less.
    if (info.density != 0.0f)
        flags |= WF_BUOYANCY;
    if (info.density < 0.0f)
        flags |= WF_RELATIVE_DENSITY;
    if (info.surface)
        flags |= WF_SURFACE;
    const kit::Quaternion rotation = QuaternionToHk(info.rotation);
    const kit::Vector4 position = Vec3ToHk(info.position);
    // info.flow is in the box's frame but the member is in world space, so it is turned once here.
    // SetFlow() takes a world vector and turns nothing.
    flow = rotation.Rotate(Vec3ToHk(info.flow));
    ComputePlane(rotation, position);
    kit::BoxShape* box = kit::BoxShape::Create(m_halfExtents);
    phantom = kit::Phantom::CreateShape(*box, kit::Transform::FromQuaternion(rotation, position), g_PhantomLayer,
                                        kit::PHANTOM_CACHING_SHAPE);
    // Drops the reference from Create(); from here on the phantom keeps the shape.
    box->RemoveReference();
    // Stored as the IPhantom base pointer, so whoever reads the user data has to cast it back to
    // that type first.
    phantom->SetUserData(static_cast<IPhantom*>(this));
    world.AddPhantom(*phantom);
    // The world's reference is now the one that keeps the phantom alive, and the member is a plain
    // pointer. The volume therefore has to be destroyed before its world goes.
    phantom->RemoveReference();
    if ((flags & WF_SURFACE) != 0)
        m_surfaces.RegisterWaterArea(this, info.position, info.rotation, info.halfExtents);
}

CPhysicsWaterPhantom::~CPhysicsWaterPhantom()
{
    // Reads the phantom, so the world must still hold it at this point.
    if (kit::World* world = phantom->GetWorld())
        world->RemovePhantom(*phantom);
    if ((flags & WF_SURFACE) != 0)
        m_surfaces.UnregisterWaterArea(this);
}

// Builds the plane through the middle of the box's top face, with the box's own z axis as normal.
// For an unrotated box at z = 10 with a half height of 2, the top is at 12 and the plane is (0, 0,
// 1, -12). A point at z = 11 then gives 11 - 12 = -1, which is under water.
void CPhysicsWaterPhantom::ComputePlane(const kit::Quaternion& rotation, const kit::Vector4& position)
{
    kit::Vector4 n = rotation.Rotate(kit::Vector4(0.0f, 0.0f, 1.0f));
    const kit::Vector4 top = position + n * m_halfExtents.z;
    float d = -n.Dot3(top);
    const float length = n.Length3();
    if (length > 1e-7f)
    {
        // d is divided along with the normal, since scaling one alone would shift the plane.
        n = n * (1.0f / length);
        d /= length;
    }
    plane = kit::Vector4(n.x, n.y, n.z, d);
}

void CPhysicsWaterPhantom::SetTransform(const Quaternion& rotation, const Vec3& position)
{
    const kit::Quaternion q = QuaternionToHk(rotation);
    const kit::Vector4 p = Vec3ToHk(position);
    const kit::Transform wanted = kit::Transform::FromQuaternion(q, p);
    const kit::Transform current = phantom->GetTransform();
    // Compares with the transform last applied, not last asked for, so small moves add up.
    // Positions 0.0004 and 0.0008 away are skipped, and 0.0012 is applied.
    bool same = (wanted.translation - current.translation).Length3() <= 0.001f;
    for (int c = 0; c < 3 && same; ++c)
        same = (wanted.rotation.columns[c] - current.rotation.columns[c]).Length3() <= 0.001f;
    if (same)
        return;
    phantom->SetTransform(wanted);
    ComputePlane(q, p);
    // Makes the next pass handle sleeping bodies too, because the water has moved around them.
    flags |= WF_MOVED;
}

void CPhysicsWaterPhantom::SetEnabled(bool enabled)
{
    if (enabled)
        flags |= WF_ENABLED;
    else
        flags &= uint8_t(~WF_ENABLED);
}

void CPhysicsWaterPhantom::SetFlow(const Vec3& value) { flow = Vec3ToHk(value); }

bool CPhysicsWaterPhantom::Contains(const kit::Vector4& point) const
{
    // Moving the point into the box's frame turns the test into three comparisons. A point exactly
    // on a face counts as inside.
    const kit::Vector4 local = phantom->GetTransform().Inverse().TransformPoint(point);
    return std::fabs(local.x) <= m_halfExtents.x && std::fabs(local.y) <= m_halfExtents.y &&
           std::fabs(local.z) <= m_halfExtents.z;
}

// ---- The container

CPhysicsWaterContainer::CPhysicsWaterContainer(IWaterSurfaceGenerator* surfaces, IWaterEventSink* events)
    : m_surfaces(surfaces != nullptr ? surfaces : &NoSurfaces()), m_events(events != nullptr ? events : &ScriptEvents())
{
}

// Each volume takes its phantom out of the world as it goes, so the world must outlive the
// container's volumes.
CPhysicsWaterContainer::~CPhysicsWaterContainer() { DestroyAllWaters(); }

// The 65536 tries step through every 16-bit value once, so 0 comes back only when all 65535 usable
// ids are taken. After 65535 the counter wraps to 0, which is passed over, and 1 is tried next.
uint16_t CPhysicsWaterContainer::TakeId()
{
    // 0 is no id, and a live volume keeps its own.
    for (uint32_t tries = 0; tries < 0x10000u; ++tries)
    {
        ++m_lastId;
        if (m_lastId != 0 && m_waters.find(m_lastId) == m_waters.end())
            return m_lastId;
    }
    return 0;
}

CPhysicsWaterPhantom* CPhysicsWaterContainer::CreateWater(const CPhysicsWaterPhantomInfo& info, kit::World& world)
{
    // All checks come before TakeId() and the constructor, so a refused volume uses up no id and
    // leaves nothing in the physics world.
    if (!IsFinite(info.position) || !IsFinite(info.rotation) || !IsFinite(info.halfExtents) || !IsFinite(info.flow) ||
        !std::isfinite(info.density) || !std::isfinite(info.linearDrag) || !std::isfinite(info.angularDrag))
    {
        ReportMessage("Water volume of owner %u refused: a value of its plane, flow or density is not finite",
                      info.ownerId);
        return nullptr;
    }
    if (!(info.halfExtents.x > 0.0f && info.halfExtents.y > 0.0f && info.halfExtents.z > 0.0f))
    {
        ReportMessage("Water volume of owner %u refused: its half extents are not positive", info.ownerId);
        return nullptr;
    }
    const uint16_t id = TakeId();
    if (id == 0)
    {
        ReportMessage("Water volume of owner %u refused: every water id is in use", info.ownerId);
        return nullptr;
    }
    auto water = std::make_unique<CPhysicsWaterPhantom>(id, info, world, *m_surfaces);
    // Taken before the move empties the unique_ptr. The container stays the owner, and the pointer
    // is good until the volume is destroyed.
    CPhysicsWaterPhantom* made = water.get();
    m_waters[id] = std::move(water);
    return made;
}

bool CPhysicsWaterContainer::DestroyWater(uint32_t id)
{
    auto it = m_waters.find(id);
    if (it == m_waters.end())
        return false;
    // Erasing runs the volume's destructor, which removes the phantom and any registered surface.
    m_waters.erase(it);
    return true;
}

CPhysicsWaterPhantom* CPhysicsWaterContainer::GetWater(uint32_t id) const
{
    auto it = m_waters.find(id);
    return it != m_waters.end() ? it->second.get() : nullptr;
}

void CPhysicsWaterContainer::DestroyAllWaters()
{
    // Resetting one by one destroys the volumes in ascending id order. Until the clear below, the
    // map holds null pointers.
    for (auto& entry : m_waters)
        entry.second.reset();
    m_waters.clear();
    CMutexLock lock(m_mutex);
    m_particleEvents.clear();
}

void CPhysicsWaterContainer::QueueParticleHit(uint32_t ownerId, uint32_t value, const Vec3& point)
{
    // m_particleEvents is the one queue filled from other threads; the entry events belong to the
    // stepping thread and need no lock.
    CMutexLock lock(m_mutex);
    m_particleEvents.push_back({ownerId, value, point});
}

bool CPhysicsWaterContainer::IsPointInWater(const kit::Vector4& point) const
{
    // A plain walk over the volumes. It tests the box itself, so waves on a generated surface make
    // no difference.
    for (const auto& entry : m_waters)
        if (entry.second->IsEnabled() && entry.second->Contains(point))
            return true;
    return false;
}

void CPhysicsWaterContainer::SendEvents()
{
    // QueueEntry() fills this list during the pass, which is over by now, so it does not grow
    // while it is walked.
    for (const SEntry& entry : m_entryEvents)
        m_events->ObjectEntered(entry.ownerId, entry.objectId, entry.worldIndex, entry.bone, entry.speed, entry.point);
    {
        // Sent with the mutex held, as the particle emitters expect.
        CMutexLock lock(m_mutex);
        for (const SParticle& particle : m_particleEvents)
            m_events->ParticleHit(particle.ownerId, particle.value, particle.point);
        m_particleEvents.clear();
    }
    m_entryEvents.clear();
}
