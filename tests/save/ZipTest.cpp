// The ZIP layer on its own: our writer's containers read back by our reader
// and by two readers we did not write (Python's zipfile and unzip), Python's
// containers read by ours, and damaged containers refused cleanly.
#include "ZipFixtures.h"
#include "save/ZipFormat.h"
#include "save/ZipReader.h"
#include "support/BuildPaths.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A folder for one test: the constructor makes it and the destructor removes it with its contents,
// so a test that leaves early through an ASSERT cleans up too. Keep it a local and do not copy it:
// the first copy destroyed would take the folder from the others.
class ScratchFolder
{
public:
    // The process id keeps test processes running side by side apart, the count keeps folders
    // within one process apart. The count is raised before use, so the first folder of process
    // 4711 ends in 4711-1.
    ScratchFolder()
        : path(fs::temp_directory_path() / ("corv-zip-" + std::to_string(getpid()) + "-" + std::to_string(++s_count)))
    {
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        // Given an error_code, remove_all reports a file system failure there instead of throwing;
        // an exception leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;

private:
    static inline int s_count = 0;
};

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before a caller hands the path to another program.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // These iterators keep whitespace bytes, which istream_iterator would skip. A file that cannot
    // be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of a container, read through our reader; fails the test on
// any refusal.
ZipEntries ReadEntries(const std::vector<uint8_t>& bytes)
{
    ZipEntries entries;
    CZipReader reader;
    // ASSERT macros need a function returning void, so the checks here are EXPECT: after a refusal
    // the walk goes on and the caller compares whatever was gathered.
    EXPECT_TRUE(reader.Open(bytes.data(), bytes.size())) << reader.GetError();
    for (bool more = reader.GoToFirstFile(); more; more = reader.GoToNextFile())
    {
        EXPECT_TRUE(reader.OpenCurrentFile()) << reader.GetError();
        std::string content;
        // Far smaller than the large entries, so the reader must keep its place across calls: the
        // 70000 bytes of "bindata" take at least 10000 of them.
        char piece[7];
        for (size_t n; (n = reader.ReadCurrentFile(piece, sizeof(piece))) > 0;)
            content.append(piece, n);
        entries.emplace_back(reader.GetCurrentFileInfo()->name, content);
        reader.CloseCurrentFile();
    }
    return entries;
}

// Python's zipfile as a reader and writer we did not write.
std::string Oracle(const std::string& arguments)
{
    return "python3 '" + std::string(build_paths::kTestSourceFolder) + "/zip_oracle.py' " + arguments;
}

// The contents cover different paths: noise longer than 65535 bytes, a long run that shrinks well
// with a tail that shows a lost end, no bytes at all, and a few bytes under a name with mixed case
// and a '#'. The names and their order are repeated in the Python check below, so change both
// together.
const ZipEntries kSample = {
    {"meta", "<meta version=\"2.0\" timestamp=\"1700000000\"/>"},
    {"bindata", NoiseText(70000)},
    {"bin", std::string(100000, 'x') + "end"},
    {"empty", ""},
    {"SQBIN#0.sqbin", NoiseText(3, 7)},
};
} // namespace

TEST(ZipLayer, OurContainersReadBackAndLocateNamesWithoutCase)
{
    const std::vector<uint8_t> bytes = WriteZip(kSample);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ReadEntries(bytes), kSample);

    CZipReader reader;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size()));
    // "bindata" stands before "bin" in the container, so a search that matched by prefix would
    // stop at the wrong entry. The name reported is the stored spelling, not the one asked for.
    EXPECT_TRUE(reader.LocateFile("BIN"));
    EXPECT_EQ(reader.GetCurrentFileInfo()->name, "bin");
    EXPECT_EQ(reader.GetCurrentFileInfo()->method, Zip::kMethodDeflated);
    EXPECT_TRUE(reader.LocateFile("sqbin#0.SQBIN"));
    // One name is longer than the stored "bin" and one shorter; both must miss, since a match
    // covers the whole name.
    EXPECT_FALSE(reader.LocateFile("bin2"));
    EXPECT_FALSE(reader.LocateFile("bi"));
}

TEST(ZipLayer, OutsideReadersAcceptOurContainers)
{
    ScratchFolder folder;
    const fs::path file = folder.path / "ours.zip";
    // Written at 2024-03-15 13:45:30 local time.
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are March 2024.
    moment.tm_year = 124;
    moment.tm_mon = 2;
    moment.tm_mday = 15;
    moment.tm_hour = 13;
    moment.tm_min = 45;
    // ZIP times keep seconds in steps of two; an odd second would not read back as written.
    moment.tm_sec = 30;
    // -1 lets mktime find out whether summer time applies. With 0, a zone already on summer time
    // that day would get a moment an hour off, and the check for 13:45:30 would fail.
    moment.tm_isdst = -1;
    WriteFile(file, WriteZip(kSample, 1 << 20, std::mktime(&moment)));
    // Python checks names and order, method 8, flags 0, the entries' time,
    // sizes and every CRC (testzip); unzip tests every entry.
    const SCommandRun python =
        RunCommand(Oracle("check '" + file.string() + "' 2024-3-15-13-45-30 meta bindata bin empty 'SQBIN#0.sqbin'"));
    EXPECT_EQ(python.status, 0) << python.output;
    const SCommandRun unzip = RunCommand("unzip -t '" + file.string() + "'");
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
}

TEST(ZipLayer, PythonContainersReadBackByteForByte)
{
    ScratchFolder folder;
    // Stored and deflated entries, an archive comment, and entries with data
    // descriptors (written to a stream that cannot seek).
    const SCommandRun made = RunCommand(Oracle("make '" + folder.path.string() + "'"));
    ASSERT_EQ(made.status, 0) << made.output;
    int containers = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path))
    {
        if (entry.path().extension() != ".zip")
            continue;
        ++containers;
        SCOPED_TRACE(entry.path().filename().string());
        const ZipEntries read = ReadEntries(ReadFile(entry.path()));
        ASSERT_EQ(read.size(), 3u);
        // The oracle writes entry i as its name repeated, then its number.
        for (const auto& [name, content] : read)
        {
            // The expected files go by entry name alone, so an entry name stands for the same
            // content in whichever container holds it.
            ASSERT_TRUE(fs::exists(folder.path / (name + ".expected"))) << name;
            const std::vector<uint8_t> expected = ReadFile(folder.path / (name + ".expected"));
            EXPECT_EQ(content, std::string(expected.begin(), expected.end())) << name;
        }
    }
    // Without this count the test would pass when the loop found no container at all.
    EXPECT_EQ(containers, 4);
}

TEST(ZipLayer, AContainerOutgrowingItsBufferFailsAtCloseAndStaysInside)
{
    const std::string content = NoiseText(5000);
    // Each capacity cuts the container in another record: a local header, the
    // deflated data, the directory, the end record.
    const size_t whole = WriteZip({{"a", content}, {"b", content}}).size();
    ASSERT_GT(whole, 10000u);
    // The tail holds two directory records of 47 bytes (46 and a one-letter name) and the end
    // record of 22, 116 in all. So whole - 120 loses the last 4 bytes of b's data, whole - 30 the
    // last 8 of the second directory record, and whole - 1 the last byte of the end record.
    for (size_t capacity : {size_t(0), size_t(10), size_t(5000), whole - 120, whole - 30, whole - 1})
    {
        SCOPED_TRACE(capacity);
        std::vector<uint8_t> buffer(capacity + 64, 0xA5);
        CZipWriter writer(buffer.data(), capacity);
        // The results are ignored on purpose, as WriteZip does: a failure in the middle must still
        // be known to Close.
        for (const char* name : {"a", "b"})
        {
            writer.OpenNewFileInZip(name);
            writer.WriteInFileInZip(content.data(), content.size());
            writer.CloseFileInZip();
        }
        // A start value other than 0 shows that a failing Close sets the size itself.
        size_t size = 123;
        EXPECT_FALSE(writer.Close(size));
        EXPECT_EQ(size, 0u);
        for (size_t i = capacity; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xA5) << "guard byte " << i - capacity << " written";
    }
    // The same container in exactly its own size must fit; with whole - 1 refused above, this pins
    // the limit to the byte.
    std::vector<uint8_t> exact(whole);
    CZipWriter writer(exact.data(), exact.size());
    for (const char* name : {"a", "b"})
    {
        ASSERT_TRUE(writer.OpenNewFileInZip(name));
        ASSERT_TRUE(writer.WriteInFileInZip(content.data(), content.size()));
        ASSERT_TRUE(writer.CloseFileInZip());
    }
    size_t size = 0;
    EXPECT_TRUE(writer.Close(size));
    EXPECT_EQ(size, whole);
}

TEST(ZipLayer, DamagedContainersAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = WriteZip({{"meta", "<meta/>"}, {"bin", NoiseText(2000)}});
    ASSERT_FALSE(good.empty());
    CZipReader probe;
    ASSERT_TRUE(probe.Open(good.data(), good.size()));
    ASSERT_TRUE(probe.LocateFile("bin"));
    const CZipReader::SFileInfo bin = *probe.GetCurrentFileInfo();
    const size_t binHeader = bin.localOffset;
    // The 3 is the length of "bin", and the 4 below that of "meta", whose directory record comes
    // first. Renaming or reordering the entries moves these positions.
    const size_t binData = binHeader + Zip::kLocalHeaderSize + 3;
    const size_t end = good.size() - Zip::kEndRecordSize;
    const size_t directory = Zip::Read32(&good[end + 16]);
    const size_t binRecord = directory + Zip::kCentralHeaderSize + 4;

    struct SCase
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool opens;  // the directory still reads; the "bin" entry is refused
    };
    // Used as put32(position)(value)(bytes). Both numbers are captured by value because the inner
    // lambdas outlive the calls that received them.
    auto put32 = [](size_t at) {
        return [at](uint32_t value) {
            return [at, value](std::vector<uint8_t>& bytes) { Zip::Write32(&bytes[at], value); };
        };
    };
    const std::vector<SCase> cases = {
        {"cut inside the end record", [&](auto& b) { b.resize(b.size() - 5); }, false},
        {"cut inside the directory", [&](auto& b) { b.resize(directory + 10); }, false},
        {"cut inside the entry data", [&](auto& b) { b.resize(binData + 100); }, false},
        {"cut inside a local header", [&](auto& b) { b.resize(binHeader + 10); }, false},
        {"no end record", [&](auto& b) { Zip::Write32(&b[end], 0); }, false},
        {"directory offset outside the data", [&](auto& b) { put32(end + 16)(uint32_t(b.size()))(b); }, false},
        {"directory size outside the data", [&](auto& b) { put32(end + 12)(0x7FFFFFF0)(b); }, false},
        {"entry count beyond the directory", [&](auto& b) {
             // Both counts change so that they still agree. Nine records need at least 9 * 46 =
             // 414 bytes, but the directory has 50 + 49 = 99.
             Zip::Write16(&b[end + 8], 9);
             Zip::Write16(&b[end + 10], 9);
         }, false},
        {"name length beyond the directory", [&](auto& b) { Zip::Write16(&b[binRecord + 28], 60000); }, false},
        {"wrong CRC", [&](auto& b) { put32(binRecord + 16)(bin.crc ^ 1)(b); }, true},
        {"flipped compressed byte", [&](auto& b) { b[binData + 500] ^= 0x40; }, true},
        {"declared size 0xFFFFFFFF", [&](auto& b) { put32(binRecord + 24)(0xFFFFFFFF)(b); }, true},
        {"declared size above the cap", [&](auto& b) { put32(binRecord + 24)(CZipReader::kMaxEntrySize + 1)(b); }, true},
        {"declared size too small", [&](auto& b) { put32(binRecord + 24)(uint32_t(bin.size - 1))(b); }, true},
        {"declared size too large", [&](auto& b) { put32(binRecord + 24)(uint32_t(bin.size + 1))(b); }, true},
        {"compressed size outside the data", [&](auto& b) { put32(binRecord + 20)(0x00FFFFFF)(b); }, true},
        {"local header outside the data", [&](auto& b) { put32(binRecord + 42)(0xFFFFFF00)(b); }, true},
        {"local header disagrees on the name", [&](auto& b) { b[binHeader + Zip::kLocalHeaderSize] = 'p'; }, true},
        {"local header disagrees on the CRC", [&](auto& b) { put32(binHeader + 14)(bin.crc + 1)(b); }, true},
        {"local header signature", [&](auto& b) { put32(binHeader)(0)(b); }, true},
        {"unsupported method", [&](auto& b) {
             // Changed in the directory and the local header alike, so the refusal cannot come
             // from the two disagreeing.
             Zip::Write16(&b[binRecord + 10], 12);
             Zip::Write16(&b[binHeader + 8], 12);
         }, true},
        {"encrypted", [&](auto& b) { Zip::Write16(&b[binRecord + 8], 1); }, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        // An exact heap block: any read past the data is an access error.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        CZipReader reader;
        const bool opened = reader.Open(exact.get(), bytes.size());
        if (!opened)
        {
            EXPECT_FALSE(c.opens) << "refused: " << reader.GetError();
            EXPECT_STRNE(reader.GetError(), "");
            continue;
        }
        // A damaged directory may still open when the cut spared it; then
        // the entry itself is refused.
        ASSERT_TRUE(reader.LocateFile("bin"));
        // Wrong CRCs and sizes must already show here, before a caller gets a byte of the content.
        EXPECT_FALSE(reader.OpenCurrentFile());
        EXPECT_STRNE(reader.GetError(), "");
        EXPECT_EQ(reader.ReadCurrentFile(exact.get(), 1), 0u);
    }
}
