#pragma once
// CSystem: the application object. This part holds the program entry's
// state, the window procedure's reactions and the input ring.
//
// The window procedure. WindowProc (registered by whoever creates the game
// window) forwards every message to the application object g_System points
// at. It records flags, pushes input records and makes the listed calls;
// everything else ends in DefWindowProcA. It runs inside the main thread's
// message pumps (PumpMessages, the job manager's and the renderer's waits), so
// it may run in the middle of a frame.
//
// The input ring. 1024 records; the window procedure, the mouse input and the
// pad append, ProcessInputEvents drains once a frame into the input bindings.
// The window messages are pumped lazily: only when the ring is empty, and
// draining goes on until both are empty. A full ring drops its oldest record
// to take a new one. The two counters only grow (position = counter modulo
// 1024). No lock: only the main thread appends and drains.
//
// Start-up (System_startup.cpp). Init starts the threads the rest needs;
// Start brings up every service in a fixed order on the main thread, starts
// the "Init" thread (world, start file, profiles, languages, options, UI,
// menus) and draws the loading screen until that thread reports state 1. The
// frames then carry the start-up state on: 1 Init thread done, 2 waiting for
// streaming and the scripts' InitReady, 3 scripts ready ("eventSystemInit-
// Finalize" 0.5 s later), 4 press any key, 5 main menu (final).
//
// Frames (System_frame.cpp). Tick is one frame: loading frames while a level
// or save loads, the start-up states, due events, input, the frame clock
// (CFrameClock over an injectable counter), the world unless paused, the 2D
// layers, the menus and the renderer's frame.
//
// Pause (System_pause.cpp). Low 16 bits of the pause flags are reasons (the
// world ticks paused); PAUSE_FULL_STOP stops world, events and input;
// PAUSE_CAMERA_FRAME gives one camera-only frame and then becomes the full
// stop. Reasons and the high half are cleared separately (Unpause,
// ClearDebugPause).
//
// Quit and shutdown (System_shutdown.cpp). RequestQuit is the one way out of
// the main loop; Shutdown first waits for a save being written and for the
// loading thread, then tears the services down in a fixed order, once: an
// order of ownership, each holder before what it holds.
//
// Neighbouring subsystems are reached through SSystemServices (defaults do
// nothing), so a test creates a CSystem, gives it recording fakes and drives
// it with a scripted window back-end.

#include "app/FrameClock.h"
#include "app/IEventListener.h"
#include "app/SystemEvent.h"
#include "app/SystemServices.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <functional>

class CEventManager;
class CSystemInitThread;
class IPerformanceCounter;

class CSystem : public IEventListener
{
public:
    static constexpr int32_t INPUT_RING_SIZE = 1024;
    // Pause flags: low 16 bits are pause reasons.
    static constexpr uint32_t PAUSE_FULL_STOP = 0x10000;
    static constexpr uint32_t PAUSE_CAMERA_FRAME = 0x20000;
    // Start-up state once its own load has ended (the press-any-key screen
    // is due half a second later).
    static constexpr int32_t STARTUP_LOADED = 3;
    // Start-up state of the main menu (the last one).
    static constexpr int32_t STARTUP_MAIN_MENU = 5;
    // Clicks closer in time and place than this make a double click.
    static constexpr float DOUBLE_CLICK_SECONDS = 0.4f;
    static constexpr float DOUBLE_CLICK_PIXELS = 5.0f;

    // counter: the frame clock's performance counter (null: the system's);
    // not owned, must outlive the object.
    explicit CSystem(const IPerformanceCounter* counter = nullptr);
    ~CSystem() override;
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    // Replaces the services; null members get the neutral defaults. Main
    // thread, outside a frame.
    void SetServices(const SSystemServices& services);
    // The record in use, every member filled (defaults for the null ones).
    const SSystemServices& GetServices() const { return m_services; }

    // ---- Program entry

    // Stores what the entry hands over: the instance, the command line (not
    // copied: it must live as long as the object), the window procedure;
    // sets running and reads the mouse-button swap.
    void InitEntry(win::HINSTANCE instance, const char* commandLine);
    // Runs frames while running is set: sleeps 100 ms before a frame while
    // minimised, updates the mouse, then calls frame. Unless the renderer
    // waits for the display, each frame is then slept out to 1 / r_max_fps
    // seconds (r_max_fps 0 or less: no pacing), so an idle program does not
    // spin a core.
    void RunMainLoop(const std::function<void()>& frame);
    // Seconds the main loop slept to keep r_max_fps.
    double GetPacedSeconds() const { return m_pacedSeconds; }
    // The whole program after the entry's own steps: Init, the base and level
    // archives, Start, the main loop (afterFrame, when given, runs after each
    // Tick), afterLoop (when given: the last look at the running services)
    // and Shutdown.
    void Run(const std::function<void()>& afterFrame = {}, const std::function<void()>& afterLoop = {});

    // The event bus the object posts to and is delivered by; not owned, may
    // be null (nothing is posted then). Main thread, before Start.
    void SetEventManager(CEventManager* events) { m_events = events; }
    CEventManager* GetEventManager() const { return m_events; }

    // ---- Start-up

    // Starts the physics kit, the job workers and the archive reader.
    void Init();
    // Brings up every service, starts the Init thread and returns when it has
    // finished (main thread, once).
    void Start();
    // The loading half of start-up; runs on the Init thread.
    void InitThreadRun();
    // The physics service (its neutral default until one is set).
    IPhysicsService& GetPhysicsService() const { return *m_services.physics; }
    // The step to the press-any-key state (main-menu state in benchmark mode).
    void OnInitFinalize();
    // Handles "eventPushMainMenu", "eventExecAutoexec", "eventRunBenchmark"
    // and "eventSystemInitFinalize"; false for any other name.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // The safe-mode settings of the window and quality variables.
    void ApplySafeMode();
    // True when every held loading-screen texture is loaded; then releases
    // them all, so later calls answer true at once.
    bool LoadingTexturesReady();
    void ReleaseLoadingTextures();
    // progress = 0.05 + 0.7 * x, after one forced sound update.
    void SetInitScriptProgress(float x);
    // The streaming counters as the loading screen reads them (the first
    // plus the third, the first, the second); 0 while s_load_streaming_lock
    // is 0.
    int32_t GetPendingStreamRequests() { return SumStreamCounters({0, 2}); }
    int32_t GetStreamCounterFirst() { return SumStreamCounters({0}); }
    int32_t GetStreamCounterSecond() { return SumStreamCounters({1}); }
    bool IsMainThread() const;
    uint32_t GetMainThreadId() const { return m_mainThreadId; }
    // A key or pad button was pressed on the press-any-key screen.
    void RequestStart() { m_startRequested = true; }
    bool IsStartRequested() const { return m_startRequested; }
    bool IsMainMenuStarted() const { return m_mainMenuStarted; }

    bool IsBenchmark() const { return m_benchmark; }
    bool IsSafeMode() const { return m_safeMode; }
    bool IsShutDown() const { return m_shutDown; }
    const String& GetAutoexecFile() const { return m_autoexecFile; }
    bool IsAutoexecDone() const { return m_autoexecDone; }
    float GetStartupProgress() const { return m_startupProgress.load(); }
    int32_t GetLoadingScreenId() const { return m_loadingScreenId; }
    int32_t GetVideoInstance() const { return m_videoInstance; }
    const TDynArray<String>& GetLevels() const { return m_levels; }
    const String& GetFirstLevel() const { return m_firstLevel; }
    const TDynArray<String>& GetLanguages() const { return m_languages; }
    // The per-user folder (Documents + "\Corvane", or "local"), the cache
    // folder ("local\cache" always) and the screenshot folder (user folder +
    // "\screenshots"); set by Start.
    const String& GetUserRootFolder() const { return m_userRootFolder; }
    const String& GetCacheFolder() const { return m_cacheFolder; }
    const String& GetScreenshotFolder() const { return m_screenshotFolder; }
    // Reads the switches "-safe", "-autoexec:<file>", "-benchmark" and
    // "/benchmark" from the command line by plain substring search (Start
    // does this; tests call it alone).
    void ParseCommandLine(const char* commandLine);

    // ---- Frames, clock and pause

    // One frame (main thread).
    void Tick();
    // Advances the frame clock (with audio synchronisation).
    void UpdateFrameTime();
    // Synchronises the clock to a sound event (non-empty name) or ends the
    // synchronisation (empty name). True when it started, or when an event
    // was being followed and is now stopped.
    bool SetDeltaFromAudio(const char* eventName);
    bool IsAudioSync() const { return m_audioSync; }
    void SetTimeMultiplier(float multiplier) { m_clock.SetTimeMultiplier(multiplier); }
    // Sets the bullet-time factor and the input bindings' mouse multiplier
    // to 1 / the new time scale, which it returns. A time scale of 0 keeps
    // the mouse multiplier as it was (and returns it).
    float SetBulletTime(float factor);
    float GetTimeScale() const { return m_clock.GetTimeScale(); }
    // The input bindings' mouse multiplier (they own the one value).
    float GetMouseMultiplier() const { return m_services.inputBindings->GetMouseMultiplier(); }
    void SetMouseMultiplier(float multiplier) { m_services.inputBindings->SetMouseMultiplier(multiplier); }
    const CFrameClock& GetClock() const { return m_clock; }
    CFrameClock& GetClock() { return m_clock; }
    // Read from any thread (the loading thread's scripts count frames too).
    uint32_t GetFrameCounter() const { return m_frameCounter.load(std::memory_order_relaxed); }
    float GetFramesPerSecond() const { return m_clock.GetFramesPerSecond(); }

    // Sets reason bits (low 16) not yet all set, and applies the change.
    void Pause(uint32_t reasons);
    // Clears reason bits, never the high half, and applies the change.
    void Unpause(uint32_t reasons);
    // Replaces the reasons, keeps the high half, applies the change.
    void SetPauseReasons(uint32_t reasons);
    // true: full stop (when not set yet). false: one camera-only frame, then
    // full stop (only when no bit of the high half is set).
    void SetDebugPause(bool fullStop);
    // Clears the high half, never the reasons.
    void ClearDebugPause();
    // Sound, scripts and the pause look follow a change of the flags.
    void ApplyPauseChange(uint32_t previousFlags);
    bool IsPaused() const { return m_pauseFlags != 0; }

    // Stores the ratio, tells the renderer and posts "eventViewportResized".
    void SetSafeRegionRatio(float ratio);
    float GetSafeRegionRatio() const { return m_safeRegionRatio; }
    // The frames-per-second and system lines of the overlay.
    void DrawStats();
    void DrawOverlays(int menuLevel);

    // ---- Shutdown and restart

    // Tears every service down (main thread); a second call does nothing.
    void Shutdown();
    // Returns a running game to the start-up screen.
    void Restart();

    // ---- Quit

    // Asks the program to end. Without force: while input flows and no full
    // stop holds, a running level gets the "exit" page instead (nothing when
    // it is already on top); while a level or save loads, or a save is
    // written, nothing happens. Otherwise the profile is saved (main-menu
    // state only) and running is cleared.
    void RequestQuit(bool force);

    // ---- Window procedure reactions

    // The activation reaction: sound follows the focus, the mouse is captured
    // exactly while focused, a full-screen renderer re-creates its swap chain
    // when the window comes back.
    void OnActivate(bool active, bool minimised);
    void OnWindowResized();
    void OnWindowMoved();
    // The body of WindowProc for this object.
    win::LRESULT HandleWindowMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    // ---- Input ring

    // Appends a record (main thread). Key, character and mouse records mark a
    // user action. A left-button press within 0.4 s and 5 pixels of the
    // previous one is followed by a double-click press and release (key 165).
    void PushInputEvent(ESystemEventType type, int32_t a, int32_t b, int32_t c);
    // The next record, pumping window messages once when the ring is empty;
    // ESET_NONE when nothing is left.
    SSystemEvent PopInputEvent();
    // Drains the ring (and the window messages) into the input bindings;
    // after ClearEvents, the whole pass is thrown away.
    void ProcessInputEvents();
    // Takes and dispatches every waiting window message; WM_QUIT becomes a
    // quit request without force.
    void PumpMessages();
    // Drops every queued record and the whole next drain.
    void ClearEvents();
    // Consumers ignore input while blocked; unblocking clears the queue.
    void SetBlockEvents(bool block);
    bool AreEventsBlocked() const { return m_eventsBlocked; }
    // A debug text of a record ("ESET_KEY (%i='%s',%i,%i)" with the key's
    // name ...), in a buffer of this object overwritten by the next call.
    const char* EventTypeText(const SSystemEvent& event);

    bool UserActionThisFrame() const { return m_userActionThisFrame; }
    float GetLastUserActionTime() const { return m_lastUserActionTime; }
    // What the pad and the menus do when they see the user act.
    void UpdateUserActionTime();
    int32_t QueuedInputEvents() const { return m_writeCount - m_readCount; }
    // Frames left in which the action commands are ignored; the mouse input
    // sets it when mouse-look mode changes.
    int32_t GetPlayerInactiveFrames() const { return m_playerInactiveFrames; }
    void SetPlayerInactiveFrames(int32_t frames) { m_playerInactiveFrames = frames; }

    // ---- State read and written by the other parts of the application

    win::HWND GetWindow() const { return m_window; }
    win::HINSTANCE GetInstance() const { return m_instance; }
    win::HICON GetIcon() const { return m_icon; }
    // The program's icon, which the renderer's window class takes; set by the
    // program entry before Start (not owned).
    void SetIcon(win::HICON icon) { m_icon = icon; }
    win::WNDPROC GetWindowProcedure() const { return m_windowProcedure; }
    const char* GetCommandLine() const { return m_commandLine; }
    bool IsRunning() const { return m_running; }
    bool IsFocused() const { return m_focused; }
    bool IsMinimised() const { return m_minimised; }
    bool AreMouseButtonsSwapped() const { return m_mouseButtonsSwapped; }
    // Clears the "already reported" flag of a virtual key (0-255), so its
    // next press is reported again; the key routing does this for key-ups it
    // lost.
    void ClearKeyDown(int virtualKey);
    bool IsKeyDown(int virtualKey) const;
    void ClearKeyDownTable();
    // The cursor the window procedure installs; null installs none.
    win::HCURSOR GetCurrentCursor() const { return m_currentCursor; }
    void SetCurrentCursor(win::HCURSOR cursor) { m_currentCursor = cursor; }

    int32_t GetStartupState() const { return m_startupState.load(); }
    // Atomic exchange; returns the previous state.
    int32_t SetStartupState(int32_t state) { return m_startupState.exchange(state); }
    uint32_t GetPauseFlags() const { return m_pauseFlags; }
    void SetPauseFlags(uint32_t flags) { m_pauseFlags = flags; }
    // Seconds of real time, kept by the frame clock.
    float GetRealTime() const { return m_clock.GetRealTime(); }
    void SetRealTime(float seconds) { m_clock.SetRealTime(seconds); }

private:
    // Names of the events the application object posts to itself.
    static const String EventViewportResized;
    static const String EventSystemInitFinalize;
    static const String EventPushMainMenu;
    static const String EventExecAutoexec;
    static const String EventRunBenchmark;

    // The sum of the renderer's streaming counters at those indexes (0 to
    // 2); 0 while s_load_streaming_lock is 0.
    int32_t SumStreamCounters(std::initializer_list<int> indexes);
    void PaceFrame();
    void StartSoundAndVideo();
    void ShowStartupLoadingScreen();
    void RunLoadingScreenLoop();
    void JoinInitThread();
    bool TickLoadingFrame();
    void TickStartupStates();
    void TickCameraFrame();
    void ApplySafeRegionVariable();
    void WaitForBackgroundWork();
    void DrawLoadingScreen();

    win::LRESULT OnKeyMessage(win::WPARAM wParam, win::LPARAM lParam, bool down);
    void ReadMouseButtonSwap();

    SSystemServices m_services;

    win::HWND m_window = nullptr;
    win::HINSTANCE m_instance = nullptr;
    win::HICON m_icon = nullptr;
    win::HBITMAP m_cursorBitmaps[4] = {};
    win::WNDPROC m_windowProcedure = nullptr;
    const char* m_commandLine = "";
    uint8_t m_keyDown[256] = {};
    bool m_mouseButtonsSwapped = false;
    win::HCURSOR m_currentCursor = nullptr;
    bool m_focused = false;
    bool m_minimised = false;
    bool m_running = false;
    bool m_firstActivation = true;
    // The window's size/move loop and what happened during it.
    bool m_inSizeMove = false;
    bool m_movedInSizeMove = false;
    bool m_resizedInSizeMove = false;

    std::atomic<int32_t> m_startupState{0};
    uint32_t m_pauseFlags = 0;
    CFrameClock m_clock;

    CEventManager* m_events = nullptr;
    uint32_t m_mainThreadId = 0;
    CSystemInitThread* m_initThread = nullptr;
    int32_t m_loadingScreenId = -1;
    bool m_loadingScreenShown = false;
    bool m_startRequested = false;
    bool m_mainMenuStarted = false;
    TDynArray<void*> m_loadingTextures;
    // Written by the Init thread, read by the main thread.
    std::atomic<float> m_startupProgress{0.0f};
    int32_t m_streamingTotal = -1;
    int32_t m_videoInstance = 0;
    std::atomic<uint32_t> m_frameCounter{0};
    bool m_shutDown = false;
    bool m_benchmark = false;
    bool m_safeMode = false;
    // The autoexec file ran, or the benchmark started; neither happens twice.
    bool m_autoexecDone = false;
    String m_autoexecFile;
    bool m_audioSync = false;
    void* m_audioSyncEvent = nullptr;
    float m_audioSyncStart = 0.0f;
    float m_safeRegionRatio = 1.0f;
    double m_pacedSeconds = 0.0;
    // Counter value the current frame is paced to end at; 0 before the first.
    int64_t m_frameDeadline = 0;
    float m_appliedSafeRegionRatio = 1.0f;
    String m_userRootFolder;
    String m_cacheFolder;
    String m_screenshotFolder;
    String m_firstLevel;
    TDynArray<String> m_levels;
    TDynArray<String> m_languages;

    SSystemEvent m_ring[INPUT_RING_SIZE];
    int32_t m_writeCount = 0;
    int32_t m_readCount = 0;
    bool m_discardPending = false;
    bool m_userActionThisFrame = false;
    float m_lastUserActionTime = 0.0f;
    bool m_eventsBlocked = false;
    float m_lastClickTime = 0.0f;
    float m_lastClickX = -999.0f;
    float m_lastClickY = -999.0f;
    // Frames left in which the action commands are ignored.
    int32_t m_playerInactiveFrames = 0;
    char m_eventText[128] = {};
};

// The application object the window procedure serves; set by the program's
// start-up (and by tests), null before.
extern CSystem* g_System;

// The window procedure of the game window: HandleWindowMessage of g_System,
// or DefWindowProcA while there is none.
win::LRESULT WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
