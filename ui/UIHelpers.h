#pragma once

// Small helpers that make texts and colours fit what a control can show.
// Widths are measured by the current forms manager's font manager
// (CFontManager::MeasureTextW) in screen pixels; without one every text
// measures 0. Main thread (they measure through the UI's font manager).

#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec2.h"

#include <cstdint>

// The whole text's width.
float MeasureTextWidth(const UniString& text, const String& font);

// The text itself when its width is at most maximum + 1 (one pixel of
// tolerance); otherwise its longest prefix whose width is at most maximum,
// which may be empty. A surrogate pair is never split.
UniString TruncateTextToWidth(const UniString& text, float maximum, const String& font);

// TruncateTextToWidth as a count of the length units of text: length when
// the whole text is returned. hint: a likely answer (the previous line's,
// when wrapping; 0 for none): the search starts there and measures only
// prefixes near it, not the whole text.
int FitTextPrefix(const char16_t* text, int length, float maximum, const String& font, int hint = 0);

// Whether the units at text[at] and text[at + 1] form a surrogate pair
// (the caller makes sure both exist).
inline bool IsSurrogatePairAt(const char16_t* text, int at)
{
    return text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
}

// The longest prefix length n in low..high whose width is at most maximum,
// found by bisection on the assumption that widths grow with length; low
// when not even that one fits. Measures about log2(high - low) prefixes.
int FindFittingTextLength(const UniString& text, float maximum, const String& font, int low, int high);

// Lowers the scale by 0.05 steps down to 1 while the text is too wide
// (wider than maximum + 1), then steps the font down one size at a time
// (StepFontSize with minSize..99) until it fits or no smaller font exists.
// knownWidth: the text's width at the given font and scale, or -1 to measure
// it. Returns the scale; font names the font to draw with. The text itself
// is never cut.
float FitTextScaleToWidth(float maximum, String& font, float scale, const UniString& text, float knownWidth,
                          int minSize);

// A displayable colour and the intensity it was divided by.
struct SPackedColor
{
    uint32_t argb = 0;
    float intensity = 1.0f;
};
// When the largest of r, g, b exceeds 1 it becomes the intensity and the
// three are divided by it (a is not); then every channel is clamped to 0..1
// and rounded to a byte, halves to even. A NaN channel packs as 0.
SPackedColor PackColorWithIntensity(float r, float g, float b, float a);

// in turned by angle radians (counter-clockwise with y up); in is read
// before out is written, so both may be one vector.
Vec2& RotateVector2D(Vec2& out, const Vec2& in, float angle);

// Whether value lies in the band between the bounds (either order) widened
// by tolerance on both ends, ends included. False for a NaN value; a NaN
// bound takes the band from the first bound to the second.
bool IsWithinBand(float value, float first, float second, float tolerance);
