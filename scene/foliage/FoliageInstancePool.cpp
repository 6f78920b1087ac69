/*
 * Hands out instance records from an attached dynamic buffer; without a usable one it reports no
 * space and reserves nothing.
 */
#include "scene/foliage/FoliageInstancePool.h"

#include "render/DynamicVertexPool.h"

void CFoliageInstancePool::Attach(SGeometryBuffer* buffer, uint16_t handle)
{
    // Only a dynamic buffer of whole instance records serves.
    const bool usable = buffer != nullptr && buffer->dynamic && buffer->writeCopy != nullptr &&
                        buffer->stride == sizeof(SFoliageInstanceData);
    m_buffer = usable ? buffer : nullptr;
    m_handle = usable ? handle : 0;
}

uint32_t CFoliageInstancePool::GetFreeRecords() const
{
    // Both counts are bytes. The test keeps the unsigned subtraction from wrapping, and a partial
    // record is dropped: 540 bytes left give 8 records.
    if (m_buffer == nullptr || m_buffer->writeCopy->count >= m_buffer->vertexBytes)
        return 0;
    return (m_buffer->vertexBytes - m_buffer->writeCopy->count) / m_buffer->stride;
}

SFoliageInstanceData* CFoliageInstancePool::Lock(uint32_t count, uint32_t& first)
{
    first = 0;
    if (m_buffer == nullptr)
        return nullptr;
    CDynamicVertexPool pool(*m_buffer);
    return reinterpret_cast<SFoliageInstanceData*>(pool.Lock(count, first));
}

// Lock's pool object is gone by now; a new one over the same buffer ends the reservation.
void CFoliageInstancePool::Unlock(uint32_t unused)
{
    if (m_buffer != nullptr)
        CDynamicVertexPool(*m_buffer).Unlock(unused);
}
