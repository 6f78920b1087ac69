#pragma once
// Overlap queries over phantoms:
// - CCollisionPhantom: the scripts' persistent query volume: a phantom
//   with a private filter that is moved every frame and asked which
//   entities it touches; each touched entity is reported through the
//   script function "DirectAgentEvent", or counted (optionally leaving out
//   ragdoll attachments through "IsRagdollAttachment").
// - CPhysicsShapeQueries: shape query objects whose contacts go one by one
//   to a callback, sharing one collector.
// Both gather contacts with CPhysicsClosestPerOwnerCdPointCollector, which
// keeps one contact, the closest, per touched body.
//
// The private filter: every pair of layers 1 to 31 disabled, then the
// phantom layer (19) enabled against each layer of the given bits; layer 0
// collides with all. The phantom's word is the phantom layer alone. The
// phantom overlaps what the world's own filter lets it overlap; the
// private filter chooses among those.
//
// "Owner id" below is the touched entity's agent id (GetAgent); the
// ignored id is compared with it.
//
// Threads: main thread (script natives and entity ticks). The shape query
// objects share one collector: their queries never run at once.

#include "core/DynArray.h"
#include "platform/physics/Math.h"
#include "platform/physics/World.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kit
{
class GroupFilter;
class Phantom;
class Shape;
} // namespace kit

class CEntity;
class CPhysicsEntityInfo;

class CPhysicsClosestPerOwnerCdPointCollector
{
public:
    // Room for the usual handful of points without allocating later.
    static constexpr uint32_t InlinePoints = 8;

    CPhysicsClosestPerOwnerCdPointCollector() { m_points.reserve(InlinePoints); }
    // Keeps the point when its body has none yet, or replaces that body's
    // point when this one is not farther.
    void AddPoint(const kit::CdPoint& point);
    void Reset() { m_points.clear(); }
    void SortByDistance();
    const std::vector<kit::CdPoint>& GetPoints() const { return m_points; }

private:
    std::vector<kit::CdPoint> m_points;
};

// The private filter of a query phantom for layerBits (one reference, the
// caller's).
kit::GroupFilter* NewQueryFilter(uint32_t layerBits);

class CCollisionPhantom
{
public:
    // How far apart a pair may be and still give a point (the world's
    // collision tolerance).
    static constexpr float Tolerance = 0.1f;
    // The layers the script natives create phantoms with.
    static constexpr uint32_t NativeLayerBits = 0x400000acu;
    // "Phantom_UpdateAndCheckCollisionsAt"'s maximum.
    static constexpr uint32_t NativeMaximum = 64;

    // A phantom of shape at the pose (rotation not normalised) in world.
    CCollisionPhantom(kit::World& world, const kit::Shape& shape, const kit::Quaternion& rotation,
                      const kit::Vector4& position, int32_t ignoredEntityId, int32_t agentId, uint32_t layerBits);
    // Leaves the world.
    ~CCollisionPhantom();
    CCollisionPhantom(const CCollisionPhantom&) = delete;
    CCollisionPhantom& operator=(const CCollisionPhantom&) = delete;

    void SetCountOnly(bool countOnly) { m_countOnly = countOnly; }
    void SetSkipAttachmentCheck(bool skip) { m_skipAttachmentCheck = skip; }

    // Moves (rotation normalised), gathers the touched entities closest
    // first and reports each to "DirectAgentEvent" (agent id, owner id,
    // position, normal, bone, world index) unless counting only; stops at
    // maximum. Returns the number taken.
    uint32_t UpdateAndReport(const kit::Quaternion& rotation, const kit::Vector4& position, uint32_t maximum);
    // Moves (rotation as given) and counts the touched entities (mesh
    // entities only with count-only; else leaving out the ignored id and,
    // unless skipped, ragdoll attachments).
    uint32_t UpdateAndCount(const kit::Quaternion& rotation, const kit::Vector4& position);

    const kit::Phantom& GetPhantom() const { return *m_phantom; }

private:
    // Moves the phantom when the pose changed by more than 0.001 and
    // gathers its contacts.
    void Gather(const kit::Quaternion& rotation, const kit::Vector4& position);
    // The point's entity info when the point counts: with count-only, on a
    // mesh entity; otherwise not on the ignored id. Null otherwise.
    const CPhysicsEntityInfo* Counted(const kit::CdPoint& point) const;

    kit::World& m_world;
    kit::Phantom* m_phantom;
    kit::GroupFilter* m_filter;
    CPhysicsClosestPerOwnerCdPointCollector m_contacts;
    int32_t m_ignoredEntityId;
    int32_t m_agentId;
    bool m_countOnly = false;
    bool m_skipAttachmentCheck = true;
};

class CPhysicsShapeQueries
{
public:
    struct SQuery;
    // Called per contact: owner id, distance, position, normal; true stops.
    using Callback = std::function<bool(int32_t ownerId, float distance, const kit::Vector4& position,
                                        const kit::Vector4& normal)>;

    explicit CPhysicsShapeQueries(kit::World& world);
    ~CPhysicsShapeQueries();
    CPhysicsShapeQueries(const CPhysicsShapeQueries&) = delete;
    CPhysicsShapeQueries& operator=(const CPhysicsShapeQueries&) = delete;

    // A query phantom in the world; owned here until RemoveShapeQuery.
    SQuery* CreateShapeQuery(const kit::Shape& shape, const kit::Vector4& position, const kit::Quaternion& rotation,
                             uint32_t layerBits);
    SQuery* CreateSphereQuery(float x, float y, float z, float radius, uint32_t layerBits);
    // Takes the query out of the world and deletes it.
    void RemoveShapeQuery(SQuery* query);
    // Hands the contacts (not of ignoredId) to callback in collection order
    // until it answers true or maximum calls were made (one call for a
    // maximum of 0 or less).
    void RunShapeQuery(SQuery& query, const Callback& callback, int32_t ignoredId, int32_t maximum);

private:
    kit::World& m_world;
    CPhysicsClosestPerOwnerCdPointCollector m_shared;
    std::vector<std::unique_ptr<SQuery>> m_queries;
};
