#pragma once

// The UI atlas description: the source the atlas is painted from, one sprite
// a line (tools/uidata/README.md tells the format). Reading checks every
// line completely, so that painting and packing never meet a bad value.

#include <cstdint>
#include <string>
#include <vector>

enum class ESpriteKind
{
    Fill,
    Frame,
    Gradient,
    Rule,
    Arrow,
    Circle,
    Button,
    Portrait,
    Gamma,
    Pad,
};

enum class EDirection
{
    Up,
    Down,
    Left,
    Right,
    Horizontal,
    Vertical,
};

enum class EButtonShape
{
    Circle,
    Rounded,
};

struct SSpriteSource
{
    std::string name;
    ESpriteKind kind = ESpriteKind::Fill;
    uint32_t width = 0;
    uint32_t height = 0;
    // ARGB. colour: fill, arrow, circle, button face, portrait figure,
    // gamma background, pad body; second: a frame's border, a gradient's
    // end, a rule's middle, a button's label, a portrait's upper background, the gamma
    // picture's faint symbol, the pad's controls; third: a portrait's lower
    // background, the gamma picture's clear symbol.
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t second = 0xFFFFFFFFu;
    uint32_t third = 0xFFFFFFFFu;
    // A frame's border, a rule's and a circle's ring width in texels (0: a
    // disc).
    uint32_t thickness = 0;
    EDirection direction = EDirection::Up;
    EButtonShape shape = EButtonShape::Circle;
    // A button's label: capital letters, digits and "+-<>".
    std::string label;
    // Line of the description (for messages).
    uint32_t line = 0;
};

struct SAtlasSource
{
    // The ".hat" texture token: the texture is "_" + texture.
    std::string texture;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<SSpriteSource> sprites;
};

// The largest sprite side and texture side the description may ask for.
constexpr uint32_t kMaxSpriteSide = 512;
constexpr uint32_t kMaxAtlasSide = 2048;

// Reads a whole description; false at the first line that cannot be read,
// with error "fileName:line: reason". Names are unique; the "texture" line
// comes before every sprite.
bool ReadAtlasSource(const std::string& text, const std::string& fileName, SAtlasSource& out, std::string& error);
