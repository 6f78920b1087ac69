/*
 * Turns the level's area boxes into the rain map's whole world and has the map built and saved
 * from it. WriteSampleRainMap sets the map's switches and box, then passes one CAreaBoxes to Build
 * in two roles: as the hooks that describe the bodies, and behind the trace callback that finds
 * where a rain line enters them. Both read the same box list, filled once in the constructor.
 */
#include "tools/levelgen/SampleRain.h"

#include "filesystem/FileSystem.h"
#include "render/draw/ParticleData.h"
#include "render/draw/RainMap.h"
#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/SampleSceneData.h"
#include "tools/levelgen/SampleWater.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace
{
// The level's area boxes as the rain map sees them: each a fixed body.
class CAreaBoxes : public IDrawEntityHooks
{
public:
    CAreaBoxes()
    {
        for (const SSampleArea& area : SampleAreas())
            m_boxes.insert(m_boxes.end(), area.boxes.begin(), area.boxes.end());
    }

    uint32_t GetAreaBodyCount() override { return uint32_t(m_boxes.size()); }
    bool GetAreaBodyBox(uint32_t index, AABB& box) override
    {
        if (index >= m_boxes.size())
            return false;
        box = m_boxes[index];
        return true;
    }
    // The body pointer is ignored, since the answer is the same for each box: state 0 and fixed.
    bool GetHitOwnerRain(const void*, int32_t& rainState, bool& fixed) override
    {
        rainState = 0;
        fixed = true;
        return true;
    }

    // Every box the segment from a to b enters: the point where it enters
    // (a segment starting inside a box enters it at a).
    uint32_t Trace(const Vec3& a, const Vec3& b, SRainHit* hits, uint32_t capacity) const
    {
        uint32_t count = 0;
        const Vec3 d = b - a;
        for (const AABB& box : m_boxes)
        {
            // Fractions of the segment, narrowed axis by axis to the part inside the box. With a.z
            // 10, d.z -10 and a box from z 0 to 2, t0 is 1 and t1 is 0.8; swapped, they give enter
            // 0.8 and a hit at z 2, the box's top.
            float enter = 0.0f, leave = 1.0f;
            bool misses = false;
            for (int axis = 0; axis < 3 && !misses; ++axis)
            {
                // Parallel to this axis's faces, the segment is between them for its whole length
                // or not at all, and dividing by d would be meaningless. A point exactly on a face
                // counts as inside.
                if (std::fabs(d[axis]) < 1e-12f)
                {
                    misses = a[axis] < box.min[axis] || a[axis] > box.max[axis];
                    continue;
                }
                float t0 = (box.min[axis] - a[axis]) / d[axis];
                float t1 = (box.max[axis] - a[axis]) / d[axis];
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
                misses = enter > leave;
            }
            // Once hits is full the remaining boxes add nothing, so the result never exceeds
            // capacity. Hits stay in box order, not sorted along the segment.
            if (misses || count == capacity)
                continue;
            hits[count].z = a.z + d.z * enter;
            // Points into m_boxes, so it holds only while this object lives and the vector is
            // unchanged.
            hits[count].ownerBody = &box;
            ++count;
        }
        return count;
    }

private:
    std::vector<AABB> m_boxes;
};
} // namespace

AABB SampleRainBox()
{
    return AABB(Vec3(5.5f, -10.5f, kSampleWaterLevel), Vec3(14.5f, -1.5f, 2.9f));
}

bool WriteSampleRainMap(const std::filesystem::path& programFolder, const std::string& level, std::string& error)
{
    CAreaBoxes boxes;
    CRainMap rain;
    rain.SetUsed(true);
    rain.SetEnabled(true);
    rain.SetScriptBox(SampleRainBox());
    const RainTraceMulti trace = [&boxes](const Vec3& from, const Vec3& to, uint32_t, SRainHit* hits,
                                          uint32_t capacity) { return boxes.Trace(from, to, hits, capacity); };
    CFileSystem files{String(programFolder.string().c_str())};
    const String area(SampleScenePath(level).c_str());
    // Takes any failure to create the folder without throwing; the function's result rests on
    // Build alone.
    std::error_code code;
    std::filesystem::create_directories(programFolder / LevelFolder(level), code);
    if (!rain.Build(trace, boxes, files, area))
    {
        error = "cannot write " + SampleScenePath(level) + ".rainmap";
        return false;
    }
    return true;
}
