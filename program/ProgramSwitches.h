#pragma once
// The developer and test switches of the program: environment variables
// CORV_*, read once at start-up, here and nowhere else (the README lists
// them). A switch that is not set leaves the program as a user runs it.
//
//   CORV_NO_DIALOGS=1       message boxes answer on standard error at once
//   CORV_SCRIPT_STDERR=1    the scripts' output and errors on standard error
//   CORV_REPORT=1           each wired subsystem reports a few lines on
//                           standard error at shutdown (ProgramReport.h)
//   CORV_FIXED_FRAME=S      every frame advances the clocks by exactly S
//                           seconds (repeatable runs); the frames of the
//                           start-up's own load and of a save, as many as
//                           the machine needs, advance them by nothing; the
//                           gameplay random generator starts from one seed
//   CORV_AUTO_QUIT_FRAMES=N the press-any-key screen passes at once and the
//                           window closes N frames after the main menu
//   CORV_QUIT_FRAMES=N      the window closes at frame N, the start-up left
//                           as it is (the press-any-key screen waits); the
//                           frames of the start-up's own load do not count
//                           ("@N": nor do those of any load or save, as
//                           CORV_SCREENSHOT_FRAMES counts them)
//   CORV_INSTANCE_LOCK=NAME the single-instance lock's name (tests run
//                           beside a game a user plays)
//   CORV_FORCE_CRASH=1      crash right after start-up made the program's
//                           folder current (the crash report's test)
//   CORV_SCREENSHOT_FRAMES=N[,N...] at each frame N the renderer takes one
//                           PNG screenshot of the output size into the
//                           screenshot folder (frames ascending, separated
//                           by commas; a load's frames do not count, as for
//                           CORV_AUTO_QUIT_FRAMES; later, while textures
//                           are still streaming in; a list that does not
//                           read gives one line on standard error and no
//                           screenshot)
//   CORV_PLAY_INPUT=EVENTS  keys, motion, the pointer and text played at their
//                           frames after the main menu, or after the
//                           start-up's load ("@FRAME", InputPlayback.h)

#include <functional>
#include <string>
#include <vector>

struct SProgramSwitches
{
    bool noDialogs = false;
    bool scriptOutput = false;
    bool report = false;
    // 0: the clocks follow real time.
    float fixedFrameSeconds = 0.0f;
    // 0: never (the user closes the window).
    long autoQuitFrames = 0;
    // 0: never.
    long quitFrames = 0;
    // quitFrames counts the frames CORV_SCREENSHOT_FRAMES and
    // CORV_PLAY_INPUT's "@" events count ("@N"), not every frame after the
    // start-up's own load.
    bool quitFramesCounted = false;
    // Empty: the program's own lock name.
    std::string instanceLock;
    bool forceCrash = false;
    // Strictly ascending, each above 0; empty: none.
    std::vector<long> screenshotFrames;
    // The screenshots are drawn once, as the frame is, instead of from 16
    // samples (tests that look for colours, not at goldens).
    bool screenshotOneSample = false;
    // Empty: nothing is played.
    std::string playInput;
    // One line for each switch whose value was refused, naming it and why
    // ("CORV_SCREENSHOT_FRAMES is not used: ..."). The switches are read
    // before anything can report, so the program says these once its
    // messages reach standard error.
    std::vector<std::string> refusals;

    // Reads the switches through lookup (the environment by default); a
    // value that does not parse, or is out of range, leaves its switch off
    // (CORV_SCREENSHOT_FRAMES also says why in refusals).
    static SProgramSwitches Read(const std::function<const char*(const char*)>& lookup);
    static SProgramSwitches FromEnvironment();
};
