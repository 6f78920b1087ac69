#pragma once
// The scene's per-area data in the program: the sector manager and the
// foliage manager (its batch meshes static-mesh entities of the world, its
// spawn geometry from the geometry resources, and the per-frame
// gathering), and their answers to the world (the area loader's loads and
// clears, the camera's sector).
//
// The gathering writes into the renderer's instance buffer through its
// vertex pool (CFoliageInstancePool); without that buffer no job starts.

#include "filesystem/FileSystem.h"
#include "program/FoliageMeshEntities.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "scene/foliage/FoliageGather.h"
#include "scene/foliage/FoliageGeometrySource.h"
#include "scene/foliage/FoliageInstancePool.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/sectors/SectorManager.h"
#include "world/WorldServices.h"

#include <string>
#include <vector>

class CEntityContext;
class CInstanceBuffer;
class CJobManager;
class CRenderer;
class CReportWriter;
class CRTTIRegistry;
class CWorldService;

// The world's sector operations on the sector manager.
class CWorldSectors : public ISectorGraph
{
public:
    explicit CWorldSectors(CSectorManager& sectors) : m_sectors(sectors) {}
    void UpdateCameraSector(const Vec3& cameraPosition) override;
    void Load(const String& name) override;
    void Clear() override { m_sectors.Clear(); }

    uint32_t GetLoads() const { return m_loads; }
    uint32_t GetCameraUpdates() const { return m_cameraUpdates; }

private:
    CSectorManager& m_sectors;
    uint32_t m_loads = 0;
    uint32_t m_cameraUpdates = 0;
};

// The world's foliage operations on the foliage manager.
class CWorldFoliage : public IFoliageGraph
{
public:
    CWorldFoliage(CFoliageManager& foliage, SFoliageGatherState& gather) : m_foliage(foliage), m_gather(gather) {}
    void Load(const String& name) override;
    void Clear() override { m_foliage.Reset(); }
    void SetPlayerPosition(const Vec3& position) override { m_gather.playerPosition = position; }

    uint32_t GetLoads() const { return m_loads; }

private:
    CFoliageManager& m_foliage;
    SFoliageGatherState& m_gather;
    uint32_t m_loads = 0;
};

class CSceneAreaData
{
public:
    // None owned; all outlive this object.
    // entities: the context the foliage's mesh entities draw with.
    CSceneAreaData(CFileSystem& files, const CRTTIRegistry& registry, CResourceManager<CGeometryRes>& geometries,
                   CJobManager& jobs, CRenderer& renderer, const CWorldService& world, CEntityContext& entities);

    ISectorGraph& GetWorldSectors() { return m_worldSectors; }
    CSectorManager& GetSectorManager() { return m_sectors; }
    IFoliageGraph& GetWorldFoliage() { return m_worldFoliage; }
    CFoliageManager& GetFoliageManager() { return m_foliage; }

    void InitSectors() { m_sectors.Init(); }
    void ShutdownSectors() { m_sectors.Shutdown(); }
    void InitFoliage() { m_foliage.Init(); }
    void ShutdownFoliage();
    // instances: the renderer's buffer, made (null or without a handle: no
    // gathering).
    void InitFoliageRenderer(CInstanceBuffer* instances);
    void ReleaseFoliageRenderer();
    // Each frame after the world tick: the gathering job, when foliage is
    // drawn and the active camera exists.
    void UpdateFoliageRenderer();
    // Before the frame's render lists are submitted: the job's end.
    void FinishFoliage() { m_gather.Finish(); }
    // Main thread: the file name of the first foliage mesh the player
    // touched in the last frame that gathered; empty when none.
    std::string GetFirstFoliageContact() const;

    // Sectors, the camera's sector, foliage instances and what was gathered.
    void Report(CReportWriter& out) const;

private:
    CSectorManager m_sectors;
    CFoliageGeometrySource m_foliageSource;
    CFoliageMeshEntities m_foliageMeshes;
    CFoliageManager m_foliage;
    CFoliageInstancePool m_instancePool;
    SFoliageGatherState m_gather;
    CWorldSectors m_worldSectors;
    CWorldFoliage m_worldFoliage;
    CRenderer& m_renderer;
    const CWorldService& m_world;
};
