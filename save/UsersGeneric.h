#pragma once
// CUsersGeneric: the local user service. The user is the active local
// profile (its name in capitals), nothing is online, statistics and
// achievements live only in the scripts' profile object, and every service
// question gets a constant answer: no statistics service, achievements state
// 2, every achievement "unlocked", every sync offer accepted, no service
// values, no leaderboard rows. It holds no state that changes after
// construction. (Tests derive from it to stand in for a service.)

#include "save/Users.h"

class CUsersGeneric : public IUsers
{
public:
    static constexpr int32_t kAchievementSlots = 128;
    static constexpr int32_t kAchievementNameSize = 64;
    static constexpr int32_t kLeaderboardRecords = 32;

    CUsersGeneric();
    ~CUsersGeneric();
    CUsersGeneric(const CUsersGeneric&) = delete;
    CUsersGeneric& operator=(const CUsersGeneric&) = delete;

    void OnScriptsReady() override {}
    void Shutdown() override {}
    void Update() override {}
    UniString GetUserName() override;
    int32_t GetActiveUserIndex() override { return 0; }
    String GetPlatformLanguage() override { return String(); }
    int32_t GetAchievementsState(int32_t) override { return 2; }
    void UnlockAchievement(const char*, bool, int32_t) override {}
    void UnlockAchievementByIndex(int32_t, bool, int32_t) override {}
    bool AreAchievementsReady() override { return true; }
    bool IsAchievementUnlocked(int32_t, int32_t) override { return true; }
    bool AreStatsReady() override { return true; }
    bool SyncStatInt(int32_t, int32_t&, int32_t) override { return true; }
    bool StoreStats() override { return true; }
    bool SyncStatFloat(int32_t, float&, int32_t) override { return true; }
    bool GetStatIntByName(const char*, int32_t&, int32_t) override { return false; }
    bool GetStatInt(int32_t, int32_t&, int32_t) override { return false; }
    bool ResetStats() override { return false; }
    bool GetStatFloat(int32_t, float&, int32_t) override { return false; }
    bool IsServiceBusy() override { return false; }
    bool SetLeaderboardScore(int32_t, int32_t, int32_t) override { return false; }
    bool RequestLeaderboard(const char*, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool CancelLeaderboardRequest() override { return false; }
    bool IsProfilePictureReady(uint64_t) override { return false; }
    bool IsLeaderboardReady() override { return false; }
    uint64_t GetLocalUserId() override { return 0; }
    const SLeaderboardData& GetLeaderboardEntries(const char* boardName) override;

    // The achievement name table: a slot's name (empty locally), the first
    // slot holding name (-1: none).
    const char* GetAchievementName(int32_t index) const override;
    int32_t GetAchievementIndex(const char* name) const;

private:
    char m_achievementNames[kAchievementSlots][kAchievementNameSize] = {};
    SLeaderboardData m_records[kLeaderboardRecords];
};
