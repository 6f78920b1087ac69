/*
 * Checks folder listing, mask matching and the current and program folders of QNSys on a real file
 * tree. The fixture builds the same temporary tree before each of its tests, and List runs a whole
 * find cycle into a map, so results compare regardless of the order in which the file system
 * returns entries. The mask table needs no files at all, while the last test changes the working
 * directory and has to put it back.
 */
#include "core/QNSys.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Every entry a listing gives, by name, with whether it is a folder.
std::map<std::string, bool> List(const std::string& pathAndMask)
{
    std::map<std::string, bool> found;
    QNSys::SFindData data;
    QNSys::Handle find = QNSys::FindFirst(pathAndMask.c_str(), &data);
    if (find == QNSys::NO_FILE)
        return found;
    // FindFirst has already filled data with the first entry, so it is recorded before FindNext
    // overwrites it.
    do
    {
        // A map would silently swallow a repeated name; the failed emplace turns it into a test
        // failure.
        EXPECT_TRUE(found.emplace(data.name, data.isFolder).second) << data.name << " listed twice";
    } while (QNSys::FindNext(find, &data));
    QNSys::FindClose(find);
    return found;
}

class QNSysFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("Scripts/main.nut", "12345");
        folder.Write("Scripts/B.NUT", "");
        folder.Write("Scripts/readme", "");
        folder.Write("Scripts/a.txt", "");
        folder.Write("Scripts/ab.txt", "");
        fs::create_directories(folder / "Scripts/sub.nut");
        fs::create_directories(folder / "elsewhere/deep");
        // The link leads to a folder yet is expected as a non-folder, while sub.nut is a true
        // folder that looks like a file.
        fs::create_directory_symlink(folder / "elsewhere", folder / "Scripts/link");
    }

    CTempFolder folder;
};

}  // namespace

TEST_F(QNSysFolders, MasksMatchWithoutRegardToCase)
{
    using Entries = std::map<std::string, bool>;
    // SetUp made "Scripts", so the folder part must be found regardless of case too.
    const std::string scripts = folder.Engine("scripts") + "\\";
    EXPECT_EQ(List(scripts + "*.*"), (Entries{{"main.nut", false}, {"B.NUT", false}, {"readme", false},
                                              {"a.txt", false}, {"ab.txt", false}, {"sub.nut", true},
                                              {"link", false}}));
    EXPECT_EQ(List(scripts + "*"), List(scripts + "*.*"));
    EXPECT_EQ(List(scripts + "*.nut"), (Entries{{"main.nut", false}, {"B.NUT", false}, {"sub.nut", true}}));
    EXPECT_EQ(List(scripts + "?.txt"), (Entries{{"a.txt", false}}));
    EXPECT_EQ(List(scripts + "MAIN.NUT"), (Entries{{"main.nut", false}}));
    EXPECT_TRUE(List(scripts + "*.png").empty());
    EXPECT_TRUE(List(folder.Engine("missing") + "\\*.*").empty());
    // With nothing after the last backslash the mask is empty and matches no entry.
    EXPECT_TRUE(List(scripts).empty());
}

TEST_F(QNSysFolders, EntriesCarrySizeAndTime)
{
    QNSys::SFindData data;
    QNSys::Handle find = QNSys::FindFirst((folder.Engine("Scripts") + "\\main.nut").c_str(), &data);
    ASSERT_NE(find, QNSys::NO_FILE);
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(data.writeTime, QNSys::GetFileWriteTime((folder / "Scripts/main.nut").c_str()));
    EXPECT_FALSE(QNSys::FindNext(find, &data));
    QNSys::FindClose(find);
    QNSys::FindClose(QNSys::NO_FILE);
}

TEST(QNSysMasks, WindowsMatchingRules)
{
    struct SCase
    {
        const char* name;
        const char* mask;
        bool matches;
    };
    // "*.*" and "name.*" also accept names without a dot. For "abcbc" against "a*bc" the star must
    // take the first "bc" so that the last one ends the match; stopping at the first would leave
    // "bc" over.
    const SCase cases[] = {
        {"readme", "*.*", true},     {"a.b.c", "*.*", true},      {"file.nut", "*.NUT", true},
        {"file.nuts", "*.nut", false}, {"x.nut", "?.nut", true},  {"xy.nut", "?.nut", false},
        {"data1.bin", "data*.bin", true}, {"data.bin", "data*.bin", true}, {"mydata.bin", "data*.bin", false},
        {"name", "name.*", true},    {"abc", "a*c", true},        {"abcbc", "a*bc", true},
        {"ab", "a*bc", false},       {"", "*", true},             {"anything", "*", true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(QNSys::MatchesMask(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
}

TEST(QNSysFolder, CurrentAndProgramFolders)
{
    char current[1024];
    ASSERT_TRUE(QNSys::GetCurrentFolder(current, sizeof(current)));
    EXPECT_EQ(fs::path(current), fs::current_path());
    char tiny[2];
    EXPECT_FALSE(QNSys::GetCurrentFolder(tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "");

    char program[260];
    ASSERT_TRUE(QNSys::GetModuleFolder(program, sizeof(program)));
    const std::string programFolder = program;
    ASSERT_FALSE(programFolder.empty());
    EXPECT_EQ(programFolder.back(), '/');
    EXPECT_TRUE(fs::exists(programFolder + "test_core"));

    ASSERT_TRUE(QNSys::SetCurrentFolderToProgramFolder());
    // Appending an empty part adds the trailing slash that programFolder carries.
    EXPECT_EQ(fs::current_path() / "", fs::path(programFolder));
    // The working directory belongs to the whole process, so later tests would inherit the change.
    ASSERT_EQ(chdir(current), 0);
}
