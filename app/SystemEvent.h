#pragma once
// One record of the application's input ring: a key press or release, a
// character or a mouse movement, four 32-bit fields.

#include <cstdint>

enum ESystemEventType : int32_t
{
    ESET_NONE = 0, // no event; also what an empty ring gives
    ESET_KEY = 1,  // a: engine key code, b: 1 down / 0 up, c: virtual key (0 wheel and
                   // double click, -1 keys the pad makes up)
    ESET_CHAR = 2, // a: character (one UTF-16 unit), b and c: 0
    ESET_MOUSE = 3 // a, b: movement or position (the mouse input decides which)
};

struct SSystemEvent
{
    ESystemEventType type = ESET_NONE;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

static_assert(sizeof(SSystemEvent) == 16, "an input record is four 32-bit words");
