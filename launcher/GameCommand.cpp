/*
 * Builds the argument vector that is started and the texts derived from it: a joined command line
 * and a failure message with a reason chosen by errno.
 */
#include "launcher/GameCommand.h"

#include <cerrno>
#include <cstring>

std::vector<std::string> GameArguments(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv;
    // The extra element is the program's own name at index 0.
    argv.reserve(arguments.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::string JoinedWithBlanks(const std::vector<std::string>& words)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        text += words[i];
    }
    return text;
}

std::string FailureMessage(const std::string& triedCommandLine, int error)
{
    std::string why;
    switch (error)
    {
    case ENOENT: why = "the game program is missing"; break;
    case EACCES: why = "the game program may not be executed"; break;
    case ENOEXEC: why = "the game file is not a program this system runs"; break;
    default: why = "the system refused"; break;
    }
    // The system's wording follows in brackets in each case, so an errno value without its own
    // case still tells its cause.
    return "Cannot start game (path: '" + triedCommandLine + "'): " + why + " (" + std::strerror(error) + ")";
}
