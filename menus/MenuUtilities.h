#pragma once

// Small text and colour helpers of the front end's pages. Pure except
// GetDifficultyText (reads the translation table); any thread.

#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

class CLocalization;

// The part of path after its last "/"; without "/", after its last "\";
// without either, path itself ("a\b/c\d" gives "c\d", "dir/" gives "").
String StripFolder(const String& path);

// from and to blended in hue, saturation and lightness by t (0 from, 1 to),
// as an opaque ARGB colour.
uint32_t BlendColorHSL(uint32_t from, uint32_t to, float t);

// Translate("UI_difficulty_N") for N 0..4, the empty text for other values
// or without a translation table.
UniString GetDifficultyText(const CLocalization* localization, int32_t difficulty);
