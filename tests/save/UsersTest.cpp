// The user service: the local answers, the user name as shown, the platform
// language, the statistics upload, and the statistics sync of the save
// system's tick with the local service and with a fake one in both modes.
#include "ProfileFixture.h"
#include "save/UserTables.h"

#include <functional>
#include <map>

namespace
{
using Strings = std::vector<std::string>;

// A user service with a statistics service: its values, its unlocked
// achievements, and a log of what it was offered.
class CFakeService : public CUsersGeneric
{
public:
    // Counts every question, so a test can tell a save system that keeps asking from one that has
    // finished its sync.
    bool IsStatsServiceAvailable(int32_t) override
    {
        ++questions;
        return available;
    }
    int32_t GetAchievementsState(int32_t) override { return state; }
    int32_t GetStatsSyncMode() override { return mode; }
    // Returns true when the offer stands and leaves the value alone. Returns false after
    // overwriting it with the number held here. With ints {1: 20}, an offer of 2 for statistic 1
    // is logged as "offer 1 2", then the caller gets 20 and false.
    bool SyncStatInt(int32_t statistic, int32_t& value, int32_t) override
    {
        // Logged before the lookup, so the log keeps the caller's number and not the one that
        // replaces it.
        log.push_back("offer " + std::to_string(statistic) + " " + std::to_string(value));
        const auto found = ints.find(statistic);
        if (found == ints.end())
            return true;
        value = found->second;
        return false;
    }
    bool SyncStatFloat(int32_t statistic, float& value, int32_t) override
    {
        // std::to_string prints a float with six decimals, so 1.5 is logged as "1.500000". The
        // expected lists rely on that to tell float offers from integer ones.
        log.push_back("offer " + std::to_string(statistic) + " " + std::to_string(value));
        const auto found = floats.find(statistic);
        if (found == floats.end())
            return true;
        value = found->second;
        return false;
    }
    bool GetStatInt(int32_t statistic, int32_t& value, int32_t) override
    {
        const auto found = ints.find(statistic);
        // The comma expression assigns and then yields true. On a miss the && stops first, so the
        // end iterator is not read and the caller's value stays as it was.
        return found != ints.end() && (value = found->second, true);
    }
    bool GetStatFloat(int32_t statistic, float& value, int32_t) override
    {
        const auto found = floats.find(statistic);
        return found != floats.end() && (value = found->second, true);
    }
    bool GetStatIntByName(const char* name, int32_t& value, int32_t) override
    {
        // The lookup builds a std::string from the name, so the name must not be null.
        const auto found = byName.find(name);
        return found != byName.end() && (value = found->second, true);
    }
    bool SetLeaderboardScore(int32_t board, int32_t score, int32_t) override
    {
        log.push_back("board " + std::to_string(board) + " " + std::to_string(score));
        return true;
    }
    // An achievement counts as unlocked as soon as it has a name, so a test unlocks one by filling
    // its slot. The index must be 0 to 127, since operator[] checks no bounds.
    bool IsAchievementUnlocked(int32_t index, int32_t) override { return !names[size_t(index)].empty(); }
    // The pointer belongs to the stored string and holds only until that string changes.
    const char* GetAchievementName(int32_t index) const override { return names[size_t(index)].c_str(); }

    bool available = true;
    int32_t state = 2;
    // 0 merges the profile with the service, 1 adopts what the service holds.
    int32_t mode = 0;
    int questions = 0;
    std::map<int32_t, int32_t> ints;
    std::map<int32_t, float> floats;
    std::map<std::string, int32_t> byName;
    // Round brackets make 128 empty strings, which means nothing is unlocked at first.
    std::vector<std::string> names = std::vector<std::string>(128);
    Strings log;
};

} // namespace

class UsersTest : public ProfileTest
{
protected:
    // The save system over the fake service instead of the local one.
    void UseFake(CFakeService& service)
    {
        UseService(service);
        // The fake gets the same services as the fixture's own user object, so both work on the
        // same profile values.
        service.SetServices(users.GetServices());
    }
    float ProfileFloat(const char* member)
    {
        // The getter's result is dropped. No test expects -1, so a value left unset fails the
        // comparison.
        float value = -1.0f;
        scripts.GetProfileFloat(member, value);
        return value;
    }
    int32_t ProfileInt(const char* member)
    {
        int32_t value = -1;
        scripts.GetProfileInt(member, value);
        return value;
    }
};

TEST(UserTables, TablesAndNamesAreComplete)
{
    EXPECT_EQ(GetStatisticCount(), 27);
    EXPECT_STREQ(GetStatisticName(0), "Time");
    EXPECT_STREQ(GetStatisticName(26), "LevelPoints11");
    // Valid indexes run from 0 to 26. The first one past the end gives null and not an empty
    // string.
    EXPECT_EQ(GetStatisticName(27), nullptr);
    EXPECT_EQ(GetStatisticIndex("DmgReceived"), 9);
    // Names match by exact case, and a miss gives -1.
    EXPECT_EQ(GetStatisticIndex("dmgreceived"), -1);
    // Kind 1 goes with the statistics offered as floats, kind 0 with the integers: the upload test
    // logs 8 as "8.500000" and 10 as "10".
    EXPECT_EQ(GetStatisticKind(8), 1);
    EXPECT_EQ(GetStatisticKind(10), 0);
    EXPECT_EQ(GetLeaderboardCount(), 13);
    EXPECT_EQ(GetLeaderboardIndex("Feet Traveled"), 4);
    // The leaderboard lookup knows the name without the leading blank, while the LeaderboardNames
    // entry carries one. The two texts are therefore not interchangeable.
    EXPECT_EQ(GetLeaderboardIndex(" Feet Traveled"), -1);
    EXPECT_STREQ(LeaderboardNames.Of(ELeaderboardName::FeetTraveled).GetText(), " Feet Traveled");
    EXPECT_STREQ(GetUserEventName(EUserEventName::UserChanged).GetText(), "xbox_user_changed");
    EXPECT_STREQ(StatisticNames.Of(EStatisticName::LevelPoints).GetText(), "LevelPoints");
}

TEST_F(UsersTest, TheLocalServiceAnswersWithConstants)
{
    // Each row is a check that runs only in the loop below. The row for accepted offers tests v ==
    // 5 last, after the calls, to show that accepting leaves the value alone. The picture row
    // passes -7 as an unsigned id and still expects the signed text "-7.profile".
    const std::pair<const char*, std::function<bool()>> answers[] = {
        {"not logged on", [&] { return !users.IsLoggedOn(-1); }},
        {"keeps local profiles", [&] { return users.KeepsLocalProfiles(-1); }},
        {"no statistics service", [&] { return !users.IsStatsServiceAvailable(-1); }},
        {"achievements state 2", [&] { return users.GetAchievementsState(-1) == 2; }},
        {"adopt mode", [&] { return users.GetStatsSyncMode() == 1; }},
        {"offers accepted", [&] { int32_t v = 5; float f = 1.0f; return users.SyncStatInt(1, v, -1) && users.SyncStatFloat(0, f, -1) && v == 5; }},
        {"no service values", [&] { int32_t v = 0; float f = 0; return !users.GetStatInt(1, v, -1) && !users.GetStatFloat(0, f, -1) && !users.GetStatIntByName("Deaths", v, -1); }},
        {"achievements unlocked", [&] { return users.IsAchievementUnlocked(3, 0); }},
        {"no achievement names", [&] { return *users.GetAchievementName(0) == '\0' && users.GetAchievementIndex("x") == -1; }},
        {"service status 4", [&] { return users.GetServiceStatus(-1) == 4; }},
        {"no scores", [&] { return !users.SetLeaderboardScore(0, 10, -1) && !users.RequestLeaderboard("Total Score", 0, 50, 0, -1); }},
        {"boards in state 2", [&] { return users.GetLeaderboardState("Total Score") == 2 && users.GetLeaderboardState("nope") == 0; }},
        {"empty records", [&] { return users.GetLeaderboardEntries("Quickest Win").count == 0 && users.GetLeaderboardEntries("nope").count == 0; }},
        {"empty local entry", [&] { const CLeaderboardEntry e = users.GetLocalUserEntry(); return e.score == -1 && e.position == 0 && e.pictureId == UINT64_MAX && e.userName.IsEmpty(); }},
        {"no pictures", [&] { return !users.IsProfilePictureReady(1) && std::strcmp(users.GetProfilePicture(uint64_t(-7)).GetText(), "-7.profile") == 0; }},
        {"user 0, no language", [&] { return users.GetActiveUserIndex() == 0 && users.GetPlatformLanguage().IsEmpty(); }},
        {"no overlay, not busy", [&] { return !users.IsOverlayActive() && !users.IsLeaderboardBusy(); }},
    };
    for (const auto& [label, answer] : answers)
        EXPECT_TRUE(answer()) << label;
}

TEST_F(UsersTest, TheUserIsTheActiveProfileShownWithTheMenuFont)
{
    saves->Start(String("local"));
    // Starting activates no profile, so there is no name to show yet.
    EXPECT_TRUE(users.GetUserName().IsEmpty());
    ASSERT_TRUE(saves->CreateProfile(String("Mara"), false));
    // The profile was created as "Mara": activation finds it whatever the case, and the name is
    // shown in capitals.
    ASSERT_TRUE(saves->ActivateProfile(String("mara"), false, true));
    EXPECT_TRUE(users.GetUserName() == UniString("MARA"));

    // 30 characters go in and the first 16 come out, with their case unchanged.
    EXPECT_TRUE(users.MakeDisplayable(UniString("abcdefghijklmnopqrstuvwxyz1234")) == UniString("abcdefghijklmnop"));
    application.missingGlyphs.push_back(u'b');
    // Each character the font lacks becomes one '?', so the length stays the same.
    EXPECT_TRUE(users.MakeDisplayable(UniString("abcb")) == UniString("a?c?"));
    application.missingGlyphs.clear();
    // The display cut is shorter than the short name's, which never applies.
    ASSERT_TRUE(saves->CreateProfile(String("a very long profile name indeed"), false));
    ASSERT_TRUE(saves->ActivateProfile(String("a very long profile name indeed"), false, true));
    EXPECT_TRUE(users.GetShortUserDisplayName() == UniString("A VERY LONG PROF"));
}

TEST_F(UsersTest, ThePlatformLanguageReachesTheLanguageVariables)
{
    CVar external(String("s_language_external"), String("DE"), 0, TestDescriptor(CVT_TEXT));
    CVar language(String("s_language"), String("DE"), 0, TestDescriptor(CVT_TEXT));
    console->variables.Insert(&external);
    console->variables.Insert(&language);
    // The local service reports an empty language. The external variable takes it over, while the
    // language in use stays "DE".
    users.ApplyPlatformLanguage();
    EXPECT_STREQ(external.GetPChar(), "");
    EXPECT_STREQ(language.GetPChar(), "DE") << "no texts in the empty language";

    struct CFrench final : CFakeService
    {
        String GetPlatformLanguage() override { return String("FR"); }
    } french;
    french.SetServices(users.GetServices());
    application.languages = "EN FR";
    french.ApplyPlatformLanguage();
    EXPECT_STREQ(external.GetPChar(), "FR");
    EXPECT_STREQ(language.GetPChar(), "FR");
    // Stands for a choice made by the player. The external variable already holds "FR", so the
    // second call must not overwrite "EN".
    language.SetString(String("EN"));
    french.ApplyPlatformLanguage();
    EXPECT_STREQ(language.GetPChar(), "EN") << "nothing when the external language is unchanged";
    // The list was given the addresses of local variables, so they must leave it before the test
    // returns.
    console->variables.Remove(&external);
    console->variables.Remove(&language);
}

TEST_F(UsersTest, UploadOffersEveryStatisticAndSixScores)
{
    CFakeService service;
    service.SetServices(users.GetServices());
    service.UploadProfileStatistics(-1);
    // The order counts as well: statistics 0 to 16 first, then boards 0 to 5. Statistics 17 to 26
    // are not offered. The fake holds no numbers here, so it accepts every offer.
    const Strings expected = {
        "offer 0 1.500000", "offer 1 2",  "offer 2 3",  "offer 3 3",   "offer 4 4",   "offer 5 5",
        "offer 6 6",        "offer 7 7",  "offer 8 8.500000", "offer 9 9.500000", "offer 10 10", "offer 11 11",
        "offer 12 12",      "offer 13 13", "offer 14 14", "offer 15 15", "offer 16 16", "board 0 10",
        "board 1 4",        "board 2 11", "board 3 12", "board 4 13",  "board 5 14",
    };
    EXPECT_EQ(service.log, expected);
    EXPECT_TRUE(TakeCalls().empty()) << "nothing written back";

    // Without this the lines of the first upload would hide whether benchmark mode sends anything.
    service.log.clear();
    application.benchmark = true;
    service.UploadProfileStatistics(-1);
    EXPECT_TRUE(service.log.empty()) << "nothing in benchmark mode";
}

TEST_F(UsersTest, TheLocalServiceNeverStartsTheSync)
{
    struct CCounting final : CUsersGeneric
    {
        bool IsStatsServiceAvailable(int32_t) override { return ++questions, false; }
        int questions = 0;
    } local;
    local.SetServices(users.GetServices());
    SSaveServices services;
    services.scripts = &scripts;
    services.users = &local;
    saves = std::make_unique<CSaveSystem>(*files, services);
    for (int frame = 0; frame < 3; ++frame)
        saves->Tick();
    // A missing service does not end the sync. It stays open and is tried again on the next tick,
    // hence three questions for three ticks.
    EXPECT_EQ(local.questions, 3) << "asked again every frame";
    EXPECT_FALSE(saves->IsStatisticsSynced());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(UsersTest, MergeOffersTheProfileAndTakesTheServiceAnswers)
{
    CFakeService service;
    UseFake(service);
    service.available = false;
    // The first tick finds no service: it costs one question and offers nothing.
    saves->Tick();
    EXPECT_TRUE(service.log.empty());
    service.available = true;
    service.ints = {{1, 20}, {12, 120}, {16, 160}, {3, 30}};
    service.floats = {{0, 99.5f}};
    service.names[0] = "hunter";
    // The ending "_tier2" is split off and passed as the number 2. A name without such an ending,
    // like "hunter", is passed with 0.
    service.names[1] = "speed_tier2";
    saves->Tick();
    // Must not ask again: the tick without a service and the one that synced make up the two
    // questions expected below.
    saves->Tick();
    EXPECT_TRUE(saves->IsStatisticsSynced());
    EXPECT_EQ(service.questions, 2) << "once synced, never again";
    EXPECT_FLOAT_EQ(ProfileFloat("qm_ProfileTime"), 99.5f);
    EXPECT_EQ(ProfileInt("qm_ProfileDeaths"), 20);
    // Statistic 12 comes back as survival points 1 and statistic 16 as level points 1. A merge
    // only adds achievements and clears nothing first.
    EXPECT_EQ(TakeCalls(), (Strings{"AddAchievement hunter 0", "AddAchievement speed 2", "CheckAchievements",
                                    "SetSurvivalPoints 1 120", "SetLevelPoints 1 160"}))
        << "the achievement count (3) is never written back";
    // The scores go out after the offers, and board 5 is the last of the six.
    EXPECT_EQ(service.log.back(), "board 5 14");
}

TEST_F(UsersTest, AdoptTakesWhatTheServiceHasAndKeepsTheRest)
{
    CFakeService service;
    service.mode = 1;
    service.ints = {{1, 20}, {11, 110}};
    service.floats = {{9, 0.25f}};
    // In this mode level points are asked for by name, not by number.
    service.byName = {{"LevelPoints1", 61}};
    service.names[5] = "explorer";
    UseFake(service);
    saves->Tick();
    EXPECT_EQ(ProfileInt("qm_ProfileDeaths"), 20);
    EXPECT_FLOAT_EQ(ProfileFloat("qm_ProfileDamageReceived"), 0.25f);
    EXPECT_EQ(ProfileInt("qm_ProfileKills"), 5) << "a statistic the service cannot give stays";
    EXPECT_FLOAT_EQ(ProfileFloat("qm_ProfileTime"), 1.5f);
    // Unlike a merge, adopting clears the level points and the achievements before it fills them,
    // so old entries do not survive. Survival points are set without a clear: statistic 11 becomes
    // entry 0.
    EXPECT_EQ(TakeCalls(), (Strings{"SetSurvivalPoints 0 110", "ClearLevelPoints", "SetLevelPoints 1 61",
                                    "ClearAchievements true", "AddAchievement explorer 0", "CheckAchievements"}));

    // A state other than 2 ends the sync at once, for good.
    CFakeService later;
    later.state = 3;
    later.ints = {{1, 99}};
    UseFake(later);
    saves->Tick();
    EXPECT_TRUE(saves->IsStatisticsSynced());
    // Still the 20 adopted earlier and not the 99 on offer: the sync counts as done although
    // nothing was taken.
    EXPECT_EQ(ProfileInt("qm_ProfileDeaths"), 20);
}

TEST_F(UsersTest, TheStatisticsMapHoldsTheFifteenProfileValues)
{
    TMap<String, CSaveSystem::CProfileStat> statistics;
    // Planted to show that the call empties the map before filling it.
    statistics.Insert(String("stale"));
    saves->GetProfileStatistics(statistics);
    EXPECT_EQ(statistics.Count(), 15u);
    EXPECT_FALSE(statistics.Contains(String("stale")));
    const auto* time = statistics.Find(StatisticNames.Of(EStatisticName::Time));
    ASSERT_NE(time, nullptr);
    // isInteger tells which field holds the number: 0 means floatValue, as for the time.
    EXPECT_EQ(time->value.isInteger, 0);
    EXPECT_FLOAT_EQ(time->value.floatValue, 1.5f);
    const auto* survival = statistics.Find(String("SurvivalPoints3"));
    ASSERT_NE(survival, nullptr);
    EXPECT_EQ(survival->value.intValue, 14);
    EXPECT_EQ(statistics.Find(String("TotalPoints"))->value.intValue, 10);
    // Level points are counted from 1, while survival points start at 0.
    EXPECT_FALSE(statistics.Contains(String("LevelPoints0")));
}
