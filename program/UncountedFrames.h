#pragma once
// The frames the test switches that count frames (CORV_AUTO_QUIT_FRAMES,
// CORV_SCREENSHOT_FRAMES, CORV_PLAY_INPUT) pass over: their number depends
// on the machine, not on what a player sees. A load behind the loading
// screen takes as many frames as the machine needs, and a run without a
// user would only see the screen's frames; the frames while the load waits
// for its key count (the key may never come). The start-up's own load
// (until its screen's textures have streamed in and the menus are ready) is
// such a load too; its half-second wait for the press-any-key screen after
// that counts, as it takes the same frames everywhere. A save being written
// lasts the disk's time: a slow disk gives it hundreds of frames, in which
// the menus take no key.

#include <cstdint>

class CSystem;

// The menus' loading state (0: no load; 7: the level stands and waits for
// its key); 0 without menus. Main thread.
int32_t GetLoadingState(const CSystem& system);

// True during the start-up's own load. Main thread.
bool IsStartupLoadingFrame(const CSystem& system);

// True while a save is being written; false without a save service. Main
// thread.
bool IsSavingFrame(const CSystem& system);

// True during a load that does not wait for its key, during the start-up's
// load and while a save is being written. Main thread.
bool IsUncountedFrame(const CSystem& system);
