// What a frame of the sample level costs the processor on SDL's dummy driver
// (the null GPU device, which records and draws nothing), and the largest
// resident size the program reaches in the level. The program loads the level
// from a command file and runs a number of frames in it; two runs that differ
// only in that number give the cost of the frames between them, start-up and
// the load cancelling out. Goal: under 4 ms of processor a frame (all threads)
// and under 400 MB peak in the level.
//
// Figures on the 8-core development machine under the other developers'
// builds (load average 25-30, so the processor figures vary by about a
// fifth from run to run), 1200 frames:
//   before: 3.80-3.98 ms a frame, 214.6-215.5 MB peak.
//   the shader cache's pool left in its mapped file: 213.6-214.6 MB (the
//     programs are nearly all created at start-up, so nearly all its pages
//     are read; what goes is the load's copies of the whole file).
//   batches their submitter waits for at once (the transform phases, the
//     pre-tick jobs) run one job on the submitting thread and wake workers
//     only for the rest, so an empty or short list wakes no worker: 3.18 ms
//     a frame, 213.6 MB (while a build ran beside it).
//   the null device keeping a shader's code size instead of a copy of its
//     code: 172.2 MB peak; 3.94 ms a frame while the program's own tests
//     ran three games beside it (3.2-3.9 ms over the runs after the batch
//     change: the goal is met only on the quieter runs).
// A profile of the level's frames (perf, all threads) showed most of the
// rest in thread hand-offs: semaphore posts and waits of the occluder,
// visibility, gathering, render-list, sound and render jobs, about a third
// of the samples in the kernel's wake-up and switch paths; script execution
// about 5%, the world's own tick under 5%.
// On a quiet machine (nothing else running, 3 repetitions): 1.28-1.43 ms a
// frame, 111.2-111.8 MB peak: both goals met with room.
#include "bench/program/ProgramChild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include "tests/support/BuildPaths.h"

namespace
{

// Runs the program on the dummy driver with the sample level loaded for the
// given number of frames; a negative processor time when it failed.
SProgramRunCost RunLevel(long frames)
{
    const std::string home = "/tmp/corv-bench-level-" + std::to_string(getpid());
    const std::string commands = home + "/level.cfg";
    std::system(("mkdir -p '" + home + "'").c_str());
    std::ofstream(commands) << "map sample\n";
    const std::string lock = "corv-bench-level-" + std::to_string(getpid());
    const std::string autoexec = "-autoexec:" + commands;
    SProgramChild run;
    run.autoQuitFrames = frames;
    run.lock = lock.c_str();
    run.home = home.c_str();
    run.argument = autoexec.c_str();
    return RunProgramChild(run);
}

// Processor milliseconds a level frame costs: runs of 200 and 200 + range(0)
// frames, the difference divided by range(0).
void SampleLevelFrame(benchmark::State& state)
{
    const long extra = long(state.range(0));
    double perFrame = 0.0;
    double peak = 0.0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const SProgramRunCost shortRun = RunLevel(200);
        const SProgramRunCost longRun = RunLevel(200 + extra);
        if (shortRun.cpuSeconds < 0.0 || longRun.cpuSeconds < 0.0)
        {
            state.SkipWithError("the program failed");
            break;
        }
        perFrame += (longRun.cpuSeconds - shortRun.cpuSeconds) * 1000.0 / double(extra);
        peak = std::max(peak, longRun.peakMegabytes);
        ++runs;
    }
    state.counters["cpu_ms_per_frame"] = runs > 0 ? perFrame / double(runs) : 0.0;
    state.counters["peak_rss_mb"] = peak;
}

} // namespace

BENCHMARK(SampleLevelFrame)->Arg(1200)->Iterations(2)->Unit(benchmark::kMillisecond);
