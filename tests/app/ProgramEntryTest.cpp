/*
 * Checks the start-up helpers that join the arguments into one command line and let a single
 * process hold an instance name.
 */
#include "app/ProgramEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

TEST(ProgramEntry, CommandLineIsTheArgumentsJoinedWithBlanks)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* line;
    };
    const Case cases[] = {
        {{"corv"}, ""},
        {{"corv", "-safe"}, "-safe"},
        {{"corv", "-autoexec:my.cfg", "-benchmark"}, "-autoexec:my.cfg -benchmark"},
        {{"corv", "", "x"}, " x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinCommandLine(int(c.argv.size()), c.argv.data()), c.line);
}

TEST(ProgramEntry, SecondInstanceIsTurnedAway)
{
    // The process id keeps parallel test runs from competing for one name.
    std::string name = "Corv Test Instance " + std::to_string(::getpid());
    ASSERT_TRUE(ClaimSingleInstance(name.c_str()));
    pid_t child = ::fork();
    // The exit code is inverted, 0 meaning turned away, and _exit skips the exit handlers
    // inherited from the test runner.
    if (child == 0)
        ::_exit(ClaimSingleInstance(name.c_str()) ? 1 : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process must not run";
    EXPECT_TRUE(IsWindows7OrLater());
}
