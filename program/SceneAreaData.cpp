/*
 * Holds the level's sectors and foliage, and feeds the foliage gathering with the camera's view
 * each frame. The instance buffer has to be attached before the gathering is initialised with it,
 * and is detached only after the gathering lets go. A gathering job may outlast the call that
 * starts it, so code that replaces its input or shuts the foliage down waits for it first. Thin
 * wrappers around the sectors and the foliage count loads and camera updates for the report.
 */
#include "program/SceneAreaData.h"

#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "render/Renderer.h"
#include "render/passes/InstanceBuffer.h"
#include "world/EntityCamera.h"

void CWorldSectors::UpdateCameraSector(const Vec3& cameraPosition)
{
    m_sectors.UpdateCameraSector(cameraPosition);
    ++m_cameraUpdates;
}

void CWorldSectors::Load(const String& name)
{
    m_sectors.Load(name);
    ++m_loads;
}

void CWorldFoliage::Load(const String& name)
{
    m_foliage.Load(name);
    ++m_loads;
}

// Members are built from references to one another (source, meshes, foliage, gathering), so their
// order in the class matters.
CSceneAreaData::CSceneAreaData(CFileSystem& files, const CRTTIRegistry& registry,
                               CResourceManager<CGeometryRes>& geometries, CJobManager& jobs, CRenderer& renderer,
                               const CWorldService& world, CEntityContext& entities)
    : m_sectors(files), m_foliageSource(geometries), m_foliageMeshes(world, entities, m_foliageSource),
      m_foliage(files, &registry, &m_foliageMeshes), m_gather(m_foliage, jobs), m_worldSectors(m_sectors),
      m_worldFoliage(m_foliage, m_gather), m_renderer(renderer),
      m_world(world)
{
}

void CSceneAreaData::InitFoliageRenderer(CInstanceBuffer* instances)
{
    // A buffer with handle 0 is treated like none: nothing is attached and the gathering is not
    // initialised.
    if (instances == nullptr || instances->GetHandle() == 0)
        return;
    m_instancePool.Attach(instances->GetGeometry(), instances->GetHandle());
    m_gather.Init(&m_instancePool);
}

std::string CSceneAreaData::GetFirstFoliageContact() const
{
    return m_gather.contactNames.Empty() ? std::string() : std::string(m_gather.contactNames[0].GetText());
}

void CSceneAreaData::ReleaseFoliageRenderer()
{
    m_gather.Release();
    m_instancePool.Attach(nullptr, 0);
}

void CSceneAreaData::ShutdownFoliage()
{
    // The job works on the foliage, so it must end before the foliage is shut down.
    m_gather.Finish();
    m_foliage.Shutdown();
}

void CSceneAreaData::UpdateFoliageRenderer()
{
    const CEntityCamera* camera = m_world.GetCamera();
    if (camera == nullptr)
        return;
    // A job still running from a frame that was not finished ends first.
    m_gather.Finish();
    SFoliageCamera view;
    view.viewProjection = camera->GetViewProjection(0, 2);
    view.inverseViewProjection = camera->GetInverseViewProjection(0, 2);
    // The view matrix takes world space to camera space; its inverse places the camera in the
    // world. The rigid inverse suits a matrix of rotation and translation only.
    view.world = MatrixRigidInverse(camera->GetView());
    view.position = camera->GetCameraPosition();
    view.fov = camera->GetFovValue(0);
    m_gather.Kick(view, m_renderer.GetMainFrame());
}

void CSceneAreaData::Report(CReportWriter& out) const
{
    const CSectorGraph* graph = m_sectors.GetGraph();
    // One entry is left out of each count. With 12 sectors of which 9 are regular, the line shows
    // 11, 8 regular and 3 intersections; without a graph all are 0.
    const uint32_t sectors = graph != nullptr ? graph->GetSectorCount() - 1 : 0;
    const uint32_t regular = graph != nullptr ? graph->GetRegularCount() - 1 : 0;
    out.Line("sectors %u (%u regular, %u intersections) from \"%s\", loads %u", sectors, regular, sectors - regular,
             m_sectors.GetAreaName().GetText(), m_worldSectors.GetLoads());
    const CSector* current = m_sectors.GetCurrentSector();
    uint32_t visible = 0;
    for (uint32_t i = 0; i < m_sectors.GetVisibleBits().GetBitCount(); ++i)
        visible += m_sectors.IsSectorVisible(i) ? 1 : 0;
    out.Line("camera sector \"%s\", visible sectors %u, camera updates %u",
             current != nullptr ? current->m_name.GetText() : "", visible, m_worldSectors.GetCameraUpdates());
    const CFoliageGraph* foliage = m_foliage.GetGraph();
    out.Line("foliage \"%s\": elements %u, batches %u, storages %u, instances %u, loads %u",
             m_foliage.GetAreaPath().GetText(), foliage != nullptr ? foliage->GetBlocks().Count() : 0,
             foliage != nullptr ? foliage->m_batches.Count() : 0, foliage != nullptr ? foliage->m_storages.Count() : 0,
             foliage != nullptr ? foliage->GetInstanceCount() : 0, m_worldFoliage.GetLoads());
    out.Line("foliage mesh entities %u", m_foliageMeshes.GetMeshCount());
    out.Line("foliage jobs %u, instances gathered %u in the last, batches drawn %u, draw records %u",
             m_gather.jobsRun, m_gather.lastGathered, m_gather.lastDraws, m_gather.lastDrawRecords);
}
