// How long the program takes from its start to its main menu on SDL's dummy
// driver (the null GPU device): each iteration starts the program with the
// press-any-key screen passed at once and the window closed at the first
// main-menu frame, and times it from the start to the end of the process;
// the counters give the median and the fastest of the runs. Goal: start to
// the main menu under 1 s.
//
// The wall time includes, beside the start-up, one main-menu frame and the
// shutdown (40-50 ms from the first main-menu frame to the end of the main
// loop, 95-170 ms of shutdown, from timestamps in the program). Figures on
// the 8-core development machine under the other developers' builds (runs
// pinned to 5 cores, the two programs' runs interleaved, seven of each,
// median and range):
//   load average 15-18: before 1.23 s (1.10-1.78 s); the data folder walked
//     once for the texture index instead of twice: 1.14 s (1.04-1.42 s).
//   load average 17-19, earlier: before 1.86 s (1.43-2.32 s).
//   this benchmark after the change, load average 13: median 1.28 s,
//     fastest 1.10 s.
// So start to the main menu is now about 0.9-1.0 s on a quiet run; the goal
// of 1 s is met only on the quieter runs, and the fixed pause below is half
// of it.
// Where the time to the main menu went before, from timestamps in the
// program (two runs, ms):
//   the dynamic loader and the libraries' set-up before the program's
//     first line: 280-380 (libavcodec and the hundred libraries it pulls in
//     are about 100 of it; opening it only at the first movie moved the cost
//     onto the intro's first decode on a job thread, where its mappings
//     slowed the start-up's own threads more than they saved: 2.07 s median
//     against 1.86 s, so it stays linked);
//   the program's objects and their wiring: 30-70;
//   the services' start on the main thread, up to the Init thread: 450-620,
//     of it the file index over the data folder 35-70 and the texture
//     index's second walk of the same folder 23-225 (now gone), the shader
//     cache 25-58, the particle renderer's pools 40-90, the decal shaders'
//     pools 50-90, the 2D animation renderer 26-62, the lightning buffers
//     10-55, the default resource set 24-85;
//   the Init thread (world, start file, profiles, options, menus): 60-260,
//     while the main thread draws the loading screen;
//   waiting for the streaming of what the menus show: 30-180;
//   the fixed pause before the press-any-key screen: 500 (kept: it is part
//     of the start-up's order), about a third of the whole;
//   from the press-any-key screen to the first main-menu frame: 17-30.
// The next item to cut: about 7% of the main thread's samples (perf, call
// graphs) are the zero fill of the dynamic vertex pools' two CPU copies
// (CRenderer::CreateGeometryBuffer), which the array's Resize writes one
// byte at a time, reloading its count after every byte; most of the
// particle, decal, lightning and line pools' times above.
#include "bench/program/ProgramChild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// One run to the first main-menu frame; its wall time in seconds, negative
// when the program failed.
double RunToMainMenu(const std::string& lock)
{
    const auto start = std::chrono::steady_clock::now();
    SProgramChild run;
    run.lock = lock.c_str();
    run.home = "/tmp/corv-bench-startup";
    const pid_t child = StartProgramChild(run);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void StartupToMainMenu(benchmark::State& state)
{
    const std::string lock = "corv-bench-startup-" + std::to_string(getpid());
    // A first run outside the figures: the program's files in the page cache.
    RunToMainMenu(lock);
    std::vector<double> walls;
    for (auto _ : state)
    {
        const double wall = RunToMainMenu(lock);
        if (wall < 0.0)
        {
            state.SkipWithError("the program failed");
            break;
        }
        walls.push_back(wall);
    }
    if (walls.empty())
        return;
    std::sort(walls.begin(), walls.end());
    state.counters["median_wall_ms"] = walls[walls.size() / 2] * 1000.0;
    state.counters["fastest_wall_ms"] = walls.front() * 1000.0;
}

} // namespace

BENCHMARK(StartupToMainMenu)->Iterations(7)->Unit(benchmark::kMillisecond);
