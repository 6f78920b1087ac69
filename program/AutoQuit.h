#pragma once
// The CORV_AUTO_QUIT_FRAMES switch: the press-any-key screen passes at once
// and, the given number of frames after the main menu is reached, the window
// is closed as a user closes it (without a window: a quit request), so a
// test or CI run ends without a user. Main thread, once a frame.

class CSystem;

class CAutoQuit
{
public:
    // frames: 0 does nothing.
    explicit CAutoQuit(long frames) : m_frames(frames) {}
    void OnFrame(CSystem& system);

private:
    long m_frames;
    long m_mainMenuFrames = 0;
};
