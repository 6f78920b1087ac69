/*
 * Reads the steady clock as seconds, with fractions kept.
 */
#include "platform/audio/Clock.h"

#include <chrono>

namespace audio
{

double SteadyClock::Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace audio
