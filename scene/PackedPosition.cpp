/*
 * Every coordinate passes through one shared conversion in each direction; the x, y and z
 * functions differ only in their shift.
 */
#include "scene/PackedPosition.h"

#include <cmath>

namespace
{
constexpr uint64_t kFieldMask = (uint64_t(1) << 21) - 1;
}

uint64_t PackCoordinate(float value)
{
    const float scaled = value * 200.0f;
    // NaN fails every comparison, so the negated test catches it too.
    if (!(std::fabs(scaled) < 1e18f))
        return 0;
    return uint64_t(int64_t(scaled)) & kFieldMask;
}

float UnpackCoordinate(uint64_t field)
{
    int32_t value = int32_t(field & kFieldMask);
    // Bit 20 is the sign: field 2097151 becomes 2097151 - 2097152 = -1, or -0.005.
    if (value & (1 << 20))
        value -= 1 << 21;
    return float(value) * kPackedPositionUnit;
}

uint64_t PackPosition(float x, float y, float z)
{
    return PackCoordinate(x) << 42 | PackCoordinate(y) << 21 | PackCoordinate(z);
}

float UnpackX(uint64_t packed) { return UnpackCoordinate(packed >> 42); }
float UnpackY(uint64_t packed) { return UnpackCoordinate(packed >> 21); }
float UnpackZ(uint64_t packed) { return UnpackCoordinate(packed); }
