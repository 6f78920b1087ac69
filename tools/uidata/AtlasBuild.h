#pragma once

// Packs the painted sprites into the atlas texture and writes its two
// files: the PNG (with a text chunk naming this tool) and the ".hat"
// description the engine's atlas reader takes (texture line first, then one
// line a sprite in texels).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/uidata/AtlasSource.h"
#include "tools/uidata/SpritePainter.h"

struct SPlacedSprite
{
    std::string name;
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct SBuiltAtlas
{
    SRgbaPicture picture;
    // In the description's order.
    std::vector<SPlacedSprite> placed;
};

// The name the files give as their maker.
constexpr const char* kUiDataTool = "tools/uidata";

// Paints and packs every sprite (tallest first, a transparent texel
// between neighbours); false with "fileName:line: reason" for the first
// sprite the texture has no room for.
bool BuildAtlas(const SAtlasSource& source, const std::string& fileName, SBuiltAtlas& out, std::string& error);

// The ".hat" text: a "#" line naming the tool, the texture line, then the
// sprites in the description's order.
std::string AtlasDescriptionText(const SAtlasSource& source, const SBuiltAtlas& atlas);

// The texture as PNG bytes, a "Software" text chunk after the header.
std::vector<uint8_t> AtlasPngBytes(const SBuiltAtlas& atlas);
