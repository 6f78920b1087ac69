#pragma once
// A world for the benchmarks: an application object, a job manager with
// the given number of real workers (0: the waiting thread runs the jobs)
// and a world over the services given (the null ones by default).

#include "app/JobManager.h"
#include "app/System.h"
#include "world/World.h"

#include <cstdint>
#include <memory>

struct SBenchWorld
{
    explicit SBenchWorld(uint32_t workers = 0, const SWorldServices& services = SWorldServices())
    {
        if (workers > 0)
            jobs.StartWorkers(workers);
        world = std::make_unique<CWorld>(jobs, system, services);
    }
    ~SBenchWorld()
    {
        world.reset();
        jobs.StopThreads();
    }
    CSystem system;
    CJobManager jobs;
    std::unique_ptr<CWorld> world;
};

