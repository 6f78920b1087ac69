// The small container readers over files and over memory: whole entries,
// the parsed "meta" and every way a file or entry can be missing or damaged.
#include "SaveFixture.h"
#include "ZipFixtures.h"
#include "save/ZipFormat.h"
#include "support/RecordingMessageSink.h"

namespace
{
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string AsText(const TDynArray<uint8_t>& data)
{
    return std::string(reinterpret_cast<const char*>(data.Data()), data.Count());
}
} // namespace

TEST_F(SaveTest, ContainerReadersAnswerForEveryKindOfFile)
{
    const std::vector<uint8_t> sound = WriteZip({{"meta", "<meta steam=\"1\" timestamp=\"17\"/>"}, {"bin", "q <- 1;"}});
    std::vector<uint8_t> damaged = sound;
    // The CRC of "bin" (the last directory record, of 46 + 3 bytes) no longer
    // matches its entry; "meta" still reads.
    damaged[damaged.size() - Zip::kEndRecordSize - 49 + 16] ^= 0xFF;
    std::vector<uint8_t> oversized = WriteZip({{"bin", "x"}});
    // The "bin" entry's declared size, in its directory record, above the cap.
    const size_t directory = Zip::Read32(&oversized[oversized.size() - Zip::kEndRecordSize + 16]);
    Zip::Write32(&oversized[directory + 24], 0xFFFFFFFF);

    struct SCase
    {
        const char* file;
        std::vector<uint8_t> bytes;  // none: the file does not exist
        bool exists;
        const char* bin;   // the entry's text; null: none
        const char* steam; // the meta's "steam"; null: no meta
        size_t reports;    // refusals said
    };
    const std::vector<SCase> cases = {
        {"sound.bin", sound, true, "q <- 1;", "1", 0},
        {"missing.bin", {}, false, nullptr, nullptr, 0},
        {"no_entries.bin", WriteZip({}), true, nullptr, nullptr, 0},
        {"empty_entries.bin", WriteZip({{"meta", ""}, {"bin", ""}}), true, nullptr, nullptr, 0},
        {"empty_file.bin", {}, true, nullptr, nullptr, 1},
        {"short.bin", std::vector<uint8_t>(sound.begin(), sound.begin() + 40), true, nullptr, nullptr, 1},
        {"damaged.bin", damaged, true, nullptr, "1", 1},
        {"oversized_entry.bin", oversized, true, nullptr, nullptr, 1},
        {"bad_meta.bin", WriteZip({{"meta", "<meta steam=\"1\""}, {"bin", "data"}}), true, "data", nullptr, 1},
        {"zero_in_meta.bin", WriteZip({{"meta", std::string("<meta/>\0x", 9)}}), true, nullptr, nullptr, 1},
        {"not_a_zip.bin", std::vector<uint8_t>(100, 'z'), true, nullptr, nullptr, 1},
        {"too_large.bin", std::vector<uint8_t>(CSaveSystem::kZipBufferSize + 1, 0), true, nullptr, nullptr, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        if (c.exists)
            WriteBytes(root / "containers" / c.file, c.bytes);
        const String path((std::string("containers\\") + c.file).c_str());
        CRecordingMessageSink messages;
        TDynArray<uint8_t> data;
        data.PushBack(7);
        const bool read = saves->ReadContainerEntryBin(path, data);
        EXPECT_EQ(read, c.bin != nullptr);
        if (c.bin != nullptr)
        {
            EXPECT_EQ(AsText(data), std::string(c.bin) + '\0');
        }
        else
        {
            EXPECT_EQ(data.Count(), 1u) << "untouched";
        }
        const CFileDataSimpleXMLNode::Handle meta = saves->ReadContainerMeta(path);
        EXPECT_EQ(bool(meta), c.steam != nullptr);
        if (meta)
        {
            EXPECT_STREQ(meta->GetAttribute(String("steam")).GetText(), c.steam);
        }
        // Said once per file, naming it, however often it is read.
        EXPECT_EQ(messages.lines.size(), c.reports);
        if (c.reports > 0)
        {
            EXPECT_EQ(messages.Count(c.file), c.reports) << messages.lines[0];
        }

        if (c.exists && c.bytes.size() <= CSaveSystem::kZipBufferSize)
        {
            TDynArray<uint8_t> memory;
            EXPECT_EQ(saves->ReadMemoryContainerEntryBin(c.bytes.data(), c.bytes.size(), memory), c.bin != nullptr);
            EXPECT_EQ(bool(saves->ReadMemoryContainerMeta(c.bytes.data(), c.bytes.size())), c.steam != nullptr);
        }
    }
}

TEST(SaveBinaryMarker, OnlyALongerBlockStartingWithBinIsBinary)
{
    size_t after = 0;
    EXPECT_TRUE(HasBinaryMarker(reinterpret_cast<const uint8_t*>("BINx"), 4, after));
    EXPECT_EQ(after, 3u);
    after = 0;
    EXPECT_FALSE(HasBinaryMarker(reinterpret_cast<const uint8_t*>("BIN"), 3, after));
    EXPECT_FALSE(HasBinaryMarker(reinterpret_cast<const uint8_t*>("BAN1"), 4, after));
    EXPECT_FALSE(HasBinaryMarker(nullptr, 0, after));
    EXPECT_EQ(after, 0u);
}
