/*
 * Hands out constant buffers for the view block and the per-draw blocks. Create makes the buffers
 * and must run before Upload, which until then returns none. Upload picks a buffer from slot and
 * size, compares the block with the bytes kept from the last upload, and maps the buffer only when
 * needed.
 */
#include "render/device/ConstantBufferPool.h"

#include <cstring>

void CConstantBufferPool::Clear()
{
    m_gpu = nullptr;
    for (gpu::BufferHandle& buffer : m_buffers)
        buffer = gpu::BufferHandle();
    for (std::vector<uint8_t>& held : m_held)
        held.clear();
}

void CConstantBufferPool::Create(gpu::CDevice& gpu)
{
    // New buffers hold no data yet, so bytes remembered from older ones must not let Upload skip
    // its first copy.
    m_gpu = &gpu;
    for (std::vector<uint8_t>& held : m_held)
        held.clear();
    gpu::BufferDesc desc;
    desc.usage = gpu::Usage::Dynamic;
    desc.bindFlags = gpu::BIND_CONSTANT_BUFFER;
    desc.cpuAccess = gpu::CPU_ACCESS_WRITE;
    for (uint32_t i = 0; i < kBufferCount; ++i)
    {
        desc.byteWidth = i == 0 ? kViewBlockBytes : i * kStep;
        m_buffers[i] = gpu.CreateBuffer(desc);
    }
}

void CConstantBufferPool::Release()
{
    if (m_gpu != nullptr)
        for (gpu::BufferHandle& buffer : m_buffers)
            m_gpu->ReleaseAndClear(buffer);
}

gpu::BufferHandle CConstantBufferPool::Upload(uint32_t slot, const void* data, uint32_t size)
{
    // Size 0 would wrap to a huge index; blocks past the largest buffer have
    // no buffer to go to.
    if (m_gpu == nullptr || size == 0)
        return gpu::BufferHandle();
    uint32_t index = 0;
    if (slot == 0)
    {
        if (size > kViewBlockBytes)
            return gpu::BufferHandle();
    }
    else if (slot == 1)
    {
        // Rounds up to whole steps: 64 bytes give index 1, 65 give 2 and 4096 give 64.
        index = (size - 1) / kStep + 1;
        if (index > kStepCount)
            return gpu::BufferHandle();
    }
    else
        return gpu::BufferHandle();
    const gpu::BufferHandle buffer = m_buffers[index];
    std::vector<uint8_t>& held = m_held[index];
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The view block (slot 0) changes with every camera set and is always
    // uploaded; per-draw blocks often repeat.
    if (slot == 1 && held.size() == size && std::memcmp(held.data(), bytes, size) == 0)
        return buffer;
    gpu::MappedSubresource mapped;
    if (m_gpu->Map(buffer, gpu::MapMode::WriteDiscard, mapped) != gpu::Result::Ok)
    {
        // With the record emptied, the next upload of even the same block tries the map again.
        held.clear();
        return buffer;
    }
    std::memcpy(mapped.data, data, size);
    m_gpu->Unmap(buffer);
    held.assign(bytes, bytes + size);
    return buffer;
}
