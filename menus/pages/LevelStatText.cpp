/*
 * Turns a statistics value into its display text. FormatStatText picks the format and brings
 * floats into range through Whole or WholeLarge before they reach an integer conversion, because
 * casting a float outside the integer's range is undefined. Large counts and large decimals share
 * the abbreviated form made by Count.
 */
#include "menus/pages/LevelStatText.h"

#include "core/CheckedFormat.h"
#include "core/TextPrimitives.h"
#include "core/UniStringBuffer.h"

#include <algorithm>
#include <cmath>

namespace
{

// Counts from this value on are abbreviated.
constexpr float kLargeCount = 10000.0f;

// The value truncated towards zero, held within the integer's range; a value
// that is no number (a broken script's 0/0) reads as 0.
int32_t Whole(float value)
{
    if (std::isnan(value))
        return 0;
    // Clamped as double because a float cannot hold 2147483647; it would round up to 2147483648
    // and overflow the cast.
    return int32_t(std::clamp(double(value), -2147483648.0, 2147483647.0));
}

int64_t WholeLarge(float value)
{
    if (std::isnan(value))
        return 0;
    // The bounds lie just inside the 64-bit range.
    return int64_t(std::clamp(double(value), -9.2e18, 9.2e18));
}

UniString Count(float value)
{
    if (value < kLargeCount)
        return FormatChecked(u"%i", {Whole(value)});
    char16_t text[64];
    FormatByteSizeW(WholeLarge(value), text, 64, 1000.0f);
    return UniString(text);
}

} // namespace

UniString FormatStatText(int32_t format, float value, float total, const UniString& timeFormat)
{
    switch (format)
    {
    case STAT_FORMAT_TIME:
    {
        const float hours = std::floor(value / 3600.0f);
        const float minutes = std::floor((value - 3600.0f * hours) / 60.0f);
        // 3725 seconds give 1 hour, 2 minutes and 5 seconds.
        const float seconds = std::trunc(value - 3600.0f * hours - 60.0f * minutes);
        return FormatChecked(timeFormat, {Whole(hours), Whole(minutes), Whole(seconds)});
    }
    case STAT_FORMAT_PERCENTAGE:
    {
        // A total of 0 or less gives 0% instead of a division by zero.
        const float share = total > 0.0f ? value * 100.0f / total : 0.0f;
        const float percent = std::clamp(std::ceil(share), 0.0f, 100.0f);
        return FormatChecked(u"%i%%", {Whole(percent)});
    }
    case STAT_FORMAT_COUNT:
        return Count(value);
    case STAT_FORMAT_INTEGER:
        return FormatChecked(u"%i", {Whole(value)});
    case STAT_FORMAT_DECIMAL:
        if (value < kLargeCount)
            return UniString(CUniStringBuffer::FromFloat(value, 1, false).GetText());
        return Count(value);
    case STAT_FORMAT_FRACTION:
    {
        const int32_t whole = Whole(total);
        // A value of 12 with a total of 10 shows "10 / 10".
        const int32_t shown = std::max(0, std::min(Whole(value), whole));
        return FormatChecked(u"%i / %i", {shown, whole});
    }
    default:
        return UniString();
    }
}
