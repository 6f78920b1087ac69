#pragma once
// Where the scripts' profile object keeps each statistic of the user
// service's table: a member ("qm_ProfileKills") or a function
// ("TotalPoints"(), "GetSurvivalPoints"(i), "LevelPoints"(i)) and, where the
// service's answer can be written back, the member or the setter. The one
// mapping serves the statistics upload, the sync and the statistics map.

#include "save/SaveServices.h"

#include <cstdint>

// One statistic's value: integer flag (1 integer, 0 float) and the value of
// that kind; the other is 0.
struct SProfileStatValue
{
    uint8_t isInteger = 1;
    float floatValue = 0.0f;
    int32_t intValue = 0;
};

// Statistic index: 0 to 14 from the table, 15 + i for level i's points.
// Reads the profile's value; false (value zeroed) when the scripts could not
// answer.
bool ReadProfileStatistic(ISaveScripts& scripts, int32_t statistic, SProfileStatValue& value);
// Writes a value back; false when the statistic has no way back (the
// achievement counts and the total points are computed by the scripts) or
// the scripts refused.
bool WriteProfileStatistic(ISaveScripts& scripts, int32_t statistic, const SProfileStatValue& value);
