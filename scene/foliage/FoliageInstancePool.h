#pragma once

// The foliage instance buffer as the gathering job fills it, over the
// renderer's dynamic geometry buffer of 64-byte instance records: records
// are reserved in the buffer's write-side copy through its vertex pool
// (which holds the pool lock from Lock to Unlock) and uploaded with the
// frame.
//
// Threads: Attach runs on the main thread while no job runs; the job reads
// and reserves while the frame's write side belongs to it.

#include "render/GpuRecords.h"
#include "scene/foliage/FoliageGather.h"

class CFoliageInstancePool : public IFoliageInstanceBuffer
{
public:
    // buffer: the renderer's record (not owned; null: no buffer, nothing
    // fits); handle: the geometry handle draws name.
    void Attach(SGeometryBuffer* buffer, uint16_t handle);

    uint16_t GetHandle() const override { return m_handle; }
    uint32_t GetFreeRecords() const override;
    SFoliageInstanceData* Lock(uint32_t count, uint32_t& first) override;
    void Unlock(uint32_t unused) override;

private:
    SGeometryBuffer* m_buffer = nullptr;
    uint16_t m_handle = 0;
};
