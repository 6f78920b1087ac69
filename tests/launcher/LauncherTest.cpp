// The launcher's choice of the build, its program table and the game's
// command as the starter and the failure message see it.
#include "RecordingDriverSettings.h"

#include "launcher/GameBuild.h"
#include "launcher/Launcher.h"
#include "launcher/SystemQuery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include "support/BuildPaths.h"

// The rows fix an order of precedence: too old a system decides first, then -forcedx9, then
// -force32, and only then the machine's width. For "-forcedx9 -force32" on a new 64-bit system
// both words are found and DirectX9 is expected, so their order in the command has no effect.
TEST(Launcher, ChooseTargetFollowsTheSystemAndTheOptions)
{
    struct SRow
    {
        bool newEnough;
        bool is64Bit;
        const char* command;
        EGameBuild expected;
    };
    const SRow rows[] = {
        // An old system gets the old renderer's build whatever the options.
        {false, true, "", EGameBuild::DirectX9},
        {false, true, "-force32", EGameBuild::DirectX9},
        {false, false, "", EGameBuild::DirectX9},
        {true, true, "", EGameBuild::X64},
        {true, true, "-force32", EGameBuild::Win32},
        {true, false, "", EGameBuild::Win32},
        {true, true, "-forcedx9", EGameBuild::DirectX9},
        {true, false, "-forcedx9", EGameBuild::DirectX9},
        {true, true, "-force32 -forcedx9", EGameBuild::DirectX9},
        {true, true, "-forcedx9 -force32", EGameBuild::DirectX9},
        // A plain substring search, case-sensitive.
        {true, true, "+map x-force32y", EGameBuild::Win32},
        {true, true, "-force320", EGameBuild::Win32},
        {true, true, "a-forcedx9b", EGameBuild::DirectX9},
        {true, true, "-FORCE32", EGameBuild::X64},
        {true, true, "-ForceDX9", EGameBuild::X64},
        {true, true, "-force 32", EGameBuild::X64},
    };
    // EXPECT_EQ goes on after a failing row, so the message has to name the row itself. The two
    // flags print as digits: the first row shows as 01 "".
    for (const SRow& row : rows)
        EXPECT_EQ(ChooseTarget(row.newEnough, row.is64Bit, row.command), row.expected)
            << row.newEnough << row.is64Bit << " \"" << row.command << "\"";
}

// The three builds share one program name here, so the choice of build does not change the path
// that is started.
TEST(Launcher, EveryBuildIsTheGameBesideTheLauncher)
{
    for (EGameBuild build : {EGameBuild::X64, EGameBuild::Win32, EGameBuild::DirectX9})
    {
        EXPECT_STREQ(GameProgramName(build), "corv");
        // The join adds a slash only where the folder lacks one at its end, so "/opt/corvane" and
        // "/opt/corvane/" give the same path, and "/" does not turn into "//corv".
        EXPECT_EQ(GameProgramPath("/opt/corvane", build), "/opt/corvane/corv");
        EXPECT_EQ(GameProgramPath("/opt/corvane/", build), "/opt/corvane/corv");
        EXPECT_EQ(GameProgramPath("/", build), "/corv");
        // An empty folder must not gain a slash: "/corv" would name a program in the root folder
        // instead of the current one.
        EXPECT_EQ(GameProgramPath("", build), "corv") << "relative to the current folder";
    }
}

TEST(Launcher, SystemAnswersFromNames)
{
    // Looking for "64" in the name would not be enough, since s390x and alpha do not contain it.
    for (const char* machine : {"x86_64", "aarch64", "ppc64le", "riscv64", "s390x", "loongarch64", "alpha"})
        EXPECT_TRUE(MachineIs64Bit(machine)) << machine;
    // s390 differs from the 64-bit s390x by one letter, and an unknown, empty name counts as not
    // 64-bit.
    for (const char* machine : {"i686", "i386", "armv7l", "mips", "ppc", "s390", ""})
        EXPECT_FALSE(MachineIs64Bit(machine)) << machine;

    // The results are folders that GameProgramPath takes as they are: "/launcher" gives "/", which
    // leads to "/corv", and a bare "launcher" gives "", which leads to "corv".
    EXPECT_EQ(FolderOf("/a/b/launcher"), "/a/b");
    EXPECT_EQ(FolderOf("/launcher"), "/");
    EXPECT_EQ(FolderOf("launcher"), "");
    EXPECT_EQ(FolderOf("/a b/c'd/launcher"), "/a b/c'd");

    // The test program runs from the build tree's tests folder.
    EXPECT_EQ(RunningProgramFolder(), FolderOf(build_paths::kStubGameProgram));
}

namespace
{

// A launcher run whose start fails with startResult (0: succeeds); keeps
// what was started and what was reported.
struct SRunRecord
{
    // RunLauncher's own answer: true when start returned 0, false when it returned an error.
    bool started = false;
    std::vector<std::vector<std::string>> starts;
    // Title first, then text, one pair for each call of report.
    std::vector<std::pair<std::string, std::string>> reports;
    std::vector<std::string> driverCalls;
};

// Both services capture this function's locals by reference, so they are valid only until it
// returns; what the tests look at is copied into the record before that.
SRunRecord RunWithStart(const std::vector<std::string>& arguments, int startResult)
{
    SRunRecord record;
    CRecordingDriverSettings driver;
    SLauncherServices services;
    services.driver = &driver;
    services.start = [&](const std::vector<std::string>& argv) {
        // The start goes into the driver's own log, which puts driver calls and start in one
        // sequence whose order can be checked.
        driver.log.push_back("start");
        record.starts.push_back(argv);
        return startResult;
    };
    services.report = [&](const std::string& title, const std::string& text) {
        record.reports.emplace_back(title, text);
    };
    SLauncherSystem system;
    // The folder has no slash at its end, so the program tried is /games/corvane/corv. The other
    // fields of system keep their defaults.
    system.programFolder = "/games/corvane";
    record.started = RunLauncher(arguments, system, services);
    record.driverCalls = driver.log;
    return record;
}

} // namespace

// The failure says why the game did not start.
TEST(Launcher, TheFailureSaysWhyTheGameDidNotStart)
{
    // An errno value as start returns it, and the end of the message expected for it; the words in
    // parentheses are the system's text for that value.
    const std::pair<int, const char*> rows[] = {
        {ENOENT, "the game program is missing (No such file or directory)"},
        {EACCES, "the game program may not be executed (Permission denied)"},
        {ENOEXEC, "the game file is not a program this system runs (Exec format error)"},
        {ENOMEM, "the system refused (Cannot allocate memory)"},
    };
    for (const auto& [error, why] : rows)
    {
        const SRunRecord failed = RunWithStart({}, error);
        // An assertion that ends the test, because the next line reads the first report and there
        // may be none.
        ASSERT_EQ(failed.reports.size(), 1u);
        EXPECT_EQ(failed.reports[0].second, std::string("Cannot start game (path: '/games/corvane/corv'): ") + why);
    }
}

// Arguments of any bytes and length reach the game one element each, and
// the failure message names the whole command line that was tried.
TEST(Launcher, ArgumentsPassUnchangedAndTheFailureNamesTheTriedLine)
{
    const std::string longWord(20000, 'w');
    struct SRow
    {
        const char* name;
        std::vector<std::string> arguments;
        // The program and its arguments joined by single blanks with no quoting added. An argument
        // of two blanks therefore leaves three at the end, and an empty first argument leaves two
        // after the program.
        std::string triedLine;
    };
    const std::vector<SRow> rows = {
        {"no arguments: no trailing blank", {}, "/games/corvane/corv"},
        {"options are passed on", {"-force32", "-forcedx9"}, "/games/corvane/corv -force32 -forcedx9"},
        {"blanks and quotes stay inside their argument",
         {"a b", "\"quoted text\"", "it's", "  "},
         "/games/corvane/corv a b \"quoted text\" it's   "},
        {"empty arguments, newlines, UTF-8 and invalid bytes",
         {"", "caf\xC3\xA9", "line\nbreak", "\xFF\xFE\x80", ""},
         "/games/corvane/corv  caf\xC3\xA9 line\nbreak \xFF\xFE\x80 "},
        {"a very long argument is not cut", {"-autoexec:" + longWord}, "/games/corvane/corv -autoexec:" + longWord},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The program's full path comes first in the argument list, ahead of the arguments passed
        // in.
        std::vector<std::string> argv = {"/games/corvane/corv"};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());

        const SRunRecord started = RunWithStart(row.arguments, 0);
        EXPECT_TRUE(started.started);
        // front() and back() may not be called on an empty vector.
        ASSERT_FALSE(started.driverCalls.empty());
        EXPECT_EQ(started.driverCalls.front(), "NvAPI_Initialize()");
        EXPECT_EQ(started.driverCalls.back(), "start") << "the driver step comes first";
        EXPECT_EQ(started.starts, std::vector<std::vector<std::string>>{argv});
        EXPECT_TRUE(started.reports.empty());

        // The same arguments with a failing start: the list must hold exactly one attempt, so a
        // failure is not tried again.
        const SRunRecord failed = RunWithStart(row.arguments, ENOENT);
        EXPECT_FALSE(failed.started);
        EXPECT_EQ(failed.starts, std::vector<std::vector<std::string>>{argv});
        ASSERT_EQ(failed.reports.size(), 1u);
        EXPECT_EQ(failed.reports[0].first, "Corvane Launcher");
        EXPECT_EQ(failed.reports[0].second, "Cannot start game (path: '" + row.triedLine +
                                                "'): the game program is missing (No such file or directory)");
    }
}
