#pragma once

// Fitting UI text into space: wrapping into lines, and the sizes of the
// sized UI fonts. A sized UI font name is the UI font family (the value of
// ui_font, "tobrin" by default), "_" and a decimal size ("tobrin_32"); other
// font names ("generic") carry no size. Main thread (widths are measured
// through the UI's font manager, see UIHelpers.h).

#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"

// Appends the lines of text, none wider than width in font, to lines (after
// what it holds). Word mode breaks at the last blank before the width and
// cuts a shortened line at its first line feed; each line and each
// continuation is trimmed of characters below 33. With
// s_language_sentence_split_anywhere on and a UI-family font, line feeds are
// dropped and lines are cut by width alone, untrimmed. Every line takes at
// least one character (a surrogate pair whole), so a width below one
// character gives one character per line. An empty text appends nothing.
void WrapTextToWidth(const UniString& text, float width, const String& font, TDynArray<UniString>& lines);

// The size in a sized UI font name (the decimal number after the family and
// "_", read as strtol reads it); 0 for a name without one.
int GetFontSizeFromName(const String& font);

// The name of the UI font of size GetFontSizeFromName(font) - step (a
// positive step gives a smaller font); the empty name when that size is
// below minimum or ui_font_size_min, or above maximum or ui_font_size_max.
String StepFontSize(const String& font, int minimum, int maximum, int step);
