// The drawing code's questions about the scene around a box: lights in order
// of importance, the environment map, and the skinned meshes' bone resend.
//
// Each query works in its own numbered scratch list and computes the lights'
// importances there, so queries from several threads never share a list or
// write into the lights.
#include "world/World.h"

#include "world/SceneObjects.h"
#include "world/WorldEntityKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The colour query blends at most this many lights, the most important ones.
constexpr uint32_t kColourLights = 8;
} // namespace

// The result points into the numbered scratch list and holds until the next query on that list, so
// threads running at the same time need different numbers. An out-of-range number gives null.
CWorld::SSceneQuery* CWorld::GatherSortedLights(uint32_t list, const AABB& box, int32_t menuDrawLevel)
{
    if (list >= kQueryListCount)
        return nullptr;
    SSceneQuery& query = m_queries[list];
    query.handles.Clear();
    query.lights.Clear();
    if (menuDrawLevel == kMenuCoversWorld)
        m_visibilityScene->GetFixedLights(query.handles);
    else
        m_visibilityScene->GatherLights(box, query.handles);
    for (uint16_t handle : query.handles)
    {
        IWorldLight* light = m_visibilityScene->GetLight(handle);
        if (light == nullptr || !light->ReachesBox(box))
            continue;
        float importance = light->GetImportance();
        // NaN compares false with everything, which would break the strict ordering std::sort
        // requires. Minus infinity puts such a light last instead.
        if (std::isnan(importance))
            importance = -std::numeric_limits<float>::infinity();
        query.lights.PushBack(SLightCandidate{light, importance, handle});
    }
    // A strict order: more important first, equal importances by handle.
    std::sort(query.lights.begin(), query.lights.end(), [](const SLightCandidate& a, const SLightCandidate& b) {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        // std::sort does not keep the order of equals, so the handle makes the result repeatable.
        return a.handle < b.handle;
    });
    return &query;
}

uint32_t CWorld::GetLightsForBounds(uint32_t list, uint32_t& flags, uint8_t block[kLightBlockBytes], const AABB& box,
                                    int32_t menuDrawLevel)
{
    // Cleared first, so unused slots are zero and the block is defined even when the query fails.
    std::memset(block, 0, kLightBlockBytes);
    flags = m_services.frame->GetLightQueryFlag() ? 1u : 0u;
    const SSceneQuery* query = GatherSortedLights(list, box, menuDrawLevel);
    if (query == nullptr)
        return 0;
    const uint32_t count = query->lights.Count();
    const uint32_t written = std::min(count, kLightSlots);
    for (uint32_t i = 0; i < written; ++i)
        query->lights[i].light->FillLightBlock(block, i);
    // Bit 0 carries the frame's flag and bit 1 says that at least one light was written: with the
    // frame's flag set and two lights, flags is 3.
    if (written > 0)
        flags |= 2u;
    // This is the number of lights found, which may exceed the kLightSlots written to the block;
    // it must not be used as the number of filled slots.
    return count;
}

void CWorld::GetLightColorsForBounds(uint32_t list, const AABB& box, int32_t menuDrawLevel, Vec4& sum, Vec4& product)
{
    // Zero and one are the neutral values for adding and multiplying, so callers can apply both
    // results unchanged when no light reaches the box.
    sum = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    product = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    const SSceneQuery* query = GatherSortedLights(list, box, menuDrawLevel);
    if (query == nullptr)
        return;
    const uint32_t count = std::min(query->lights.Count(), kColourLights);
    for (uint32_t i = 0; i < count; ++i)
    {
        Vec4 colour(0.0f, 0.0f, 0.0f, 0.0f);
        // The light's answer chooses the blend: true multiplies, false adds. Two adding lights
        // with x of 0.2 and 0.3 give sum.x 0.5, while one multiplying light with x of 0.5 gives
        // product.x 0.5.
        if (query->lights[i].light->GetColorAtBox(box, colour))
            product = Vec4(product.x * colour.x, product.y * colour.y, product.z * colour.z, product.w * colour.w);
        else
            sum = Vec4(sum.x + colour.x, sum.y + colour.y, sum.z + colour.z, sum.w + colour.w);
    }
}

void CWorld::AddEnvMap(IWorldEnvMap* envMap) { m_envMaps.PushBack(envMap); }

void CWorld::RemoveEnvMap(IWorldEnvMap* envMap)
{
    const int32_t at = FindEnvMap(envMap);
    if (at < 0)
        return;
    // The last map fills the gap, so the order changes and indices from an earlier FindEnvMap may
    // no longer fit. If a map was added twice, one call removes one of its entries.
    m_envMaps[uint32_t(at)] = m_envMaps.Back();
    m_envMaps.PopBack();
}

int32_t CWorld::FindEnvMap(IWorldEnvMap* envMap) const
{
    for (uint32_t i = 0; i < m_envMaps.Count(); ++i)
        if (m_envMaps[i] == envMap)
            return int32_t(i);
    return -1;
}

CTextureRes* CWorld::GetEnvMapForBounds(uint32_t list, const AABB& box, int32_t menuDrawLevel)
{
    IWorldEnvMap* best = nullptr;
    if (list < kQueryListCount)
    {
        // Shares the handle list with the light queries, so the same rule applies: one list number
        // per thread at a time.
        TDynArray<uint16_t>& handles = m_queries[list].handles;
        handles.Clear();
        if (menuDrawLevel == kMenuCoversWorld)
            m_visibilityScene->GetFixedEnvMaps(handles);
        else
            m_visibilityScene->GatherEnvMaps(box, handles);
        int32_t bestPriority = std::numeric_limits<int32_t>::min();
        for (uint16_t handle : handles)
        {
            IWorldEnvMap* map = m_visibilityScene->GetEnvMap(handle);
            if (map == nullptr || !map->ContainsBox(box))
                continue;
            // Strictly greater: of equal priorities the first met wins.
            const int32_t priority = map->GetPriority(box);
            // Since the search starts at the lowest int32_t, a map with exactly that priority is
            // never chosen.
            if (priority > bestPriority)
            {
                best = map;
                bestPriority = priority;
            }
        }
    }
    // The default texture also serves an out-of-range list number and a box that no map contains.
    return best != nullptr ? best->GetCubeTexture() : m_services.sceneRenderer->GetDefaultEnvTexture();
}

void CWorld::ResendSkinnedMeshBones()
{
    // Starts at 1 because id 0 marks an entity removed from the world.
    for (uint32_t id = 1; id < m_entities.Count(); ++id)
    {
        CEntity* entity = m_entities[id];
        // The type flags must equal these two bits exactly; an entity with any further type bit is
        // passed over.
        if (entity != nullptr && entity->GetTypeFlags() == (TYPE_SKINNEDMESH | TYPE_MESH) && entity->IsAttached())
            m_services.entityKinds->ResendBones(*entity);
    }
}
