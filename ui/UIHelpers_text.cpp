// The text-fitting helpers: prefixes measured through the forms manager's
// font manager without interning them. Widths are taken to grow with the
// length (the bisection relies on it as much as the galloping search).
#include "ui/UIHelpers.h"

#include "ui/TextWrap.h"
#include "ui/UIFormsManager.h"

#include <string>

namespace
{
// The prefix goes through one scratch buffer per thread: a wrap measures a
// few prefixes a line, and a fresh string each time would cost more than
// the measuring.
float MeasurePrefix(const char16_t* text, int length, const String& font)
{
    thread_local std::u16string prefix;
    prefix.assign(text, size_t(length));
    return CUIFormsManager::MeasureUIText(prefix.c_str(), font);
}

// The last length in (fits, tooWide) that fits, fits being known to fit
// (or 0) and tooWide known not to.
int Bisect(const char16_t* text, float maximum, const String& font, int fits, int tooWide)
{
    while (tooWide - fits > 1)
    {
        const int mid = fits + (tooWide - fits) / 2;
        if (MeasurePrefix(text, mid, font) <= maximum)
            fits = mid;
        else
            tooWide = mid;
    }
    return fits;
}

int FitPrefix(const char16_t* text, int length, float maximum, const String& font, int hint)
{
    auto wholeFits = [&] { return MeasurePrefix(text, length, font) - 1.0f <= maximum; };
    // A long text without a hint: guess one from the width of its start
    // rather than measuring all of it.
    constexpr int kSample = 32;
    if ((hint <= 0 || hint >= length) && length > 2 * kSample && maximum > 0.0f)
    {
        const float sample = MeasurePrefix(text, kSample, font);
        if (sample > 0.0f)
        {
            const float guess = float(kSample) * maximum / sample;
            hint = guess >= float(length - 1) ? length - 1 : guess < 1.0f ? 1 : int(guess);
        }
    }
    if (hint <= 0 || hint >= length)
    {
        if (wholeFits())
            return length;
        return maximum >= 0.0f ? Bisect(text, maximum, font, 0, length) : 0;
    }
    // Gallop from the hint: one length past it usually settles the answer.
    const int probe = hint + 1;
    const float probeWidth = MeasurePrefix(text, probe, font);
    if (probeWidth <= maximum)
    {
        int fits = probe;
        for (int step = 1;; step *= 2)
        {
            const int next = fits + step;
            if (next >= length)
                return wholeFits() ? length : Bisect(text, maximum, font, fits, length);
            if (!(MeasurePrefix(text, next, font) <= maximum))
                return Bisect(text, maximum, font, fits, next);
            fits = next;
        }
    }
    // Too wide: the whole text may still be within the pixel of tolerance.
    if (probeWidth - 1.0f <= maximum && wholeFits())
        return length;
    if (maximum < 0.0f)
        return 0;
    int tooWide = probe;
    for (int step = 1;; step *= 2)
    {
        const int next = tooWide - step;
        if (next <= 0)
            return Bisect(text, maximum, font, 0, tooWide);
        if (MeasurePrefix(text, next, font) <= maximum)
            return Bisect(text, maximum, font, next, tooWide);
        tooWide = next;
    }
}
} // namespace

float MeasureTextWidth(const UniString& text, const String& font)
{
    return CUIFormsManager::MeasureUIText(text.GetText(), font);
}

int FitTextPrefix(const char16_t* text, int length, float maximum, const String& font, int hint)
{
    if (length <= 0)
        return 0;
    int n = FitPrefix(text, length, maximum, font, hint);
    if (n > 0 && n < length && IsSurrogatePairAt(text, n - 1))
        --n;
    return n;
}

int FindFittingTextLength(const UniString& text, float maximum, const String& font, int low, int high)
{
    if (high > text.Length())
        high = text.Length();
    if (low < 0)
        low = 0;
    if (low >= high || !(MeasurePrefix(text.GetText(), low, font) <= maximum))
        return low;
    return Bisect(text.GetText(), maximum, font, low, high + 1);
}

UniString TruncateTextToWidth(const UniString& text, float maximum, const String& font)
{
    const int n = FitTextPrefix(text.GetText(), text.Length(), maximum, font, 0);
    return n == text.Length() ? text : text.Mid(0, n);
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
