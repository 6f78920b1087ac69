/*
 * Runs the QNSys file functions against real files in a temporary folder, with the POSIX calls and
 * std::filesystem used to set up and inspect the results independently. Paths for QNSys come from
 * folder.Engine, while the checks use folder / name. The tests fix the numeric open modes and seek
 * origins, the values returned on failure, the 32-bit size limit, the time epoch and the lookup of
 * names without regard to case. Handles are closed by the tests themselves, and writes are read
 * back after the close.
 */
#include "core/QNSys.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// GoogleTest builds a new fixture for each test, so files left by one test do not reach the next
// through this member.
class QNSysFiles : public ::testing::Test
{
protected:
    CTempFolder folder;
};

// Reads from the current position until a read returns 0, so a failing read ends the loop just
// like the end of the file. The 7-byte buffer makes longer contents take several reads: "print(1)"
// arrives as 7 bytes and then 1.
std::string ReadAll(QNSys::Handle file)
{
    std::string content;
    char buffer[7];
    while (uint32_t got = QNSys::FileRead(file, buffer, sizeof(buffer)))
        content.append(buffer, got);
    return content;
}

}  // namespace

TEST_F(QNSysFiles, OpenModes)
{
    struct SCase
    {
        uint8_t mode;
        bool exists;
        bool opens;
        const char* contentAfter;  // null: the file must not exist afterwards
    };
    // Mode 0 opens existing files only. Mode 1 creates or empties, mode 2 creates but keeps what
    // is there, and mode 3 refuses an existing file and leaves it intact. An unknown mode such as
    // 255 fails and creates nothing.
    const SCase cases[] = {
        {0, true, true, "hello"},  {0, false, false, nullptr}, {1, true, true, ""},     {1, false, true, ""},
        {2, true, true, "hello"},  {2, false, true, ""},       {3, true, false, "hello"}, {255, false, false, nullptr},
    };
    int index = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.exists ? " on an existing file" : " on a missing file"));
        // A new name for each case, so no case finds the file an earlier one left.
        const std::string name = "file" + std::to_string(index++) + ".bin";
        if (c.exists)
            folder.Write(name, "hello");
        QNSys::Handle file = QNSys::FileOpen(folder.Engine(name).c_str(), c.mode);
        EXPECT_EQ(file != QNSys::NO_FILE, c.opens);
        if (file != QNSys::NO_FILE)
        {
            EXPECT_TRUE(QNSys::FileClose(file));
        }
        if (c.contentAfter)
            EXPECT_EQ(folder.Read(name), c.contentAfter);
        else
            EXPECT_FALSE(fs::exists(folder / name));
    }
}

TEST_F(QNSysFiles, ReadWriteSeekAndSize)
{
    folder.Write("data.bin", "0123456789");
    // Mode 2 writes over the start and keeps the rest.
    QNSys::Handle writer = QNSys::FileOpen(folder.Engine("data.bin").c_str(), 2);
    ASSERT_NE(writer, QNSys::NO_FILE);
    EXPECT_EQ(QNSys::FileWrite(writer, "ab", 2), 2u);
    // Origin 2 counts from the end: 10 - 1 = 9, so the next write replaces the final "9" with "Z".
    EXPECT_EQ(QNSys::FileSeek(writer, -1, 2), 9);
    EXPECT_EQ(QNSys::FileWrite(writer, "Z", 1), 1u);
    // A zero-byte read needs no buffer and returns 0.
    EXPECT_EQ(QNSys::FileRead(writer, nullptr, 0), 0u);
    EXPECT_TRUE(QNSys::FileFlush(writer));
    EXPECT_TRUE(QNSys::FileClose(writer));
    EXPECT_EQ(folder.Read("data.bin"), "ab2345678Z");

    QNSys::Handle reader = QNSys::FileOpen(folder.Engine("data.bin").c_str(), 0);
    ASSERT_NE(reader, QNSys::NO_FILE);
    EXPECT_EQ(QNSys::FileGetSize(reader), 10u);
    EXPECT_EQ(QNSys::FileSeek(reader, 4, 0), 4);
    // Origin 1 counts from the current position: 4 + 2 = 6.
    EXPECT_EQ(QNSys::FileSeek(reader, 2, 1), 6);
    EXPECT_EQ(QNSys::FileSeek(reader, 3, 77), 3);  // unknown origins count from the start
    // A target before the start, 3 - 20, fails with -1 and leaves the position at 3, which is why
    // the read below begins at "3".
    EXPECT_EQ(QNSys::FileSeek(reader, -20, 1), -1);
    EXPECT_EQ(ReadAll(reader), "345678Z");
    char byte;
    EXPECT_EQ(QNSys::FileRead(reader, &byte, 1), 0u);
    EXPECT_EQ(QNSys::FileWrite(reader, "x", 1), 0u);  // opened for reading only
    EXPECT_TRUE(QNSys::FileClose(reader));

    EXPECT_EQ(QNSys::GetFileSize(folder.Engine("data.bin").c_str()), 10u);
    // A missing file and an invalid handle give UNKNOWN_SIZE, which keeps them apart from an empty
    // file or a folder, whose size is 0.
    EXPECT_EQ(QNSys::GetFileSize(folder.Engine("missing.bin").c_str()), QNSys::UNKNOWN_SIZE);
    EXPECT_EQ(QNSys::FileGetSize(QNSys::NO_FILE), QNSys::UNKNOWN_SIZE);
    EXPECT_EQ(QNSys::FileRead(QNSys::NO_FILE, &byte, 1), 0u);
    EXPECT_FALSE(QNSys::FileClose(QNSys::NO_FILE));
}

TEST_F(QNSysFiles, FoldersOpenForReadingWithSizeZero)
{
    fs::create_directory(folder / "sub");
    QNSys::Handle handle = QNSys::FileOpen(folder.Engine("sub").c_str(), 0);
    ASSERT_NE(handle, QNSys::NO_FILE);
    EXPECT_EQ(QNSys::FileGetSize(handle), 0u);
    QNSys::FileClose(handle);
    EXPECT_EQ(QNSys::GetFileSize(folder.Engine("sub").c_str()), 0u);
    // Mode 1 would have to empty the target, and a folder is refused.
    EXPECT_EQ(QNSys::FileOpen(folder.Engine("sub").c_str(), 1), QNSys::NO_FILE);
}

TEST_F(QNSysFiles, SizesOfFourGibibytesAndMoreAreUnknown)
{
    // The first size is the largest that is still reported. The last would come out as 16 if it
    // were merely cut to 32 bits.
    for (off_t size : {off_t(0xFFFFFFFEll), off_t(0x100000000ll), off_t(0x100000010ll)})
    {
        const std::string name = "sparse" + std::to_string(size);
        const int descriptor = open((folder / name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        // Extending by ftruncate writes no data, so on file systems with sparse files these sizes
        // take almost no disk space.
        ASSERT_EQ(ftruncate(descriptor, size), 0);
        close(descriptor);
        const uint32_t expected = size < 0xFFFFFFFFll ? static_cast<uint32_t>(size) : QNSys::UNKNOWN_SIZE;
        EXPECT_EQ(QNSys::GetFileSize(folder.Engine(name).c_str()), expected);
        QNSys::Handle file = QNSys::FileOpen(folder.Engine(name).c_str(), 0);
        EXPECT_EQ(QNSys::FileGetSize(file), expected);
        // Positions are 64-bit all the same.
        EXPECT_EQ(QNSys::FileSeek(file, 0, 2), static_cast<int64_t>(size));
        QNSys::FileClose(file);
    }
}

TEST_F(QNSysFiles, TimesUseTheFileTimeEpoch)
{
    folder.Write("old.txt", "x");
    // 1970-01-01 00:00:00.5 and 2001-09-09 01:46:40 UTC.
    const timespec times[2] = {{0, 500000000}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "old.txt").c_str(), times, 0), 0);

    QNSys::Handle file = QNSys::FileOpen(folder.Engine("old.txt").c_str(), 0);
    // File times count 100-nanosecond steps from 1601, and 1970 lies at 116444736000000000. Half a
    // second adds 5000000 steps.
    EXPECT_EQ(QNSys::FileGetAccessTime(file), 116444736005000000ull);
    // One billion seconds at ten million steps each add 10000000000000000.
    EXPECT_EQ(QNSys::FileGetWriteTime(file), 116444736000000000ull + 10000000000000000ull);
    // Creation time is the birth time where the file system keeps one.
    const uint64_t created = QNSys::FileGetCreationTime(file);
    // Zero means that no birth time is available, so there is nothing to compare.
    if (created != 0)
    {
        // The file was created during this test, so its birth must be later than the write time
        // set back to 2001.
        EXPECT_GT(created, 116444736000000000ull + 10000000000000000ull);
    }
    QNSys::FileClose(file);

    EXPECT_EQ(QNSys::GetFileWriteTime(folder.Engine("old.txt").c_str()), 126444736000000000ull);
    // Zero also stands for failure, for a missing path as for an invalid handle.
    EXPECT_EQ(QNSys::GetFileWriteTime(folder.Engine("missing.txt").c_str()), 0u);
    EXPECT_EQ(QNSys::FileGetWriteTime(QNSys::NO_FILE), 0u);
}

TEST_F(QNSysFiles, CopyRefusesAnExistingTargetUnlessOverwriting)
{
    folder.Write("source.txt", "new content");
    folder.Write("target.txt", "old");
    // A write time far in the past, so the comparison after the copy can only match if the time
    // was carried over and not set afresh.
    const timespec times[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "source.txt").c_str(), times, 0), 0);
    const std::string source = folder.Engine("source.txt");
    const std::string target = folder.Engine("target.txt");

    EXPECT_FALSE(QNSys::FileCopy(source.c_str(), target.c_str(), false));
    EXPECT_EQ(folder.Read("target.txt"), "old");

    EXPECT_TRUE(QNSys::FileCopy(source.c_str(), target.c_str(), true));
    EXPECT_EQ(folder.Read("target.txt"), "new content");
    EXPECT_EQ(QNSys::GetFileWriteTime(target.c_str()), QNSys::GetFileWriteTime(source.c_str()));

    EXPECT_TRUE(QNSys::FileCopy(source.c_str(), folder.Engine("fresh.txt").c_str(), false));
    EXPECT_EQ(folder.Read("fresh.txt"), "new content");

    // A failed copy leaves nothing behind, not even a temporary file.
    EXPECT_FALSE(QNSys::FileCopy(folder.Engine("missing.txt").c_str(), folder.Engine("other.txt").c_str(), true));
    fs::create_directory(folder / "sub");
    // A folder as the source is refused even with overwriting allowed.
    EXPECT_FALSE(QNSys::FileCopy(folder.Engine("sub").c_str(), folder.Engine("copy_of_sub").c_str(), true));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path()))
        ++entries;
    // Either failed copy would raise this count if it left a target or a temporary file.
    EXPECT_EQ(entries, 4);  // source, target, fresh, sub
}

TEST_F(QNSysFiles, MoveRefusesAnExistingTarget)
{
    folder.Write("a.txt", "a");
    folder.Write("b.txt", "b");
    EXPECT_FALSE(QNSys::FileMove(folder.Engine("a.txt").c_str(), folder.Engine("b.txt").c_str()));
    // A refused move must change neither side.
    EXPECT_EQ(folder.Read("a.txt"), "a");
    EXPECT_EQ(folder.Read("b.txt"), "b");

    EXPECT_TRUE(QNSys::FileMove(folder.Engine("a.txt").c_str(), folder.Engine("c.txt").c_str()));
    EXPECT_FALSE(fs::exists(folder / "a.txt"));
    EXPECT_EQ(folder.Read("c.txt"), "a");

    fs::create_directories(folder / "dir/inner");
    // Folders move as a whole, with what they contain.
    EXPECT_TRUE(QNSys::FileMove(folder.Engine("dir").c_str(), folder.Engine("moved").c_str()));
    EXPECT_TRUE(fs::is_directory(folder / "moved/inner"));
    EXPECT_FALSE(QNSys::FileMove(folder.Engine("missing").c_str(), folder.Engine("x").c_str()));
}

TEST_F(QNSysFiles, DeleteRemovesFilesAndLinksButNotFolders)
{
    folder.Write("outside/keep.txt", "keep");
    folder.Write("tree/file.txt", "x");
    fs::create_directory_symlink(folder / "outside", folder / "tree/link");

    EXPECT_FALSE(QNSys::FileDelete(folder.Engine("tree").c_str()));
    // Removes the link itself and not the folder it points to; the last check confirms that the
    // file behind it survives.
    EXPECT_TRUE(QNSys::FileDelete(folder.Engine("tree\\link").c_str()));
    EXPECT_TRUE(QNSys::FileDelete(folder.Engine("tree\\file.txt").c_str()));
    EXPECT_FALSE(QNSys::FileDelete(folder.Engine("tree\\file.txt").c_str()));
    // Works only because the link and the file are already gone: RemoveFolder does not remove a
    // folder with contents.
    EXPECT_TRUE(QNSys::RemoveFolder(folder.Engine("tree").c_str()));
    EXPECT_EQ(folder.Read("outside/keep.txt"), "keep");
}

TEST_F(QNSysFiles, FoldersAreCreatedOneLevelAtATime)
{
    EXPECT_TRUE(QNSys::CreateFolder(folder.Engine("one").c_str()));
    // A folder that already exists counts as success, and the next call shows that a trailing
    // separator is accepted.
    EXPECT_TRUE(QNSys::CreateFolder(folder.Engine("one").c_str()));
    EXPECT_TRUE(QNSys::CreateFolder(folder.Engine("one\\two\\").c_str()));
    // Missing parents are not created on the way, so the caller has to create each level in turn.
    EXPECT_FALSE(QNSys::CreateFolder(folder.Engine("missing\\child").c_str()));
    folder.Write("plain", "file");
    // A plain file of that name is a failure, unlike an existing folder.
    EXPECT_FALSE(QNSys::CreateFolder(folder.Engine("plain").c_str()));

    // Existence covers folders as well as files.
    EXPECT_TRUE(QNSys::FileExists(folder.Engine("one\\two").c_str()));
    EXPECT_TRUE(QNSys::FileExists(folder.Engine("plain").c_str()));
    EXPECT_FALSE(QNSys::FileExists(folder.Engine("nothing").c_str()));

    EXPECT_FALSE(QNSys::RemoveFolder(folder.Engine("one").c_str()));  // not empty
    EXPECT_TRUE(QNSys::RemoveFolder(folder.Engine("one\\two").c_str()));
    EXPECT_TRUE(QNSys::RemoveFolder(folder.Engine("one").c_str()));
    EXPECT_FALSE(QNSys::RemoveFolder(folder.Engine("one").c_str()));
}

TEST_F(QNSysFiles, PathsResolveWithoutRegardToCase)
{
    // The names on disk have mixed case, while the path below is all lower case, so each level of
    // it has to be matched without regard to case.
    folder.Write("Data/Scripts/Init.nut", "print(1)");
    const std::string lower = folder.Engine("data\\scripts\\init.nut");
    EXPECT_TRUE(QNSys::FileExists(lower.c_str()));
    EXPECT_EQ(QNSys::GetFileSize(lower.c_str()), 8u);

    QNSys::Handle file = QNSys::FileOpen(lower.c_str(), 0);
    ASSERT_NE(file, QNSys::NO_FILE);
    EXPECT_EQ(ReadAll(file), "print(1)");
    QNSys::FileClose(file);

    // New names are created as written, inside the folders that exist.
    file = QNSys::FileOpen(folder.Engine("DATA\\SCRIPTS\\New.txt").c_str(), 1);
    ASSERT_NE(file, QNSys::NO_FILE);
    QNSys::FileClose(file);
    EXPECT_TRUE(fs::exists(folder / "Data/Scripts/New.txt"));
    // Resolves to the existing Data/Scripts and so succeeds without making a second folder,
    // "data", beside "Data".
    EXPECT_TRUE(QNSys::CreateFolder(folder.Engine("data\\SCRIPTS").c_str()));
    EXPECT_FALSE(fs::exists(folder / "data"));

    char resolved[4096];
    ASSERT_TRUE(QNSys::ResolvePath(lower.c_str(), resolved, sizeof(resolved)));
    EXPECT_EQ(std::string(resolved), folder / "Data/Scripts/Init.nut");
    // Eight bytes cannot hold the resolved path. The call fails and leaves an empty string, so the
    // caller sees neither a cut-off path nor the earlier result.
    EXPECT_FALSE(QNSys::ResolvePath(lower.c_str(), resolved, 8));
    EXPECT_STREQ(resolved, "");
}
