#pragma once
// The CORV_PLAY_INPUT switch: a timed list of the keys and mouse motion a
// player gives, played into the application's input ring at their frames,
// so a test plays the running game without a user. Frames count from the
// main menu as CORV_AUTO_QUIT_FRAMES does (1: the first main-menu frame).
//
// The text: events separated by ';', each one of
//   "FRAME key NAME down" / "FRAME key NAME up"   a key by its binding name
//                                                 ("w", "space", "mouse_left")
//   "FRAME mouse DX DY"                           relative motion in mouse units
//   "FRAME text CHARACTERS"                       typed characters, one a
//                                                 byte (widened as Latin-1)
// Keys are played as the pad plays its own (no virtual key behind them), so
// the device layer, which never saw them, does not release them. Frames in
// which a save is being written do not count, nor do the frames of a load
// behind the loading screen until it waits for its key (as for
// CORV_AUTO_QUIT_FRAMES, UncountedFrames.h): their number follows the
// machine's pace, and a key there is not heard. Main thread, once a frame.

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
        Character, // a: the character
    };
    long frame = 0;
    EKind kind = EKind::Key;
    int32_t a = 0;
    int32_t b = 0;
};

class CInputPlayback
{
public:
    // Parses text; false, with error naming the event, when an event does
    // not parse (nothing is played then).
    static bool Parse(const std::string& text, std::vector<SPlayedInput>& out, std::string& error);

    explicit CInputPlayback(std::vector<SPlayedInput> events) : m_events(std::move(events)) {}
    void OnFrame(CSystem& system);
    // Events played so far.
    size_t Played() const { return m_next; }

private:
    std::vector<SPlayedInput> m_events;
    size_t m_next = 0;
    long m_mainMenuFrames = 0;
};
