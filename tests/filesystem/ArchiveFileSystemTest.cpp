/*
 * Builds archives in memory, writes them under a temporary root and registers them with a file
 * system whose opener reads them through the job workers. The tests then ask for files by name,
 * and the text that comes back tells which source answered: in-memory file, loose file, or the
 * archive registered last. Refused archives are collected by the recording services, other
 * messages by a sink that a test sets up before the call it watches. The level tests let the level
 * list choose what is registered, and the last test checks the job services without a file system.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "TempRoot.h"
#include "app/JobManager.h"
#include "app/JobManagerHooks.h"
#include "app/JobPackageServices.h"
#include "app/PlayGoEmulation.h"
#include "app/ThreadConfigTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/FilePacked.h"
#include "filesystem/packages/PackedArchive.h"
#include "PrintString.h"
#include "core/MessageSink.h"
#include "support/RecordingMessageSink.h"

namespace
{

// Reads blocks until a read gives 0 bytes, appending only what each read returned, so short reads
// are fine. With full reads, 500000 bytes arrive as 122 blocks of 4096 and a last one of 288.
std::string ReadAll(const FileReaderPtr& reader)
{
    std::string out;
    char buffer[4096];
    for (uint32_t got; (got = reader->Read(buffer, sizeof(buffer))) != 0;)
        out.append(buffer, got);
    return out;
}

// Job-manager services that remember the archives they were told about.
class CRecordingServices : public CJobPackageServices
{
public:
    using CJobPackageServices::CJobPackageServices;
    // Stores "path: reason" as one copied string. The malformed-archive test splits it again at
    // the first ": ".
    void OnArchiveRefused(const char* path, const char* reason) override
    {
        refused.push_back(std::string(path) + ": " + reason);
    }
    std::vector<std::string> refused;
};

// The program's arrangement: job workers, the reader on them, and a file
// system on a temporary root whose archives are opened from real files.
class ArchiveFileSystemTest : public testing::Test
{
protected:
    // The workers start before the reader that runs on them, and the opener is set last, so no
    // archive can be opened before its reader runs.
    ArchiveFileSystemTest()
    {
        manager.StartWorkers(3);
        reader.Start();
        fs.SetArchiveOpener(CPackedArchive::MakeOpener(fs, &reader, services));
    }
    // The threads stop in the destructor's body, before any member is destroyed, so no worker is
    // left running while the reader, the services or the file system go away.
    ~ArchiveFileSystemTest() override { manager.StopThreads(); }

    // Only writes the file. Each test registers it itself, because the order of registration
    // decides which archive wins.
    void WriteArchive(const std::string& relative, const std::vector<SArchiveEntry>& entries)
    {
        root.Write(relative, BuildArchive(entries));
    }
    std::string Text(const std::string& path) { return fs.ReadTextFile(Str(path)).c_str(); }

    // The order of the members matters: services refer to the manager, the reader to the services,
    // and the file system to the root's path. Destruction runs the other way, so the temporary
    // folder goes last.
    CTempRoot root;
    CJobManager manager;
    CRecordingServices services{manager, nullptr};
    Packages::CAsyncReader reader{&services};
    CFileSystem fs{Str(root.Text())};
};

// Three entries share one archive, and two of them are hidden by a file from another source. The
// loose file is written after the archive was registered and still wins, so the order of arrival
// does not matter between sources.
TEST_F(ArchiveFileSystemTest, PackedEntriesOpenBehindInMemoryAndLooseFiles)
{
    const std::string big = Pattern(500000, 1);
    WriteArchive("pc_arch_base.bin", {{"data\\Big.txt", big, true},
                                      {"data\\shadowed.txt", "archive", true},
                                      {"data/memory.txt", "archive", false}});
    ASSERT_TRUE(fs.AddPackage(Str("pc_arch_base.bin")));
    root.Write("data/shadowed.txt", "loose");
    fs.CreateVirtualFile(Str("data\\memory.txt"), "memory", 6);

    // The name differs from the stored one in case and in separator, and the archive still finds
    // it.
    FileReaderPtr reader = fs.OpenRead(Str("DATA/big.TXT"));
    ASSERT_TRUE(reader->IsOpen());
    EXPECT_TRUE(reader->GetFile()->IsPacked());
    EXPECT_EQ(reader->GetSize(), big.size());
    EXPECT_EQ(ReadAll(reader), big);
    EXPECT_EQ(fs.GetFileSize(Str("data\\big.txt")), int32_t(big.size()));
    EXPECT_TRUE(fs.FileExists(Str("data\\big.txt")));

    EXPECT_EQ(Text("data\\shadowed.txt"), "loose");
    // The same name with the other separator misses the in-memory file and falls through to the
    // archive, which treats both separators alike.
    EXPECT_EQ(Text("data\\memory.txt"), "memory");
    EXPECT_EQ(Text("data/memory.txt"), "archive") << "in-memory names are exact";

    // An absolute path inside the root finds the entry too.
    EXPECT_EQ(fs.GetFileSize(Str(root.Text() + "/data/big.txt")), int32_t(big.size()));
}

// An entry that does not inflate gives no bytes past its damage, read on
// the reader thread (a large entry) or inflated by the first read (a small
// one), and the one line names it and its archive as the file system found
// it: its reader's own line about the same file (here "empty") is not added.
TEST_F(ArchiveFileSystemTest, AnEntryThatDoesNotInflateIsNamedOnceWithItsArchive)
{
    // Random bytes do not shrink: the large entry's packed size passes the
    // block the file system inflates at once.
    std::mt19937 random(7);
    std::string noise(300000, '\0');
    for (char& byte : noise)
        byte = char(random());
    // The flag tells which way the entry is expected to be read; a request slot of 0 or more shows
    // that it went to the reader thread.
    const struct
    {
        const char* archive;
        const char* entry;
        std::string content;
        bool onReaderThread;
    } cases[] = {{"pc_arch_base.bin", "data/Fonts/cut.fnt", noise, true},
                 {"pc_arch_small.bin", "data/Fonts/small.fnt", Pattern(3000, 3), false}};
    for (const auto& c : cases)
    {
        std::vector<std::string> blobs;
        std::string bytes = BuildArchive({{c.entry, c.content, true}}, &blobs);
        // Damages the second half of the blob. With one entry the blob ends the archive, so
        // counting back from the end finds it, and the header stays intact so that the archive
        // still registers. XOR with a non-zero value changes every byte it touches.
        for (size_t i = bytes.size() - blobs[0].size() / 2; i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        root.Write(c.archive, bytes);
        ASSERT_TRUE(fs.AddPackage(Str(c.archive))) << c.archive;
        // A new sink for each case, so the lines compared below belong to this archive alone.
        CRecordingMessageSink sink;
        FileReaderPtr file = fs.OpenRead(Str(c.entry));
        ASSERT_TRUE(file->IsOpen()) << c.entry;
        EXPECT_EQ(static_cast<CFilePacked*>(file->GetFile())->GetRequestSlot() >= 0, c.onReaderThread) << c.archive;
        EXPECT_LT(ReadAll(file).size(), c.content.size()) << "the bytes before the damage at most";
        file.Reset();
        TDynArray<uint8_t> array;
        // Either outcome passes: the read fails, or it succeeds with at most one byte in the
        // array.
        EXPECT_FALSE(fs.ReadFileToArray(Str(c.entry), array) && array.Count() > 1);
        // The entry has now been read twice and reported by its user as well, yet one line in all
        // is expected.
        ReportRefusedFile("Font", c.entry, "the file is empty");
        EXPECT_EQ(sink.lines, (std::vector<std::string>{"Archive entry \"" + std::string(c.entry) +
                                                         "\" is not used: it does not inflate in the archive \"" +
                                                         c.archive + "\""}));
    }
}

// Take a root of "\r": the inner name is "r\x.txt", so the full path "\r\data\r\x.txt" holds the
// root twice. Only the first is removed, leaving "data\r\x.txt".
TEST_F(ArchiveFileSystemTest, OnlyALeadingRootFolderIsStripped)
{
    const std::string rootForm = fs.GetRootFolder().c_str();
    // The root's own text further down the path is part of the entry name.
    const std::string inner = rootForm.substr(1) + "\\x.txt";
    EXPECT_EQ(std::string(fs.ToArchivePath(Str(rootForm + "\\data\\" + inner)).c_str()), "data\\" + inner);
    // The same name is used for a real entry, to show that opening by absolute path strips the
    // root in the same way.
    WriteArchive("a.bin", {{"data\\" + inner, "deep", true}});
    ASSERT_TRUE(fs.AddPackage(Str("a.bin")));
    EXPECT_EQ(Text(root.Text() + "/data/" + inner), "deep");
}

TEST_F(ArchiveFileSystemTest, ALaterArchiveOverridesAnEarlierOne)
{
    WriteArchive("first.bin", {{"data\\shared.txt", "first", true}, {"data\\only_first.txt", "1", false}});
    // The name is written with other case and separator than in the first archive, and still
    // counts as the same file.
    WriteArchive("second.bin", {{"DATA/Shared.txt", "second", false}});
    ASSERT_TRUE(fs.AddPackage(Str("first.bin")));
    ASSERT_TRUE(fs.AddPackage(Str("second.bin")));
    EXPECT_EQ(Text("data\\shared.txt"), "second");
    // Overriding works by entry, not by archive: what the second lacks is still found in the
    // first.
    EXPECT_EQ(Text("data\\only_first.txt"), "1");
}

TEST_F(ArchiveFileSystemTest, DataArchivesRegisterInNameOrder)
{
    // The archives are written in reverse order and with different case, so the order of creation
    // can't give the right answer by chance. By name Data01 comes first, and data02, registered
    // after it, wins the shared entry.
    WriteArchive("data/data02.bin", {{"data\\shared.txt", "02", true}});
    WriteArchive("data/Data01.bin", {{"data\\shared.txt", "01", true}, {"data\\one.txt", "one", true}});
    fs.RegisterDataArchives();
    EXPECT_EQ(Text("data\\shared.txt"), "02");
    EXPECT_EQ(Text("data\\one.txt"), "one");
}

TEST_F(ArchiveFileSystemTest, AMalformedArchiveIsRefusedWithAMessageAndAMissingOneQuietly)
{
    std::string bytes = BuildArchive({{"data\\a.txt", "hello", false}});
    // The blob comes last in the archive, so cutting two bytes leaves "hel" where the header
    // promises five bytes.
    root.Write("sub/broken.bin", bytes.substr(0, bytes.size() - 2));
    EXPECT_FALSE(fs.AddPackage(Str("sub\\broken.bin")));
    EXPECT_FALSE(fs.AddPackage(Str("missing.bin")));
    // Both calls returned false, but only the broken archive was reported; a missing one is an
    // ordinary case.
    ASSERT_EQ(services.refused.size(), 1u);
    // The message names the file as the operating system does.
    const std::string& message = services.refused[0];
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // path is absolute.
    EXPECT_EQ(message.rfind("/", 0), 0u) << message;
    EXPECT_NE(message.find("/sub/broken.bin: "), std::string::npos) << message;
    // Only the part before the first ": " is searched for backslashes, as the reason after it is
    // free text.
    EXPECT_EQ(message.substr(0, message.find(": ")).find('\\'), std::string::npos) << message;
    EXPECT_FALSE(fs.FileExists(Str("data\\a.txt")));
}

// The list mixes the cases a line can take: an empty line is skipped, " blank" keeps its leading
// space as part of the archive's name, the last line has no line end, and a level without an
// archive is passed over without a refusal.
TEST_F(ArchiveFileSystemTest, LevelArchivesFollowTheLevelList)
{
    WriteArchive("pc_arch_levelA.bin", {{"data\\shared.txt", "A", true}, {"data\\a.txt", "a", true}});
    WriteArchive("pc_arch_levelB.bin", {{"data\\shared.txt", "B", true}});
    WriteArchive("pc_arch_ blank.bin", {{"data\\blank.txt", "blank", false}});
    // This archive exists so that taking the first line for a level would show.
    WriteArchive("pc_arch_header.bin", {{"data\\header.txt", "header", false}});
    root.Write("data/playgo_levels.txt", "header\r\nlevelA\r\n\r\nlevelB\r\n blank\r\nnot_there");
    CPlayGoEmulation playGo;
    playGo.RegisterLevelArchives(fs);
    // Levels register in list order, so levelB overrides levelA.
    EXPECT_EQ(Text("data\\shared.txt"), "B");
    EXPECT_EQ(Text("data\\a.txt"), "a");
    EXPECT_EQ(Text("data\\blank.txt"), "blank");
    EXPECT_FALSE(fs.FileExists(Str("data\\header.txt"))) << "the first line names no level";
    EXPECT_TRUE(services.refused.empty());
    EXPECT_TRUE(playGo.IsInstalled(Str("levelA")));
    uint64_t done = 0;
    uint64_t total = 0;
    // An installed level has no download to report, so the call answers false.
    EXPECT_FALSE(playGo.GetDownloadProgress(Str("levelA"), done, total));
}

// A level's archive lies in the program folder itself: a line holding a
// folder separator (through ".." once able to reach outside it) names none.
// Such lines are left out, said once for the list; the others register.
TEST_F(ArchiveFileSystemTest, ALevelLineHoldingAFolderSeparatorIsLeftOutAndSaidOnce)
{
    // Both rejected lines have a real archive behind them: "pc_arch_" + "sub/levelB" + ".bin" is
    // the second one, and the path with ".." leads to the third. Their entries stay unfound
    // because of the separator, not because a file is missing.
    WriteArchive("pc_arch_levelA.bin", {{"data\\a.txt", "a", true}});
    WriteArchive("pc_arch_sub/levelB.bin", {{"data\\b.txt", "b", true}});
    WriteArchive("sub/x.bin", {{"data\\x.txt", "x", true}});
    root.Write("data/playgo_levels.txt", "header\nsub/levelB\nlevelA\nsub\\..\\sub\\x\n");
    CRecordingMessageSink messages;
    CPlayGoEmulation().RegisterLevelArchives(fs);
    EXPECT_EQ(Text("data\\a.txt"), "a");
    EXPECT_FALSE(fs.FileExists(Str("data\\b.txt")));
    EXPECT_FALSE(fs.FileExists(Str("data\\x.txt")));
    // Two lines are left out but one message is given, with the count and the first of them.
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_EQ(messages.Count("playgo_levels.txt"), 1u) << messages.lines[0];
    EXPECT_EQ(messages.Count("2 line(s) name no level archive of the program folder (the first, \"sub/levelB\""), 1u)
        << messages.lines[0];
}

TEST_F(ArchiveFileSystemTest, ALevelListOfOneLineOrNoneRegistersNothing)
{
    WriteArchive("pc_arch_header.bin", {{"data\\header.txt", "header", false}});
    CPlayGoEmulation playGo;
    // The first call finds no list at all, the second a list with nothing but its first line. The
    // archive named after that line must stay unregistered both times.
    playGo.RegisterLevelArchives(fs);
    root.Write("data/playgo_levels.txt", "header");
    playGo.RegisterLevelArchives(fs);
    EXPECT_FALSE(fs.FileExists(Str("data\\header.txt")));
}

} // namespace

namespace
{

class CCountingHooks : public IJobManagerHooks
{
public:
    void OnThreadStartFailed(const char* threadName) override { failed.push_back(threadName); }
    std::vector<std::string> failed;
};

} // namespace

// The reader's thread settings come from the program's own table, and a failed thread start is
// passed on to the hooks by name.
TEST(JobPackageServices, StartRecordAndFailuresGoWhereTheProgramKeepsThem)
{
    CJobManager manager;
    CCountingHooks hooks;
    CJobPackageServices services(manager, &hooks);
    EXPECT_TRUE(services.RunsConcurrently());
    EXPECT_EQ(services.GetReaderThreadConfig().priorityLevel, g_ThreadConfigs[ETC_ASYNC_PACKAGES].priorityLevel);
    EXPECT_EQ(services.GetReaderThreadConfig().idealProcessor, -1);
    services.OnThreadStartFailed("AsyncPackages");
    ASSERT_EQ(hooks.failed.size(), 1u);
    EXPECT_EQ(hooks.failed[0], "AsyncPackages");
    // Hooks are optional: without them the failure is dropped, and the call must simply return.
    CJobPackageServices quiet(manager, nullptr);
    quiet.OnThreadStartFailed("AsyncPackages");
}
