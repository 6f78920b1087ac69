/*
 * Exercises the reader and writer containers over bytes held in memory, so a test can lay out
 * truncated or oversized input by hand and inspect exactly what was written. Strings carry a
 * four-byte count and string lists use one-byte counts and lengths. Much of the file is about the
 * edges of those formats: the longest value that fits, the first that does not, and data that ends
 * too early.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "PrintString.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileVirtual.h"
#include "filesystem/FileWriterContainer.h"

namespace
{
// A stream pair over one in-memory byte array.
struct SMemoryStreams
{
    // Shared by every stream made here. Each Reader or Writer call wraps the same array in a new
    // CFileVirtual, so what a writer stored can be read back from the start by a fresh reader.
    std::shared_ptr<VirtualFileBytes> bytes = std::make_shared<VirtualFileBytes>();

    FileReaderPtr Reader() const { return FileReaderPtr(new CFileReaderContainer(new CFileVirtual(bytes))); }
    FileWriterPtr Writer() const { return FileWriterPtr(new CFileWriterContainer(new CFileVirtual(bytes))); }
    void Append(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + n);
    }
    // Copies the value in the host's byte order, which on a little-endian machine is the low byte
    // first order that ReadInt32 expects.
    void AppendU32(uint32_t value) { Append(&value, 4); }
};
} // namespace

TEST(ReaderStream, ShortValueReadsKeepTheBytesThatCame)
{
    // Reading directly and reading from preloaded bytes must give the same results.
    for (bool preload : {false, true})
    {
        SMemoryStreams memory;
        const uint8_t content[] = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC};
        memory.Append(content, sizeof(content));
        FileReaderPtr reader = memory.Reader();
        if (preload)
        {
            ASSERT_TRUE(reader->Preload());
        }
        EXPECT_EQ(reader->IsPreloaded(), preload);

        uint32_t value = 0xFFFFFFFF;
        EXPECT_EQ(reader->ReadInt32(value), 4u);
        EXPECT_EQ(value, 0x44332211u);
        // Only AA BB CC are left. They fill the low bytes and the missing top byte reads as zero,
        // not as a leftover of the previous value. The return value is the number of bytes that
        // came, so a caller must compare it with 4 to notice a short read.
        EXPECT_EQ(reader->ReadInt32(value), 3u) << "preload " << preload;
        EXPECT_EQ(value, 0x00CCBBAAu);
        EXPECT_EQ(reader->ReadInt32(value), 0u);
        EXPECT_EQ(value, 0u);
        uint16_t half = 7;
        EXPECT_EQ(reader->ReadInt16(half), 0u);
        EXPECT_EQ(half, 0u);
    }
}

TEST(ReaderStream, ReadStringAcceptsTheLongestCountAndRefusesOneMore)
{
    SMemoryStreams memory;
    std::string longest(CFileReaderContainer::kMaxStringLength, 'x');
    memory.AppendU32(uint32_t(longest.size()));
    memory.Append(longest.data(), longest.size());
    // A count one above the limit, followed by bytes that must still be readable after the
    // refusal.
    memory.AppendU32(CFileReaderContainer::kMaxStringLength + 1);
    memory.Append("tail", 4);

    FileReaderPtr reader = memory.Reader();
    String out;
    EXPECT_EQ(reader->ReadString(out), CFileReaderContainer::kMaxStringLength);
    EXPECT_EQ(out.Length(), int32_t(longest.size()));

    String kept("kept");
    String target = kept;
    EXPECT_EQ(reader->ReadString(target), 0u);
    EXPECT_EQ(target, kept) << "a refused string leaves the output unchanged";
    char tail[4];
    EXPECT_EQ(reader->Read(tail, 4), 4u) << "only the count was consumed";
    EXPECT_EQ(std::string(tail, 4), "tail");
}

TEST(ReaderStream, ReadStringFailures)
{
    // The first input has two of the count's four bytes; the second promises five characters and
    // holds three. The explicit lengths keep the zero bytes, at which a plain C string would end.
    // The second literal is split because "abc" would otherwise be read as more hex digits of the
    // escape.
    struct Case
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"no count", std::string("\x01\x00", 2)},
        {"short text", std::string("\x05\x00\x00\x00" "abc", 7)},
    };
    for (const Case& c : cases)
    {
        SMemoryStreams memory;
        memory.Append(c.content.data(), c.content.size());
        String out("before");
        EXPECT_EQ(memory.Reader()->ReadString(out), 0u) << c.name;
        EXPECT_EQ(out, String("before")) << c.name;
    }
}

TEST(ReaderStream, EmbeddedZeroEndsTheTextButNotTheCount)
{
    SMemoryStreams memory;
    memory.AppendU32(5);
    // All five bytes are consumed and reported, but the String ends at the zero, so its length may
    // be less than the returned count.
    memory.Append("ab\0cd", 5);
    String out;
    EXPECT_EQ(memory.Reader()->ReadString(out), 5u);
    EXPECT_EQ(out, String("ab"));
}

TEST(ReaderStream, PreloadRefusesAnEmptyFile)
{
    SMemoryStreams memory;
    FileReaderPtr reader = memory.Reader();
    EXPECT_FALSE(reader->Preload());
    EXPECT_FALSE(reader->IsPreloaded());
}

TEST(ReaderStream, CloseEarlyKeepsTheObjectUsable)
{
    SMemoryStreams memory;
    memory.Append("abcd", 4);
    FileReaderPtr reader = memory.Reader();
    ASSERT_TRUE(reader->Preload());
    // Close drops the preloaded bytes and later reads return 0, yet the object itself lives on
    // until its pointer lets go.
    reader->Close();
    EXPECT_FALSE(reader->IsPreloaded());
    char buffer[4];
    EXPECT_EQ(reader->Read(buffer, 4), 0u);
    EXPECT_STREQ(reader->GetClassName(), "CFileReaderContainer");
}

TEST(WriterStream, PrintfWritesUpToItsLimitAndNothingBeyond)
{
    SMemoryStreams memory;
    FileWriterPtr writer = memory.Writer();
    std::string fits(CFileWriterContainer::kMaxPrintfLength, 'a');
    std::string tooLong(CFileWriterContainer::kMaxPrintfLength + 1, 'b');
    // Text over the limit is refused before a single byte is written, not shortened.
    EXPECT_FALSE(writer->Printf("%s", tooLong.c_str()));
    EXPECT_TRUE(memory.bytes->empty());
    EXPECT_TRUE(writer->Printf("%s", fits.c_str()));
    EXPECT_EQ(memory.bytes->size(), fits.size());
    EXPECT_TRUE(writer->Printf("%d-%s", 42, "x"));
    EXPECT_EQ(std::string(memory.bytes->end() - 4, memory.bytes->end()), "42-x");
    EXPECT_STREQ(writer->GetClassName(), "CFileWriterContainer");
}

TEST(WriterStream, EmptyStringWritesItsCountOnly)
{
    SMemoryStreams memory;
    // The result counts the text without its four-byte count, so 0 here does not mean that nothing
    // was written.
    EXPECT_EQ(memory.Writer()->WriteString(String()), 0u);
    EXPECT_EQ(*memory.bytes, (VirtualFileBytes{0, 0, 0, 0}));
}

TEST(WriterStream, StringRoundTrip)
{
    SMemoryStreams memory;
    EXPECT_EQ(memory.Writer()->WriteString(String("data\\x.nut")), 10u);
    String out;
    EXPECT_EQ(memory.Reader()->ReadString(out), 10u);
    EXPECT_EQ(out, String("data\\x.nut"));
}

// The count and every length are one byte: a list they cannot hold is
// refused whole, and the longest one that fits reads back unchanged.
TEST(StringList, RefusesWhatOneByteCannotHoldAndReadsBackTheLongest)
{
    // Builds the strings "0", "1", "2" and so on, then replaces the second with a long one, so
    // count must be at least 2.
    auto list = [](uint32_t count, uint32_t longLength) {
        TDynArray<String> strings;
        for (uint32_t i = 0; i < count; ++i)
            strings.PushBack(String(std::to_string(i).c_str()));
        strings[1] = String(std::string(longLength, 'z').c_str());
        return strings;
    };
    const struct
    {
        // The first two rows overflow the count and the last two a length. Cut to one byte, 300
        // would turn into 44 and 260 into 4, giving a list that looks valid but reads back wrong.
        uint32_t count, longLength;
    } refused[] = {{300, 3}, {256, 3}, {44, 260}, {2, 256}};
    for (const auto& c : refused)
    {
        SMemoryStreams memory;
        EXPECT_EQ(memory.Writer()->WriteStringList(list(c.count, c.longLength)), 0u) << c.count << " " << c.longLength;
        EXPECT_TRUE(memory.bytes->empty()) << "nothing written";
    }

    SMemoryStreams memory;
    const TDynArray<String> strings = list(255, 255);
    // One byte for the list's count, then one length byte per string plus its text: 1 + 255 + 909
    // = 1165 bytes.
    uint32_t expected = 1;
    for (uint32_t i = 0; i < strings.Count(); ++i)
        expected += 1 + strings[i].Length();
    EXPECT_EQ(memory.Writer()->WriteStringList(strings), expected);

    TDynArray<String> back;
    // Reading appends, so this entry stays first and string i of the list lands at index i + 1.
    back.PushBack(String("already there"));
    memory.Reader()->ReadStringList(back);
    ASSERT_EQ(back.Count(), 256u);
    EXPECT_EQ(back[0], String("already there"));
    EXPECT_EQ(back[1], String("0"));
    EXPECT_EQ(back[2], strings[1]);
    EXPECT_EQ(back[255], String("254"));
}

TEST(StringList, MissingCountAppendsNothingAndShortListsStayBounded)
{
    SMemoryStreams empty;
    TDynArray<String> out;
    empty.Reader()->ReadStringList(out);
    EXPECT_EQ(out.Count(), 0u);

    SMemoryStreams cut;
    // The count says three. The first string is whole, the second claims nine bytes but gets only
    // "xy", and the third has no bytes left. Three entries still come out, the last one empty.
    cut.Append("\x03\x02" "ab\x09" "xy", 7);
    cut.Reader()->ReadStringList(out);
    ASSERT_EQ(out.Count(), 3u);
    EXPECT_EQ(out[0], String("ab"));
    EXPECT_EQ(out[1], String("xy"));
    EXPECT_EQ(out[2], String());
}
