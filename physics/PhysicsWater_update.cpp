// The water volumes' per-frame pass: stamps, entry records and the forces.
#include "physics/PhysicsWater.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <cmath>

namespace
{

// The stamp's low 16 bits say when a body was last handled, the bits above them by which volume.
constexpr uint32_t WaterStampKey = 3;
constexpr uint32_t VolumeKey = 1;
constexpr uint32_t DragSizeKey = 2;

uint16_t StampOf(const kit::RigidBody& body) { return uint16_t(body.GetProperty(WaterStampKey) & 0xFFFFu); }

// Volume 3 at stamp 7 gives 0x30007, from which StampOf() reads back 7. The id is widened before
// the shift, because as a plain int an id of 0x8000 or more would run into the sign bit.
uint64_t MakeStamp(uint16_t id, uint16_t stamp) { return (uint64_t(id) << 16) | stamp; }

// a - b as the shorter way round the 16-bit circle.
int32_t StampDifference(uint16_t a, uint16_t b) { return int16_t(uint16_t(a - b)); }

// Every pair the world's filter allows; a phantom passes its word through
// it like a body.
const kit::GroupFilter& AnyFilter(const kit::World& world)
{
    // Made on the first call, even if the world has a filter of its own, and not deleted here.
    static kit::GroupFilter* everything = new kit::GroupFilter();
    const kit::GroupFilter* filter = world.GetCollisionFilter();
    return filter != nullptr ? *filter : *everything;
}

} // namespace

// All volumes share one stamp per pass, and it advances only after the last of them, which is how
// a volume can tell that another has already handled a body. They run in ascending id order, so
// where two overlap the lower id gets the first claim. Events go out after the loop, so a handler
// that adds or removes a volume does not change the map while it is being walked.
void CPhysicsWaterContainer::UpdateWaters(float gravity, float dt)
{
    m_passBodies = 0;
    for (auto& entry : m_waters)
        UpdateWater(*entry.second, m_stepStamp, gravity, dt);
    // Published only once the pass is complete, so GetBodiesInWater() never shows a partial count.
    m_bodiesInWater = m_passBodies;
    SendEvents();
    // 0 means "never handled": the stamp skips it when it wraps.
    if (++m_stepStamp == 0)
        m_stepStamp = 1;
}

void CPhysicsWaterContainer::UpdateWater(CPhysicsWaterPhantom& water, uint16_t stamp, float gravity, float dt)
{
    // Leaves lastStamp as it was. When the volume is enabled again, bodies that it stamped in its
    // last active pass are not reported as new.
    if ((water.flags & CPhysicsWaterPhantom::WF_ENABLED) == 0)
        return;
    // Kept before it is overwritten, because both the sleepers' refresh and the entry test below
    // need the stamp of this volume's last pass.
    const uint16_t previous = water.lastStamp;
    water.lastStamp = stamp;
    const uint16_t id = water.id;
    kit::World* world = water.phantom->GetWorld();
    if (world == nullptr)
        return;

    // Everything slept last time and nothing moved: only refresh the
    // sleepers' stamps until one wakes.
    if ((water.flags & (CPhysicsWaterPhantom::WF_AWAKE | CPhysicsWaterPhantom::WF_MOVED)) == 0)
    {
        m_scratch.clear();
        water.phantom->GetOverlappingBodies(m_scratch);
        for (kit::RigidBody* body : m_scratch)
        {
            if (!CPhysicsWaterPhantomListener::Accepts(*body))
                continue;
            // One active body is enough to fall through to the full pass in the same frame.
            // Sleepers refreshed before the break already carry the new stamp, so the full pass
            // skips them and they are counted once.
            if (body->IsActive())
            {
                water.flags |= CPhysicsWaterPhantom::WF_AWAKE;
                break;
            }
            // The whole value is compared, id included, so only sleepers this volume stamped in
            // its last pass are refreshed. Without the refresh their stamps would fall behind and
            // they would be reported as plunging in on waking.
            if (body->GetProperty(WaterStampKey) == MakeStamp(id, previous))
            {
                body->SetProperty(WaterStampKey, MakeStamp(id, stamp));
                ++m_passBodies;
            }
        }
        if ((water.flags & CPhysicsWaterPhantom::WF_AWAKE) == 0)
            return;
    }

    // Set again below by a body that is active, or by any handled body if the volume moved. If it
    // stays clear, the next pass takes the short way above.
    water.flags &= uint8_t(~CPhysicsWaterPhantom::WF_AWAKE);
    // The bodies penetrating the box, each once, in the order found.
    m_scratch.clear();
    world->GetClosestPoints(*water.phantom, AnyFilter(*world), 0.0f, [this](const kit::CdPoint& point) {
        if (point.body != nullptr && std::find(m_scratch.begin(), m_scratch.end(), point.body) == m_scratch.end())
            m_scratch.push_back(point.body);
    });
    // A copy, so the loop does not depend on the shared m_scratch staying unchanged.
    const std::vector<kit::RigidBody*> bodies = m_scratch;
    for (kit::RigidBody* body : bodies)
    {
        if (!CPhysicsWaterPhantomListener::Accepts(*body))
            continue;
        // With stamp 10 and previous 9, a body last seen at 10 belongs to another volume and is
        // skipped. One seen at 9 or 8 is still counted as inside, so a single missed pass causes
        // no second report. One seen at 7 gives 7 - 8 = -1 and is reported.
        const uint16_t seen = StampOf(*body);
        // Another volume handled it in this pass already.
        if (seen != 0 && StampDifference(seen, stamp) >= 0)
            continue;
        // Gone for more than one pass (or never seen): it plunges in. A
        // volume's first pass reports nothing already inside.
        if (previous != 0 && (seen == 0 || StampDifference(seen, uint16_t(previous - 1)) < 0))
            QueueEntry(water, *body);
        // Written before the tests below, so sleeping and keyframed bodies are stamped and counted
        // too, and are not reported again next pass.
        body->SetProperty(WaterStampKey, MakeStamp(id, stamp));
        ++m_passBodies;
        if ((water.flags & CPhysicsWaterPhantom::WF_MOVED) == 0 && !body->IsActive())
            continue;
        water.flags |= CPhysicsWaterPhantom::WF_AWAKE;
        // Buoyancy and drag are both applied in ApplyForces(), so a volume created with density 0
        // does not drag bodies either.
        if ((water.flags & CPhysicsWaterPhantom::WF_BUOYANCY) != 0 && body->GetMotionType() != kit::MOTION_KEYFRAMED)
            ApplyForces(water, *body, gravity, dt);
    }
    // Cleared only after the loop, which reads it for each body. A pass that returned early
    // because the volume was disabled leaves it set for the next one.
    water.flags &= uint8_t(~CPhysicsWaterPhantom::WF_MOVED);
}

// Bodies without user data or a playspace owner are dropped silently. The caller stamps them all
// the same, so they are not tried again while they stay in the water.
void CPhysicsWaterContainer::QueueEntry(const CPhysicsWaterPhantom& water, kit::RigidBody& body)
{
    const auto* data = static_cast<const CPhysicsUserData*>(body.GetUserData());
    if (data == nullptr)
        return;
    int32_t agent = -1;
    uint32_t worldIndex = 0;
    if (!data->GetPlayspaceOwner(agent, worldIndex))
        return;
    const CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    const int32_t bone = info != nullptr ? info->bone : -1;
    const kit::Vector4 c = body.GetPosition();
    const kit::Vector4& plane = water.plane;
    const kit::Vector4 n(plane.x, plane.y, plane.z);
    // Projects the body's centre onto the flat water plane. With plane (0, 0, 1, -12) and a centre
    // at (4, 5, 11) the distance is -1, so the reported point is (4, 5, 12).
    const kit::Vector4 point = c - n * (n.Dot3(c) + plane.w);
    m_entryEvents.push_back(
        {water.ownerId, HkToVec3(point), uint32_t(agent), worldIndex, bone, body.GetLinearVelocity().Length3()});
}

void CPhysicsWaterContainer::ApplyForces(CPhysicsWaterPhantom& water, kit::RigidBody& body, float gravity, float dt)
{
    const float volume = kit::PropertyToReal(body.GetProperty(VolumeKey));
    const float dragSize = kit::PropertyToReal(body.GetProperty(DragSizeKey));
    // Written so that a NaN fails as well; the volume is a divisor further down.
    if (!(volume > 0.0f))
        return;
    const float mass = body.GetMass();
    const kit::Vector4 centre = body.GetPosition();
    kit::Vector4 plane = water.plane;
    if ((water.flags & CPhysicsWaterPhantom::WF_SURFACE) != 0 && m_surfaces->HasWaves())
    {
        Vec3 q, n;
        // Takes a surface point q and a normal n near the body and makes a plane of them, so the
        // waves are treated as flat across one body.
        m_surfaces->EvaluateSurface(HkToVec3(centre), q, n);
        float d = -Dot(q, n);
        const float length = n.Length();
        if (length > 1e-7f)
        {
            n = n / length;
            d /= length;
        }
        plane = kit::Vector4(n.x, n.y, n.z, d);
    }
    const SSubmergedVolume submerged =
        ComputeSubmergedVolume(body.GetShape(), body.GetTransform(), kit::Vector4(), plane, water.geometry);
    if (!(submerged.volume > kMinSubmergedVolume))
        return;
    // A relative density is scaled by the body's own mean density. With a stored 2 (from -0.5),
    // mass 100 and volume 0.2, rho is 2 * 100 / 0.2 = 1000. Half submerged, that lifts 1000 * 0.1
    // = 100, exactly the body's mass, so it settles there.
    const float rho = (water.flags & CPhysicsWaterPhantom::WF_RELATIVE_DENSITY) != 0 ? water.density * mass / volume
                                                                                       : water.density;
    // Always the volume's flat plane. Waves change how much of the body is under water, not the
    // direction in which it is pushed.
    const kit::Vector4 normal(water.plane.x, water.plane.y, water.plane.z);
    const kit::Vector4 buoyancy = normal * (rho * submerged.volume * gravity);
    // The mass of the submerged share: 100 * 0.05 / 0.2 = 25 for a body a quarter under. Drag
    // therefore grows as the body sinks deeper.
    const float k = mass * submerged.volume / volume;
    const kit::Vector4 r = submerged.centroid - centre;
    const kit::Vector4 v = body.GetLinearVelocity();
    const kit::Vector4 w = body.GetAngularVelocity();
    // The water's velocity as seen from the submerged centroid, with the body's spin included. It
    // is zero when that point drifts along with the flow.
    const kit::Vector4 relative = water.flow - (v + w.Cross(r));
    kit::Vector4 force = relative * (k * water.linearDrag) + buoyancy;
    force.w = 0.0f;
    body.ApplyPointImpulse(force * dt, submerged.centroid);
    kit::Vector4 torque = r.Cross(force) - w * (k * water.angularDrag * dragSize);
    torque.w = 0.0f;
    body.ApplyAngularImpulse(torque * dt);
}
