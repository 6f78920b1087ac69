// Automatic deletion of debris: the static-mesh candidates trimmed to their
// limits and the skinned meshes' deadlines.
#include "world/World.h"

#include "app/System.h"
#include "console/definitions/GameVars.h"
#include "world/EntityRenderable.h"
#include "world/WorldPhysics.h"

#include <algorithm>

namespace
{
// A body of this mass or more makes a large candidate.
constexpr float kLargeMass = 25.0f;

bool IsStaticMesh(const CEntity& entity) { return (entity.GetTypeFlags() & (TYPE_MESH | TYPE_STATICMESH)) == (TYPE_MESH | TYPE_STATICMESH); }
bool IsSkinnedMesh(const CEntity& entity) { return (entity.GetTypeFlags() & (TYPE_MESH | TYPE_SKINNEDMESH)) == (TYPE_MESH | TYPE_SKINNEDMESH); }

// Closes each gap in order, so the candidate lists stay oldest first, as trimming expects. The
// index advances only when nothing was removed, since a removal moves the next id into the same
// slot.
void RemoveId(TDynArray<uint32_t>& list, uint32_t id)
{
    for (uint32_t i = 0; i < list.Count();)
    {
        if (list[i] == id)
            list.RemoveAt(i);
        else
            ++i;
    }
}
} // namespace

float CWorld::RandomFraction() { return float(m_services.random->Next()) / 32767.0f; }

void CWorld::ScheduleSkinnedAutoDelete(uint32_t entityId, float delay)
{
    // Stored as an absolute game time: a delay of 5 set at time 100 falls due once the clock
    // passes 105.
    m_skinnedDeadlines.Insert(entityId)->value = m_system.GetClock().GetGameTime() + delay;
}

void CWorld::AddAutoDeleteCandidate(CEntity& entity)
{
    if (!IsStaticMesh(entity))
        return;
    IPhysicsBody* body = CEntityRenderable::GetStaticMeshBody(entity);
    // A mesh without a body counts as small; a mass of exactly 25 counts as large.
    TDynArray<uint32_t>& list = body != nullptr && body->GetMass() >= kLargeMass ? m_largeCandidates : m_smallCandidates;
    const uint32_t id = entity.GetId();
    // An id already in the chosen list keeps its place, so adding it again does not postpone its
    // deletion.
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.PushBack(id);
}

void CWorld::RemoveFromAutoDelete(CEntity& entity)
{
    if (IsStaticMesh(entity))
    {
        // Both lists are searched, because the body or its mass may differ from when the entity
        // was added.
        RemoveId(m_smallCandidates, entity.GetId());
        RemoveId(m_largeCandidates, entity.GetId());
    }
    else if (IsSkinnedMesh(entity))
        m_skinnedDeadlines.Remove(entity.GetId());
}

void CWorld::AutoDeleteTick()
{
    const float minTime = g_autodelete_meshes_min_time.GetFloat();
    // Takes ids from the front until the limit holds: 12 ids with a limit of 10 dissolve the two
    // oldest. The random factor spreads the times over about 0.9 to 1.1 of the minimum.
    const auto trim = [this, minTime](TDynArray<uint32_t>& list, int64_t limit) {
        while (int64_t(list.Count()) > limit)
        {
            const uint32_t id = list[0];
            // An id whose entity went meanwhile is dropped without a call.
            if (CEntity* entity = GetEntity(id))
                entity->StartDissolving(minTime * (0.9f + 0.20000005f * RandomFraction()), -1.0f);
            // The dissolve may have removed the id already.
            if (!list.Empty() && list[0] == id)
                list.RemoveAt(0);
        }
    };
    trim(m_smallCandidates, g_autodelete_meshes_limit.GetInt());
    trim(m_largeCandidates, g_autodelete_meshes_limit_large.GetInt());

    const float now = m_system.GetClock().GetGameTime();
    for (auto it = m_skinnedDeadlines.begin(); !it.AtEnd(); it.Next())
    {
        // A deadline equal to the current time waits for a later tick.
        if (!(it->value < now))
            continue;
        const uint32_t id = it->key;
        if (CEntity* entity = GetEntity(id))
            entity->StartDissolving(-1.0f, -1.0f);
        // Removed even when the entity is gone, so a passed deadline is handled once.
        m_skinnedDeadlines.Remove(id);
    }
}
