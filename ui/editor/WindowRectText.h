#pragma once

// The text form of a window rectangle kept in a console variable
// ("e_window_file_chooser"): "(x,y,width,height)" with each number as "%g"
// writes it, -1 for a part that is automatic.

#include "core/String.h"

struct SWindowRectText
{
    float x = -1.0f;
    float y = -1.0f;
    float width = -1.0f;
    float height = -1.0f;
};

// False (rect untouched) unless the text starts with all four numbers in
// that form; numbers that are not finite count as -1.
bool ReadWindowRectText(const String& text, SWindowRectText& rect);
String FormatWindowRectText(const SWindowRectText& rect);
