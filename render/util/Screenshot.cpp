/*
 * Computes a screenshot's frame flags, sample projections and file name. ScreenshotProjection
 * shifts the frustum by a fraction of a pixel, so that samples drawn with different shifts can be
 * summed into one picture. NextScreenshotNumber supplies the number that ScreenshotFileName puts
 * into the name.
 */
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
    // Weapon gives 0xFFF1, overlay 0xFFFA, both 0xFFFB; bit 2 stays clear in each case.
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
    // Grid 0 is treated as 1, which also keeps the divisions by n valid.
    n = std::max(n, 1u);
    if (!png && n == 1)
    {
        const float yScale = 1.0f / std::tan(fov * 0.5f);
        p.m[1][1] = yScale;
        p.m[0][0] = yScale * float(h) / float(w);
        return p;
    }
    // Half height and half width at the near plane, in double because the shifts below are tiny
    // beside them.
    const double k0 = double(zn) * std::tan(double(fov) * 0.5);
    const double k1 = k0 * double(w) / double(h);
    const float* s = kScreenshotSamples[sample % kScreenshotSampleCount];
    const double dn = double(n);
    // The bracket reduces to (column + s) / n of a pixel: n = 2, column 1 and s = 0.375 give
    // 0.6875.
    const double cx = 2.0 * ((s[0] - 0.5) / dn + (2.0 * column + 1.0) / (2.0 * dn)) / double(w) * k1;
    // Rows count downwards while y points up, hence n - 1 - row; row must be below n or the
    // unsigned subtraction wraps. Dividing by w is right here too, since k1 / w equals k0 / h.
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

int32_t ScreenshotCoordinate(float value)
{
    // Truncation goes towards zero, so 1.236 gives 124 but -1.238 gives -123.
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
    // Gaps are reused: with 00 and 02 on disk the answer is 1.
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
