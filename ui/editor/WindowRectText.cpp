/*
 * Converts a window rectangle to and from its bracketed console text.
 */
#include "ui/editor/WindowRectText.h"

#include <cmath>
#include <cstdio>

bool ReadWindowRectText(const String& text, SWindowRectText& rect)
{
    float parts[4];
    // The count reaches four before the closing bracket is matched, so text without that bracket
    // is still accepted.
    if (std::sscanf(text.GetText(), "(%g,%g,%g,%g)", &parts[0], &parts[1], &parts[2], &parts[3]) != 4)
        return false;
    for (float& part : parts)
        if (!std::isfinite(part))
            part = -1.0f;
    rect = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

String FormatWindowRectText(const SWindowRectText& rect)
{
    return String::Format("(%g,%g,%g,%g)", double(rect.x), double(rect.y), double(rect.width), double(rect.height));
}
