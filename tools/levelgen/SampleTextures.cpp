#include "tools/levelgen/SampleTextures.h"

#include "platform/image/DdsFile.h"
#include "tools/levelgen/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
struct SColour
{
    float r, g, b;
};

struct SColourAlpha
{
    SColour colour;
    float a;
};

// A width x height RGBA picture with its mip chain (each level the box
// filter of the one above), as an image of its own bytes.
image::SImage MipChainWithAlpha(uint32_t width, uint32_t height,
                                const std::function<SColourAlpha(float u, float v)>& texel)
{
    std::vector<std::vector<float>> levels;
    std::vector<float> top(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const SColourAlpha c = texel((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            float* p = &top[(size_t(y) * width + x) * 4];
            p[0] = c.colour.r;
            p[1] = c.colour.g;
            p[2] = c.colour.b;
            p[3] = c.a;
        }
    levels.push_back(top);
    image::SImage picture;
    picture.format = gpu::Format::R8G8B8A8_UNORM;
    picture.width = width;
    picture.height = height;
    picture.arraySize = 1;
    std::vector<uint8_t> bytes;
    uint32_t w = width, h = height;
    for (;;)
    {
        const std::vector<float>& level = levels.back();
        image::SSubresource sub;
        sub.offset = uint32_t(bytes.size());
        sub.width = w;
        sub.height = h;
        sub.rowPitch = w * 4;
        sub.size = w * h * 4;
        picture.subresources.push_back(sub);
        for (float value : level)
            bytes.push_back(uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)));
        if (w == 1 && h == 1)
            break;
        const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
        std::vector<float> next(size_t(nw) * nh * 4, 0.0f);
        for (uint32_t y = 0; y < nh; ++y)
            for (uint32_t x = 0; x < nw; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                {
                    float sum = 0.0f;
                    for (uint32_t dy = 0; dy < 2; ++dy)
                        for (uint32_t dx = 0; dx < 2; ++dx)
                            sum += level[(size_t(std::min(y * 2 + dy, h - 1)) * w + std::min(x * 2 + dx, w - 1)) * 4 + c];
                    next[(size_t(y) * nw + x) * 4 + c] = sum * 0.25f;
                }
        levels.push_back(next);
        w = nw;
        h = nh;
    }
    picture.mipCount = uint32_t(picture.subresources.size());
    picture.SetOwned(std::move(bytes));
    return picture;
}

// A single-level RGBA picture whose texels are value(x, y) in every channel.
image::SImage SingleLevel(uint32_t width, uint32_t height, const std::function<float(uint32_t x, uint32_t y)>& value)
{
    image::SImage picture;
    picture.format = gpu::Format::R8G8B8A8_UNORM;
    picture.width = width;
    picture.height = height;
    picture.arraySize = 1;
    image::SSubresource sub;
    sub.width = width;
    sub.height = height;
    sub.rowPitch = width * 4;
    sub.size = width * height * 4;
    picture.subresources.push_back(sub);
    std::vector<uint8_t> bytes;
    bytes.reserve(sub.size);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t v = uint8_t(std::lround(std::clamp(value(x, y), 0.0f, 1.0f) * 255.0f));
            bytes.insert(bytes.end(), {v, v, v, 255});
        }
    picture.mipCount = 1;
    picture.SetOwned(std::move(bytes));
    return picture;
}

// An opaque picture.
image::SImage MipChain(uint32_t width, uint32_t height, const std::function<SColour(float u, float v)>& texel)
{
    return MipChainWithAlpha(width, height, [&texel](float u, float v) { return SColourAlpha{texel(u, v), 1.0f}; });
}

// A smooth value noise over a repeating grid of cells x cells, 0 to 1.
float Noise(float u, float v, int cells, uint32_t seed)
{
    auto hash = [seed](int x, int y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const float x = u * float(cells), y = v * float(cells);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    auto at = [&](int dx, int dy) { return hash((x0 + dx) % cells, (y0 + dy) % cells); };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return a + (b - a) * sy;
}

// The tiles' height: 1 on a tile, falling into the grout at the edges of
// the 0.5 tiles (coordinates in metres, the texture a metre wide).
float TileHeight(float u, float v)
{
    auto edge = [](float t) {
        const float inTile = std::fmod(t * 2.0f, 1.0f);
        const float d = std::min(inTile, 1.0f - inTile) * 0.5f; // metres to the nearest grout line
        return std::clamp((d - 0.006f) / 0.01f, 0.0f, 1.0f);
    };
    return std::min(edge(u), edge(v));
}

float PlasterHeight(float u, float v)
{
    return 0.6f * Noise(u, v, 8, 3) + 0.3f * Noise(u, v, 16, 4) + 0.1f * Noise(u, v, 32, 5);
}

// The tangent-space normal of a height field (x along u, y along v), packed
// n / 2 + 1 / 2; strength: height change per texture width.
SColour NormalOf(const std::function<float(float, float)>& height, float u, float v, float step, float strength)
{
    const float du = (height(u + step, v) - height(u - step, v)) / (2.0f * step) * strength;
    const float dv = (height(u, v + step) - height(u, v - step)) / (2.0f * step) * strength;
    const float length = std::sqrt(du * du + dv * dv + 1.0f);
    return {(-du / length) * 0.5f + 0.5f, (-dv / length) * 0.5f + 0.5f, (1.0f / length) * 0.5f + 0.5f};
}

SColour Mix(SColour a, SColour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// From the picture's centre: 0 there, 1 at the middle of each edge.
float Radius(float u, float v)
{
    const float x = 2.0f * u - 1.0f, y = 2.0f * v - 1.0f;
    return std::sqrt(x * x + y * y);
}

// 0 at a, 1 at b, smooth between.
float Smooth(float a, float b, float t)
{
    const float x = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// A shot's mark: a dark hole, a chipped grey rim cracked outward, soot
// fading out well inside the picture's edges.
SColourAlpha ShotMark(float u, float v)
{
    const float r = Radius(u, v);
    const float n = 0.6f * Noise(u, v, 8, 11) + 0.4f * Noise(u, v, 16, 12);
    const float angle = std::atan2(v - 0.5f, u - 0.5f);
    const float hole = 0.16f + 0.04f * n, rim = 0.3f + 0.1f * n, soot = 0.62f + 0.25f * n;
    if (r < hole)
        return {{0.03f, 0.03f, 0.03f}, 1.0f};
    const bool crack = std::fabs(std::sin(angle * 5.0f + n * 4.0f)) < 0.07f && r < 0.55f + 0.2f * n;
    if (crack)
        return {{0.05f, 0.05f, 0.05f}, 0.9f * (1.0f - Smooth(0.4f, 0.75f, r))};
    if (r < rim)
    {
        const float grey = 0.22f + 0.25f * n;
        return {{grey, grey * 0.98f, grey * 0.95f}, 1.0f};
    }
    return {{0.08f, 0.075f, 0.07f}, 0.85f * (1.0f - Smooth(rim, soot, r))};
}

// An explosion's scorch: a ragged blot of soot, black in the middle and
// brown toward its edge, mottled, fading out inside the picture's edges.
SColourAlpha Scorch(float u, float v)
{
    const float r = Radius(u, v);
    const float edge = 0.68f + 0.22f * Noise(u, v, 6, 21) + 0.08f * Noise(u, v, 24, 22);
    const float mottle = 0.7f + 0.3f * Noise(u, v, 32, 23);
    const float alpha = std::clamp((edge - r) / 0.25f, 0.0f, 1.0f) * (1.0f - Smooth(0.85f, 0.97f, r)) * mottle;
    const SColour core{0.03f, 0.028f, 0.025f}, rim{0.2f, 0.13f, 0.07f};
    return {Mix(core, rim, Smooth(0.1f, 0.9f, r / std::max(edge, 0.01f))), alpha};
}

// A soft white drop, for sprites tinted by their emitter's colours.
SColourAlpha Droplet(float u, float v)
{
    const float r = Radius(u, v);
    const float a = std::max(0.0f, 1.0f - r * r);
    return {{1.0f, 1.0f, 1.0f}, a * a};
}

// A puff of flame: yellow-white at its heart, orange to red toward its
// ragged edge.
SColourAlpha Flame(float u, float v)
{
    const float r = Radius(u, v) * (0.85f + 0.3f * Noise(u, v, 8, 41));
    const SColour heart{1.0f, 0.95f, 0.7f}, body{1.0f, 0.55f, 0.15f}, edge{0.8f, 0.15f, 0.05f};
    const SColour colour = r < 0.5f ? Mix(heart, body, r / 0.5f) : Mix(body, edge, std::min((r - 0.5f) / 0.5f, 1.0f));
    const float a = std::max(0.0f, 1.0f - r * r);
    return {colour, a * a};
}

// A face of machined metal for a box's faces (each face the whole picture):
// light in the middle, a darker edge around it, a faint grain along u.
SColour Gunmetal(float u, float v)
{
    const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
    const float shade = (0.55f + 0.45f * Smooth(0.02f, 0.14f, edge)) * (0.95f + 0.05f * Noise(u, v * 0.25f, 16, 51));
    return {shade, shade, shade};
}

// A woven sleeve: a fine twill of light and dark threads, seamed by a
// darker edge so that the faces of the arms' boxes read apart.
SColour Sleeve(float u, float v)
{
    const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
    const float twill = std::fabs(std::fmod((u + v) * 16.0f, 1.0f) - 0.5f) * 2.0f;
    const float shade = (0.6f + 0.4f * Smooth(0.02f, 0.12f, edge)) * (0.86f + 0.1f * twill) *
                        (0.94f + 0.06f * Noise(u, v, 16, 61));
    return {shade, shade, shade};
}

// Green blades of grass: streaks along v, each a little lighter or darker
// and yellower or bluer, darker toward the root (v 1). The plants show it
// as it is (their material's colouring is white), however they are drawn.
SColour Blades(float u, float v)
{
    const float across = u * 12.0f + 1.5f * Noise(u, v, 4, 31);
    const float blade = std::fabs(std::fmod(across, 1.0f) - 0.5f) * 2.0f;
    const float which = std::floor(across) / 12.0f;
    const float shade = (0.75f + 0.25f * Noise(which, 0.5f, 12, 32) - 0.3f * blade * blade) * (1.0f - 0.35f * v);
    const float hue = Noise(which, 0.25f, 12, 33) - 0.5f;
    return {shade * (0.32f + 0.2f * hue), shade * 0.6f, shade * (0.22f - 0.1f * hue)};
}

bool Write(const std::filesystem::path& programFolder, const std::string& name, const image::SImage& picture,
           std::string& error)
{
    const std::vector<uint8_t> bytes = image::WriteDds(picture);
    if (bytes.empty())
    {
        error = "the texture " + name + " makes no DDS file";
        return false;
    }
    return WriteWhole(programFolder / "data/textures/generated" / (name + ".dds"), bytes, error);
}
} // namespace

std::string SampleTextureName(const std::string& name) { return name; }

std::string SampleDecalTextureName(const std::string& decal) { return decal + "_d"; }

bool WriteSampleTextures(const std::filesystem::path& programFolder, std::string& error)
{
    constexpr uint32_t kSize = 128;
    constexpr float kStep = 1.0f / float(kSize);
    const image::SImage tiles = MipChain(kSize, kSize, [](float u, float v) {
        const float h = TileHeight(u, v);
        // Each tile a little lighter or darker than its neighbours, a faint
        // mottle over all.
        const int tile = int(u * 2.0f) + 2 * int(v * 2.0f);
        const float shade = 0.9f + 0.06f * float((tile * 5) % 3) + 0.05f * (Noise(u, v, 16, 1) - 0.5f);
        return Mix({0.55f, 0.53f, 0.5f}, {shade, shade, shade}, h);
    });
    const image::SImage tilesNormal = MipChain(
        kSize, kSize, [](float u, float v) { return NormalOf(TileHeight, u, v, 1.0f / float(kSize), 0.6f); });
    const image::SImage plaster = MipChain(kSize, kSize, [](float u, float v) {
        const float shade = 0.82f + 0.18f * PlasterHeight(u, v);
        return SColour{shade, shade * 0.98f, shade * 0.95f};
    });
    const image::SImage plasterNormal =
        MipChain(kSize, kSize, [](float u, float v) { return NormalOf(PlasterHeight, u, v, kStep, 0.25f); });
    const image::SImage sky = MipChain(4, 64, [](float, float v) {
        // v 0 the zenith, 0.5 the horizon, 1 straight down.
        const SColour zenith{0.22f, 0.42f, 0.78f}, horizon{0.78f, 0.86f, 0.94f}, below{0.55f, 0.58f, 0.6f};
        if (v < 0.5f)
            return Mix(zenith, horizon, std::pow(v / 0.5f, 2.2f));
        return Mix(horizon, below, std::min((v - 0.5f) / 0.1f, 1.0f));
    });
    // Every one of the 4096 texels a different step of 0 .. 1, in an order
    // shuffled by a fixed generator, so a dissolve of any amount removes
    // that share of the pixels, scattered.
    constexpr uint32_t kMaskSide = 64;
    std::vector<uint32_t> order(kMaskSide * kMaskSide);
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    uint32_t state = 0x9E3779B9u;
    for (uint32_t i = uint32_t(order.size()) - 1; i > 0; --i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::swap(order[i], order[state % (i + 1)]);
    }
    const image::SImage dissolveMask = SingleLevel(kMaskSide, kMaskSide, [&order](uint32_t x, uint32_t y) {
        return float(order[y * kMaskSide + x]) / float(kMaskSide * kMaskSide - 1);
    });
    const image::SImage shotMark = MipChainWithAlpha(64, 64, ShotMark);
    const image::SImage scorch = MipChainWithAlpha(128, 128, Scorch);
    const image::SImage droplet = MipChainWithAlpha(32, 32, Droplet);
    const image::SImage rainDrop = MipChainWithAlpha(8, 32, Droplet);
    const image::SImage flame = MipChainWithAlpha(32, 32, Flame);
    const image::SImage gunmetal = MipChain(32, 32, Gunmetal);
    const image::SImage sleeve = MipChain(64, 64, Sleeve);
    const image::SImage blades = MipChain(64, 64, Blades);
    return Write(programFolder, "sample_tiles", tiles, error) &&
           Write(programFolder, "sample_tiles_n", tilesNormal, error) &&
           Write(programFolder, "sample_plaster", plaster, error) &&
           Write(programFolder, "sample_plaster_n", plasterNormal, error) &&
           Write(programFolder, "sample_sky", sky, error) && Write(programFolder, "dissolvemask", dissolveMask, error) &&
           Write(programFolder, SampleDecalTextureName("sample_shot_mark"), shotMark, error) &&
           Write(programFolder, SampleDecalTextureName("sample_scorch"), scorch, error) &&
           Write(programFolder, "sample_droplet", droplet, error) &&
           Write(programFolder, "sample_rain_drop", rainDrop, error) &&
           Write(programFolder, "sample_flame", flame, error) &&
           Write(programFolder, "sample_gunmetal", gunmetal, error) &&
           Write(programFolder, "sample_sleeve", sleeve, error) &&
           Write(programFolder, "sample_blades", blades, error);
}
