#pragma once

// CGameMenuManager: the front-end controller. It opens menu pages by name
// over the page stack the scripts keep in "::q_menuManager": it asks that
// object to push, pop and clear pages and to play the menu's show and hide
// animations, and the object answers through QMenu (Start, ShowAnimReady,
// HideAnimReady, Reset) when an animation has finished, at which point the
// manager builds the page object for the name (the page table,
// GameMenuPages.h). It also asks the exit, return-to-main and restart
// questions, pauses the game when the player leaves it alone, captures or
// releases the mouse and runs the menu's per-frame script work.
//
// Page flow: a request (ShowMenu) pushes the page at once while nothing is
// shown, or stores it as the requested page and closes the open page (the
// hide animation starts); HideAnimReady asks for the requested page again
// (now pushed). A push makes the script call QMenu.Start: the pending page
// is stored and opened at once (questions, "resume_game", "credits_video")
// or after the show animation (ShowAnimReady -> OpenPendingMenu), which
// waits for a page window still closing backwards (OnWindowClosed).
//
// Script calls re-enter (Push -> QMenu.Start -> maybe ShowAnimReady at
// once), so an operation copies what a call may change before it calls and
// holds no iterator across a call. A missing script function or a failed
// call reads as null, false, 0 or the empty name.
//
// The loading thread and screen, the cutscene videos and the HUD messages
// belong to the same object (files GameMenuManager_loading*.cpp,
// _cutscenes.cpp, _hud.cpp, _briefings.cpp and _floating.cpp).
//
// Main thread only, except the loading state's and kind's getters and
// setter (any thread, under the loading lock).

#include "core/AVLtree.h"
#include "core/CrtRandom.h"
#include "core/DynArray.h"
#include "core/Mutex.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "app/IEventListener.h"
#include "menus/GameMenuServices.h"
#include "menus/HudServices.h"
#include "menus/KeyPlaceholders.h"
#include "menus/LoadingServices.h"
#include "menus/MenuPagesState.h"
#include "menus/MenuSkin.h"
#include "script/ScriptObject.h"
#include "ui/UIWindowObserver.h"
#include "ui/controls/UIDialog.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CUIDialogQuestion;
class CUIFormsManager;
class CUIItem;
class CUIWindow;
class CUIWindowSkin;
class IMenuWindow;

class CGameMenuManager : public CUIDialogObserver, public IEventListener, public CUIWindowObserver
{
public:
    // Question ids, stored in the question dialog.
    static constexpr int32_t kQuestionExit = 1;
    static constexpr int32_t kQuestionReturnToMain = 2;
    static constexpr int32_t kQuestionReturnToMainSurvival = 201;
    static constexpr int32_t kQuestionRestartLevel = 3;
    // The exit question's animated-frame order: drawn on top, kept there.
    static constexpr float kExitQuestionFrameOrder = -100000.0f;

    // Subscribes to "eventViewportResized" on the services' bus; the skin
    // follows ui_font_vertical_shift (one manager at a time).
    explicit CGameMenuManager(const SGameMenuServices& services);
    ~CGameMenuManager() override;
    CGameMenuManager(const CGameMenuManager&) = delete;
    CGameMenuManager& operator=(const CGameMenuManager&) = delete;

    // ---- Life of the front end
    // again false (first start-up): the menu video instance, the skin and
    // the ready flag; both: fetches "q_menuManager" again, calls its Init()
    // and shows the pages asked for before (argument 0, request order).
    void Initialize(bool again);
    bool IsInitialized() const { return m_ready; }
    // "q_menuManager" from the root table again (after the world's restart).
    void FetchScriptMenuManager();
    const CScriptObject& GetScriptMenuManager() const { return m_scriptMenuManager; }
    // The script stack's InitReady().
    bool InitReady();
    // StartInitAnimation() on the script stack (the main menu's first show).
    void StartInitAnimation();
    void StartMainMenu() { StartInitAnimation(); }
    // Closes an open page at once, without script calls, and drops the
    // page and message waiting to be shown: none opens after this.
    void Shutdown();
    // Drops the open page, the skin and the loading tree.
    void ReleaseHeldObjects();
    // Before the quit writes the settings: the open page undoes a change
    // the player has not kept (IMenuWindow::RevertUnkeptChanges).
    void RevertUnkeptChanges();

    // ---- Page flow
    // Asks for a page; false when refused (a dialog open, the open page
    // disabled, "ingame" while an animation runs or with no level and no
    // page). Before Initialize the name is queued (its argument dropped).
    bool ShowMenu(const String& page, int32_t argument);
    // QMenu.Start: the page the script stack is about to show. False for
    // "resume_game", else true (also before Initialize, doing nothing).
    bool StartPage(const String& page, int32_t argument);
    // QMenu.ShowAnimReady and the closed window: builds the pending page.
    // False while a window still closes backwards (the page stays pending),
    // for "resume_game" and for names the engine builds nothing for.
    bool OpenPendingMenu();
    // QMenu.HideAnimReady: the requested page is asked for again, or the
    // script stack stops playing. Always true.
    bool OnHideAnimReady();
    // Closes the open page (instant: no fade, no backwards frame, no
    // sound; apply: an options page keeps its changes) and starts the hide
    // animation.
    void CloseMenu(bool instant, bool apply);
    // One page back (Pop() on the script stack).
    void PopMenu();
    // Stops the pad's vibration; Clear(second, first) on the script stack;
    // the pages' hand-on of the level-completed variant is dropped.
    void ClearMenuStack(bool first, bool second);
    // Clear() on the script stack, without flags.
    void ClearScriptMenus();
    // The script stack's IsMenuSaveActive().
    bool IsMenuSaveActive();

    // ---- The script stack (empty names and 0 without it)
    // Top and Size answer from the stack's page array, qm_Stack, as its own
    // Top and Size do, without a call into the scripts (the menus ask both
    // every frame); a stack without that array is asked.
    String GetTopMenu();
    String GetBottomMenu();
    int32_t GetMenuStackSize();

    // ---- The open page and the requests
    const String& GetOpenMenuName() const { return m_openPageName; }
    // Null when no page is open.
    IMenuWindow* GetOpenPage() const;
    // The argument the open page was built with.
    int32_t GetOpenPageArgument() const { return m_openPageArgument; }
    // window may be empty (no page open); anything else but an IMenuWindow
    // counts as none.
    void SetOpenPage(const String& name, const Ptr<CUIWindow>& window);
    void SetFocusHint(const String& name) { m_focusHint = name; }
    const String& GetFocusHint() const { return m_focusHint; }
    void SetPendingMessage(const UniString& text) { m_pendingMessage = text; }
    // The same from a text key (its one text placeholder filled with
    // argument), translated when it is shown: a notice given before the
    // language tables are read (at start-up) shows translated.
    void SetPendingNotice(const String& key, const String& argument)
    {
        m_pendingNoticeKey = key;
        m_pendingNoticeArgument = argument;
    }
    const String& GetPendingNoticeKey() const { return m_pendingNoticeKey; }
    // Tells the player something that went wrong where they look: a
    // message box over the open page, or a HUD message line over the game
    // when no page is open.
    void TellPlayer(const UniString& text);
    // TellPlayer of why the last load refused a save (its file and the
    // reason), when it did.
    void TellLoadProblem();
    const UniString& GetPendingMessage() const { return m_pendingMessage; }
    // QMenu.Start's page, waiting to be built.
    const String& GetPendingPage() const { return m_pendingPage; }
    int32_t GetPendingArgument() const { return m_pendingArg; }
    // The page asked for while another page was shown.
    const String& GetRequestedPage() const { return m_requestedPage; }
    int32_t GetRequestedArgument() const { return m_requestedArg; }
    // The restart question while it is shown.
    const Ptr<CUIDialogQuestion>& GetRestartQuestion() const { return m_restartQuestion; }
    // The open page is the level-completed page in its final state (the
    // in-game statistics).
    bool IsLevelCompletedFinal() const;
    // Whether the item waits in the current forms manager's deferred set.
    static bool IsPendingDestroy(const Ptr<CUIItem>& item);

    // ---- Questions, events, windows
    // The answer to a question (button 0 the first).
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // "eventViewportResized": the skin follows (consumed); "no_pad_connected"
    // (while a load runs) is not consumed; others neither.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // A page window that closed backwards is gone: the pending page opens.
    void OnWindowClosed(const Ptr<CUIWindow>& window) override;

    // ---- Per frame
    // The menu's frame work (while a load runs, the loading screen's).
    void Update();
    // "d_draw_menu_level" when not 0, else the scripts' level.
    int32_t GetMenuDrawLevel() const;

    // ---- Script-visible settings (QMenu)
    void SetDrawMenuLevel(int32_t level) { m_drawLevel = level; }
    void SetInMainMenu(bool inMainMenu) { m_inMainMenu = inMainMenu; }
    bool IsInMainMenu() const { return m_inMainMenu; }
    void SetWaitingForAnyKey(bool waiting) { m_waitingForAnyKey = waiting; }
    bool IsWaitingForAnyKey() const { return m_waitingForAnyKey; }
    bool AnyKeyDown();
    bool IsPadOriented() const { return false; }
    const String& GetVideoToPlay() const { return m_videoToPlay; }
    // Moves the open page's animated frame (pixels).
    void SetCurrentMenuWindowPosition(float xPixels, float yPixels);
    void SetCurrentMenuWindowAnimatixSuffix(const String& suffix) { m_windowAnimatixSuffix = suffix; }
    const String& GetWindowAnimatixSuffix() const { return m_windowAnimatixSuffix; }
    void SetCurrentMenuWindowAnimatixReverseOnDestroy(bool reverse) { m_windowReverseOnDestroy = reverse; }
    bool GetWindowReverseOnDestroy() const { return m_windowReverseOnDestroy; }
    void SetCurrentMenuWindowFadeTimes(float fadeIn, float fadeOut);
    float GetWindowFadeIn() const { return m_windowFadeIn; }
    float GetWindowFadeOut() const { return m_windowFadeOut; }
    // The message the main menu shows when it opens; -1 none.
    void QueueMainMenuMessage(int32_t message) { m_mainMenuMessage = message; }
    int32_t GetQueuedMainMenuMessage() const { return m_mainMenuMessage; }
    void SetLevelStartsWithChapter(bool flag) { m_levelStartsWithChapter = flag; }
    bool GetLevelStartsWithChapter() const { return m_levelStartsWithChapter; }
    void ShowUpgradesMachineHelper(int32_t mode) {}
    // Translate(key) to the user service's status line.
    void SetGameStatus(const String& key);
    // Set by the level-completed sequence: no menu command and no
    // automatic pause meanwhile.
    void SetMenusBlocked(bool blocked) { m_menusBlocked = blocked; }
    bool AreMenusBlocked() const { return m_menusBlocked; }
    // The UI's one highlight flag (the forms manager's keyboard highlight,
    // which the first navigation key on a page sets): the menus' focus
    // pulses while it is on; the end of a load or of a cutscene clears it.
    // Without a forms manager it reads false and setting it does nothing.
    void SetPadHighlight(bool on);
    bool GetPadHighlight() const;
    // Any thread: the loading thread's texts ask for the pad's key names too.
    void SetPadConnected(bool on) { m_padConnected.store(on, std::memory_order_relaxed); }
    bool GetPadConnected() const { return m_padConnected.load(std::memory_order_relaxed); }
    // Set by the "benchmark" command (and the benchmark result page's
    // restart), cleared when the benchmark result page opens.
    void SetBenchmark() { m_benchmark = true; }
    void ClearBenchmark() { m_benchmark = false; }
    bool IsBenchmark() const { return m_benchmark; }
    // Takes the swallow-next-key flag (nothing sets it).
    bool TakeSwallowNextKey();

    // ---- Game-state texts and queries
    // Translate("UI_difficulty_0") .. ("UI_difficulty_4"); empty otherwise.
    UniString GetDifficultyText(int32_t difficulty) const;
    // A profile name made fit to show (the skin's font) or to store (the
    // allowed characters of the translations).
    UniString FilterProfileName(const UniString& name, bool forDisplay) const;
    // The text's key placeholders replaced: pad buttons while a pad is
    // connected, else the bound keys' names.
    UniString ReplaceKeyPlaceholders(const UniString& text) const;
    const CKeyPlaceholders& GetKeyPlaceholders() const { return m_keyPlaceholders; }
    // The key of the translations (the services' table, else the installed
    // translator).
    UniString Translate(const char* key) const;
    // q_World.GetArea() gives a value that is not null (a level is loaded).
    bool HasCurrentArea();
    // q_World.qm_User.GetPlaythroughDifficulty().
    int32_t QueryPlaythroughDifficulty();
    // q_World.qm_User.GetSurvivalController() is not null.
    bool IsSurvivalGame();

    // ---- Level completed, benchmark and statistics requests
    void LevelCompleted(int32_t argument);
    void BenchmarkCompleted(float averageFps, float minFps, float maxFps);
    // Average, minimum and maximum of the last benchmark run (0 until one).
    const float* GetBenchmarkFps() const { return m_benchmarkFps; }
    // The console's "ingame_stats": the key bound to it runs it on its press
    // and on its release, so the statistics stand while the key is held. The
    // call opens them over the running game with no page up, and closes them
    // when they are the only page, shown or still on their way in.
    void ShowIngameStats();
    // The statistics view alone on the stack: shown, or asked for and not
    // built yet.
    bool IsIngameStatsUp();
    // Clears the stack under the statistics view and closes the view, or
    // drops it before it is built. Only while IsIngameStatsUp.
    void CloseIngameStats();
    // What pages hand on to their next opening.
    SMenuPagesState& GetPagesState() { return m_pagesState; }

    // ---- Achievements page forwarders (only while that page is open)
    void SetCurrentAchievement(int32_t index, const CScriptObject& achievement, float value);
    void ClearCurrentAchievement(float value);
    float GetAchievementsAnimSpeed();

    // ---- The skin (empty until Initialize builds it)
    const Ptr<CUIWindowSkin>& GetSkin() const { return m_menuSkin.GetSkin(); }
    uint32_t GetPrimaryColour() const { return m_menuSkin.GetPrimaryColour(); }
    CMenuSkin& GetMenuSkin() { return m_menuSkin; }

    // ---- Loading (GameMenuManager_loading.cpp). A load runs as one of
    // seven kinds: 1 map, 2 and 3 save game (3: the completion call is the
    // normal save's), 4 start-up screen until LoadingStop, 5 restart, 6
    // map-state change (no screen), 7 a cancelled installation wait. The
    // "Loading" thread calls the scripts' steps; the main thread (Update)
    // draws the screen and lets the next step run once streaming has caught
    // up; they take turns, so one thread at a time uses the script VM.
    // Loading state: 0 none, 1 started, 2 seen by the frame tick, 3 warm-up,
    // 5 about to show the level, 6 completion call due, 7 waiting for a key.
    // Any thread.
    int32_t GetLoadingState() const;
    void SetLoadingState(int32_t state);
    int32_t GetLoadingKind() const;
    int32_t GetLoadingStep() const;
    int32_t GetMapStatePhase() const { return m_mapStateChangeMode; }
    void SetMapStatePhase(int32_t phase) { m_mapStateChangeMode = phase; }
    bool IsLoadingThreadRunning() const;
    bool IsLoadIdle() const { return m_loadIdle; }
    // The shown progress, 0 to 1.
    float GetLoadingProgress() const;
    bool HasLoadingScreen() const { return m_loadingScreen != nullptr; }
    // The restart load (kind 5); stops the menu video even while a load runs.
    void ShowLoadingScreen();
    // QMenu.RequestLoadMap (kind 1), RequestLoadWorld (2 or 3), LoadingStart
    // (4). Each is ignored while another load runs.
    void RequestLoadMap();
    void RequestLoadWorld(bool flag);
    void LoadingStart(bool pause);
    // Ends a kind-4 screen at the next update.
    void LoadingStop();
    // Kind 6, from the world's map-state request.
    void ChangeMapStateLoading(bool first, int32_t mapState);
    void StartMapStateChange(bool flag, int32_t value) { ChangeMapStateLoading(flag, value); }
    // The script's progress (t < 0: no new target). Without the thread it
    // redraws the screen at most every 0.03 s.
    void LoadingTick(float progress, float target);
    void SetLoadingProgress(int32_t playId, float progress) {}
    void DrawLoadingScreen();
    // Ends a shown loading screen (the key in state 7, benchmark, automatic
    // start); nothing while no load runs.
    void FinishLoading();
    // Stops a running loading thread (shutdown): asks it to stop, wakes its
    // waits and waits at most 10 s for it; a thread that does not end in
    // time is given up (HasAbandonedLoadingThread) and keeps its object.
    void StopLoadingThread();
    bool HasAbandonedLoadingThread() const { return m_abandonedThread; }
    // The first key or pad button: ends the screen in state 7 (not kind 4).
    void OnLoadingKey();
    void SetLoadingVideo(const String& name);
    const String& GetLoadingVideo() const { return m_loadingVideo; }
    void SetLoadingLevelName(const String& name);
    const String& GetLoadingLevelName() const { return m_levelName; }
    bool IsWaitingForInstallation() const;
    // Loads started and loading states passed, by value (report).
    const int32_t* GetLoadsByKind() const { return m_loadsByKind; }
    const int32_t* GetStatesPassed() const { return m_statesPassed; }

    // ---- Cutscene videos (GameMenuManager_cutscenes.cpp). A cutscene
    // plays on the menu video instance with an optional letterbox overlay
    // ("hud\letterbox_video.aix": a caption after the text delay and a
    // hold-to-skip indicator), may pause the game, block input and put the
    // sound in its movie state, and reports to a script agent ("VideoDone"
    // per completed loop, "VideoStopped" then "VideoDone" at its end).
    // 0: no background video; 1: a cutscene.
    int32_t GetBackgroundMode() const { return m_backgroundMode; }
    // 1 while a cutscene plays, 0 otherwise.
    int32_t GetCutsceneState() const { return m_backgroundMode == 1 ? 1 : 0; }
    // Keys go to the skip (OnSkipKey) rather than the game: a cutscene plays
    // with a letterbox (a text delay of 0 or more).
    bool IsSkipArmed() const { return m_backgroundMode != 0 && m_cutsceneTextDelay >= 0.0f; }
    // A key or pad button down or up while the skip is armed; ignored while
    // the caption is pending.
    void OnSkipKey(bool down);
    // False, leaving no state, while a loading thread exists or when the
    // movie ("data\cs\" + name) does not exist. textDelay < 0: no overlay
    // and no skipping.
    bool PlayVideo(const String& name, float textDelay, bool loop, bool hold, bool blockInput, bool pauseGame,
                   int32_t agentId, bool movieSound, int32_t scaleMode, float stereoDepth);
    // Stops the menu video (force: also during a cutscene's caption delay);
    // nothing while a loading thread exists.
    void StopVideo(bool force);
    // Undoes a cutscene's pause, sound state, input block and overlay and
    // tells its agent "VideoStopped" then "VideoDone".
    void OnCutsceneEnded();
    // Ends whatever holds the screen: the waiting screen after a load (and
    // after the start-up videos, which then bring up the main menu), then a
    // playing cutscene, whose movie stops and whose pause, input block and
    // overlay are undone. Nothing when neither runs.
    void EndCutscene();
    // The video player started a movie asking to be marked as seen: its
    // segments with a "video_title_" translation go to the profile.
    void MarkVideoTitlesSeen(const String& resolvedName);
    int32_t GetMenuVideoId() const { return m_menuVideoId; }
    float GetCutsceneTextDelay() const { return m_cutsceneTextDelay; }
    int32_t GetLetterboxId() const { return m_letterboxId; }
    // The agent event code of what the cutscenes, briefings and HUD tell the
    // scripts.
    static constexpr int32_t kGameplayEvent = 19;
    // Queues an agent event (kGameplayEvent for cutscenes and HUD) with one
    // string argument; dropped while a save is written.
    void SendGameplayEvent(int32_t agentId, int32_t code, const String& name);
    // Sends the queued agent events (once a world tick); those that meet a
    // save being written are dropped.
    void DeliverAgentEvents();

    // ---- HUD messages (GameMenuManager_hud*.cpp): the ticker, briefings
    // and floating messages, advanced and drawn by UpdateHudMessages once a
    // frame after Update.
    void UpdateHudMessages();
    // Kinds: 0 message or subtitle, 1 hint, 2 level up, 3 objective, 4
    // achievement, 5 secret. The text's placeholders are replaced, it is
    // split at line feeds and wrapped; only its last line carries scriptId.
    void QueueMessage(const UniString& text, int32_t kind, int32_t scriptId);
    // clearTicker: the queue but its achievement lines, and the shown
    // lines; always every briefing and floating message (their plays
    // stopped).
    void ClearMessages(bool clearTicker);
    // Lines queued, a shown line younger than minAge, or more than
    // maxLines lines shown.
    bool IsMessageAreaBusy(float minAge, int32_t maxLines) const;
    // QMenu's HUD functions (translated texts; hints only with
    // g_enable_hints).
    void AddHint(const UniString& text, int32_t scriptId);
    void ObjectiveAdded(const UniString& title, const String& status);
    void ObjectiveChanged(const UniString& title, const String& status);
    void SecretFound();
    void LevelUp(int32_t level);
    void AchievementUnlockedMessage(const String& titleKey, int32_t tier);
    // The user service's state of an achievement for its current user: the
    // name itself for tier < 0, else name + "_tier" + i for i = 0 ..
    // min(tier, 3), in that order. Nothing is shown; text is not used.
    void AchievementUnlocked(const String& name, const String& text, int32_t tier);
    void AchievementLocked(const String& name, int32_t tier);
    int32_t CreateFloatingMessage(const String& key, const UniString& text, int32_t playId);
    void PauseFloatingMessage(int32_t id, bool paused);
    float GetFloatingMessageTime(int32_t id) const;
    void DeleteFloatingMessage(int32_t id) {}
    void AddBriefing(const String& key, const UniString& text, const String& portrait, bool isHint,
                     int32_t eventTarget);
    // Seconds a text stays on screen: a "LOC:" key is translated first, key
    // placeholders are replaced, and the words are timed by their length.
    float GetTextDefaultTime(const UniString& text) const;

    // One ticker line.
    struct CMessage
    {
        // The shown units: a key's tags are taken out into m_attributes.
        UniString m_text;
        // One font character attribute per unit of m_text when the line
        // holds a key's cap; empty otherwise.
        TDynArray<uint32_t> m_attributes;
        float m_spacing = 0.0f;
        int32_t m_scriptId = -1;
        int32_t m_kind = 0;
    };
    // One of the ten on-screen places: place 0 the newest line.
    struct CMessageLine : CMessage
    {
        float m_age = 0.0f;
        float m_duration = 0.0f;
        float m_x = 0.0f;
        float m_y = 0.0f;
    };
    struct CBriefing
    {
        int32_t m_playId = -1;
        String m_key;
        String m_portrait;
        float m_startTime = -1.0f;
        int32_t m_eventTarget = -1;
        bool m_isHint = false;
        String m_voice;
        float m_voiceEndTime = -1.0f;
        float m_duration = -1.0f;
    };
    struct CFloatingMessage
    {
        int32_t m_id = 0;
        UniString m_text;
        String m_key;
        // The wrapped lines as shown, and each one's character attributes
        // (empty for a line without a key's cap).
        TDynArray<UniString> m_textLines;
        TDynArray<TDynArray<uint32_t>> m_lineAttributes;
        int32_t m_curLine = 0;
        int32_t m_curChar = 0;
        float m_typeTimer = 0.0f;
        float m_scrollWait = 0.0f;
        float m_scrollBase = 0.0f;
        int32_t m_playId = -1;
        String m_font;
        float m_duration = 10.0f;
        bool m_scrolling = false;
        float m_scrollOffset = 0.0f;
        bool m_paused = false;
    };
    static constexpr int32_t kMessagePlaces = 10;
    const CMessageLine& GetMessageLine(int32_t place) const { return m_lines[place]; }
    int32_t GetTickerState() const { return m_tickerState; }
    // The lines waiting for the ticker, in key order.
    const TMap<int32_t, CMessage>& GetMessageQueue() const { return m_messageQueue; }
    uint32_t GetBriefingCount() const { return m_briefings.Count(); }
    const CBriefing* GetCurrentBriefing() const { return m_briefings.Count() ? &m_briefings[0] : nullptr; }
    const CFloatingMessage* FindFloatingMessage(int32_t id) const
    {
        const auto* entry = m_floatingMessages.Find(id);
        return entry != nullptr ? &entry->value : nullptr;
    }
    // Run totals for the report: ticker lines shown, briefings shown,
    // cutscenes started.
    int32_t GetHudLinesShown() const { return m_hudLinesShown; }
    int32_t GetBriefingsShown() const { return m_briefingsShown; }
    int32_t GetCutscenesPlayed() const { return m_cutscenesPlayed; }
    // The random draws of the ticker and the floating typing (tests fix it).
    void SeedHud(uint32_t seed) { m_hudRandom.Seed(seed); }

    // ---- The neighbours (the pages post on the bus and run console lines
    // through them)
    const SGameMenuServices& GetServices() const { return m_services; }

private:
    // The question of the id, with the manager as observer.
    void AskQuestion(int32_t id);
    // The pending message over the page just opened, once.
    void ShowPendingMessage();
    // m_focusHint back to the copy and "eventNameFocusPrevious" to the page.
    void RestoreFocus(const String& focusHint);
    // UpdateProfile() (and SaveSurvivalScore() first for survival) on the
    // user object and a profile save.
    void SaveProfileBeforeLeaving(bool survival);
    // The automatic pause and the mouse capture of Update.
    void UpdateOverlayPause();
    void UpdateAutoPause();
    void UpdateMouseCapture();
    // The script stack's own array member (a plain slot, not delegated);
    // null when the stack has no such array. The caller holds a
    // CScriptThreadCheck that was let in, for as long as it uses the array.
    CScriptObject StackArray(const char* member) const;
    // A function of the script stack; the result null on any failure.
    CScriptObject CallStack(const char* function);
    CScriptObject CallStackPage(const char* function, const String& page, int32_t argument);
    CScriptObject CallStackPageFlag(const char* function, const String& page, bool flag);
    // count: how many of the two flags are passed.
    CScriptObject CallStackFlags(const char* function, bool first, bool second, int32_t count);
    // OpenPendingMenu, with closed (when not null) the window that reports
    // its close and so no longer holds the page back.
    bool OpenPendingMenuAfter(const CUIWindow* closed);

    SGameMenuServices m_services;

    bool m_ready = false;
    TDynArray<String> m_queuedPages;
    int32_t m_menuVideoId = 0;
    bool m_overlayPause = false;
    CScriptObject m_scriptMenuManager;
    bool m_levelStartsWithChapter = false;
    String m_videoToPlay;
    String m_windowAnimatixSuffix;
    float m_windowFadeIn = 0.0f;
    float m_windowFadeOut = 0.0f;
    bool m_windowReverseOnDestroy = true;
    std::atomic<bool> m_padConnected{false};
    int32_t m_drawLevel = 0;
    CMenuSkin m_menuSkin;
    String m_pendingPage;
    int32_t m_pendingArg = 0;
    String m_requestedPage;
    int32_t m_requestedArg = 0;
    Ptr<CUIWindow> m_openPage;
    String m_openPageName;
    int32_t m_openPageArgument = 0;
    String m_focusHint;
    UniString m_pendingMessage;
    String m_pendingNoticeKey;
    // A save ran at the last frame's Update.
    bool m_wasSaving = false;
    String m_pendingNoticeArgument;
    bool m_menusBlocked = false;
    bool m_waitingForAnyKey = false;
    Ptr<CUIDialogQuestion> m_restartQuestion;
    bool m_inMainMenu = false;
    float m_benchmarkFps[3] = {0.0f, 0.0f, 0.0f};
    SMenuPagesState m_pagesState;
    int32_t m_mainMenuMessage = -1;
    bool m_benchmark = false;
    bool m_swallowNextKey = false;
    CKeyPlaceholders m_keyPlaceholders;

    // ---- Loading (GameMenuManager_loading.cpp)
    class CLoadingThread;
    bool StartLoading(bool pause);
    void StartLoadingThread();
    void UpdateLoading();
    void UpdateLoadingFinish(float dt);
    void UpdateLoadingSteps();
    void EaseProgress(float dt);
    void CancelledInstallation();
    void FinishMapStateChange();
    void EndLoadingThread();
    void PlayRandomLoadingVideo();
    void SetLoadingStateLocked(int32_t state);
    // "no_pad_connected" while a load runs: the prompt says so.
    void OnNoPadConnected();
    void SetLoadingEventsSubscribed(bool on);
    // Thread side: the body and its steps.
    void RunLoadingThread(CLoadingThread& thread);
    bool RunThreadStep(int32_t kind, int32_t step);
    // False when the thread was asked to stop meanwhile.
    bool ThreadSleep(CLoadingThread& thread, int32_t milliseconds);
    int32_t CallLoadStep(int32_t kind, const char* function);

    std::unique_ptr<ILoadingScreenTree> m_loadingScreen;
    int64_t m_lastLoadingDraw = 0;
    float m_loadingTime = 0.0f;
    int32_t m_mapStateIndex = -1;
    mutable CMutex m_loadingLock;
    float m_progress = 0.0f;
    float m_progressBase = 0.0f;
    float m_progressTarget = 0.0f;
    // Owned; deleted by the main thread after joining it.
    CLoadingThread* m_loadingThread = nullptr;
    bool m_threadFinished = true;
    bool m_loadIdle = true;
    int32_t m_loadingState = 0;
    int32_t m_completionCall = 0;
    bool m_stopRequested = false;
    int32_t m_maxStreamingQueued = 0;
    int32_t m_backgroundMode = 0;
    String m_loadingVideo;
    String m_levelName;
    bool m_waitingForInstall = false;
    bool m_installDone = false;
    int32_t m_loadKind = 0;
    // The step that ends a load's steps, on either thread.
    static constexpr int32_t kStepDone = 12;
    int32_t m_loadStep = 0;
    float m_warmupCountdown = 0.0f;
    int64_t m_loadStartTime = 0;
    int32_t m_mapStateChangeMode = 0;
    bool m_loadingEvents = false;
    bool m_abandonedThread = false;
    CCrtRandom m_random;
    int32_t m_loadsByKind[8] = {};
    int32_t m_statesPassed[8] = {};

    // ---- Cutscenes
    void UpdateCutscene();
    int32_t m_cutscenePassesReported = 0;
    int32_t m_cutsceneAgentId = -1;
    bool m_cutsceneBlockInput = false;
    bool m_cutscenePause = false;
    float m_cutsceneTextDelay = 0.0f;
    float m_skipPressedTime = 0.0f;
    int32_t m_letterboxId = -1;
    int32_t m_cutscenesPlayed = 0;
    struct SAgentEvent
    {
        int32_t agent;
        int32_t code;
        String name;
    };
    TDynArray<SAgentEvent> m_agentEvents;

    // ---- HUD messages
    void UpdateBriefings();
    void UpdateFloatingMessages();
    void UpdateFloatingMessage(CFloatingMessage& message);
    void LayOutFloatingMessage(CFloatingMessage& message, float width, float height);
    void UpdateTicker();
    void StepTicker(float step);
    void DrawTicker();
    const String& GetTickerFont() const;
    float RandomUnit();
    // q_World.StringToSoundName(key) after "VO/strings/".
    String GetVoiceName(const String& key);
    float m_scrollClock = 0.0f;
    float m_scrollTime = -1.0f;
    float m_scrollShift = 0.0f;
    int32_t m_tickerState = 0;
    int32_t m_typedChars = 0;
    int32_t m_lineEndTicks = 0;
    float m_typingDelay = 0.0f;
    float m_blinkClock = 0.4f;
    float m_blinkPeriod = 0.4f;
    CMessageLine m_lines[kMessagePlaces];
    TMap<int32_t, CMessage> m_messageQueue;
    TMap<int32_t, CFloatingMessage> m_floatingMessages;
    TDynArray<CBriefing> m_briefings;
    int32_t m_messageCounter = 0;
    int32_t m_floatingCounter = 0;
    CCrtRandom m_hudRandom;
    int32_t m_hudLinesShown = 0;
    int32_t m_briefingsShown = 0;
};
