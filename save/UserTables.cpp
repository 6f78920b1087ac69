/*
 * Expands the lists of UserTables.h into constant arrays and answers lookups on them by index or
 * by exact name. Each array keeps its list's row order, so an enumerator or board index addresses
 * its row directly. The event names are the exception to plain text: they become String objects on
 * first use and are handed out by reference.
 */
#include "save/UserTables.h"

#include <cstring>

namespace
{
struct SStatisticRow
{
    const char* name;
    int32_t kind;
};

#define CORV_STATISTIC_ROW(id, name, kind) {name, kind},
constexpr SStatisticRow kStatistics[] = {CORV_USER_STATISTICS(CORV_STATISTIC_ROW)};
#undef CORV_STATISTIC_ROW
// Ties the row array to the enum that indexes it, so the range checks against STAT_COUNT also
// bound the array.
static_assert(sizeof(kStatistics) / sizeof(kStatistics[0]) == STAT_COUNT);

#define CORV_LEADERBOARD_ROW(name) name,
constexpr const char* kLeaderboards[] = {CORV_LEADERBOARDS(CORV_LEADERBOARD_ROW)};
#undef CORV_LEADERBOARD_ROW
constexpr int32_t kLeaderboardCount = int32_t(sizeof(kLeaderboards) / sizeof(kLeaderboards[0]));
static_assert(kLeaderboardCount == 13, "the leaderboard table has 13 names");

#define CORV_NAME_TEXT(id, text) text,
constexpr const char* kEventNames[] = {CORV_USER_EVENT_NAMES(CORV_NAME_TEXT)};
#undef CORV_NAME_TEXT

// The interned texts of a list, built together on first use.
template <size_t N>
const String& Interned(const char* const (&texts)[N], int32_t index)
{
    struct SList
    {
        explicit SList(const char* const (&from)[N])
        {
            for (size_t i = 0; i < N; ++i)
                strings[i] = String(from[i]);
        }
        String strings[N];
    };
    // One list exists per instantiation, that is per N, and initialization of a local static runs
    // once even with several threads. GetUserEventName is the caller, so it holds kEventNames.
    static const SList s_list(texts);
    // A negative index turns into a huge size_t, fails the test and gets the first text, as does
    // any index from N up.
    return s_list.strings[size_t(index) < N ? size_t(index) : 0];
}
} // namespace

const char* GetStatisticName(int32_t index)
{
    return index >= 0 && index < STAT_COUNT ? kStatistics[index].name : nullptr;
}

int32_t GetStatisticIndex(const char* name)
{
    // The null test sits in the loop condition, so a null name never reaches strcmp and falls
    // through to -1.
    for (int32_t i = 0; name != nullptr && i < STAT_COUNT; ++i)
        if (std::strcmp(kStatistics[i].name, name) == 0)
            return i;
    return -1;
}

int32_t GetStatisticKind(int32_t index) { return index >= 0 && index < STAT_COUNT ? kStatistics[index].kind : -1; }

const char* GetLeaderboardName(int32_t index)
{
    return index >= 0 && index < kLeaderboardCount ? kLeaderboards[index] : nullptr;
}

int32_t GetLeaderboardIndex(const char* name)
{
    for (int32_t i = 0; name != nullptr && i < kLeaderboardCount; ++i)
        if (std::strcmp(kLeaderboards[i], name) == 0)
            return i;
    return -1;
}

int32_t GetLeaderboardCount() { return kLeaderboardCount; }

const String& GetUserEventName(EUserEventName name) { return Interned(kEventNames, int32_t(name)); }

CORV_DEFINE_CONSTANT_GROUP(LeaderboardNames, ELeaderboardName, String, char, CORV_LEADERBOARD_NAMES)
CORV_DEFINE_CONSTANT_GROUP(StatisticNames, EStatisticName, String, char, CORV_STATISTIC_NAMES)
