/*
 * Reconciles the profile's statistics and achievements with the platform user service, and copies
 * the profile's statistics into a map on request. Tick tries the reconciliation ahead of the
 * saving step until the service is ready, after which m_statisticsSynced keeps it from running
 * again. The sync mode decides the direction: mode 0 goes through Offer, where the service's
 * winning answers can flow back, and other modes overwrite the profile through Adopt. Both reach
 * the profile through the script interface, so the users and scripts services must be set before
 * the first Tick.
 */
#include "save/SaveSystem.h"

#include "save/UserTables.h"
#include "save/Users.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Adds the achievements the service reports unlocked to the profile: an
// untiered name as itself, "<base>_tier<n>" as base with tier n when n is
// above the tier met before for that slot.
void AddServiceAchievements(IUsers& users, ISaveScripts& scripts)
{
    int32_t tiers[128];
    // Starting below zero lets tier 0 pass the "above" test, which is also what strtol gives when
    // no digits follow "_tier".
    for (int32_t& tier : tiers)
        tier = -1;
    for (int32_t slot = 0; slot < 128; ++slot)
    {
        const char* name = users.GetAchievementName(slot);
        if (name == nullptr || *name == '\0' || !users.IsAchievementUnlocked(slot, 0))
            continue;
        const char* marker = std::strstr(name, "_tier");
        if (marker == nullptr)
        {
            scripts.CallUser("AddAchievement", {name, int32_t(0)});
            continue;
        }
        // The 5 skips the length of "_tier": "abc_tier3" has its marker at offset 3, so the number
        // is read from offset 8 and the base is the first 3 characters, "abc".
        const int32_t tier = int32_t(std::strtol(marker + 5, nullptr, 10));
        if (tier <= tiers[slot])
            continue;
        tiers[slot] = tier;
        const std::string base(name, size_t(marker - name));
        scripts.CallUser("AddAchievement", {base.c_str(), tier});
    }
}

// Offers a profile statistic; the service's answer replaces it on false
// when writeBack is set.
void Offer(IUsers& users, ISaveScripts& scripts, int32_t statistic, bool writeBack)
{
    SProfileStatValue value;
    ReadProfileStatistic(scripts, statistic, value);
    // The value goes in by reference and may come back changed, so after a false answer the same
    // variable already holds what is written back below.
    const bool kept = value.isInteger != 0 ? users.SyncStatInt(statistic, value.intValue, -1)
                                           : users.SyncStatFloat(statistic, value.floatValue, -1);
    if (!kept && writeBack)
        WriteProfileStatistic(scripts, statistic, value);
}

// Adopt mode: the service's value replaces the profile's; a statistic the
// service cannot give leaves the profile's value as it is.
void Adopt(IUsers& users, ISaveScripts& scripts, int32_t statistic)
{
    SProfileStatValue value;
    // The kind must be set before the request, since it selects both the getter and the member
    // that receives the answer. Anything but kind 1 is treated as an integer.
    value.isInteger = GetStatisticKind(statistic) == 1 ? 0 : 1;
    const bool given = value.isInteger != 0 ? users.GetStatInt(statistic, value.intValue, -1)
                                            : users.GetStatFloat(statistic, value.floatValue, -1);
    if (given)
        WriteProfileStatistic(scripts, statistic, value);
}
} // namespace

void CSaveSystem::Tick()
{
    SyncProfileStatistics();
    TickSaving();
}

void CSaveSystem::SyncProfileStatistics()
{
    if (m_statisticsSynced != 0)
        return;
    IUsers& users = *m_services.users;
    ISaveScripts& scripts = *m_services.scripts;
    const int32_t state = users.GetAchievementsState(-1);
    const bool available = users.IsStatsServiceAvailable(-1);
    if (!available || state <= 1)
        return;
    // Set before the state test, so a state above 2 ends the attempts without a sync, while a
    // state of 1 or less returned earlier and is tried again on the next Tick.
    m_statisticsSynced = 1;
    if (state != 2)
        return;
    const int32_t levels = scripts.GetLevelCount();
    if (users.GetStatsSyncMode() == 0)
    {
        for (int32_t statistic : {STAT_Time, STAT_Deaths, STAT_Secrets})
            Offer(users, scripts, statistic, true);
        AddServiceAchievements(users, scripts);
        scripts.CallUser("CheckAchievements");
        // Offered after the service's unlocks were added and checked, so the totals are read from
        // the updated profile. The service's answer to these two is dropped.
        for (int32_t statistic : {STAT_Achievements, STAT_AchievementsPoints})
            Offer(users, scripts, statistic, false);
        for (int32_t statistic : {STAT_Kills, STAT_KillsByEnv, STAT_Destructions, STAT_DmgApplied, STAT_DmgReceived})
            Offer(users, scripts, statistic, true);
        for (int32_t i = 0; i < 4; ++i)
            Offer(users, scripts, STAT_SurvivalPoints0 + i, true);
        for (int32_t i = 0; i < levels; ++i)
            Offer(users, scripts, STAT_LevelPoints0 + i, true);
        Offer(users, scripts, STAT_TotalPoints, false);
        const int32_t sources[] = {STAT_TotalPoints,     STAT_AchievementsPoints, STAT_SurvivalPoints0,
                                   STAT_SurvivalPoints1, STAT_SurvivalPoints2,    STAT_SurvivalPoints3};
        for (int32_t board = 0; board < 6; ++board)
        {
            // Read from the profile again, so a survival score that the service won above is the
            // one sent to its board. All six sources are integer statistics, hence intValue.
            SProfileStatValue value;
            ReadProfileStatistic(scripts, sources[board], value);
            users.SetLeaderboardScore(board, value.intValue, -1);
        }
        return;
    }
    for (int32_t statistic : {STAT_Time, STAT_Deaths, STAT_Secrets, STAT_Kills, STAT_KillsByEnv, STAT_Destructions,
                              STAT_DmgApplied, STAT_DmgReceived, STAT_SurvivalPoints0, STAT_SurvivalPoints1,
                              STAT_SurvivalPoints2, STAT_SurvivalPoints3})
        Adopt(users, scripts, statistic);
    scripts.CallProfile("ClearLevelPoints");
    for (int32_t i = 0; i < levels; ++i)
    {
        SProfileStatValue value;
        // Level 3 asks for "LevelPoints3" and stores the answer at STAT_LevelPoints0 + 3, which is
        // index 18, the row of the same name.
        const String name = String::Format("%s%d", StatisticNames.GetText(EStatisticName::LevelPoints), i);
        if (users.GetStatIntByName(name.GetText(), value.intValue, -1))
            WriteProfileStatistic(scripts, STAT_LevelPoints0 + i, value);
    }
    scripts.CallUser("ClearAchievements", {true});
    AddServiceAchievements(users, scripts);
    scripts.CallUser("CheckAchievements");
}

void CSaveSystem::GetProfileStatistics(TMap<String, CProfileStat>& statistics)
{
    statistics = TMap<String, CProfileStat>();
    // Stops before the level rows, so the map gets the 15 statistics with indices 0 to 14.
    for (int32_t statistic = 0; statistic < STAT_LevelPoints0; ++statistic)
    {
        CProfileStat value;
        ReadProfileStatistic(*m_services.scripts, statistic, value);
        statistics.Insert(String(GetStatisticName(statistic)))->value = value;
    }
}
