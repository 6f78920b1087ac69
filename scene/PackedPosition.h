#pragma once
// Packed positions: three 21-bit two's-complement coordinates in units of
// 0.005 in one 64-bit word, x in bits 42..62, y in 21..41, z in 0..20, bit
// 63 zero. The range is -1048576 to 1048575 units (-5242.88 to 5242.875).
// Packing multiplies by 200, truncates toward zero and keeps the low 21
// bits, so a coordinate moves toward zero by less than 0.005 and one beyond
// the range wraps. Unpacking sign-extends and multiplies by 0.005 in single
// precision. The visibility grid stores its boxes this way and the foliage
// files their instance positions.

#include "core/AABB.h"
#include "core/Vec3.h"

#include <cstdint>

constexpr float kPackedPositionUnit = 0.005f;
// Largest magnitude a coordinate can take.
constexpr float kPackedPositionLimit = 5242.875f;

// The 21-bit field of one coordinate (not a number or far beyond the range
// gives 0: only keeps the conversion defined).
uint64_t PackCoordinate(float value);
// The coordinate of a 21-bit field (bits above 20 ignored).
float UnpackCoordinate(uint64_t field);

uint64_t PackPosition(float x, float y, float z);
inline uint64_t PackPosition(const Vec3& p) { return PackPosition(p.x, p.y, p.z); }
float UnpackX(uint64_t packed);
float UnpackY(uint64_t packed);
float UnpackZ(uint64_t packed);
inline Vec3 UnpackPosition(uint64_t packed) { return Vec3(UnpackX(packed), UnpackY(packed), UnpackZ(packed)); }

// A box as two packed corners.
inline void PackBounds(const AABB& box, uint64_t& packedMin, uint64_t& packedMax)
{
    packedMin = PackPosition(box.min);
    packedMax = PackPosition(box.max);
}
inline AABB UnpackBounds(uint64_t packedMin, uint64_t packedMax)
{
    return AABB(UnpackPosition(packedMin), UnpackPosition(packedMax));
}
