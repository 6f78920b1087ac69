/*
 * Turns boxes and slopes into an indexed triangle mesh and prints such a mesh as OBJ text.
 * BuildWalkableSurface collects the footprint edges as sorted grid lines, tests each cell once at
 * its centre and passes the cells to keep to CSurfaceBuilder, which appends triangles and shares
 * corners. The centre can speak for the whole cell because no footprint edge runs through a cell.
 */
#include "tools/levelgen/WalkableSurface.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace
{
std::vector<float> GridLines(std::vector<float> lines)
{
    std::sort(lines.begin(), lines.end());
    // Unique drops only equal neighbours, hence the sort first: {2, 0, 2} becomes {0, 2}. The
    // comparison is exact, so edges that differ by rounding stay two lines with a thin cell
    // between them.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

bool Covers(const AABB& box, const Vec2& point)
{
    return point.x > box.min.x && point.x < box.max.x && point.y > box.min.y && point.y < box.max.y;
}

bool Covers(const SWalkableSlope& slope, const Vec2& point)
{
    return point.x > slope.min.x && point.x < slope.max.x && point.y > slope.min.y && point.y < slope.max.y;
}

float SlopeHeight(const SWalkableSlope& slope, float x)
{
    // For x from 2 to 6 and heights from 0 to 1, x = 3 gives t = 0.25 and height 0.25. A slope of
    // zero width would divide by zero, but the strict tests in Covers keep it from being chosen.
    const float t = (x - slope.min.x) / (slope.max.x - slope.min.x);
    return slope.lowZ + t * (slope.highZ - slope.lowZ);
}

// Holds the surface by reference, so the surface must outlive the builder. The map remembers the
// index of each corner already added.
class CSurfaceBuilder
{
public:
    explicit CSurfaceBuilder(SWalkableSurface& surface) : m_surface(surface) {}

    // The cell x0 .. x1, y0 .. y1 as two triangles; z gives each corner's
    // height from its x.
    template <typename Height>
    void AddCell(float x0, float y0, float x1, float y1, Height z)
    {
        const uint32_t a = Vertex(Vec3(x0, y0, z(x0)));
        const uint32_t b = Vertex(Vec3(x1, y0, z(x1)));
        const uint32_t c = Vertex(Vec3(x1, y1, z(x1)));
        const uint32_t d = Vertex(Vec3(x0, y1, z(x0)));
        // Counter-clockwise only while x0 < x1 and y0 < y1, which the sorted, distinct grid lines
        // ensure.
        m_surface.triangles.push_back({a, b, c});
        m_surface.triangles.push_back({a, c, d});
    }

private:
    uint32_t Vertex(const Vec3& p)
    {
        // The new index is stored only if the corner was absent; otherwise the old index comes
        // back. Corners match on exact x, y and z.
        const auto [it, added] = m_indices.emplace(std::make_tuple(p.x, p.y, p.z), uint32_t(m_surface.vertices.size()));
        if (added)
            m_surface.vertices.push_back(p);
        return it->second;
    }

    SWalkableSurface& m_surface;
    std::map<std::tuple<float, float, float>, uint32_t> m_indices;
};
} // namespace

SWalkableSurface BuildWalkableSurface(const std::vector<AABB>& boxes, const std::vector<SWalkableSlope>& slopes,
                                      float headroom)
{
    std::vector<float> xs;
    std::vector<float> ys;
    for (const AABB& box : boxes)
    {
        xs.insert(xs.end(), {box.min.x, box.max.x});
        ys.insert(ys.end(), {box.min.y, box.max.y});
    }
    for (const SWalkableSlope& slope : slopes)
    {
        xs.insert(xs.end(), {slope.min.x, slope.max.x});
        ys.insert(ys.end(), {slope.min.y, slope.max.y});
    }
    xs = GridLines(std::move(xs));
    ys = GridLines(std::move(ys));

    SWalkableSurface surface;
    CSurfaceBuilder builder(surface);
    // Writing j + 1 < size avoids the wrap of size() - 1, so no input gives an empty surface.
    for (size_t j = 0; j + 1 < ys.size(); ++j)
    {
        for (size_t i = 0; i + 1 < xs.size(); ++i)
        {
            const float x0 = xs[i], x1 = xs[i + 1], y0 = ys[j], y1 = ys[j + 1];
            const Vec2 centre(0.5f * (x0 + x1), 0.5f * (y0 + y1));
            // The first covering slope in the list wins, and its cell skips the box tops and their
            // headroom test.
            const auto slope = std::find_if(slopes.begin(), slopes.end(),
                                            [&](const SWalkableSlope& s) { return Covers(s, centre); });
            if (slope != slopes.end())
            {
                builder.AddCell(x0, y0, x1, y1, [&](float x) { return SlopeHeight(*slope, x); });
                continue;
            }
            // One cell per distinct free top height over this cell.
            std::set<float> tops;
            for (const AABB& box : boxes)
            {
                if (!Covers(box, centre))
                    continue;
                const float top = box.max.z;
                // With top 0 and headroom 2, a box from 1.5 to 3 blocks, while one from 2 to 3
                // does not. A box never blocks its own top, as its max.z is not above it.
                const bool blocked = std::any_of(boxes.begin(), boxes.end(), [&](const AABB& other) {
                    return Covers(other, centre) && other.min.z < top + headroom && other.max.z > top;
                });
                if (!blocked)
                    tops.insert(top);
            }
            // Several heights can survive in one cell, such as a floor and a bridge high enough
            // above it.
            for (float top : tops)
                builder.AddCell(x0, y0, x1, y1, [top](float) { return top; });
        }
    }
    return surface;
}

std::string WalkableSurfaceObj(const SWalkableSurface& surface, const std::string& comment)
{
    std::ostringstream text;
    std::istringstream lines(comment);
    for (std::string line; std::getline(lines, line);)
        text << "# " << line << '\n';
    char buffer[96];
    for (const Vec3& v : surface.vertices)
    {
        std::snprintf(buffer, sizeof(buffer), "v %.9g %.9g %.9g\n", v.x, v.y, v.z);
        text << buffer;
    }
    for (const auto& t : surface.triangles)
        text << "f " << t[0] + 1 << ' ' << t[1] + 1 << ' ' << t[2] + 1 << '\n';
    return text.str();
}
