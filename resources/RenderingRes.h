#pragma once

#include "resources/EngineRes.h"

// A resource that owns GPU objects: they exist from the 0->1 reference
// transition (CreateGPU, then gpuLive) to the 1->0 transition (gpuLive
// cleared, then ReleaseGPU); the CPU data stays cached in between.
class CRenderingRes : public CEngineRes
{
public:
    explicit CRenderingRes(const CPath& path) : CEngineRes(path) {}

    uint32_t AddRef(bool restoreDependencies) override;
    uint32_t Release() override;
    // Re-creates the GPU objects of a referenced resource; an idle one only
    // reloads its CPU data. False when not outdated.
    bool Reload() override;
    void GetInfo(SResourceInfo& info) override;

    virtual void CreateGPU() {}
    virtual void ReleaseGPU() {}

    // Load, then CreateGPU when the GPU objects were live: after a device
    // reset.
    void RestoreGPU();

    uint16_t GetRenderHandle() const { return m_renderHandle; }
    // Written by the renderer when it assigns the resource a record.
    void SetRenderHandle(uint16_t handle) { m_renderHandle = handle; }
    bool IsGpuLive() const { return m_gpuLive; }

protected:
    uint16_t m_renderHandle = 0;
    bool m_gpuLive = false;
};

// The resource's render handle, or 0 (which the renderer reads as none)
// without a resource.
inline uint16_t RenderHandleOf(const CRenderingRes* resource)
{
    return resource != nullptr ? resource->GetRenderHandle() : 0;
}
