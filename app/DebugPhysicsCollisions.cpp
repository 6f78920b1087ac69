/*
 * Records collisions between physics systems and shows them through the services interface.
 * AddCollision and AddCollisionInfo only store; Draw ages, draws and pins from the stored
 * collisions and tints entities it has not met before. The two Restore methods write saved looks
 * and settings back, so they have to run before Clear, which empties the maps they read.
 */
#include "app/DebugPhysicsCollisions.h"

#include "console/definitions/DebugVars.h"

#include <algorithm>
#include <cstdio>

CDebugPhysicsCollisions::CDebugPhysicsCollisions(IDebugCollisionServices& services) : m_services(services) {}

void CDebugPhysicsCollisions::AddCollision(int32_t a, int32_t b, const float point[3])
{
    // Ordering the ids makes the pairs (7, 3) and (3, 7) share the key (3, 7), so a repeated
    // contact overwrites its entry.
    CCollision& entry = m_collisions[{std::min(a, b), std::max(a, b)}];
    entry.frame = m_services.GetFrameNumber();
    entry.point[0] = point[0];
    entry.point[1] = point[1];
    entry.point[2] = point[2];
}

void CDebugPhysicsCollisions::Draw()
{
    const bool pin = d_physics_collisions_pin.GetInt() != 0;
    if (!pin && !m_pinned.empty())
    {
        // Hands back the earlier state, so a system that was pinned before the display touched it
        // stays pinned.
        for (const auto& [system, previous] : m_pinned)
            m_services.PinPhysicsSystem(system, previous);
        m_pinned.clear();
    }

    std::vector<int32_t> entities;
    m_services.GetEntityIndices(entities);
    for (int32_t entity : entities)
    {
        // Marked as seen before the look is checked, so an entity without a look now is not tried
        // again until Clear.
        if (!m_seen.emplace(entity, entity).second)
            continue;
        SEntityLook look;
        if (!m_services.GetEntityLook(entity, look))
            continue;
        // Has to precede the tint, or RestoreLooks would write the tint back.
        m_savedLooks[entity].look = look;
        m_services.SetEntityLook(entity, TINT);
    }

    const uint32_t frame = m_services.GetFrameNumber();
    const int64_t window = d_physics_collisions_freq.GetInt();
    int32_t count = 0;
    for (auto it = m_collisions.begin(); it != m_collisions.end();)
    {
        // With a window of 10, a collision of frame 100 is drawn up to frame 110 and erased at
        // 111. The signed 64-bit difference cannot wrap.
        if (int64_t(frame) - int64_t(it->second.frame) > window)
        {
            it = m_collisions.erase(it);
            continue;
        }
        m_services.DrawSphere(it->second.point, SPHERE_RADIUS, SPHERE_COLOUR, SPHERE_STEPS);
        ++count;
        if (pin)
        {
            for (int32_t system : {it->first.first, it->first.second})
            {
                // Pinning again would record the display's own pin as the earlier state.
                if (m_pinned.count(system) != 0)
                    continue;
                m_pinned[system] = m_services.PinPhysicsSystem(system, true);
            }
        }
        ++it;
    }

    char text[64];
    std::snprintf(text, sizeof(text), "Perm collisions: %i", count);
    m_services.DrawText(text, 600.0f, 200.0f, 0xFFFFFFFF, "generic", 1.0f);
}

void CDebugPhysicsCollisions::RestoreLooks()
{
    for (const auto& [entity, info] : m_savedLooks)
    {
        SEntityLook current;
        if (m_services.GetEntityLook(entity, current))
            m_services.RestoreEntityLook(entity, info.look);
    }
}

void CDebugPhysicsCollisions::AddCollisionInfo(int32_t entity, const SCollisionReportInfo& info)
{
    m_collisionInfos[entity] = info;
}

void CDebugPhysicsCollisions::RestoreCollisionInfo()
{
    for (const auto& [entity, info] : m_collisionInfos)
        m_services.ApplyCollisionInfo(entity, info);
}

void CDebugPhysicsCollisions::Clear()
{
    m_collisions.clear();
    m_savedLooks.clear();
    m_pinned.clear();
    m_seen.clear();
    m_collisionInfos.clear();
}
