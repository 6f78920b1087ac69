#pragma once

// One placed foliage instance as stored in foliage files (32 bytes,
// little-endian) and the 64-byte record the gathering writes per drawn
// instance into the instance buffer.
//
// Stored form: rows 0..2 of the instance's 3 x 3 transform as IEEE half
// floats, each row followed by a 16-bit word (the element's batch index,
// the LOD flag, the half 1.0), then the position packed into a uint64: x in
// bits 42..62, y in 21..41, z in 0..20, each a 21-bit two's-complement
// count of 0.005 units (-5242.88 to 5242.875). A mesh point p lands at
// M p + position, row r of M giving world coordinate r.

#include "core/Vec3.h"
#include "scene/PackedPosition.h"

#include <cstdint>
#include <type_traits>

struct SFoliageInstance
{
    uint16_t row0[3];
    uint16_t batch;
    uint16_t row1[3];
    uint16_t lod;
    uint16_t row2[3];
    uint16_t one;
    uint64_t position;

    // Decoded coordinate values (count x 0.005).
    float GetX() const;
    float GetY() const;
    float GetZ() const;
    Vec3 GetPosition() const { return Vec3(GetX(), GetY(), GetZ()); }
    // Entry (row, column) of the transform.
    float GetMatrix(int row, int column) const;
};
static_assert(sizeof(SFoliageInstance) == 32 && std::is_trivially_copyable_v<SFoliageInstance>,
              "foliage instances are stored as they lie in memory");

// The gathered record, as the instanced mesh shaders read it: rows 0-2 are
// (M row r, position r), so a mesh point p lands at M p + position; row 3
// is white, or (1 - f, 1, 1, 1) for a dissolving batch (f the instance's
// visible fraction: its dissolve value).
struct SFoliageInstanceData
{
    float rows[4][4];
};
static_assert(sizeof(SFoliageInstanceData) == 64, "the instancing layout's record");

// Half float with round-to-nearest-even, except that magnitudes of 65520
// and more (the ones that round to infinity) and NaNs become 0x7FFF with the
// sign: the value stored files hold for them.
uint16_t FoliageHalf(float value);
// The shared packed form (scene/PackedPosition.h).
uint64_t PackFoliagePosition(float x, float y, float z);
// Largest magnitude a coordinate can take.
constexpr float kFoliagePositionLimit = kPackedPositionLimit;
