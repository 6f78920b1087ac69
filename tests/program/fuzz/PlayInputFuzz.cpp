// Arbitrary text as a CORV_PLAY_INPUT list: it parses or is refused with a
// reason and no events; parsed events lie on frames from 1 up, in frame
// order, keys with a named code and a state, motion within its bounds,
// typed characters single bytes of a word.

#include <cctype>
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
    for (const SPlayedInput& e : events)
    {
        if (e.frame < previous)
            std::abort();
        previous = e.frame;
        using EKind = SPlayedInput::EKind;
        if (e.kind == EKind::Key && (e.a < 0 || e.a > 255 || (e.b != 0 && e.b != 1)))
            std::abort();
        if (e.kind == EKind::Mouse && (std::abs(e.a) > 100000 || std::abs(e.b) > 100000))
            std::abort();
        // A typed character is one byte of the text, never a blank or ';'.
        if (e.kind == EKind::Character && (e.a < 0 || e.a > 255 || std::isspace(e.a) || e.a == ';'))
            std::abort();
    }
    return 0;
}
