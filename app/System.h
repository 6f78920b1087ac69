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
// Neighbouring subsystems are reached through SSystemServices (defaults do
// nothing), so a test creates a CSystem, gives it recording fakes and drives
// it with a scripted window back-end.

#include "app/SystemEvent.h"
#include "app/SystemServices.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CSystem
{
public:
    static constexpr int32_t INPUT_RING_SIZE = 1024;
    // Pause flags: low 16 bits are pause reasons.
    static constexpr uint32_t PAUSE_FULL_STOP = 0x10000;
    static constexpr uint32_t PAUSE_CAMERA_FRAME = 0x20000;
    // Start-up state of the main menu (the last one).
    static constexpr int32_t STARTUP_MAIN_MENU = 5;
    // Clicks closer in time and place than this make a double click.
    static constexpr float DOUBLE_CLICK_SECONDS = 0.4f;
    static constexpr float DOUBLE_CLICK_PIXELS = 5.0f;

    CSystem();
    ~CSystem();
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    // Replaces the services; null members get the neutral defaults. Main
    // thread, outside a frame.
    void SetServices(const SSystemServices& services);

    // ---- Program entry

    // Stores what the entry hands over: the instance, the command line (not
    // copied: it must live as long as the object), the window procedure;
    // sets running and reads the mouse-button swap.
    void InitEntry(win::HINSTANCE instance, const char* commandLine);
    // Runs frames while running is set: sleeps 100 ms before a frame while
    // minimised, updates the mouse, then calls frame.
    void RunMainLoop(const std::function<void()>& frame);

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
    int32_t GetPlayerInactiveFrames() const { return m_playerInactiveFrames; }

    // ---- State read and written by the other parts of the application

    win::HWND GetWindow() const { return m_window; }
    win::HINSTANCE GetInstance() const { return m_instance; }
    win::HICON GetIcon() const { return m_icon; }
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
    float GetRealTime() const { return m_realTime; }
    void SetRealTime(float seconds) { m_realTime = seconds; }

private:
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
    float m_realTime = 0.0f;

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
