// The game ends in order when the system asks it to (SIGTERM, as a shutdown,
// `kill` or `timeout` sends it), also with a level running, where closing
// the window would ask the exit question first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CorvRun.h"

TEST(TerminationRun, ASignalEndsARunningLevelWithoutAQuestion)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-term-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    const std::filesystem::path shots = home / "Documents" / "Corvane" / "screenshots";
    // The run goes to the background; once its screenshot shows the level
    // stands, it gets SIGTERM and at most a minute to end.
    const std::string waitAndSignal =
        " & pid=$!; for i in $(seq 600); do [ -n \"$(ls '" + shots.string() +
        "' 2>/dev/null)\" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.2; done;"
        " kill -TERM $pid; for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done;"
        " kill -KILL $pid 2>/dev/null && echo 'still running after the signal'; wait $pid; echo \"exit status $?\"";
    std::filesystem::create_directories(home);
    const std::filesystem::path commands = home / "level.cfg";
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"HOME", home.string()},
                                  {"XDG_CONFIG_HOME", (home / ".config").string()},
                                  {"CORV_AUTO_QUIT_FRAMES", "0"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_SCREENSHOT_FRAMES", "5"}},
                                 "-autoexec:" + commands.string() + waitAndSignal);
    std::filesystem::remove_all(home);
    ASSERT_FALSE(run.Has("still running after the signal")) << run.output;
    EXPECT_TRUE(run.Has("exit status 0")) << run.output;
}
