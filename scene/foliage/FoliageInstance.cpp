#include "scene/foliage/FoliageInstance.h"

#include "core/HalfFloat.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPositionUnit = 0.005f;
constexpr uint64_t kFieldMask = (uint64_t(1) << 21) - 1;

float DecodeField(uint64_t position, int shift)
{
    int32_t value = int32_t((position >> shift) & kFieldMask);
    if (value & (1 << 20))
        value -= 1 << 21;
    return float(value) * kPositionUnit;
}

uint64_t EncodeField(float value)
{
    const float scaled = value * 200.0f;
    // Beyond the field anyway; only keeps the conversion defined.
    if (!(std::fabs(scaled) < 1e18f))
        return 0;
    return uint64_t(int64_t(scaled)) & kFieldMask;
}
} // namespace

float SFoliageInstance::GetX() const
{
    return DecodeField(position, 42);
}

float SFoliageInstance::GetY() const
{
    return DecodeField(position, 21);
}

float SFoliageInstance::GetZ() const
{
    return DecodeField(position, 0);
}

float SFoliageInstance::GetMatrix(int row, int column) const
{
    const uint16_t* rows[3] = {row0, row1, row2};
    return HalfToFloat(rows[row][column]);
}

uint16_t FoliageHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(value) || std::fabs(value) >= 65520.0f)
        return uint16_t(sign | 0x7FFF);
    return FloatToHalf(value);
}

uint64_t PackFoliagePosition(float x, float y, float z)
{
    return EncodeField(x) << 42 | EncodeField(y) << 21 | EncodeField(z);
}
