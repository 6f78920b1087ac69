// corv on a damaged file: each row damages one file of the sample level or
// of the data around it (cut to half its size, overwritten with garbage of
// the same size, emptied, or with bytes flipped past its start), loads the
// level and checks that the program ends normally, that the reader that
// refused the file said so in exactly one line on standard error naming the
// file and why, that the damage cost no unbounded work, and that the report
// shows what is missing. A row may name an archive: the file is then a
// packed entry of it whose packed bytes are damaged.
//
// Each run has a program folder of its own (ProgramFolderCopy.h) whose
// damaged file is its own copy: a loose file beside the archives, which
// overrides the packed one, or its archive's own copy, so the damage never
// touches the built data.
#include "CorvRun.h"
#include "ProfileFolder.h"
#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
    // From an eighth of the file on, one byte in 97 with bits flipped: the
    // size and the start (headers, tables) stay, so it reads as sound at a
    // glance.
    Flipped,
};

const char* DamageName(EDamage damage)
{
    switch (damage)
    {
    case EDamage::TruncatedHalf: return "Truncated";
    case EDamage::Garbage: return "Garbage";
    case EDamage::Empty: return "Empty";
    case EDamage::Flipped: return "Flipped";
    }
    return "";
}

using EDamages = std::vector<EDamage>;
const EDamages kCutGarbledEmptied = {EDamage::TruncatedHalf, EDamage::Garbage, EDamage::Empty};

struct SDamagedFile
{
    // Test name of the row.
    const char* name;
    // The damaged file, relative to the program folder ('/'); a file the
    // first run writes (a cache) is made by an undamaged run first.
    const char* file;
    // A report line's text that says what is missing while the file is
    // refused (null: no report line shows it).
    const char* missing;
    // The start of a second line the refusal brings (a summary), if any.
    const char* summary = nullptr;
    // Text of one more line the loss brings (what fails for want of the
    // file), if any.
    const char* consequence = nullptr;
    // The damages the row runs with: only those its reader can tell from
    // sound data (an empty script is a script that does nothing; a flipped
    // byte in most formats is a different value, not damage).
    EDamages damages = kCutGarbledEmptied;
    // The archive in the program folder that holds the file as a packed
    // entry, if any (its packed bytes are damaged: garbled or flipped).
    const char* archive = nullptr;
    // A file of the per-user folder: file is then relative to the runs'
    // home (one for the row's runs, with a profile "tester" active), and
    // the first run, which writes it, runs these commands.
    const char* userFileWriter = nullptr;
    // The damaged run's commands, when not the level's.
    const char* commands = nullptr;
    // The reader tells an emptied file from a malformed one: its line says
    // "empty" (other readers name what an empty file lacks, a header or a
    // table).
    bool saysEmpty = false;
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
    // Programs flipped on disk fail their hash: left out by name, the rest
    // used.
    {.name = "ShaderCachePrograms", .file = "local/cache/cache.bin", .missing = "report: resources: shader cache entries",
     .summary = "shader programs missing from the shader cache", .damages = {EDamage::Flipped}},
    {"SoundBank", "data/sound/level.fsb", "projects loaded: data/sound/global.fev, data/sound/gui.fev, data/sound/movies.fev"},
    {"SoundProject", "data/sound/level.fev", "projects loaded: data/sound/global.fev, data/sound/gui.fev, data/sound/movies.fev"},
    {"Movie", "data/cs/intro.avi", "report: media: video: movie \"data/cs/intro.lst\", segments opened 0, failed 1"},
    // Flipped pictures do not decode: skipped, and said once.
    {.name = "MoviePictures", .file = "data/cs/intro.avi",
     .missing = "report: media: video: movie \"data/cs/intro.lst\", segments opened 1, failed 0",
     .damages = {EDamage::Flipped}},
    // The start script: the game has no scripts, which the user is told.
    {.name = "StartScript", .file = "data/scriptsbin64/init.nut", .missing = "report: world: level: none",
     .summary = "[message box] Corvane: The game's scripts could not be started",
     .consequence = "\"map sample\" failed: The scripts have no function LoadMap",
     .damages = {EDamage::TruncatedHalf, EDamage::Garbage}},
    // A level part: the level loads without what it makes.
    {.name = "LevelPart", .file = "data/scriptsbin64/gameplay/levels/LevelEntities.nut",
     .missing = "report: entities: lights 0", .damages = {EDamage::TruncatedHalf, EDamage::Garbage}},
    // The same part as a packed entry of the compiled scripts' archive.
    {.name = "PackedLevelPart", .file = "data/scriptsbin64/gameplay/levels/LevelEntities.nut",
     .missing = "report: entities: lights 0", .damages = {EDamage::Garbage, EDamage::Flipped},
     .archive = "pc_arch_scripts.bin"},
    {"Font", "data/fonts_unicode/tobrin_22.fnt", "fonts 53 (without glyphs 1)"},
    {.name = "UiAtlas", .file = "data/textures/ui/atlas/ui.hat", .missing = "report: animatix: atlases 1 with ",
     .saysEmpty = true},
    // An emptied 2D animation is empty, not malformed XML.
    {.name = "Animatix", .file = "data/animatix/hud/loading_menu.aix", .missing = ", files not loadable 1",
     .saysEmpty = true},
    // Reported once, not at each of the level's loads of it.
    {"RagdollKitAsset", "data/physics/sample/ragdoll.hkt", "report: physics: ragdoll instances 0"},
    // Named as the user finds it, not by the program folder's system path
    // (no report line counts what they lost); one damage each shows it.
    {.name = "MaterialCache", .file = "data/matCache.matbin", .missing = nullptr,
     .damages = {EDamage::TruncatedHalf}},
    {.name = "WindowIcon", .file = "data/ui/icon.bmp", .missing = nullptr, .damages = {EDamage::Empty}},
    // A quick save the first run wrote, loaded from the main menu: named
    // with why, still listed (marked damaged for the player), and the load
    // says it was not made.
    {.name = "GameSave", .file = "Documents/Corvane/profiles/tester/save_quicksavex1xax0x1.bin",
     .missing = "report: save: game saves: listed 1, written 1, loaded 0,", .consequence = "Save \"save_quicksave\" was not loaded",
     .userFileWriter = "map sample\nsqrun command_when_saved 0.3 quicksave\n", .commands = "load save_quicksave\n",
     .saysEmpty = true},
    // The language table has no report line of its own; the console's
    // lines are in the report.
    {.name = "LanguageTable", .file = "data/localisation_unicode/Database_EN.uni",
     .missing = "report: console: output: Language table", .saysEmpty = true},
};

std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Damage(std::string& bytes, EDamage damage)
{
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
    case EDamage::Flipped:
        for (size_t i = bytes.size() / 8; i < bytes.size(); i += 97)
            bytes[i] = char(bytes[i] ^ 0x5a);
        break;
    }
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Replaces the file (never writing through a link) with its damaged bytes.
void Damage(const fs::path& path, EDamage damage)
{
    const std::vector<char> read = ReadAll(path);
    std::string bytes(read.begin(), read.end());
    fs::remove(path);
    Damage(bytes, damage);
    WriteAll(path, bytes);
}

// The packed archive layout (filesystem/packages/PackedArchive.h): u32
// count, records {u32 name length, name, u32 size, u32 packed size, u64
// offset, u64 time}, u32 data start, blobs. Where the entry's blob lies,
// matching its name without case and separator kind; false when the
// archive has no such packed entry.
bool FindPackedBlob(const std::string& archive, const std::string& name, size_t& start, size_t& length)
{
    auto u32 = [&archive](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, archive.data() + at, 4);
        return value;
    };
    auto key = [](std::string text) {
        for (char& c : text)
            c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    if (archive.size() < 8)
        return false;
    size_t at = 4;
    uint64_t offset = 0;
    uint32_t packed = 0;
    bool found = false;
    for (uint32_t i = 0, count = u32(0); i < count && at + 4 <= archive.size(); ++i)
    {
        const uint32_t nameLength = u32(at);
        if (at + 4 + nameLength + 24 > archive.size())
            return false;
        if (key(archive.substr(at + 4, nameLength)) == key(name) && u32(at + 8 + nameLength) != 0)
        {
            found = true;
            packed = u32(at + 8 + nameLength);
            std::memcpy(&offset, archive.data() + at + 12 + nameLength, 8);
        }
        at += 4 + nameLength + 24;
    }
    if (!found || at + 4 > archive.size())
        return false;
    start = size_t(u32(at) + offset);
    length = packed;
    return start + length <= archive.size();
}

// Damages the file's packed entry in the program folder's own copy of the
// archive, which must hold it; the folder then lacks the loose file, so the
// packed entry is what the program reads.
void DamagePackedEntry(const fs::path& folder, const SDamagedFile& file, EDamage damage)
{
    const fs::path archivePath = folder / file.archive;
    const std::vector<char> read = ReadAll(archivePath);
    std::string archive(read.begin(), read.end());
    size_t start = 0;
    size_t length = 0;
    ASSERT_TRUE(FindPackedBlob(archive, file.file, start, length))
        << file.archive << " holds no packed entry " << file.file;
    fs::remove(folder / file.file);
    std::string blob = archive.substr(start, length);
    Damage(blob, damage);
    archive.replace(start, length, blob);
    fs::remove(archivePath);
    WriteAll(archivePath, archive);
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

// The program folder's run of commands (the level's by default), with a
// home of the caller's when home is not empty.
SMeasuredRun RunLevel(const fs::path& folder, const fs::path& home = {}, const char* commands = nullptr)
{
    std::map<std::string, std::string> environment = kLevelRun;
    if (!home.empty())
    {
        environment["HOME"] = home.string();
        environment["XDG_CONFIG_HOME"] = (home / ".config").string();
    }
    const double before = ChildProcessorSeconds();
    SMeasuredRun measured;
    measured.run = RunCorvCommands(environment, commands != nullptr ? commands : "map sample\n",
                                   (folder / "corv").string(), true);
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

// The row's name in the test's failure messages.
void PrintTo(const SDamagedFile& file, std::ostream* out)
{
    *out << file.name;
}

class DamagedFileRun : public testing::TestWithParam<std::tuple<SDamagedFile, EDamage>>
{
};

TEST_P(DamagedFileRun, IsRefusedInOneLineAndTheLevelRunsOn)
{
    const auto& [file, damage] = GetParam();
    const double undamagedSeconds = UndamagedSeconds();
    // A damaged script or level description is one script error.
    const CScriptErrorsExpected scriptErrors;
    std::vector<fs::path> kept = {file.file};
    if (file.archive != nullptr)
        kept.push_back(file.archive);
    const std::string tag = std::string(file.name) + DamageName(damage);
    const fs::path folder = MakeProgramFolder("damaged-" + tag, file.userFileWriter != nullptr ? std::vector<fs::path>{} : kept);
    const fs::path home =
        file.userFileWriter != nullptr ? fs::temp_directory_path() / ("corv-damaged-home-" + tag + "-" + std::to_string(getpid()))
                                       : fs::path();
    if (!home.empty())
    {
        fs::remove_all(home);
        fs::create_directories(home / "Documents");
    }
    if (file.archive != nullptr)
    {
        DamagePackedEntry(folder, file, damage);
        if (HasFatalFailure())
            return;
    }
    else if (file.userFileWriter != nullptr)
    {
        WriteText(home / "Documents/Corvane/profiles.cfg", "active_profile = tester\n");
        WriteText(home / "Documents/Corvane/profiles/tester/profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
        const SMeasuredRun first = RunLevel(folder, home, file.userFileWriter);
        ASSERT_EQ(first.run.status, 0) << first.run.errors << first.run.output;
        ASSERT_TRUE(fs::exists(home / file.file)) << file.file << " is written by the first run: " << first.run.output;
        Damage(home / file.file, damage);
    }
    else
    {
        if (!fs::exists(folder / file.file))
        {
            const SMeasuredRun first = RunLevel(folder);
            ASSERT_EQ(first.run.status, 0) << first.run.errors << first.run.output;
            ASSERT_TRUE(fs::exists(folder / file.file)) << file.file << " is written by the first run";
        }
        Damage(folder / file.file, damage);
    }
    const SMeasuredRun damaged = RunLevel(folder, home, file.commands);
    EXPECT_EQ(damaged.run.status, 0) << damaged.run.errors << damaged.run.output;
    EXPECT_FALSE(fs::exists(folder / "crash.txt"));
    std::vector<std::string> lines = MessageLines(damaged.run.errors);
    // The lines the loss brings after the refusal's own, each once.
    for (const char* follows : {file.summary, file.consequence})
    {
        if (follows == nullptr)
            continue;
        const auto at = std::find_if(lines.begin() + std::min<size_t>(1, lines.size()), lines.end(),
                                     [follows](const std::string& line) { return line.find(follows) != std::string::npos; });
        if (at != lines.end())
            lines.erase(at);
    }
    ASSERT_EQ(lines.size(), 1u) << damaged.run.errors;
    EXPECT_NE(lines[0].find(file.file), std::string::npos) << "names the file as the user wrote it: " << lines[0];
    EXPECT_NE(lines[0].find(": ", lines[0].find(file.file)), std::string::npos) << "says why: " << lines[0];
    if (damage == EDamage::Empty && file.saysEmpty)
    {
        EXPECT_NE(lines[0].find("empty", lines[0].find(file.file)), std::string::npos)
            << "an emptied file is said to be empty, not malformed: " << lines[0];
    }
    if (file.archive != nullptr)
    {
        EXPECT_NE(lines[0].find(std::string("\"") + file.archive + "\""), std::string::npos)
            << "names the archive: " << lines[0];
    }
    if (file.missing != nullptr)
    {
        EXPECT_NE(damaged.run.errors.find(file.missing), std::string::npos) << damaged.run.errors;
    }
    // Refusing costs no more than reading: at most twice the undamaged
    // level's work (and a second of slack for a short run).
    EXPECT_LE(damaged.seconds, 2.0 * undamagedSeconds + 1.0);
    fs::remove_all(folder);
    if (!home.empty())
        fs::remove_all(home);
}

std::string RowName(const testing::TestParamInfo<std::tuple<SDamagedFile, EDamage>>& info)
{
    return std::string(std::get<0>(info.param).name) + DamageName(std::get<1>(info.param));
}

// Every row with each of its damages.
std::vector<std::tuple<SDamagedFile, EDamage>> Runs()
{
    std::vector<std::tuple<SDamagedFile, EDamage>> runs;
    for (const SDamagedFile& file : kFiles)
        for (EDamage damage : file.damages)
            runs.emplace_back(file, damage);
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFileRun, testing::ValuesIn(Runs()), RowName);
} // namespace
