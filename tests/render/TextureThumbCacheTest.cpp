// The thumbnail index (files written by the test) and thumbnail paths.

#include "LittleEndianWords.h"
#include "filesystem/FileSystem.h"
#include "render/streaming/TextureThumbCache.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using render_test::PutU32;

namespace
{

// One index entry as a test writes it down. The name has no terminator or length of its own here;
// IndexFile adds both.
struct SEntry
{
    std::string name;
    STextureDescription description;
};

// Builds the bytes of an index: version, count, then per entry the name length without its
// terminator, the name, a zero byte, four 32-bit words, type, format and two zero bytes. An entry
// therefore takes 25 bytes plus its name. A negative count writes the real number of entries; any
// other value goes into the header as given, so a test can claim more entries than follow.
std::vector<uint8_t> IndexFile(const std::vector<SEntry>& entries, uint32_t version = 2, int64_t count = -1)
{
    std::vector<uint8_t> out;
    PutU32(out, version);
    PutU32(out, count < 0 ? uint32_t(entries.size()) : uint32_t(count));
    for (const SEntry& e : entries)
    {
        PutU32(out, uint32_t(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        PutU32(out, e.description.width);
        PutU32(out, e.description.height);
        PutU32(out, e.description.mipCount);
        PutU32(out, e.description.arrayCount);
        out.push_back(e.description.type);
        out.push_back(e.description.format);
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

class ThumbnailIndex : public ::testing::Test
{
protected:
    ThumbnailIndex() : files(CFileSystem::GetCurrentFolder()) {}

    // Puts the bytes where the cache looks for its index, then loads them. The tests call this
    // repeatedly on one cache, and the counts they expect are those of the last file alone, so a
    // load has to replace the earlier table.
    uint32_t Load(const std::vector<uint8_t>& bytes)
    {
        const String path = CTextureThumbCache::IndexPath(files.GetDataFolder());
        EXPECT_TRUE(files.CreateVirtualFile(path, bytes.data(), uint32_t(bytes.size())));
        return cache.Load(files);
    }

    CFileSystem files;
    CTextureThumbCache cache;
    CRecordingMessageSink sink;
    // A reference to the sink's own lines: clearing it resets what the sink has recorded.
    std::vector<std::string>& messages = sink.lines;
};

const STextureDescription kBrick{1024, 512, 11, 1, 2, 3};
const STextureDescription kSky{256, 256, 9, 1, 3, 15};

} // namespace

TEST_F(ThumbnailIndex, LoadsEveryEntryAndFindCopiesTheDescription)
{
    // The names are out of alphabetical order on purpose: textures comes before sky, and below t2
    // comes before t10. A lookup that relied on the order of the file would miss some of them.
    std::vector<SEntry> entries = {{"textures\\walls\\brick.dds", kBrick}, {"sky\\day.dds", kSky}};
    for (int i = 0; i < 40; ++i)
        entries.push_back({"filler\\t" + std::to_string(i) + ".dds", {uint32_t(i + 1), 4, 1, 1, 2, 13}});
    EXPECT_EQ(Load(IndexFile(entries)), 42u);
    EXPECT_TRUE(messages.empty());

    STextureDescription found;
    ASSERT_TRUE(cache.Find(String("sky\\day.dds"), found));
    EXPECT_EQ(found.width, 256u);
    EXPECT_EQ(found.mipCount, 9u);
    EXPECT_EQ(found.type, 3);
    EXPECT_EQ(found.format, 15);
    ASSERT_TRUE(cache.Find(String("textures\\walls\\brick.dds"), found));
    EXPECT_EQ(found.height, 512u);
    // The sorted table finds every entry.
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_TRUE(cache.Find(String(("filler\\t" + std::to_string(i) + ".dds").c_str()), found)) << i;
        EXPECT_EQ(found.width, uint32_t(i + 1));
    }
    // Starts with known values, to show that a failed lookup leaves the caller's description
    // alone.
    STextureDescription untouched = kBrick;
    EXPECT_FALSE(cache.Find(String("not\\there.dds"), untouched));
    EXPECT_EQ(untouched.width, kBrick.width);
}

TEST_F(ThumbnailIndex, AnotherVersionOrNoFileLeavesTheTableEmpty)
{
    // Nothing has been written at the index path yet, so this is the case without a file.
    EXPECT_EQ(cache.Load(files), 0u);
    EXPECT_EQ(Load(IndexFile({{"a\\b.dds", kBrick}}, 1)), 0u);
    EXPECT_EQ(Load({2, 0, 0}), 0u);   // no room for the count
    EXPECT_TRUE(messages.empty());
}

TEST_F(ThumbnailIndex, NamesUpTo2047BytesAreAcceptedAndALongerOneEndsTheIndex)
{
    const std::string longest(kMaxThumbnailName, 'x');
    EXPECT_EQ(Load(IndexFile({{"first\\a.dds", kSky}, {longest, kBrick}})), 2u);
    STextureDescription found;
    EXPECT_TRUE(cache.Find(String(longest.c_str()), found));
    EXPECT_TRUE(messages.empty());

    // One byte over the limit. The well-formed entry after it is lost too, since reading stops
    // there, while the one before it stays; the single message names the index file.
    const std::string tooLong(kMaxThumbnailName + 1, 'y');
    EXPECT_EQ(Load(IndexFile({{"first\\a.dds", kSky}, {tooLong, kBrick}, {"last\\c.dds", kSky}})), 1u);
    EXPECT_TRUE(cache.Find(String("first\\a.dds"), found));
    EXPECT_FALSE(cache.Find(String("last\\c.dds"), found));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("info.cache"), std::string::npos) << messages[0];
}

TEST_F(ThumbnailIndex, AnEntryCutShortKeepsTheCompleteOnesBeforeIt)
{
    const std::vector<uint8_t> whole = IndexFile({{"a\\one.dds", kSky}, {"a\\two.dds", kBrick}});
    // The first entry ends at byte 42: 8 for the header, 4 for the length, 10 for the nine-letter
    // name with its terminator, 20 for the four words and four single bytes.
    const size_t firstEnd = 8 + 4 + 10 + 20;
    // Every cut inside the second entry, and a count larger than the entries.
    for (size_t cut = firstEnd; cut < whole.size(); ++cut)
    {
        // Each load reports once, so the messages of the previous cut have to go first. At the
        // first cut, 42, the second entry is missing altogether, but the header still promises
        // two.
        messages.clear();
        EXPECT_EQ(Load(std::vector<uint8_t>(whole.begin(), whole.begin() + cut)), 1u) << cut;
        EXPECT_EQ(messages.size(), 1u) << cut;
    }
    messages.clear();
    EXPECT_EQ(Load(IndexFile({{"a\\one.dds", kSky}}, 2, 1000000)), 1u);
    EXPECT_EQ(messages.size(), 1u);
}

TEST(ThumbnailPath, FollowsTheNamingRules)
{
    struct SCase
    {
        const char* name;
        const char* expected;   // null: no thumbnail path
    };
    // The name starts after the last separator of either kind, and a path without a separator is
    // refused. A dot is needed somewhere in the path, but it ends the name just when it lies after
    // that separator: old.set\brick keeps brick whole, and name.x.png loses its last part alone.
    const SCase cases[] = {
        {"textures\\walls\\brick.dds", "data\\thumbs\\brick.thumb"},
        {"a/b/c.tga", "data\\thumbs\\c.thumb"},
        {"textures\\old.set\\brick", "data\\thumbs\\brick.thumb"},
        {"mixed/dir\\name.x.png", "data\\thumbs\\name.x.thumb"},
        {"textures\\nodot", nullptr},
        {"brick.dds", nullptr},
        {"", nullptr},
    };
    for (const SCase& c : cases)
    {
        // The preset text shows that a refused name leaves the output as it was.
        String path("unchanged");
        EXPECT_EQ(GetThumbnailPath(String("data"), String(c.name), path), c.expected != nullptr) << c.name;
        EXPECT_STREQ(path.GetText(), c.expected != nullptr ? c.expected : "unchanged") << c.name;
    }
    // The whole path must fit 260 bytes with its terminator.
    const std::string folder(259 - std::strlen("\\thumbs\\b.thumb"), 'f');
    // The fixed part is 15 characters long, so the folder has 244 and the path 259, which is 260
    // with the terminator. One more letter in the folder is too much.
    String path;
    EXPECT_TRUE(GetThumbnailPath(String(folder.c_str()), String("a\\b.dds"), path));
    EXPECT_EQ(path.Length(), 259);
    EXPECT_FALSE(GetThumbnailPath(String((folder + "f").c_str()), String("a\\b.dds"), path));
}
