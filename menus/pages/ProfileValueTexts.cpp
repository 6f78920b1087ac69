/*
 * Looks statistics up in the map by name, brings them to a plain int or float, and formats numbers
 * as display texts. The readers accept an entry stored as either kind, so a caller need not know
 * how it was saved. The formatters take bare numbers and know nothing of the map.
 */
#include "menus/pages/ProfileValueTexts.h"

#include "core/TextPrimitives.h"

#include <cmath>

namespace profile_values
{
namespace
{
const SProfileStatValue* Find(const Statistics& statistics, EStatisticName name)
{
    const auto* entry = statistics.Find(StatisticNames.Of(name));
    return entry != nullptr ? &entry->value : nullptr;
}

UniString ShortForm(int64_t value)
{
    char16_t text[64] = {};
    FormatByteSizeW(value, text, 64, 1000.0f);
    return UniString(text);
}

// Converting a NaN or out-of-range double to int is undefined in C++, so those are settled before
// the cast: NaN gives 0 and 3e9 gives INT32_MAX.
int32_t CutToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}
} // namespace

int32_t ReadInt(const Statistics& statistics, EStatisticName name)
{
    const SProfileStatValue* stat = Find(statistics, name);
    if (stat == nullptr)
        return 0;
    return stat->isInteger ? stat->intValue : CutToInt(stat->floatValue);
}

float ReadFloat(const Statistics& statistics, EStatisticName name)
{
    const SProfileStatValue* stat = Find(statistics, name);
    if (stat == nullptr)
        return 0.0f;
    return stat->isInteger ? float(stat->intValue) : stat->floatValue;
}

void SplitTime(float seconds, int32_t& hours, int32_t& minutes, int32_t& wholeSeconds)
{
    // Negative and NaN times fail the comparison and count as 0. For example, 3725.9 gives 1 hour
    // with 125.9 left, then 2 minutes with 5.9 left, then 5 seconds.
    const double t = seconds > 0.0f ? double(seconds) : 0.0;
    hours = CutToInt(std::floor(t / 3600.0));
    const double rest = t - 3600.0 * hours;
    minutes = CutToInt(std::floor(rest / 60.0));
    wholeSeconds = CutToInt(rest - 60.0 * minutes);
}

UniString Count(int64_t value) { return UniString::Format(u"%lld", static_cast<long long>(value)); }

UniString Ratio(int32_t value, int32_t maximum) { return UniString::Format(u"%i / %i", value, maximum); }

UniString Kills(int32_t kills) { return kills < kShortFormFrom ? Count(kills) : ShortForm(kills); }

UniString Damage(float damage)
{
    if (damage < float(kShortFormFrom))
        return UniString::Format(u"%.1f", double(damage));
    // The limit lies just under the largest int64_t, which keeps the cast defined. NaN and
    // positive infinity also arrive here, because they fail the test above, and are shown as 0.
    return ShortForm(int64_t(std::isfinite(damage) && damage < 9.2e18f ? damage : 0.0f));
}

UniString Percent(int32_t part, int32_t whole)
{
    // The product is formed in 64 bits, so a large part cannot overflow it; 2 of 3 gives 200 / 3 =
    // 66.
    const int64_t percent = whole > 0 ? int64_t(100) * part / whole : 0;
    return UniString::Format(u"%lld%%", static_cast<long long>(percent));
}
} // namespace profile_values
