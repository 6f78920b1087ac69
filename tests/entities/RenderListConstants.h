#pragma once

#include <cstdint>
#include <cstring>

#include "render/RenderList.h"

// The float a draw record's constant block holds `offset` bytes in.
inline float ConstantAt(const CRenderList& list, const SDrawRecord& record, uint32_t offset)
{
    float value;
    std::memcpy(&value, list.GetConstants() + record.constantBlock + offset, sizeof(value));
    return value;
}
