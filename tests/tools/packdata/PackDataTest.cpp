/*
 * Tests the packing rules on their own, then the packer as a whole. The rule tests pass paths and
 * sizes straight to the placement and compression functions. The others pack a small scratch
 * source tree into a program folder and open the result through a file system set up with the
 * archives, comparing what it reads with the source. Repacking, the file list cache and loose
 * overrides are checked on the same tree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/PlayGoEmulation.h"
#include "filesystem/FileSystem.h"
#include "filesystem/packages/InlinePackageServices.h"
#include "filesystem/packages/PackedArchive.h"
#include "tools/packdata/DataPacker.h"
#include "tools/packdata/PackRules.h"

namespace fs = std::filesystem;

namespace
{
using EKind = packdata::SPlacement::EKind;

TEST(PackRulesTest, EachFileShipsWhereItsFolderSays)
{
    struct SCase
    {
        const char* path;
        EKind kind;
        const char* archive;
    };
    // The leading folder decides, not a "levels" further down: the LevelReport script goes to the
    // scripts archive. A file directly in levels belongs to no level and goes to the base archive,
    // while a README.md there is not shipped at all.
    const SCase cases[] = {
        {"levels/sample/floor.qnm", EKind::Archive, "pc_arch_sample.bin"},
        {"levels/level2benchmark/water/water.qnm", EKind::Archive, "pc_arch_level2benchmark.bin"},
        {"levels/notes.txt", EKind::Archive, "pc_arch_level2.bin"},
        {"scriptsbin64/gameplay/levels/LevelReport.nut", EKind::Archive, "pc_arch_scripts.bin"},
        {"textures/ui/atlas/_ui.png", EKind::Archive, "pc_arch_level2.bin"},
        {"shaders/include/common.glsli", EKind::Archive, "pc_arch_level2.bin"},
        {"ui/icon.bmp", EKind::Loose, ""},
        {"scripts/init.nut", EKind::NotShipped, ""},
        {"soundsrc/music.sounds", EKind::NotShipped, ""},
        {"levels/README.md", EKind::NotShipped, ""},
        {"meshes/lightvolume_0.qnlm", EKind::NotShipped, ""},
        {"levels/sample/floor.mopp", EKind::NotShipped, ""},
    };
    for (const SCase& c : cases)
    {
        const packdata::SPlacement placement = packdata::PlacementOf(c.path);
        EXPECT_EQ(placement.kind, c.kind) << c.path;
        EXPECT_EQ(placement.archive, c.archive) << c.path;
    }
}

TEST(PackRulesTest, CompressedMediaAreStoredAndSmallSavingsToo)
{
    // Case does not matter, and "jpgimage" counts as well. In the list below, a bare "png" without
    // a dot is a file name and not an extension.
    for (const char* media : {"cs/intro.avi", "fonts_unicode/a_0.PNG", "textures/ui/artbook/x.jpgimage", "a.jpg"})
        EXPECT_TRUE(packdata::IsCompressedMedia(media)) << media;
    for (const char* other : {"textures/a.dds", "sound/music.fsb", "levels/sample/floor.qnm", "png"})
        EXPECT_FALSE(packdata::IsCompressedMedia(other)) << other;
    // The arguments are the original and the deflated size. A sixteenth of 1600 is 100, so 1510
    // saves too little with 90, while 1500 saves exactly 100 and is enough.
    EXPECT_FALSE(packdata::DeflateSavesEnough(0, 8)) << "an empty file";
    EXPECT_FALSE(packdata::DeflateSavesEnough(1600, 1510)) << "less than a sixteenth";
    EXPECT_TRUE(packdata::DeflateSavesEnough(1600, 1500));
    EXPECT_FALSE(packdata::DeflateSavesEnough(100, 120)) << "deflate grew it";
}

// A fixed seed repeats the same bytes on each run. Deflate cannot shrink such data, which makes
// these files the ones to be stored.
std::string Random(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(generator());
    return bytes;
}

// Repeats the word with the current length after it, as in "other 0", "other 8", "other 16", so
// deflate shrinks it well. Whole lines are added, so the result may be somewhat longer than count.
std::string Text(size_t count, const std::string& word)
{
    std::string text;
    while (text.size() < count)
        text += word + " " + std::to_string(text.size()) + "\n";
    return text;
}

// A loose data folder ("source/data") packed into a program folder
// ("program"), then read through a file system as the program reads it.
class PackDataTest : public testing::Test
{
protected:
    PackDataTest()
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() / ("corv_packdata_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(Program());
        // Eleven files: eight go into four archives (two for sample, one for other, one for the
        // scripts, four for the base), the icon ships loose, and the script source and the notes
        // are left out. The counts in the tests rely on this set.
        Write("levels/sample/sample.nut", Text(3000, "sample"));
        Write("levels/sample/floor.qnm", Text(9000, "floor"));
        Write("levels/other/other.nut", Text(100, "other"));
        Write("scriptsbin64/init.nut", Text(2000, "compiled"));
        Write("scripts/init.nut", "source text");
        Write("textures/a.dds", Text(5000, "dds"));
        Write("textures/c.png", Random(2000, 1));
        Write("textures/ui/hud/b.png", Random(1000, 2));
        Write("sound/noise.fsb", Random(4000, 3));
        Write("ui/icon.bmp", "BM icon");
        Write("README.md", "notes");
    }
    ~PackDataTest() override
    {
        // A folder that cannot be removed must not throw from the destructor.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path Source() const { return m_root / "source"; }
    fs::path Program() const { return m_root / "program"; }
    // The path is relative to source/data. An existing file is replaced, which the repacking test
    // uses to change one.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        const fs::path path = Source() / "data" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A failure is recorded without ending the test, and the summary comes back either way, so the
    // caller's own checks still run.
    packdata::SPackSummary Pack() const
    {
        packdata::SPackSummary summary;
        std::string error;
        EXPECT_TRUE(packdata::PackData(Source(), Program(), summary, &error)) << error;
        return summary;
    }
    // Archive name -> whether it was written by the last pack.
    static std::map<std::string, bool> Written(const packdata::SPackSummary& summary)
    {
        // The map sorts by name, so comparisons do not depend on the order in which the packer
        // lists its archives.
        std::map<std::string, bool> written;
        for (const packdata::SArchiveSummary& archive : summary.archives)
            written[archive.name] = archive.written;
        return written;
    }

    // The program's arrangement: base archives, then the listed levels.
    struct SProgramFiles
    {
        explicit SProgramFiles(const fs::path& folder) : files(String(folder.c_str()))
        {
            files.SetArchiveOpener(CPackedArchive::MakeOpener(files, nullptr, services));
            files.AddPackage(String("pc_arch_level2.bin"));
            files.AddPackage(String("pc_arch_scripts.bin"));
            CPlayGoEmulation().RegisterLevelArchives(files);
        }
        // Declared before files, so it is built first and destroyed last; the archive opener held
        // by files is made with it.
        Packages::CInlinePackageServices services;
        CFileSystem files;
    };

    fs::path m_root;
};

TEST_F(PackDataTest, ProgramReadsEveryShippedFileThroughItsArchive)
{
    const packdata::SPackSummary summary = Pack();
    // The program folder starts empty, so each archive has to be written.
    EXPECT_EQ(Written(summary), (std::map<std::string, bool>{{"pc_arch_level2.bin", true},
                                                              {"pc_arch_other.bin", true},
                                                              {"pc_arch_sample.bin", true},
                                                              {"pc_arch_scripts.bin", true}}));
    EXPECT_EQ(summary.loose, 1u);
    EXPECT_EQ(summary.skipped, 2u) << "the script's source and the notes";
    // Cutting at the first newline leaves the heading line out of the comparison; what remains is
    // the level names in order.
    EXPECT_EQ(Read(Program() / "data/playgo_levels.txt").substr(Read(Program() / "data/playgo_levels.txt").find('\n')),
              "\nother\nsample\n");

    SProgramFiles program(Program());
    // Two base archives added by name and two level archives registered through the level list.
    EXPECT_EQ(program.files.GetArchiveCount(), 4u);
    EXPECT_EQ(program.services.GetArchivesRefused(), 0);
    for (const char* relative : {"levels/sample/sample.nut", "levels/sample/floor.qnm", "levels/other/other.nut",
                                 "scriptsbin64/init.nut", "textures/a.dds", "textures/c.png", "textures/ui/hud/b.png",
                                 "sound/noise.fsb", "ui/icon.bmp"})
    {
        const String path(("data/" + std::string(relative)).c_str());
        TDynArray<uint8_t> bytes;
        ASSERT_TRUE(program.files.ReadFileToArray(path, bytes)) << relative;
        // The array holds one byte more than the file, which is left out of the comparison.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Count() - 1),
                  Read(Source() / "data" / relative))
            << relative;
        const bool packed = program.files.FindPackedFile(path) != nullptr;
        EXPECT_EQ(packed, std::string(relative) != "ui/icon.bmp") << relative << ": only the program's pictures ship loose";
    }
    // Files that were skipped must not be found in an archive or on disk.
    EXPECT_FALSE(program.files.FileExists(String("data/scripts/init.nut")));
    EXPECT_FALSE(program.files.FileExists(String("data/README.md")));

    // Stored or deflated as the rules say: media and what deflate cannot
    // shrink are stored.
    std::string reason;
    // Opened directly, since the file system returns the same contents whether an entry is stored
    // or deflated.
    auto base = CPackedArchive::Open(String((Program() / "pc_arch_level2.bin").c_str()), nullptr, &reason);
    ASSERT_TRUE(base) << reason;
    for (const auto& [name, deflated] : std::vector<std::pair<const char*, bool>>{{"data\\textures\\a.dds", true},
                                                                                {"data\\textures\\c.png", false},
                                                                                {"data\\sound\\noise.fsb", false}})
    {
        const int32_t index = base->FindEntry(CPath(String(name)));
        // A negative index means not found, so it has to be ruled out before the cast to unsigned.
        ASSERT_GE(index, 0) << name;
        // A packed size of zero marks a stored entry. The png is stored for its extension, the fsb
        // because its random bytes do not shrink.
        EXPECT_EQ(base->GetEntry(uint32_t(index)).packedSize != 0, deflated) << name;
    }
}

TEST_F(PackDataTest, CacheAnswersTheBuiltInSearchesAsTheArchivesWould)
{
    Pack();
    SProgramFiles program(Program());
    CFileSystem::SFileListCacheRefusal refusal;
    // The cache has to be built before the searches; on refusal the message names the file and the
    // reason.
    ASSERT_TRUE(program.files.BuildFileList(&refusal)) << refusal.file << ": " << refusal.reason;
    TDynArray<String> found;
    program.files.FindFiles(String("data"), String("*.png"), found, true);
    std::vector<std::string> paths;
    for (const String& path : found)
        paths.push_back(path.c_str());
    // The search goes into subfolders and returns full paths with backslashes, although the folder
    // was given without any.
    EXPECT_EQ(paths, (std::vector<std::string>{"data\\textures\\c.png", "data\\textures\\ui\\hud\\b.png"}));
    found.Clear();
    // Forward slashes and one at the end must lead to the same cached folder.
    program.files.FindFiles(String("data/textures/ui/hud/"), String("*.png"), found, true);
    EXPECT_EQ(found.Count(), 1u);
    // Both searches above count, so neither went past the cache.
    EXPECT_EQ(program.files.GetFileListCacheAnswers(), 2u) << "no search listed archives or disk";
}

TEST_F(PackDataTest, RepackingRewritesOnlyWhatChanged)
{
    Pack();
    const fs::path sample = Program() / "pc_arch_sample.bin";
    // Both times are taken before the second pack, so an archive that was rewritten without need
    // would show.
    const auto sampleTime = fs::last_write_time(sample);
    const auto baseTime = fs::last_write_time(Program() / "pc_arch_level2.bin");
    const packdata::SPackSummary again = Pack();
    for (const auto& [name, written] : Written(again))
        EXPECT_FALSE(written) << name << " was up to date";
    EXPECT_EQ(fs::last_write_time(sample), sampleTime);

    // A changed level file, a file added to the base and a level removed.
    Write("levels/sample/sample.nut", "changed");
    // Set five seconds past the archive's time, so that the file counts as newer even when the
    // test runs faster than the file clock ticks.
    fs::last_write_time(Source() / "data/levels/sample/sample.nut", sampleTime + std::chrono::seconds(5));
    Write("textures/ui/hud/new.dds", Text(300, "new"));
    fs::remove_all(Source() / "data/levels/other");
    const packdata::SPackSummary changed = Pack();
    // The base is rewritten for the new texture and sample for its changed script. The scripts
    // archive is untouched, and other no longer appears because its folder is gone.
    EXPECT_EQ(Written(changed), (std::map<std::string, bool>{{"pc_arch_level2.bin", true},
                                                              {"pc_arch_sample.bin", true},
                                                              {"pc_arch_scripts.bin", false}}));
    EXPECT_FALSE(fs::exists(Program() / "pc_arch_other.bin")) << "a removed level's archive goes";
    EXPECT_NE(fs::last_write_time(Program() / "pc_arch_level2.bin"), baseTime);

    // Opened after the repack, so that it reads the new archives and the shortened level list.
    SProgramFiles program(Program());
    EXPECT_STREQ(program.files.ReadTextFile(String("data/levels/sample/sample.nut")).c_str(), "changed");
    EXPECT_FALSE(program.files.FileExists(String("data/levels/other/other.nut")));
    ASSERT_TRUE(program.files.BuildFileList());
    TDynArray<String> found;
    program.files.FindFiles(String("data/textures/ui/hud"), String("*.dds"), found, true);
    ASSERT_EQ(found.Count(), 1u) << "the cache lists the new file";
    EXPECT_STREQ(found[0].c_str(), "data\\textures\\ui\\hud\\new.dds");
}

// The loose file is written into the program folder after packing, so the archive still holds the
// long text of the same name and both can answer.
TEST_F(PackDataTest, LooseFileBesideTheArchivesOverridesThePackedOne)
{
    Pack();
    const fs::path loose = Program() / "data/levels/sample/sample.nut";
    fs::create_directories(loose.parent_path());
    std::ofstream(loose) << "loose";
    SProgramFiles program(Program());
    EXPECT_STREQ(program.files.ReadTextFile(String("data/levels/sample/sample.nut")).c_str(), "loose");
    // Five is the length of "loose"; the packed text has at least 3000 bytes. Size queries must
    // choose the same file as reads do.
    EXPECT_EQ(program.files.GetFileSize(String("data/levels/sample/sample.nut")), 5);
}

TEST_F(PackDataTest, MissingSourceFailsWithTheReason)
{
    packdata::SPackSummary summary;
    std::string error;
    // Called directly because Pack() expects success. The source folder does not exist, and the
    // error text has to say what was missing.
    EXPECT_FALSE(packdata::PackData(m_root / "nowhere", Program(), summary, &error));
    EXPECT_NE(error.find("no data folder"), std::string::npos) << error;
}

} // namespace
