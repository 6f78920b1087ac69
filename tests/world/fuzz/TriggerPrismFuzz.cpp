// Arbitrary bytes read as trigger geometry as scripts hand it over point by
// point: floats (any value, not-a-number and infinities included) for a
// height, a polygon of any point count, and points and segments to ask
// about. Every query, the random points of both modes and the pair
// operations must end without a fault.

#include "core/Random.h"
#include "world/Trigger.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
struct SReader
{
    const uint8_t* data;
    size_t size;
    float Next()
    {
        float value = 0.0f;
        if (size >= sizeof(float))
        {
            std::memcpy(&value, data, sizeof(float));
            data += sizeof(float);
            size -= sizeof(float);
        }
        return value;
    }
    Vec3 NextVec() { return Vec3(Next(), Next(), Next()); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t count = data[0] % 64;
    SReader in{data + 1, size - 1};
    CAreaTrigger a;
    CAreaTrigger b;
    a.SetHeight(in.Next());
    for (uint32_t i = 0; i < count; ++i)
        a.AddPoint(in.NextVec());
    b.SetHeight(in.Next());
    for (uint32_t i = 0; i < 4; ++i)
        b.AddPoint(in.NextVec());
    const Vec3 p = in.NextVec();
    const Vec3 q = in.NextVec();
    Vec3 end;
    a.ContainsPoint(p, in.Next());
    a.ContainsBox(AABB(p, q));
    a.GetDistanceSq(p);
    a.GetDistanceSq2D(Vec2(q.x, q.y));
    a.TouchesSegment(p, q);
    a.IsLineInside(p, q);
    a.TraceLineInside(p, q);
    a.TraceSegment(p, q, false, end);
    a.Overlaps(b);
    a.GetLinkPoint(b);
    b.GetLinkPoint(a);
    CMersenneTwister random;
    random.Seed(int32_t(size));
    a.CalculateRandomPoint(0, random);
    a.CalculateRandomPoint(1, random);
    a.Move(in.Next(), in.Next());
    a.Init();
    a.CalculateRandomPoint(0, random);
    return 0;
}
