/*
 * Collects draw records and packs their shader constants into one growing byte array. Opening a
 * block sets the target that later constant writes go to, so the calls for one draw must not
 * interleave with another's. Blocks are kept as offsets, since growth may move the bytes.
 */
#include "render/RenderList.h"

#include "render/GpuRecords.h"
#include "resources/ObjectShaderParams.h"

#include <algorithm>
#include <cassert>
#include <cstring>

SDrawRecord* CRenderList::AddItem()
{
    SDrawRecord record;
    std::memset(&record, 0, sizeof(record));
    record.topology = 3;
    record.passMask = 1;
    record.blendState = 2;
    record.occlusionQuery = 0xFFFF;
    return &m_records.PushBack(record);
}

void CRenderList::Reserve(uint32_t n)
{
    m_records.Reserve(m_records.Count() + n);
}

uint32_t CRenderList::BeginShaderConstants(const SShaderProgram* program)
{
    const uint32_t blockSize = program != nullptr ? program->reflection.constantSize : 0;
    if (blockSize == 0)
    {
        // Closes the previous draw's block, which later constant writes would otherwise overwrite.
        EndShaderConstants();
        return m_constantSize;
    }
    const uint32_t offset = m_constantSize;
    m_openBlock = int32_t(offset);
    m_openProgram = program;
    const uint32_t capacity = m_constants.Count();
    // The used size never exceeds the capacity, so one growth always suffices: 512 bytes all used
    // and a block of 64 give 1152.
    if (offset + blockSize > capacity)
        m_constants.Resize(2 * (capacity + blockSize));
    m_constantSize += blockSize;
    return offset;
}

void CRenderList::SetShaderConstant(uint8_t id, const void* bytes, uint16_t length)
{
    if (m_openProgram == nullptr || m_openBlock < 0)
        return;
    const uint16_t offset = m_openProgram->FindConstantOffset(id);
    if (offset == 0xFFFF)
        return;
    // The producer's length never runs past the program's block; a damaged
    // reflection block could, so the copy is cut at the block's end.
    const uint32_t blockSize = m_openProgram->reflection.constantSize;
    if (offset >= blockSize)
        return;
    // With a block of 64, a constant at offset 56 and length 16 copies only 8 bytes.
    const uint32_t n = offset + uint32_t(length) > blockSize ? blockSize - offset : length;
    std::memcpy(m_constants.Data() + m_openBlock + offset, bytes, n);
}

void CRenderList::SetObjectConstant(uint8_t id, const void* bytes)
{
    SetShaderConstant(id, bytes, GetObjectShaderParam(id).bytes);
}

void CRenderList::FillOpenBlock(const void* bytes, uint32_t length)
{
    if (m_openProgram == nullptr || m_openBlock < 0)
        return;
    const uint32_t blockSize = m_openProgram->reflection.constantSize;
    std::memcpy(m_constants.Data() + m_openBlock, bytes, length < blockSize ? length : blockSize);
}

void CRenderList::EndShaderConstants()
{
    m_openBlock = -1;
    m_openProgram = nullptr;
}

void CRenderList::MoveTailBefore(uint32_t at, uint32_t from)
{
    assert(at <= from && from <= m_records.Count());
    SDrawRecord* records = m_records.Data();
    // With five records, at 1 and from 3, the order becomes 0, 3, 4, 1, 2; indices and pointers
    // taken earlier at or after the first position then name other records.
    std::rotate(records + at, records + from, records + m_records.Count());
}

void CRenderList::Reset()
{
    m_records.Resize(0);
    // Only the used size drops, so new blocks start out holding old bytes.
    m_constantSize = 0;
    EndShaderConstants();
}
