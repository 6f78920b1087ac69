/*
 * Decodes a stored instance's position and transform on demand, and encodes single values into the
 * same forms.
 */
#include "scene/foliage/FoliageInstance.h"

#include "core/HalfFloat.h"

#include <cmath>
#include <cstring>

float SFoliageInstance::GetX() const { return UnpackX(position); }

float SFoliageInstance::GetY() const { return UnpackY(position); }

float SFoliageInstance::GetZ() const { return UnpackZ(position); }

// row and column must be 0 to 2; neither is checked.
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
    // For example, 65519 still rounds to 65504, while -70000 becomes 0xFFFF.
    if (std::isnan(value) || std::fabs(value) >= 65520.0f)
        return uint16_t(sign | 0x7FFF);
    return FloatToHalf(value);
}

uint64_t PackFoliagePosition(float x, float y, float z) { return PackPosition(x, y, z); }
