// The renderer's light-volume meshes.
#include "render/Renderer.h"

#include <filesystem>
#include <system_error>

namespace
{
// The mesh folder, or null when the folder it lies in is missing.
const char* UsableMeshFolder(const char* folder)
{
    if (folder == nullptr)
        return nullptr;
    // With a trailing separator the first parent_path only drops that separator: "data/meshes/"
    // gives "data/meshes", then "data".
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path().parent_path();
    std::error_code error;
    // A single relative folder has no parent to test and passes. The error_code form makes a
    // failed query count as missing instead of throwing.
    return parent.empty() || std::filesystem::is_directory(parent, error) ? folder : nullptr;
}
} // namespace

void CRenderer::CreateLightMesh(uint32_t slot)
{
    m_lightMeshesRead += CreateLightVolumeMesh(m_device.GetGpu(), m_lightMeshes[slot], slot,
                                               UsableMeshFolder(m_services.lightMeshFolder));
}

void CRenderer::CreatePointLightMesh()
{
    CreateLightMesh(LIGHT_VOLUME_POINT);
}

void CRenderer::CreateSpotLightMesh()
{
    CreateLightMesh(LIGHT_VOLUME_SPOT);
}

void CRenderer::CreateTubeLightMesh()
{
    CreateLightMesh(LIGHT_VOLUME_TUBE);
}

void CRenderer::CreateBoxLightMesh()
{
    CreateLightMesh(LIGHT_VOLUME_BOX);
}

void CRenderer::ReleaseLightMeshes()
{
    for (CLightVolumeMesh& mesh : m_lightMeshes)
        mesh.Release(m_device.GetGpu());
    // CreateLightMesh adds to this count, so it restarts with the meshes; creating them again
    // would otherwise add to the old sum.
    m_lightMeshesRead = 0;
}
