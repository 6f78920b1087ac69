// Arbitrary text as a CORV_PLAY_INPUT list: it parses or is refused with a
// reason and no events; parsed events lie on frames from 1 up, in frame
// order within each count (the main menu's first, then the start-up's),
// keys with a named code and a state, motion and pointer within their
// bounds, typed characters single UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/InputPlayback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SPlayedInput> events;
    std::string error;
    if (!CInputPlayback::Parse(text, events, error))
    {
        if (!events.empty() || error.empty())
            std::abort();
        return 0;
    }
    long previous = 1;
    bool fromStartup = false;
    for (const SPlayedInput& e : events)
    {
        if (e.fromStartup != fromStartup)
        {
            if (!e.fromStartup)
                std::abort();
            fromStartup = true;
            previous = 1;
        }
        if (e.frame < previous)
            std::abort();
        previous = e.frame;
        using EKind = SPlayedInput::EKind;
        if (e.kind == EKind::Key && (e.a < 0 || e.a > 255 || (e.b != 0 && e.b != 1)))
            std::abort();
        if ((e.kind == EKind::Mouse || e.kind == EKind::Pointer) && (std::abs(e.a) > 100000 || std::abs(e.b) > 100000))
            std::abort();
        if (e.kind == EKind::Pointer && (e.a < 0 || e.b < 0))
            std::abort();
        if (e.kind == EKind::Character && (e.a < 0 || e.a > 0xFFFF))
            std::abort();
    }
    return 0;
}
