// The serialiser's streams over engine files, preloaded and not.
#include "physics/asset/PhysicsStream.h"

#include "filesystem/FileVirtual.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Drives the physics stream reader and writer over files held in memory, so that every expected
// result can be written out as plain text. Bytes makes the shared buffer behind a virtual file,
// and Take turns a read or a peek into a string. The reader cases go from peek through skip to the
// end of the data; the writer case keeps its own pointer to the buffer and compares the contents
// at the end.
std::shared_ptr<VirtualFileBytes> Bytes(const std::string& text)
{
    return std::make_shared<VirtualFileBytes>(text.begin(), text.end());
}

// Asks for n bytes and then cuts the string to the count the stream returned, so a comparison
// checks both the bytes and the count.
std::string Take(uint32_t (CPhysicsStreamReader::*op)(void*, uint32_t), CPhysicsStreamReader& stream, uint32_t n)
{
    std::string out(n, '\0');
    out.resize((stream.*op)(out.data(), n));
    return out;
}
} // namespace

TEST(PhysicsStream, ReaderRulesWithAndWithoutPreload)
{
    for (bool preload : {false, true})
    {
        SCOPED_TRACE(preload ? "preloaded" : "from the file");
        FileReaderPtr file(new CFileReaderContainer(new CFileVirtual(Bytes("abcdefghij"))));
        if (preload)
        {
            ASSERT_TRUE(file->Preload());
        }
        CPhysicsStreamReader stream(file);
        EXPECT_TRUE(stream.IsOk());
        EXPECT_FALSE(stream.SupportsSeekTell());

        EXPECT_EQ(Take(&CPhysicsStreamReader::Peek, stream, 3), "abc");
        EXPECT_EQ(Take(&CPhysicsStreamReader::Read, stream, 2), "ab");
        // The peek moved nothing and the read took two bytes, so skipping three lands on offset 5,
        // the "f" that is saved next.
        EXPECT_EQ(stream.Skip(3), 3u);
        stream.SavePosition();
        EXPECT_EQ(Take(&CPhysicsStreamReader::Read, stream, 2), "fg");
        stream.ReturnToSavedPosition();
        EXPECT_EQ(Take(&CPhysicsStreamReader::Peek, stream, 20), "fghij");
        // Short reads deliver what is there.
        EXPECT_EQ(Take(&CPhysicsStreamReader::Read, stream, 20), "fghij");
        EXPECT_EQ(Take(&CPhysicsStreamReader::Read, stream, 1), "");
    }
    FileReaderPtr file(new CFileReaderContainer(new CFileVirtual(Bytes("0123456789"))));
    ASSERT_TRUE(file->Preload());
    CPhysicsStreamReader stream(file);
    // The skip reports the full 100 although only ten bytes exist; the reads after it show the
    // stream at the end.
    EXPECT_EQ(stream.Skip(100), 100u);
    EXPECT_EQ(Take(&CPhysicsStreamReader::Read, stream, 1), "");
    stream.ReturnToSavedPosition(); // none saved: stays at the end
    EXPECT_EQ(Take(&CPhysicsStreamReader::Read, stream, 1), "");
}

TEST(PhysicsStream, ReaderReadsTheRest)
{
    FileReaderPtr file(new CFileReaderContainer(new CFileVirtual(Bytes("header:body"))));
    CPhysicsStreamReader stream(file);
    stream.Skip(7);
    const std::vector<uint8_t> rest = stream.ReadRest();
    EXPECT_EQ(std::string(rest.begin(), rest.end()), "body");
}

TEST(PhysicsStream, WriterTracksItsPosition)
{
    auto bytes = Bytes("");
    FileWriterPtr file(new CFileWriterContainer(new CFileVirtual(bytes)));
    file->Write("xy", 2);
    CPhysicsStreamWriter stream(file);
    // The writer starts from the file's own position, here after the two bytes already written.
    EXPECT_EQ(stream.Tell(), 2);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.Write("abcd", 4), 4u);
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_TRUE(stream.Seek(1, CPhysicsStreamWriter::EWhence::Set));
    EXPECT_EQ(stream.Tell(), 1);
    EXPECT_TRUE(stream.Seek(2, CPhysicsStreamWriter::EWhence::Current));
    EXPECT_EQ(stream.Tell(), 3);
    stream.Write("Z", 1);
    EXPECT_FALSE(stream.Seek(0, CPhysicsStreamWriter::EWhence::End));
    EXPECT_EQ(stream.Tell(), 4);
    // The "Z" went to offset 3, over the "b" of "xyabcd"; the refused seek changed nothing.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "xyaZcd");
}
