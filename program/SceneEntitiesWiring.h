#pragma once
// The scene entities in the program: the entity kinds the world, the
// physics and the material-parameter updaters reach (static meshes for the
// areas, props and physics pieces, proxies, the outline set), their drawing
// queries answered by the renderer (shader programs) and the world (lights,
// environment maps), and the report of the placed entities of the level,
// which its entity script (data/scripts/gameplay/levels/LevelEntities.nut)
// makes through the kinds' natives and the level's scripts keep and remove
// with the level (q_LevelParts.Entities): the report counts those by kind.
//
// Made before the world (the world's entities point at its context) and
// destroyed after it. Main thread.

#include "entities/SceneEntityKinds.h"
#include "program/EffectEntitiesWiring.h"
#include "program/EntityLightsWiring.h"

#include <atomic>
#include <functional>

class CRenderer;
class CScriptObject;
class CWorld;
class CReportWriter;

class CSceneEntitiesWiring
{
public:
    // renderer: not owned, must outlive this object (its shader programs);
    // null: the meshes draw without per-object constants.
    explicit CSceneEntitiesWiring(CRenderer* renderer);
    CSceneEntitiesWiring(const CSceneEntitiesWiring&) = delete;
    CSceneEntitiesWiring& operator=(const CSceneEntitiesWiring&) = delete;

    CSceneEntityKinds& GetKinds() { return m_kinds; }
    // Where the material-parameter updaters' ids are looked up.
    void SetWorldSource(std::function<CWorld*()> world)
    {
        m_effects.SetWorldSource(world);
        m_kinds.SetWorldSource(std::move(world));
    }
    // The lightning and flare entities' shared context and buffers.
    CEffectEntitiesWiring& GetEffects() { return m_effects; }

    // Counts the level's placed entities by kind: those of the world
    // indices the array lists (the level scripts' record; anything else
    // counts none, ids of no entity are passed over). Answers how many
    // exist.
    uint32_t CountLevelEntities(CWorld& world, const CScriptObject& ids);

    // Static meshes, parts registered, chunks drawn (records in the last
    // frames), fog volumes, occluders and their polygons, rain boxes (the
    // level's placed entities the scripts list, counted now); then the
    // lights' and effects' lines (the lights' end with the rain-box records
    // the frames took).
    void Report(CReportWriter& out, CWorld* world);

private:
    CRenderer* m_renderer;
    CWorldDrawQueries m_queries;
    CSceneEntityKinds m_kinds;
    // The level's lights and environment maps and their frame side.
    CEntityLightsWiring m_lights{m_kinds.GetContext(), m_renderer};
    // The level's lightnings and flares and their shared context.
    CEffectEntitiesWiring m_effects{m_renderer};
    uint32_t m_props = 0;
    uint32_t m_fogVolumes = 0;
    uint32_t m_rainBoxes = 0;
    uint32_t m_occluders = 0;
    uint32_t m_occluderPolygons = 0;
};
