/*
 * Checks the reading of packed archives: a header of records followed by the entries' bytes,
 * stored plainly or as zlib streams. The tests build an archive as a string, sometimes patch bytes
 * in it, write it to a temporary file and open that. Entries are then read by index in pieces,
 * inflated whole, or opened as files, and the archive's seek counter shows when work was repeated.
 * A malformed header is refused on opening with a reason, while a damaged stream is noticed when
 * its entry is inflated, and then gives no bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ArchiveBuilder.h"
#include "TempRoot.h"
#include "core/MurmurHash2.h"
#include "filesystem/packages/FilePacked.h"
#include "filesystem/packages/InflateStream.h"
#include "filesystem/packages/PackedArchive.h"
#include "support/RecordingMessageSink.h"

namespace
{

class PackedArchiveTest : public testing::Test
{
protected:
    // Each call overwrites the same a.bin, so a test works with one archive at a time. The result
    // is null when the archive is refused, and reason, if given, then says why.
    std::unique_ptr<CPackedArchive> Make(const std::string& bytes, std::string* reason = nullptr)
    {
        root.Write("a.bin", bytes);
        return CPackedArchive::Open(String((root.Text() + "/a.bin").c_str()), nullptr, reason);
    }

    // Reads on from where the last piece ended until a read returns 0. A failed read also returns
    // 0, so it shows as content that is too short.
    static std::string ReadAll(CPackedArchive& archive, uint32_t index, uint32_t piece)
    {
        std::string out;
        std::vector<char> buffer(piece);
        for (uint32_t position = 0;;)
        {
            const uint32_t got = archive.ReadEntry(index, buffer.data(), piece, position);
            if (got == 0)
                break;
            out.append(buffer.data(), got);
            position += got;
        }
        return out;
    }

    CTempRoot root;
};

TEST_F(PackedArchiveTest, AnArchiveWithoutEntriesIsEightBytes)
{
    std::string bytes = BuildArchive({});
    // The 4-byte entry count and the 4-byte data start are all that is left without records, so
    // the data would begin at 8.
    ASSERT_EQ(bytes.size(), 8u);
    auto archive = Make(bytes);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->GetEntryCount(), 0u);
    EXPECT_EQ(archive->GetDataStart(), 8u);
}

TEST_F(PackedArchiveTest, StoredPackedAndEmptyEntriesReadWholeAndInPieces)
{
    const std::vector<SArchiveEntry> entries = {
        {"data\\stored.txt", Pattern(5000, 1), false, 111},
        {"data\\packed.txt", Pattern(300000, 2), true, 222},
        {"data\\empty_stored.txt", "", false},
        {"data\\empty_packed.txt", "", true},
        {"data\\noise.bin", RandomBytes(200000, 3), true},
    };
    auto archive = Make(BuildArchive(entries));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->GetEntryCount(), entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(archive->GetEntrySize(i), entries[i].content.size());
        EXPECT_EQ(archive->GetEntryWriteTime(i), entries[i].writeTime);
        EXPECT_EQ(archive->GetEntryPath(i), String(entries[i].name.c_str()));
        // One byte, an odd size, a power of two, and a size above the largest entry of 300000
        // bytes, which is read in a single call.
        for (uint32_t piece : {1u, 777u, 65536u, 1u << 20})
        {
            // The two long entries would need 200000 calls or more each when read byte by byte.
            if (piece == 1 && entries[i].content.size() > 6000)
                continue;
            EXPECT_EQ(ReadAll(*archive, i, piece), entries[i].content) << "pieces of " << piece;
        }
        // The extra byte keeps the vector from being empty for entries without content, since an
        // empty vector may give a null pointer.
        std::vector<uint8_t> whole(entries[i].content.size() + 1);
        EXPECT_TRUE(archive->InflateEntry(i, whole.data()));
        EXPECT_EQ(std::memcmp(whole.data(), entries[i].content.data(), entries[i].content.size()), 0);
    }
}

TEST_F(PackedArchiveTest, ReadsAtOrPastTheEndLeaveTheDestinationAlone)
{
    auto archive = Make(BuildArchive({{"data\\s", "abcdef", false}, {"data\\p", "ghijkl", true}}));
    ASSERT_TRUE(archive);
    for (uint32_t index : {0u, 1u})
    {
        char buffer[16];
        std::memset(buffer, '#', sizeof(buffer));
        // The entry has 6 bytes, so position 6 is exactly the end and 100 lies far beyond it; both
        // count as nothing to read and not as a partial read.
        EXPECT_EQ(archive->ReadEntry(index, buffer, 4, 6), 0u);
        EXPECT_EQ(archive->ReadEntry(index, buffer, 4, 100), 0u);
        EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(archive->ReadEntry(index, buffer, 16, 4), 2u);
        EXPECT_EQ(std::string(buffer, 2), index == 0 ? "ef" : "kl");
        // Of the 16 bytes asked for, only the 2 from position 4 on exist, and nothing may be
        // written behind them, not even for the packed entry.
        EXPECT_EQ(buffer[2], '#');
    }
}

TEST_F(PackedArchiveTest, ConsecutivePiecesOfAStoredEntrySeekOnceAtMost)
{
    const std::string content = Pattern(100000, 9);
    auto archive = Make(BuildArchive({{"data\\a", "x", false}, {"data\\b", content, false}}));
    ASSERT_TRUE(archive);
    // Counted from here because opening the archive may have moved the file position already.
    const uint32_t before = archive->GetSeekCount();
    EXPECT_EQ(ReadAll(*archive, 1, 4096), content);
    // The 25 pieces follow each other in the file, so one seek to the entry's start has to serve
    // them all.
    EXPECT_LE(archive->GetSeekCount() - before, 1u);
    // Going back needs a seek.
    char c = 0;
    EXPECT_EQ(archive->ReadEntry(1, &c, 1, 0), 1u);
    EXPECT_EQ(c, content[0]);
    EXPECT_EQ(archive->GetSeekCount() - before, 2u);
}

TEST_F(PackedArchiveTest, ASmallPackedEntryReadWholeIsNotInflatedAgainAtItsEnd)
{
    const std::string content = Pattern(3000, 4);
    auto archive = Make(BuildArchive({{"data\\small", content, true}}));
    ASSERT_TRUE(archive);
    // Takes a plain pointer while the archive stays owned by the variable above, which is declared
    // first and so outlives the file.
    CFilePacked file(archive.get());
    ASSERT_TRUE(file.OpenIndex(0, String("data\\small")));
    // 16 bytes longer than the content, so the first read asks past the end and gets the whole
    // entry in one call.
    std::string buffer(content.size() + 16, '#');
    ASSERT_EQ(file.Read(buffer.data(), uint32_t(buffer.size())), content.size());
    EXPECT_EQ(buffer.substr(0, content.size()), content);
    // Each inflate goes back to the entry's start in the archive file.
    const uint32_t seeks = archive->GetSeekCount();
    EXPECT_EQ(file.Read(buffer.data(), 16), 0u);
    EXPECT_TRUE(file.IsEOF());
    EXPECT_EQ(archive->GetSeekCount(), seeks) << "the end read inflated the entry again";
    // Going back still reads.
    file.Seek(2990);
    // From 2990 on, 10 of the 3000 bytes are left.
    EXPECT_EQ(file.Read(buffer.data(), 16), 10u);
    EXPECT_EQ(buffer.substr(0, 10), content.substr(2990));
}

TEST_F(PackedArchiveTest, LookupIgnoresCaseAndSeparators)
{
    auto archive = Make(BuildArchive({{"Data/Scripts/Init.nut", "init", true}, {"data\\other.txt", "o", false}}));
    ASSERT_TRUE(archive);
    // The entry was packed with capitals and forward slashes. Case, the kind of separator and a
    // doubled separator must all make no difference to the lookup.
    for (const char* path : {"data\\scripts\\init.nut", "DATA/SCRIPTS/INIT.NUT", "data//Scripts\\init.nut"})
        EXPECT_EQ(archive->FindEntry(CPath(String(path))), 0) << path;
    EXPECT_EQ(archive->FindEntry(CPath(String("data/other.txt"))), 1);
    EXPECT_EQ(archive->FindEntry(CPath(String("data/missing.txt"))), -1);
}

// Two different paths whose texts share one MurmurHash2.
std::pair<std::string, std::string> FindHashCollision()
{
    std::unordered_map<uint32_t, std::string> seen;
    // The loop has no upper bound and ends at the first repeated hash. If the 32-bit values spread
    // evenly, about 77000 paths already make a repeat as likely as not.
    for (uint32_t i = 0;; ++i)
    {
        std::string path = "data\\f" + std::to_string(i) + ".txt";
        const uint32_t hash = MurmurHash2(path.data(), int32_t(path.size()), 0);
        // emplace leaves an existing entry alone and returns it, so found holds the earlier path
        // with this hash.
        auto [found, inserted] = seen.emplace(hash, path);
        if (!inserted)
            return {found->second, path};
    }
}

TEST_F(PackedArchiveTest, PathsSharingAHashFindTheirOwnEntries)
{
    const auto [first, second] = FindHashCollision();
    // The pair was found by hashing the raw text. If the archive hashed these paths in another
    // way, they might not collide there and the test would prove nothing.
    ASSERT_EQ(CPackedArchive::HashPath(CPath(String(first.c_str()))),
              CPackedArchive::HashPath(CPath(String(second.c_str()))));
    auto archive = Make(BuildArchive({{first, "first", false}, {second, "second", true}}));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->FindEntry(CPath(String(first.c_str()))), 0);
    EXPECT_EQ(archive->FindEntry(CPath(String(second.c_str()))), 1);
    EXPECT_EQ(ReadAll(*archive, 1, 100), "second");
}

TEST_F(PackedArchiveTest, MalformedArchivesAreRefusedWithAReason)
{
    const std::string good = BuildArchive({{"data\\a.txt", "hello", false}, {"data\\b.txt", Pattern(1000, 1), true}});
    // Takes the bytes by value and returns the changed copy, so the good archive can be used for
    // every case. The value is written with its low byte first.
    auto patchU32 = [](std::string bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // First record: length at 4, name at 8 (11 bytes), size at 19, packed size
    // at 23, offset at 27, time at 35; the second record starts at 43.
    std::string longName = BuildArchive({{std::string(1024, 'n'), "x", false}});
    struct SCase
    {
        const char* what;
        std::string bytes;
    };
    // The positions in the second record start at 43: 43 + 4 + 11 = 58 is its size, 8 further its
    // offset, and 24 further, at 82, the data start that follows the last record. The right data
    // start is 86; 8 would lie inside the header, and the file's size would leave no room for the
    // blobs.
    const SCase cases[] = {
        {"empty file", ""},
        {"count cut short", good.substr(0, 3)},
        {"count beyond the file", patchU32(good, 0, 1000000)},
        {"header cut inside a record", good.substr(0, 30)},
        {"name of 1024 bytes", longName},
        {"name length beyond the file", patchU32(good, 4, 0x7FFFFFFF)},
        {"data start too small", patchU32(good, 43 + 4 + 11 + 24, 8)},
        {"data start too large", patchU32(good, 43 + 4 + 11 + 24, uint32_t(good.size()))},
        {"stored entry past the end", patchU32(good, 19, 1000000)},
        {"packed entry past the end", patchU32(good, 43 + 4 + 11 + 8, 1000000)},
        {"offset past the end", patchU32(good, 27, 0xFFFFFFF0)},
        {"packed entry larger than deflate can give", patchU32(good, 43 + 4 + 11, 0xFFFFFFF0)},
        {"blob cut short", good.substr(0, good.size() - 1)},
    };
    for (const SCase& c : cases)
    {
        std::string reason;
        EXPECT_FALSE(Make(c.bytes, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    std::string reason;
    EXPECT_TRUE(Make(good, &reason));
    EXPECT_FALSE(CPackedArchive::Open(String((root.Text() + "/missing.bin").c_str()), nullptr, &reason));
    EXPECT_TRUE(reason.empty()) << "a missing archive is not malformed";
}

TEST_F(PackedArchiveTest, DamagedPackedEntriesGiveNoBytes)
{
    const std::string content = Pattern(200000, 4);
    std::vector<std::string> blobs;
    const std::string good = BuildArchive({{"data\\p", content, true}}, &blobs);
    const size_t start = BlobStart(good, blobs, 0);
    const size_t blobSize = blobs[0].size();
    // The count, the name length and the 6 bytes of the name come first, so the size is at 14 and
    // the packed size at 18.
    const size_t sizeField = 4 + 4 + 6;
    const size_t packedField = sizeField + 4;

    std::string flipped = good;
    // Changes 64 bytes a third of the way into the stream, so its beginning is still good. XOR
    // with a value other than zero alters every byte it touches.
    for (size_t i = start + blobSize / 3; i < start + blobSize / 3 + 64; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);
    std::string badHeader = good;
    // The low four bits of a zlib stream's first byte name the method, and deflate is 8; here they
    // are 2.
    badHeader[start] = 0x12;
    auto patchU32 = [](std::string bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct SCase
    {
        const char* what;
        std::string bytes;
    };
    const SCase cases[] = {
        {"corrupt data", flipped},
        {"not a zlib stream", badHeader},
        {"size larger than the stream", patchU32(good, sizeField, uint32_t(content.size() + 1))},
        {"size smaller than the stream", patchU32(good, sizeField, uint32_t(content.size() - 1))},
        {"stream cut short", patchU32(good, packedField, uint32_t(blobSize - 10))},
    };
    for (const SCase& c : cases)
    {
        auto archive = Make(c.bytes);
        // The damage is in the stream or in sizes that still look possible, so the archive itself
        // opens.
        ASSERT_TRUE(archive) << c.what;
        // Large enough for the case whose header claims one byte more than the content.
        std::vector<char> buffer(content.size() + 2);
        // Even where the first part would inflate correctly, none of it is handed out.
        EXPECT_EQ(archive->ReadEntry(0, buffer.data(), uint32_t(buffer.size()), 0), 0u) << c.what;
        EXPECT_FALSE(archive->InflateEntry(0, reinterpret_cast<uint8_t*>(buffer.data()))) << c.what;
        // Opened as a file (inflated whole: no reader here), the entry is
        // named once with its archive; the reads after say nothing more.
        CRecordingMessageSink sink;
        std::unique_ptr<IFile> file(archive->OpenEntry(CPath(String("data\\p"))));
        ASSERT_TRUE(file) << c.what;
        // The size comes from the header, right or wrong, although the content cannot be read.
        // Comparing with a std::string compares the texts and not the pointers.
        EXPECT_EQ(file->GetSize(), c.what == std::string("size larger than the stream") ? content.size() + 1
                  : c.what == std::string("size smaller than the stream")                ? content.size() - 1
                                                                                          : content.size());
        EXPECT_EQ(file->Read(buffer.data(), 100), 0u) << c.what;
        EXPECT_EQ(file->Read(buffer.data(), 100), 0u) << c.what;
        EXPECT_EQ(sink.lines, (std::vector<std::string>{"Archive entry \"data/p\" is not used: it does not inflate in "
                                                         "the archive \"" + root.Text() + "/a.bin\""}))
            << c.what;
    }
}

TEST(InflateStream, StepsNeverExceedTheStepAndTrailingBytesFail)
{
    // Three full steps and a remainder, so the output cannot be made in a single step.
    const std::string content = Pattern(3 * kInflateStep + 12345, 5);
    const std::string packed = ZlibCompress(content);
    std::vector<uint8_t> out(content.size());
    CInflateStream stream(out.data(), uint32_t(out.size()));
    std::vector<uint32_t> steps;
    ASSERT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(packed.data()), uint32_t(packed.size()), true,
                            [&](uint32_t made) { steps.push_back(made); }));
    EXPECT_TRUE(stream.IsComplete());
    EXPECT_EQ(std::string(out.begin(), out.end()), content);
    // The callback gets the number of bytes each step made, and none may go over the limit.
    for (uint32_t step : steps)
        EXPECT_LE(step, kInflateStep);
    // The division rounds down. With each step limited, fewer calls than this could not have
    // reported the whole content.
    EXPECT_GE(steps.size(), content.size() / kInflateStep);

    // The stream itself is complete and its output has the right size, but two bytes are left
    // over, and that alone must make it fail.
    std::string trailing = packed + "xx";
    EXPECT_FALSE(InflateBuffer(uint32_t(content.size()), reinterpret_cast<const uint8_t*>(trailing.data()),
                               uint32_t(trailing.size()), out.data()));
}

} // namespace
