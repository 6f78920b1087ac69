#pragma once

// The in-game console window.
//
// A text window that slides down from the top edge over the game: a ring of
// the last kLineCount output lines (wrapped at the line width), an input
// line with a blinking cursor, a scroll bar, and a history of typed lines
// kept in s_console_commands_history (the kSavedHistory newest, each in
// braces, newest first) so that it survives restarts through the profile's
// configuration. What the user types runs through the command language; the
// console prints each command's message, and its error, which nobody else
// does.
//
// Layout is in the 2D drawing coordinates: pixels, y growing upwards from
// the bottom edge of the W x H viewport, text placed by its top-left corner.
// Mouse positions arrive in window coordinates (y downwards) and are turned
// over with y' = H - y.
//
// The console reaches drawing, fonts, sound, input, the renderer, the
// application shell and the event bus only through CConsoleServices; the
// shell forwards the events "consoleCursorBlink" and "eventViewportResized"
// to OnEvent.
//
// Threads: main thread only (the loading loop draws it from the main thread
// too); no lock.

#include "console/CCommands.h"
#include "console/CConsoleServices.h"
#include "core/String.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class CConsole
{
public:
    static constexpr int32_t kLineCount = 1000;
    static constexpr int32_t kHistorySize = 100;
    // History lines kept in the variable.
    static constexpr int32_t kSavedHistory = 30;
    // A formatted output of this many bytes or more prints nothing.
    static constexpr int32_t kFormatBufferSize = 32768;
    // Lines shown while closed, at most.
    static constexpr int32_t kMaxLinesWhileClosed = 100;
    // Layout floors, so that a tiny viewport still wraps and shows a row.
    static constexpr int32_t kMinLineWidth = 10;
    static constexpr int32_t kMinVisibleLines = 2;

    static constexpr uint32_t kColourEcho = 0xFF99FFFF;
    static constexpr uint32_t kColourMessage = 0xFFFFFFFF;
    static constexpr uint32_t kColourError = 0xFFFFFFFE;
    static constexpr uint32_t kColourCursor = 0x4000FFFF;
    static constexpr uint32_t kColourWhite = 0xFFFFFFFF;
    // The drawer's font for every console line.
    static constexpr const char* kFont = "generic";
    static constexpr int32_t kDrawFlags = 44;
    static constexpr int32_t kTextFlags = 1;
    static constexpr int32_t kClosedTextFlags = 41;
    static constexpr float kBlinkDelay = 0.3f;
    // Slide speed in pixels per second at the start of a slide.
    static constexpr float kSlideSpeed = 1000.0f;

    // Closed, nothing written, 25 visible lines of 80 characters until the
    // first layout; subscribes to "consoleCursorBlink". services is not
    // owned and must outlive the console; its pointers may be replaced
    // while the console lives.
    explicit CConsole(const CConsoleServices& services);
    // Leaves the history variable's callbacks when this console holds them.
    ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // Loads the history from s_console_commands_history, makes this console
    // the one that follows changes of that variable (and of
    // s_console_show_custom_logs), subscribes to "eventViewportResized".
    void Init();
    // Gets the texture "console" and computes the layout once.
    void LoadResources();
    // Releases the texture, unsubscribes from every event and stops
    // following the history variable.
    void Shutdown();

    // "eventViewportResized": layout from the viewport and the font
    // "generic"; "consoleCursorBlink": while open, flips the cursor and posts
    // the next blink. Other events are ignored. Always true.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds);

    // Opens or closes; nothing when the state does not change. Opening
    // always slides; closing slides unless instant.
    void SetOpen(bool open, bool instant);
    bool IsOpen() const { return m_open; }

    // Whether the input routing must give key to the console before the
    // bindings (ctrl + grave accent always; while open the editing keys).
    bool ConsumesKey(int32_t key) const;
    // Keys (EConsoleKey codes), characters (platform character codes) and
    // mouse moves in window coordinates; each returns whether the console
    // consumed it.
    bool OnKey(int32_t key, bool down);
    bool OnChar(int32_t character);
    bool OnMouseMove(const Vec2& position);

    // Appends printf-formatted text: "\n" starts a new line, text after the
    // last "\n" stays open for the next output, long text wraps at the line
    // width. A result of kFormatBufferSize bytes or more, or a formatting
    // error, prints nothing.
    void Printf(uint32_t colour, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Runs the input line: echoes it, adds it to the history when the record
    // flag is set, empties it and dispatches its commands in order; prints
    // each message, and the first failure's message (or "Unknown error"),
    // which stops the rest. True for an empty line or when every command
    // succeeded.
    bool ExecuteInput();
    // Replaces the input line with text, sets the record flag and runs it;
    // the cursor ends at the end of what is left in the input line.
    bool ExecuteText(const String& text, bool record);

    // Draws one frame and advances the slide by the frame's real time step.
    void Draw();

    // Reloads the history from s_console_commands_history (the variable's
    // change callback does this too): at most kHistorySize pieces, the
    // newest ones; old texts that escape only "{" read the same.
    void LoadHistory();
    // Adds line unless it equals the newest entry, then saves the
    // kSavedHistory newest entries into the variable.
    void AddHistory(const String& line);

    // --- State, for the input routing, the scripts and tests --------------
    const String& GetInput() const { return m_input; }
    int32_t GetCursor() const { return m_cursor; }
    int32_t GetScroll() const { return m_scroll; }
    // -1 when not browsing the history, else entries back from the newest.
    int32_t GetBrowse() const { return m_browse; }
    int32_t GetStoredLineCount() const { return m_lineCount; }
    // Index of the line being written; -1 before the first.
    int32_t GetCurrentLine() const { return m_currentLine; }
    int32_t GetVisibleLines() const { return m_visibleLines; }
    int32_t GetLineWidth() const { return m_lineWidth; }
    // The text of ring slot index (0 .. kLineCount - 1), null when never
    // written; valid until the next output.
    const char* GetLineText(int32_t index) const;
    uint32_t GetLineColour(int32_t index) const;
    // History entry back steps from the newest (0 the newest); empty when
    // there is none.
    String GetHistoryEntry(int32_t back) const;
    int32_t GetNewestHistory() const { return m_newestHistory; }
    float GetSlideOffset() const { return m_slideOffset; }
    float GetSlideDirection() const { return m_slideDirection; }
    bool IsCursorBlinkOn() const { return m_cursorBlink; }
    bool IsDragging() const { return m_dragging; }

private:
    struct SLine
    {
        std::string text;
        bool written = false;
        uint32_t colour = 0;
    };

    void UpdateLayout();
    float GetLineHeight() const;
    // The character advance, truncated, at least 1.
    int32_t GetCharAdvance() const;
    float GetFullHeight() const;
    uint32_t GetViewportHeight() const;

    void NewLine();
    void AppendWrapped(const char* text, int32_t count, uint32_t colour);
    void AppendToCurrent(const char* text, int32_t count, uint32_t colour);

    void SaveHistory();
    void ShowBrowseSelection();
    void InsertAtCursor(const String& text);
    void ScrollBy(int32_t lines);
    int32_t GetMaxScroll() const;
    // Scroll-bar thumb offset above the track start and its length.
    float GetThumbOffset() const;
    float GetThumbLength() const;
    float GetTrackLength() const;
    bool OnScrollBarClick();
    void ScrollToBarPosition(float u);

    void DrawClosedLines();

    const CConsoleServices& m_services;

    bool m_open = false;
    float m_slideOffset = 0.0f;
    float m_slideDirection = 0.0f;
    String m_input;
    bool m_record = false;
    String m_savedInput;
    int32_t m_lineCount = 0;
    int32_t m_currentLine = -1;
    int32_t m_closedAtLine = -1;
    int32_t m_scroll = 0;
    int32_t m_visibleLines = 25;
    int32_t m_lineWidth = 80;
    int32_t m_cursor = 0;
    int32_t m_savedCursor = 0;
    std::vector<SLine> m_lines;
    bool m_cursorBlink = false;
    IConsoleDrawer::TextureHandle m_background = 0;
    std::vector<String> m_history;
    int32_t m_newestHistory = -1;
    int32_t m_browse = -1;

    static constexpr float kBarWidth = 10.0f;
    static constexpr float kBarMargin = 2.0f;
    float m_trackBottom = 0.0f;
    float m_trackTop = 0.0f;
    float m_grabOffset = 0.0f;
    bool m_dragging = false;
    // The last pointer position in window coordinates.
    Vec2 m_mouse;
};

// The program's console, made by start-up (null before and in tests that
// do not set one). Not owned.
CConsole* GetConsole();
void SetConsole(CConsole* console);
