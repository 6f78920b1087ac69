#pragma once
// A performance counter stepped by hand (microseconds), so clock results in
// tests are exact.

#include "app/IPerformanceCounter.h"

#include <atomic>
#include <cstdint>

class ManualCounter : public IPerformanceCounter
{
public:
    int64_t Frequency() const override { return 1000000; }
    int64_t Now() const override { return m_now.load(); }
    void Advance(double seconds) { m_now += int64_t(seconds * 1000000.0 + 0.5); }

private:
    std::atomic<int64_t> m_now{5000000};
};
