/*
 * Turns lists of names into enumerators, index lookups and constant groups, so that editing one
 * row changes each place that expands the list. The statistics list yields EUserStatistic here and
 * the name and kind rows in UserTables.cpp, which makes an enumerator a direct index into those
 * rows. Callers go from an index to a name or kind, or from a name back to its index. The name
 * groups list their entries in a different order from the indexed tables, so a group enumerator
 * must not be used as a statistic or board index.
 */
#pragma once
// The fixed tables every user service shares: the statistics (name and
// kind), the leaderboards, and the interned names the menus and the save
// system key their maps and events with. Each is one X-macro list; the
// counts are checked at compile time.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

// X(enumerator, name, kind): kind 0 integer, 1 float. The order is the
// statistic's index.
#define CORV_USER_STATISTICS(X)                                                                                      \
    X(Time, "Time", 1)                                                                                                \
    X(Deaths, "Deaths", 0)                                                                                            \
    X(Secrets, "Secrets", 0)                                                                                          \
    X(Achievements, "Achievements", 0)                                                                                \
    X(AchievementsPoints, "AchievementsPoints", 0)                                                                    \
    X(Kills, "Kills", 0)                                                                                              \
    X(KillsByEnv, "KillsByEnv", 0)                                                                                    \
    X(Destructions, "Destructions", 0)                                                                                \
    X(DmgApplied, "DmgApplied", 1)                                                                                    \
    X(DmgReceived, "DmgReceived", 1)                                                                                  \
    X(TotalPoints, "TotalPoints", 0)                                                                                  \
    X(SurvivalPoints0, "SurvivalPoints0", 0)                                                                          \
    X(SurvivalPoints1, "SurvivalPoints1", 0)                                                                          \
    X(SurvivalPoints2, "SurvivalPoints2", 0)                                                                          \
    X(SurvivalPoints3, "SurvivalPoints3", 0)                                                                          \
    X(LevelPoints0, "LevelPoints0", 0)                                                                                \
    X(LevelPoints1, "LevelPoints1", 0)                                                                                \
    X(LevelPoints2, "LevelPoints2", 0)                                                                                \
    X(LevelPoints3, "LevelPoints3", 0)                                                                                \
    X(LevelPoints4, "LevelPoints4", 0)                                                                                \
    X(LevelPoints5, "LevelPoints5", 0)                                                                                \
    X(LevelPoints6, "LevelPoints6", 0)                                                                                \
    X(LevelPoints7, "LevelPoints7", 0)                                                                                \
    X(LevelPoints8, "LevelPoints8", 0)                                                                                \
    X(LevelPoints9, "LevelPoints9", 0)                                                                                \
    X(LevelPoints10, "LevelPoints10", 0)                                                                              \
    X(LevelPoints11, "LevelPoints11", 0)

// Row order gives the values: Time is 0, TotalPoints 10, SurvivalPoints0 to 3 are 11 to 14, and
// LevelPoints0 to 11 are 15 to 26. The survival rows must stay consecutive and the level rows
// consecutive and last, because callers compute STAT_SurvivalPoints0 + i and STAT_LevelPoints0 + i
// and treat everything below STAT_LevelPoints0 as a statistic without a level. A row inserted
// earlier shifts the later indices, which are also what the user service receives in its statistic
// calls. The enum is unscoped so that its values pass as int32_t without a cast.
enum EUserStatistic : int32_t
{
// Pastes the row's id onto the prefix, so Time becomes STAT_Time. The name and kind are dropped
// here but must be accepted, since the list passes three arguments to whatever macro it is given.
// The comma after the last row lets STAT_COUNT follow and take the number of rows.
#define CORV_STATISTIC_ENUM(id, name, kind) STAT_##id,
    CORV_USER_STATISTICS(CORV_STATISTIC_ENUM)
#undef CORV_STATISTIC_ENUM
        STAT_COUNT
};
// 11 general rows, 4 survival rows and 12 level rows make 27. This checks the number alone: two
// swapped rows still compile but exchange their indices.
static_assert(STAT_COUNT == 27, "the statistics table has 27 rows");

// Null or -1 outside the table; the index of the exact name, else -1.
const char* GetStatisticName(int32_t index);
// Compares case-sensitively from the first row on, and a null name gives -1. "LevelPoints3" gives
// 18, while the bare prefix "LevelPoints" matches no row and gives -1.
int32_t GetStatisticIndex(const char* name);
// 0 integer, 1 float; -1 outside the table.
int32_t GetStatisticKind(int32_t index);
// The exclusive upper bound of a valid index. Being constexpr, it can size arrays and appear in
// compile-time checks.
constexpr int32_t GetStatisticCount() { return STAT_COUNT; }

// The leaderboards, by index. Scores go up by index: 0 the total points,
// 1 the achievement points, 2 to 5 the four survival scores.
#define CORV_LEADERBOARDS(X)                                                                                         \
    X("Total Score")                                                                                                  \
    X("Butterflies High Scores")                                                                                      \
    X("Classic High Scores")                                                                                          \
    X("Diamond Mine High Scores")                                                                                     \
    X("Feet Traveled")                                                                                                \
    X("Ice Storm High Scores")                                                                                        \
    X("Lightning High Scores")                                                                                        \
    X("Poker High Scores")                                                                                            \
    X("Quickest Win")                                                                                                 \
    X("Survival: Arrival hall")                                                                                       \
    X("Survival: Landing pad")                                                                                        \
    X("Survival: Coliseum")                                                                                           \
    X("Survival: Factory")

// Null for an index outside 0 to 12. The text is a string literal that lives as long as the
// program, so the caller must not free it.
const char* GetLeaderboardName(int32_t index);
// The position of the exact text in the list above, so "Poker High Scores" gives 7. Case and
// blanks count, and a null or unknown name gives -1, which callers must test before using it as an
// index; IUsers::GetLeaderboardState turns it into state 0.
int32_t GetLeaderboardIndex(const char* name);
// Not constexpr like GetStatisticCount, because the array it counts is private to UserTables.cpp;
// a compile-time check there holds it at 13.
int32_t GetLeaderboardCount();

// The interned names, as the menus use them. The leaderboard list keeps
// " Feet Traveled" with its leading blank: no code compares it with the
// table's "Feet Traveled".
#define CORV_USER_EVENT_NAMES(X)                                                                                     \
    X(UserChanged, "xbox_user_changed")                                                                               \
    X(UserChangedForce, "xbox_user_changed_force")                                                                    \
    X(UserLoaded, "xbox_user_loaded")                                                                                 \
    X(UserLoading, "xbox_user_loading")                                                                               \
    X(UserStartLoading, "xbox_user_start_loading")

// The order here is not the board index: Butterflies comes first but is board 1, and TotalScore
// comes last but is board 0. A row added here needs the thirteen in the check at the end of this
// header raised, and the indexed table has its own check to keep in step.
#define CORV_LEADERBOARD_NAMES(X)                                                                                    \
    X(Butterflies, "Butterflies High Scores")                                                                         \
    X(Classic, "Classic High Scores")                                                                                 \
    X(DiamondMine, "Diamond Mine High Scores")                                                                        \
    X(FeetTraveled, " Feet Traveled")                                                                                 \
    X(IceStorm, "Ice Storm High Scores")                                                                              \
    X(Lightning, "Lightning High Scores")                                                                             \
    X(Poker, "Poker High Scores")                                                                                     \
    X(QuickestWin, "Quickest Win")                                                                                    \
    X(ArrivalHall, "Survival: Arrival hall")                                                                          \
    X(LandingPad, "Survival: Landing pad")                                                                            \
    X(Coliseum, "Survival: Coliseum")                                                                                 \
    X(Factory, "Survival: Factory")                                                                                   \
    X(TotalScore, "Total Score")

// The keys of the profile statistics map; "LevelPoints" is also the prefix
// of the per-level statistic names.
#define CORV_STATISTIC_NAMES(X)                                                                                      \
    X(Achievements, "Achievements")                                                                                   \
    X(AchievementsPoints, "AchievementsPoints")                                                                       \
    X(Deaths, "Deaths")                                                                                               \
    X(Destructions, "Destructions")                                                                                   \
    X(DmgApplied, "DmgApplied")                                                                                       \
    X(DmgReceived, "DmgReceived")                                                                                     \
    X(Kills, "Kills")                                                                                                 \
    X(KillsByEnv, "KillsByEnv")                                                                                       \
    X(LevelPoints, "LevelPoints")                                                                                     \
    X(Secrets, "Secrets")                                                                                             \
    X(SurvivalPoints0, "SurvivalPoints0")                                                                             \
    X(SurvivalPoints1, "SurvivalPoints1")                                                                             \
    X(SurvivalPoints2, "SurvivalPoints2")                                                                             \
    X(SurvivalPoints3, "SurvivalPoints3")                                                                             \
    X(Time, "Time")                                                                                                   \
    X(TotalPoints, "TotalPoints")

// Keeps the enumerator and drops the text. CORV_NAME_TEXT in UserTables.cpp does the reverse on
// the same rows, which is why an enumerator's value is the position of its text.
#define CORV_NAME_ENUM(id, text) id,
// Values run from UserChanged at 0 to UserStartLoading at 4, and Count is 5. Count is a bound and
// not an event: GetUserEventName would answer it with the first text, as it does for other values
// outside the list. The enum is scoped, so using a value as an index takes an explicit cast.
enum class EUserEventName : int32_t { CORV_USER_EVENT_NAMES(CORV_NAME_ENUM) Count };
#undef CORV_NAME_ENUM
// Count follows the last row and so equals the number of rows; adding an event means raising the 5
// as well.
static_assert(int32_t(EUserEventName::Count) == 5, "five user event names");

// The user event names, interned on first use and kept for the run.
const String& GetUserEventName(EUserEventName name);

// The leaderboard and statistic names are constant groups that the
// program's start-up list (globals/) builds right after the save system and
// releases at exit; readers running without the list intern their own (Of).
CORV_DECLARE_CONSTANT_GROUP(LeaderboardNames, ELeaderboardName, String, char, CORV_LEADERBOARD_NAMES)
CORV_DECLARE_CONSTANT_GROUP(StatisticNames, EStatisticName, String, char, CORV_STATISTIC_NAMES)
static_assert(LeaderboardNames.Count() == 13, "thirteen leaderboard names");
// Sixteen is the 15 statistics below STAT_LevelPoints0 plus the single "LevelPoints" prefix, which
// stands for all 12 level rows. A new statistic without a level therefore needs a row in both
// lists and both counts raised, while a new level row changes just the indexed table.
static_assert(StatisticNames.Count() == 16, "sixteen statistic names");
