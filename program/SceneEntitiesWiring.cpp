#include "program/SceneEntitiesWiring.h"

#include "core/MessageSink.h"
#include "entities/EntityFogVolume.h"
#include "entities/EntityOccluder.h"
#include "entities/EntityStaticMesh.h"
#include "program/LevelParticleEmitters.h"
#include "program/LevelValues.h"
#include "program/ProgramReport.h"
#include "render/Renderer.h"
#include "script/ScriptObject.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace
{
const SShaderProgram* FindProgram(void* renderer, uint16_t handle)
{
    return static_cast<CRenderer*>(renderer)->FindShader(handle);
}
} // namespace

CSceneEntitiesWiring::CSceneEntitiesWiring(CRenderer* renderer)
    : m_renderer(renderer), m_queries(renderer != nullptr ? &FindProgram : nullptr, renderer), m_kinds(&m_queries)
{
}

void CSceneEntitiesWiring::ClearLevelEntities(CWorld& world)
{
    for (uint32_t id : m_placed)
    {
        CEntity* entity = world.GetEntity(id);
        if (entity == nullptr)
            continue;
        if (entity->IsAttached())
            entity->DetachFromWorld(world);
        world.RemoveEntity(*entity);
    }
    m_placed.Clear();
    m_props = m_fogVolumes = m_occluders = m_occluderPolygons = 0;
    m_lights.Clear();
    m_effects.Clear();
}

uint32_t CSceneEntitiesWiring::MakeLevelEntities(CWorld& world, const CScriptObject& level)
{
    MakeProps(world, level.GetValue("Props"));
    MakeFogVolumes(world, level.GetValue("FogVolumes"));
    MakeOccluders(world, level.GetValue("Occluders"));
    MakeLevelParticleEmitters(world, level.GetValue("ParticleEmitters"), m_kinds.GetEmitterEvents(), m_placed);
    PlaceCamera(world, level.GetValue("StartCamera"));
    m_lights.MakeLevelEntities(world, level, m_placed);
    m_effects.MakeLevelEntities(world, level, m_placed);
    return m_placed.Count();
}

void CSceneEntitiesWiring::MakeProps(CWorld& world, const CScriptObject& props)
{
    if (!props.IsArray())
        return;
    for (int64_t i = 0; i < props.GetSize(); ++i)
    {
        const CScriptObject prop = props.GetValue(CScriptKey(i));
        const char* mesh = prop.IsTable() ? prop.GetString("Mesh") : nullptr;
        Vec3 position;
        if (mesh == nullptr || !ReadLevelVec3(prop.GetValue("Position"), position))
        {
            ReportMessage("Level prop %lld: it needs Mesh and Position", static_cast<long long>(i));
            continue;
        }
        auto* entity = new CEntityStaticMesh(world, m_kinds.GetContext());
        if (!entity->LoadStaticMesh(String(mesh), String("*"), String(), true))
        {
            ReportMessage("Level prop %lld: its mesh %s does not load", static_cast<long long>(i), mesh);
            world.RemoveEntity(*entity);
            continue;
        }
        entity->AttachToWorld(world);
        entity->SetLocalPosition(position);
        m_placed.PushBack(entity->GetId());
        ++m_props;
    }
}

void CSceneEntitiesWiring::MakeFogVolumes(CWorld& world, const CScriptObject& volumes)
{
    if (!volumes.IsArray())
        return;
    for (int64_t i = 0; i < volumes.GetSize(); ++i)
    {
        const CScriptObject volume = volumes.GetValue(CScriptKey(i));
        Vec3 position, scale, colour;
        if (!volume.IsTable() || !ReadLevelVec3(volume.GetValue("Position"), position) ||
            !ReadLevelVec3(volume.GetValue("Scale"), scale) || !ReadLevelVec3(volume.GetValue("Color"), colour))
        {
            ReportMessage("Level fog volume %lld: it needs Position, Scale and Color", static_cast<long long>(i));
            continue;
        }
        auto* fog = new CEntityFogVolume(world);
        fog->SetScale(scale);
        fog->SetColor(colour);
        if (volume.Exists("Density"))
            fog->SetDensity(volume.GetFloat("Density"));
        fog->AttachToWorld(world);
        fog->SetLocalPosition(position);
        m_placed.PushBack(fog->GetId());
        ++m_fogVolumes;
    }
}

void CSceneEntitiesWiring::MakeOccluders(CWorld& world, const CScriptObject& occluders)
{
    if (!occluders.IsArray())
        return;
    for (int64_t i = 0; i < occluders.GetSize(); ++i)
    {
        const CScriptObject entry = occluders.GetValue(CScriptKey(i));
        const char* name = entry.IsTable() ? entry.GetString("Name") : nullptr;
        const CScriptObject polygons = entry.IsTable() ? entry.GetValue("Polygons") : CScriptObject();
        if (name == nullptr || !polygons.IsArray())
        {
            ReportMessage("Level occluder %lld: it needs Name and Polygons", static_cast<long long>(i));
            continue;
        }
        auto* occluder = new CEntityOccluder(world);
        occluder->AttachToWorld(world);
        for (int64_t p = 0; p < polygons.GetSize(); ++p)
        {
            const CScriptObject points = polygons.GetValue(CScriptKey(p));
            const int32_t polygon = occluder->AddConvex();
            for (int64_t v = 0; points.IsArray() && v < points.GetSize(); ++v)
            {
                Vec3 point;
                if (ReadLevelVec3(points.GetValue(CScriptKey(v)), point))
                    occluder->AddVertex(polygon, point);
            }
        }
        m_occluderPolygons += occluder->Rebuild(String(name));
        m_placed.PushBack(occluder->GetId());
        ++m_occluders;
    }
}

void CSceneEntitiesWiring::PlaceCamera(CWorld& world, const CScriptObject& camera)
{
    if (!camera.IsTable())
        return;
    Vec3 position;
    float q[4];
    CEntityCamera* entity = world.GetCamera();
    if (!ReadLevelVec3(camera.GetValue("Position"), position) || !ReadLevelNumbers(camera.GetValue("Orientation"), q, 4))
    {
        ReportMessage("Level start camera: it needs Position and Orientation");
        return;
    }
    if (entity != nullptr && entity->IsAttached())
        entity->SetLocalTransform(position, Quaternion(q[3], q[0], q[1], q[2]));
}

void CSceneEntitiesWiring::Report(CReportWriter& out, CWorld* world) const
{
    uint32_t meshes = 0, parts = 0, areas = 0;
    if (world != nullptr)
        for (uint32_t id = 0; id < world->GetRegistrySize(); ++id)
        {
            auto* mesh = dynamic_cast<CEntityStaticMesh*>(world->GetEntity(id));
            if (mesh == nullptr || !mesh->IsAttached())
                continue;
            ++meshes;
            parts += mesh->GetRenderItemCount();
            if (mesh->GetFlags() & IWorldStaticMesh::FLAG_AREA_GEOMETRY)
                ++areas;
        }
    out.Line("static meshes %u (areas %u, props %u), parts %u, chunks drawn %llu", meshes, areas, m_props, parts,
             static_cast<unsigned long long>(const_cast<CSceneEntityKinds&>(m_kinds).GetContext().GetDrawCount()));
    out.Line("fog volumes %u (listed %u), occluders %u with %u polygons", m_fogVolumes,
             world != nullptr ? world->GetFogVolumes().Count() : 0u, m_occluders, m_occluderPolygons);
    m_lights.Report(out, world, m_queries.GetLitBlockCount());
    m_effects.Report(out, world);
}
