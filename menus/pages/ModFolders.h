#pragma once

// What the mods page reads of the mods folder and of the two stored lists,
// apart from any control: mod names from folder paths, the shown caption
// and description made from the bytes of "caption.txt" and "info.txt", the
// lists joined and split at ";", and the swaps that put the rows into a
// stored order. Folders, files and both variables come from users and mods:
// any bytes and lengths are taken. Main thread (widths are measured through
// the UI's fonts).

#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>
#include <utility>

namespace mod_folders
{
// A description shows at most this many wrapped lines.
constexpr int32_t kMaxInfoLines = 4;

// The mod's name: the folder path without its closing "\" (or "/"), the
// part after its last "/", else after its last "\", without its last "."
// and what follows.
String NameFromPath(const String& path);

// Whether a name can be stored in the ";"-joined lists and read back as
// itself: not empty and without ";".
bool IsStorableName(const String& name);

// The listing order the page shows before any stored order: by name with
// letter case ignored (a to z), then by bytes; paths whose name cannot be
// stored are dropped.
void SortAndFilterPaths(TDynArray<String>& paths);

// 8-bit text as wide text, every byte one character (Latin-1).
UniString WidenLatin1(const String& text);
// a to z become A to Z; every other character stays.
UniString UpperAscii(const UniString& text);

// The shown caption: the caption text (the name when it is empty), upper
// case, cut to width in font with "..." when it was cut.
UniString MakeCaption(const String& captionBytes, const String& name, float width, const String& font);
// The shown description: upper case, split at line feeds only, each piece
// wrapped to width in font; more than four lines give the first four with
// "..." after the fourth. Empty for an empty text.
UniString MakeInfo(const String& infoBytes, float width, const String& font);

// The names joined by ";" (empty for none).
String JoinNames(const TDynArray<String>& names);
// The pieces of text between ";" (an empty text: none).
TDynArray<String> SplitNames(const String& text);

// The swaps (position j, row k) that apply a stored order to rows named
// names, in the order they are to be made: for each stored name, the first
// row from the top holding it is swapped into the next place; unknown names
// are skipped; it stops once every place is taken.
TDynArray<std::pair<int32_t, int32_t>> OrderSwaps(const TDynArray<String>& names, const TDynArray<String>& order);
} // namespace mod_folders
