/*
 * Ties the scene's entity kinds to a renderer's shader programs and counts a level's placed
 * entities for a report. Report first calls CountLevelEntities with the level script's id list,
 * which refills the member counters and the light and effect helpers, and then walks the world's
 * registry itself for the static meshes. The printed lines therefore mix two sources: the script's
 * list and the whole registry.
 */
#include "program/SceneEntitiesWiring.h"

#include "entities/EntityOccluder.h"
#include "entities/EntityStaticMesh.h"
#include "program/LevelScriptRecords.h"
#include "program/ProgramReport.h"
#include "render/Renderer.h"
#include "script/ScriptObject.h"
#include "world/World.h"

namespace
{
// The untyped pointer must be the CRenderer* the constructor passed on beside this function, as
// the cast back is unchecked.
const SShaderProgram* FindProgram(void* renderer, uint16_t handle)
{
    return static_cast<CRenderer*>(renderer)->FindShader(handle);
}
} // namespace

// Without a renderer the callback is null as well, so FindProgram never gets a null pointer to
// call through. m_queries is declared before m_kinds, which keeps its address, and m_lights comes
// later because it takes its context from m_kinds.
CSceneEntitiesWiring::CSceneEntitiesWiring(CRenderer* renderer)
    : m_renderer(renderer), m_queries(renderer != nullptr ? &FindProgram : nullptr, renderer), m_kinds(&m_queries)
{
}

uint32_t CSceneEntitiesWiring::CountLevelEntities(CWorld& world, const CScriptObject& ids)
{
    // All tallies start again from zero, so a repeated call replaces the earlier figures instead
    // of adding to them.
    m_props = m_fogVolumes = m_rainBoxes = m_occluders = m_occluderPolygons = 0;
    m_lights.Clear();
    m_effects.Clear();
    uint32_t kept = 0;
    // IsArray is tested before GetSize, so a record that is missing or of another kind ends the
    // loop at once and the answer is 0.
    for (int64_t i = 0; ids.IsArray() && i < ids.GetSize(); ++i)
    {
        const CScriptObject id = ids.GetValue(CScriptKey(i));
        CEntity* entity = id.GetKind() == CScriptObject::KIND_INTEGER ? world.GetEntity(id.ToInteger()) : nullptr;
        if (entity == nullptr)
            continue;
        ++kept;
        const uint32_t flags = entity->GetTypeFlags();
        // Both bits are needed to count as a prop. The chain stops at its first match, so an
        // entity adds to one of these tallies at most, while kept also includes those that match
        // none: a prop, a light and an id without an entity give m_props 1 and the answer 2.
        if ((flags & (TYPE_MESH | TYPE_STATICMESH)) == (TYPE_MESH | TYPE_STATICMESH))
            ++m_props;
        else if ((flags & TYPE_FOG_VOLUME) != 0)
            ++m_fogVolumes;
        else if ((flags & TYPE_RAIN_BOX) != 0)
            ++m_rainBoxes;
        else if ((flags & TYPE_OCCLUDER) != 0)
        {
            ++m_occluders;
            m_occluderPolygons += static_cast<CEntityOccluder*>(entity)->GetRegisteredCount();
        }
        m_lights.CountLevelEntity(*entity);
        m_effects.CountLevelEntity(*entity);
    }
    return kept;
}

void CSceneEntitiesWiring::Report(CReportWriter& out, CWorld* world)
{
    // With no world the count is skipped, and the lines below show the figures of the last count,
    // or zeros if there was none.
    if (world != nullptr)
        CountLevelEntities(*world, GetLevelScriptRecord("q_LevelParts").GetValue("Entities"));
    uint32_t meshes = 0, parts = 0, areas = 0;
    if (world != nullptr)
        for (uint32_t id = 0; id < world->GetRegistrySize(); ++id)
        {
            // The cast gives null for an empty slot as well as for another entity class, so one
            // test passes over both.
            auto* mesh = dynamic_cast<CEntityStaticMesh*>(world->GetEntity(id));
            if (mesh == nullptr || !mesh->IsAttached())
                continue;
            ++meshes;
            parts += mesh->GetRenderItemCount();
            if (mesh->GetFlags() & IWorldStaticMesh::FLAG_AREA_GEOMETRY)
                ++areas;
        }
    // Areas are a subset of the meshes, but props come from the script's list, so the two need not
    // add up to the mesh count.
    out.Line("static meshes %u (areas %u, props %u), parts %u, chunks drawn %llu", meshes, areas, m_props, parts,
             static_cast<unsigned long long>(const_cast<CSceneEntityKinds&>(m_kinds).GetContext().GetDrawCount()));
    out.Line("fog volumes %u (listed %u), occluders %u with %u polygons", m_fogVolumes,
             world != nullptr ? world->GetFogVolumes().Count() : 0u, m_occluders, m_occluderPolygons);
    out.Line("rain boxes %u", m_rainBoxes);
    m_lights.Report(out, world, m_queries.GetLitBlockCount());
    m_effects.Report(out, world);
}
