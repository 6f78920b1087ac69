// What an idle game costs: the program runs to its main menu and stays there
// for about a second (120 frames at the default r_max_fps of 120) with no
// input; the counters give the processor time it used per second of that
// run. The goal is a small fraction of one core (the frame loop sleeps out
// each frame when no renderer waits for the display).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void IdleMainMenu(benchmark::State& state)
{
    const std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy CORV_NO_DIALOGS=1 "
                                "CORV_AUTO_QUIT_FRAMES=" + std::to_string(state.range(0)) +
                                " CORV_INSTANCE_LOCK=corv-bench-" + std::to_string(getpid()) +
                                " HOME=/tmp/corv-bench-home '" CORV_PROGRAM "' >/dev/null 2>&1";
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = ChildCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the program failed");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ChildCpuSeconds() - cpuBefore;
    }
    state.counters["cpu_per_wall_second"] = wall > 0.0 ? cpu / wall : 0.0;
}

} // namespace

BENCHMARK(IdleMainMenu)->Arg(120)->Iterations(3)->Unit(benchmark::kMillisecond);
