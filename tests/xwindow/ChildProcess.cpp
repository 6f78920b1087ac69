/*
 * Starts programs by fork and exec and learns of their end by polling. WaitForChild and StopChild
 * both go through ChildEnded, which reaps the child, so once that has returned true the pid is
 * spent and must not be waited for or signalled again.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& output, int keepFd)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A test ended from outside (a time limit) takes its programs with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // putenv keeps the pointer it is given, so each entry needs a copy of its own.
    for (const std::string& entry : environment)
        putenv(strdup(entry.c_str()));
    const int in = open("/dev/null", O_RDONLY);
    const int out = output.empty() ? open("/dev/null", O_WRONLY) : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in >= 0)
        dup2(in, 0);
    if (out >= 0)
    {
        dup2(out, 1);
        dup2(out, 2);
    }
    // Comes after the dup2 calls because it also closes in and out.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; the parent already holds a pid, so the failure shows as exit
    // status 127.
    _exit(127);
}

bool ChildEnded(pid_t pid, int& status)
{
    int raw = 0;
    if (pid <= 0 || waitpid(pid, &raw, WNOHANG) != pid)
        return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

bool WaitForChild(pid_t pid, int seconds, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The child is checked before the deadline, so even 0 seconds looks once.
    while (!ChildEnded(pid, status))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void StopChild(pid_t pid)
{
    if (pid <= 0)
        return;
    int status = 0;
    if (ChildEnded(pid, status))
        return;
    kill(pid, SIGTERM);
    if (!WaitForChild(pid, 5, status))
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
