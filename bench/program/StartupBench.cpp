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
// particle, decal, lightning and line pools' times above (since made one
// fill, and now no fill at all: see below).
//
// Later session (load average 19-24 throughout, runs pinned to cores 3-7,
// before = the main line's program, after = the dynamic pools' CPU copies
// reserved without being written; interleaved):
//   nine of each: before median 1.80 s (1.54-2.13), after 1.78 s
//     (1.57-2.29); five of each with /usr/bin/time: CPU 1.18 s against
//     1.17 s, peak RSS 135 MB against 122 MB. At this load the wall time
//     does not show the change; the main thread's zero fill (7% of its
//     samples before) is gone from the profile (0.5% after).
// Where the wall time went, from timestamps in the program (three runs at
// load 22-24, ms): before the program's first line 280-580 (the dynamic
//   loader alone 90-130 million cycles, 45-60 ms by LD_DEBUG=statistics:
//   128 libraries, 162 000 relative relocations of which 39 000 are the
//   program's own; the rest is page faults and the libraries' set-up);
//   wiring 30-100; the file index 40-110; the shader cache 50-80; the
//   particle renderer 60-200 (its shaders); the 2D animation renderer
//   25-75; the default resource set 235-520, nearly all of it the
//   default set's shader requests (CPU-bound, preempted at this load: every
//   switch away in it is a preemption, none a wait); the Init thread 70-290
//   beside the loading screen, the streaming wait 70-320; the fixed half
//   second; press-any-key to the menu 10-20; one menu frame 45-210; the
//   shutdown 125-180.
// The next items were then: the render job's first map of each dynamic
// ring buffer, where the null device made the whole buffer's bytes with a
// zero fill (CNullBytes::Bytes, about 14% of all samples of a start, on the
// job threads the loading screen waits for); then the default resource
// set's shader requests.
//
// Third session: the null device's bytes made from zeros are now zeroed
// pages that take no memory until written (NullZeroPages.h), and the 2D
// animation renderer's draw-item buffer (2.5 MB) is storage whose items are
// made when handed out instead of all at start-up. Everything pinned to
// one core (taskset -c 7, all the program's threads on it), load average
// 7-10, before = the main line's program, interleaved:
//   /usr/bin/time, seven of each: processor time (user + system) median
//     0.49 s (0.45-0.54) before, 0.46 s (0.42-0.48) after; wall median
//     1.02 s both (0.98-1.11 against 0.98-1.06); peak RSS 127 MB against
//     108 MB.
//   this benchmark, two runs of each: median 1.12 and 1.13 s before, 0.98
//     and 1.08 s after; fastest 1.04 and 1.00 s before, 0.94 and 1.02 s
//     after.
//   perf samples per thread (cpu-clock at 4 kHz, two runs of each): the
//     job thread 448-452 samples (112 ms) before, 114-138 (29-35 ms) after;
//     the main thread 1204-1602 before, 1118-1395 after (noisy at this
//     load); the texture streaming thread 262-321 against 208-291.
//   At load average 17-21 earlier the same day, five runs of the main line
//     alone: processor time 0.67-0.84 s, wall median 1.25 s; the null
//     device's change alone: 0.47-0.58 s, wall median 1.12 s.
// Subtracting the first main-menu frame and the shutdown (about 170 ms, see
// above) from the benchmark's figures, start to the main menu is about
// 0.8-0.9 s on one core at this load: under the goal of 1 s, with the fixed
// half second more than half of it.
// What remains, by the profile after the change (one start, cpu-clock):
//   the dynamic loader's relocations and mappings, about 15% of all
//     samples (see above);
//   the default resource set's 959 shader requests (1910 programs are
//     made by the first main-menu frame): not parsing, digests or searches
//     (the cache's lookups are map finds on interned paths) but the first
//     touch of each program's entry in the shader cache's file view (46 MB,
//     mapped, not read: its reflection-size word,
//     CShaderCache::ReflectionFits), a page fault for most entries, about
//     5% of all samples; reading the entries some other way than through
//     the mapping is the next item there;
//   the texture streaming thread copying each texture's initial bytes into
//     the null device (CNullBackend::CreateTexture2D, about 6% with its
//     page faults): the device keeps them for the tests that read them;
//   the data folder's walk for the file index, one fstatat per entry
//     (CFileSystem::FindFilesEx, about 6%).
// Since these figures the decal vertex pool no longer writes a header into
// each of its 101 slots at start-up (a page fault each, about 2% of the
// samples above): a slot's header is written when it is handed out. With
// it, load average 15, five of each interleaved: processor time median
// 0.56 s (0.50-0.75) before, 0.51 s (0.42-0.61) after; wall median 1.10 s
// against 1.06 s; this benchmark after: median 1.03 s, fastest 1.00 s.
// Last, a discarded buffer's made bytes are zeroed in place again (as
// before the change) rather than given back to the system, so a steady
// frame keeps its pages; load average 14, five of each interleaved:
// processor time median 0.47 s (0.44-0.48) before, 0.38 s (0.36-0.44)
// after; wall median 1.02 s against 0.94 s; peak RSS 127 MB against 108 MB.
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
