/*
 * Answers name, achievement and leaderboard lookups from arrays held in the object, giving an
 * empty value or -1 where a lookup finds nothing.
 */
#include "save/UsersGeneric.h"

#include "save/SaveSystem.h"
#include "save/UserTables.h"

#include <cstring>
#include <string>

CUsersGeneric::CUsersGeneric() = default;

CUsersGeneric::~CUsersGeneric()
{
    for (int32_t i = kLeaderboardRecords - 1; i >= 0; --i)
        for (uint32_t entry = 0; entry < m_records[i].count && entry < SLeaderboardData::kMaxEntries; ++entry)
        {
            m_records[i].entries[entry].pictureId = UINT64_MAX;
            m_records[i].entries[entry].userName = UniString();
        }
}

UniString CUsersGeneric::GetUserName()
{
    const CSaveSystem* saves = GetServices().saves;
    if (saves == nullptr)
        return UniString();
    std::string name = saves->GetActiveProfileName().GetText();
    // Only the bytes a to z change; digits and non-ASCII bytes stay as they are, so "ann_2" gives
    // "ANN_2".
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return UniString(name.c_str());
}

const SLeaderboardData& CUsersGeneric::GetLeaderboardEntries(const char* boardName)
{
    // The caller gets a reference, so the empty answer must outlive the call.
    static const SLeaderboardData s_empty;
    const int32_t board = GetLeaderboardIndex(boardName);
    return board < 0 ? s_empty : m_records[board];
}

const char* CUsersGeneric::GetAchievementName(int32_t index) const
{
    return index >= 0 && index < kAchievementSlots ? m_achievementNames[index] : "";
}

int32_t CUsersGeneric::GetAchievementIndex(const char* name) const
{
    // A null name skips the loop and gives -1; an empty name matches the first slot whose name is
    // empty.
    for (int32_t i = 0; name != nullptr && i < kAchievementSlots; ++i)
        if (std::strcmp(m_achievementNames[i], name) == 0)
            return i;
    return -1;
}
