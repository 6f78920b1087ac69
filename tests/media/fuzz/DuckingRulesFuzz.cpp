// Ducking-rule texts as the banks hold them: the first byte picks the form
// and a start position, the rest is the text. The parser must stay within
// the text, and any rule it gives must keep a finite level through a run of
// envelope steps.

#include "media/SoundDucking.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool groupForm = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    int start = -2;
    if (groupForm)
    {
        const size_t comma = text.find(',');
        start = comma == std::string_view::npos ? int(data[0] >> 1) : int(comma);
    }
    auto rule = ParseDuckingRule(text, start, groupForm);
    if (!rule)
        return 0;
    if (!(rule->gain >= 0.0f && rule->gain <= 1.0f))
        std::abort();
    for (int step = 0; step < 64; ++step)
    {
        rule->voScale = (step & 8) != 0 ? float(step) * 0.05f : -1.0f;
        rule->Envelope(float(step % 5) * 0.05f, (step / 3) % 2 == 0);
        if (!std::isfinite(rule->level) || !std::isfinite(rule->timer))
            std::abort();
    }
    return 0;
}
