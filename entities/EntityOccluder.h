#pragma once
// CEntityOccluder: convex polygons in world space, built by scripts and
// registered under a name as occluders of the world's visibility scene.
// Registration is explicit (Rebuild registers every polygon again, Clear
// removes them); detaching removes what is registered, so a deleted
// occluder never keeps culling. Bad polygon indices change nothing,
// answer -1 or false and print the script call stack.
//
// Threads: main thread.

#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "scene/visibility/OccluderPolygon.h"
#include "world/Entity.h"

#include <cstdint>

class CVisibilityScene;

class CEntityOccluder : public CEntity
{
public:
    static constexpr uint32_t kMaxVertices = 16;

    explicit CEntityOccluder(CWorld& world) : CEntity(world, TYPE_OCCLUDER) {}

    // An empty polygon; its index.
    int32_t AddConvex();
    // Appends the point to the polygon; its vertex index (15 once full, the
    // polygon unchanged); -1 for a polygon that does not exist.
    int32_t AddVertex(int32_t polygon, const Vec3& point);
    // Empties the polygon; false for one that does not exist.
    bool ClearConvex(int32_t polygon);
    // Stores the name and registers every polygon under it, then rebuilds
    // the scene's occluders. Answers how many the scene took.
    uint32_t Rebuild(const String& name);
    // Removes every registered polygon and empties the polygons.
    void Clear();
    // Switches every occluder of this name, by any entity.
    bool SetActive(bool active);

    void DetachFromWorld(CWorld& world) override;

    uint32_t GetPolygonCount() const { return m_polygons.Count(); }
    const COccluderPolygon& GetPolygon(uint32_t i) const { return m_polygons[i]; }
    uint32_t GetRegisteredCount() const { return m_handles.Count(); }
    const String& GetName() const { return m_name; }

private:
    // The world's scene when it is the visibility scene; null otherwise.
    CVisibilityScene* GetScene();
    void Unregister();

    String m_name;
    TDynArray<COccluderPolygon, TaggedAllocator<13>> m_polygons;
    TDynArray<uint16_t, TaggedAllocator<13>> m_handles;
};
