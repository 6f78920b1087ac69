/*
 * Keeps shapes in the physics world as phantoms and finds the entities' bodies close to them. A
 * query places or reuses a phantom, gathers closest points through a group filter into a collector
 * that holds one point per body, and drops points without an owning entity. CCollisionPhantom
 * follows a moving pose and either reports its contacts to the scripts or counts them.
 * CPhysicsShapeQueries owns a set of standing queries and passes their contacts to a callback. Its
 * queries share one collector, so they must run one after another.
 */
#include "physics/CollisionPhantom.h"

#include "physics/PhysicsLayers.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMoveTolerance = 0.001f;

// Gives null for a point without a body, a body without entity info, or info without an owner, so
// callers may use owner unchecked.
const CPhysicsEntityInfo* OwnedInfo(const kit::CdPoint& point)
{
    const CPhysicsEntityInfo* info = point.body != nullptr ? GetEntityInfo(point.body->GetUserData()) : nullptr;
    return info != nullptr && info->owner != nullptr ? info : nullptr;
}

bool IsMeshEntity(const CEntity& entity)
{
    // Both bits are required; an entity with just one of them does not count.
    const uint32_t both = TYPE_MESH | TYPE_STATICMESH;
    return (entity.GetTypeFlags() & both) == both;
}

// Compares component by component, with the same tolerance for position and for the rotation's
// columns.
bool PoseDiffers(const kit::Transform& a, const kit::Transform& b)
{
    auto differs = [](const kit::Vector4& x, const kit::Vector4& y) {
        return std::fabs(x.x - y.x) > kMoveTolerance || std::fabs(x.y - y.y) > kMoveTolerance ||
               std::fabs(x.z - y.z) > kMoveTolerance;
    };
    return differs(a.translation, b.translation) || differs(a.rotation.columns[0], b.rotation.columns[0]) ||
           differs(a.rotation.columns[1], b.rotation.columns[1]) || differs(a.rotation.columns[2], b.rotation.columns[2]);
}

// Begins a call of a root function of the started script host; without a
// host (or the function) the call fails quietly.
CScriptCall& BeginRoot(CScriptCall& call, const char* function)
{
    const CScriptObject root = CScriptSystem::GetCurrent() != nullptr ? CScriptObject::GetRootTable() : CScriptObject();
    return CScriptCall::Begin(root, call, CScriptKey(function));
}

// Whether the scripts' "IsRagdollAttachment" answers true for the id.
bool IsRagdollAttachment(int32_t ownerId)
{
    CScriptCall call;
    BeginRoot(call, "IsRagdollAttachment").PushInt(ownerId);
    CScriptObject result;
    // A call that yields no result counts as "no", so without a script host nothing is taken for
    // an attachment.
    return call.GetResult(result) && result.ToBool();
}
} // namespace

// ---- The collector

void CPhysicsClosestPerOwnerCdPointCollector::AddPoint(const kit::CdPoint& point)
{
    // Points are matched by body, so two bodies of one owner are both kept. normal.w is the
    // distance; at equal distance the newer point wins.
    for (kit::CdPoint& kept : m_points)
        if (kept.body == point.body)
        {
            if (point.normal.w <= kept.normal.w)
                kept = point;
            return;
        }
    m_points.push_back(point);
}

void CPhysicsClosestPerOwnerCdPointCollector::SortByDistance()
{
    // Stable, so contacts at the same distance keep the order in which they were gathered.
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const kit::CdPoint& a, const kit::CdPoint& b) { return a.normal.w < b.normal.w; });
}

// The caller holds the new filter's reference and must release it. Disabling comes first, since it
// would otherwise wipe out the one pairing enabled after it.
kit::GroupFilter* NewQueryFilter(uint32_t layerBits)
{
    auto* filter = new kit::GroupFilter();
    filter->DisableCollisionsUsingBitfield(0xFFFFFFFEu, 0xFFFFFFFEu);
    filter->EnableCollisionsUsingBitfield(LayerBit(g_PhantomLayer), layerBits);
    return filter;
}

// ---- CCollisionPhantom

CCollisionPhantom::CCollisionPhantom(kit::World& world, const kit::Shape& shape, const kit::Quaternion& rotation,
                                     const kit::Vector4& position, int32_t ignoredEntityId, int32_t agentId,
                                     uint32_t layerBits)
    : m_world(world), m_filter(NewQueryFilter(layerBits)), m_ignoredEntityId(ignoredEntityId), m_agentId(agentId)
{
    m_phantom = kit::Phantom::CreateShape(shape, kit::Transform::FromQuaternion(rotation, position), g_PhantomLayer);
    m_world.AddPhantom(*m_phantom);
}

CCollisionPhantom::~CCollisionPhantom()
{
    // The phantom must leave its world before its reference is dropped; it may have been taken out
    // already, and then there is no world to ask.
    if (m_phantom->GetWorld() != nullptr)
        m_phantom->GetWorld()->RemovePhantom(*m_phantom);
    m_phantom->RemoveReference();
    m_filter->RemoveReference();
}

void CCollisionPhantom::Gather(const kit::Quaternion& rotation, const kit::Vector4& position)
{
    const kit::Transform pose = kit::Transform::FromQuaternion(rotation, position);
    // The comparison is with the pose last set, so slow drift is not lost: with steps of 0.0004,
    // the third call is 0.0012 away and moves the phantom.
    if (PoseDiffers(pose, m_phantom->GetTransform()))
        m_phantom->SetTransform(pose);
    // Emptied before the world is checked, so a phantom outside a world yields no contacts instead
    // of the previous ones.
    m_contacts.Reset();
    if (m_phantom->GetWorld() == nullptr)
        return;
    m_world.GetClosestPoints(*m_phantom, *m_filter, Tolerance,
                             [this](const kit::CdPoint& point) { m_contacts.AddPoint(point); });
}

uint32_t CCollisionPhantom::UpdateAndReport(const kit::Quaternion& rotation, const kit::Vector4& position,
                                            uint32_t maximum)
{
    kit::Quaternion unit = rotation;
    unit.Normalise();
    Gather(unit, position);
    // Sorted before the limit is applied, so the nearest accepted contacts are the ones kept.
    m_contacts.SortByDistance();
    struct SRecord
    {
        const kit::CdPoint* point;
        const CPhysicsEntityInfo* info;
    };
    // The records point into m_contacts, which must stay unchanged until the script calls below
    // are done.
    std::vector<SRecord> records;
    uint32_t count = 0;
    for (const kit::CdPoint& point : m_contacts.GetPoints())
    {
        if (count >= maximum)
            break;
        const CPhysicsEntityInfo* info = Counted(point);
        if (info == nullptr)
            continue;
        // In count-only mode contacts still count towards the result and the maximum, but no
        // script event is sent.
        if (!m_countOnly)
            records.push_back({&point, info});
        ++count;
    }
    for (const SRecord& record : records)
    {
        CScriptCall call;
        const kit::CdPoint& p = *record.point;
        BeginRoot(call, "DirectAgentEvent")
            .PushInt(m_agentId)
            .PushInt(record.info->owner->GetAgent())
            .PushFloat(p.position.x)
            .PushFloat(p.position.y)
            .PushFloat(p.position.z)
            .PushFloat(p.normal.x)
            .PushFloat(p.normal.y)
            .PushFloat(p.normal.z)
            .PushInt(record.info->bone)
            .PushUInt(record.info->owner->GetId());
        call.Call();
    }
    return count;
}

// Neither sorts nor limits, as the order has no effect on a count. The rotation is used as given,
// so it should already be of unit length.
uint32_t CCollisionPhantom::UpdateAndCount(const kit::Quaternion& rotation, const kit::Vector4& position)
{
    Gather(rotation, position);
    uint32_t count = 0;
    for (const kit::CdPoint& point : m_contacts.GetPoints())
    {
        const CPhysicsEntityInfo* info = Counted(point);
        if (info == nullptr)
            continue;
        // The script is asked last, and only when both flags are off, because this costs one
        // script call per contact.
        if (!m_countOnly && !m_skipAttachmentCheck && IsRagdollAttachment(info->owner->GetAgent()))
            continue;
        ++count;
    }
    return count;
}

// Count-only mode accepts mesh entities and does not look at the ignored id; otherwise everything
// owned counts except the ignored one.
const CPhysicsEntityInfo* CCollisionPhantom::Counted(const kit::CdPoint& point) const
{
    const CPhysicsEntityInfo* info = OwnedInfo(point);
    if (info == nullptr)
        return nullptr;
    if (m_countOnly)
        return IsMeshEntity(*info->owner) ? info : nullptr;
    return info->owner->GetAgent() != m_ignoredEntityId ? info : nullptr;
}

// ---- Shape queries

struct CPhysicsShapeQueries::SQuery
{
    kit::Phantom* phantom = nullptr;
    kit::GroupFilter* filter = nullptr;
    // Reads both pointers unchecked, so a query must have its filter and phantom set before it is
    // destroyed.
    ~SQuery()
    {
        if (phantom->GetWorld() != nullptr)
            phantom->GetWorld()->RemovePhantom(*phantom);
        phantom->RemoveReference();
        filter->RemoveReference();
    }
};

CPhysicsShapeQueries::CPhysicsShapeQueries(kit::World& world) : m_world(world) {}

// Defined here because destroying the owned queries needs the full SQuery type.
CPhysicsShapeQueries::~CPhysicsShapeQueries() = default;

CPhysicsShapeQueries::SQuery* CPhysicsShapeQueries::CreateShapeQuery(const kit::Shape& shape,
                                                                     const kit::Vector4& position,
                                                                     const kit::Quaternion& rotation,
                                                                     uint32_t layerBits)
{
    auto query = std::make_unique<SQuery>();
    query->filter = NewQueryFilter(layerBits);
    query->phantom =
        kit::Phantom::CreateShape(shape, kit::Transform::FromQuaternion(rotation, position), g_PhantomLayer);
    m_world.AddPhantom(*query->phantom);
    m_queries.push_back(std::move(query));
    // The pointer stays valid while other queries come and go, since the container moves only the
    // owning pointers, not the queries.
    return m_queries.back().get();
}

CPhysicsShapeQueries::SQuery* CPhysicsShapeQueries::CreateSphereQuery(float x, float y, float z, float radius,
                                                                      uint32_t layerBits)
{
    kit::SphereShape* sphere = kit::SphereShape::Create(radius);
    SQuery* query = CreateShapeQuery(*sphere, kit::Vector4(x, y, z), kit::Quaternion(), layerBits);
    // Drops the creator's own reference; from here on the shape lives through the phantom that
    // uses it.
    sphere->RemoveReference();
    return query;
}

void CPhysicsShapeQueries::RemoveShapeQuery(SQuery* query)
{
    // A pointer that is not in the list, null included, matches nothing and is ignored.
    auto it = std::find_if(m_queries.begin(), m_queries.end(),
                           [query](const std::unique_ptr<SQuery>& q) { return q.get() == query; });
    if (it != m_queries.end())
        m_queries.erase(it);
}

// Calls back for each accepted contact until the callback returns true or the maximum is reached.
// The callback must not run another query on this object, which would reset the points being
// walked. Contacts come in the order gathered, not nearest first.
void CPhysicsShapeQueries::RunShapeQuery(SQuery& query, const Callback& callback, int32_t ignoredId, int32_t maximum)
{
    m_shared.Reset();
    if (query.phantom->GetWorld() == nullptr)
        return;
    m_world.GetClosestPoints(*query.phantom, *query.filter, CCollisionPhantom::Tolerance,
                             [this](const kit::CdPoint& point) { m_shared.AddPoint(point); });
    // A maximum of zero or less means a single call, not an unlimited number.
    const int32_t calls = maximum > 0 ? maximum : 1;
    int32_t made = 0;
    for (const kit::CdPoint& point : m_shared.GetPoints())
    {
        const CPhysicsEntityInfo* info = OwnedInfo(point);
        if (info == nullptr || info->owner->GetAgent() == ignoredId)
            continue;
        ++made;
        if (callback(info->owner->GetAgent(), point.normal.w, point.position, point.normal) || made >= calls)
            break;
    }
}
