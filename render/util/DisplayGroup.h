#pragma once

// Whether the primary display is part of an AMD display group (several
// monitors driven as one surface of the output size), and every monitor's
// rectangle in it; in full screen the renderer lays the HUD out on the
// preferred monitor. Main thread.

#include <cstdint>

class CDisplayGroupLibrary;

struct SDisplayGroupInfo
{
    int32_t active = 0;            // 1: a matching group was found
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t width = 0;             // swapped with height when the group is rotated
    int32_t height = 0;
    int32_t bezelCompensated = 0;
};

struct SDisplayGroupMember
{
    int32_t column = 0;
    int32_t row = 0;
    int32_t rect[4] = {};          // left, top, width, height
    int32_t visible[4] = {};       // the part not under the bezels
    int32_t preferred = 0;
};

// The preferred monitor's column for a grid of that many columns: the
// middle one for 3 to 6, else the first.
int32_t PreferredDisplayColumn(int32_t columns);

// 1 on success, also when no adapter drives primaryDisplay (nothing is
// filled then); 0 when the library is not loaded or a step fails: members
// is then freed and set to null, count and the first two words of info
// cleared. With members null the array is allocated here (memory tag 29,
// one zeroed record per display target of the group); the caller frees it
// with MemFree.
int32_t QueryDisplayGroup(CDisplayGroupLibrary& library, const char* primaryDisplay, SDisplayGroupInfo& info,
                          int32_t& count, SDisplayGroupMember*& members, int32_t width, int32_t height);
