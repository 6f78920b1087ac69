/*
 * Helpers that cut a path, blend two colours and name a difficulty, without state of their own.
 */
#include "menus/MenuUtilities.h"

#include "filesystem/localisation/Localization.h"
#include "ui/UIColors.h"

String StripFolder(const String& path)
{
    const CStringBuffer& text = path.GetBuffer();
    int32_t slash = text.FindReverse("/", 1);
    if (slash < 0)
        slash = text.FindReverse("\\", 1);
    if (slash < 0)
        return path;
    return path.Mid(slash + 1);
}

// The hue moves in a straight line between the two values, not by the shorter way round the colour
// circle. The alpha of both inputs is ignored.
uint32_t BlendColorHSL(uint32_t from, uint32_t to, float t)
{
    float h0, s0, l0, h1, s1, l1;
    ArgbToHsl(from, h0, s0, l0);
    ArgbToHsl(to, h1, s1, l1);
    return HslToArgb(h0 + (h1 - h0) * t, s0 + (s1 - s0) * t, l0 + (l1 - l0) * t);
}

UniString GetDifficultyText(const CLocalization* localization, int32_t difficulty)
{
    if (localization == nullptr || difficulty < 0 || difficulty > 4)
        return UniString();
    return localization->Translate(String::Format("UI_difficulty_%d", difficulty));
}
