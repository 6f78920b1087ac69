// The rain map's geometry, queries, tick and debug view.
#include "render/draw/RainMap.h"

#include "core/CrtRandom.h"
#include "core/MathConstants.h"
#include "render/draw/LineRender.h"
#include "render/draw/ParticleData.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace rain_map;

namespace
{
constexpr float kFloatMax = std::numeric_limits<float>::max();

// Tests the minimum corner alone. The negated comparison makes a corner with a NaN or infinite
// coordinate count as empty as well.
bool IsEmpty(const AABB& box)
{
    return !(box.min.x < kFloatMax && box.min.y < kFloatMax && box.min.z < kFloatMax);
}
} // namespace

// The path and the query counts survive, since the counts run for the life of the map. The angles
// must be set before the closing UpdateDirection, which derives the direction from them.
void CRainMap::Clear()
{
    m_rainHeight = 20.0f;
    m_splashHeight = 4.0f;
    m_width = 0;
    m_height = 0;
    m_rainFx = -1;
    m_splashFx = -1;
    m_used = false;
    m_enabled = false;
    m_paused = false;
    m_heights.Resize(0);
    m_rainBounds = AABB::Empty();
    m_geometryBounds = AABB::Empty();
    m_scriptBox = AABB::Empty();
    m_pitch = kDefaultAngle;
    m_yaw = kDefaultAngle;
    UpdateDirection();
}

void CRainMap::SetPitchDegrees(float degrees)
{
    // 5 degrees become 0.0872665 radians. The direction is stored, not computed on use, so each
    // setter of an angle has to refresh it.
    m_pitch = degrees * kDegreesToRadians;
    UpdateDirection();
}

void CRainMap::SetYawDegrees(float degrees)
{
    m_yaw = degrees * kDegreesToRadians;
    UpdateDirection();
}

void CRainMap::SetAngles(float pitch, float yaw)
{
    m_pitch = pitch;
    m_yaw = yaw;
    UpdateDirection();
}

// Rebuilds the rain bounds only. The grid keeps its size and heights, which from then on are read
// against the new box.
void CRainMap::SetScriptBox(const AABB& box)
{
    m_scriptBox = box;
    UpdateBounds();
}

void CRainMap::SetGrid(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    // The product is formed in 32 bits, so the caller has to keep the cell count within that
    // range.
    m_heights.Resize(width * height);
}

// Goes through the half-angle quaternion of yaw and pitch; the result equals (sin yaw, -sin pitch
// cos yaw, -cos pitch cos yaw), a unit vector. Zero angles give (0, 0, -1), 5 degrees each about
// (0.087, -0.087, -0.992). The queries divide by its z, so both angles must stay below 90 degrees
// in size.
void CRainMap::UpdateDirection()
{
    const float w = std::cos(m_yaw * 0.5f) * std::cos(m_pitch * 0.5f);
    const float a = std::cos(m_yaw * 0.5f) * std::sin(m_pitch * 0.5f);
    const float b = std::sin(m_yaw * 0.5f) * std::cos(m_pitch * 0.5f);
    const float c = -std::sin(m_yaw * 0.5f) * std::sin(m_pitch * 0.5f);
    m_direction = Vec3(2.0f * (w * b - a * c), -2.0f * (b * c + w * a), -(1.0f - 2.0f * a * a - 2.0f * b * b));
}

// Starts from an empty box, so bodies that have gone since the last call no longer count. The rain
// bounds do not follow by themselves: UpdateBounds has to run afterwards. With no body box at all
// the result stays empty and UpdateBounds uses the script box alone.
void CRainMap::ComputeGeometryBounds(IDrawEntityHooks& hooks)
{
    m_geometryBounds = AABB::Empty();
    const uint32_t count = hooks.GetAreaBodyCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        AABB box;
        if (!hooks.GetAreaBodyBox(i, box))
            continue;
        m_geometryBounds.AddPoint(box.min);
        m_geometryBounds.AddPoint(box.max);
    }
}

void CRainMap::GridSize(uint32_t& w, uint32_t& h) const
{
    // In double and clamped: a box of any size gives a count, never an
    // undefined conversion.
    auto count = [](float min, float max) {
        // Two cells per unit plus the closing point: an extent of 10 gives 21 points, 10.2 gives
        // 22.
        const double cells = std::ceil(2.0 * (double(max) - double(min))) + 1.0;
        // NaN fails both comparisons and gives 0, as does an inverted box such as extent -3; a
        // count too large for 32 bits gives UINT32_MAX.
        return cells >= 1.0 && cells < 4294967295.0 ? uint32_t(cells) : cells >= 1.0 ? UINT32_MAX : 0u;
    };
    w = count(m_rainBounds.min.x, m_rainBounds.max.x);
    h = count(m_rainBounds.min.y, m_rainBounds.max.y);
}

void CRainMap::UpdateBounds()
{
    if (!IsEmpty(m_geometryBounds))
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // The overlap of the two boxes. Boxes that do not meet leave max below min, for
            // example 20 and 10, and the size check below catches that.
            m_rainBounds.min[axis] = std::max(m_geometryBounds.min[axis], m_scriptBox.min[axis]);
            m_rainBounds.max[axis] = std::min(m_geometryBounds.max[axis], m_scriptBox.max[axis]);
        }
    }
    else
    {
        m_rainBounds = m_scriptBox;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Written as a negated >= so that a NaN extent is refused too. One bad axis replaces the
        // whole box, not just that axis.
        if (!(m_rainBounds.max[axis] - m_rainBounds.min[axis] >= 2.0f))
        {
            m_rainBounds = AABB(Vec3(-1.0f, -1.0f, -1.0f), Vec3(1.0f, 1.0f, 1.0f));
            break;
        }
    }
    uint32_t w, h;
    GridSize(w, h);
    // Multiplied in 64 bits, because two clamped counts would wrap in 32.
    if (uint64_t(w) * h > kMaxCells)
    {
        // An extent of 1022 gives 2045 points per axis, 4182025 cells in all, just under the limit
        // of 4194304. The height does not affect the cell count, so z is merely clipped.
        m_rainBounds.min.x = m_rainBounds.min.y = -511.0f;
        m_rainBounds.max.x = m_rainBounds.max.y = 511.0f;
        m_rainBounds.min.z = std::max(m_rainBounds.min.z, -511.0f);
        m_rainBounds.max.z = std::min(m_rainBounds.max.z, 511.0f);
    }
}

float CRainMap::RayLength() const
{
    // Longer than the box is high when the rain slants: a height of 100 at direction z -0.9924
    // gives about 100.77. Stored heights are fractions of this length, so 65535 stands for the
    // entire ray.
    return -(m_rainBounds.max.z - m_rainBounds.min.z) / m_direction.z;
}

bool CRainMap::Cell(float value, float min, float max, uint32_t count, int32_t& cell)
{
    // With a range of 0 to 10 and 21 cells, 9.7 gives 20.87 and so cell 20, while -0.2 gives 0.08
    // and cell 0. An empty range divides by zero, and the infinity or NaN is refused below.
    const float f = (value - min) * float(count) / (max - min) + 0.5f;
    // trunc(f) is inside 0 .. count - 1 exactly when -1 < f < count; NaN is
    // outside.
    if (!(f > -1.0f && f < float(count)))
        return false;
    cell = int32_t(f);
    // Large counts are rounded when converted to float, so the bound is checked once more in
    // integers.
    return cell >= 0 && uint32_t(cell) < count;
}

bool CRainMap::WorldToGrid(const Vec3& point, int32_t& column, int32_t& row) const
{
    if (m_width == 0 || m_height == 0)
        return false;
    // Both axes are computed, but a coordinate that lies outside leaves its output unwritten.
    // Callers may use column and row only when the result is true.
    const bool inColumn = Cell(point.x, m_rainBounds.min.x, m_rainBounds.max.x, m_width, column);
    const bool inRow = Cell(point.y, m_rainBounds.min.y, m_rainBounds.max.y, m_height, row);
    return inColumn && inRow;
}

Vec3 CRainMap::GridToWorld(int32_t column, int32_t row) const
{
    const AABB& b = m_rainBounds;
    // Points span the box edge to edge: column 5 of 21 over 0 to 10 lies at 2.5. A single column
    // sits at the minimum, which avoids dividing by zero. Columns outside the grid extrapolate,
    // and PlaceDrop relies on that.
    const float x = m_width > 1 ? b.min.x + (b.max.x - b.min.x) * float(column) / float(m_width - 1) : b.min.x;
    const float y = m_height > 1 ? b.min.y + (b.max.y - b.min.y) * float(row) / float(m_height - 1) : b.min.y;
    return Vec3(x, y, b.min.z);
}

bool CRainMap::IsRaining(const Vec3& point) const
{
    const bool raining = RainsAt(point);
    // Relaxed order is enough, as the counters guard no other data and jobs may ask at the same
    // time.
    m_queries.rainingAsked.fetch_add(1, std::memory_order_relaxed);
    if (raining)
        m_queries.rainingYes.fetch_add(1, std::memory_order_relaxed);
    return raining;
}

bool CRainMap::RainsAt(const Vec3& point) const
{
    if (!m_used || !m_enabled || m_width == 0 || m_height == 0)
        return false;
    // Distance from the point down the rain to the bottom of the box, or 0 for a point below it. A
    // point 20 above the bottom at direction z -0.9924 gives about 20.15.
    const float e = std::max(0.0f, -(point.z - m_rainBounds.min.z) / m_direction.z);
    const Vec3 foot = point + m_direction * e;
    int32_t column, row;
    if (!WorldToGrid(foot, column, row))
        return true;
    const float blocker = float(m_heights[uint32_t(row) * m_width + uint32_t(column)]) / 65535.0f * RayLength();
    // Both distances are measured up the same ray from the bottom. With a blocker at 50, a point
    // at 60 is in the rain and one at 40 is sheltered; a point exactly at the blocker counts as
    // dry.
    return e > blocker;
}

bool CRainMap::GetRandomDrop(Vec3& offset, Vec3& direction, float& fallLimit, const Vec3& centre, float minDistance,
                             float maxDistance, bool splash, float heightOffset, CCrtRandom& random) const
{
    const bool placed =
        PlaceDrop(offset, direction, fallLimit, centre, minDistance, maxDistance, splash, heightOffset, random);
    m_queries.dropsAsked.fetch_add(1, std::memory_order_relaxed);
    if (placed)
        m_queries.dropsPlaced.fetch_add(1, std::memory_order_relaxed);
    return placed;
}

// Picks a spot around centre, follows the rain down to the bottom of the box, snaps there to a
// grid point and goes back up. fallLimit is written even when no drop is placed.
bool CRainMap::PlaceDrop(Vec3& offset, Vec3& direction, float& fallLimit, const Vec3& centre, float minDistance,
                         float maxDistance, bool splash, float heightOffset, CCrtRandom& random) const
{
    const Vec3& d = m_direction;
    direction = -d;
    // Two random numbers are drawn on every call, angle first, whatever the outcome, so a seeded
    // sequence stays in step. The radius is uniform in distance, not in area, which makes drops
    // denser near the centre.
    const float theta = float(random.Next()) / 32767.0f * kTwoPi;
    const float r = minDistance + (maxDistance - minDistance) * float(random.Next()) / 32767.0f;
    // Length of the path from the start height down to the bottom: a centre 20 above it with
    // offset 5 gives about 25.15.
    const float m = std::max(0.0f, heightOffset - (centre.z - m_rainBounds.min.z) / d.z);
    const float x = centre.x + m * d.x + r * std::cos(theta);
    const float y = centre.y + m * d.y + r * std::sin(theta);
    int32_t column = 0, row = 0;
    const bool inside = WorldToGrid(Vec3(x, y, 0.0f), column, row);
    float limit = splash ? m_splashHeight : m_rainHeight;
    // Without a grid the drop is not snapped to grid points.
    Vec3 snapped(x, y, 0.0f);
    if (m_width > 0 && m_height > 0)
    {
        int32_t c = 0, rw = 0;
        const AABB& b = m_rainBounds;
        // The mapping of Cell without its range check, because a drop outside the grid is snapped
        // as well. Clamping to 2e9 keeps the conversion to int32_t defined.
        const float fc = (x - b.min.x) * float(m_width) / (b.max.x - b.min.x) + 0.5f;
        const float fr = (y - b.min.y) * float(m_height) / (b.max.y - b.min.y) + 0.5f;
        c = std::isfinite(fc) ? int32_t(std::clamp(fc, -2.0e9f, 2.0e9f)) : 0;
        rw = std::isfinite(fr) ? int32_t(std::clamp(fr, -2.0e9f, 2.0e9f)) : 0;
        snapped = GridToWorld(c, rw);
    }
    // Takes back the slide of length m, so x and y are relative to centre again at the start
    // height.
    offset = Vec3(snapped.x - m * d.x - centre.x, snapped.y - m * d.y - centre.y, 0.0f);
    limit = std::min(limit, m);
    fallLimit = limit;
    if (inside)
    {
        // Distance along the rain from the centre's level to the blocker. With m = 25.15, a
        // blocker at 10.08 and offset 5 it is 10.07, which shortens a rain height of 20 to 10.07.
        // A blocker above the centre makes it negative, and the limit of 0 then rejects the drop.
        const float g = m - float(m_heights[uint32_t(row) * m_width + uint32_t(column)]) / 65535.0f * RayLength() -
                        heightOffset;
        limit = std::min(limit, std::max(g, 0.0f));
        fallLimit = limit;
        if (!splash)
            return limit >= 0.001f;
        // A splash needs a surface below the centre's level and nearer than the splash height; the
        // offset is then moved down the rain onto it.
        if (g > 0.0f && g < m_splashHeight)
        {
            offset = offset + d * g;
            return true;
        }
    }
    // Outside the grid no surface is known, so splashes fail and rain falls up to the limit.
    return !splash && limit >= 0.001f;
}

void CRainMap::SetPaused(bool paused, IDrawEntityHooks& hooks)
{
    m_paused = paused;
    // Both indices are passed on even when they are -1, so the hook has to accept that value.
    hooks.SetEmittersPaused(m_rainFx, paused);
    hooks.SetEmittersPaused(m_splashFx, paused);
}

void CRainMap::Tick(const Vec3& cameraPosition, bool rainEnable, bool rainLock, IDrawEntityHooks& hooks)
{
    UpdateDirection();
    // Paused is the opposite of enabled, so this fires on a change and not every frame.
    if (m_used && m_enabled && m_paused != !rainEnable)
        SetPaused(!rainEnable, hooks);
    // The lock holds the effects where they are; pausing has already been handled above and still
    // works while locked.
    if (rainLock)
        return;
    if (m_rainFx >= 0)
        hooks.SetEntityPosition(m_rainFx, cameraPosition + Vec3(0.0f, 0.0f, m_rainHeight * 0.5f));
    if (m_splashFx >= 0)
        hooks.SetEntityPosition(m_splashFx, cameraPosition + Vec3(0.0f, 0.0f, m_splashHeight * 0.5f));
}

void CRainMap::DebugWindow(const Vec3& cameraPosition, uint32_t& column0, uint32_t& column1, uint32_t& row0,
                           uint32_t& row1) const
{
    const AABB& b = m_rainBounds;
    auto window = [](float value, float min, float max, uint32_t count, uint32_t& start, uint32_t& end) {
        // The mapping of Cell in double. For 2045 cells, cell 1000 gives 950 to 1050 and cell 2030
        // gives 1980 to 2045. A camera far past the end gives an empty window, one far before the
        // start the first 100 cells.
        const double f = (double(value) - min) * count / (double(max) - min) + 0.5;
        const double cell = std::isfinite(f) ? std::trunc(f) : 0.0;
        start = uint32_t(std::clamp(cell - 50.0, 0.0, double(count)));
        end = uint32_t(std::clamp(double(start) + 100.0, 0.0, double(count)));
    };
    window(cameraPosition.x, b.min.x, b.max.x, m_width, column0, column1);
    window(cameraPosition.y, b.min.y, b.max.y, m_height, row0, row1);
}

void CRainMap::DrawDebug(CLineRender& drawer, const Vec3& cameraPosition) const
{
    if (m_width == 0 || m_height == 0)
        return;
    uint32_t c0, c1, r0, r1;
    DebugWindow(cameraPosition, c0, c1, r0, r1);
    const uint64_t cells = uint64_t(c1 - c0) * (r1 - r0);
    const float ray = RayLength();
    if (cells > 0)
    {
        // Two vertices per cell, matching the two writes in the inner loop.
        SLineVertex* out = drawer.BeginPrimitives(2 * cells, kDebugList, line_render::kTopologyLines, nullptr,
                                                  nullptr, line_render::kBlendAlphaColour, 0.0f, nullptr);
        if (out != nullptr)
        {
            for (uint32_t row = r0; row < r1; ++row)
            {
                for (uint32_t column = c0; column < c1; ++column)
                {
                    const float h = float(m_heights[row * m_width + column]) / 65535.0f * ray;
                    // The rain points down, so subtracting it climbs from the grid point at the
                    // bottom to the blocker. The line then marks the next 0.2 units upstream.
                    const Vec3 from = GridToWorld(int32_t(column), int32_t(row)) - m_direction * h;
                    const Vec3 to = from - m_direction * 0.2f;
                    *out++ = SLineVertex{from.x, from.y, from.z, kDebugColour, 0.0f, 0.0f};
                    *out++ = SLineVertex{to.x, to.y, to.z, kDebugColour, 0.0f, 0.0f};
                }
            }
            drawer.EndPrimitives();
        }
    }
    // The scale is state of the shared drawer, so it is set back to 1 once the box is drawn.
    drawer.alphaScale = 0.3f;
    drawer.FillBox3D(kDebugColour, m_rainBounds, kDebugList);
    drawer.alphaScale = 1.0f;
}
