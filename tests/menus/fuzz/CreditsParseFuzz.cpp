// Arbitrary UTF-16 (two bytes a unit) read as a credits text. Checks: one
// record per source line ("\n" count plus one), texts and styles trimmed
// (no character below 33 at either end), columns only where the line holds
// a "#" and pictures only after an image tag, kinds, fonts and colours
// within their enumerations; the sanitizers watch every read.
#include "menus/pages/CreditsText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Trimmed(const char16_t* text, int32_t length)
{
    return length == 0 || (text[0] >= 33 && text[length - 1] >= 33);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    // The zero unit ends an engine text.
    units = units.substr(0, units.find(u'\0'));
    const UniString text(units.c_str(), int32_t(units.size()));

    const TDynArray<SCreditsLine> lines = ParseCreditsText(text);
    size_t breaks = 0;
    for (const char16_t c : units)
        breaks += c == u'\n';
    Check(lines.Count() == breaks + 1);

    size_t start = 0;
    for (const SCreditsLine& line : lines)
    {
        const size_t end = units.find(u'\n', start);
        const std::u16string source = units.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        start = end + 1;
        Check(line.kind <= SCreditsLine::KIND_PICTURE);
        Check(line.font <= SCreditsLine::FONT_SMALLER);
        Check(line.colour <= SCreditsLine::COLOUR_READ_ONLY);
        Check(Trimmed(line.text.GetText(), line.text.Length()));
        Check(Trimmed(line.left.GetText(), line.left.Length()));
        Check(line.text.Length() <= int32_t(source.size()));
        Check(line.left.Length() <= int32_t(source.size()));
        if (line.kind == SCreditsLine::KIND_COLUMNS)
            Check(source.find(u'#') != std::u16string::npos);
        if (line.kind == SCreditsLine::KIND_PICTURE)
            Check(source.size() >= 4 && source[0] == u'[' && line.text.IsEmpty() && line.left.IsEmpty());
        else
            Check(line.style.IsEmpty());
    }
    return 0;
}
