// The game on its packed data against the same data loose, side by side in
// one run: the time from the program's start to its main menu, and the time
// "map sample" adds up to the level's first frame. The packed side is the
// built program folder (its archives, level list and file-list cache); the
// loose side a program folder made here from the loose data the archives
// were packed from (real files, no links) with the same program. Each
// iteration runs both sides by turns, the side that goes first alternating,
// on SDL's dummy driver (the null GPU device); the counters are the medians.
// "map sample" to its first frame is the level run's wall time less the
// menu run's of the same side and iteration: the load behind the loading
// screen, the level's first frame and the level's part of the shutdown.
// Argument 0 keeps the data in the page cache (warm, as in CI and in every
// start but the first); 1 drops each side's data files from it before every
// run (cold, a player's first start after a reboot; the program, its
// libraries and the shader cache stay cached on both sides).
//
// Goal: packed no slower than loose, for both (a game packs to be faster).
//
// Figures (processors 11-14, taskset -c 11-14, the machine's load average
// 36 from the other processors; 21 iterations, medians; ratio packed/loose):
//   warm: start to the main menu packed 793 ms, loose 776 ms (1.02);
//         "map sample" to its first frame packed 2300 ms, loose 2272 ms
//         (1.01); processor time of the map 328 ms against 308 ms.
//   cold: start to the main menu packed 811 ms, loose 861 ms (0.94);
//         "map sample" to its first frame packed 2307 ms, loose 2301 ms
//         (1.00).
// Over five runs of this program (15 to 21 iterations each) the ratios
// spread: warm start 0.96-1.02, warm map 1.01-1.03, cold start 0.94-1.00,
// cold map 0.96-1.01. So the goal holds cold and for the start, within the
// runs' spread; the warm map stays 1-3% behind: with every file in the page
// cache a loose read is a copy, while the packed side inflates what the
// level opens (5 MB, the water mesh of 1.1 MB twice, as its two readers
// each open it), some 20 ms more processor time.
//
// What closed most of the gap (the same program and data, earlier figures
// of this benchmark): each packed entry went through the reader thread and
// a decompression job, two wake-ups of most of a millisecond each on this
// machine, for about a hundred small scripts, shaders and tables at the
// start; start packed 1057 ms against loose 936 ms (1.13), map 1.05. An
// entry packed into a single 64 KiB block is now inflated by the thread that
// reads it (its first read, outside the file system's lock, straight into
// the caller's buffer when it reads the whole entry), which the reader
// thread could not have overlapped with its read; larger entries still go
// through the reader thread and its jobs.
#include "bench/program/ProgramChild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/BuildPaths.h"

namespace fs = std::filesystem;

namespace
{

fs::path LooseFolder()
{
    return fs::temp_directory_path() / ("corv-bench-loose-" + std::to_string(getpid()));
}

// The runs' home folder (their user data).
fs::path HomeFolder()
{
    return fs::temp_directory_path() / ("corv-bench-layout-" + std::to_string(getpid()));
}

// The loose side's program folder, made once per process and removed at
// exit with the runs' home folder: the loose data copied whole (links
// followed) with the program's caches, and the program beside it.
const std::string& LooseProgram()
{
    static const std::string program = [] {
        const fs::path folder = LooseFolder();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(fs::path(build_paths::kDataRoot) / "data", folder / "data", fs::copy_options::recursive);
        fs::copy(fs::path(build_paths::kDataRoot) / "local", folder / "local", fs::copy_options::recursive);
        fs::copy_file(build_paths::kCorvProgram, folder / "corv");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(LooseFolder(), ignored);
            fs::remove_all(HomeFolder(), ignored);
        });
        return (folder / "corv").string();
    }();
    return program;
}

struct SRun
{
    // Wall and processor time (user and system, all threads) in seconds;
    // negative wall when the program failed.
    double wall = -1.0;
    double cpu = 0.0;
};

struct SSide
{
    SSide(const char* sideName, std::string sideProgram) : name(sideName), program(std::move(sideProgram)) {}

    const char* name;
    std::string program;
    std::vector<double> menu;
    std::vector<double> map;
    std::vector<double> menuCpu;
    std::vector<double> mapCpu;
};

// One run. level: "map sample" from a command file, the window closed at
// the level's first frame; else closed at the first main-menu frame.
SRun Run(const std::string& program, bool level)
{
    const std::string home = HomeFolder().string();
    const std::string commands = home + "/level.cfg";
    fs::create_directories(home);
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const std::string lock = "corv-bench-layout-" + std::to_string(getpid());
    const std::string autoexec = "-autoexec:" + commands;
    SProgramChild child;
    // The first main-menu frame counts; the level's load does not, until it
    // stands (d_auto_start_level passes its key): frame 2 is its first.
    child.autoQuitFrames = level ? 2 : 1;
    child.lock = lock.c_str();
    child.home = home.c_str();
    child.program = program.c_str();
    child.argument = level ? autoexec.c_str() : nullptr;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartProgramChild(child);
    int status = 0;
    rusage usage{};
    SRun run;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// Drops the data the side reads (its archives and its data folder; not the
// program, its libraries or its shader cache, which both sides share in
// kind) from the page cache, as after a reboot: the first start of a player.
void EvictData(const fs::path& folder)
{
    auto evict = [](const fs::path& file) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    };
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".bin")
            evict(entry.path());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
             folder / "data", fs::directory_options::follow_directory_symlink, ignored))
        if (entry.is_regular_file(ignored))
            evict(entry.path());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2] * 1000.0;
}

// Argument 0: the data in the page cache (warm); 1: evicted before every
// run (cold).
void PackedAgainstLoose(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    SSide sides[2] = {{"packed", build_paths::kCorvProgram}, {"loose", LooseProgram()}};
    // A first run of each outside the figures: the files in the page cache,
    // the program's own caches written.
    for (SSide& side : sides)
        if (Run(side.program, true).wall < 0.0)
        {
            state.SkipWithError("the program failed");
            return;
        }
    size_t turn = 0;
    for (auto _ : state)
    {
        for (size_t k = 0; k < 2; ++k)
        {
            SSide& side = sides[(turn + k) % 2];
            const fs::path folder = fs::path(side.program).parent_path();
            if (cold)
                EvictData(folder);
            const SRun menu = Run(side.program, false);
            if (cold)
                EvictData(folder);
            const SRun level = Run(side.program, true);
            if (menu.wall < 0.0 || level.wall < 0.0)
            {
                state.SkipWithError("the program failed");
                return;
            }
            side.menu.push_back(menu.wall);
            side.map.push_back(level.wall - menu.wall);
            side.menuCpu.push_back(menu.cpu);
            side.mapCpu.push_back(level.cpu - menu.cpu);
        }
        ++turn;
    }
    for (const SSide& side : sides)
    {
        const std::string name = side.name;
        state.counters[name + "_menu_ms"] = Median(side.menu);
        state.counters[name + "_map_ms"] = Median(side.map);
        state.counters[name + "_menu_cpu_ms"] = Median(side.menuCpu);
        state.counters[name + "_map_cpu_ms"] = Median(side.mapCpu);
    }
    state.counters["menu_packed_over_loose"] = Median(sides[0].menu) / Median(sides[1].menu);
    state.counters["map_packed_over_loose"] = Median(sides[0].map) / Median(sides[1].map);
}

} // namespace

BENCHMARK(PackedAgainstLoose)->Arg(0)->Arg(1)->Iterations(21)->Unit(benchmark::kMillisecond);
