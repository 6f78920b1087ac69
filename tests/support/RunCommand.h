#pragma once
// Runs a command line through the shell, as a person runs a program, and
// keeps what it printed (standard output and standard error together) and
// its exit status (-1 when it did not exit normally or could not start).

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct SCommandRun
{
    int status = -1;
    std::string output;
};

inline SCommandRun RunCommand(const std::string& command)
{
    SCommandRun run;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}
