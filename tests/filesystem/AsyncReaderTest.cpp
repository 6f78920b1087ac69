/*
 * Checks archive entries opened through an asynchronous reader by comparing what comes back with
 * the bytes that went into the archive. Tests build an archive in memory, write it to a temporary
 * folder and open it with a reader attached. A packed entry then either holds one of the reader's
 * request slots or reports slot -1 and is inflated by the thread that reads it. The parameterised
 * fixture covers normal, crowded, damaged and truncated reads, and the plain tests after it cover
 * a reader that was never started, was stopped early or could not get its thread. Damage cases run
 * under a time limit so that an endless wait shows up as a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "TempRoot.h"
#include "TimeLimit.h"
#include "app/JobManager.h"
#include "app/JobPackageServices.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/FilePacked.h"
#include "filesystem/packages/InflateStream.h"
#include "filesystem/packages/PackedArchive.h"
#include "support/SanitizerBuild.h"

namespace
{

using Packages::CAsyncReader;

// Reads until a call returns 0, so the end of the entry and a failed read look the same here;
// callers tell them apart by comparing the result with the expected content. Short reads are fine,
// since just the bytes reported by the call are appended.
std::string ReadInPieces(IFile& file, uint32_t piece)
{
    std::string out;
    std::vector<char> buffer(piece);
    for (;;)
    {
        const uint32_t got = file.Read(buffer.data(), piece);
        if (got == 0)
            break;
        out.append(buffer.data(), got);
    }
    return out;
}

// The same tests with decompression on the job manager's workers and inline
// on the reader thread.
class AsyncArchiveTest : public testing::TestWithParam<bool>
{
protected:
    // The services must exist before the reader, which receives a bare pointer to them. In the job
    // manager runs, the manager and its three workers come before both.
    void SetUp() override
    {
        if (GetParam())
        {
            manager = std::make_unique<CJobManager>();
            manager->StartWorkers(3);
            services = std::make_unique<CJobPackageServices>(*manager, nullptr);
        }
        else
            services = std::make_unique<Packages::CInlinePackageServices>();
        reader = std::make_unique<CAsyncReader>(services.get());
        ASSERT_TRUE(reader->Start());
    }
    // Tears down in the reverse order of use: archives hold a pointer to the reader, the reader
    // one to the services, and the job-based services refer to the manager. Resetting a lower
    // layer first would leave the one above with a dangling pointer. Files opened by a test are
    // locals, so they are gone by now.
    void TearDown() override
    {
        archives.clear();
        reader.reset();
        services.reset();
        if (manager)
            manager->StopThreads();
    }

    // Names the file after the number of archives loaded so far, so a test's first archive is
    // a0.bin, a name the truncation test relies on. The returned reference survives later loads
    // because the vector holds pointers and growing it does not move the archives.
    CPackedArchive& Load(const std::string& bytes)
    {
        const std::string name = "a" + std::to_string(archives.size()) + ".bin";
        root.Write(name, bytes);
        std::string reason;
        archives.push_back(CPackedArchive::Open(String((root.Text() + "/" + name).c_str()), reader.get(), &reason));
        EXPECT_TRUE(archives.back()) << reason;
        return *archives.back();
    }
    // The caller owns the result, which must go before the archive it came from. A null entry
    // stays null through the cast, so tests check for it.
    static std::unique_ptr<CFilePacked> Open(CPackedArchive& archive, const std::string& path)
    {
        return std::unique_ptr<CFilePacked>(static_cast<CFilePacked*>(archive.OpenEntry(CPath(String(path.c_str())))));
    }

    // Declared first and so destroyed last, after the archives whose files lie in it.
    CTempRoot root;
    // Stays null in the inline runs; TearDown tests for that before stopping threads.
    std::unique_ptr<CJobManager> manager;
    std::unique_ptr<Packages::IPackageServices> services;
    std::unique_ptr<CAsyncReader> reader;
    std::vector<std::unique_ptr<CPackedArchive>> archives;
};

TEST_P(AsyncArchiveTest, EntriesReadWholeAndInSmallPieces)
{
    const std::vector<SArchiveEntry> entries = {
        {"data\\stored.txt", Pattern(70000, 1), false, 5},
        {"data\\packed.txt", Pattern(400000, 2), true, 6},
        {"data\\empty.txt", "", true},
        {"data\\empty_stored.txt", "", false},
        {"data\\noise.bin", RandomBytes(3 * kInflateStep + 1234, 3), true},
        // Packed and inflated bytes over several of the stretches made
        // present ahead of the reads and inflate steps, ending mid-page.
        {"data\\big_noise.bin", RandomBytes(2 * kPrefaultStretch + 4321, 4), true},
        {"data\\big.txt", Pattern(3 * kPrefaultStretch + 77, 5), true},
    };
    // Receives the bytes of each entry as they lie in the archive; their size, not the content's,
    // decides below whether a request slot is expected.
    std::vector<std::string> blobs;
    CPackedArchive& archive = Load(BuildArchive(entries, &blobs));
    for (uint32_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(entries[i].name);
        auto file = Open(archive, entries[i].name);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->IsOpen());
        EXPECT_TRUE(file->IsPacked());
        EXPECT_EQ(file->GetSize(), entries[i].content.size());
        EXPECT_EQ(file->GetWriteTime(), entries[i].writeTime);
        // The reader takes the entries packed into more than one block;
        // those of one block (packed.txt, a pattern that deflates well) are
        // inflated by their first read.
        EXPECT_EQ(file->GetRequestSlot() >= 0, entries[i].packed && blobs[i].size() > kPackedBlock);
        EXPECT_EQ(ReadInPieces(*file, 1000), entries[i].content);
        EXPECT_TRUE(file->IsEOF());

        // The whole-entry read gives the same bytes.
        std::string whole(entries[i].content.size(), '\0');
        EXPECT_EQ(archive.ReadEntry(i, whole.data(), uint32_t(whole.size()), 0), whole.size());
        EXPECT_EQ(whole, entries[i].content);

        // End of file means standing exactly at the end: it was true after the full read above,
        // but 10 bytes further on it must be false although a read there still gives nothing.
        EXPECT_TRUE(file->Seek(int32_t(entries[i].content.size()) + 10));
        char c = 0;
        EXPECT_EQ(file->Read(&c, 1), 0u);
        EXPECT_FALSE(file->IsEOF());
        // An entry cannot be reopened for writing, and the refused attempt must leave it open for
        // reading.
        EXPECT_FALSE(file->OpenWrite(String("data\\x"), false));
        EXPECT_TRUE(file->IsOpen());
        EXPECT_TRUE(file->Close());
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(file->GetSize(), IFile::kUnknownSize);
    }
    // Every file was closed inside the loop, so a slot still busy here was not given back.
    EXPECT_EQ(reader->GetBusySlotCount(), 0);
}

// Thread t reads entries t and t + 8 in three rounds, so thread 1 takes 1 and 9 and no entry is
// shared between threads. What they do share is the archive, the reader and its slots. The mix
// covers stored entries (1, 5, 9 and 13) and packed ones, with both random and patterned content.
TEST_P(AsyncArchiveTest, EightThreadsReadDifferentEntriesAtOnce)
{
    std::vector<SArchiveEntry> entries;
    for (uint32_t i = 0; i < 16; ++i)
        entries.push_back({"data\\e" + std::to_string(i), i % 3 == 0 ? RandomBytes(100000 + i, i) : Pattern(150000 + i * 1000, i),
                           i % 4 != 1});
    CPackedArchive& archive = Load(BuildArchive(entries));
    // One counter per thread, each written by its own thread and read after the joins, so no lock
    // is needed.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
            {
                for (uint32_t i = t; i < entries.size(); i += 8)
                {
                    auto file = Open(archive, entries[i].name);
                    if (!file || ReadInPieces(*file, 4096 + t * 100) != entries[i].content)
                        ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(reader->GetBusySlotCount(), 0);
}

// Random content of at least one block does not shrink when packed, so each of the 33 entries
// qualifies for a slot. Keeping them open together uses up the slots, and the last one must fall
// back to slot -1 yet still read correctly.
TEST_P(AsyncArchiveTest, AThirtyThirdOpenEntryIsInflatedByItsOpener)
{
    std::vector<SArchiveEntry> entries;
    for (uint32_t i = 0; i < 33; ++i)
        entries.push_back({"data\\f" + std::to_string(i), RandomBytes(kPackedBlock + 100 * i, i), true});
    CPackedArchive& archive = Load(BuildArchive(entries));
    std::vector<std::unique_ptr<CFilePacked>> files;
    for (const SArchiveEntry& entry : entries)
    {
        files.push_back(Open(archive, entry.name));
        ASSERT_TRUE(files.back());
    }
    EXPECT_EQ(reader->GetBusySlotCount(), CAsyncReader::kSlotCount);
    EXPECT_EQ(files.back()->GetRequestSlot(), -1);
    for (uint32_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(ReadInPieces(*files[i], 3000), entries[i].content) << i;
    // Destroying the files without an explicit Close must free their slots too.
    files.clear();
    EXPECT_EQ(reader->GetBusySlotCount(), 0);
}

TEST_P(AsyncArchiveTest, ADamagedEntryFailsWithinATimeLimit)
{
    const std::string content = Pattern(1 << 20, 7);
    std::vector<std::string> blobs;
    std::string bytes = BuildArchive({{"data\\good", "fine", true}, {"data\\bad", content, true}}, &blobs);
    const size_t start = BlobStart(bytes, blobs, 1);
    // Flips bits in 200 bytes from the middle of the packed data. XOR with a nonzero value changes
    // every byte it touches, so the damage is certain whatever the data was.
    for (size_t i = start + blobs[1].size() / 2; i < start + blobs[1].size() / 2 + 200; ++i)
        bytes[i] = char(bytes[i] ^ 0xA5);
    CPackedArchive& archive = Load(bytes);

    // A failed ASSERT_TRUE in here returns from the lambda alone, not from the test.
    EXPECT_TRUE(FinishesWithin(std::chrono::seconds(20), [&] {
        auto file = Open(archive, "data\\bad");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetSize(), content.size());
        const std::string got = ReadInPieces(*file, 50000);
        // How much arrives before the damage is left open; what matters is that the read ends
        // short of the full content.
        EXPECT_LT(got.size(), content.size());
        EXPECT_TRUE(file->Close());
        // Closing without reading returns too.
        auto unread = Open(archive, "data\\bad");
        EXPECT_TRUE(unread->Close());
    }));
    // The damage must stay confined to its entry: the neighbour still reads through the same
    // archive and reader.
    auto good = Open(archive, "data\\good");
    EXPECT_EQ(ReadInPieces(*good, 10), "fine");
}

TEST_P(AsyncArchiveTest, AnArchiveCutShortAfterOpeningFailsTheEntry)
{
    const std::string content = RandomBytes(5 * kInflateStep, 8);
    CPackedArchive& archive = Load(BuildArchive({{"data\\big", content, true}}));
    // The archive is already open, so its entry list is known and the missing data is noticed
    // during the read. The list lies ahead of the data, and random content packs to about its own
    // size, so losing 100000 bytes from the end cuts into this entry.
    std::filesystem::resize_file(root.Path() / "a0.bin", std::filesystem::file_size(root.Path() / "a0.bin") - 100000);
    EXPECT_TRUE(FinishesWithin(std::chrono::seconds(20), [&] {
        auto file = Open(archive, "data\\big");
        ASSERT_TRUE(file);
        std::string got = ReadInPieces(*file, 65536);
        EXPECT_LT(got.size(), content.size());
        EXPECT_TRUE(file->Close());
    }));
}

// A packed entry whose stream inflates to more bytes than its recorded size
// is refused by the reader thread's path as by the inline one: a read that
// reaches the end comes back with nothing, whether the overrun lies in the
// step that fills the output or in a later one.
TEST_P(AsyncArchiveTest, AnEntryLongerThanItsSizeReadsAsInline)
{
    const std::string content = Pattern(3 * kInflateStep + 5000, 9);
    // The three sizes place the overrun differently: one byte too many in the last step, an output
    // filled exactly at a step boundary with more data to come, and an output of 1000 bytes that
    // the first step already exceeds.
    for (uint32_t recorded : {uint32_t(content.size() - 1), uint32_t(3 * kInflateStep), 1000u})
    {
        SCOPED_TRACE(recorded);
        std::string bytes = BuildArchive({{"data\\long", content, true}});
        // Two 4-byte fields and the 9 characters of the name come first, which puts the size at
        // offset 17. It is patched least significant byte first, so 1000 becomes E8 03 00 00.
        const size_t sizeField = 4 + 4 + std::string("data\\long").size();
        for (int i = 0; i < 4; ++i)
            bytes[sizeField + i] = char((recorded >> (8 * i)) & 0xFF);
        CPackedArchive& archive = Load(bytes);
        // Sized for the real content rather than the smaller recorded size.
        std::vector<char> buffer(content.size());
        EXPECT_FALSE(archive.InflateEntry(0, reinterpret_cast<uint8_t*>(buffer.data())));
        EXPECT_TRUE(FinishesWithin(std::chrono::seconds(20), [&] {
            auto file = Open(archive, "data\\long");
            ASSERT_TRUE(file);
            // Confirms that the reader took this entry; otherwise the read below would test the
            // inline path a second time.
            EXPECT_GE(file->GetRequestSlot(), 0);
            EXPECT_EQ(file->Read(buffer.data(), recorded), 0u);
            EXPECT_TRUE(file->Close());
        }));
    }
}

// Runs every test of the fixture twice, with Inline or JobManager at the end of its name.
INSTANTIATE_TEST_SUITE_P(Services, AsyncArchiveTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "JobManager" : "Inline"; });

// Start is never called, so the entry must get no slot; waiting for a thread that does not exist
// would hang.
TEST(AsyncReader, WithoutItsThreadEntriesAreInflatedByTheirFirstRead)
{
    CTempRoot root;
    const std::string content = Pattern(300000, 1);
    root.Write("a.bin", BuildArchive({{"data\\p", content, true}}));
    CAsyncReader reader;
    auto archive = CPackedArchive::Open(String((root.Text() + "/a.bin").c_str()), &reader, nullptr);
    ASSERT_TRUE(archive);
    // The entry was stored with a backslash and is asked for with a forward slash; both must name
    // the same entry.
    std::unique_ptr<IFile> file(archive->OpenEntry(CPath(String("data/p"))));
    ASSERT_TRUE(file);
    EXPECT_EQ(static_cast<CFilePacked*>(file.get())->GetRequestSlot(), -1);
    EXPECT_EQ(ReadInPieces(*file, 7777), content);
}

TEST(AsyncReader, StoppedReaderKeepsOpenEntriesReadable)
{
    CTempRoot root;
    const std::string content = Pattern(300000, 2);
    root.Write("a.bin", BuildArchive({{"data\\p", content, true}}));
    CAsyncReader reader;
    ASSERT_TRUE(reader.Start());
    auto archive = CPackedArchive::Open(String((root.Text() + "/a.bin").c_str()), &reader, nullptr);
    std::unique_ptr<IFile> served(archive->OpenEntry(CPath(String("data/p"))));
    reader.Stop();
    // Served before the stop, or dropped by it: right bytes or none, never a hang.
    const std::string got = ReadInPieces(*served, 65536);
    EXPECT_TRUE(got == content || got.empty());
    EXPECT_TRUE(served->Close());
    // Opened after the stop, this entry has no reader thread to depend on, so here the full
    // content is required.
    std::unique_ptr<IFile> later(archive->OpenEntry(CPath(String("data/p"))));
    EXPECT_EQ(ReadInPieces(*later, 65536), content);
}

#if !defined(CORV_TEST_UNDER_ASAN) && !defined(CORV_TEST_UNDER_TSAN)
// In a child whose address space has no room for a thread stack: exits with
// the number of failures reported times 10 plus 1 when the entry still reads.
[[noreturn]] void StartReaderWithoutRoomForAStack(const std::string& archivePath, const std::string& content)
{
    // The archive is opened before the limit is set, so that opening it does not compete for the
    // little memory left.
    Packages::CInlinePackageServices services;
    CAsyncReader reader(&services);
    auto archive = CPackedArchive::Open(String(archivePath.c_str()), &reader, nullptr);
    if (!archive)
        std::_Exit(100);
    long pages = 0;
    // The first number in statm is the size of the whole address space in pages, the same quantity
    // that RLIMIT_AS limits. If it cannot be read, pages stays 0 and the child exits with 101.
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // Room for inflating a small entry, none for a 512 KiB stack.
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + 256 * 1024;
    const rlimit rl{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0)
        std::_Exit(101);
    const bool started = reader.Start();
    std::unique_ptr<IFile> file(archive->OpenEntry(CPath(String("data/p"))));
    const bool reads = file && ReadInPieces(*file, 1000) == content;
    // A thread that did start adds 50, so that case gives 51 when the entry reads and cannot pass
    // for the expected 11. _Exit skips destructors and exit handlers, which might need memory that
    // is no longer available.
    std::_Exit((started ? 50 : 0) + services.GetThreadStartFailures() * 10 + (reads ? 1 : 0));
}

// The limit is set in a child process, so the test program itself keeps its memory. Code 11 stands
// for one reported start failure (10) plus an entry that still reads (1).
TEST(AsyncReaderDeathTest, AFailedThreadStartIsReportedAndEntriesStillRead)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    CTempRoot root;
    const std::string content = Pattern(5000, 3);
    root.Write("a.bin", BuildArchive({{"data\\p", content, true}}));
    EXPECT_EXIT(StartReaderWithoutRoomForAStack(root.Text() + "/a.bin", content), testing::ExitedWithCode(11), "");
}
#endif

} // namespace
