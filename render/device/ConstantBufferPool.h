#pragma once

// Dynamic constant buffers made once with the device, so no buffer is ever
// created at draw time: buffer 0 of 608 bytes holds the view constants
// (slot 0); buffers 1 to 64 of 64 x k bytes hold per-draw blocks (slot 1),
// each block going to the smallest buffer that holds it. Every upload maps
// with discard, so the driver renames the buffer instead of stalling; a
// per-draw block equal to the one its buffer holds already is not uploaded
// again (draws of one program often repeat their constants, as the lines
// and the texts of a menu do, while other programs' blocks go to other
// buffers).
//
// Threads: the thread that owns the device.

#include "platform/gpu/Device.h"

#include <cstdint>
#include <vector>

class CConstantBufferPool
{
public:
    static constexpr uint32_t kViewBlockBytes = 608;
    static constexpr uint32_t kStep = 64;
    static constexpr uint32_t kStepCount = 64;   // up to 4096 bytes
    static constexpr uint32_t kBufferCount = kStepCount + 1;

    // Forgets every buffer without releasing it (a fresh pool).
    void Clear();
    // Creates the 65 buffers on gpu (not owned; must outlive Release).
    // A failed creation leaves that buffer none.
    void Create(gpu::CDevice& gpu);
    void Release();

    // Fills the buffer for a block of size bytes at a constant slot and
    // returns it; none, uploading nothing, for size 0, for other slots than
    // 0 and 1 and for a block larger than the slot's largest buffer (608
    // bytes at slot 0, 4096 at slot 1). When the map fails the buffer is
    // returned unchanged.
    gpu::BufferHandle Upload(uint32_t slot, const void* data, uint32_t size);

    gpu::BufferHandle GetBuffer(uint32_t index) const { return index < kBufferCount ? m_buffers[index] : gpu::BufferHandle(); }

private:
    gpu::CDevice* m_gpu = nullptr;
    gpu::BufferHandle m_buffers[kBufferCount];
    // The bytes each buffer holds since its last upload; empty: not known
    // (none yet, or its map failed).
    std::vector<uint8_t> m_held[kBufferCount];
};
