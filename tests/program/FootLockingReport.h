#pragma once
// The report's foot-locking line of the level's first creature.
#include "CorvRun.h"

#include <cstdio>

struct SFootLockingReport
{
    unsigned locks = 0;
    unsigned heldFrames = 0;
    float largestDrift = 1.0f;
};

// False when the run's report has no such line with locking on.
inline bool ReadFootLocking(const SCorvRun& run, SFootLockingReport& report)
{
    return std::sscanf(run.After("report: animation: creature 0: foot locking on, locks ").c_str(),
                       "%u, held foot frames %u, largest drift %f m", &report.locks, &report.heldFrames,
                       &report.largestDrift) == 3;
}
