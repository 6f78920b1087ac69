/*
 * Supplies the shared behaviour of IUsers on top of the operations a concrete service implements:
 * display names, the statistics upload, leaderboard state lookups, picture resource names and the
 * language variables. It reaches the game through m_services and tests those pointers for null
 * before use.
 */
#include "save/Users.h"

#include "console/CVar.h"
#include "save/ProfileStatistics.h"
#include "save/UserTables.h"

#include <string>

UniString IUsers::GetUserDisplayName(int32_t) { return MakeDisplayable(GetUserName()); }

UniString IUsers::GetShortUserDisplayName()
{
    const UniString name = GetUserDisplayName(-1);
    if (name.Length() <= kShortNameLength)
        return name;
    std::u16string shown(name.GetText(), size_t(kShortNameLength));
    shown += u"...";
    return UniString(shown.c_str());
}

UniString IUsers::MakeDisplayable(const UniString& name)
{
    std::u16string shown;
    const char16_t* text = name.GetText();
    for (int32_t i = 0; i < name.Length() && int32_t(shown.size()) < kDisplayableLength; ++i)
    {
        // Without an application there is no font to ask, so the character is kept. The test runs
        // per UTF-16 unit, and the replacement is one unit too, so the length is unchanged.
        const bool drawn = m_services.application == nullptr || m_services.application->HasMenuGlyph(text[i]);
        shown.push_back(drawn ? text[i] : u'?');
    }
    return UniString(shown.c_str());
}

void IUsers::UploadProfileStatistics(int32_t)
{
    if (m_services.application != nullptr && m_services.application->IsBenchmark())
        return;
    ISaveScripts* scripts = m_services.scripts;
    CVar* reset = m_services.console != nullptr ? m_services.console->FindVariable(String("d_reset_steam")) : nullptr;
    if (reset != nullptr && reset->GetInt() == 1)
    {
        // Cleared before the reset work, so one setting causes one reset and the next upload skips
        // it.
        reset->SetInt(0);
        if (scripts != nullptr)
        {
            scripts->CallUser("ClearAchievements", {false});
            scripts->CallProfile("Reset");
        }
    }
    if (scripts != nullptr)
    {
        const int32_t levels = scripts->GetLevelCount();
        // The bound covers the 15 statistics below STAT_LevelPoints0 and one per level: with 12
        // levels it is 27, the whole table.
        for (int32_t statistic = 0; statistic < STAT_LevelPoints0 + levels; ++statistic)
        {
            SProfileStatValue value;
            ReadProfileStatistic(*scripts, statistic, value);
            if (value.isInteger != 0)
                SyncStatInt(statistic, value.intValue, -1);
            else
                SyncStatFloat(statistic, value.floatValue, -1);
        }
        // Boards 0 to 5: total points, achievement points, survival 0 to 3.
        const int32_t sources[] = {STAT_TotalPoints,     STAT_AchievementsPoints, STAT_SurvivalPoints0,
                                   STAT_SurvivalPoints1, STAT_SurvivalPoints2,    STAT_SurvivalPoints3};
        for (int32_t board = 0; board < 6; ++board)
        {
            SProfileStatValue value;
            ReadProfileStatistic(*scripts, sources[board], value);
            SetLeaderboardScore(board, value.intValue, -1);
        }
    }
    // Runs even without scripts, when nothing was offered.
    Update();
}

int32_t IUsers::GetLeaderboardState(const char* boardName)
{
    const int32_t board = GetLeaderboardIndex(boardName);
    return board < 0 ? 0 : GetLeaderboardStateByIndex(board);
}

int32_t IUsers::GetLeaderboardStateByIndex(int32_t board)
{
    return GetLeaderboardEntries(GetLeaderboardName(board)).state;
}

String IUsers::GetProfilePicture(uint64_t pictureId)
{
    // Keeps the low 32 bits of the id: 0x100000005 gives "5.profile", and the no-picture id
    // UINT64_MAX gives "-1.profile".
    return String::Format("%d.profile", int32_t(uint32_t(pictureId)));
}

void IUsers::ApplyPlatformLanguage()
{
    if (m_services.console == nullptr)
        return;
    const String language = GetPlatformLanguage();
    CVar* external = m_services.console->FindVariable(String("s_language_external"));
    // Leaving when the service's language is unchanged keeps a different s_language chosen since
    // then from being overwritten.
    if (external == nullptr || external->GetString() == language)
        return;
    external->SetString(language);
    if (m_services.application != nullptr && m_services.application->IsLanguageAvailable(language))
        if (CVar* chosen = m_services.console->FindVariable(String("s_language")))
            chosen->SetString(language);
}
