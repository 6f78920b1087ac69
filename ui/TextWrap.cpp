#include "ui/TextWrap.h"

#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIHelpers.h"

#include <cstdlib>
#include <string>

namespace
{
// The length of the first character: two units for a surrogate pair.
int FirstCharacterLength(const char16_t* text, int length)
{
    return length > 1 && IsSurrogatePairAt(text, 0) ? 2 : 1;
}

bool IsBlank(char16_t c)
{
    return c < 33;
}

// The line text[start, end) with characters below 33 trimmed from both ends.
UniString Trimmed(const char16_t* text, int start, int end)
{
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return UniString(text + start, end - start);
}

// The remaining text is a range of the original (nothing is interned but
// the lines); the previous line's fit is the next one's hint.
void WrapWords(const UniString& text, float width, const String& font, TDynArray<UniString>& lines)
{
    const char16_t* chars = text.GetText();
    int start = 0;
    int end = text.Length();
    int hint = 0;
    while (start < end)
    {
        const char16_t* remaining = chars + start;
        const int length = end - start;
        const int fit = FitTextPrefix(remaining, length, width, font, hint);
        hint = fit;
        if (fit >= length)
        {
            lines.PushBack(Trimmed(chars, start, end));
            break;
        }
        int n = fit;
        for (int i = 0; i < n; ++i)
            if (remaining[i] == u'\n')
            {
                n = i;
                break;
            }
        // A word cut by the width goes whole to the next line when a blank
        // before it can end this one.
        if (remaining[n] != u' ' && remaining[n] != u'\n')
        {
            for (int i = n - 1; i >= 1; --i)
                if (remaining[i] == u' ')
                {
                    n = i;
                    break;
                }
        }
        // Nothing fits and the trim below would not move on: the first
        // character goes alone, so the wrap always ends.
        if (n == 0 && !IsBlank(remaining[0]))
            n = FirstCharacterLength(remaining, length);
        lines.PushBack(Trimmed(chars, start, start + n));
        // The rest, trimmed at both ends.
        start += n;
        while (start < end && IsBlank(chars[start]))
            ++start;
        while (end > start && IsBlank(chars[end - 1]))
            --end;
    }
}

void WrapAnywhere(const UniString& text, float width, const String& font, TDynArray<UniString>& lines)
{
    std::u16string plain(text.GetText(), size_t(text.Length()));
    std::erase(plain, u'\n');
    const int end = int(plain.size());
    int start = 0;
    int hint = 0;
    while (start < end)
    {
        const char16_t* remaining = plain.data() + start;
        int n = FitTextPrefix(remaining, end - start, width, font, hint);
        hint = n;
        if (n == 0)
            n = FirstCharacterLength(remaining, end - start);
        lines.PushBack(UniString(remaining, n));
        start += n;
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
