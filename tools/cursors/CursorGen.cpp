// Makes the program's pictures: the window icon and the four arrow cursor
// bitmaps (for viewport heights below 768, below 1024, below 1200, and 1200
// or more), as 32-bit ".bmp" files. Black is the cursors' transparent key
// colour, so the arrow is white with a dark grey rim on black.
// Usage: cursorgen OUTPUT_FOLDER
#include "platform/win/BitmapFile.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

constexpr uint32_t kKey = 0xFF000000u;    // black: transparent in cursors
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRim = 0xFF303030u;

// The arrow outline on a 16-unit grid, tip at the top left.
constexpr float kArrow[][2] = {{0, 0}, {0, 13}, {3, 10}, {6, 15.5f}, {8.2f, 14.5f}, {5.3f, 9.2f}, {9.5f, 9.2f}};

bool InsideArrow(float x, float y)
{
    bool inside = false;
    const int count = int(sizeof(kArrow) / sizeof(kArrow[0]));
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float xi = kArrow[i][0], yi = kArrow[i][1], xj = kArrow[j][0], yj = kArrow[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

win::SBitmapPixels Arrow(int side)
{
    win::SBitmapPixels pixels;
    pixels.width = pixels.height = side;
    pixels.rgba.assign(size_t(side) * size_t(side), kKey);
    const float scale = 16.0f / float(side) * 1.0f;
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < side && y < side && InsideArrow((float(x) + 0.5f) * scale, (float(y) + 0.5f) * scale);
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            if (!in(x, y))
                continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            pixels.rgba[size_t(y) * size_t(side) + size_t(x)] = edge ? kRim : kWhite;
        }
    return pixels;
}

// A dark disc with a light ring open to the right, the game's initial.
win::SBitmapPixels Icon(int side)
{
    win::SBitmapPixels pixels;
    pixels.width = pixels.height = side;
    pixels.rgba.assign(size_t(side) * size_t(side), 0u);
    const float centre = float(side) / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            const float r = std::sqrt(dx * dx + dy * dy) / centre;
            uint32_t colour = 0;
            if (r <= 1.0f)
                colour = 0xFF402018u; // dark blue
            const bool opening = dx > 0.0f && std::fabs(dy) < 0.35f * centre;
            if (r >= 0.45f && r <= 0.72f && !opening)
                colour = 0xFFE8E0D8u;
            pixels.rgba[size_t(y) * size_t(side) + size_t(x)] = colour;
        }
    return pixels;
}

bool Save(const std::string& path, const win::SBitmapPixels& pixels)
{
    const std::vector<uint8_t> bytes = win::WriteBitmapFile(pixels);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: cursorgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int arrowSides[] = {16, 20, 24, 32};
    bool ok = Save(folder + "/icon.bmp", Icon(32));
    for (int i = 0; i < 4; ++i)
        ok = Save(folder + "/arrow_" + std::to_string(i) + ".bmp", Arrow(arrowSides[i])) && ok;
    if (!ok)
        std::fprintf(stderr, "cursorgen: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
