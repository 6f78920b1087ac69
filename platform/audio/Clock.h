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

} // namespace audio
