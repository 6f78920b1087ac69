#pragma once
// IUsers: the seam between the game and a platform user service: the
// signed-in user's name and language, statistics, achievements,
// leaderboards, profile pictures and a status line. The program has one
// instance, the local CUsersGeneric (UsersGeneric.h): the user is the active
// local profile, nothing is online and every service request is answered by
// a constant. The interface still fixes what the game asks, so that a
// service implementation can take its place.
//
// The virtual operations keep one order (a service implementation relies
// on it); operations that nothing calls keep their places and answer as
// noted. User arguments are a user index, -1 meaning the current user.
//
// Calls: Initialize before the application starts and Shutdown after it
// ended (program entry); Start once the application's resources exist;
// OnScriptsReady on the Init thread after the start script; Update every
// frame; the rest from the main thread (menus, statistics sync).

#include "core/String.h"
#include "core/UniString.h"
#include "save/SaveServices.h"

#include <cstdint>

class CSaveSystem;

// One leaderboard row; the empty entry has these values.
struct CLeaderboardEntry
{
    UniString userName;
    int64_t score = -1;
    int32_t position = 0;
    // -1: no picture.
    uint64_t pictureId = UINT64_MAX;
};

// One leaderboard's rows as last received. state: bits the leaderboard page
// tests (1, 2, 4, 8, 16); 2 before anything was asked.
struct SLeaderboardData
{
    static constexpr uint32_t kMaxEntries = 50;
    uint32_t count = 0;
    CLeaderboardEntry entries[kMaxEntries];
    int32_t state = 2;
};

// What the base operations reach; none is owned, each outlives the service.
// Null members keep neutral answers.
struct SUsersServices
{
    ISaveApplication* application = nullptr;
    ISaveConsole* console = nullptr;
    ISaveScripts* scripts = nullptr;
    // The active profile is the user.
    const CSaveSystem* saves = nullptr;
};

class IUsers
{
public:
    // User names are cut to this many characters for display.
    static constexpr int32_t kDisplayableLength = 16;
    static constexpr int32_t kShortNameLength = 24;

    void SetServices(const SUsersServices& services) { m_services = services; }
    const SUsersServices& GetServices() const { return m_services; }

    virtual void Initialize() {}
    virtual void Start() {}
    virtual void OnScriptsReady() = 0;
    virtual void Shutdown() = 0;
    virtual void Update() = 0;
    // The signed-in user's name; empty without one.
    virtual UniString GetUserName() = 0;
    // MakeDisplayable of the user name.
    virtual UniString GetUserDisplayName(int32_t user);
    // GetUserDisplayName(-1), cut to its first 24 characters and "..." when
    // longer (which MakeDisplayable's cut never leaves).
    virtual UniString GetShortUserDisplayName();
    // Every character the menus' font lacks becomes "?"; then the first 16
    // characters remain.
    virtual UniString MakeDisplayable(const UniString& name);
    virtual int32_t GetActiveUserIndex() = 0;
    // The service's language code ("EN" ...); empty: none.
    virtual String GetPlatformLanguage() = 0;
    virtual bool KeepsLocalProfiles(int32_t user) { return true; }
    virtual bool IsLoggedOn(int32_t user) { return false; }
    virtual bool IsStatsServiceAvailable(int32_t user) { return false; }
    // Offers the profile's statistics and six leaderboard scores to the
    // service, writing nothing back; first, when d_reset_steam is 1, clears
    // it and resets the profile's achievements and statistics. Nothing in
    // benchmark mode.
    virtual void UploadProfileStatistics(int32_t user);
    virtual void CallUpdate(int32_t user) { Update(); }
    // Above 1: the achievements are known; 2: and the statistics sync may run.
    virtual int32_t GetAchievementsState(int32_t user) = 0;
    virtual bool IsOverlayActive() { return false; }
    virtual bool IsLeaderboardBusy() { return false; }
    virtual void UnlockAchievement(const char* name, bool unlocked, int32_t user) = 0;
    virtual void UnlockAchievementByIndex(int32_t index, bool unlocked, int32_t user) = 0;
    // Nothing calls it.
    virtual bool AreAchievementsReady() = 0;
    virtual bool IsAchievementUnlocked(int32_t index, int32_t user) = 0;
    // 0: merge the profile with the service; other: adopt the service's.
    virtual int32_t GetStatsSyncMode() { return 1; }
    // Nothing calls it.
    virtual bool AreStatsReady() = 0;
    // Offers value; false: the service's value is in value and wins.
    virtual bool SyncStatInt(int32_t statistic, int32_t& value, int32_t user) = 0;
    // Nothing calls it.
    virtual bool StoreStats() = 0;
    virtual bool SyncStatFloat(int32_t statistic, float& value, int32_t user) = 0;
    // The service's value; false when it has none.
    virtual bool GetStatIntByName(const char* name, int32_t& value, int32_t user) = 0;
    virtual bool GetStatInt(int32_t statistic, int32_t& value, int32_t user) = 0;
    // Nothing calls it.
    virtual bool ResetStats() = 0;
    virtual bool GetStatFloat(int32_t statistic, float& value, int32_t user) = 0;
    // 0 when logged on, else 4.
    virtual int32_t GetServiceStatus(int32_t user) { return IsLoggedOn(user) ? 0 : 4; }
    // Nothing calls it.
    virtual bool IsServiceBusy() = 0;
    virtual bool SetLeaderboardScore(int32_t board, int32_t score, int32_t user) = 0;
    // Starts filling the board's record with the entries of one view:
    // kind 0 the global ranks, 1 those around the user, 2 the user's
    // friends, from rangeStart to rangeEnd (relative to the user for kind
    // 1); the record's state shows the progress.
    virtual bool RequestLeaderboard(const char* boardName, int32_t rangeStart, int32_t rangeEnd, int32_t kind,
                                    int32_t user) = 0;
    // Nothing calls it.
    virtual bool CancelLeaderboardRequest() = 0;
    virtual CLeaderboardEntry GetLocalUserEntry() { return CLeaderboardEntry(); }
    // Nothing calls it.
    virtual CLeaderboardEntry GetFriendEntry() { return CLeaderboardEntry(); }
    // The state of the named board; 0 for a name outside the table.
    virtual int32_t GetLeaderboardState(const char* boardName);
    virtual int32_t GetLeaderboardStateByIndex(int32_t board);
    virtual bool IsProfilePictureReady(uint64_t pictureId) = 0;
    // Nothing calls it.
    virtual bool IsLeaderboardReady() = 0;
    // Nothing calls it.
    virtual uint64_t GetLocalUserId() = 0;
    // The texture resource of a picture: the id as signed 32-bit decimal
    // and ".profile".
    virtual String GetProfilePicture(uint64_t pictureId);
    virtual bool GetProfilePictureData(uint64_t pictureId, const void*& data, uint32_t& size) { return false; }
    virtual void RequestProfilePicture(uint64_t pictureId) {}
    virtual void ReleaseProfilePictureData(uint64_t pictureId) {}
    // The menus' status line (the translated key, 8-bit).
    virtual void SetGameStatus(const char* text, int32_t user) {}
    // The record of a board by name; a name outside the table gives an
    // empty record.
    virtual const SLeaderboardData& GetLeaderboardEntries(const char* boardName) = 0;
    // The service's name of an achievement slot (0 to 127); empty: none.
    virtual const char* GetAchievementName(int32_t index) const { return ""; }

    // s_language_external follows the service's language; s_language too
    // when the program has texts in it. Nothing when it is unchanged.
    void ApplyPlatformLanguage();

protected:
    IUsers() = default;
    ~IUsers() = default;

private:
    SUsersServices m_services;
};
