#pragma once

// The texts the menu manager draws itself over the game (the ticker's lines,
// the floating messages): a text whose key placeholders were replaced holds
// "<BTN>" tags, which the font draws as key caps only when they are taken out
// of the text and given as character attributes. Each paragraph (split at
// "\n") is parsed first and wrapped as it is shown, so a cap takes the width
// of its key's name, not of its tags, and each wrapped line keeps the
// attributes of its own units. Main thread (as the HUD).

#include <functional>

#include "core/DynArray.h"
#include "core/UniString.h"

// One shown line: its units and, when it holds a tagged run, one font
// character attribute per unit (empty otherwise).
struct SHudTextLine
{
    UniString text;
    TDynArray<uint32_t> attributes;
};

// Appends the wrapped lines of one tag-free paragraph (the HUD host's
// WrapText); the lines must be pieces of the paragraph, in order.
using HudWrap = std::function<void(const UniString& paragraph, TDynArray<UniString>& lines)>;

// Appends the lines of text to lines. A key's name is drawn in the ink of
// key caps (kKeyCapInk), the cap in the text's colour.
void WrapHudText(const UniString& text, const HudWrap& wrap, TDynArray<SHudTextLine>& lines);
