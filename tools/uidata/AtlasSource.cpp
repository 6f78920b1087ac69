/*
 * Reads the text description of an atlas into an SAtlasSource, one line at a time. ReadAtlasSource
 * strips comments, splits each line into words and takes the texture line itself; other lines go
 * to ReadSprite, which checks them against the table in Kinds and passes each key=value to
 * ReadValue. The texture line has to come before the sprites. The first refused line ends the
 * reading, and its reason is reported with file name and line number.
 */
#include "tools/uidata/AtlasSource.h"

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tools/uidata/PixelFont.h"

namespace
{
// One row of the grammar. Each required key must also be among keys, or a sprite of that kind
// could never be accepted: ReadSprite refuses keys that are not listed.
struct SKindInfo
{
    const char* name;
    ESpriteKind kind;
    // The keys the kind takes, and those it needs.
    std::set<std::string> keys;
    std::set<std::string> required;
};

// Built on the first call and kept for the program's life, so ReadSprite may hold a pointer into
// it.
const std::vector<SKindInfo>& Kinds()
{
    // A key added here needs a branch in ReadValue too. Without one it would be accepted and its
    // value dropped, because ReadValue starts from true.
    static const std::vector<SKindInfo> kinds = {
        {"fill", ESpriteKind::Fill, {"colour"}, {"colour"}},
        {"frame", ESpriteKind::Frame, {"fill", "border", "edge"}, {"fill", "border"}},
        {"gradient", ESpriteKind::Gradient, {"from", "to", "direction"}, {"from", "to", "direction"}},
        {"rule", ESpriteKind::Rule, {"from", "to", "edge"}, {"from", "to"}},
        {"arrow", ESpriteKind::Arrow, {"colour", "direction"}, {"colour", "direction"}},
        {"circle", ESpriteKind::Circle, {"colour", "ring"}, {"colour"}},
        {"button", ESpriteKind::Button, {"colour", "ink", "label", "shape"}, {"colour"}},
        {"portrait", ESpriteKind::Portrait, {"colour", "from", "to"}, {"colour", "from", "to"}},
        {"gamma", ESpriteKind::Gamma, {"fill", "faint", "clear"}, {"fill", "faint", "clear"}},
        {"pad", ESpriteKind::Pad, {"colour", "ink"}, {"colour", "ink"}},
    };
    return kinds;
}

bool ReadUnsigned(const std::string& text, uint32_t maximum, uint32_t& value)
{
    // Digits only, so the signs, spaces and prefixes strtoul would take are refused. Six digits at
    // most keep the number far from overflowing. value is left alone on failure.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long read = std::strtoul(text.c_str(), nullptr, 10);
    if (read > maximum)
        return false;
    value = uint32_t(read);
    return true;
}

// "#RRGGBB" (opaque) or "#AARRGGBB".
bool ReadColour(const std::string& text, uint32_t& value)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    // The short form leaves the top byte zero and gets full alpha below: "#3366CC" becomes
    // 0xFF3366CC. The long form keeps the alpha it gives, even 00.
    value = uint32_t(std::strtoul(text.c_str() + 1, nullptr, 16));
    if (text.size() == 7)
        value |= 0xFF000000u;
    return true;
}

// The kind picks the table, so "up" is refused for a gradient and "vertical" for an arrow. kind
// must therefore be set before this is called.
bool ReadDirection(const std::string& text, ESpriteKind kind, EDirection& value)
{
    static const std::map<std::string, EDirection> arrows = {
        {"up", EDirection::Up}, {"down", EDirection::Down}, {"left", EDirection::Left}, {"right", EDirection::Right}};
    static const std::map<std::string, EDirection> gradients = {{"horizontal", EDirection::Horizontal},
                                                                {"vertical", EDirection::Vertical}};
    const auto& table = kind == ESpriteKind::Arrow ? arrows : gradients;
    const auto found = table.find(text);
    if (found == table.end())
        return false;
    value = found->second;
    return true;
}

bool ValidName(const std::string& name)
{
    // Keeping spaces out matters beyond this reader: the atlas description writes names into lines
    // whose fields are parted by spaces.
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

// One "key=value" of a sprite line into sprite; the reason when it is
// refused.
bool ReadValue(const std::string& key, const std::string& value, SSpriteSource& sprite, std::string& reason)
{
    // Keys of different kinds share the slots colour, second and third. A gradient's from and to
    // land in colour and second; a portrait has its own colour in the first, so its from and to
    // move on to second and third. No kind in the table has two keys for one slot, and a new kind
    // must keep to that, or the later key would overwrite the earlier.
    bool read = true;
    if (key == "colour" || key == "fill")
        read = ReadColour(value, sprite.colour);
    else if (key == "border" || key == "to" || key == "ink" || key == "faint")
        read = ReadColour(value, key == "to" && sprite.kind == ESpriteKind::Portrait ? sprite.third : sprite.second);
    else if (key == "clear")
        read = ReadColour(value, sprite.third);
    else if (key == "from")
        read = ReadColour(value, sprite.kind == ESpriteKind::Portrait ? sprite.second : sprite.colour);
    else if (key == "edge" || key == "ring")
        read = ReadUnsigned(value, kMaxSpriteSide / 2, sprite.thickness);
    else if (key == "direction")
        read = ReadDirection(value, sprite.kind, sprite.direction);
    else if (key == "shape")
    {
        // An unknown shape still sets Circle, but read is false by then and the caller drops the
        // sprite.
        read = value == "circle" || value == "rounded";
        sprite.shape = value == "rounded" ? EButtonShape::Rounded : EButtonShape::Circle;
    }
    else if (key == "label")
    {
        // Each character needs a glyph in the pixel font, and one miss keeps read false for the
        // rest. The length must be 1 to 8; a label cannot hold spaces, since the line was split at
        // them.
        for (const char c : value)
            read = read && PixelGlyph(c) != nullptr;
        read = read && !value.empty() && value.size() <= 8;
        sprite.label = value;
    }
    if (!read)
        reason = "\"" + value + "\" is no valid " + key;
    return read;
}

// Fills sprite from the words of one line. On false the sprite may be half filled and reason is
// set; the caller relies on that reason to tell failure from success.
bool ReadSprite(const std::vector<std::string>& words, SSpriteSource& sprite, std::string& reason)
{
    if (words.size() < 4)
    {
        reason = "a sprite line is: name kind width height key=value ...";
        return false;
    }
    sprite.name = words[0];
    if (!ValidName(sprite.name))
    {
        reason = "\"" + sprite.name + "\" is no sprite name (lower-case letters, digits and \"_\")";
        return false;
    }
    const SKindInfo* info = nullptr;
    for (const SKindInfo& kind : Kinds())
        if (words[1] == kind.name)
            info = &kind;
    if (info == nullptr)
    {
        reason = "unknown sprite kind \"" + words[1] + "\"";
        return false;
    }
    // Set before the keys are read, because ReadValue and ReadDirection choose slots and words by
    // it.
    sprite.kind = info->kind;
    if (!ReadUnsigned(words[2], kMaxSpriteSide, sprite.width) || !ReadUnsigned(words[3], kMaxSpriteSide, sprite.height) ||
        sprite.width < 2 || sprite.height < 2)
    {
        reason = "the size must be two whole numbers from 2 to " + std::to_string(kMaxSpriteSide);
        return false;
    }
    // A default that stands only when no "edge" is given, so it has to be set before the key loop.
    if (sprite.kind == ESpriteKind::Frame || sprite.kind == ESpriteKind::Rule)
        sprite.thickness = 2;
    std::set<std::string> given;
    for (size_t i = 4; i < words.size(); ++i)
    {
        // Split at the first "=". A word without one becomes the key as a whole and is refused by
        // the next test.
        const size_t equals = words[i].find('=');
        const std::string key = words[i].substr(0, equals);
        if (equals == std::string::npos || info->keys.count(key) == 0)
        {
            reason = "\"" + words[i] + "\" is no key=value a " + info->name + " takes";
            return false;
        }
        if (!given.insert(key).second)
        {
            reason = "\"" + key + "\" is given twice";
            return false;
        }
        if (!ReadValue(key, words[i].substr(equals + 1), sprite, reason))
            return false;
    }
    // The set is sorted, so a frame missing both its keys is told about "border" first.
    for (const std::string& key : info->required)
        if (given.count(key) == 0)
        {
            reason = "a " + std::string(info->name) + " needs \"" + key + "\"";
            return false;
        }
    // A button without a label is a blank key cap; a label needs its ink.
    if (sprite.kind == ESpriteKind::Button && given.count("label") != 0 && given.count("ink") == 0)
    {
        reason = "a button's label needs \"ink\"";
        return false;
    }
    return true;
}
} // namespace

bool ReadAtlasSource(const std::string& text, const std::string& fileName, SAtlasSource& out, std::string& error)
{
    out = SAtlasSource();
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches what an editor
    // shows.
    for (uint32_t number = 1; std::getline(lines, line); ++number)
    {
        const size_t hash = line.find('#');
        // A colour's "#" follows "=", a comment's starts a word.
        std::string body = line;
        // In "box fill 4 4 colour=#FF0000 # red" the first "#" follows "=" and is passed over; the
        // second follows a space and cuts the line there.
        for (size_t at = hash; at != std::string::npos; at = line.find('#', at + 1))
            if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')
            {
                body = line.substr(0, at);
                break;
            }
        // Splitting at white space also drops the carriage return that a line ending of two
        // characters leaves behind.
        std::istringstream split(body);
        std::vector<std::string> words;
        for (std::string word; split >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        std::string reason;
        // The word is reserved: a line starting with it is never read as a sprite, so no sprite
        // can have that name.
        if (words[0] == "texture")
        {
            // A texture name that is not empty doubles as the mark that the texture line has been
            // read.
            if (!out.texture.empty())
                reason = "the texture is named twice";
            else if (words.size() != 4 || !ValidName(words[1]) || !ReadUnsigned(words[2], kMaxAtlasSide, out.width) ||
                     !ReadUnsigned(words[3], kMaxAtlasSide, out.height) || out.width < 16 || out.height < 16)
                reason = "a texture line is: texture name width height (16 to " + std::to_string(kMaxAtlasSide) + ")";
            else
                out.texture = words[1];
        }
        else if (out.texture.empty())
            reason = "the texture line must come first";
        else
        {
            SSpriteSource sprite;
            sprite.line = number;
            // The name is recorded only for a sprite that was read whole, so the first fault of a
            // line is the one reported.
            if (ReadSprite(words, sprite, reason) && !names.insert(sprite.name).second)
                reason = "the sprite \"" + sprite.name + "\" is described twice";
            if (reason.empty())
                out.sprites.push_back(sprite);
        }
        // out keeps the sprites of the earlier lines when this fails, so it may be used only after
        // true.
        if (!reason.empty())
        {
            error = fileName + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    // Reached by an empty text or one of comments alone. A texture line with no sprites after it
    // is accepted.
    if (out.texture.empty())
    {
        error = fileName + ": no texture line";
        return false;
    }
    return true;
}
