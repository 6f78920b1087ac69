// The launcher's own work for one start, under 2 ms: the driver-profile step
// of this platform, the choice of the build, the game's argument array and
// the spawn of a game (a stub that ends at once) in a folder of its own.
// The started games are reaped by the system (SIGCHLD ignored), as a
// launcher that ended would leave them.

#include "launcher/GameProcess.h"
#include "launcher/Launcher.h"
#include "launcher/UnavailableDriverSettings.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>
#include "tests/support/BuildPaths.h"

namespace
{

namespace fs = std::filesystem;

void LauncherStart(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("corv-launcher-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::remove(folder / "corv");
    fs::create_symlink(build_paths::kStubGameProgram, folder / "corv");
    std::signal(SIGCHLD, SIG_IGN);

    CUnavailableDriverSettings driver;
    SLauncherSystem system;
    system.programFolder = folder.string();
    int64_t failures = 0;
    SLauncherServices services;
    services.driver = &driver;
    services.start = StartGameProcess;
    services.report = [&failures](const std::string&, const std::string&) { ++failures; };
    const std::vector<std::string> arguments = {"-autoexec:/home/player/start.cfg", "+map", "sample", "-force32"};

    for (auto _ : state)
        benchmark::DoNotOptimize(RunLauncher(arguments, system, services));

    std::signal(SIGCHLD, SIG_DFL);
    state.counters["failures"] = double(failures);
    if (failures > 0)
        state.SkipWithError("the stub game did not start");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(LauncherStart)->Unit(benchmark::kMicrosecond);

} // namespace
