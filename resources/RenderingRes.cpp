/*
 * Ties GPU work to the reference count and to reloads, with m_gpuLive recording whether GPU
 * objects should exist. Each state change runs inside a CTransitionScope.
 */
#include "resources/RenderingRes.h"

uint32_t CRenderingRes::AddRef(bool restoreDependencies)
{
    CTransitionScope scope(*this);
    const uint32_t count = CEngineRes::AddRef(restoreDependencies);
    if (count == 1)
    {
        CreateGPU();
        m_gpuLive = true;
    }
    return count;
}

uint32_t CRenderingRes::Release()
{
    CTransitionScope scope(*this);
    const uint32_t count = CEngineRes::Release();
    if (count == 0)
    {
        m_gpuLive = false;
        ReleaseGPU();
    }
    return count;
}

bool CRenderingRes::Reload()
{
    if (!IsOutdated())
        return false;
    CTransitionScope scope(*this);
    // m_gpuLive stays set across the release, so the test after Load still knows to create the
    // objects again.
    if (m_gpuLive)
        ReleaseGPU();
    Unload();
    const bool loaded = Load();
    if (m_gpuLive)
    {
        CreateGPU();
        return true;
    }
    return loaded;
}

void CRenderingRes::GetInfo(SResourceInfo& info)
{
    FillBaseInfo(info);
    info.hasGpuObject = m_renderHandle != 0;
}

void CRenderingRes::RestoreGPU()
{
    CTransitionScope scope(*this);
    Load();
    if (m_gpuLive)
        CreateGPU();
}
