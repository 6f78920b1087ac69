#pragma once
// The CORV_PLAY_INPUT switch: a timed list of the keys, pointer and typed
// text a player gives, played into the application's input ring at their
// frames, so a test plays the running game without a user.
//
// The text: events separated by ';', each one of
//   "FRAME key NAME down" / "FRAME key NAME up"   a key by its binding name
//                                                 ("w", "space", "mouse_left":
//                                                 the pointer's buttons too)
//   "FRAME mouse DX DY"                           relative motion in mouse units
//   "FRAME pointer X Y"                           the free pointer (the menus')
//                                                 placed at window pixel X, Y
//   "FRAME text CHARACTERS"                       typed characters: everything
//                                                 after "text " to the event's
//                                                 end, UTF-8, blanks included
// In a text, "\n" is Enter (the key pressed, its character typed and the
// key released, as a keyboard gives them), "\t" Tab, "\;" a ';' (which
// otherwise ends the event), "\\" a backslash and "\uHHHH" the UTF-16 unit
// of that hexadecimal value; a backslash before anything else is refused.
//
// FRAME counts frames from the main menu as CORV_AUTO_QUIT_FRAMES does (1:
// the first main-menu frame). "@FRAME" counts them as CORV_SCREENSHOT_FRAMES
// does instead, from the end of the start-up's own load (1: its first
// frame), so it also reaches the press-any-key screen and the pictures of a
// run taken on the same count. In both counts the frames in which a save
// is being written do not count, nor do the frames of a load behind the
// loading screen until it waits for its key (UncountedFrames.h): their
// number follows the machine's pace, and a key there is not heard.
//
// Keys are played as the pad plays its own (no virtual key behind them), so
// the device layer, which never saw them, does not release them. The
// pointer is placed as the system reports the free cursor (an absolute
// position): while the game holds the mouse for looking, a placed pointer
// would be read as motion, so only the menus take it. Main thread, once a
// frame.

#include <cstdint>
#include <string>
#include <vector>

class CSystem;

struct SPlayedInput
{
    enum class EKind : uint8_t
    {
        Key,       // a: code, b: 1 down, 0 up
        Mouse,     // a, b: motion
        Character, // a: the character (one UTF-16 unit)
        Pointer,   // a, b: the position in window pixels
    };
    long frame = 0;
    // Counted from the end of the start-up's own load ("@FRAME") rather
    // than from the main menu.
    bool fromStartup = false;
    EKind kind = EKind::Key;
    int32_t a = 0;
    int32_t b = 0;
};

class CInputPlayback
{
public:
    // Parses text into events ordered by their frames (each count on its
    // own); false, with error naming the event, when an event does not
    // parse (nothing is played then).
    static bool Parse(const std::string& text, std::vector<SPlayedInput>& out, std::string& error);

    explicit CInputPlayback(std::vector<SPlayedInput> events);
    void OnFrame(CSystem& system);
    // Events played so far.
    size_t Played() const { return m_played; }

private:
    // The events of one count, in frame order, and the next to play.
    struct SQueue
    {
        std::vector<SPlayedInput> events;
        size_t next = 0;
        long frames = 0;
    };
    void PlayDue(CSystem& system, SQueue& queue);

    SQueue m_fromMainMenu;
    SQueue m_fromStartup;
    size_t m_played = 0;
};
