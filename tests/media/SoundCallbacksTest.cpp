// The sound layer's file and memory callbacks over the engine's file system
// and allocator: every kind of file, the edge cases the layer relies on,
// readers on two threads, and the memory they hand out counted.

#include "media/SoundCallbacks.h"

#include "filesystem/FakeArchive.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TempRoot.h"
#include "support/audio/AudioTestSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace audio;

namespace
{
    // Byte i is (i * 7 + seed * 13) modulo 256, so seed 1 starts 13, 20, 27. Two offsets hold the
    // same byte just when they lie a multiple of 256 apart, which lets a read from a slightly
    // wrong offset show up in a comparison. The seed shifts the whole sequence, so files made with
    // different seeds in these tests can't pass for one another.
    std::string Pattern(size_t size, int seed)
    {
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i)
            text[i] = char((i * 7 + size_t(seed) * 13) & 0xFF);
        return text;
    }

    // A file system on a temporary root, installed as the program's.
    class SoundCallbacksTest : public testing::Test
    {
    protected:
        // The old file system is saved before the new one takes its place, and the destructor puts
        // it back while fs still exists, so the program's pointer doesn't outlast the object it
        // names.
        SoundCallbacksTest() : m_previous(GetFileSystem()) { SetFileSystem(&fs); }
        ~SoundCallbacksTest() override { SetFileSystem(m_previous); }

        // Opens, reads the whole file in pieces and closes it.
        std::string ReadThrough(const char* name, uint32_t piece = 1000)
        {
            uint32_t size = 0;
            void* handle = nullptr;
            if (SoundFileOpen(name, 0, &size, &handle, nullptr) != OK)
                return "<not opened>";
            std::string text;
            std::vector<char> buffer(piece);
            for (;;)
            {
                uint32_t got = 0;
                RESULT result = SoundFileRead(handle, buffer.data(), piece, &got, nullptr);
                // The bytes are appended before the result is looked at, because the last short
                // piece arrives together with ERR_FILE_EOF. A 1234-byte file read in pieces of
                // 1000 gives 1000 bytes with OK, then 234 with the end-of-file result; leaving
                // first would lose those 234.
                text.append(buffer.data(), got);
                if (result != OK)
                    break;
            }
            EXPECT_EQ(text.size(), size) << name;
            EXPECT_EQ(SoundFileClose(handle, nullptr), OK);
            return text;
        }

        // Has to stay above fs: members are built in the order they are declared, and fs takes its
        // path from root. Destruction runs the other way, so fs goes before the directory object.
        CTempRoot root;
        CFileSystem fs{String(root.Text().c_str())};

    private:
        CFileSystem* m_previous;
    };
}

TEST_F(SoundCallbacksTest, LooseFilesArchiveEntriesAndInMemoryFilesReadAlike)
{
    const std::string loose = Pattern(5000, 1);
    const std::string packed = Pattern(3000, 2);
    const std::string memory = Pattern(1234, 3);
    root.Write("data/sound/loose.fsb", loose);
    // The entry is stored with backslashes and opened below with forward slashes, so the lookup
    // has to treat the two as the same name.
    fs.AddArchive(MakeArchive({{"data\\sound\\packed.fsb", packed}}));
    fs.CreateVirtualFile(String("data/sound/memory.fsb"), memory.data(), uint32_t(memory.size()));
    const std::pair<const char*, const std::string*> files[] = {
        {"data/sound/loose.fsb", &loose}, {"data/sound/packed.fsb", &packed}, {"data/sound/memory.fsb", &memory}};
    for (auto [name, content] : files)
    {
        EXPECT_EQ(ReadThrough(name), *content) << name;
        // Seeks land where asked.
        uint32_t size = 0;
        void* handle = nullptr;
        ASSERT_EQ(SoundFileOpen(name, 0, &size, &handle, nullptr), OK) << name;
        char byte = 0;
        uint32_t got = 0;
        // Offset 1000 lies inside the shortest of the three files, which has 1234 bytes. In the
        // loose file the byte there is (7000 + 13) modulo 256, that is 101.
        ASSERT_EQ(SoundFileSeek(handle, 1000, nullptr), OK) << name;
        ASSERT_EQ(SoundFileRead(handle, &byte, 1, &got, nullptr), OK) << name;
        EXPECT_EQ(byte, (*content)[1000]) << name;
        SoundFileClose(handle, nullptr);
    }
}

TEST_F(SoundCallbacksTest, TheEdgeCasesTheLayerReliesOn)
{
    const std::string content = Pattern(10000, 4);
    root.Write("bank.fsb", content);
    fs.CreateVirtualFile(String("memory.fsb"), content.data(), uint32_t(content.size()));
    uint32_t size = 7;
    void* handle = nullptr;

    // Nothing of that name anywhere: 23 and no handle.
    EXPECT_EQ(SoundFileOpen("missing.fsb", 0, &size, &handle, nullptr), ERR_FILE_NOTFOUND);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(SoundFileOpen(nullptr, 0, &size, &handle, nullptr), ERR_FILE_NOTFOUND);

    // Reading 4096 bytes 100 bytes before the end: 22 with the 100 bytes.
    ASSERT_EQ(SoundFileOpen("bank.fsb", 0, &size, &handle, nullptr), OK);
    EXPECT_EQ(size, 10000u);
    ASSERT_EQ(SoundFileSeek(handle, 9900, nullptr), OK);
    std::vector<char> buffer(4096);
    uint32_t got = 0;
    EXPECT_EQ(SoundFileRead(handle, buffer.data(), 4096, &got, nullptr), ERR_FILE_EOF);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(std::string(buffer.data(), got), content.substr(9900));
    // The reader already stands at the end, where an ordinary read gives ERR_FILE_EOF. Getting OK
    // here shows that a missing count pointer is handled before the position matters.
    EXPECT_EQ(SoundFileRead(handle, buffer.data(), 4096, nullptr, nullptr), OK) << "no count pointer: nothing read";
    EXPECT_EQ(SoundFileClose(handle, nullptr), OK);

    // Seeking an in-memory file beyond its end stops at the end.
    ASSERT_EQ(SoundFileOpen("memory.fsb", 0, &size, &handle, nullptr), OK);
    EXPECT_EQ(SoundFileSeek(handle, 50000, nullptr), OK);
    // The seek to 50000 in a 10000-byte file reported success; the position shows in this read,
    // which finds nothing left.
    EXPECT_EQ(SoundFileRead(handle, buffer.data(), 10, &got, nullptr), ERR_FILE_EOF);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(SoundFileClose(handle, nullptr), OK);

    // Null handles: 37.
    EXPECT_EQ(SoundFileClose(nullptr, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(SoundFileRead(nullptr, buffer.data(), 1, &got, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(SoundFileSeek(nullptr, 0, nullptr), ERR_INVALID_PARAM);
}

TEST_F(SoundCallbacksTest, PreloadedReadersSeekWithinTheirData)
{
    // The callbacks open without preloading; a reader holding its data in
    // memory keeps the same rule for seeks beyond the end.
    const std::string content = Pattern(300, 5);
    root.Write("small.fsb", content);
    FileReaderPtr reader = fs.OpenRead(String("small.fsb"), true);
    // Fatal on purpose: without preloaded data the seeks below would test a different kind of
    // reader.
    ASSERT_TRUE(reader->IsPreloaded());
    EXPECT_TRUE(reader->Seek(1000));
    char byte = 0;
    EXPECT_EQ(reader->Read(&byte, 1), 0u);
    // 299 is the last valid offset of 300 bytes. Reaching it after the seek to 1000 shows that
    // stopping at the end doesn't leave the reader stuck there.
    EXPECT_TRUE(reader->Seek(299));
    EXPECT_EQ(reader->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, content[299]);
}

TEST_F(SoundCallbacksTest, TwoThreadsReadTheirOwnHandlesAtOnce)
{
    const std::string first = Pattern(200000, 6);
    const std::string second = Pattern(150000, 7);
    root.Write("first.fsb", first);
    fs.CreateVirtualFile(String("second.fsb"), second.data(), uint32_t(second.size()));
    std::string readFirst;
    std::string readSecond;
    // Each thread opens its own handle and writes its own string, so the test needs no lock; what
    // they share is the file system. 200000 bytes in pieces of 777 end on a short read of 311.
    // Every pass overwrites the string, so the contents compared below are those of the fifth
    // pass, while ReadThrough checks the size on each one.
    std::thread a([&] {
        for (int i = 0; i < 5; ++i)
            readFirst = ReadThrough("first.fsb", 777);
    });
    std::thread b([&] {
        for (int i = 0; i < 5; ++i)
            readSecond = ReadThrough("second.fsb", 333);
    });
    // Both joins must come before the strings are read here, and a std::thread destroyed while
    // still joinable ends the program.
    a.join();
    b.join();
    EXPECT_EQ(readFirst, first);
    EXPECT_EQ(readSecond, second);
}

TEST(SoundMemoryTest, TheLayersMemoryIsCountedUnderItsTagAndReturned)
{
    // Checks are made against this snapshot rather than zero, so memory counted before the test
    // began doesn't upset them.
    SSoundMemoryCounts before = GetSoundMemoryCounts();
    void* block = SoundMemoryAlloc(100, MEMORY_NORMAL, "test");
    EXPECT_EQ(GetSoundMemoryCounts().bytes, before.bytes + 100);
    // Growing from 100 to 1000 bytes must replace the old size in the count: 1000 above the
    // snapshot, not 1100, and still one block.
    block = SoundMemoryRealloc(block, 1000, MEMORY_NORMAL, "test");
    std::memset(block, 1, 1000);
    EXPECT_EQ(GetSoundMemoryCounts().bytes, before.bytes + 1000);
    EXPECT_EQ(GetSoundMemoryCounts().blocks, before.blocks + 1);
    SoundMemoryFree(block, MEMORY_NORMAL, "test");
    SoundMemoryFree(nullptr, MEMORY_NORMAL, "test");
    EXPECT_EQ(GetSoundMemoryCounts().bytes, before.bytes);

    // A system made on these hooks keeps its project, slots and sample data
    // there, and gives all of it back when released.
    {
        AudioTestSystem audio;
        SoundProjectBuilder builder("counted");
        builder.Event("g/e", {builder.Sample("s", SOUND_FORMAT_PCMFLOAT, 2, 48000, 48000)});
        ASSERT_TRUE(audio.Load(builder));
        SSoundMemoryCounts loaded = GetSoundMemoryCounts();
        ASSERT_TRUE(audio.Play("counted/g/e"));
        // 48000 frames of 2 channels at 4 bytes a float make 384000 bytes. The snapshot was taken
        // after loading and before playing, so this growth belongs to Play; it is a lower bound
        // because playing may allocate other things too.
        EXPECT_GE(GetSoundMemoryCounts().bytes, loaded.bytes + 48000 * 2 * 4) << "the sample data";
    }
    // The inner scope has ended, so the system and its builder are destroyed before the counts are
    // compared.
    EXPECT_EQ(GetSoundMemoryCounts().bytes, before.bytes);
    EXPECT_EQ(GetSoundMemoryCounts().blocks, before.blocks);
}
