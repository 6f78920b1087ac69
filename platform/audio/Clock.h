#pragma once

// The time source of outputs that play to no device: the steady clock in the
// program; tests give a clock they move by hand.

namespace audio
{

class IClock
{
public:
    virtual ~IClock() = default;
    // Seconds from an origin of the clock's choosing; never decreases.
    virtual double Now() = 0;
};

class SteadyClock final : public IClock
{
public:
    double Now() override;
};

// A clock moved by hand: tests, and tools that mix faster than real time.
class ManualClock final : public IClock
{
public:
    double Now() override { return m_now; }
    void Advance(double seconds) { m_now += seconds; }

private:
    double m_now = 0.0;
};

} // namespace audio
