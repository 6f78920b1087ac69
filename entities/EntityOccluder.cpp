/*
 * Collects convex polygons by index and registers them with the visibility scene, keeping the
 * handles so that exactly those registrations can be released. Adding vertices or emptying a
 * polygon makes no call to the scene; Rebuild does, and Clear and detaching both go through
 * Unregister.
 */
#include "entities/EntityOccluder.h"

#include "scene/visibility/VisibilityScene.h"
#include "script/ScriptSystem.h"
#include "world/World.h"

namespace
{
// The handle the scene answers for a polygon it does not take; it is never stored in m_handles.
constexpr uint16_t kRefused = 0xFFFF;
} // namespace

CVisibilityScene* CEntityOccluder::GetScene()
{
    return dynamic_cast<CVisibilityScene*>(&GetWorld().GetVisibilityScene());
}

int32_t CEntityOccluder::AddConvex()
{
    m_polygons.PushBack(COccluderPolygon());
    return int32_t(m_polygons.Count() - 1);
}

int32_t CEntityOccluder::AddVertex(int32_t polygon, const Vec3& point)
{
    if (polygon < 0 || uint32_t(polygon) >= m_polygons.Count())
    {
        PrintScriptCallStack();
        return -1;
    }
    COccluderPolygon& target = m_polygons[uint32_t(polygon)];
    target.AddVertex(point, false);
    return int32_t(target.GetCount()) - 1;
}

bool CEntityOccluder::ClearConvex(int32_t polygon)
{
    if (polygon < 0 || uint32_t(polygon) >= m_polygons.Count())
    {
        PrintScriptCallStack();
        return false;
    }
    m_polygons[uint32_t(polygon)].Clear();
    return true;
}

uint32_t CEntityOccluder::Rebuild(const String& name)
{
    m_name = name;
    CVisibilityScene* scene = GetScene();
    if (scene == nullptr)
        return 0;
    uint32_t taken = 0;
    for (const COccluderPolygon& polygon : m_polygons)
    {
        const uint16_t handle = scene->AddOccluderPolygon(polygon, name);
        if (handle == kRefused)
            continue;
        // Handles are appended to those of earlier calls: two Rebuilds of 3 accepted polygons
        // leave 6 handles, and Unregister releases all 6.
        m_handles.PushBack(handle);
        ++taken;
    }
    scene->RebuildOccluders();
    return taken;
}

void CEntityOccluder::Unregister()
{
    CVisibilityScene* scene = GetScene();
    if (scene != nullptr && !m_handles.Empty())
    {
        for (uint16_t handle : m_handles)
            scene->ReleaseOccluderPolygon(handle);
        // One rebuild after the whole batch of releases; with no handles held the scene is left
        // alone.
        scene->RebuildOccluders();
    }
    m_handles.Clear();
}

void CEntityOccluder::Clear()
{
    Unregister();
    m_polygons.Clear();
}

bool CEntityOccluder::SetActive(bool active)
{
    CVisibilityScene* scene = GetScene();
    return scene != nullptr && scene->ActivateOccluder(m_name, active);
}

void CEntityOccluder::DetachFromWorld(CWorld& world)
{
    Unregister();
    CEntity::DetachFromWorld(world);
}
