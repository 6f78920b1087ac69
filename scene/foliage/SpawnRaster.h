#pragma once

// The raster foliage generation scatters instances over: one spawn part's
// triangles drawn into a grid of samples (density weight, height, surface
// normal), two samples per unit on each axis. Sample (c, r) stands for the
// square from (x0 + c / 2, y0 + r / 2) to half a unit more. Later triangles
// overwrite earlier samples. Covered samples run from a triangle's top row
// up to, not including, its bottom row, and from its left edge up to, not
// including, its right edge; a triangle within one row covers nothing.
//
// The arithmetic is the stored files': changing it changes the instances
// generated from the same data.

#include "core/Vec3.h"

#include <cstdint>
#include <vector>

struct SSpawnSample
{
    float weight = 0.0f;
    float height = 0.0f;
    Vec3 normal{0.0f, 0.0f, 0.0f};  // zero where no triangle covers the sample
};

class CSpawnRaster
{
public:
    // A vertex in raster coordinates with its attributes.
    struct SVertex
    {
        float x = 0.0f;
        float y = 0.0f;
        SSpawnSample attributes;
    };

    CSpawnRaster() = default;
    // width x height zero samples with the origin (x0, y0) in whole units.
    CSpawnRaster(int32_t width, int32_t height, int32_t x0, int32_t y0);

    void DrawTriangle(const SVertex vertices[3]);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetX0() const { return m_x0; }
    int32_t GetY0() const { return m_y0; }
    const SSpawnSample& At(int32_t column, int32_t row) const { return m_samples[size_t(row) * m_width + column]; }
    const std::vector<SSpawnSample>& GetSamples() const { return m_samples; }

private:
    struct SEdge
    {
        int32_t startX, startY, endX, endY;
        SSpawnSample start, end;
        int32_t Dy() const { return endY - startY; }
    };
    struct SPoint
    {
        int32_t x;
        SSpawnSample attributes;
    };

    static SEdge MakeEdge(int32_t ax, int32_t ay, const SSpawnSample& a, int32_t bx, int32_t by,
                          const SSpawnSample& b);
    void DrawEdges(const SEdge& longEdge, const SEdge& shortEdge);
    void DrawSpan(const SPoint& a, const SPoint& b, int32_t y);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_x0 = 0;
    int32_t m_y0 = 0;
    std::vector<SSpawnSample> m_samples;
};

// The generation's random sequence: advances counter and returns a value in
// (0, 1], in 32-bit wrap-around integer arithmetic and single precision.
float FoliageRandom(int32_t& counter);
