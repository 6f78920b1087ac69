#pragma once
// The scene subsystem as the application sees it: the program's type
// registry (built at start-up, cleared at shutdown) and its lens-flare
// definitions (loaded by the Init thread from the scripts folder, cleared at
// shutdown), which the scene rendering parameters and the flare entities
// reach as their ILensFlareLibrary. Definitions fetch their textures from
// the texture manager by bare name and fade by the world camera's distance.

#include "app/SystemServices.h"
#include "program/SceneAreaData.h"
#include "scene/graph/LensFlareDefinitions.h"
#include "scene/reflection/RTTIRegistry.h"

#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

class CEntityContext;
class CInstanceBuffer;
class CProgramReport;
class CReportWriter;
class CScriptSystem;
class CVisibilityWiring;
class CWorldService;

// The texture manager as the definitions use it.
class CLensFlareTextureManager : public ILensFlareTextures
{
public:
    // textures: not owned, must outlive the definitions' textures.
    explicit CLensFlareTextureManager(CResourceManager<CTextureRes>& textures) : m_textures(textures) {}
    CTextureRes* Acquire(const String& name) override;
    void Release(CTextureRes* texture) override;
    uint16_t GetHandle(const CTextureRes* texture) const override;

private:
    CResourceManager<CTextureRes>& m_textures;
};

// The world's active camera; the origin while there is none.
class CWorldLensFlareCamera : public ILensFlareCamera
{
public:
    explicit CWorldLensFlareCamera(const CWorldService& world) : m_world(world) {}
    Vec3 GetCameraPosition() const override;

private:
    const CWorldService& m_world;
};

class CSceneService : public ISceneService
{
public:
    // None is owned; all must outlive the service.
    // entities: the context the foliage's mesh entities draw with.
    CSceneService(CScriptSystem& scripts, CResourceManager<CTextureRes>& textures, const CWorldService& world,
                  CFileSystem& files, CResourceManager<CGeometryRes>& geometries, CJobManager& jobs,
                  CRenderer& renderer, CEntityContext& entities);

    void RegisterBuiltInTypes() override { m_registry.Init(); }
    void ClearTypes() override { m_registry.Shutdown(); }
    void LoadLensFlares() override;
    void ClearLensFlares() override { m_definitions.Clear(); }
    void InitSectorGraphs() override { m_areaData.InitSectors(); }
    void ShutdownSectorGraphs() override { m_areaData.ShutdownSectors(); }
    void InitFoliage() override { m_areaData.InitFoliage(); }
    void ShutdownFoliage() override { m_areaData.ShutdownFoliage(); }
    // The foliage renderer: the instance buffer set with
    // SetInstanceBuffer (nothing without one), which the gathering fills.
    void InitFoliageRenderer() override;
    void UpdateFoliageRenderer() override { m_areaData.UpdateFoliageRenderer(); }
    void ReleaseFoliageRenderer() override;
    // The camera-only frame's culling on the world's visibility scene
    // (nothing before the world made it).
    void StartOccluderJobs() override;
    void StartVisibilityJobs() override;
    void FinishVisibility() override;
    // visibility: not owned, must outlive the service; before start-up.
    void SetVisibility(CVisibilityWiring* visibility) { m_visibility = visibility; }

    // instances: not owned, must outlive the service; before start-up.
    void SetInstanceBuffer(CInstanceBuffer* instances) { m_instances = instances; }

    ILensFlareLibrary& GetLensFlareLibrary() { return m_definitions; }
    const CRTTIRegistry& GetRegistry() const { return m_registry; }
    CSceneAreaData& GetAreaData() { return m_areaData; }
    // Types and classes registered, definitions loaded and drawn.
    void Report(CReportWriter& out) const;

private:
    CScriptSystem& m_scripts;
    CLensFlareTextureManager m_textures;
    CWorldLensFlareCamera m_camera;
    CRTTIRegistry m_registry;
    CLensFlareDefinitions m_definitions;
    CSceneAreaData m_areaData;
    CInstanceBuffer* m_instances = nullptr;
    CVisibilityWiring* m_visibility = nullptr;
    bool m_loaded = false;
};
