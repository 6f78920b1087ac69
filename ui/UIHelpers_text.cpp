// The text-fitting helpers: prefixes measured through the forms manager's
// font manager, without interning each prefix.
#include "ui/UIHelpers.h"

#include "ui/TextWrap.h"
#include "ui/UIFormsManager.h"

#include <string>

namespace
{
float MeasurePrefix(const UniString& text, int length, const String& font)
{
    const std::u16string prefix(text.GetText(), size_t(length));
    return CUIFormsManager::MeasureUIText(prefix.c_str(), font);
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
} // namespace

int FindFittingTextLength(const UniString& text, float maximum, const String& font, int low, int high)
{
    if (high > text.Length())
        high = text.Length();
    if (low < 0)
        low = 0;
    if (low >= high || !(MeasurePrefix(text, low, font) <= maximum))
        return low;
    // low fits; find the last length that fits in low..high.
    while (low < high)
    {
        const int mid = low + (high - low + 1) / 2;
        if (MeasurePrefix(text, mid, font) <= maximum)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

UniString TruncateTextToWidth(const UniString& text, float maximum, const String& font)
{
    const float width = CUIFormsManager::MeasureUIText(text.GetText(), font);
    if (width - 1.0f <= maximum)
        return text;
    int n = FindFittingTextLength(text, maximum, font, 0, text.Length() - 1);
    const char16_t* chars = text.GetText();
    if (n > 0 && IsHighSurrogate(chars[n - 1]) && IsLowSurrogate(chars[n]))
        --n;
    return text.Mid(0, n);
}

float FitTextScaleToWidth(float maximum, String& font, float scale, const UniString& text, float knownWidth,
                          int minSize)
{
    float width = knownWidth;
    if (width == -1.0f)
        width = CUIFormsManager::MeasureUIText(text.GetText(), font) * scale;
    while (width - 1.0f > maximum)
    {
        if (scale > 1.0f)
        {
            scale -= 0.05f;
            if (scale < 1.0f)
                scale = 1.0f;
            else if (scale > 9999.9f)
                scale = 9999.9f;
        }
        else
        {
            const String smaller = StepFontSize(font, minSize, 99, 1);
            if (smaller.IsEmpty() || smaller == font)
                break;
            font = smaller;
        }
        width = CUIFormsManager::MeasureUIText(text.GetText(), font) * scale;
    }
    return scale;
}
