/*
 * Takes a cached shader program apart. SplitCachedProgram gives pointers to the reflection block
 * and the code within the caller's bytes, without copying. ReadShaderReflection then turns a block
 * into parameters, offsets and texture bindings, adding to a record that both stages share.
 */
#include "resources/ShaderReflection.h"

#include "resources/RenderServices.h"
#include "resources/ShaderNameTable.h"

#include <algorithm>
#include <cstring>

namespace
{
// Reads values without passing the block's end.
class CBlockReader
{
public:
    // A null block counts as empty, so the first read fails instead of following the pointer.
    CBlockReader(const uint8_t* block, uint32_t size) : m_block(block), m_size(block ? size : 0) {}
    template <typename T>
    bool Read(T& value)
    {
        if (m_offset + sizeof(T) > m_size)
            return false;
        // Copied bytewise because the block is packed: the first parameter id is at byte 8, its
        // u16 offset at the odd byte 9.
        std::memcpy(&value, m_block + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return true;
    }

private:
    const uint8_t* m_block;
    uint32_t m_size;
    uint32_t m_offset = 0;
};
} // namespace

bool SplitCachedProgram(const uint8_t* bytes, uint32_t size, const uint8_t*& reflection, uint32_t& reflectionSize,
                        const uint8_t*& code, uint32_t& codeSize)
{
    if (bytes == nullptr || size < 4)
        return false;
    std::memcpy(&reflectionSize, bytes, 4);
    if (uint64_t(reflectionSize) + 4 > size)
        return false;
    reflection = bytes + 4;
    code = reflection + reflectionSize;
    // With a size of 100 and a reflection of 24, the code starts at byte 28 and is 72 bytes long.
    codeSize = size - 4 - reflectionSize;
    return true;
}

bool ReadShaderReflection(const uint8_t* block, uint32_t size, uint32_t stage, SShaderRecord& record,
                          const CShaderNameTable* names)
{
    CBlockReader reader(block, size);
    uint32_t blockSize = 0;
    uint32_t count = 0;
    if (!reader.Read(blockSize))
        return false;
    // The larger of the stages' sizes wins, whichever is read first.
    record.constantSize = std::max(record.constantSize, blockSize);
    if (!reader.Read(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t id = 0;
        uint16_t offset = 0;
        if (!reader.Read(id) || !reader.Read(offset))
            return false;
        // Appended only once both values were read, so the two arrays stay in step.
        record.parameters.PushBack(id);
        record.parameterOffsets.PushBack(offset);
    }
    if (!reader.Read(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t name = 0;
        uint8_t slot = 0;
        uint16_t sampler = 0;
        if (!reader.Read(name) || !reader.Read(slot) || !reader.Read(sampler))
            return false;
        SShaderTextureBinding* binding = stage == 0                             ? &record.vertexSlot
                                         : slot < SShaderRecord::kPixelSlots ? &record.pixelSlots[slot]
                                                                              : nullptr;
        // The binding's fields were already read, so skipping it leaves the reader at the next
        // one.
        if (binding == nullptr)
            continue;
        binding->used = true;
        binding->key = names != nullptr ? names->Get(name) : String();
        binding->defaultTexture = names != nullptr ? names->Get(sampler) : String();
    }
    return true;
}
