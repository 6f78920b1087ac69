// The renderer's light-volume meshes.
#include "render/Renderer.h"

void CRenderer::CreateLightMesh(uint32_t slot)
{
    m_lightMeshesRead += CreateLightVolumeMesh(m_device.GetGpu(), m_lightMeshes[slot], slot, m_services.lightMeshFolder);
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
    m_lightMeshesRead = 0;
}
