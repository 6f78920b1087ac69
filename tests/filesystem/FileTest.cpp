/*
 * Tests the two file classes directly, without a file system around them. CFileStd works on files
 * below a temporary root: how it opens for writing, creates folders, fails on a missing file and
 * reports its end. CFileVirtual works on a shared byte vector, which the tests also inspect from
 * outside to see what a write did.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TempRoot.h"
#include "filesystem/FileStd.h"
#include "filesystem/FileVirtual.h"
#include "PrintString.h"

namespace
{
} // namespace

TEST(FileStd, OpenWriteTruncatesOrKeepsExistingContent)
{
    CTempRoot root;
    root.Write("a.txt", "hello world");
    String path = Str(root.Text() + "/a.txt");

    CFileStd keep;
    // The second argument keeps existing content, so one written byte changes just the first
    // letter. With false, as below, opening alone empties the file.
    ASSERT_TRUE(keep.OpenWrite(path, true));
    EXPECT_EQ(keep.Write("J", 1), 1u);
    EXPECT_TRUE(keep.Close());
    EXPECT_EQ(root.Read("a.txt"), "Jello world");

    CFileStd truncate;
    ASSERT_TRUE(truncate.OpenWrite(path, false));
    EXPECT_EQ(truncate.GetPath(), path);
    EXPECT_TRUE(truncate.Close());
    EXPECT_EQ(root.Read("a.txt"), "");
    EXPECT_FALSE(truncate.Close()) << "closing a closed file changes nothing";
    // Closing also forgets the path.
    EXPECT_TRUE(truncate.GetPath().IsEmpty());
}

TEST(FileStd, OpenWriteCreatesMissingFoldersWithEitherSeparator)
{
    CTempRoot root;
    CFileStd backslash;
    // Backslashes separate folders here too, even on platforms whose own separator is the slash.
    ASSERT_TRUE(backslash.OpenWrite(Str(root.Text() + "\\x\\y\\f.bin"), false));
    backslash.Close();
    CFileStd slash;
    ASSERT_TRUE(slash.OpenWrite(Str(root.Text() + "/x/z/g.bin"), false));
    slash.Close();
    EXPECT_TRUE(root.Exists("x/y/f.bin"));
    EXPECT_TRUE(root.Exists("x/z/g.bin"));
}

TEST(FileStd, MissingFileStaysClosedAndReadsNothing)
{
    CTempRoot root;
    CFileStd file;
    EXPECT_FALSE(file.OpenRead(Str(root.Text() + "/missing")));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), IFile::kUnknownSize);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_FALSE(file.IsPacked());
}

TEST(FileStd, EndOfFileAfterOpeningEmptyAndAfterReadingAll)
{
    CTempRoot root;
    root.Write("empty", "");
    root.Write("abc", "abc");
    CFileStd empty;
    ASSERT_TRUE(empty.OpenRead(Str(root.Text() + "/empty")));
    // The end is known straight after opening, before any read has run into it.
    EXPECT_TRUE(empty.IsEOF());
    empty.Close();

    CFileStd abc;
    ASSERT_TRUE(abc.OpenRead(Str(root.Text() + "/abc")));
    EXPECT_FALSE(abc.IsEOF());
    char buffer[8];
    // A short read returns the bytes available, 3 of the 8 asked for.
    EXPECT_EQ(abc.Read(buffer, 8), 3u);
    EXPECT_TRUE(abc.IsEOF());
    EXPECT_TRUE(abc.Seek(1));
    EXPECT_EQ(abc.Tell(), 1);
    EXPECT_TRUE(abc.SeekRelative(1));
    EXPECT_EQ(abc.Tell(), 2);
    EXPECT_TRUE(abc.SeekEnd());
    EXPECT_EQ(abc.Tell(), 3);
    EXPECT_NE(abc.GetWriteTime(), 0u);
    abc.Close();
}

TEST(FileVirtual, SeeksClampToTheContent)
{
    auto bytes = std::make_shared<VirtualFileBytes>(VirtualFileBytes{1, 2, 3, 4, 5, 6});
    CFileVirtual file(bytes);
    struct Case
    {
        bool relative;
        int32_t offset;
        int64_t expected;
    } cases[] = {
        {false, -5, 0}, {false, 4, 4}, {false, 100, 6}, {true, -2, 4}, {true, -100, 0}, {true, 50, 6},
    };
    // The cases share one file, so each relative one starts where the last stopped: 100 clamps to
    // 6, then -2 gives 4, -100 clamps to 0 and 50 clamps to 6.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.relative ? file.SeekRelative(c.offset) : file.Seek(c.offset));
        EXPECT_EQ(file.Tell(), c.expected) << (c.relative ? "relative " : "absolute ") << c.offset;
    }
    EXPECT_TRUE(file.IsEOF());
}

TEST(FileVirtual, WritePastTheEndGrowsExactlyAndKeepsTheHead)
{
    auto bytes = std::make_shared<VirtualFileBytes>(VirtualFileBytes{1, 2, 3, 4, 5, 6});
    CFileVirtual file(bytes);
    ASSERT_TRUE(file.Seek(4));
    const uint8_t ten[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // Starting at 4, ten bytes replace the last two and add eight, which makes 14. The file writes
    // into the same vector that the test holds.
    EXPECT_EQ(file.Write(ten, 10), 10u);
    EXPECT_EQ(file.Tell(), 14);
    ASSERT_EQ(bytes->size(), 14u);
    // Growth reserves no spare room, so capacity equals size.
    EXPECT_EQ(bytes->capacity(), 14u);
    EXPECT_EQ((VirtualFileBytes(bytes->begin(), bytes->begin() + 4)), (VirtualFileBytes{1, 2, 3, 4}));
    EXPECT_EQ(0, std::memcmp(bytes->data() + 4, ten, 10));

    ASSERT_TRUE(file.Seek(0));
    uint8_t back[20] = {};
    EXPECT_EQ(file.Read(back, 20), 14u);
    EXPECT_EQ(file.Read(back, 20), 0u);
}

TEST(FileVirtual, EmptyContentIsNotOpenAndAtItsEnd)
{
    auto bytes = std::make_shared<VirtualFileBytes>();
    CFileVirtual file(bytes);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.IsEOF());
    EXPECT_FALSE(file.IsPacked());
    EXPECT_EQ(file.GetSize(), 0u);
    // The path is ignored and the call still succeeds, although a file without content does not
    // count as open.
    EXPECT_TRUE(file.OpenRead(String("ignored")));
    EXPECT_TRUE(file.GetPath().IsEmpty());
}
