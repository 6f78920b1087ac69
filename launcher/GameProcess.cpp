#include "launcher/GameProcess.h"

#include <cerrno>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

int StartGameProcess(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return EINVAL;
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& word : argv)
        pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    // The C library's spawn reports a program that cannot be executed as its
    // result, so no pipe is needed to learn of the failure.
    pid_t child = 0;
    return posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ);
}
