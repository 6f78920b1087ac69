#include "bench/program/ProgramChild.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include "tests/support/BuildPaths.h"

pid_t StartProgramChild(const SProgramChild& run)
{
    // Formatted before the fork: the child only calls what is safe there.
    const std::string frames = std::to_string(run.autoQuitFrames);
    const char* program = run.program != nullptr ? run.program : build_paths::kCorvProgram;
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
