#pragma once

#include "core/HalfFloat.h"
#include "core/Vec3.h"

#include <cstdint>

// Conversions between 32-bit floats and the packed vertex encodings the mesh
// files use; halves are in core/HalfFloat.h. Every conversion is exact and
// deterministic, so converted files are identical on every machine.

// Unit vector to 10:10:10:2: each of x, y, z maps to (c + 1) * 511.5, clamped
// to 0..1023 and truncated (a NaN component packs as 0); x in bits 0-9, y in
// 10-19, z in 20-29 and the low two bits of w in 30-31.
uint32_t PackUnitVector1010102(const Vec3& vector, uint32_t w);

// The inverse mapping of each 10-bit field: ((bits & 0x3FF) - 511) / 512.
Vec3 UnpackUnitVector1010102(uint32_t packed);
