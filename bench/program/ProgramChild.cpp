#include "bench/program/ProgramChild.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/BuildPaths.h"

pid_t StartProgramChild(const SProgramChild& run)
{
    // Formatted before the fork: the child only calls what is safe there.
    const std::string frames = std::to_string(run.autoQuitFrames);
    // CORV_BENCH_PROGRAM runs another build's program (an older one, for
    // old-and-new measurements by turns) with the same settings, where the
    // run names none of its own.
    const char* program = run.program != nullptr ? run.program : getenv("CORV_BENCH_PROGRAM");
    if (program == nullptr || *program == '\0')
        program = build_paths::kCorvProgram;
    const pid_t child = fork();
    if (child != 0)
        return child;
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    setenv("SDL_VIDEODRIVER", run.videoDriver, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("CORV_NO_DIALOGS", "1", 1);
    setenv("CORV_AUTO_QUIT_FRAMES", frames.c_str(), 1);
    setenv("CORV_INSTANCE_LOCK", run.lock, 1);
    setenv("HOME", run.home, 1);
    execl(program, program, run.argument, nullptr);
    _exit(127);
}

SProgramRunCost RunProgramChild(const SProgramChild& run)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = StartProgramChild(run);
    int status = 0;
    rusage usage{};
    SProgramRunCost cost;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    return cost;
}
