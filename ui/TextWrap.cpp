#include "ui/TextWrap.h"

#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIHelpers.h"

#include <cstdlib>
#include <string>

namespace
{
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The length of the first character: two units for a surrogate pair.
int FirstCharacterLength(const UniString& text)
{
    const char16_t* chars = text.GetText();
    return text.Length() > 1 && IsHighSurrogate(chars[0]) && chars[1] >= 0xDC00 && chars[1] <= 0xDFFF ? 2 : 1;
}

void WrapWords(UniString remaining, float width, const String& font, TDynArray<UniString>& lines)
{
    while (!remaining.IsEmpty())
    {
        UniString line = TruncateTextToWidth(remaining, width, font);
        if (line.Length() < remaining.Length())
        {
            const char16_t* chars = remaining.GetText();
            int n = line.Length();
            for (int i = 0; i < n; ++i)
                if (chars[i] == u'\n')
                {
                    n = i;
                    break;
                }
            // A word cut by the width goes whole to the next line when a
            // blank before it can end this one.
            if (chars[n] != u' ' && chars[n] != u'\n')
            {
                for (int i = n - 1; i >= 1; --i)
                    if (chars[i] == u' ')
                    {
                        n = i;
                        break;
                    }
            }
            // Nothing fits and the trim below would not move on: the first
            // character goes alone, so the wrap always ends.
            if (n == 0 && chars[0] >= 33)
                n = FirstCharacterLength(remaining);
            line = remaining.Mid(0, n);
            remaining = remaining.Mid(n).Trim();
        }
        else
        {
            remaining = UniString();
        }
        lines.PushBack(line.Trim());
    }
}

void WrapAnywhere(const UniString& text, float width, const String& font, TDynArray<UniString>& lines)
{
    std::u16string plain(text.GetText(), size_t(text.Length()));
    std::erase(plain, u'\n');
    UniString remaining(plain.c_str(), int32_t(plain.size()));
    while (!remaining.IsEmpty())
    {
        UniString line = TruncateTextToWidth(remaining, width, font);
        if (line.IsEmpty())
            line = remaining.Mid(0, FirstCharacterLength(remaining));
        lines.PushBack(line);
        if (line.Length() == remaining.Length())
            break;
        remaining = remaining.Mid(line.Length());
    }
}
} // namespace

void WrapTextToWidth(const UniString& text, float width, const String& font, TDynArray<UniString>& lines)
{
    const String& family = ui_font.GetString();
    const bool uiFamily = !family.IsEmpty() && std::string_view(font.GetText()).starts_with(family.GetText());
    if (uiFamily && s_language_sentence_split_anywhere.GetInt() != 0)
        WrapAnywhere(text, width, font, lines);
    else
        WrapWords(text, width, font, lines);
}

int GetFontSizeFromName(const String& font)
{
    std::string name = font.GetText();
    const std::string prefix = std::string(ui_font.GetString().GetText()) + "_";
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
        name.erase(at, prefix.size());
    const long size = std::strtol(name.c_str(), nullptr, 10);
    return size > 0x7FFFFFFF || size < -0x7FFFFFFF ? 0 : int(size);
}

String StepFontSize(const String& font, int minimum, int maximum, int step)
{
    const long long size = (long long)GetFontSizeFromName(font) - step;
    if (size < minimum || size < ui_font_size_min.GetInt() || size > maximum || size > ui_font_size_max.GetInt())
        return String();
    return String::Format("%s_%lld", ui_font.GetString().GetText(), size);
}
