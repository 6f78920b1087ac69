/*
 * Packs vector components into 10-bit fields and unpacks them; a component of 0 packs as 511 and
 * comes back as exactly 0.
 */
#include "resources/FloatPacking.h"

namespace
{
uint32_t PackComponent(float c)
{
    float scaled = (c + 1.0f) * 511.5f;
    // Written as a negation because NaN fails every comparison and must not reach the cast.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 1023.0f)
        return 1023;
    return static_cast<uint32_t>(scaled);
}
}

uint32_t PackUnitVector1010102(const Vec3& vector, uint32_t w)
{
    return PackComponent(vector.x) | (PackComponent(vector.y) << 10) | (PackComponent(vector.z) << 20) |
           ((w & 3u) << 30);
}

Vec3 UnpackUnitVector1010102(uint32_t packed)
{
    auto field = [](uint32_t bits) { return (static_cast<float>(bits & 0x3FF) - 511.0f) / 512.0f; };
    return Vec3{field(packed), field(packed >> 10), field(packed >> 20)};
}
