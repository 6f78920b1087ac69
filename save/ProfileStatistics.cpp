/*
 * Translates a statistic index into its place in the profile object and moves the value through
 * the scripts interface. PlaceOf picks the place, from the table for the fixed statistics and by
 * arithmetic for level points; reading and writing then branch alike on whether that place is a
 * member or a function. Both pass the scripts' own success or failure back to the caller.
 */
#include "save/ProfileStatistics.h"

#include "save/UserTables.h"

namespace
{
// One statistic's place in the profile object: a member, or a getter with
// its argument (-1: none) and an optional setter taking (argument, value).
struct SPlace
{
    // When this is set, the getter, argument and setter are not looked at.
    const char* member;
    const char* getter;
    int32_t argument;
    const char* setter;
};

// The row number is the statistic index, so the order must not change: 5 is qm_ProfileKills, and
// 12 is GetSurvivalPoints with argument 1.
constexpr SPlace kPlaces[] = {
    {"qm_ProfileTime", nullptr, -1, nullptr},
    {"qm_ProfileDeaths", nullptr, -1, nullptr},
    {"qm_ProfileSecretsCnt", nullptr, -1, nullptr},
    {nullptr, "AchievementsUnlocked", -1, nullptr},
    {nullptr, "AchievementsPoints", -1, nullptr},
    {"qm_ProfileKills", nullptr, -1, nullptr},
    {"qm_ProfileKillsByEnv", nullptr, -1, nullptr},
    {"qm_ProfileDestructions", nullptr, -1, nullptr},
    {"qm_ProfileDamageApplied", nullptr, -1, nullptr},
    {"qm_ProfileDamageReceived", nullptr, -1, nullptr},
    {nullptr, "TotalPoints", -1, nullptr},
    {nullptr, "GetSurvivalPoints", 0, "SetSurvivalPoints"},
    {nullptr, "GetSurvivalPoints", 1, "SetSurvivalPoints"},
    {nullptr, "GetSurvivalPoints", 2, "SetSurvivalPoints"},
    {nullptr, "GetSurvivalPoints", 3, "SetSurvivalPoints"},
};
constexpr int32_t kFirstLevelStatistic = STAT_LevelPoints0;
// Stops the build when a row is added or removed without moving the first level statistic.
static_assert(sizeof(kPlaces) / sizeof(kPlaces[0]) == size_t(kFirstLevelStatistic));

// Fails only for a negative index. With the first level at 15, statistic 17 becomes LevelPoints
// with argument 2.
bool PlaceOf(int32_t statistic, SPlace& place)
{
    if (statistic < 0)
        return false;
    if (statistic < kFirstLevelStatistic)
    {
        place = kPlaces[statistic];
        return true;
    }
    // Levels past the table's twelve still have their points in the
    // profile; only a service has no statistic for them.
    place = {nullptr, "LevelPoints", statistic - kFirstLevelStatistic, "SetLevelPoints"};
    return true;
}
} // namespace

bool ReadProfileStatistic(ISaveScripts& scripts, int32_t statistic, SProfileStatValue& value)
{
    // Reset before anything can fail, since the scripts' getters leave the value alone on failure.
    value = SProfileStatValue();
    SPlace place;
    if (!PlaceOf(statistic, place))
        return false;
    value.isInteger = GetStatisticKind(statistic) == 1 ? 0 : 1;
    if (place.member != nullptr)
        return value.isInteger != 0 ? scripts.GetProfileInt(place.member, value.intValue)
                                    : scripts.GetProfileFloat(place.member, value.floatValue);
    // A negative argument means the function is called with none, not with -1.
    if (place.argument < 0)
        return scripts.CallProfile(place.getter, {}, &value.intValue);
    return scripts.CallProfile(place.getter, {place.argument}, &value.intValue);
}

bool WriteProfileStatistic(ISaveScripts& scripts, int32_t statistic, const SProfileStatValue& value)
{
    SPlace place;
    if (!PlaceOf(statistic, place))
        return false;
    // The value's own flag picks the setter here, so the caller must have it right.
    if (place.member != nullptr)
        return value.isInteger != 0 ? scripts.SetProfileInt(place.member, value.intValue)
                                    : scripts.SetProfileFloat(place.member, value.floatValue);
    if (place.setter == nullptr)
        return false;
    return scripts.CallProfile(place.setter, {place.argument, value.intValue});
}
