// QAreaLoader: the level's areas, map states, map cache and navigation,
// in the order each call fixes (navigation before the grid it sizes, the
// grid cleared before the navigation goes, the navigation manager's
// bracket around the flyer-zone graph's).
#include "core/DynArray.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "world/AnimationEvents.h"
#include "world/MapObjectGrid.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// The array's elements as text; nothing for another value.
TDynArray<String> Names(const CScriptObject& names)
{
    TDynArray<String> list;
    if (names.IsArray())
        for (int64_t i = 0; i < names.GetSize(); ++i)
            list.PushBack(names.GetValue(CScriptKey(i)).ToStringConverted());
    return list;
}

// Sizes the map-object grid to the navigation data loaded last.
void SetUpGrid()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CMapObjectGrid* grid = state ? state->GetGrid() : nullptr;
    if (!grid)
        return;
    AABB bounds{Vec3(), Vec3()};
    state->GetNavigation().GetBounds(bounds);
    grid->SetUp(bounds);
}
}

uint32_t AreaLoadAreaGeometry(const char* name)
{
    CWorld* world = CurrentWorld();
    const uint32_t id = world ? world->LoadAreaGeometry(Text(name)) : 0;
    return id != 0 ? id : 0xFFFFFFFFu;
}

void AreaLoadAreaGeometryDelayed(CScriptObject areas, CScriptObject layers, const char* state, const char* sectors,
                                 const char* foliage)
{
    if (CWorld* world = CurrentWorld())
        world->LoadAreaGeometryDelayed(areas, layers, Text(state), Text(sectors), Text(foliage));
}

int32_t AreaChangeMapStateRequest(const char* name, bool flag, int32_t value)
{
    CWorld* world = CurrentWorld();
    return world ? world->ChangeMapStateRequest(Text(name), flag, value) : 0;
}

CScriptObject AreaGetCurrentMapStateName()
{
    CWorld* world = CurrentWorld();
    return CScriptObject::CreateString(world ? world->GetCurrentMapStateName().GetText() : "");
}

int32_t AreaCacheMap(CScriptObject names)
{
    CWorld* world = CurrentWorld();
    return world && world->CacheMap(Names(names)) ? 1 : 0;
}

int32_t AreaUncacheMap(CScriptObject names)
{
    CWorld* world = CurrentWorld();
    return world ? world->UncacheMap(Names(names)) : 2;
}

void AreaCleanMapCache()
{
    if (CWorld* world = CurrentWorld())
        world->CleanMapCache();
}

void AreaNothing() {}

void AreaLoadNavigation(const char* name)
{
    CurrentNavigation().LoadNavigation(Text(name));
    SetUpGrid();
}

void AreaUnloadAreaGeometry()
{
    if (CWorld* world = CurrentWorld())
        world->UnloadAreaGeometry();
}

void AreaUnloadNavigation()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (CMapObjectGrid* grid = state ? state->GetGrid() : nullptr)
        grid->Clear();
    CurrentNavigation().UnloadNavigation();
}

void AreaBeginAreaLoad() { CurrentNavigation().BeginAreaLoad(); }

void AreaFinalizeMapLoad()
{
    CurrentNavigation().FinalizeMapLoad();
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        state->GetFlyerZones().FinalizeMapLoad();
}

void AreaBeginShutdown()
{
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
    {
        // The agents the scripts made go with their level, before the
        // flyer zones and the navigation they use; their wrappers are null
        // from here. Agents made elsewhere stay their makers'.
        state->GetScriptAgents().ClearLevel();
        state->GetFlyerZones().BeginShutdown();
    }
    CurrentNavigation().BeginShutdown();
}

void AreaCreateEmptyNavigationData()
{
    CurrentNavigation().CreateEmptyNavigationData();
    SetUpGrid();
}

void AreaLoadTransformableNavmesh(const char* name) { CurrentNavigation().LoadTransformableNavmesh(Text(name)); }

void AreaSetTransformableNavmesh(float x, float y, float z, float r0, float r1, float r2, float r3)
{
    CurrentNavigation().SetTransformableNavmesh(Vec3(x, y, z), Quaternion(r0, r1, r2, r3));
    CurrentNavigation().UpdateTransformableNavmesh();
}

void AreaDisableTransformableNavmesh() { CurrentNavigation().DisableTransformableNavmesh(); }

void AreaAddAnimationEventsSkipFlag(int32_t bits)
{
    if (CWorld* world = CurrentWorld())
        world->GetAnimationEvents().AddSkipFlags(uint32_t(bits));
}

void AreaRemoveAnimationEventsSkipFlag(int32_t bits)
{
    if (CWorld* world = CurrentWorld())
        world->GetAnimationEvents().RemoveSkipFlags(uint32_t(bits));
}

void AreaProcessEvents()
{
    if (CWorld* world = CurrentWorld())
        world->GetAnimationEvents().ProcessEvents(*world);
}
}
