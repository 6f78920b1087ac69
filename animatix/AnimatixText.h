#pragma once

// The text of 2D animation objects: localisation keys and key placeholders
// (BuildText), the inline tags "<BTN>" and "<I>" (ParseTextTags), the
// display-time rule, and what the text layout and drawing reach of the font
// manager and the front end. Texts come from localisation files, scripts and
// mods: every operation takes any UTF-16 text and works on its 16-bit units,
// never reading or writing outside it. Any thread (the localisation table
// and the front end are only read).

#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec2.h"

// The game menu manager's key placeholders ("$KEY_JUMP$" to the bound key or
// a pad button tag); unchanged without a front end.
class IAnimatixFrontEnd
{
public:
    virtual ~IAnimatixFrontEnd() = default;
    virtual UniString ReplaceKeyPlaceholders(const UniString& text) { return text; }
};

// One text record of a frame, as the draw gathering hands it to the font
// drawing (the object's laid-out text in the dynamic-content texture).
struct SAnimatixTextDraw
{
    Vec2 position;
    // The object's colour with alpha 0xFF.
    uint32_t colour = 0xFFFFFFFFu;
    const char16_t* text = u"";
    String font;
    // 3 bordered, 5 outlined, 1 plain.
    int32_t style = 1;
    int32_t align = 0;
    int32_t layer = 48;
    float scale = 1.0f;
    float depth = 0.0f;
    // One per unit of text, or null.
    const uint32_t* attributes = nullptr;
    float lineSpacing = 1.0f;
    int32_t smallBreakMode = 0;
    // The sprite UV corners of the object.
    Vec2 uvMin;
    Vec2 uvMax;
};

// The fonts as the text layout and drawing use them; the neutral answers
// measure every text as empty and draw nothing.
class IAnimatixFonts
{
public:
    virtual ~IAnimatixFonts() = default;
    virtual float GetLineHeight(const String& font) { return 0.0f; }
    virtual float MeasureTextW(const char16_t* text, const String& font) { return 0.0f; }
    // Width of the longest line and height of all lines.
    virtual void MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height)
    {
        width = height = 0.0f;
    }
    // Draws the record's glyphs into the frame and adds its text record; the
    // record's number (from 1), 0 when nothing was recorded.
    virtual uint32_t DrawText(const SAnimatixTextDraw& draw) { return 0; }
};

// The text with its localisation key translated ("LOC:KEY"; a key the table
// lacks gives the key itself, untouched) and its key placeholders replaced.
UniString BuildText(const UniString& text);

// The text without its tags. attributes becomes parallel to the result when
// some tag was taken (else it is left as it came): 0 for an untagged unit,
// (value << 24) | (colour & 0xFFFFFF) for a tagged one, value = 1 + N for
// "<BTN N>" and 33 + N for "<I N>". hasButtonIcons is set when an opening
// tag with its ">" has a value of 32 or less. An opening tag without a ">" after it, or without its closing
// tag at or after its end, stops that tag kind and stays in the text.
UniString ParseTextTags(const UniString& text, uint32_t colour, std::vector<uint32_t>& attributes,
                        bool& hasButtonIcons);

// The colour a key's name is drawn in on its cap (the font draws the cap in
// the text's colour) where the text has no colour of its own for it: the
// HUD's own lines and the UI's hints. A dark ink, so the name reads on the
// light cap whatever colour the text is drawn in.
constexpr uint32_t kKeyCapInk = 0x202020u;

// Seconds a text should stay on screen: the minimum plus a time per word by
// its length (tags dropped, U+00AC read as a blank).
float GetLocStringDefaultTime(const char* text);
// The same rule on a text already built.
float GetLocStringDefaultTime(const UniString& built);

// Texts as 16-bit units and back.
std::u16string ToUnits(const UniString& text);
UniString FromUnits(const std::u16string& units);
// Every occurrence of what (not empty), left to right, replaced by with, in
// one sweep; what a replacement brings is not searched again. An empty what
// leaves the text as it is.
std::u16string ReplaceAll(const std::u16string& text, const std::u16string& what, const std::u16string& with);
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);
