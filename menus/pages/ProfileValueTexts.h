#pragma once

// The value texts of the profile page's statistics table, made from the
// save system's statistics map. A statistic missing from the map reads as
// 0. Pure; any thread.

#include "core/AVLtree.h"
#include "core/String.h"
#include "core/UniString.h"
#include "save/ProfileStatistics.h"
#include "save/UserTables.h"

#include <cstdint>

namespace profile_values
{
using Statistics = TMap<String, SProfileStatValue>;

// Counts from this value on are shown in the short form.
constexpr int32_t kShortFormFrom = 10000;

// The statistic of that name (the map's key) as an integer: the integer,
// or the float cut toward zero.
int32_t ReadInt(const Statistics& statistics, EStatisticName name);
// As a float: the float, or the integer converted.
float ReadFloat(const Statistics& statistics, EStatisticName name);

// Whole hours, minutes and seconds (cut toward zero) of seconds.
void SplitTime(float seconds, int32_t& hours, int32_t& minutes, int32_t& wholeSeconds);
// The decimal integer.
UniString Count(int64_t value);
// "%i / %i".
UniString Ratio(int32_t value, int32_t maximum);
// Kills: decimal below 10000, else the short form ("12.50K").
UniString Kills(int32_t kills);
// Damage: one decimal below 10000, else the short form of the whole number.
UniString Damage(float damage);
// "%i%%" of 100 x part / whole in integer division; 0 when whole is 0 or
// less.
UniString Percent(int32_t part, int32_t whole);
} // namespace profile_values
