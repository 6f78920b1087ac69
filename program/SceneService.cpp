/*
 * Links the application's scene calls to the type registry, the lens-flare definitions, the area
 * data and the visibility scene. The definitions reach textures and the camera through two small
 * adapters made here. Foliage rendering starts with the instance buffer and ends with it, and the
 * visibility calls do nothing until a scene exists.
 */
#include "program/SceneService.h"

#include "render/passes/InstanceBuffer.h"

#include "program/ProgramReport.h"
#include "program/VisibilityWiring.h"
#include "program/WorldService.h"
#include "script/ScriptSystem.h"
#include "world/EntityCamera.h"

#include <string>

CTextureRes* CLensFlareTextureManager::Acquire(const String& name)
{
    return m_textures.Get(CPath(name));
}

void CLensFlareTextureManager::Release(CTextureRes* texture)
{
    if (texture != nullptr)
        texture->Release();
}

uint16_t CLensFlareTextureManager::GetHandle(const CTextureRes* texture) const
{
    // Handle 0 stands for no texture.
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}

Vec3 CWorldLensFlareCamera::GetCameraPosition() const
{
    // The camera is fetched on each call, so a change of active camera takes effect at the next
    // query.
    const CEntityCamera* camera = m_world.GetCamera();
    return camera != nullptr ? camera->GetCameraPosition() : Vec3(0.0f, 0.0f, 0.0f);
}

// The definitions are given the addresses of m_registry, m_textures and m_camera, and the area
// data refers to m_registry. Those members must stay declared ahead of their users, so that they
// are built first and destroyed last.
CSceneService::CSceneService(CScriptSystem& scripts, CResourceManager<CTextureRes>& textures,
                             const CWorldService& world, CFileSystem& files,
                             CResourceManager<CGeometryRes>& geometries, CJobManager& jobs, CRenderer& renderer,
                             CEntityContext& entities)
    : m_scripts(scripts), m_textures(textures), m_camera(world),
      m_definitions(&m_registry, SLensFlareServices{&m_textures, &m_camera}),
      m_areaData(files, m_registry, geometries, jobs, renderer, world, entities)
{
}

void CSceneService::InitFoliageRenderer()
{
    // The buffer is initialised first, because the area data takes a buffer without a handle to
    // mean that nothing is gathered.
    if (m_instances != nullptr)
        m_instances->Init();
    m_areaData.InitFoliageRenderer(m_instances);
}

void CSceneService::ReleaseFoliageRenderer()
{
    // This is the reverse of the start: the area data lets go before the buffer it fills is
    // released.
    m_areaData.ReleaseFoliageRenderer();
    if (m_instances != nullptr)
        m_instances->Release();
}

void CSceneService::StartOccluderJobs()
{
    // The scene is looked up anew on each call and not cached, since the wiring may be unset or
    // its scene not made yet. The two calls below follow the same pattern.
    if (CVisibilityScene* scene = m_visibility != nullptr ? m_visibility->GetScene() : nullptr)
        scene->StartOccluderJobs();
}

void CSceneService::StartVisibilityJobs()
{
    if (CVisibilityScene* scene = m_visibility != nullptr ? m_visibility->GetScene() : nullptr)
        scene->StartVisibilityJobs();
}

void CSceneService::FinishVisibility()
{
    if (CVisibilityScene* scene = m_visibility != nullptr ? m_visibility->GetScene() : nullptr)
        scene->FinishVisibility();
}

void CSceneService::LoadLensFlares()
{
    // The result is kept only for Report, which prints the names or "not loaded" by it.
    m_loaded = m_definitions.Load(m_scripts);
}

void CSceneService::Report(CReportWriter& out) const
{
    out.Line("types %u, classes %u", m_registry.GetTypeCount(), m_registry.GetClassCount());
    out.Line("foliage instance buffer: %s",
             m_instances != nullptr && m_instances->GetHandle() != 0 ? "made" : "none");
    std::string names;
    // The space goes before each name but the first, so two names a and b become "a b".
    for (const String& name : m_definitions.GetNames())
        names += std::string(names.empty() ? "" : " ") + name.GetText();
    out.Line("lens-flare definitions %u from %s%s: %s", m_definitions.GetCount(),
             m_scripts.GetScriptPath().GetText(), CLensFlareDefinitions::kFileName,
             m_loaded ? names.c_str() : "not loaded");
    for (const String& name : m_definitions.GetNames())
    {
        // The result is used without a test, which relies on FindGraph resolving every name that
        // GetNames lists.
        const CLensFlareGraph* definition = m_definitions.FindGraph(name);
        out.Line("lens flare %s: %u elements, %d users, drawn %u times", name.GetText(),
                 definition->GetBlocks().Count(), definition->GetReferenceCount(), definition->GetDrawCount());
    }
    m_areaData.Report(out);
}
