/*
 * Forwards both clock queries to QNSys, so count and frequency belong together.
 */
#include "app/IPerformanceCounter.h"

#include "core/QNSys.h"

int64_t IPerformanceCounter::Frequency() const
{
    return QNSys::GetTimerFrequency();
}

int64_t IPerformanceCounter::Now() const
{
    return QNSys::GetTimerCounter();
}
