/*
 * Reserves vertices by moving the end of the write-side copy forward under the pool lock, then
 * swaps that copy to the upload side and sends it to the vertex ring; a Lock that returns null
 * must not be followed by Unlock, because it has already given the lock back.
 */
#include "render/DynamicVertexPool.h"

#include "core/Mutex.h"

uint8_t* CDynamicVertexPool::Lock(uint32_t n, uint32_t& first)
{
    first = 0;
    m_buffer.poolLock->Lock();
    SByteArray& copy = *m_buffer.writeCopy;
    const uint64_t stride = m_buffer.stride;
    const uint64_t used = copy.count;
    // The sum is done in 64 bits so that a large n cannot wrap round and pass the limit.
    if (stride == 0 || used + uint64_t(n) * stride > m_buffer.vertexBytes)
    {
        m_buffer.poolLock->Unlock();
        return nullptr;
    }
    m_buffer.locked = true;
    first = uint32_t(used / stride);
    const uint64_t end = (uint64_t(first) + n) * stride;
    // Growth leaves three eighths to spare: first 100 and n 60 at stride 32 need 5120 bytes and
    // reserve 220 vertices, 7040 bytes.
    if (copy.Capacity() < end)
        copy.Grow(uint32_t((uint64_t(first) + n) * 11 / 8 * stride));
    copy.count = uint32_t(end);
    return copy.bytes.Data() + uint64_t(first) * stride;
}

void CDynamicVertexPool::Unlock(uint32_t unused)
{
    SByteArray& copy = *m_buffer.writeCopy;
    const uint64_t tail = uint64_t(unused) * m_buffer.stride;
    if (unused != 0)
        copy.count = tail > copy.count ? 0 : uint32_t(copy.count - tail);
    m_buffer.locked = false;
    m_buffer.poolLock->Unlock();
}

void CDynamicVertexPool::Swap()
{
    m_buffer.uploadCopy.swap(m_buffer.writeCopy);
    m_buffer.writeCopy->count = 0;
}

void CDynamicVertexPool::Upload(gpu::CDevice& gpu, int64_t frameStamp)
{
    const SByteArray& copy = *m_buffer.uploadCopy;
    if (copy.count == 0)
        return;
    gpu_records::UploadVertexRing(gpu, m_buffer.ring, copy.bytes.Data(), copy.count, frameStamp);
}
