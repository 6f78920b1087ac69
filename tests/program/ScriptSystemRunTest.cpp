// The scripts' system and file natives in the running program: "-benchmark"
// flies the sample level, writes its report into the program folder and
// ends by itself; "sqrun files_probe" round-trips a value file and is
// refused a path outside the program folder.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include "support/BuildPaths.h"

namespace
{
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
}

TEST(ProgramScriptSystemRun, TheBenchmarkFliesWritesItsReportAndEndsByItself)
{
    const std::filesystem::path report = std::filesystem::path(build_paths::kProgramFolder) / "benchmark_results.txt";
    std::filesystem::remove(report);
    // No auto-quit: the benchmark script ends the program. Fixed frames of
    // 0.1 s make the six-second flight 60 frames at 10 frames per second.
    const SCorvRun run = RunCorv(
        {{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.1"}, {"CORV_AUTO_QUIT_FRAMES", ""}},
        "-benchmark");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("benchmark: flight of 6 s started")) << run.output;
    EXPECT_EQ(ReadFile(report), "Corvane benchmark results:\r\nAverage FPS = 10.00\r\nMin FPS = 10.00\r\n"
                                "Max FPS = 10.00\r\n");
    // The start file reported its progress three times, the last at the end.
    EXPECT_TRUE(run.Has("report: script: system natives: start-up progress reports 3 (last 1.00)")) << run.output;
    std::filesystem::remove(report);
}

TEST(ProgramScriptSystemRun, TheFilesProbeRoundTripsAValueFile)
{
    const std::filesystem::path out = std::filesystem::path(build_paths::kProgramFolder) / "files_probe_out";
    std::filesystem::remove_all(out);
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-files-probe-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "sqrun files_probe\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}}, "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("files_probe: saved true")) << run.output;
    EXPECT_TRUE(run.Has("files_probe: loaded Name=probe Count=3 List=1,2,3 Flag=true Ratio=0.5")) << run.output;
    EXPECT_TRUE(run.Has("files_probe: text \"a note\"")) << run.output;
    EXPECT_TRUE(run.Has("files_probe: listed 1 [probe.sav] outside \"\"")) << run.output;
    EXPECT_TRUE(run.Has("files_probe: parent path saved false, writer invalid true, exists false")) << run.output;
    EXPECT_TRUE(run.Has("files_probe: missing file null")) << run.output;
    EXPECT_TRUE(run.Has("report: script: file natives: value files written 1, failed 0, read 1; writes outside the folder 2"))
        << run.output;
    EXPECT_TRUE(std::filesystem::exists(out / "probe.sav"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(build_paths::kProgramFolder).parent_path() /
                                         "files_probe_escape.sav"));
    std::filesystem::remove_all(out);
}
