/*
 * Exercises CFileSystem over its three kinds of source: in-memory files, loose files below a
 * temporary root, and archives faked by MakeArchive. Sources with the same name are given
 * different contents, so the text or size that comes back tells which one answered. Opening
 * prefers memory, then loose files, then the archive added last, whereas size queries pass over
 * memory. Further tests cover path spelling, whole-file reads and writes, operating system
 * operations below the root, and the global instance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FakeArchive.h"
#include "TempRoot.h"
#include "filesystem/FileSystem.h"
#include "PrintString.h"

namespace
{
// Makes a single read and trims the buffer to the count returned, so longer content is cut at 64
// bytes and a reader that is not open gives "".
std::string ReadUpTo64Bytes(const FileReaderPtr& reader)
{
    std::string text(64, '\0');
    text.resize(reader->Read(text.data(), uint32_t(text.size())));
    return text;
}

class FileSystemTest : public ::testing::Test
{
protected:
    // Must stay above fs: members are built in order, and fs takes its root path from this one.
    CTempRoot root;
    CFileSystem fs{Str(root.Text())};
};
} // namespace

// Which source answers each operation when in-memory, loose and archive
// sources hold the same name (each a different content and size).
TEST_F(FileSystemTest, PrecedenceTable)
{
    // Separate bits, so a case can combine sources with | and test each with &.
    enum ESource { Memory = 1, Loose = 2, Archive = 4 };
    struct Case
    {
        int sources;
        std::string openRead;   // content read, "" when not open
        // The contents are 6, 5 and 7 bytes long for memory, loose and archive. Memory with an
        // archive therefore opens 6 bytes but reports 7, and memory alone reports -1 although it
        // opens and exists.
        int32_t fileSize;
        bool exists;
    } cases[] = {
        {Memory | Loose | Archive, "memory", 5, true},
        {Memory | Archive, "memory", 7, true},
        {Loose | Archive, "loose", 5, true},
        {Archive, "archive", 7, true},
        {Memory, "memory", -1, true},
        {Loose, "loose", 5, true},
        {0, "", -1, false},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        // A fresh root and file system for each case keep the sources of earlier cases out.
        CTempRoot caseRoot;
        CFileSystem caseFs(Str(caseRoot.Text()));
        // Increments round once here; the loose file below reuses the same number, with a forward
        // slash for the disk.
        std::string name = "data\\p" + std::to_string(++round) + ".txt";
        String path = Str(name);
        if (c.sources & Memory)
            caseFs.CreateVirtualFile(path, "memory", 6);
        if (c.sources & Loose)
            caseRoot.Write("data/p" + std::to_string(round) + ".txt", "loose");
        if (c.sources & Archive)
            caseFs.AddArchive(MakeArchive({{name, "archive"}}));

        FileReaderPtr reader = caseFs.OpenRead(path);
        // A reader comes back even when nothing was found; whether it works is told by IsOpen().
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->IsOpen(), !c.openRead.empty()) << c.sources;
        EXPECT_EQ(ReadUpTo64Bytes(reader), c.openRead) << c.sources;
        EXPECT_EQ(reader->GetFile()->IsPacked(), c.openRead == "archive") << c.sources;
        EXPECT_EQ(caseFs.GetFileSize(path), c.fileSize) << c.sources;
        EXPECT_EQ(caseFs.FileExists(path), c.exists) << c.sources;
        char buffer[16] = {};
        // Returns the number of bytes read from the source that was opened, not the size
        // GetFileSize reports: 6 against 5 for memory over a loose file.
        EXPECT_EQ(caseFs.ReadFileToBuffer(path, buffer, sizeof(buffer)),
                  c.openRead.empty() ? -1 : int32_t(c.openRead.size()))
            << c.sources;
        EXPECT_EQ(std::string(caseFs.ReadTextFile(path).c_str()), c.openRead) << c.sources;
    }
}

TEST_F(FileSystemTest, OpenWriteGoesToMemoryElseToALooseFileNeverToAnArchive)
{
    fs.AddArchive(MakeArchive({{"data\\w.txt", "archive"}}));
    fs.CreateVirtualFile(String("mem"), "0123456789", 10);
    {
        // The inner block ends the writer's life, so the file is read back after the writer is
        // gone.
        FileWriterPtr writer = fs.OpenWrite(String("mem"));
        ASSERT_TRUE(writer->IsOpen());
        EXPECT_EQ(writer->Write("ab", 2), 2u);
    }
    EXPECT_EQ(std::string(fs.ReadTextFile(String("mem")).c_str()), "ab23456789")
        << "a writer overwrites from the start and never shortens";
    // Writing to an in-memory file leaves nothing on the disk.
    EXPECT_FALSE(root.Exists("mem"));

    {
        FileWriterPtr writer = fs.OpenWrite(String("data\\w.txt"));
        ASSERT_TRUE(writer->IsOpen());
        writer->Write("loose!", 6);
    }
    // The archive has an entry of this name, yet the write creates a loose file, which hides the
    // entry from then on.
    EXPECT_EQ(root.Read("data/w.txt"), "loose!");
    EXPECT_EQ(ReadUpTo64Bytes(fs.OpenRead(String("data\\w.txt"))), "loose!");
}

TEST_F(FileSystemTest, LaterArchiveWinsAndFoldersListAPathOnce)
{
    fs.AddArchive(MakeArchive({{"data\\a.txt", "first"}, {"data\\only1.txt", "1"}}));
    // The same path in other case and with the other separator, so it competes with the first
    // archive's entry.
    fs.AddArchive(MakeArchive({{"DATA/A.TXT", "second!"}}));
    EXPECT_EQ(ReadUpTo64Bytes(fs.OpenRead(String("data\\a.txt"))), "second!");
    EXPECT_EQ(fs.GetFileSize(String("data/A.txt")), 7);
    // An earlier archive still serves the paths that later ones do not have.
    EXPECT_EQ(ReadUpTo64Bytes(fs.OpenRead(String("data\\only1.txt"))), "1");

    TDynArray<String> files;
    fs.FindFiles(String("data"), String("*.txt"), files, false);
    EXPECT_EQ(files.Count(), 2u) << "the shared path is listed once";
}

TEST_F(FileSystemTest, ArchiveLookupsIgnoreCaseAndSeparatorsButInMemoryNamesDoNot)
{
    fs.AddArchive(MakeArchive({{"data\\textures\\a.dds", "dds"}}));
    fs.CreateVirtualFile(String("Mem\\File"), "x", 1);
    EXPECT_TRUE(fs.OpenRead(String("DATA/Textures/A.DDS"))->IsOpen());
    EXPECT_TRUE(fs.OpenRead(Str(root.Text() + "/data/textures/a.dds"))->IsOpen())
        << "an absolute path under the root finds the entry";
    EXPECT_TRUE(fs.OpenRead(String("Mem\\File"))->IsOpen());
    // In-memory names are compared as exact text, so a change of case or separator is enough to
    // miss.
    EXPECT_FALSE(fs.OpenRead(String("mem\\file"))->IsOpen());
    EXPECT_FALSE(fs.OpenRead(String("Mem/File"))->IsOpen());

    EXPECT_TRUE(fs.FileExists(String("data\\textures\\A.dds")));
    EXPECT_FALSE(fs.FileExists(String("Data\\textures\\a.dds")))
        << "existence looks for the archive path from a lower-case \"data\" on";
    // Opening ignores the case of the data folder, unlike the existence test above.
    EXPECT_TRUE(fs.OpenRead(String("Data\\textures\\a.dds"))->IsOpen());
}

TEST_F(FileSystemTest, ManyArchivesStayValid)
{
    for (int i = 0; i < 300; ++i)
        fs.AddArchive(MakeArchive({{"data\\n" + std::to_string(i), std::to_string(i)}}));
    // Samples entries 0, 37 and so on up to 296, so archives added early are read after the list
    // has grown well past them.
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(ReadUpTo64Bytes(fs.OpenRead(Str("data\\n" + std::to_string(i)))), std::to_string(i));
}

TEST_F(FileSystemTest, AddPackageUsesTheOpenerAndDataArchivesRegisterInNameOrder)
{
    EXPECT_FALSE(fs.AddPackage(String("data\\data01.bin"))) << "no opener yet";
    // Written in reverse order and with mixed case, so the expected order must come from the
    // names. The third file does not fit the data pattern and must not reach the opener.
    root.Write("data/data02.bin", "2");
    root.Write("data/Data01.bin", "1");
    root.Write("data/other.bin", "x");
    std::vector<std::string> opened;
    fs.SetArchiveOpener([&](const String& path) -> std::unique_ptr<IPackedArchive> {
        std::string text = path.c_str();
        opened.push_back(std::filesystem::path(text).filename().string());
        // Serves the archive's own file name as content, cut after the last separator of either
        // kind, which shows later which archive won.
        std::string name = text.substr(text.find_last_of("/\\") + 1);
        return MakeArchive({{"data\\shared.txt", name}});
    });
    fs.RegisterDataArchives();
    ASSERT_EQ(opened.size(), 2u);
    // The archive registered last takes precedence, so data02.bin answers for the shared path.
    EXPECT_EQ(ReadUpTo64Bytes(fs.OpenRead(String("data\\shared.txt"))), "data02.bin");
}

TEST_F(FileSystemTest, SavingShorterTextIntoAnInMemoryFileLeavesNoTail)
{
    String name("save.buf");
    fs.CreateVirtualFile(name, "a long first content", 20);
    EXPECT_TRUE(fs.SaveStringTo(name, String("short")));
    // Writing 5 bytes over 20 through OpenWrite would keep the old tail; saving replaces the whole
    // content, in memory and, as checked below, on disk.
    EXPECT_EQ(std::string(fs.ReadTextFile(name).c_str()), "short");
    FileReaderPtr reader = fs.OpenRead(name);
    EXPECT_EQ(reader->GetSize(), 5u);

    EXPECT_TRUE(fs.SaveStringTo(String("data\\s.txt"), String("loose text")));
    EXPECT_TRUE(fs.SaveStringTo(String("data\\s.txt"), String("tiny")));
    EXPECT_EQ(root.Read("data/s.txt"), "tiny");
}

TEST_F(FileSystemTest, ReadingAnInMemoryFileUsesItsOwnSize)
{
    root.Write("both.txt", "a much longer loose file");
    fs.CreateVirtualFile(String("both.txt"), "mem", 3);
    EXPECT_EQ(std::string(fs.ReadTextFile(String("both.txt")).c_str()), "mem");
    TDynArray<uint8_t> array;
    ASSERT_TRUE(fs.ReadFileToArray(String("both.txt"), array));
    // Three bytes plus a terminating zero, which is what allows the data to be read as a C string
    // on the next line.
    ASSERT_EQ(array.Count(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(array.Data())), "mem");
    EXPECT_EQ(fs.GetFileSize(String("both.txt")), 24) << "sizes come from the disk";
    EXPECT_STREQ(fs.GetFileMD5(String("both.txt")).c_str(), "afc4fc7e48a0710a1dc94ef3e8bc5764");
}

TEST_F(FileSystemTest, ReadFileToArrayLeavesTheArrayAloneOnAMissingFile)
{
    TDynArray<uint8_t> array;
    // A marker that has to survive the failed read.
    array.PushBack(7);
    EXPECT_FALSE(fs.ReadFileToArray(String("missing"), array));
    ASSERT_EQ(array.Count(), 1u);
    root.Write("f", "xy");
    EXPECT_TRUE(fs.ReadFileToArray(String("f"), array));
    // The successful read replaces the marker: two bytes and the closing zero.
    ASSERT_EQ(array.Count(), 3u);
    EXPECT_EQ(array[2], 0);
}

// An empty in-memory file counts as not open, for reading and for writing;
// its whole-file reads give the empty result without touching its (absent)
// bytes. Files made for writing are registered with one byte instead.
TEST_F(FileSystemTest, EmptyInMemoryFileIsNotOpenAndReadsAsEmpty)
{
    fs.CreateVirtualFile(String("mem.txt"), "", 0);
    EXPECT_FALSE(fs.OpenRead(String("mem.txt"))->IsOpen());
    EXPECT_FALSE(fs.OpenWrite(String("mem.txt"))->IsOpen());
    EXPECT_EQ(fs.ReadTextFile(String("mem.txt")), String());
    // The MD5 digest of no bytes, so the empty file is hashed rather than treated as missing.
    EXPECT_EQ(fs.GetFileMD5(String("mem.txt")), String("d41d8cd98f00b204e9800998ecf8427e"));
    TDynArray<uint8_t> array;
    ASSERT_TRUE(fs.ReadFileToArray(String("mem.txt"), array));
    // The terminating zero is added even when there is no content.
    ASSERT_EQ(array.Count(), 1u);
    EXPECT_EQ(array[0], 0);
}

TEST_F(FileSystemTest, CreateVirtualFileWithoutBytes)
{
    String name("reserved");
    // Without bytes the size of 64 is not used: the file starts with one byte, which is enough for
    // it to count as open.
    fs.CreateVirtualFile(name, nullptr, 64);
    EXPECT_EQ(fs.OpenRead(name)->GetSize(), 1u);
    {
        FileWriterPtr writer = fs.OpenWrite(name);
        writer->Write("0123456789", 10);
    }
    // The ten bytes overwrite the placeholder and grow the file, so its size is 10 and not 11.
    EXPECT_EQ(fs.OpenRead(name)->GetSize(), 10u);
    EXPECT_TRUE(fs.DeleteVirtualFile(name));
    EXPECT_FALSE(fs.DeleteVirtualFile(name));
    EXPECT_FALSE(fs.OpenRead(name)->IsOpen());
}

TEST_F(FileSystemTest, StreamOutlivesTheDeletionOfItsInMemoryFile)
{
    String name("gone");
    fs.CreateVirtualFile(name, "still here", 10);
    FileReaderPtr reader = fs.OpenRead(name);
    // Deleting removes the name; the open reader keeps the bytes alive.
    fs.DeleteVirtualFile(name);
    EXPECT_EQ(ReadUpTo64Bytes(reader), "still here");
}

TEST_F(FileSystemTest, MissingAndEmptyFiles)
{
    String missing("nowhere.txt");
    EXPECT_FALSE(fs.OpenRead(missing)->IsOpen());
    EXPECT_FALSE(fs.OpenRead(missing, true)->IsOpen());
    char buffer[4];
    EXPECT_EQ(fs.ReadFileToBuffer(missing, buffer, 4), -1);
    EXPECT_TRUE(fs.ReadTextFile(missing).IsEmpty());
    EXPECT_TRUE(fs.GetFileMD5(missing).IsEmpty());
    EXPECT_EQ(fs.GetFileSize(missing), -1);

    root.Write("empty", "");
    // Reading into a buffer gives -1 for an empty file as well as for a missing one. GetFileMD5
    // does tell them apart: an empty text for the missing file, the digest of no bytes for the
    // empty one.
    EXPECT_EQ(fs.ReadFileToBuffer(String("empty"), buffer, 4), -1);
    EXPECT_STREQ(fs.GetFileMD5(String("empty")).c_str(), "d41d8cd98f00b204e9800998ecf8427e");
    root.Write("abc", "abc");
    EXPECT_STREQ(fs.GetFileMD5(String("abc")).c_str(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(FileSystemTest, PreloadServesALooseFileFromMemory)
{
    root.Write("p.bin", std::string("\x01\x02\x03\x04\x05", 5));
    FileReaderPtr reader = fs.OpenRead(String("p.bin"), true);
    EXPECT_TRUE(reader->IsPreloaded());
    // The underlying file is already at its end because preloading has read it through; the reads
    // below are served from memory.
    EXPECT_TRUE(reader->GetFile()->IsEOF());
    uint32_t value = 0;
    EXPECT_EQ(reader->ReadInt32(value), 4u);
    // The first byte is the lowest: 01 02 03 04 reads as 0x04030201.
    EXPECT_EQ(value, 0x04030201u);
}

TEST_F(FileSystemTest, PathTextTable)
{
    // A leading separator or a drive with a backslash counts as absolute, while "c:/x" does not.
    // The separator added is the one the path already uses and a backslash when it has none; an
    // empty path stays empty.
    struct Case
    {
        const char* path;
        bool absolute;
        const char* withSeparator;
    } cases[] = {
        {"c:\\x", true, "c:\\x\\"}, {"c:/x", false, "c:/x/"}, {"c:", false, "c:\\"},
        {"/home/x", true, "/home/x/"}, {"\\x", true, "\\x\\"}, {"a/b", false, "a/b/"},
        {"a\\b", false, "a\\b\\"}, {"a\\b/", false, "a\\b/"}, {"", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CFileSystem::IsAbsolutePath(String(c.path)), c.absolute) << c.path;
        EXPECT_STREQ(CFileSystem::EnsureTrailingSeparator(String(c.path)).c_str(), c.withSeparator) << c.path;
    }
}

TEST_F(FileSystemTest, RootFolderKeepsItsCaseForTheDisk)
{
    CTempRoot parent;
    std::filesystem::create_directories(parent.Path() / "Game");
    CFileSystem mixed(Str(parent.Text() + "/Game"));
    EXPECT_TRUE(mixed.SaveStringTo(String("data\\x.txt"), String("x")));
    EXPECT_TRUE(parent.Exists("Game/data/x.txt"));
    // Builds the expected spelling of the root: ASCII lower case with backslashes. The file system
    // reports its folders in this form but still reaches the mixed-case folder on disk.
    std::string lower = parent.Text() + "\\game";
    for (char& ch : lower)
    {
        if (ch == '/')
            ch = '\\';
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    EXPECT_EQ(std::string(mixed.GetRootFolder().c_str()), lower);
    EXPECT_EQ(std::string(mixed.GetDataFolder().c_str()), lower + "\\data");
    TDynArray<String> files;
    mixed.FindFiles(mixed.GetDataFolder(), String("*.txt"), files, false);
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(std::string(files[0].c_str()), lower + "\\data\\x.txt");
    // The path found is in lower case, yet it opens, so a normalised root is mapped back to the
    // real folder.
    EXPECT_TRUE(mixed.OpenRead(files[0])->IsOpen());
    EXPECT_STREQ(mixed.ToArchivePath(Str(parent.Text() + "/Game/Data/A.txt")).c_str(), "data\\a.txt");
    EXPECT_STREQ(mixed.ToArchivePath(String("x\\Game\\data")).c_str(), "x\\game\\data")
        << "only a leading root folder is removed";
}

TEST_F(FileSystemTest, OverlongRootFailsCleanly)
{
    // A root of 2000 characters is not taken over; the root folder stays empty.
    CFileSystem overlong(Str(std::string(2000, 'a')));
    EXPECT_TRUE(overlong.GetRootFolder().IsEmpty());
}

TEST_F(FileSystemTest, CreateDirectoriesAndOperatingSystemFiles)
{
    // A relative path is created below the root, with either separator and with all missing
    // levels; an absolute path is used as it is.
    EXPECT_TRUE(fs.CreateDirectories(String("a\\b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "a/b/c"));
    EXPECT_TRUE(fs.CreateDirectories(Str(root.Text() + "/abs/d")));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "abs/d"));

    root.Write("a/src.txt", "src");
    root.Write("a/dst.txt", "dst");
    // The last argument permits overwriting. Without it an existing target makes the copy fail and
    // keeps its content.
    EXPECT_FALSE(fs.CopyFile(String("a\\src.txt"), String("a\\dst.txt"), false));
    EXPECT_EQ(root.Read("a/dst.txt"), "dst");
    EXPECT_TRUE(fs.CopyFile(String("a\\src.txt"), String("a\\dst.txt"), true));
    EXPECT_EQ(root.Read("a/dst.txt"), "src");
    // A move has no such option and refuses an existing target.
    EXPECT_FALSE(fs.MoveFile(String("a\\src.txt"), String("a\\dst.txt")));
    EXPECT_TRUE(fs.MoveFile(String("a\\src.txt"), String("a\\moved.txt")));
    EXPECT_TRUE(fs.DeleteFile(String("a\\moved.txt")));
    EXPECT_FALSE(root.Exists("a/moved.txt"));
    EXPECT_FALSE(fs.DeleteFile(String("a\\moved.txt")));
}

TEST_F(FileSystemTest, DeleteFolderTreeRemovesLinksWithoutFollowingThem)
{
    root.Write("tree/a.txt", "a");
    root.Write("tree/sub/deeper/b.txt", "b");
    root.Write("outside/keep.txt", "keep");
    // One link lies inside the tree and one is itself passed for deletion. Following either would
    // remove keep.txt.
    std::filesystem::create_directory_symlink(root.Path() / "outside", root.Path() / "tree/sub/link");
    std::filesystem::create_directory_symlink(root.Path() / "outside", root.Path() / "toplink");

    EXPECT_TRUE(fs.DeleteFolderTree(String("toplink")));
    EXPECT_FALSE(root.Exists("toplink"));
    EXPECT_TRUE(root.Exists("outside/keep.txt"));

    EXPECT_TRUE(fs.DeleteFolderTree(String("tree")));
    EXPECT_FALSE(root.Exists("tree"));
    EXPECT_TRUE(root.Exists("outside/keep.txt"));
    // A folder that no longer exists is reported as a failure.
    EXPECT_FALSE(fs.DeleteFolderTree(String("tree")));
}

TEST(FileSystemGlobal, NoInstanceUntilStartUpMakesOne)
{
    // Holds as long as no earlier test in the same process leaves an instance set.
    EXPECT_EQ(GetFileSystem(), nullptr);
    CTempRoot root;
    CFileSystem fs(String(root.Text().c_str()));
    SetFileSystem(&fs);
    EXPECT_EQ(GetFileSystem(), &fs);
    // The global pointer refers to a local object, so it is cleared before fs is destroyed.
    SetFileSystem(nullptr);
}
