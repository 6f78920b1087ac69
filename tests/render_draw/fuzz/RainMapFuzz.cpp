// Arbitrary bytes read as a ".rainmap" file by a map whose rain box and
// angles match the seeds' (0 .. 10 on every axis, straight-down rain): a
// file is taken whole or refused, and every lookup, drop and debug window
// over what was taken must end without a fault.

#include "core/CrtRandom.h"
#include "render/draw/RainMap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRainMap map;
    map.SetUsed(true);
    map.SetEnabled(true);
    map.SetAngles(0.0f, 0.0f);
    map.SetScriptBox(AABB(Vec3(0.0f, 0.0f, 0.0f), Vec3(10.0f, 10.0f, 10.0f)));
    const char* reason = nullptr;
    if (!map.ReadFile(data, size, reason))
        return reason != nullptr ? 0 : 1;
    if (map.GetHeights().Count() != map.GetWidth() * map.GetHeight())
        __builtin_trap();
    CCrtRandom random(1);
    for (float x = -2.0f; x <= 12.0f; x += 0.7f)
    {
        for (float y = -2.0f; y <= 12.0f; y += 0.9f)
        {
            const Vec3 point(x, y, 3.0f);
            (void)map.IsRaining(point);
            Vec3 offset, direction;
            float limit = 0.0f;
            (void)map.GetRandomDrop(offset, direction, limit, point, 0.0f, 3.0f, (int(x) & 1) != 0, 0.5f, random);
            uint32_t c0, c1, r0, r1;
            map.DebugWindow(point, c0, c1, r0, r1);
            if (c0 > c1 || c1 > map.GetWidth() || r0 > r1 || r1 > map.GetHeight())
                __builtin_trap();
        }
    }
    return 0;
}
