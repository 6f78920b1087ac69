#pragma once

// Recording fakes of the game menu manager's services: each notes what it
// is asked to do into one shared log, in call order, beside the script
// stack's own notes, and answers what the test set in its fields.

#include "core/Vec2.h"
#include "menus/GameMenuServices.h"
#include "menus/InLevelServices.h"
#include "menus/MenuSkin.h"
#include "save/UsersGeneric.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using MenuLog = std::vector<std::string>;

class CFakeMenuApplication : public IGameMenuApplication
{
public:
    explicit CFakeMenuApplication(MenuLog& log) : m_log(log) {}
    uint32_t GetPauseFlags() override { return pauseFlags; }
    void Pause(int32_t reason) override { m_log.push_back("pause " + std::to_string(reason)); }
    void Unpause(int32_t reason) override { m_log.push_back("unpause " + std::to_string(reason)); }
    void RequestQuit(bool ask) override { m_log.push_back(ask ? "quit" : "quit at once"); }
    int32_t GetState() override { return state; }
    bool IsWindowMinimized() override { return minimized; }
    bool IsWindowActive() override { return active; }
    float GetEngineTime() override { return engineTime; }
    float GetRealDelta() override { return realDelta; }
    float GetRealTime() override { return realTime; }
    float GetViewportHeight() override { return viewport.y; }
    float GetViewportWidth() override { return viewport.x; }
    bool ExecuteLine(const String& line) override
    {
        m_log.push_back(std::string("exec ") + line.GetText());
        lines.push_back(line.GetText());
        if (onExecute)
            onExecute(line);
        return executes;
    }

    uint32_t pauseFlags = 0;
    int32_t state = kStateRunning;
    bool minimized = false;
    bool active = true;
    float engineTime = 0.0f;
    float realDelta = 0.0f;
    float realTime = 0.0f;
    Vec2 viewport{1280.0f, 720.0f};
    // What ExecuteLine answers.
    bool executes = true;
    // Runs after the line is logged (a command that asks for a page).
    std::function<void(const String& line)> onExecute;
    // Every line run, in order.
    std::vector<std::string> lines;

private:
    MenuLog& m_log;
};

class CFakeMenuInput : public IGameMenuInput
{
public:
    explicit CFakeMenuInput(MenuLog& log) : m_log(log) {}
    float GetLastUserActionTime() override { return lastAction; }
    void MarkUserAction(float time) override
    {
        lastAction = time;
        m_log.push_back("user action");
    }
    bool IsMenuBlocked() override { return menuBlocked; }
    // Not logged (every frame sets it): the last value is kept.
    void SetMouseCaptured(bool on) override { captured = on ? 1 : 0; }
    void StopPadVibration() override { m_log.push_back("stop vibration"); }
    bool AnyKeyDown() override { return anyKey; }
    SGamepadState GetPadState() override { return pad; }
    String GetPressLine(int32_t key) override
    {
        const auto found = pressLines.find(key);
        return found != pressLines.end() ? String(found->second.c_str()) : String();
    }

    float lastAction = 0.0f;
    // -1 until the manager sets it.
    int32_t captured = -1;
    bool menuBlocked = false;
    bool anyKey = false;
    // The pad's buttons and sticks as a test sets them.
    SGamepadState pad;
    // The press lines of bound keys, by engine key code.
    std::map<int32_t, std::string> pressLines;

private:
    MenuLog& m_log;
};

class CFakeMenuSaves : public IGameMenuSaves
{
public:
    explicit CFakeMenuSaves(MenuLog& log) : m_log(log) {}
    bool IsSaving() override { return saving; }
    bool HasSaves() override { return hasSaves || normalSaves.load() > 0; }
    bool LoadNewestSave() override
    {
        m_log.push_back("load newest");
        return loads;
    }
    void RequestProfileSave() override { m_log.push_back("profile save"); }
    void SaveConfig() override
    {
        m_log.push_back("config save");
        if (onSaveConfig)
            onSaveConfig();
    }

    // The save pages' side, over the profile's saves in `files`: counts and
    // listings read them (a count set in `counts` wins), a delete removes
    // one ("delete NAME"), a load ("load NAME") answers `loadSave`.
    // Read by the main page's refresh job too (it counts through the
    // atomics alone).
    int32_t GetSaveCount(bool finalList) override
    {
        const int32_t counted = finalList ? finalSaves.load() : normalSaves.load();
        if (counted > 0)
            return counted;
        if (counts[finalList ? 1 : 0] >= 0)
            return counts[finalList ? 1 : 0];
        int32_t count = 0;
        for (const CSaveSystem::CSave& save : files)
            count += save.finalSave == finalList ? 1 : 0;
        return count;
    }
    int32_t GetListedSaveCount(bool finalList) override
    {
        return GetSaveCount(finalList) + (finalList ? 0 : damagedSaves.load());
    }
    void ListSaves(TDynArray<CSaveSystem::CSave>& out, bool finalList) override
    {
        m_log.push_back(finalList ? "list final saves" : "list saves");
        std::vector<CSaveSystem::CSave> listed;
        for (const CSaveSystem::CSave& save : files)
            if (save.finalSave == finalList)
                listed.push_back(save);
        std::stable_sort(listed.begin(), listed.end(),
                         [](const CSaveSystem::CSave& a, const CSaveSystem::CSave& b) { return a.timeStamp > b.timeStamp; });
        for (const CSaveSystem::CSave& save : listed)
            out.PushBack(save);
    }
    void ReleaseSaveScreenshots() override { m_log.push_back("release screenshots"); }
    bool DeleteSave(const String& name) override
    {
        m_log.push_back(std::string("delete ") + name.GetText());
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].fileName == name && deletes)
            {
                files.erase(files.begin() + std::ptrdiff_t(i));
                return true;
            }
        return false;
    }
    bool LoadSave(const String& name) override
    {
        m_log.push_back(std::string("load ") + name.GetText());
        if (onLoad)
            onLoad();
        return loadSave;
    }
    bool SaveProfileNow() override
    {
        m_log.push_back("profile save now");
        return true;
    }
    int32_t TakeWriteFailure() override { return std::exchange(writeFailure, 0); }
    String GetLoadProblem() override { return loadProblem; }
    String GetLoadProblemFile() override { return loadProblemFile; }
    String GetActiveProfileName() override { return activeProfile; }
    bool IsActiveProfileExternal() override { return activeExternal; }
    bool CreateProfile(const String& name, bool external) override
    {
        m_log.push_back(std::string("create profile ") + name.GetText() + (external ? " external" : ""));
        return createSucceeds;
    }
    bool ActivateProfile(const String& name) override
    {
        m_log.push_back(std::string("activate profile ") + name.GetText());
        activeProfile = name;
        return true;
    }
    int32_t CountListedSaves(bool finalList) override
    {
        m_log.push_back("count listed saves");
        return GetSaveCount(finalList);
    }
    void GetProfileStatistics(TMap<String, SProfileStatValue>& out) override
    {
        out.Clear();
        for (TMap<String, SProfileStatValue>::Iterator it(statistics); !it.AtEnd(); it.Next())
            out.Insert(it.Key()).value->value = it->value;
    }

    // Read by the loading thread too.
    std::atomic<bool> saving{false};
    bool hasSaves = false;
    bool loads = false;
    // Runs after the save is logged (a real save system writes the files).
    std::function<void()> onSaveConfig;
    std::vector<CSaveSystem::CSave> files;
    int32_t counts[2] = {-1, -1};
    bool deletes = true;
    bool loadSave = true;
    // What the last load refused tells (set with a failing load), and the
    // next write failure to report.
    String loadProblem;
    String loadProblemFile;
    int32_t writeFailure = 0;
    // Runs inside a load (what the save's own loading does to the game).
    std::function<void()> onLoad;
    // A profile is active unless a test clears it.
    String activeProfile{"player"};
    bool activeExternal = false;
    bool createSucceeds = true;
    std::atomic<int32_t> normalSaves{0};
    std::atomic<int32_t> finalSaves{0};
    // Normal saves listed as damaged (which no count above holds).
    std::atomic<int32_t> damagedSaves{0};
    TMap<String, SProfileStatValue> statistics;

private:
    MenuLog& m_log;
};

class CFakeMenuUsers : public IGameMenuUsers
{
public:
    explicit CFakeMenuUsers(MenuLog& log) : m_log(log) {}
    bool IsOverlayShown() override { return overlay; }
    void SetStatusText(const UniString& text) override { m_log.push_back("status " + std::string(String(text).GetText())); }

    bool overlay = false;

private:
    MenuLog& m_log;
};

class CFakeMenuVideo : public IGameMenuVideo
{
public:
    int32_t CreateInstance(const String& name, int32_t kind, int32_t priority) override { return ++instances; }
    bool IsPlaying(int32_t instance) override { return instance != 0 && instance == playing; }
    bool MovieExists(const String& path) override { return missing.count(path.GetText()) == 0; }
    int32_t instances = 0;
    // Data paths of the movies that are not there ("data\\cs\\intro_corv.avi").
    std::set<std::string> missing;
    // The instance that plays (0: none).
    int32_t playing = 0;
};

// Fonts one line as high as the number after their last '_' ("font_24" is
// 24 high; a name without one is 0 high).
class CFakeMenuSkinHost : public IMenuSkinHost
{
public:
    float GetLineHeight(const String& font) override
    {
        const char* text = font.GetText();
        const char* cut = std::strrchr(text, '_');
        return cut ? float(std::atof(cut + 1)) : 0.0f;
    }
};

class CFakeMenuLoading : public IGameMenuLoading
{
public:
    explicit CFakeMenuLoading(MenuLog& log) : m_log(log) {}
    void StartRestartLoading() override { m_log.push_back("restart load"); }

private:
    MenuLog& m_log;
};

// The in-level services: logs the sounds ("sound NAME 2d" or "... camera",
// "stop sound N"), the animations ("animation NAME" with the id answered,
// "stop animation ID", "suffix ID TEXT", "engine time ID", "size ID W",
// "colours ID RRGGBBAA flag") and the initial save ("initial save" when
// accepted, "initial save refused").
class CFakeMenuInLevel : public IGameMenuInLevel
{
public:
    explicit CFakeMenuInLevel(MenuLog& log) : m_log(log) {}
    bool IsMessageAreaBusy(float minTime, int32_t maxSlots) override
    {
        if (busyAnswers <= 0)
            return false;
        --busyAnswers;
        return true;
    }
    bool HasPendingInitialSave() override { return pendingSave; }
    bool RequestPendingInitialSave() override
    {
        m_log.push_back(acceptSave ? "initial save" : "initial save refused");
        if (acceptSave)
            pendingSave = false;
        return acceptSave;
    }
    int32_t GetSaveCount() override { return saveCount; }
    uint32_t PlaySound(const String& name, bool atCamera) override
    {
        m_log.push_back(std::string("sound ") + name.GetText() + (atCamera ? " camera" : " 2d"));
        return ++sounds;
    }
    void StopSound(uint32_t handle) override { m_log.push_back("stop sound " + std::to_string(handle)); }
    int32_t StartAnimation(const String& name, float blendIn, float order) override
    {
        const int32_t id = loadsAnimations ? ++animations : -1;
        m_log.push_back(std::string("animation ") + name.GetText() + " " + std::to_string(id));
        return id;
    }
    void StopAnimation(int32_t playId, float blendOut) override
    {
        m_log.push_back("stop animation " + std::to_string(playId));
    }
    void SetObjectSuffix(int32_t playId, const String& suffix) override
    {
        m_log.push_back("suffix " + std::to_string(playId) + " " + suffix.GetText());
    }
    void SetUseEngineTime(int32_t playId, bool on) override
    {
        m_log.push_back("engine time " + std::to_string(playId) + (on ? "" : " off"));
    }
    void SetSize(int32_t playId, float width, float height) override
    {
        m_log.push_back("size " + std::to_string(playId) + " " + std::to_string(int(width)) + "x" +
                        std::to_string(int(height)));
    }
    float GetVideoCanvasHeight() override { return canvasHeight; }
    bool SetObjectColours(int32_t playId, uint32_t startColour, bool colourFromParent) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "colours %d %08X %d", playId, startColour, colourFromParent ? 1 : 0);
        m_log.push_back(text);
        return true;
    }

    // IsMessageAreaBusy answers true this many times.
    int32_t busyAnswers = 0;
    bool pendingSave = false;
    bool acceptSave = true;
    int32_t saveCount = 0;
    bool loadsAnimations = true;
    float canvasHeight = 1000.0f;
    uint32_t sounds = 0;
    int32_t animations = 0;

private:
    MenuLog& m_log;
};

// The user service as a test sets it, frame by frame: the user's name and
// sign-in, a statistics service with its achievements state, local
// profiles, the overlay, and the leaderboards' state, records, local entry
// and pictures. Its calls go into the log with the prefix "service "
// ("service upload", "service update",
// "service request Total Score kind 0 0..50 user -1",
// "service achievement a_tier0 unlocked 0").
// The rest answers as the local service does.
class CTestUsers : public CUsersGeneric
{
public:
    explicit CTestUsers(MenuLog& log) : m_log(log) {}
    UniString GetUserName() override { return userName; }
    bool IsLoggedOn(int32_t) override { return loggedOn; }
    bool KeepsLocalProfiles(int32_t) override { return localProfiles; }
    bool IsStatsServiceAvailable(int32_t) override { return statsService; }
    int32_t GetAchievementsState(int32_t) override { return achievementsState; }
    int32_t GetServiceStatus(int32_t) override { return serviceStatus; }
    bool IsOverlayActive() override { return overlay; }
    void UploadProfileStatistics(int32_t) override { m_log.push_back("service upload"); }
    void CallUpdate(int32_t) override { m_log.push_back("service update"); }
    bool IsLeaderboardBusy() override { return leaderboardBusy; }
    bool RequestLeaderboard(const char* board, int32_t rangeStart, int32_t rangeEnd, int32_t kind,
                            int32_t user) override
    {
        m_log.push_back(std::string("service request ") + board + " kind " + std::to_string(kind) + " " +
                        std::to_string(rangeStart) + ".." + std::to_string(rangeEnd) + " user " +
                        std::to_string(user));
        return true;
    }
    int32_t GetLeaderboardState(const char* board) override
    {
        const auto found = boardStates.find(board);
        return found != boardStates.end() ? found->second : 0;
    }
    const SLeaderboardData& GetLeaderboardEntries(const char*) override { return record; }
    CLeaderboardEntry GetLocalUserEntry() override { return me; }
    bool IsProfilePictureReady(uint64_t id) override { return readyPictures.count(id) != 0; }
    int32_t GetActiveUserIndex() override { return activeUser; }
    void UnlockAchievement(const char* name, bool unlocked, int32_t user) override
    {
        m_log.push_back(std::string("service achievement ") + name + (unlocked ? " unlocked " : " locked ") +
                        std::to_string(user));
    }

    UniString userName;
    int32_t activeUser = 0;
    bool loggedOn = true;
    bool localProfiles = true;
    bool statsService = false;
    int32_t achievementsState = 2;
    // 0: the leaderboards can be used.
    int32_t serviceStatus = 4;
    bool overlay = false;
    bool leaderboardBusy = false;
    std::map<std::string, int32_t> boardStates;
    SLeaderboardData record;
    CLeaderboardEntry me;
    std::set<uint64_t> readyPictures;

private:
    MenuLog& m_log;
};
