#pragma once
// The performance counter the frame clock reads. The default reads the
// system's monotonic counter; tests give one they step by hand, so clock
// results are exact.

#include <cstdint>

class IPerformanceCounter
{
public:
    virtual ~IPerformanceCounter() = default;
    // Counts per second; above 0.
    virtual int64_t Frequency() const;
    // Monotonic count; seconds = difference / Frequency().
    virtual int64_t Now() const;
};
