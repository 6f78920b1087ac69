#pragma once
// The CORV_AUTO_QUIT_FRAMES and CORV_QUIT_FRAMES switches. The first passes
// the press-any-key screen at once and closes the window the given number
// of frames after the main menu is reached; the frames of a load behind the
// loading screen do not count until it waits for its key, so the level a
// run loads gets its frames (d_auto_start_level passes that key), nor do
// a save's (UncountedFrames.h), so the frames count as CORV_PLAY_INPUT's. The
// second closes the window at the given frame, wherever the start-up
// stands once its own load has ended (whose frames do not count, as for
// CORV_SCREENSHOT_FRAMES): every frame after that counts, those of a load or
// a save too, so a run that hangs in a load still ends; or, asked for
// ("@N"), only the frames CORV_SCREENSHOT_FRAMES and CORV_PLAY_INPUT's "@"
// events count, so a test's guard stands a fixed number of frames after its
// last played key however many frames the machine's loads and saves take.
// The window is closed as a user closes it (without a window: a
// quit request), so a test or CI run ends without a user; while a level
// runs or loads (where a user would be asked the exit question, or not
// heard) the quit is forced, and so is it when the posted close did not end
// the run by the next frame (an open exit question takes it as its own). No
// quit while a save is written: the close is then asked again every frame
// until the save has ended. Main thread, once a frame.

class CSystem;

class CAutoQuit
{
public:
    // mainMenuFrames, quitFrames: 0 does nothing. quitCounted: quitFrames
    // counts only the counted frames (UncountedFrames.h).
    CAutoQuit(long mainMenuFrames, long quitFrames, bool quitCounted = false)
        : m_frames(mainMenuFrames), m_quitFrames(quitFrames), m_quitCounted(quitCounted)
    {
    }
    void OnFrame(CSystem& system);
    // The frame (as CORV_QUIT_FRAMES counts them) at which the quit switch
    // closed the window; 0 before.
    long GetQuitFrame() const { return m_quitAt; }
    // Frames since the start-up's own load ended (as CORV_QUIT_FRAMES
    // counts them).
    long GetFramesAfterStartup() const { return m_allFrames; }
    // Of those, the frames the screenshots and the played input's "@"
    // events count (no load's, no save's).
    long GetCountedFrames() const { return m_countedFrames; }

private:
    void Close(CSystem& system);

    long m_frames;
    long m_quitFrames;
    bool m_quitCounted;
    long m_mainMenuFrames = 0;
    long m_allFrames = 0;
    long m_countedFrames = 0;
    long m_quitAt = 0;
    // A close was refused because a save ran: asked again after it.
    bool m_retryClose = false;
    // A window close was posted; a run still going a frame later is ended
    // without its question.
    bool m_closePosted = false;
};
