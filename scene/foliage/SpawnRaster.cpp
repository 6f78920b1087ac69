/*
 * Rasterises triangles into a grid of samples holding weight, height and normal, and supplies a
 * repeatable random number. A triangle becomes three downward-ordered edges, its tallest edge is
 * paired with each of the others, and every row between a pair is filled as a span. A later
 * triangle overwrites the samples of an earlier one.
 */
#include "scene/foliage/SpawnRaster.h"

#include <algorithm>

namespace
{
// The normal is blended per component and not rescaled, so it is generally not of unit length.
SSpawnSample LerpSample(const SSpawnSample& a, const SSpawnSample& b, float t)
{
    SSpawnSample out;
    out.weight = a.weight + (b.weight - a.weight) * t;
    out.height = a.height + (b.height - a.height) * t;
    out.normal.x = a.normal.x + (b.normal.x - a.normal.x) * t;
    out.normal.y = a.normal.y + (b.normal.y - a.normal.y) * t;
    out.normal.z = a.normal.z + (b.normal.z - a.normal.z) * t;
    return out;
}
} // namespace

float FoliageRandom(int32_t& counter)
{
    // Unsigned arithmetic lets the counter and the hash wrap without undefined behaviour. The
    // result depends on the counter alone, so the same start repeats the same sequence.
    uint32_t c = uint32_t(counter) + 1u;
    counter = int32_t(c);
    const uint32_t h = c ^ (c << 13);
    const uint32_t v = (h * (h * h * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    constexpr float kScale = 1.0f / 1073741824.0f;  // 2^-30
    // Maps v to 0 to 1, both ends included: v = 0 gives 1, v = 2^30 gives 0.5, and the largest v
    // rounds to 2^31 as a float and gives 0.
    float result = 1.0f - float(v) * kScale;
    result = result + 1.0f;
    return result * 0.5f;
}

CSpawnRaster::CSpawnRaster(int32_t width, int32_t height, int32_t x0, int32_t y0)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_x0(x0), m_y0(y0),
      m_samples(size_t(m_width) * size_t(m_height))
{
}

CSpawnRaster::SEdge CSpawnRaster::MakeEdge(int32_t ax, int32_t ay, const SSpawnSample& a, int32_t bx, int32_t by,
                                           const SSpawnSample& b)
{
    // From the smaller y; for equal y the pair's second vertex starts.
    if (ay < by)
        return {ax, ay, bx, by, a, b};
    return {bx, by, ax, ay, b, a};
}

void CSpawnRaster::DrawTriangle(const SVertex vertices[3])
{
    int32_t x[3];
    int32_t y[3];
    for (int k = 0; k < 3; ++k)
    {
        x[k] = int32_t(vertices[k].x);
        y[k] = int32_t(vertices[k].y);
    }
    const SEdge edges[3] = {
        MakeEdge(x[0], y[0], vertices[0].attributes, x[1], y[1], vertices[1].attributes),
        MakeEdge(x[1], y[1], vertices[1].attributes, x[2], y[2], vertices[2].attributes),
        MakeEdge(x[2], y[2], vertices[2].attributes, x[0], y[0], vertices[0].attributes),
    };
    const int32_t dy0 = edges[0].Dy();
    const int32_t dy1 = edges[1].Dy();
    const int32_t dy2 = edges[2].Dy();
    // The tallest edge spans all rows of the triangle. For y values 0, 3 and 10 the heights are 3,
    // 7 and 10, so edge 2 is paired with edges 0 and 1.
    const int longEdge = std::max(dy0, dy1) < dy2 ? 2 : (dy0 < dy1 ? 1 : 0);
    DrawEdges(edges[longEdge], edges[(longEdge + 1) % 3]);
    DrawEdges(edges[longEdge], edges[(longEdge + 2) % 3]);
}

void CSpawnRaster::DrawEdges(const SEdge& L, const SEdge& S)
{
    if (L.Dy() == 0 || S.Dy() == 0)
        return;
    const float stepL = 1.0f / float(L.Dy());
    const float stepS = 1.0f / float(S.Dy());
    // Starts L at the row where S begins: L from 0 to 10 and S from 3 give 0.3. S.endY is
    // excluded, so the row where two short edges meet is drawn once.
    float tL = float(S.startY - L.startY) * stepL;
    float tS = 0.0f;
    for (int32_t y = S.startY; y < S.endY; ++y, tL += stepL, tS += stepS)
    {
        const SPoint a{L.startX + int32_t(tL * float(L.endX - L.startX)), LerpSample(L.start, L.end, tL)};
        const SPoint b{S.startX + int32_t(tS * float(S.endX - S.startX)), LerpSample(S.start, S.end, tS)};
        if (a.x <= b.x)
            DrawSpan(a, b, y);
        else
            DrawSpan(b, a, y);
    }
}

void CSpawnRaster::DrawSpan(const SPoint& a, const SPoint& b, int32_t y)
{
    // Equal ends would divide by zero below.
    if (a.x == b.x || y < 0 || y >= m_height)
        return;
    const float width = float(b.x - a.x);
    for (int32_t x = std::max(a.x, 0); x < b.x && x < m_width; ++x)
    {
        // Measured from the uncut start: a span from -2 to 6 begins at x = 0 with t = 0.25.
        const float t = float(x - a.x) / width;
        m_samples[size_t(y) * m_width + x] = LerpSample(a.attributes, b.attributes, t);
    }
}
