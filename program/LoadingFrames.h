#pragma once
// The frames of a load behind the loading screen, for the test switches that
// count frames (CORV_AUTO_QUIT_FRAMES, CORV_SCREENSHOT_FRAMES): how many a
// load takes depends on the machine and a run without a user would only see
// the screen's frames, so they do not count. The frames while the load waits
// for its key count (the key may never come). The start-up's own load (until
// its screen's textures have streamed in and the menus are ready) is such a
// load too; its half-second wait for the press-any-key screen after that
// counts, as it takes the same frames everywhere.

#include <cstdint>

class CSystem;

// The menus' loading state (0: no load; 7: the level stands and waits for
// its key); 0 without menus. Main thread.
int32_t GetLoadingState(const CSystem& system);

// True during the start-up's own load. Main thread.
bool IsStartupLoadingFrame(const CSystem& system);

// True during a load that does not wait for its key, and during the
// start-up's load. Main thread.
bool IsUncountedLoadingFrame(const CSystem& system);
