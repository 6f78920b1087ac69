#pragma once

// Where new curves take their sample count from when the creator passes none
// (-1): the animation setting "a_curve_default_size", read through a provider
// that the console installs at start-up.

#include <cstdint>

class ICurveDefaults
{
public:
    virtual ~ICurveDefaults() = default;
    // The current value of the default-size setting, as the user set it.
    virtual int32_t GetDefaultCurveSize() const = 0;
};

// Installs the provider (null: none, the built-in default 64 applies) and
// returns the one it replaces. Main thread only; the provider must outlive
// every curve creation that reads it.
const ICurveDefaults* SetCurveDefaults(const ICurveDefaults* defaults);

// The sample count for a creator's request: requested when it is not -1,
// otherwise the provider's value (64 without one). Never below 2, since a
// table needs two samples to interpolate.
uint32_t ResolveCurveSampleCount(int32_t requested);
