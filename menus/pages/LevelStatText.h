#pragma once

// The text a statistics row of the level-completed page shows for a value.
// Pure; any thread.

#include "core/UniString.h"

#include <cstdint>

// How a statistics value is written.
enum EStatFormat : int32_t
{
    // Hours, minutes and seconds through the time pattern.
    STAT_FORMAT_TIME = 0,
    // value of total in percent, rounded up, 0 to 100, "34%".
    STAT_FORMAT_PERCENTAGE = 1,
    // A whole count; from 10000 on abbreviated with the unit 1000 ("25.00K").
    STAT_FORMAT_COUNT = 2,
    STAT_FORMAT_INTEGER = 3,
    // One decimal; from 10000 on as a count.
    STAT_FORMAT_DECIMAL = 4,
    // "value / total", the value limited to 0 to the total.
    STAT_FORMAT_FRACTION = 5,
};

// The text of value (and total, for percentages and fractions) in the
// format. timeFormat: the translated pattern with three integer conversions
// (hours, minutes, seconds), checked: a pattern from a broken translation
// cannot read what was not passed. An unknown format gives the empty text.
UniString FormatStatText(int32_t format, float value, float total, const UniString& timeFormat);
