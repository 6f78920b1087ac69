// Registration, lookups, occluder slots and maintenance of the scene.
#include "scene/visibility/VisibilityScene.h"

#include "app/JobManager.h"
#include "core/MessageSink.h"

#include <algorithm>

namespace
{
// The three grids: renderables deeper than lights and environment maps.
constexpr float kGridHalfExtent = 1024.0f;
constexpr uint16_t kMergeLimit = 8;
constexpr uint16_t kSplitLimit = 12;
// The three grids share the extent and both limits; only the depth is chosen per grid.
constexpr uint16_t kRenderablesDepth = 12;
constexpr uint16_t kLightsDepth = 8;
constexpr uint16_t kEnvMapsDepth = 8;
// ResolveViewDistance compares with this value exactly, so it must stay equal to
// kEnvMapViewDistance and to what callers pass for "no distance culling".
constexpr float kNeverCulled = -2.0f;
} // namespace

CVisibilityScene::CVisibilityScene(CJobManager& jobs, IVisibilityWorld& world, IVisibilityEvents* events)
    : m_jobs(jobs), m_world(world), m_events(events),
      m_renderables(kGridHalfExtent, kRenderablesDepth, kMergeLimit, kSplitLimit, "renderables"),
      m_lights(kGridHalfExtent, kLightsDepth, kMergeLimit, kSplitLimit, "lights"),
      m_envMaps(kGridHalfExtent, kEnvMapsDepth, kMergeLimit, kSplitLimit, "environment maps"),
      m_cameraVisibility(jobs), m_cascadeVisibility(jobs), m_mirrorVisibility(jobs)
{
    // The occluder jobs keep these pointers for the scene's whole life, which works because the
    // scene can't be copied. Each job has a tree of its own, but all three share m_occluders, so
    // the occluders must not change while group 2 runs.
    m_cameraOccluders.tree = &m_cameraTree;
    m_cameraOccluders.occluders = &m_occluders;
    m_cascadeOccluders.tree = &m_sunTree;
    m_cascadeOccluders.occluders = &m_occluders;
    m_mirrorOccluders.tree = &m_mirrorTree;
    m_mirrorOccluders.occluders = &m_occluders;
}

// The body runs before any member is destroyed, so the jobs have ended while the trees, grids and
// lists they point to still exist.
CVisibilityScene::~CVisibilityScene() { WaitForFrameJobs(); }

void CVisibilityScene::WaitForFrameJobs()
{
    // The groups are waited for in the order the frame starts them, and all three before anything
    // is destroyed: a job object must not go away while a worker may still run it.
    m_jobs.WaitGroupSpinning(EJG_OCCLUDERS);
    m_jobs.WaitGroupSpinning(EJG_VISIBILITY);
    m_jobs.WaitGroupSpinning(EJG_RENDER_LIST);
    m_cameraVisibility.renderables.lists.DestroyJobs();
    m_cameraVisibility.lights.lists.DestroyJobs();
    m_cascadeVisibility.renderables.lists.DestroyJobs();
    m_mirrorVisibility.renderables.lists.DestroyJobs();
    m_renderListJobs.DestroyAll();
}

void CVisibilityScene::SetSectors(const IVisibilitySectors* sectors)
{
    m_renderables.SetSectors(sectors);
    m_lights.SetSectors(sectors);
    m_envMaps.SetSectors(sectors);
}

// For example, -1.0 with a box of 2 x 5 x 3 gives 5.0, while 0.0 and -2.0 come back as they are.
// AddObject and AddLight pass their distance on without calling this, so the caller has to resolve
// it first.
float CVisibilityScene::ResolveViewDistance(float configured, const AABB& box)
{
    // The test for -2.0 is exact: -1.5 or -2.5 takes the box's extent instead.
    if (configured >= 0.0f || configured == kNeverCulled)
        return configured;
    const Vec3 size = box.max - box.min;
    return std::max(size.x, std::max(size.y, size.z));
}

// Handles belong to the grid that gave them out. The same number may name a renderable, a light
// and an environment map at once, so it must go back through the matching Remove and Update
// methods.
uint16_t CVisibilityScene::AddObject(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                                     int32_t level)
{
    return m_renderables.AddObject(owner, userValue, box, viewDistance, level);
}

void CVisibilityScene::RemoveObject(uint16_t handle, int32_t level) { m_renderables.RemoveObject(handle, level); }

void CVisibilityScene::UpdateObject(uint16_t handle, const AABB& box, float viewDistance, int32_t level)
{
    m_renderables.UpdateObject(handle, box, viewDistance, level);
}

uint16_t CVisibilityScene::AddLight(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                                    int32_t level)
{
    return m_lights.AddObject(owner, userValue, box, viewDistance, level);
}

void CVisibilityScene::RemoveLight(uint16_t handle, int32_t level) { m_lights.RemoveObject(handle, level); }

void CVisibilityScene::UpdateLight(uint16_t handle, const AABB& box, float viewDistance, int32_t level)
{
    m_lights.UpdateObject(handle, box, viewDistance, level);
}

uint16_t CVisibilityScene::AddEnvMap(CEntity* owner, uint16_t userValue, const AABB& box, int32_t level)
{
    return m_envMaps.AddObject(owner, userValue, box, kEnvMapViewDistance, level);
}

void CVisibilityScene::RemoveEnvMap(uint16_t handle, int32_t level) { m_envMaps.RemoveObject(handle, level); }

void CVisibilityScene::UpdateEnvMap(uint16_t handle, const AABB& box, int32_t level)
{
    // The same constant as in AddEnvMap, so moving an environment map never makes it subject to
    // distance culling.
    m_envMaps.UpdateObject(handle, box, kEnvMapViewDistance, level);
}

// There is no range check here, so the handle must come from AddObject. GetObjectOwner is the
// lookup that accepts a number beyond the slots.
CEntity* CVisibilityScene::GetRenderable(uint16_t handle, uint16_t& userValue) const
{
    const SVisibilityObject& object = m_renderables.GetObject(handle);
    userValue = object.userValue;
    return object.owner;
}

bool CVisibilityScene::WasVisible(uint16_t handle)
{
    // The set gets its size in FinishVisibility, so a handle whose slot was added after that lies
    // beyond it and answers false until the next frame is finished.
    return handle < m_visibleRenderables.GetBitCount() && m_visibleRenderables.Test(handle);
}

TVisHandleList& CVisibilityScene::BeginQuery(uint32_t slot)
{
    // Slot 9, for example, becomes min(9, 7) = 7. Callers that use 7 or more share one list, and
    // each BeginQuery empties what the previous one found.
    TVisHandleList& list = m_queries[std::min(slot, kQuerySlots - 1)];
    list.Clear();
    return list;
}

// Only stores the polygon and its name; it begins to cull once RebuildOccluders has compiled the
// slots. The checks come first, so a refused polygon uses up no slot.
uint16_t CVisibilityScene::AddOccluderPolygon(const COccluderPolygon& polygon, const String& name)
{
    const char* reason = nullptr;
    if (polygon.GetCount() < 3)
        reason = "fewer than 3 vertices";
    else if (!polygon.IsFinite())
        reason = "a coordinate is not finite";
    if (reason != nullptr)
    {
        ReportMessage("Occluder \"%s\": a polygon is refused: %s", name.GetText(), reason);
        return kVisNone;
    }
    uint16_t slot;
    // The slot released last is reused first: after releasing 2 and then 5, the next polygon gets
    // 5 and the one after it gets 2. Slots in use keep their numbers.
    if (!m_freeOccluderSlots.Empty())
    {
        slot = m_freeOccluderSlots.Back();
        m_freeOccluderSlots.PopBack();
        m_occluderPolygons[slot].Clear();
        m_occluderNames[slot] = String();
    }
    else
    {
        // Reached only when no released slot is waiting. The count is checked before it is
        // narrowed to 16 bits below.
        if (m_occluderPolygons.Count() >= kVisIndexLimit)
        {
            ReportMessage("Occluder \"%s\": all %u occluder slots are taken; the polygon is not added",
                          name.GetText(), kVisIndexLimit);
            return kVisNone;
        }
        slot = uint16_t(m_occluderPolygons.Count());
        // Polygons and names grow together, because one slot number indexes both arrays.
        m_occluderPolygons.PushBack(COccluderPolygon());
        m_occluderNames.PushBack(String());
    }
    m_occluderPolygons[slot] = polygon;
    m_occluderNames[slot] = name;
    return slot;
}

void CVisibilityScene::ReleaseOccluderPolygon(uint16_t slot)
{
    if (slot >= m_occluderPolygons.Count())
        return;
    // A slot listed twice would be handed to two polygons, and the second would overwrite the
    // first. The search therefore makes a repeated release harmless.
    for (uint16_t free : m_freeOccluderSlots)
        if (free == slot)
            return;
    // A released polygon stops culling at the next rebuild.
    m_occluderPolygons[slot].Clear();
    // The name stays in the slot until AddOccluderPolygon reuses it.
    m_freeOccluderSlots.PushBack(slot);
}

void CVisibilityScene::RebuildOccluders()
{
    // Compiles from scratch rather than patching. With slots 0, 1 and 2 and slot 1 released,
    // polygons 0 and 2 go in and keep their slot numbers.
    m_occluders.Clear();
    for (uint32_t slot = 0; slot < m_occluderPolygons.Count(); ++slot)
        if (m_occluderPolygons[slot].GetCount() != 0)
            m_occluders.AddPolygon(m_occluderPolygons[slot], m_occluderNames[slot]);
    m_occluders.Build();
}

void CVisibilityScene::ClearOccluders()
{
    m_occluderPolygons.Clear();
    m_occluderNames.Clear();
    // The free list has to go with the arrays, or the next add would index a slot that no longer
    // exists. Slot numbers given out earlier are void from here on, and numbering restarts at 0.
    m_freeOccluderSlots.Clear();
    m_occluders.Clear();
}

// Works on the compiled faces, so a polygon added since the last RebuildOccluders is not matched
// yet.
bool CVisibilityScene::ActivateOccluder(const String& name, bool active) { return m_occluders.SetActive(name, active); }

void CVisibilityScene::FlushPendingUpdates()
{
    m_renderables.FlushPendingUpdates();
    m_lights.FlushPendingUpdates();
    m_envMaps.FlushPendingUpdates();
}

void CVisibilityScene::CollapseGrids()
{
    m_renderables.Collapse();
    m_lights.Collapse();
    m_envMaps.Collapse();
}

void CVisibilityScene::RefreshSectors()
{
    m_renderables.RefreshSectors();
    m_lights.RefreshSectors();
    m_envMaps.RefreshSectors();
}

void CVisibilityScene::ClearAreaData()
{
    ClearOccluders();
    RefreshSectors();
}

// Appends to the caller's array without emptying it, so several boxes can be gathered into one
// array, with a light touching two boxes possibly listed twice. The local list keeps the call off
// the shared query slots.
void CVisibilityScene::GatherLights(const AABB& box, TDynArray<uint16_t>& handles)
{
    TVisHandleList found;
    m_lights.QueryBox(box, found);
    for (uint16_t h : found)
        handles.PushBack(h);
}

void CVisibilityScene::GatherEnvMaps(const AABB& box, TDynArray<uint16_t>& handles)
{
    TVisHandleList found;
    m_envMaps.QueryBox(box, found);
    for (uint16_t h : found)
        handles.PushBack(h);
}

void CVisibilityScene::GatherObjects(const AABB& box, TDynArray<uint16_t>& handles)
{
    TVisHandleList found;
    m_renderables.QueryBox(box, found);
    for (uint16_t h : found)
        handles.PushBack(h);
}

// For a number beyond the slots the answer is null, the user value is 0 and the box is left
// unwritten, so the caller must test the owner before using the box.
CEntity* CVisibilityScene::GetObjectOwner(uint16_t handle, uint16_t& userValue, AABB& box)
{
    userValue = 0;
    if (handle >= m_renderables.GetObjectSlotCount())
        return nullptr;
    const SVisibilityObject& object = m_renderables.GetObject(handle);
    userValue = object.userValue;
    box = object.GetBox();
    return object.owner;
}

void CVisibilityScene::GetFixedLights(TDynArray<uint16_t>& handles)
{
    // Takes the grid's menu list as it stands, with no box test, and appends to the array like the
    // gather methods.
    for (uint16_t h : m_lights.GetMenuList())
        handles.PushBack(h);
}

void CVisibilityScene::GetFixedEnvMaps(TDynArray<uint16_t>& handles)
{
    for (uint16_t h : m_envMaps.GetMenuList())
        handles.PushBack(h);
}

IWorldLight* CVisibilityScene::GetLight(uint16_t handle)
{
    // The range test must come first, since it guards the GetObject call after it. A null owner
    // marks a free slot, which has no entity to ask for a light.
    if (handle >= m_lights.GetObjectSlotCount() || m_lights.GetObject(handle).owner == nullptr)
        return nullptr;
    return m_world.GetLightFace(*m_lights.GetObject(handle).owner);
}

IWorldEnvMap* CVisibilityScene::GetEnvMap(uint16_t handle)
{
    if (handle >= m_envMaps.GetObjectSlotCount() || m_envMaps.GetObject(handle).owner == nullptr)
        return nullptr;
    return m_world.GetEnvMapFace(*m_envMaps.GetObject(handle).owner);
}
