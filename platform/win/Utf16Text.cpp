/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. FromUtf8 decodes with DecodeOne
 * and hands each result to AppendCodePoint; ToUtf8 joins surrogate pairs itself and writes through
 * AppendUtf8. Both loops consume at least one input unit per step, so they end on any input.
 */
#include "platform/win/Utf16Text.h"

#include <cstdint>

namespace win
{

namespace
{

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at text[pos]; advances pos past it, or past the first
// byte of a malformed sequence.
char32_t DecodeOne(std::string_view text, size_t& pos)
{
    uint8_t lead = uint8_t(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t value;
    // The smallest value that needs this length. C0 80 decodes to 0, below 0x80, so it gives one
    // U+FFFD with both bytes consumed.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) { extra = 1; value = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; value = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; value = lead & 0x07; minimum = 0x10000; }
    else return Replacement;
    size_t start = pos;
    for (int i = 0; i < extra; ++i)
    {
        if (pos >= text.size() || (uint8_t(text[pos]) & 0xC0) != 0x80)
        {
            // Going back to just after the lead byte lets the following bytes be decoded afresh:
            // E2 82 41 gives U+FFFD twice, then the letter A.
            pos = start;
            return Replacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (uint8_t(text[pos++]) & 0x3F);
    }
    // Overlong forms and encoded surrogates are malformed too.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Replacement;
    return value;
}

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void Utf16Text::AppendCodePoint(char32_t cp, std::u16string& out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = Replacement;
    if (cp < 0x10000)
    {
        out += char16_t(cp);
        return;
    }
    // The remaining 20 bits are split in two halves: U+1F600 leaves 0xF600, which gives D83D and
    // DE00.
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
}

std::u16string Utf16Text::FromUtf8(std::string_view utf8)
{
    std::u16string out;
    // Enough for the whole result, since no code point takes more UTF-16 units than it had bytes.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size())
        AppendCodePoint(DecodeOne(utf8, pos), out);
    return out;
}

std::string Utf16Text::ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
        {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00), out);
            // Skips the low surrogate, already used in the pair.
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            AppendUtf8(Replacement, out);
        else
            AppendUtf8(unit, out);
    }
    return out;
}

} // namespace win
