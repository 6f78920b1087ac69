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

UniString Count(float value)
{
    if (value < kLargeCount)
        return FormatChecked(u"%i", {int32_t(value)});
    char16_t text[64];
    FormatByteSizeW(int64_t(value), text, 64, 1000.0f);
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
        const float seconds = std::trunc(value - 3600.0f * hours - 60.0f * minutes);
        return FormatChecked(timeFormat, {int32_t(hours), int32_t(minutes), int32_t(seconds)});
    }
    case STAT_FORMAT_PERCENTAGE:
    {
        const float share = total > 0.0f ? value * 100.0f / total : 0.0f;
        const float percent = std::clamp(std::ceil(share), 0.0f, 100.0f);
        return FormatChecked(u"%i%%", {int32_t(percent)});
    }
    case STAT_FORMAT_COUNT:
        return Count(value);
    case STAT_FORMAT_INTEGER:
        return FormatChecked(u"%i", {int32_t(value)});
    case STAT_FORMAT_DECIMAL:
        if (value < kLargeCount)
            return UniString(CUniStringBuffer::FromFloat(value, 1, false).GetText());
        return Count(value);
    case STAT_FORMAT_FRACTION:
    {
        const int32_t whole = int32_t(total);
        const int32_t shown = std::max(0, std::min(int32_t(value), whole));
        return FormatChecked(u"%i / %i", {shown, whole});
    }
    default:
        return UniString();
    }
}
