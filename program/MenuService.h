#pragma once
// The game menu manager in the running program: one CGameMenuManager
// behind the front end's faces. It is the IConsoleMenus of the application
// object, the console, the input and the world (the page flow, the script
// stack's queries, the life of the front end, loading, cutscenes, their
// skip keys and the HUD messages), the scripts' QMenu (GetScriptSide), the
// UI's menu skin and key placeholders (GetUISide), the 2D animation texts'
// key placeholders (GetAnimatixSide), the video player's title notice
// (GetTitleSide) and the save system's pending notice (SetPendingNotice).
//
// The manager reaches the application object, the input, the save system,
// the video player and the fonts through the adapters below. Its own frame
// work runs in UpdateLoadingScreen, which the application calls once a
// frame. Main thread.

#include "animatix/AnimatixText.h"
#include "console/IConsoleMenus.h"
#include "media/VideoMovieParameters.h"
#include "menus/GameMenuManager.h"
#include "script/api/ScriptMenus.h"
#include "ui/UIServices.h"

#include <memory>
#include <string>
#include <vector>

class CAnimatixService;
class CEventManager;
class CFontManager;
class CMenuInLevelHost;
class CMenuExtrasHost;
class CSoundService;
class CMenuLoadHost;
class CMenuHudHost;
class CFileSystem;
class CLineRender;
class CVideoPlayer;
class CWorldService;
class CLocalization;
class CGamepadInput;
class CInputBindings;
class CJobManager;
class IUsers;
class CMouseInput;
class CReportWriter;
class CGameMenuState;
class CSaveService;
class CSystem;
class IUsers;
class IGameMenuOptionsHost;

// What the menus reach of the program's objects. None is owned; each must
// outlive the service. Null members leave the manager's neutral answers.
struct SMenuServiceLinks
{
    CSystem* system = nullptr;
    CEventManager* events = nullptr;
    CInputBindings* bindings = nullptr;
    CMouseInput* mouse = nullptr;
    CGamepadInput* pad = nullptr;
    CSaveService* saves = nullptr;
    // The save system as the menus see it, in place of the save service's
    // (a rig without a save system; null: the save service's).
    IGameMenuSaves* saveSide = nullptr;
    // The user service the pages ask (null: a local one without a profile).
    IUsers* users = nullptr;
    // Where the main page counts the saves (null: at once).
    CJobManager* jobs = nullptr;
    // The fonts the menu skin measures (null: every font 0 high, every
    // glyph there).
    CFontManager* fonts = nullptr;
    // The translations of the placeholders' key names (null: the installed
    // ones when there are).
    const CLocalization* localization = nullptr;
    // What the options pages reach beyond these (null: no display modes,
    // no sound engine, no pad).
    IGameMenuOptionsHost* optionsPages = nullptr;
    // The cutscenes' video player and segment lists and the floating
    // messages' clip (null: no cutscene plays, no clip).
    CVideoPlayer* videoPlayer = nullptr;
    CFileSystem* files = nullptr;
    CLineRender* lines = nullptr;
};

class CMenuService final : public IConsoleMenus
{
public:
    explicit CMenuService(const SMenuServiceLinks& links);
    ~CMenuService() override;
    CMenuService(const CMenuService&) = delete;
    CMenuService& operator=(const CMenuService&) = delete;

    // ---- Pages
    void ShowMenu(const String& page, int32_t argument) override { m_manager.ShowMenu(page, argument); }
    int32_t GetMenuStackSize() override { return m_manager.GetMenuStackSize(); }
    String GetTopMenu() override { return m_manager.GetTopMenu(); }
    String GetPendingPage() override { return m_manager.GetPendingPage(); }
    int32_t GetMenuDrawLevel() override { return m_manager.GetMenuDrawLevel(); }
    bool IsInMainMenu() override { return m_manager.IsInMainMenu(); }
    void ClearMenuStack(bool first, bool second) override { m_manager.ClearMenuStack(first, second); }
    bool IsSurvivalGame() override { return m_manager.IsSurvivalGame(); }
    int32_t QueryPlaythroughDifficulty() override { return m_manager.QueryPlaythroughDifficulty(); }
    void ShowIngameStats() override { m_manager.ShowIngameStats(); }
    bool IsMenuSaveActive() override { return m_manager.IsMenuSaveActive(); }
    void ClearScriptMenus() override { m_manager.ClearScriptMenus(); }
    bool IsBenchmark() override { return m_manager.IsBenchmark(); }
    void SetBenchmark() override { m_manager.SetBenchmark(); }

    // ---- The front end's frame work: the menu's own, or the loading
    // screen's while a load runs
    void UpdateLoadingScreen() override;

    // ---- Loads behind the loading screen
    int32_t GetLoadingState() override { return m_manager.GetLoadingState(); }
    void SetLoadingState(int32_t state) override { m_manager.SetLoadingState(state); }
    int32_t GetLoadingKind() override { return m_manager.GetLoadingKind(); }
    int32_t GetMapStatePhase() override { return m_manager.GetMapStatePhase(); }
    void SetMapStatePhase(int32_t phase) override { m_manager.SetMapStatePhase(phase); }
    bool IsLoadingThreadRunning() override { return m_manager.IsLoadingThreadRunning(); }
    void StopLoadingThread() override { m_manager.StopLoadingThread(); }
    void ShowLoadingScreen() override { m_manager.ShowLoadingScreen(); }
    void DrawLoadingScreen() override { m_manager.DrawLoadingScreen(); }
    void FinishLoading() override { m_manager.FinishLoading(); }
    void EndCutscene() override { m_manager.EndCutscene(); }
    void StartMapStateChange(bool flag, int32_t value) override { m_manager.ChangeMapStateLoading(flag, value); }

    // ---- Cutscenes and the HUD
    int32_t GetCutsceneState() override { return m_manager.GetCutsceneState(); }
    bool IsSkipArmed() override { return m_manager.IsSkipArmed(); }
    void OnSkipKey(bool down) override { m_manager.OnSkipKey(down); }
    void UpdateHudMessages() override { m_manager.UpdateHudMessages(); }
    void DeliverAgentEvents() override { m_manager.DeliverAgentEvents(); }
    // The world and the 2D animation the loads use (null: none); not owned.
    void SetWorld(CWorldService* world);
    void SetAnimatix(CAnimatixService* animatix);
    // The sound engine's owner the credits play their music through (null:
    // silence); not owned.
    void SetSound(CSoundService* sound);

    // ---- Life of the front end
    // The scripts' page stack answers; scripts without one (none loaded,
    // a start file that failed) have nothing to wait for, so the start-up
    // goes on rather than waiting for ever.
    bool InitReady() override
    {
        return m_manager.GetScriptMenuManager().IsNull() || m_manager.InitReady();
    }
    void Initialize(bool again) override { m_manager.Initialize(again); }
    void StartMainMenu() override { m_manager.StartMainMenu(); }
    void FetchScriptMenuManager() override { m_manager.FetchScriptMenuManager(); }
    void Shutdown() override { m_manager.Shutdown(); }
    void ReleaseHeldObjects() override { m_manager.ReleaseHeldObjects(); }
    void RevertUnkeptChanges() override { m_manager.RevertUnkeptChanges(); }
    bool TakeSwallowNextKey() override { return m_manager.TakeSwallowNextKey(); }

    // The key placeholders of a text for the present input: the pad's
    // buttons while a pad is connected, else the bound keys' names.
    UniString ReplaceKeyPlaceholders(const UniString& text);
    // A notice the next page opening shows once (a profile's settings asked
    // for a restart): the translated key.
    void SetPendingNotice(const String& key, const String& argument = String());
    // Whether the menus' font draws the character (every one before the
    // skin is built).
    bool HasMenuGlyph(char16_t character) { return m_manager.GetMenuSkin().HasGlyph(character); }

    IScriptMenus& GetScriptSide() { return m_scriptSide; }
    IUIMenus& GetUISide() { return m_uiSide; }
    IAnimatixFrontEnd& GetAnimatixSide() { return m_animatixSide; }
    IVideoTitleNotify& GetTitleSide() { return m_titleSide; }
    CGameMenuManager& GetManager() { return m_manager; }

    // "menus" section: the script stack (bottom first), the open page,
    // every page opened so far, in order, and the HUD lines, briefings and
    // cutscenes shown.
    void Report(CReportWriter& out);
    // The pages opened so far, in order.
    const std::vector<std::string>& GetOpenedPages() const { return m_opened; }

private:
    class CApplicationSide;
    class CInputSide;
    class CSavesSide;
    class CVideoSide;
    class CSkinHost;

    class CScriptSide final : public IScriptMenus
    {
    public:
        explicit CScriptSide(CGameMenuManager& manager) : m_manager(manager) {}
        // The scripts' loads run behind the loading screen: LoadMap leaves
        // its steps to the loading thread.
        bool IsInitialized() override { return true; }
        void RequestLoadMap() override { m_manager.RequestLoadMap(); }
        void RequestLoadWorld(bool flag) override { m_manager.RequestLoadWorld(flag); }
        void LoadingStart(bool pause) override { m_manager.LoadingStart(pause); }
        void LoadingStop() override { m_manager.LoadingStop(); }
        int32_t GetLoadingState() override { return m_manager.GetLoadingState(); }
        void LoadingTick(float progress, float target) override { m_manager.LoadingTick(progress, target); }
        void SetLoadingVideo(const String& name) override { m_manager.SetLoadingVideo(name); }
        void SetInMainMenu(bool inMainMenu) override { m_manager.SetInMainMenu(inMainMenu); }
        void SetWaitingForAnyKey(bool waiting) override { m_manager.SetWaitingForAnyKey(waiting); }
        bool AnyKeyDown() override { return m_manager.AnyKeyDown(); }
        void SetDrawMenuLevel(int32_t level) override { m_manager.SetDrawMenuLevel(level); }
        void QueueMainMenuMessage(int32_t message) override { m_manager.QueueMainMenuMessage(message); }
        void SetLevelStartsWithChapter(bool flag) override { m_manager.SetLevelStartsWithChapter(flag); }
        String GetVideoToPlay() override { return m_manager.GetVideoToPlay(); }
        float GetTextDefaultTime(const UniString& text) override { return m_manager.GetTextDefaultTime(text); }
        bool StartPage(const String& page, int32_t argument) override { return m_manager.StartPage(page, argument); }
        void CloseMenu(bool instant, bool apply) override { m_manager.CloseMenu(instant, apply); }
        bool OpenPendingMenu() override { return m_manager.OpenPendingMenu(); }
        bool OnHideAnimReady() override { return m_manager.OnHideAnimReady(); }
        void SetCurrentMenuWindowPosition(float x, float y) override { m_manager.SetCurrentMenuWindowPosition(x, y); }
        void SetCurrentMenuWindowAnimatixSuffix(const String& suffix) override
        {
            m_manager.SetCurrentMenuWindowAnimatixSuffix(suffix);
        }
        void SetCurrentMenuWindowAnimatixReverseOnDestroy(bool reverse) override
        {
            m_manager.SetCurrentMenuWindowAnimatixReverseOnDestroy(reverse);
        }
        void SetCurrentMenuWindowFadeTimes(float fadeIn, float fadeOut) override
        {
            m_manager.SetCurrentMenuWindowFadeTimes(fadeIn, fadeOut);
        }
        void SetLoadingLevelName(const String& name) override { m_manager.SetLoadingLevelName(name); }
        String GetLoadingLevelName() override { return m_manager.GetLoadingLevelName(); }
        bool IsWaitingForInstallation() override { return m_manager.IsWaitingForInstallation(); }
        void SetGameStatus(const String& text) override { m_manager.SetGameStatus(text); }
        void SetCurrentAchievement(bool unlocked, const CScriptObject& achievement, float delay) override
        {
            m_manager.SetCurrentAchievement(unlocked ? 1 : 0, achievement, delay);
        }
        void ClearCurrentAchievement(float delay) override { m_manager.ClearCurrentAchievement(delay); }
        float GetAchievementsAnimSpeed() override { return m_manager.GetAchievementsAnimSpeed(); }
        void LevelCompleted(int32_t argument) override { m_manager.LevelCompleted(argument); }
        void BenchmarkCompleted(float averageFps, float minFps, float maxFps) override
        {
            m_manager.BenchmarkCompleted(averageFps, minFps, maxFps);
        }

        // Cutscenes and the HUD (keys arrive translated; the natives' "time"
        // and "value" are the script ids told when shown).
        bool PlayVideo(const String& name, float textDelay, bool loop, bool hold, bool blockInput, bool pauseGame,
                       int32_t agentId, bool movieSound, int32_t scaleMode, float stereoDepth) override
        {
            return m_manager.PlayVideo(name, textDelay, loop, hold, blockInput, pauseGame, agentId, movieSound,
                                       scaleMode, stereoDepth);
        }
        void StopVideo(bool force) override { m_manager.StopVideo(force); }
        void AddMessage(const UniString& text, int32_t kind, int32_t scriptId, const String&) override
        {
            m_manager.QueueMessage(text, kind, scriptId);
        }
        void AddHint(const UniString& text, int32_t scriptId) override { m_manager.AddHint(text, scriptId); }
        void AddBriefing(const String& key, const UniString& text, const String& portrait, bool hint,
                         int32_t eventTarget) override
        {
            m_manager.AddBriefing(key, text, portrait, hint, eventTarget);
        }
        void ObjectiveAdded(const UniString& title, const String& status) override
        {
            m_manager.ObjectiveAdded(title, status);
        }
        void ObjectiveChanged(const UniString& title, const String& status) override
        {
            m_manager.ObjectiveChanged(title, status);
        }
        void SecretFound() override { m_manager.SecretFound(); }
        void LevelUp(int32_t level) override { m_manager.LevelUp(level); }
        void ClearMessages(bool clearTicker) override { m_manager.ClearMessages(clearTicker); }
        void AchievementUnlockedMessage(const String&, const String& titleKey, int32_t tier) override
        {
            m_manager.AchievementUnlockedMessage(titleKey, tier);
        }
        void AchievementUnlocked(const String& name, const String& text, int32_t tier) override
        {
            m_manager.AchievementUnlocked(name, text, tier);
        }
        void AchievementLocked(const String& name, int32_t tier) override { m_manager.AchievementLocked(name, tier); }
        int32_t CreateFloatingMessage(const String& key, const UniString& text, int32_t playId) override
        {
            return m_manager.CreateFloatingMessage(key, text, playId);
        }
        void PauseFloatingMessage(int32_t id, bool paused) override { m_manager.PauseFloatingMessage(id, paused); }
        float FloatingMessageTime(int32_t id) override { return m_manager.GetFloatingMessageTime(id); }

    private:
        CGameMenuManager& m_manager;
    };

    class CUISide final : public IUIMenus
    {
    public:
        explicit CUISide(CMenuService& service) : m_service(service) {}
        Ptr<CUIWindowSkin> GetMenuSkin() override;
        UniString ReplaceKeyPlaceholders(const UniString& text) override
        {
            return m_service.ReplaceKeyPlaceholders(text);
        }

    private:
        CMenuService& m_service;
    };

    class CAnimatixSide final : public IAnimatixFrontEnd
    {
    public:
        explicit CAnimatixSide(CMenuService& service) : m_service(service) {}
        UniString ReplaceKeyPlaceholders(const UniString& text) override
        {
            return m_service.ReplaceKeyPlaceholders(text);
        }

    private:
        CMenuService& m_service;
    };

    // The video player names a movie that asked to be marked as seen.
    class CTitleSide final : public IVideoTitleNotify
    {
    public:
        explicit CTitleSide(CGameMenuManager& manager) : m_manager(manager) {}
        void OnMovieTitle(const std::string& resolvedName) override
        {
            m_manager.MarkVideoTitlesSeen(String(resolvedName.c_str()));
        }

    private:
        CGameMenuManager& m_manager;
    };

    SGameMenuServices Record() const;

    SMenuServiceLinks m_links;
    std::unique_ptr<CApplicationSide> m_application;
    std::unique_ptr<CInputSide> m_input;
    std::unique_ptr<CSavesSide> m_saves;
    std::unique_ptr<CVideoSide> m_video;
    std::unique_ptr<CMenuLoadHost> m_loadHost;
    std::unique_ptr<CMenuHudHost> m_hud;
    std::unique_ptr<CMenuInLevelHost> m_inLevel;
    std::unique_ptr<CMenuExtrasHost> m_extras;
    std::unique_ptr<CSkinHost> m_skinHost;
    // What the pages keep for the whole run (the new-game-plus save).
    std::unique_ptr<CGameMenuState> m_state;
    CGameMenuManager m_manager;
    CScriptSide m_scriptSide{m_manager};
    CUISide m_uiSide{*this};
    CAnimatixSide m_animatixSide{*this};
    CTitleSide m_titleSide{m_manager};
    // The open page's name at the end of the last frame, and every page
    // opened, in order.
    std::string m_lastOpen;
    std::vector<std::string> m_opened;
    // The load page's grid as last seen built: entries, and those with a
    // picture (-1: never seen).
    int32_t m_loadPageEntries = -1;
    int32_t m_loadPagePictures = 0;
    // Of those pictures, the ones the renderer had in the frame the last
    // grid was first seen in (its build count then).
    int32_t m_loadPageDrawnAtOnce = 0;
    int32_t m_loadPageBuilds = 0;
};
