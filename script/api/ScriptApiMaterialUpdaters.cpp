/*
 * Forwards the scripts' material updater calls to the registry held by the current world's
 * services. A creation function checks its input, passes on the mesh's id and returns the
 * registry's index, which the drop, chunk and parameter functions then take as their first
 * argument. No state is kept here: each call goes from the script state to its world to the
 * registry again, and a missing link ends it with the neutral answer.
 */
#include "script/api/ScriptApiMaterialUpdaters.h"

#include <cmath>

#include "core/String.h"
#include "resources/MaterialParamUpdater.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "world/Entity.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
CMaterialParamUpdaters* Updaters()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    return world != nullptr ? world->GetServices().materialUpdaters : nullptr;
}

// The registry when an updater may be made for mesh.
CMaterialParamUpdaters* UpdatersFor(const CEntity* mesh)
{
    return mesh != nullptr ? Updaters() : nullptr;
}
}

uint32_t MaterialUpdaterCreateSimple(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks)
{
    CMaterialParamUpdaters* updaters = UpdatersFor(mesh);
    // A registry from UpdatersFor implies a mesh, so GetId is reached only with one. The -1 leaves
    // through an unsigned return type, so C++ callers see 0xFFFFFFFF.
    return updaters != nullptr ? updaters->CreateSimple(uint32_t(mesh->GetId()), kind, scaleByMaterial, allChunks) : -1;
}

uint32_t MaterialUpdaterCreateLinear(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks, float start)
{
    // Infinities are refused as well as NaN, and before the mesh or the registry is looked at.
    CMaterialParamUpdaters* updaters = std::isfinite(start) ? UpdatersFor(mesh) : nullptr;
    return updaters != nullptr
               ? updaters->CreateLinear(uint32_t(mesh->GetId()), kind, scaleByMaterial, allChunks, start)
               : -1;
}

uint32_t MaterialUpdaterCreateSinus(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks, Vec3& vector)
{
    // One bad component is enough to refuse the whole vector.
    const bool finite = std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
    CMaterialParamUpdaters* updaters = finite ? UpdatersFor(mesh) : nullptr;
    return updaters != nullptr
               ? updaters->CreateSinus(uint32_t(mesh->GetId()), kind, scaleByMaterial, allChunks, vector)
               : -1;
}

uint32_t MaterialUpdaterCreateColorMap(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks, float start,
                                      const char* curve)
{
    // Only start is checked here; the curve text goes to the registry as it is.
    CMaterialParamUpdaters* updaters = std::isfinite(start) ? UpdatersFor(mesh) : nullptr;
    return updaters != nullptr ? updaters->CreateColorMap(uint32_t(mesh->GetId()), kind, scaleByMaterial, allChunks,
                                                          start, Text(curve))
                               : -1;
}

void MaterialUpdaterDrop(int32_t index)
{
    // The index is not checked here but passed on signed, so the 0xFFFFFFFF of a failed creation
    // arrives as -1.
    if (CMaterialParamUpdaters* updaters = Updaters())
        updaters->Drop(index);
}

void MaterialUpdaterAddChunk(int32_t index, int32_t chunk)
{
    if (CMaterialParamUpdaters* updaters = Updaters())
        updaters->AddChunk(index, chunk);
}

bool MaterialUpdaterSetParamFloat(int32_t index, const char* name, float value)
{
    CMaterialParamUpdaters* updaters = Updaters();
    return updaters != nullptr && updaters->SetParamFloat(index, Text(name), value);
}
}
