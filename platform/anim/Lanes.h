#pragma once
// Four floats worked on lane by lane, for the blend's per-sample sums and
// lerps. Written per component (kit::Vector4's operators), GCC's -O2 leaves
// that arithmetic scalar: its block vectoriser gives up on the mixed
// operand orders and conditional weights, and the blend's add took about
// 175 instructions a sample, 110 on lanes. Every lane's operation is the
// scalar one (IEEE single precision, no contraction: -ffp-contract=off
// applies to vectors too), so results are bit for bit those of the
// per-component code. The GCC and Clang vector extension; plain values,
// any thread.

#include "platform/physics/Math.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace anim
{

using TLanes = float __attribute__((vector_size(16)));
// Four int32 lanes: float lanes converted with __builtin_convertvector
// truncate toward zero, as int32_t(float) does for the values it can hold
// (ByteWeights.h). The unsigned ones for bits shifted to the top.
using TIntLanes = int32_t __attribute__((vector_size(16)));
using TUIntLanes = uint32_t __attribute__((vector_size(16)));

// x, y, z, w into lanes 0 to 3 and back.
inline TLanes ToLanes(const kit::Vector4& v)
{
    TLanes r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}
inline TLanes ToLanes(const kit::Quaternion& q)
{
    TLanes r;
    std::memcpy(&r, &q, sizeof r);
    return r;
}
// Stored whole (the records are trivially copyable), not lane by lane.
inline void Store(TLanes lanes, kit::Vector4& v) { std::memcpy(static_cast<void*>(&v), &lanes, sizeof v); }
inline void Store(TLanes lanes, kit::Quaternion& q) { std::memcpy(static_cast<void*>(&q), &lanes, sizeof q); }

// The four products summed in Dot's order, ((0 + 1) + 2) + 3, so the
// result is Dot's to the bit.
inline float Dot4(TLanes a, TLanes b)
{
    const TLanes p = a * b;
    return p[0] + p[1] + p[2] + p[3];
}

// a lerped to b lane by lane, beta = 1 - alpha: kit::Vector4's a * beta +
// b * alpha.
inline TLanes LerpLanes(TLanes a, TLanes b, float alpha, float beta) { return a * beta + b * alpha; }
// LerpShortest (AnimMath.h) on lanes, beta = 1 - alpha: b's sign flipped
// when it lies in the other hemisphere, not normalised.
inline TLanes LerpShortestLanes(TLanes a, TLanes b, float alpha, float beta)
{
    return a * beta + b * (Dot4(a, b) < 0.0f ? -alpha : alpha);
}

static_assert(sizeof(TLanes) == sizeof(kit::Vector4) && sizeof(TLanes) == sizeof(kit::Quaternion),
              "lanes hold a vector or a quaternion, x to w");
static_assert(std::is_trivially_copyable_v<kit::Vector4> && std::is_trivially_copyable_v<kit::Quaternion>,
              "lanes are copied in and out as bytes");

} // namespace anim
