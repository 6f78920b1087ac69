// corv on a damaged file: each row damages one file of the sample level or
// of the data around it (cut to half its size, overwritten with garbage of
// the same size, or emptied), loads the level and checks that the program
// ends normally, that the reader that refused the file said so in exactly
// one line on standard error naming the file and why, that the damage cost
// no unbounded work, and that the report shows what is missing.
//
// Each run has a program folder of its own (ProgramFolderCopy.h) whose
// damaged file is its own copy: a loose file beside the archives, which
// overrides the packed one, so the damaged file never touches the built
// data.
#include "CorvRun.h"
#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include "support/BuildPaths.h"

namespace fs = std::filesystem;

namespace
{
enum class EDamage
{
    TruncatedHalf,
    Garbage,
    Empty,
};

const char* DamageName(EDamage damage)
{
    switch (damage)
    {
    case EDamage::TruncatedHalf: return "Truncated";
    case EDamage::Garbage: return "Garbage";
    case EDamage::Empty: return "Empty";
    }
    return "";
}

struct SDamagedFile
{
    // Test name of the row.
    const char* name;
    // The damaged file, relative to the program folder ('/'); a file the
    // first run writes (a cache) is made by an undamaged run first.
    const char* file;
    // A report line's text that says what is missing while the file is
    // refused.
    const char* missing;
    // The start of a second line the refusal brings (a summary), if any.
    const char* summary = nullptr;
};

const SDamagedFile kFiles[] = {
    {"AreaMesh", "data/levels/sample/floor.qnm", "report: world: area 0 data/levels/sample/floor: failed"},
    {"AreaDescription", "data/levels/sample/floor.metabin", "report: world: area 0 data/levels/sample/floor: failed"},
    {"AreaPhysicsCache", "data/levels/sample/floor.mopp",
     "report: physics/mesh: data\\levels\\sample\\floor: 1 physics meshes (types 1), built"},
    {"WaterMesh", "data/levels/sample/water/water.qnm", "report: effects: water surface mesh none"},
    {"WaterDescription", "data/levels/sample/water/water.metabin", "report: effects: water surface mesh none"},
    {"Sectors", "data/levels/sample/sample.sec", "report: scene: sectors 0 (0 regular, 0 intersections)"},
    {"Foliage", "data/levels/sample/sample.fol", "report: scene: foliage \"data/levels/sample/sample\": elements 0"},
    {"NavigationMesh", "data/levels/sample/sample.navmesh",
     "report: navigation: level \"data/levels/sample/sample\": loaded yes, triangles 2,"},
    // Waypoints refused are made anew from the mesh.
    {"Waypoints", "data/levels/sample/sample.waypoints",
     "report: navigation: level \"data/levels/sample/sample\": loaded yes, triangles 306,"},
    {"LevelScript", "data/levels/sample/sample.nut", "report: world: levels loaded by the scripts 0, failed 1"},
    {"ShaderCache", "local/cache/cache.bin", "report: resources: shader cache entries 0,", "shader programs missing from the shader cache"},
    {"SoundBank", "data/sound/level.fsb", "projects loaded: data/sound/global.fev, data/sound/gui.fev, data/sound/movies.fev"},
    {"SoundProject", "data/sound/level.fev", "projects loaded: data/sound/global.fev, data/sound/gui.fev, data/sound/movies.fev"},
    {"Movie", "data/cs/intro.avi", "report: media: video: movie \"data/cs/intro.lst\", segments opened 0, failed 1"},
    // The language table has no report line of its own; the console's
    // lines are in the report.
    {"LanguageTable", "data/localisation_unicode/Database_EN.uni", "report: console: output: Language table"},
};

std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file (never writing through a link) with its damaged bytes.
void Damage(const fs::path& path, EDamage damage)
{
    std::vector<char> bytes = ReadAll(path);
    fs::remove(path);
    switch (damage)
    {
    case EDamage::TruncatedHalf: bytes.resize(bytes.size() / 2); break;
    case EDamage::Garbage:
    {
        std::mt19937 random(uint32_t(bytes.size()));
        for (char& byte : bytes)
            byte = char(random());
        break;
    }
    case EDamage::Empty: bytes.clear(); break;
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

const std::map<std::string, std::string> kLevelRun = {
    {"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.05"}, {"CORV_AUTO_QUIT_FRAMES", "20"}};

struct SMeasuredRun
{
    SCorvRun run;
    // Processor time of the run (user and system), which a loaded machine
    // stretches far less than the time on the clock.
    double seconds = 0.0;
};

double ChildProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

SMeasuredRun RunLevel(const fs::path& folder)
{
    const double before = ChildProcessorSeconds();
    SMeasuredRun measured;
    measured.run = RunCorvCommands(kLevelRun, "map sample\n", (folder / "corv").string(), true);
    measured.seconds = ChildProcessorSeconds() - before;
    return measured;
}

// The processor time of the undamaged level's run, measured once per built
// program and kept in the test's work folder for the other rows.
double UndamagedSeconds()
{
    const fs::path program(build_paths::kCorvProgram);
    const std::string key = std::to_string(fs::file_size(program)) + " " +
                            std::to_string(fs::last_write_time(program).time_since_epoch().count());
    const fs::path kept = fs::current_path() / "undamaged-level-run.txt";
    {
        std::ifstream in(kept);
        std::string keptKey;
        double seconds = 0.0;
        if (std::getline(in, keptKey) && keptKey == key && in >> seconds)
            return seconds;
    }
    const fs::path folder = MakeProgramFolder("damaged-undamaged");
    const SMeasuredRun undamaged = RunLevel(folder);
    fs::remove_all(folder);
    EXPECT_EQ(undamaged.run.status, 0) << undamaged.run.errors << undamaged.run.output;
    const fs::path written = kept.string() + "." + std::to_string(getpid());
    std::ofstream(written) << key << "\n" << undamaged.seconds << "\n";
    fs::rename(written, kept);
    return undamaged.seconds;
}

class DamagedFileRun : public testing::TestWithParam<std::tuple<SDamagedFile, EDamage>>
{
};

TEST_P(DamagedFileRun, IsRefusedInOneLineAndTheLevelRunsOn)
{
    const auto& [file, damage] = GetParam();
    const double undamagedSeconds = UndamagedSeconds();
    const fs::path folder = MakeProgramFolder("damaged-" + std::string(file.name) + DamageName(damage), {file.file});
    if (!fs::exists(folder / file.file))
    {
        const SMeasuredRun first = RunLevel(folder);
        ASSERT_EQ(first.run.status, 0) << first.run.errors << first.run.output;
        ASSERT_TRUE(fs::exists(folder / file.file)) << file.file << " is written by the first run";
    }

    Damage(folder / file.file, damage);
    const SMeasuredRun damaged = RunLevel(folder);
    EXPECT_EQ(damaged.run.status, 0) << damaged.run.errors << damaged.run.output;
    EXPECT_FALSE(fs::exists(folder / "crash.txt"));
    std::vector<std::string> lines = MessageLines(damaged.run.errors);
    if (file.summary != nullptr && lines.size() == 2 && lines[1].find(file.summary) != std::string::npos)
        lines.pop_back();
    ASSERT_EQ(lines.size(), 1u) << damaged.run.errors;
    EXPECT_NE(lines[0].find(file.file), std::string::npos) << "names the file as the user wrote it: " << lines[0];
    EXPECT_NE(lines[0].find(": ", lines[0].find(file.file)), std::string::npos) << "says why: " << lines[0];
    EXPECT_NE(damaged.run.errors.find(file.missing), std::string::npos) << damaged.run.errors;
    // Refusing costs no more than reading: at most twice the undamaged
    // level's work (and a second of slack for a short run).
    EXPECT_LE(damaged.seconds, 2.0 * undamagedSeconds + 1.0);
    fs::remove_all(folder);
}

std::string RowName(const testing::TestParamInfo<std::tuple<SDamagedFile, EDamage>>& info)
{
    return std::string(std::get<0>(info.param).name) + DamageName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFileRun,
                         testing::Combine(testing::ValuesIn(kFiles),
                                          testing::Values(EDamage::TruncatedHalf, EDamage::Garbage, EDamage::Empty)),
                         RowName);
} // namespace
