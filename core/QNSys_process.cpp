/*
 * Starts another program from a single Windows-style command line. RunProcess splits the line into
 * arguments, resolves the program's path and the working folder, and spawns the child with this
 * process's environment. It then either waits for the exit status or leaves the waiting to a
 * detached thread, so the result means "ended with 0" in the first case and only "was started" in
 * the second.
 */
#include "core/QNSys.h"
#include "core/QNSysPath.h"

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

// Splits a command line as Windows programs do: blanks separate arguments,
// double quotes group; backslashes are literal except before a quote, where
// each pair gives one backslash and an odd one makes the quote literal.
std::vector<std::string> SplitCommandLine(const char* line)
{
    std::vector<std::string> arguments;
    const char* p = line;
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string argument;
        bool quoted = false;
        // Blanks end an argument only outside quotes; a quote that is never closed runs to the end
        // of the line.
        while (*p && (quoted || (*p != ' ' && *p != '\t')))
        {
            if (*p == '\\')
            {
                size_t backslashes = 0;
                while (*p == '\\')
                {
                    ++backslashes;
                    ++p;
                }
                if (*p == '"')
                {
                    // Three backslashes and a quote give one backslash and a literal quote. After
                    // an even number the quote stays unread, and the next turn takes it as a
                    // grouping quote.
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2)
                    {
                        argument += '"';
                        ++p;
                    }
                }
                else
                {
                    argument.append(backslashes, '\\');
                }
            }
            else if (*p == '"')
            {
                quoted = !quoted;
                ++p;
            }
            else
            {
                argument += *p++;
            }
        }
        // Pushed even when empty, so "" on the line passes an empty argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// True only for a normal exit with status 0; a child killed by a signal counts as failed. A wait
// interrupted by a signal is started again.
bool WaitForExit(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace QNSys
{

bool RunProcess(const char* commandLine, bool wait, const char* folder)
{
    if (!commandLine)
        return false;
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty() || arguments[0].empty())
        return false;
    // Without a slash or backslash the program is a bare name, which posix_spawnp looks up in
    // PATH; it must not be resolved as a file here.
    const bool isPath = arguments[0].find_first_of("/\\") != std::string::npos;
    if (isPath)
        arguments[0] = detail::LinuxPath(arguments[0].c_str());

    // These pointers lead into the strings of arguments, so that vector must not change from here
    // until the spawn is done. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    std::string workingFolder;
    if (folder && *folder)
    {
        workingFolder = detail::LinuxPath(folder);
        // Changes the folder in the child only; the current folder of this process stays as it is.
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    pid_t child = 0;
    const int spawned = isPath ? posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ)
                               : posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    if (wait)
        return WaitForExit(child);
    // Nobody waits for this child; collect its end so it leaves no zombie.
    std::thread([child] { WaitForExit(child); }).detach();
    return true;
}

}  // namespace QNSys
