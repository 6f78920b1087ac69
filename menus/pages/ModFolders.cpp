/*
 * Helpers for a list of mod folders: they derive names from paths, sort them, prepare captions and
 * descriptions for display, and store the names as one text. A folder's name is the last part of
 * its path and serves as its key, so SortAndFilterPaths drops folders whose name JoinNames could
 * not store. OrderSwaps turns a stored order into row exchanges.
 */
#include "menus/pages/ModFolders.h"

#include "core/StringOps.h"
#include "filesystem/Path.h"
#include "ui/TextWrap.h"
#include "ui/UIHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace mod_folders
{

String NameFromPath(const String& path)
{
    std::string text = path.GetText();
    // Trailing separators go first, so "mods/Foo/" gives "Foo". A path of separators alone ends up
    // empty.
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return ExtractFileName(String(text.c_str(), int32_t(text.size())));
}

bool IsStorableName(const String& name)
{
    // The semicolon separates names in JoinNames, so a name containing one would be split in two
    // on reading.
    return !name.IsEmpty() && std::strchr(name.GetText(), ';') == nullptr;
}

namespace
{
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Orders by name without regard to ASCII case. Names equal in that respect fall back to their
// bytes, so "Mod" comes before "mod" and the order does not depend on the input.
bool NameLess(const String& a, const String& b)
{
    const std::string x = a.GetText();
    const std::string y = b.GetText();
    const auto lower = [](char l, char r) {
        return uint8_t(LowerAscii(l)) < uint8_t(LowerAscii(r));
    };
    if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), lower))
        return true;
    if (std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(), lower))
        return false;
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char l, char r) { return uint8_t(l) < uint8_t(r); });
}
} // namespace

void SortAndFilterPaths(TDynArray<String>& paths)
{
    // Each name is computed once and kept beside its path, not derived again in every comparison.
    TDynArray<std::pair<String, String>> named;
    for (const String& path : paths)
    {
        const String name = NameFromPath(path);
        if (IsStorableName(name))
            named.PushBack({name, path});
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const std::pair<String, String>& a, const std::pair<String, String>& b) {
                         return NameLess(a.first, b.first);
                     });
    paths.Clear();
    for (const auto& entry : named)
        paths.PushBack(entry.second);
}

UniString WidenLatin1(const String& text)
{
    const char* bytes = text.GetText();
    const int32_t length = text.Length();
    std::u16string wide(size_t(length), u'\0');
    // The step through uint8_t matters where char is signed: byte 0xE9 would otherwise become
    // 0xFFE9 instead of 0x00E9.
    for (int32_t i = 0; i < length; ++i)
        wide[size_t(i)] = char16_t(uint8_t(bytes[i]));
    return UniString(wide.c_str(), length);
}

UniString UpperAscii(const UniString& text) { return UniString(text.GetBuffer().ToUpper()); }

UniString MakeCaption(const String& captionBytes, const String& name, float width, const String& font)
{
    UniString caption = WidenLatin1(captionBytes);
    // A mod without a caption shows its folder name.
    if (caption.IsEmpty())
        caption = WidenLatin1(name);
    caption = UpperAscii(caption);
    const UniString cut = TruncateTextToWidth(caption, width, font);
    return cut.Length() < caption.Length() ? cut + u"..." : cut;
}

UniString MakeInfo(const String& infoBytes, float width, const String& font)
{
    const UniString info = UpperAscii(WidenLatin1(infoBytes));
    if (info.IsEmpty())
        return UniString();
    TDynArray<UniString> pieces;
    // Split first, so the line breaks of the text survive and each piece wraps on its own.
    info.Split(UniString(u"\n"), pieces);
    TDynArray<UniString> lines;
    for (const UniString& piece : pieces)
        WrapTextToWidth(piece, width, font, lines);
    if (int32_t(lines.Count()) > kMaxInfoLines)
    {
        TDynArray<UniString> shown;
        for (int32_t i = 0; i < kMaxInfoLines; ++i)
            shown.PushBack(lines[uint32_t(i)]);
        return UniString::Join(shown, UniString(u"\n")) + u"...";
    }
    return UniString::Join(lines, UniString(u"\n"));
}

String JoinNames(const TDynArray<String>& names)
{
    std::string text;
    for (const String& name : names)
    {
        if (!text.empty())
            text += ';';
        text += name.GetText();
    }
    return String(text.c_str(), int32_t(text.size()));
}

TDynArray<String> SplitNames(const String& text)
{
    TDynArray<String> names;
    if (!text.IsEmpty())
        SplitString(text, String(";"), names);
    return names;
}

// Gives the swaps, to be applied in sequence, that bring the rows into the stored order. Names A,
// B, C with order C, A give (0,2), making C, B, A, then (1,2), making C, A, B.
TDynArray<std::pair<int32_t, int32_t>> OrderSwaps(const TDynArray<String>& names, const TDynArray<String>& order)
{
    TDynArray<String> rows = names;
    TDynArray<std::pair<int32_t, int32_t>> swaps;
    const int32_t count = int32_t(rows.Count());
    int32_t place = 0;
    for (const String& name : order)
    {
        if (place >= count)
            break;
        // A stored name without a row matches nothing and leaves place unchanged, so the next name
        // takes that position.
        for (int32_t row = 0; row < count; ++row)
            if (rows[uint32_t(row)] == name)
            {
                swaps.PushBack({place, row});
                std::swap(rows[uint32_t(place)], rows[uint32_t(row)]);
                ++place;
                break;
            }
    }
    return swaps;
}

} // namespace mod_folders
