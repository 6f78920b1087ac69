/*
 * Cuts the text at its newlines and reads each piece into a record, working on views into the
 * caller's text and copying characters only when a record's string is made. The current colour
 * lives in ParseCreditsText and is passed by reference into each ParseLine call, so the lines have
 * to be read in order.
 */
#include "menus/pages/CreditsText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace
{
using Span = std::u16string_view;

// The limit of 33 takes in space, tab and carriage return, so text with "\r\n" line ends leaves no
// stray character. A blank text gives an empty view.
Span Trim(Span text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] < 33)
        ++first;
    while (last > first && text[last - 1] < 33)
        --last;
    return text.substr(first, last - first);
}

UniString Make(Span text) { return UniString(text.data(), int32_t(text.size())); }

// The tag, upper-cased, compared with a name of upper-case ASCII.
bool TagIs(Span tag, const char* name)
{
    size_t i = 0;
    for (; name[i] != 0; ++i)
    {
        if (i >= tag.size())
            return false;
        char16_t c = tag[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(name[i]))
            return false;
    }
    // The tag must end where the name does, or "[H12" would pass as "[H1".
    return i == tag.size();
}

SCreditsLine ParseLine(Span line, SCreditsLine::EColour& colour)
{
    SCreditsLine out;
    Span rest = line;
    if (!line.empty() && line[0] == u'[')
    {
        // Without a "]" the whole tag and the text are empty.
        const size_t close = line.find(u']');
        // The tag keeps its "[" but not its "]", as the names compared below do: "[H1]Cast" gives
        // the tag "[H1" and the rest "Cast".
        const Span tag = close == Span::npos ? Span() : line.substr(0, close);
        rest = close == Span::npos ? Span() : line.substr(close + 1);
        // Returns before the column split, so a "#" after this tag stays part of the style name.
        if (TagIs(tag, "[IMG"))
        {
            out.kind = SCreditsLine::KIND_PICTURE;
            out.colour = colour;
            const Span style = Trim(rest);
            // A view is not null-terminated, so it is copied to a string that is before c_str is
            // taken.
            out.style = String(std::u16string(style).c_str());
            return out;
        }
        if (TagIs(tag, "[H1"))
        {
            out.font = SCreditsLine::FONT_HEADING;
            colour = SCreditsLine::COLOUR_PRIMARY;
        }
        else if (TagIs(tag, "[H2") || TagIs(tag, "[H3"))
        {
            out.font = SCreditsLine::FONT_SMALLER;
            colour = SCreditsLine::COLOUR_READ_ONLY;
        }
    }
    else
        colour = SCreditsLine::COLOUR_PRIMARY;
    // A line with an unknown tag arrives here with the colour of the line before it, since only
    // untagged lines and headings change it.
    out.colour = colour;

    // Searches the whole line and not the rest: "[H2]Art#Ann" gives the left column "[H2]Art" and
    // the right column "Ann", in the smaller font.
    const size_t hash = line.find(u'#');
    if (hash != Span::npos)
    {
        out.kind = SCreditsLine::KIND_COLUMNS;
        out.left = Make(Trim(line.substr(0, hash)));
        out.text = Make(Trim(line.substr(hash + 1)));
        return out;
    }
    out.text = Make(Trim(rest));
    return out;
}
} // namespace

TDynArray<SCreditsLine> ParseCreditsText(const UniString& text)
{
    TDynArray<SCreditsLine> lines;
    const Span all(text.GetText(), size_t(text.Length()));
    SCreditsLine::EColour colour = SCreditsLine::COLOUR_PRIMARY;
    size_t start = 0;
    // Ends only after the piece behind the last newline, so "A\n" gives two records, the second
    // one empty.
    for (;;)
    {
        const size_t end = all.find(u'\n', start);
        lines.PushBack(ParseLine(all.substr(start, end == Span::npos ? Span::npos : end - start), colour));
        if (end == Span::npos)
            break;
        start = end + 1;
    }
    return lines;
}
