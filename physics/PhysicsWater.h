#pragma once
// Water volumes: oriented boxes of water in the physics world. Once a frame
// after the physics step each volume floats every awake body it overlaps up
// along its water plane (buoyancy from the body's submerged volume), drags
// it toward the water's flow and damps its spin; bodies that plunge in are
// reported to the volume's owner ("ObjectEnteredPhantom"), and particles
// that hit the water as well ("ParticleHitPhantom"). A volume that owns a
// generated surface floats bodies on the surface's waves while it has any.
//
// The physics world owns one container (CPhysicsWorld::GetWaters), updates
// it after every frame with a step and empties it when an area unloads and
// at shutdown.
//
// Per-body data lives in the body's world-object properties: 1 its volume,
// 2 its angular drag size, 3 the water stamp (volume id << 16 | the step
// stamp of the last pass that handled it). Bodies without property 1 never
// float.
//
// The 16-bit stamps and ids wrap: stamps are compared by their signed
// 16-bit difference, the stamp skips 0 ("never"), and a new volume takes
// the next id that is neither 0 nor in use.
//
// Threads: the thread that steps the physics world, between steps; only
// QueueParticleHit may be called from elsewhere (under the container's
// mutex, which is also held while the particle events are sent).

#include "core/Mutex.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "physics/Phantom.h"
#include "physics/ShapeVolume.h"
#include "platform/physics/Math.h"
#include "platform/physics/Phantom.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kit
{
class RigidBody;
class World;
} // namespace kit

class IWaterSurfaceGenerator;

// Creation parameters (filled by the script binding).
struct CPhysicsWaterPhantomInfo
{
    uint32_t ownerId = 0;
    Vec3 halfExtents;
    Vec3 position;
    Quaternion rotation;
    // In the box's frame.
    Vec3 flow;
    // 0: no buoyancy; > 0 the fluid's density; < 0 relative: bodies settle
    // with about |density| of their volume under water.
    float density = 0.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    bool surface = false;
};

// The kit's overlap rule for water: only non-fixed rigid bodies with a
// volume (property 1) that are not keyframed ragdoll parts.
class CPhysicsWaterPhantomListener final : public kit::PhantomListener
{
public:
    static bool Accepts(const kit::RigidBody& body);
    void OverlapAdded(kit::Phantom& phantom, kit::RigidBody& body) override {}
};

class CPhysicsWaterPhantom final : public IPhantom
{
public:
    enum EFlags : uint8_t
    {
        WF_AWAKE = 1,
        WF_ENABLED = 2,
        WF_BUOYANCY = 8,
        WF_RELATIVE_DENSITY = 16,
        WF_SURFACE = 32,
        WF_MOVED = 64,
    };

    // Adds the phantom to world and, with info.surface, registers with the
    // surface generator (not owned; must outlive the volume).
    CPhysicsWaterPhantom(uint16_t id, const CPhysicsWaterPhantomInfo& info, kit::World& world,
                         IWaterSurfaceGenerator& surfaces);
    // Removes the phantom from its world, unregisters the surface.
    ~CPhysicsWaterPhantom() override;
    CPhysicsWaterPhantom(const CPhysicsWaterPhantom&) = delete;
    CPhysicsWaterPhantom& operator=(const CPhysicsWaterPhantom&) = delete;

    int32_t GetPhantomKind() const override { return PHANTOM_KIND_WATER; }
    uint32_t GetOwnerId() const override { return ownerId; }
    uint32_t GetId() const { return id; }

    // Nothing when the transform is the current one within 0.001.
    void SetTransform(const Quaternion& rotation, const Vec3& position);
    void SetEnabled(bool enabled);
    // Stored unchanged: buoyancy is not switched on or off.
    void SetDensity(float value) { density = value; }
    // World space.
    void SetFlow(const Vec3& value);

    bool IsEnabled() const { return (flags & WF_ENABLED) != 0; }
    // Whether the world point lies inside the box.
    bool Contains(const kit::Vector4& point) const;
    kit::Phantom& GetPhantom() const { return *phantom; }
    // n . p + d = 0 (normal xyz, d in w); water on the negative side.
    const kit::Vector4& GetPlane() const { return plane; }

    SProxyGeometry geometry;
    kit::Phantom* phantom = nullptr;
    uint16_t id;
    uint32_t ownerId;
    kit::Vector4 flow;
    kit::Vector4 plane;
    float linearDrag;
    float angularDrag;
    float density;
    uint16_t lastStamp = 0;
    uint8_t flags;

private:
    void ComputePlane(const kit::Quaternion& rotation, const kit::Vector4& position);

    IWaterSurfaceGenerator& m_surfaces;
    kit::Vector4 m_halfExtents;
};

// Where the container's events go. The default sends them to the agents'
// scripts ("AgentEvent", code 19).
class IWaterEventSink
{
public:
    virtual ~IWaterEventSink() = default;
    virtual void ObjectEntered(uint32_t ownerId, uint32_t objectId, uint32_t worldIndex, int32_t bone, float speed,
                               const Vec3& point) = 0;
    virtual void ParticleHit(uint32_t ownerId, uint32_t value, const Vec3& point) = 0;
};

class CPhysicsWaterContainer
{
public:
    static constexpr int32_t AgentEventGameplay = 19;

    // surfaces and events are not owned (null: the neutral generator and
    // the script events).
    explicit CPhysicsWaterContainer(IWaterSurfaceGenerator* surfaces = nullptr, IWaterEventSink* events = nullptr);
    ~CPhysicsWaterContainer();
    CPhysicsWaterContainer(const CPhysicsWaterContainer&) = delete;
    CPhysicsWaterContainer& operator=(const CPhysicsWaterContainer&) = delete;

    // A new volume in world; null (and a warning) when a plane, flow or
    // density value is not finite, or the half extents are not positive.
    CPhysicsWaterPhantom* CreateWater(const CPhysicsWaterPhantomInfo& info, kit::World& world);
    bool DestroyWater(uint32_t id);
    CPhysicsWaterPhantom* GetWater(uint32_t id) const;
    // Every volume (id order), and the queued particle hits.
    void DestroyAllWaters();
    uint32_t GetWaterCount() const { return uint32_t(m_waters.size()); }

    // One pass: floats and reports, then sends the events. gravity: the
    // world's gravity magnitude; dt: the frame's simulated time.
    void UpdateWaters(float gravity, float dt);
    // Any thread.
    void QueueParticleHit(uint32_t ownerId, uint32_t value, const Vec3& point);

    // Whether the world point is inside an enabled volume.
    bool IsPointInWater(const kit::Vector4& point) const;
    // Bodies the last pass handled (floated or stamped as inside).
    uint32_t GetBodiesInWater() const { return m_bodiesInWater; }

    uint16_t GetStepStamp() const { return m_stepStamp; }
    // For tests of the wrap: the counters as they would stand after a long
    // run.
    void SetStepStamp(uint16_t stamp) { m_stepStamp = stamp != 0 ? stamp : 1; }
    void SetNextWaterId(uint16_t id) { m_lastId = uint16_t(id - 1); }

private:
    struct SEntry
    {
        uint32_t ownerId;
        Vec3 point;
        uint32_t objectId;
        uint32_t worldIndex;
        int32_t bone;
        float speed;
    };
    struct SParticle
    {
        uint32_t ownerId;
        uint32_t value;
        Vec3 point;
    };

    void UpdateWater(CPhysicsWaterPhantom& water, uint16_t stamp, float gravity, float dt);
    void QueueEntry(const CPhysicsWaterPhantom& water, kit::RigidBody& body);
    void ApplyForces(CPhysicsWaterPhantom& water, kit::RigidBody& body, float gravity, float dt);
    void SendEvents();
    uint16_t TakeId();

    IWaterSurfaceGenerator* m_surfaces;
    IWaterEventSink* m_events;
    std::map<uint32_t, std::unique_ptr<CPhysicsWaterPhantom>> m_waters;
    std::vector<SEntry> m_entryEvents;
    std::vector<SParticle> m_particleEvents;
    CMutex m_mutex;
    uint16_t m_stepStamp = 1;
    uint16_t m_lastId = 0;
    uint32_t m_bodiesInWater = 0;
    uint32_t m_passBodies = 0;
    CPhysicsWaterPhantomListener m_listener;
    std::vector<kit::RigidBody*> m_scratch;
};
