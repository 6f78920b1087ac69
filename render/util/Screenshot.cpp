#include "render/util/Screenshot.h"

#include "core/DynArray.h"
#include "filesystem/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const float kScreenshotSamples[kScreenshotSampleCount][2] = {
    {0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
    {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
    {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
    {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f},
};

uint32_t ScreenshotFrameFlags(uint32_t requestFlags)
{
    uint32_t flags = 0xFFF0u;
    if (requestFlags & SCREENSHOT_WEAPON)
        flags |= 1u;
    if (requestFlags & SCREENSHOT_OVERLAY)
        flags |= 0xAu;
    return flags;
}

Matrix44 ScreenshotProjection(float fov, float zn, float zf, uint32_t w, uint32_t h, uint32_t n, uint32_t row,
                              uint32_t column, uint32_t sample, bool png)
{
    Matrix44 p;
    p.m[2][2] = zf / (zn - zf);
    p.m[2][3] = -1.0f;
    p.m[3][2] = zn * zf / (zn - zf);
    p.m[3][3] = 0.0f;
    n = std::max(n, 1u);
    if (!png && n == 1)
    {
        const float yScale = 1.0f / std::tan(fov * 0.5f);
        p.m[1][1] = yScale;
        p.m[0][0] = yScale * float(h) / float(w);
        return p;
    }
    const double k0 = double(zn) * std::tan(double(fov) * 0.5);
    const double k1 = k0 * double(w) / double(h);
    const float* s = kScreenshotSamples[sample % kScreenshotSampleCount];
    const double dn = double(n);
    const double cx = 2.0 * ((s[0] - 0.5) / dn + (2.0 * column + 1.0) / (2.0 * dn)) / double(w) * k1;
    const double cy = 2.0 * ((s[1] - 0.5) / dn + (2.0 * (n - 1 - row) + 1.0) / (2.0 * dn)) / double(w) * k1;
    const double left = cx - k1;
    const double right = cx + k1;
    const double bottom = cy - k0;
    const double top = cy + k0;
    p.m[0][0] = float(2.0 * zn / (right - left));
    p.m[1][1] = float(2.0 * zn / (top - bottom));
    p.m[2][0] = float((right + left) / (right - left));
    p.m[2][1] = float((top + bottom) / (top - bottom));
    return p;
}

void CScreenshotAccumulator::Begin(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    m_sum.assign(size_t(width) * height * 4, 0.0f);
    m_samples = 0;
}

void CScreenshotAccumulator::Add(const uint8_t* pixels, bool first)
{
    if (first)
    {
        std::fill(m_sum.begin(), m_sum.end(), 0.0f);
        m_samples = 0;
    }
    for (size_t i = 0; i < m_sum.size(); ++i)
        m_sum[i] += float(pixels[i]);
    ++m_samples;
}

std::vector<uint8_t> CScreenshotAccumulator::Resolve() const
{
    std::vector<uint8_t> out(m_sum.size(), 0);
    if (m_samples == 0)
        return out;
    const float scale = 1.0f / float(m_samples);
    for (size_t i = 0; i < m_sum.size(); ++i)
        out[i] = uint8_t(std::clamp(m_sum[i] * scale + 0.5f, 0.0f, 255.0f));
    return out;
}

std::vector<uint8_t> StretchImage(const uint8_t* source, uint32_t w, uint32_t h, uint32_t tw, uint32_t th)
{
    std::vector<uint8_t> out(size_t(tw) * th * 4, 0);
    if (w == 0 || h == 0)
        return out;
    for (uint32_t y = 0; y < th; ++y)
    {
        const float fy = std::clamp((y + 0.5f) * float(h) / float(th) - 0.5f, 0.0f, float(h - 1));
        const uint32_t y0 = uint32_t(fy);
        const uint32_t y1 = std::min(y0 + 1, h - 1);
        const float ty = fy - float(y0);
        for (uint32_t x = 0; x < tw; ++x)
        {
            const float fx = std::clamp((x + 0.5f) * float(w) / float(tw) - 0.5f, 0.0f, float(w - 1));
            const uint32_t x0 = uint32_t(fx);
            const uint32_t x1 = std::min(x0 + 1, w - 1);
            const float tx = fx - float(x0);
            for (uint32_t c = 0; c < 4; ++c)
            {
                auto at = [&](uint32_t px, uint32_t py) { return float(source[(size_t(py) * w + px) * 4 + c]); };
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                out[(size_t(y) * tw + x) * 4 + c] = uint8_t(std::clamp(top + (bottom - top) * ty + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    return out;
}

int32_t ScreenshotCoordinate(float value)
{
    return int32_t(std::trunc(100.0f * value + 0.5f));
}

String ScreenshotFileName(const String& folder, uint32_t number, const Vec3& position)
{
    char name[128];
    std::snprintf(name, sizeof(name), "/screen_%.2u %d %d %d.png", number, ScreenshotCoordinate(position.x),
                  ScreenshotCoordinate(position.y), ScreenshotCoordinate(position.z));
    return folder + name;
}

uint32_t NextScreenshotNumber(CFileSystem& files, const String& folder)
{
    for (uint32_t number = 0;; ++number)
    {
        char mask[32];
        std::snprintf(mask, sizeof(mask), "screen_%.2u*.png", number);
        // From the disk every time: a cached listing would not show the
        // picture written a moment ago.
        TDynArray<String> found;
        if (files.ListFiles(folder, String(mask), found, nullptr, false) == 0)
            return number;
    }
}
