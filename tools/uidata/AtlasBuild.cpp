#include "tools/uidata/AtlasBuild.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include <zlib.h>

#include "platform/image/StbCodecs.h"

namespace
{
constexpr uint32_t kGap = 1;

void Blit(const SRgbaPicture& sprite, uint32_t x, uint32_t y, SRgbaPicture& target)
{
    for (uint32_t row = 0; row < sprite.height; ++row)
        std::memcpy(&target.rgba[(size_t(y + row) * target.width + x) * 4], &sprite.rgba[size_t(row) * sprite.width * 4],
                    size_t(sprite.width) * 4);
}

void PutBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}
} // namespace

bool BuildAtlas(const SAtlasSource& source, const std::string& fileName, SBuiltAtlas& out, std::string& error)
{
    out = SBuiltAtlas();
    out.picture = SRgbaPicture{source.width, source.height,
                               std::vector<uint8_t>(size_t(source.width) * source.height * 4, 0)};
    out.placed.resize(source.sprites.size());
    std::vector<size_t> order(source.sprites.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return source.sprites[a].height > source.sprites[b].height; });
    uint32_t x = 0, y = 0, shelf = 0;
    for (const size_t index : order)
    {
        const SSpriteSource& sprite = source.sprites[index];
        if (x + sprite.width > source.width)
        {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        if (x + sprite.width > source.width || y + sprite.height > source.height)
        {
            error = fileName + ":" + std::to_string(sprite.line) + ": the sprite \"" + sprite.name +
                    "\" does not fit the " + std::to_string(source.width) + " x " + std::to_string(source.height) +
                    " texture";
            return false;
        }
        Blit(PaintSprite(sprite), x, y, out.picture);
        out.placed[index] = SPlacedSprite{sprite.name, x, y, sprite.width, sprite.height};
        x += sprite.width + kGap;
        shelf = std::max(shelf, sprite.height);
    }
    return true;
}

std::string AtlasDescriptionText(const SAtlasSource& source, const SBuiltAtlas& atlas)
{
    std::string text = std::string("# The UI atlas, made by ") + kUiDataTool + "; do not edit.\n";
    text += source.texture + " 0 Texture 0 0 " + std::to_string(source.width) + " " + std::to_string(source.height) +
            " " + source.texture + "\n";
    uint32_t id = 1;
    for (const SPlacedSprite& sprite : atlas.placed)
        text += sprite.name + " " + std::to_string(id++) + " Sprite " + std::to_string(sprite.x) + " " +
                std::to_string(sprite.y) + " " + std::to_string(sprite.width) + " " + std::to_string(sprite.height) +
                " " + source.texture + "\n";
    return text;
}

std::vector<uint8_t> AtlasPngBytes(const SBuiltAtlas& atlas)
{
    const SRgbaPicture& picture = atlas.picture;
    std::vector<uint8_t> png = image::EncodePng(picture.width, picture.height, picture.rgba.data(), picture.width * 4);
    // Signature (8 bytes), then the header chunk: length, type, 13 bytes,
    // CRC.
    constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    if (png.size() < kAfterHeader)
        return png;
    std::vector<uint8_t> chunk;
    const std::string body = std::string("Software") + '\0' + kUiDataTool;
    PutBigEndian(chunk, uint32_t(body.size()));
    const size_t typeAt = chunk.size();
    chunk.insert(chunk.end(), {'t', 'E', 'X', 't'});
    chunk.insert(chunk.end(), body.begin(), body.end());
    PutBigEndian(chunk, uint32_t(crc32(0L, chunk.data() + typeAt, uInt(chunk.size() - typeAt))));
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}
