// Nested-block records: the writer's bytes and nested sizes, and a reader
// that never reads outside the data or the innermost block.
#include "core/BinarySerialization.h"

#include <gtest/gtest.h>

#include <vector>

using namespace BinarySerialization;

namespace
{
// Copies the output into a vector so that a comparison covers both length and content.
std::vector<uint8_t> WrittenBytes(const CMemoryWriter& writer)
{
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
}

// Block {u8 7, block {u32 0x01020304, "ab"}, f32 1.0}.
CMemoryWriter Sample()
{
    CMemoryWriter writer;
    writer.BeginBlock();
    writer.WriteU8(7);
    writer.BeginBlock();
    // The value has four different bytes, so a wrong byte order can't go unnoticed.
    writer.WriteU32(0x01020304u);
    writer.WriteString(String("ab"));
    writer.EndBlock();
    writer.WriteF32(1.0f);
    writer.EndBlock();
    return writer;
}
} // namespace

TEST(BinarySerializationTest, WriterLaysOutNestedBlocksLittleEndian)
{
    // A block starts with four marker bytes and a little-endian size that counts the 8-byte header
    // itself. The outer size includes the whole inner block.
    const std::vector<uint8_t> expected = {
        0xFE, 0xFE, 0xFE, 0xFE, 32, 0, 0, 0,    // outer: 8 + 1 + 19 + 4
        7,                                        //
        0xFE, 0xFE, 0xFE, 0xFE, 19, 0, 0, 0,    // inner: 8 + 4 + 4 + 3
        4, 3, 2, 1,                               //
        3, 0, 0, 0, 'a', 'b', 0,                  // "ab" with its zero
        0, 0, 0x80, 0x3F,                         // 1.0f
    };
    EXPECT_EQ(WrittenBytes(Sample()), expected);

    CMemoryWriter empty;
    empty.WriteString(String());
    const float values[2] = {0.5f, -2.0f};
    empty.WriteF32Array(values, 2);
    // An empty string still takes five bytes: a count of 1 and its zero. The array is prefixed
    // with its length in bytes, 8, not its two elements.
    EXPECT_EQ(WrittenBytes(empty), (std::vector<uint8_t>{1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0xC0}));
}

TEST(BinarySerializationTest, ReaderReadsBackAndSkipsWhatABlockLeavesUnread)
{
    const CMemoryWriter writer = Sample();
    CMemoryReader reader(writer.GetData(), writer.GetLength());
    ASSERT_TRUE(reader.EnterBlock());
    uint8_t u8 = 0;
    ASSERT_TRUE(reader.ReadU8(u8));
    EXPECT_EQ(u8, 7);
    ASSERT_TRUE(reader.EnterBlock());
    uint32_t u32 = 0;
    ASSERT_TRUE(reader.ReadU32(u32));
    EXPECT_EQ(u32, 0x01020304u);
    // The string is left unread: leaving the block skips it.
    reader.LeaveBlock();
    float f = 0.0f;
    ASSERT_TRUE(reader.ReadF32(f));
    EXPECT_EQ(f, 1.0f);
    reader.LeaveBlock();
    // The reader left the inner block at offset 21 with 7 string bytes unread and jumped to 28;
    // the float then brings it to 32, the full length.
    EXPECT_EQ(reader.GetPosition(), writer.GetLength());
    EXPECT_FALSE(reader.HasError());
}

TEST(BinarySerializationTest, RefusedBlockHeadersAndReadsPastALimit)
{
    struct SCase
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The nested case has 17 bytes. Its outer block ends at 16; the inner one starts at 8 and
    // claims 9 bytes, so it ends at 17, inside the data but outside its parent.
    const SCase cases[] = {
        {"wrong marker", {0xFE, 0xFE, 0xFE, 0xFF, 8, 0, 0, 0}},
        {"size below the header", {0xFE, 0xFE, 0xFE, 0xFE, 7, 0, 0, 0}},
        {"end past the data", {0xFE, 0xFE, 0xFE, 0xFE, 9, 0, 0, 0}},
        {"end past the enclosing block",
         {0xFE, 0xFE, 0xFE, 0xFE, 16, 0, 0, 0, 0xFE, 0xFE, 0xFE, 0xFE, 9, 0, 0, 0, 0}},
        {"header cut short", {0xFE, 0xFE, 0xFE}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMemoryReader reader(c.bytes.data(), uint32_t(c.bytes.size()));
        // The nested case enters its outer block first.
        if (c.bytes.size() == 17)
        {
            // The outer block is valid by itself, so the failure below belongs to the inner
            // header.
            ASSERT_TRUE(reader.EnterBlock());
        }
        EXPECT_FALSE(reader.EnterBlock());
        EXPECT_TRUE(reader.HasError());
        // Sticky: nothing reads after a damage.
        uint8_t value = 42;
        EXPECT_FALSE(reader.ReadU8(value));
        // A refused read leaves the caller's variable as it was.
        EXPECT_EQ(value, 42);
    }

    // A read may not pass the innermost block's end even with data after it.
    const std::vector<uint8_t> bytes = {0xFE, 0xFE, 0xFE, 0xFE, 10, 0, 0, 0, 1, 2, 3, 4};
    CMemoryReader reader(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(reader.EnterBlock());
    uint32_t word = 99;
    // The block's 10 bytes leave two after the header, while the read needs four; the data itself
    // would have had enough.
    EXPECT_FALSE(reader.ReadU32(word));
    EXPECT_EQ(word, 99u);
    EXPECT_TRUE(reader.HasError());
}

TEST(BinarySerializationTest, EveryStrictPrefixFailsWithoutReadingOutside)
{
    const CMemoryWriter writer = Sample();
    // Prefixes under 8 bytes cut the outer header short. From 8 to 31 the header is whole, but its
    // size of 32 runs past the data.
    for (uint32_t size = 0; size < writer.GetLength(); ++size)
    {
        // A copy of exactly size bytes, so ASan sees any read past it.
        std::vector<uint8_t> prefix(writer.GetData(), writer.GetData() + size);
        CMemoryReader reader(prefix.data(), size);
        uint8_t u8;
        uint32_t u32;
        String text("kept");
        float f;
        // The chain stops at the first failure, so the uninitialised variables are never used as
        // values.
        bool whole = reader.EnterBlock() && reader.ReadU8(u8) && reader.EnterBlock() && reader.ReadU32(u32) &&
                     reader.ReadString(text);
        // Leaving is called even when no block was entered; it must cope with that and keep the
        // error.
        reader.LeaveBlock();
        whole = whole && reader.ReadF32(f);
        EXPECT_FALSE(whole) << size;
        EXPECT_TRUE(reader.HasError()) << size;
        // A string is either read whole or left untouched, never half replaced.
        EXPECT_TRUE(text == String("kept") || text == String("ab")) << size;
    }
}

TEST(BinarySerializationTest, HugeCountsFailWithoutAllocating)
{
    // An array and a string claiming 4 GB, with nothing behind them.
    const std::vector<uint8_t> bytes = {0xFC, 0xFF, 0xFF, 0xFF};
    // The count 0xFFFFFFFC is a multiple of four, so the array is refused for its length alone.
    // The old element shows that the vector wasn't resized first.
    std::vector<uint32_t> values = {5};
    CMemoryReader reader(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(reader.ReadU32Array(values));
    EXPECT_EQ(values, std::vector<uint32_t>{5});
    String text("kept");
    CMemoryReader strings(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(strings.ReadString(text));
    EXPECT_EQ(text, String("kept"));
    // A byte count that is no multiple of four.
    const std::vector<uint8_t> odd = {3, 0, 0, 0, 1, 2, 3};
    // All three claimed bytes are present, so only the remainder can be the reason for the
    // refusal.
    CMemoryReader oddReader(odd.data(), uint32_t(odd.size()));
    EXPECT_FALSE(oddReader.ReadU32Array(values));
}

TEST(BinarySerializationTest, StringsEndAtTheirFirstZero)
{
    const std::vector<uint8_t> bytes = {4, 0, 0, 0, 'a', 0, 'b', 0, 7};
    CMemoryReader reader(bytes.data(), uint32_t(bytes.size()));
    String text;
    ASSERT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, String("a"));
    // The text stops at the zero after 'a', yet the whole payload is consumed: 4 count bytes plus
    // 4. The next read would get the 7.
    EXPECT_EQ(reader.GetPosition(), 8u);
}

TEST(BinarySerializationTest, StreamsInMemory)
{
    std::vector<uint8_t> image;
    CVectorWriter writer(image);
    EXPECT_TRUE(writer.Write("abc", 3));
    // The reader takes the vector's address, so the writing has to be finished first: growth could
    // move the bytes.
    CRangeReader reader(image.data(), image.size());
    char two[2];
    EXPECT_TRUE(reader.Read(two, 2));
    // One byte is left and two are wanted: a short read fails as a whole.
    EXPECT_FALSE(reader.Read(two, 2));
}
