#pragma once

// What menu pages hand on to a later opening of a page, kept for the whole
// run by the game menu manager. Main thread only.

#include <cstdint>

struct SMenuPagesState
{
    // The level-completed page's parameter, stored when it opens the video
    // options, taken back (and cleared) by the next level-completed page, so
    // coming back from the video options shows the same variant. 0: none.
    // Clearing the page stack clears it: a visit that never came back must
    // not turn the next real level end into another variant.
    int32_t levelCompletedReturn = 0;
};
