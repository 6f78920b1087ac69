/*
 * Writes chunks into a growing buffer and reads them back from the same stream. A chunk is an
 * 8-byte header, holding an id and a payload size, followed by the payload. BeginChunk fixes the
 * size in advance, and both writing and reading are held to it. Rewind empties the stream for
 * another round but keeps its buffer.
 */
#include "core/ChunkStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ChunkStream, NewAndRewoundStreamsHaveNothingToRead)
{
    CChunkStream stream(64);
    uint32_t id = 77;
    EXPECT_FALSE(stream.ReadChunkHeader(id));
    // A refused header read leaves the id as it was.
    EXPECT_EQ(id, 77u);
    stream.BeginChunk(1, 4);
    stream.WriteBytes("abcd", 4);
    stream.EndChunk();
    stream.Rewind();
    EXPECT_EQ(stream.GetCapacity(), 64u);
    EXPECT_FALSE(stream.ReadChunkHeader(id));
}

TEST(ChunkStream, GrowsToTwiceOrToWhatIsNeeded)
{
    CChunkStream a(64);
    a.BeginChunk(1, 100);
    // 8 + 100 = 108 bytes fit in twice the old capacity. The 308 needed below don't, so that
    // buffer gets exactly what it needs.
    EXPECT_EQ(a.GetCapacity(), 128u);
    CChunkStream b(64);
    b.BeginChunk(1, 300);
    EXPECT_EQ(b.GetCapacity(), 308u);
    CChunkStream c(64);
    c.BeginChunk(1, 56);  // exactly fits
    EXPECT_EQ(c.GetCapacity(), 64u);
}

TEST(ChunkStream, ChunksReadBackInOrderWithTheirPayloads)
{
    CChunkStream stream(16);
    uint64_t header = stream.BeginChunk(5, 3);
    // The id fills the low half and the size the high half, which puts them at bytes 0 and 4 of
    // the buffer.
    EXPECT_EQ(header, 5u | (uint64_t(3) << 32));
    stream.WriteBytes("xyz", 3);
    stream.EndChunk();
    stream.BeginChunk(1, 0);
    stream.EndChunk();
    std::vector<uint8_t> big(1000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 13);
    stream.BeginChunk(5, 1000);
    // One payload may be written in several pieces, as long as they add up to the declared size.
    stream.WriteBytes(big.data(), 600);
    stream.WriteBytes(big.data() + 600, 400);
    stream.EndChunk();
    EXPECT_EQ(stream.GetWritePosition(), 8u + 3 + 8 + 8 + 1000);

    const uint8_t* raw = stream.GetData();
    EXPECT_EQ(raw[0], 5);
    EXPECT_EQ(raw[4], 3);

    uint32_t id = 0;
    ASSERT_TRUE(stream.ReadChunkHeader(id));
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(stream.GetChunkBytesLeft(), 3u);
    char three[3];
    ASSERT_TRUE(stream.ReadBytes(three, 3));
    EXPECT_EQ(std::memcmp(three, "xyz", 3), 0);
    stream.EndReadChunk();
    ASSERT_TRUE(stream.ReadChunkHeader(id));
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(stream.GetChunkBytesLeft(), 0u);
    // The empty chunk has nothing to consume, so the next header can be read without ending it.
    ASSERT_TRUE(stream.ReadChunkHeader(id));
    EXPECT_EQ(id, 5u);
    const uint8_t* payload = stream.ReadInPlace(1000);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::memcmp(payload, big.data(), 1000), 0);
    EXPECT_FALSE(stream.ReadChunkHeader(id));
}

TEST(ChunkStream, ReusedAcrossRoundsKeepsItsLargestCapacity)
{
    CChunkStream stream(8);
    for (int round = 0; round < 3; ++round)
    {
        stream.Rewind();
        for (uint32_t i = 0; i < 50; ++i)
        {
            stream.BeginChunk(i, 4);
            // The payload is complete after these four bytes, and the next chunk may begin without
            // EndChunk.
            stream.WriteBytes(&i, 4);
        }
        uint32_t id, value;
        for (uint32_t i = 0; i < 50; ++i)
        {
            ASSERT_TRUE(stream.ReadChunkHeader(id));
            ASSERT_TRUE(stream.ReadBytes(&value, 4));
            EXPECT_EQ(id, i);
            EXPECT_EQ(value, i);
        }
        EXPECT_FALSE(stream.ReadChunkHeader(id));
    }
    // Each round writes 50 chunks of 8 + 4 bytes, 600 in all.
    EXPECT_GE(stream.GetCapacity(), 600u);
}

TEST(ChunkStream, OverrunsAreRefused)
{
    CChunkStream stream(32);
    stream.BeginChunk(9, 2);
    EXPECT_FALSE(stream.WriteBytes("abc", 3));
    // An oversized write is refused whole: only the header is in the buffer, and the two declared
    // bytes can still be written.
    EXPECT_EQ(stream.GetWritePosition(), 8u);
    EXPECT_TRUE(stream.WriteBytes("ab", 2));
    uint32_t id;
    ASSERT_TRUE(stream.ReadChunkHeader(id));
    char buffer[8];
    EXPECT_FALSE(stream.ReadBytes(buffer, 3));
    EXPECT_EQ(stream.ReadInPlace(5), nullptr);
    // The refused reads consumed nothing, so both bytes are still there.
    EXPECT_TRUE(stream.ReadBytes(buffer, 2));

    CChunkStream partial(32);
    partial.BeginChunk(1, 0);
    partial.Reserve(32);
    uint32_t header;
    ASSERT_TRUE(partial.ReadChunkHeader(header));
    // Reserving room gives the reader no further chunk.
    EXPECT_FALSE(partial.ReadChunkHeader(header));
}

TEST(ChunkStream, EmptyPayloadsMayComeWithoutABuffer)
{
    // Callers with nothing to say pass a null pointer and a zero length.
    CChunkStream stream(16);
    stream.BeginChunk(9, 0);
    EXPECT_TRUE(stream.WriteBytes(nullptr, 0));
    stream.EndChunk();
    uint32_t id = 0;
    ASSERT_TRUE(stream.ReadChunkHeader(id));
    EXPECT_EQ(id, 9u);
    // Zero bytes succeed without a destination, just as they did for writing.
    EXPECT_TRUE(stream.ReadBytes(nullptr, 0));
}
