// corv on the packed data the build ships: a normal run registers the base
// and level archives, reads through the reader thread and the file-list
// cache, and a level loads from its own archive; a loose file beside the
// archives overrides the packed one; a damaged archive or cache is refused
// in one line naming the file and why, and the game runs on without it.
#include "CorvRun.h"
#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filesystem/packages/PackedArchive.h"
#include "support/BuildPaths.h"
#include "tools/packdata/FileListCacheWriter.h"

namespace fs = std::filesystem;

namespace
{
const fs::path& BuiltFolder()
{
    static const fs::path folder = fs::path(build_paths::kCorvProgram).parent_path();
    return folder;
}

// The archives the program registers, in its order: the two base archives,
// then the level list's.
std::vector<std::string> RegisteredArchives()
{
    std::vector<std::string> names = {"pc_arch_level2.bin", "pc_arch_scripts.bin"};
    std::ifstream list(BuiltFolder() / "data/playgo_levels.txt");
    std::string line;
    std::getline(list, line);
    while (std::getline(list, line))
        if (!line.empty())
            names.push_back("pc_arch_" + line + ".bin");
    return names;
}

uint32_t ArchiveEntryCount(const fs::path& archive)
{
    std::unique_ptr<CPackedArchive> opened = CPackedArchive::Open(String(archive.c_str()), nullptr, nullptr);
    return opened ? opened->GetEntryCount() : 0;
}

// "opened N, inflated by the reader M" of an archive's report line.
std::pair<uint32_t, uint32_t> ArchiveUse(const SCorvRun& run, const std::string& name)
{
    const std::string line = run.After("report: filesystem: archive " + name + ": entries ");
    unsigned entries = 0, opened = 0, inflated = 0;
    if (std::sscanf(line.c_str(), "%u, opened %u, inflated by the reader %u", &entries, &opened, &inflated) != 3)
        return {0, 0};
    return {opened, inflated};
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// False for a build that keeps the loose layout (CORV_LOOSE_DATA): it ships
// no archives.
bool ShipsArchives()
{
    return std::string(build_paths::kDataRoot) != build_paths::kProgramFolder;
}

const std::map<std::string, std::string> kPackedLevelRun = {
    {"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.05"}, {"CORV_AUTO_QUIT_FRAMES", "20"}};

TEST(ProgramPackedData, ANormalRunReadsThroughTheArchivesAndTheFileListCache)
{
    if (!ShipsArchives())
        GTEST_SKIP() << "this build keeps the loose layout";
    const std::vector<std::string> archives = RegisteredArchives();
    ASSERT_EQ(archives.size(), 4u) << "the base archives and the two levels'";
    const SCorvRun menu = RunCorv({{"CORV_REPORT", "1"}});
    const SCorvRun level = RunCorvCommands(kPackedLevelRun, "map sample\n");
    for (const SCorvRun* run : {&menu, &level})
    {
        ASSERT_EQ(run->status, 0) << run->output;
        EXPECT_TRUE(run->Has("report: filesystem: archives 4\n")) << run->output;
        for (const std::string& name : archives)
            EXPECT_TRUE(run->Has("report: filesystem: archive " + name + ": entries " +
                                 std::to_string(ArchiveEntryCount(BuiltFolder() / name)) + ","))
                << name << "\n"
                << run->output;
        EXPECT_TRUE(run->Has("report: filesystem: archive reader: requests served ")) << run->output;
        EXPECT_TRUE(run->Has("report: filesystem: file-list cache: used, ")) << run->output;
        EXPECT_GT(run->NumberAfter("report: filesystem: file-list cache: used, "), 0u) << "paths" << run->output;
    }
    // The start-up reads the base archives; the level's archive is read by
    // the level's load alone, its entries of several blocks (the meshes,
    // the foliage) inflated on the reader thread's jobs meanwhile.
    EXPECT_GT(ArchiveUse(menu, "pc_arch_scripts.bin").first, 0u) << menu.output;
    EXPECT_GT(ArchiveUse(menu, "pc_arch_level2.bin").first, 0u) << menu.output;
    EXPECT_EQ(ArchiveUse(menu, "pc_arch_sample.bin").first, 0u) << menu.output;
    const auto [opened, inflated] = ArchiveUse(level, "pc_arch_sample.bin");
    EXPECT_GT(opened, 20u) << level.output;
    EXPECT_GT(inflated, 0u) << level.output;
    EXPECT_GE(level.NumberAfter("report: filesystem: archive reader: requests served "), inflated) << level.output;
    EXPECT_TRUE(level.Has("report: world: levels loaded by the scripts 1, failed 0")) << level.output;
    EXPECT_EQ(ArchiveUse(level, "pc_arch_level2benchmark.bin").first, 0u) << level.output;
    // None of the level's files lies loose beside the archives (the caches
    // the program writes for itself aside).
    std::error_code ignored;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(BuiltFolder() / "data/levels/sample", ignored))
        EXPECT_EQ(entry.path().extension(), ".mopp") << entry.path();
}

TEST(ProgramPackedData, ALooseFileBesideTheArchivesOverridesThePackedOne)
{
    if (!ShipsArchives())
        GTEST_SKIP() << "this build keeps the loose layout";
    // The shipped settings file is packed; a loose one in its place runs
    // instead, and its one unknown command says so.
    const fs::path folder = MakeProgramFolder("packed-override", {"data/default.cfg"});
    std::ofstream(folder / "data/default.cfg") << "loose_settings_marker\n";
    const SCorvRun loose = RunCorv({{"CORV_REPORT", "1"}}, "", (folder / "corv").string());
    const SCorvRun packed = RunCorv({{"CORV_REPORT", "1"}});
    fs::remove_all(folder);
    ASSERT_EQ(loose.status, 0) << loose.output;
    EXPECT_TRUE(loose.Has("Command file \"data/default.cfg\" line 1: \"loose_settings_marker\" failed")) << loose.output;
    EXPECT_FALSE(packed.Has("loose_settings_marker")) << packed.output;
}

enum class EArchiveDamage
{
    Truncated,
    Garbage,
    CountTooHigh,
    CountTooLow,
};

struct SArchiveDamage
{
    const char* name;
    EArchiveDamage damage;
};

void DamageArchive(const fs::path& path, EArchiveDamage damage)
{
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    switch (damage)
    {
    case EArchiveDamage::Truncated: bytes.resize(bytes.size() / 2); break;
    case EArchiveDamage::Garbage:
    {
        std::mt19937 random(uint32_t(bytes.size()));
        for (char& byte : bytes)
            byte = char(random());
        break;
    }
    case EArchiveDamage::CountTooHigh: count += 1; break;
    case EArchiveDamage::CountTooLow: count -= 1; break;
    }
    if (damage == EArchiveDamage::CountTooHigh || damage == EArchiveDamage::CountTooLow)
        std::memcpy(bytes.data(), &count, 4);
    fs::remove(path);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class DamagedArchiveRun : public testing::TestWithParam<SArchiveDamage>
{
};

// The level's archive damaged: it is refused once, the program registers the
// rest and runs on; the level's files are then nowhere and its load fails.
TEST_P(DamagedArchiveRun, IsRefusedOnceAndTheGameRunsOnWithoutIt)
{
    if (!ShipsArchives())
        GTEST_SKIP() << "this build keeps the loose layout";
    const SArchiveDamage& row = GetParam();
    const fs::path folder = MakeProgramFolder(std::string("packed-damaged-") + row.name, {"pc_arch_sample.bin"});
    DamageArchive(folder / "pc_arch_sample.bin", row.damage);
    // The level's description is gone with its archive: its load is a
    // script error.
    const CScriptErrorsExpected scriptErrors;
    const SCorvRun run = RunCorvCommands(kPackedLevelRun, "map sample\n", (folder / "corv").string(), true);
    fs::remove_all(folder);
    EXPECT_EQ(run.status, 0) << run.errors << run.output;
    const std::vector<std::string> lines = MessageLines(run.errors);
    ASSERT_FALSE(lines.empty()) << run.errors;
    EXPECT_EQ(lines[0].rfind("Archive \"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("pc_arch_sample.bin\" is not used: "), std::string::npos) << lines[0];
    size_t refusals = 0;
    for (const std::string& line : lines)
        refusals += line.find("pc_arch_sample.bin") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1u) << run.errors;
    EXPECT_TRUE(Has(run.errors, "report: filesystem: archives 3\n")) << run.errors;
    EXPECT_TRUE(Has(run.errors, "report: world: levels loaded by the scripts 0, failed 1")) << run.errors;
    EXPECT_TRUE(Has(run.errors, "report: filesystem: file-list cache: used, ")) << "the cache holds no level file";
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedArchiveRun,
                         testing::Values(SArchiveDamage{"Truncated", EArchiveDamage::Truncated},
                                         SArchiveDamage{"Garbage", EArchiveDamage::Garbage},
                                         SArchiveDamage{"CountTooHigh", EArchiveDamage::CountTooHigh},
                                         SArchiveDamage{"CountTooLow", EArchiveDamage::CountTooLow}),
                         [](const testing::TestParamInfo<SArchiveDamage>& info) { return info.param.name; });

// A damaged or stale file-list cache: one line naming it and why, and the
// searches list the archives instead; the menu comes up as before.
TEST(ProgramPackedData, ADamagedOrStaleFileListCacheIsRefusedOnce)
{
    if (!ShipsArchives())
        GTEST_SKIP() << "this build keeps the loose layout";
    struct SCase
    {
        const char* name;
        std::string header;
        // Empty: the built data file is kept.
        std::string data;
        const char* why;
    };
    std::string header;
    {
        std::ifstream in(BuiltFolder() / "data/files_list_header.cache", std::ios::binary);
        header.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A cache made before the textures the archives hold were added.
    const packdata::SFileListCache stale = packdata::BuildFileListCache({{"data\\textures\\gone.dds", 0}}, {});
    const SCase cases[] = {
        {"truncated header", header.substr(0, header.size() / 2), std::string(), "it ends inside"},
        {"stale", stale.header, stale.data, "it is stale: query 4"},
    };
    for (const SCase& c : cases)
    {
        const fs::path folder = MakeProgramFolder("packed-cache", {"data/files_list_header.cache"});
        std::ofstream(folder / "data/files_list_header.cache", std::ios::binary | std::ios::trunc) << c.header;
        if (!c.data.empty())
        {
            fs::remove(folder / "data/files_list_data.cache");
            std::ofstream(folder / "data/files_list_data.cache", std::ios::binary) << c.data;
        }
        const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}}, "", (folder / "corv").string(), true);
        fs::remove_all(folder);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.errors;
        const std::vector<std::string> lines = MessageLines(run.errors);
        ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << run.errors;
        EXPECT_EQ(lines[0].rfind("File-list cache \"data/files_list_header.cache\" is not used: ", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_TRUE(Has(run.errors, "report: filesystem: file-list cache: not used")) << run.errors;
        EXPECT_TRUE(Has(run.errors, "report: filesystem: archives 4\n")) << run.errors;
    }
}

} // namespace
