/*
 * Checks how files and folders are listed by mask, first from a small tree on disk and then with
 * an archive added on top. The fixture writes the tree into a temporary root and points a file
 * system at it; each test may add files or an archive before it lists. Results are appended to the
 * caller's arrays and compared as multisets. Disk listings give paths relative to the root, while
 * archive entries come back absolute and lower-cased, and once an archive entry matches, the disk
 * is not asked.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FakeArchive.h"
#include "TempRoot.h"
#include "filesystem/FileSystem.h"

namespace
{
using TextSet = std::multiset<std::string>;

// A multiset drops the order, which the disk does not promise, but keeps duplicates, so a file
// listed twice still fails the comparison.
TextSet ListedNames(const TDynArray<String>& array, uint32_t from = 0)
{
    TextSet out;
    for (uint32_t i = from; i < array.Count(); ++i)
        out.insert(array[i].c_str());
    return out;
}

class ListingTest : public ::testing::Test
{
protected:
    ListingTest()
    {
        // Both members exist before this body runs, so the files appear after the file system was
        // built and the listings have to find them on disk later.
        root.Write("data/scripts/a.nut", "");
        root.Write("data/scripts/b.NUT", "");
        root.Write("data/scripts/c.txt", "");
        root.Write("data/scripts/sub/d.nut", "");
        root.Write("data/scripts/sub/e.txt", "");
        root.Write("data/scripts/x.nut/f.nut", "");
    }

    CTempRoot root;
    // Must stay declared after root, whose path its initialiser reads.
    CFileSystem fs{String(root.Text().c_str())};
};
} // namespace

TEST_F(ListingTest, ListFilesNormalisesTheFolder)
{
    for (const char* folder : {"data/scripts", "data\\scripts\\", "data/scripts/"})
    {
        TDynArray<String> files;
        // The extension matches in any case, so b.NUT counts. The folder x.nut fits the mask too
        // but is no file, and its content stays out without recursion.
        EXPECT_EQ(fs.ListFiles(String(folder), String("*.nut"), files, nullptr, false), 2u) << folder;
        EXPECT_EQ(ListedNames(files), (TextSet{"data\\scripts\\a.nut", "data\\scripts\\b.NUT"})) << folder;
    }
}

TEST_F(ListingTest, RecursionEntersEveryFolderAndListsOnlyMatchingOnes)
{
    TDynArray<String> files;
    TDynArray<String> folders;
    fs.ListFiles(String("data\\scripts"), String("*.nut"), files, &folders, true);
    EXPECT_EQ(ListedNames(files), (TextSet{"data\\scripts\\a.nut", "data\\scripts\\b.NUT", "data\\scripts\\sub\\d.nut",
                                           "data\\scripts\\x.nut\\f.nut"}));
    // The folder sub is entered for d.nut, but its own name does not fit the mask, so it is not
    // reported.
    EXPECT_EQ(ListedNames(folders), (TextSet{"data\\scripts\\x.nut\\"}));

    // Files of a folder come before those of its sub-folders.
    std::string first = files[0].c_str();
    EXPECT_EQ(first.find("sub"), std::string::npos);
}

TEST_F(ListingTest, ListingTwiceAppendsTwice)
{
    TDynArray<String> files;
    files.PushBack(String("kept"));
    EXPECT_EQ(fs.ListFiles(String("data\\scripts"), String("*.txt"), files, nullptr, false), 2u);
    // The result is the array's count after the call, not the number added: "kept" and c.txt make
    // 2, and the second c.txt makes 3.
    EXPECT_EQ(fs.ListFiles(String("data\\scripts"), String("*.txt"), files, nullptr, false), 3u);
    EXPECT_EQ(ListedNames(files), (TextSet{"kept", "data\\scripts\\c.txt", "data\\scripts\\c.txt"}));
}

TEST_F(ListingTest, MaskListsSearchEachDistinctMaskOnce)
{
    struct Case
    {
        const char* masks;
        TextSet files;
    } cases[] = {
        {"*.nut;*.nut", {"data\\scripts\\a.nut", "data\\scripts\\b.NUT"}},
        {"*.nut;", {"data\\scripts\\a.nut", "data\\scripts\\b.NUT"}},
        {";;*.txt;*.nut", {"data\\scripts\\a.nut", "data\\scripts\\b.NUT", "data\\scripts\\c.txt"}},
        {"", {}},
        {"*.none", {}},
    };
    for (const Case& c : cases)
    {
        TDynArray<String> files;
        EXPECT_EQ(fs.FindFiles(String("data/scripts"), String(c.masks), files, false), c.files.size()) << c.masks;
        EXPECT_EQ(ListedNames(files), c.files) << c.masks;
    }
}

TEST_F(ListingTest, FoldersDepthFirst)
{
    root.Write("t/a/b/c/file", "");
    root.Write("t/a/d/file", "");
    TDynArray<String> folders;
    EXPECT_EQ(fs.ListFolders(String("t\\a"), folders, true), 3u);
    EXPECT_EQ(ListedNames(folders), (TextSet{"t\\a\\b\\", "t\\a\\b\\c\\", "t\\a\\d\\"}));
    // Sibling folders may come in either order, so the loop looks for b wherever it landed and
    // then requires its child c right behind it.
    for (uint32_t i = 0; i < folders.Count(); ++i)
    {
        if (std::string(folders[i].c_str()) == "t\\a\\b\\")
        {
            ASSERT_LT(i + 1, folders.Count());
            EXPECT_STREQ(folders[i + 1].c_str(), "t\\a\\b\\c\\") << "a folder, then its sub-folders";
        }
    }
    TDynArray<String> flat;
    EXPECT_EQ(fs.ListSubFolders(String("t/a"), flat, false), 2u);
    // The folder keeps the spelling it was passed with; the backslash is added only after each
    // name found.
    EXPECT_EQ(ListedNames(flat), (TextSet{"t/a/b\\", "t/a/d\\"}));
}

TEST_F(ListingTest, MissingFolderAddsNothing)
{
    TDynArray<String> files;
    EXPECT_EQ(fs.FindFiles(String("nothing\\here"), String("*"), files, true), 0u);
    TDynArray<String> folders;
    EXPECT_EQ(fs.ListFolders(String("nothing"), folders, true), 0u);
}

TEST_F(ListingTest, ArchiveEntriesAnswerBeforeTheDisk)
{
    root.Write("data/textures/disk.dds", "");
    fs.AddArchive(MakeArchive({{"data\\textures\\a.dds", "1"},
                               {"data\\textures\\b.png", "2"},
                               {"data\\textures\\ui\\c.dds", "3"},
                               {"data\\textures\\noext", "4"}}));
    std::string rootText = fs.GetRootFolder().c_str();

    TDynArray<String> files;
    fs.FindFiles(String("data\\textures"), String("*.dds"), files, false);
    EXPECT_EQ(ListedNames(files), (TextSet{rootText + "\\data\\textures\\a.dds"}))
        << "archive entries, lower-cased and absolute, and no disk listing";

    TDynArray<String> all;
    TDynArray<String> folders;
    fs.FindFilesAndFolders(String("Data/Textures/"), String("*.dds"), all, folders, true);
    EXPECT_EQ(ListedNames(all),
              (TextSet{rootText + "\\data\\textures\\a.dds", rootText + "\\data\\textures\\ui\\c.dds"}));
    // For archive entries the folder is reported although it does not fit the mask, and without
    // the closing backslash that disk listings add.
    EXPECT_EQ(ListedNames(folders), (TextSet{rootText + "\\data\\textures\\ui"}));

    TDynArray<String> bare;
    fs.FindFiles(String("data\\textures"), String("*"), bare, false);
    EXPECT_EQ(ListedNames(bare), (TextSet{rootText + "\\data\\textures\\noext"}))
        << "only the extension of a mask counts for archive entries";

    TDynArray<String> disk;
    fs.FindFiles(String("data\\textures"), String("*.tga"), disk, false);
    EXPECT_EQ(disk.Count(), 0u);
    // The same array serves again because the search before left it empty. No archive entry has
    // "*" as its extension, so the disk is searched with the full mask.
    fs.FindFiles(String("data\\textures"), String("disk.*"), disk, false);
    EXPECT_EQ(ListedNames(disk), (TextSet{"data\\textures\\disk.dds"}))
        << "nothing from the archives: the disk answers";
}
