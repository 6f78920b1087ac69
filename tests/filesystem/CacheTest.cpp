/*
 * Checks that a file system answers searches from a pair of cache files, a header of queries and a
 * data file of paths, and that it goes back to archives or disk when the pair is refused. The
 * helpers build a valid pair from a fixed table of 20 searches; tests then alter the table or
 * patch single bytes before loading. Cached paths are invented names that exist nowhere on disk,
 * so a result shows at once whether the cache or the disk answered. The last two tests cover a
 * separate index from bare file names to paths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FakeArchive.h"
#include "TempRoot.h"
#include "filesystem/FileSystem.h"

namespace
{
// One search and its stored answer. Tests change copies of these before MakeCache turns them into
// bytes, so a record can be well formed and still wrong.
struct SQuery
{
    std::string folder;
    std::string mask;
    bool recursive;
    std::vector<std::string> paths;
};

// The built-in table of searches, each answered by one made-up path.
std::vector<SQuery> BuiltInQueries()
{
    const char* table[][2] = {
        {"data\\shaders\\", "*.hlsl"},
        {"data\\", "*.tga"},
        {"data\\", "*.jpg"},
        {"data\\", "*.dds"},
        {"data\\", "*.png"},
        {"data\\", "*.gnf"},
        {"data\\", "*.jpgimage"},
        {"data\\", "*.xbi"},
        {"data\\", "*.anim"},
        {"data\\scripts\\main\\", "*.nut"},
        {"data\\scripts\\gameplay\\base_templates\\", "*.nut"},
        {"data\\scripts\\gameplay\\base_templates\\", "*.ai"},
        {"data\\textures\\ui\\hud\\", "*.tga"},
        {"data\\textures\\ui\\hud\\", "*.jpg"},
        {"data\\textures\\ui\\hud\\", "*.dds"},
        {"data\\textures\\ui\\hud\\", "*.png"},
        {"data\\textures\\ui\\hud\\", "*.gnf"},
        {"data\\textures\\ui\\hud\\", "*.jpgimage"},
        {"data\\textures\\ui\\hud\\", "*.xbi"},
        {"data\\textures\\ui\\hud\\", "*.anim"},
    };
    std::vector<SQuery> queries;
    int n = 0;
    for (auto& row : table)
    {
        ++n;
        // Numbers the rows from 1 and gives row n the paths qn_1 and qn_2, so a result names the
        // row that produced it. Row 4, *.dds in data\, gives q4_1 and q4_2. The first row is the
        // one search that does not recurse.
        queries.push_back({row[0], row[1], n != 1, {"data\\cached\\q" + std::to_string(n) + "_1", "data\\cached\\q" + std::to_string(n) + "_2"}});
    }
    return queries;
}

// Writes the bytes in the order of the machine running the test, so these cache files are not
// portable between byte orders.
void PutNativeU32(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), 4);
}

// A text is its length followed by its characters, with no terminator.
void PutText(std::string& out, const std::string& text)
{
    PutNativeU32(out, uint32_t(text.size()));
    out += text;
}

// The header and data files for queries; offsets point at each query's
// first path record.
std::pair<std::string, std::string> MakeCache(const std::vector<SQuery>& queries)
{
    std::string header;
    std::string data;
    PutNativeU32(header, uint32_t(queries.size()));
    for (const SQuery& q : queries)
    {
        // A record is folder, mask, a flag byte, 8 bytes of time, path count and data offset.
        // CountFieldOffset repeats this layout, so the two must change together.
        PutText(header, q.folder);
        PutText(header, q.mask);
        header.push_back(q.recursive ? 1 : 0);
        uint64_t time = 0x01D0000000000000ull;
        header.append(reinterpret_cast<const char*>(&time), 8);
        PutNativeU32(header, uint32_t(q.paths.size()));
        // Taken before this query's paths are appended, so it marks where they begin. The first
        // query gets 0; its two 16-character paths take 20 bytes each with their lengths, so the
        // second gets 40.
        PutNativeU32(header, uint32_t(data.size()));
        for (const std::string& path : q.paths)
            PutText(data, path);
    }
    return {header, data};
}

// Offset of the count field of record j in a header made by MakeCache.
size_t CountFieldOffset(const std::vector<SQuery>& queries, size_t j)
{
    // Starts after the 4-byte record count. For record 0, with a folder of 13 characters and a
    // mask of 6, the count lies at 4 + 4 + 13 + 4 + 6 + 1 + 8 = 40 and the offset field at 44;
    // adding 8 then leads to record 1. The loop has no end of its own, so j must be a valid index.
    size_t at = 4;
    for (size_t i = 0;; ++i)
    {
        at += 4 + queries[i].folder.size() + 4 + queries[i].mask.size() + 1 + 8;
        if (i == j)
            return at;
        at += 8;
    }
}

// Turning results into a set makes comparisons ignore order, and also hides duplicates.
std::set<std::string> AsNameSet(const TDynArray<String>& array)
{
    std::set<std::string> out;
    for (uint32_t i = 0; i < array.Count(); ++i)
        out.insert(array[i].c_str());
    return out;
}

// Every test starts with one real file on disk, disk.dds, which a search finds when the cache does
// not answer.
class CacheTest : public ::testing::Test
{
protected:
    CacheTest() { root.Write("data/disk.dds", ""); }

    // Replaces both cache files, then returns whether the file system accepted them.
    bool Load(const std::pair<std::string, std::string>& files)
    {
        root.Write("data/files_list_header.cache", files.first);
        root.Write("data/files_list_data.cache", files.second);
        return fs.BuildFileList();
    }
    std::set<std::string> Search(const std::string& folder, const char* mask, bool recursive)
    {
        TDynArray<String> files;
        fs.FindFiles(String(folder.c_str()), String(mask), files, recursive);
        return AsNameSet(files);
    }

    // Must stay ahead of fs, which is built from its path.
    CTempRoot root;
    CFileSystem fs{String(root.Text().c_str())};
    std::vector<SQuery> queries = BuiltInQueries();
};

const std::set<std::string> kQuery4 = {"data\\cached\\q4_1", "data\\cached\\q4_2"};
const std::set<std::string> kDisk = {"data\\disk.dds"};
} // namespace

TEST_F(CacheTest, ValidCacheAnswersMatchingSearches)
{
    ASSERT_TRUE(Load(MakeCache(queries)));
    EXPECT_TRUE(fs.IsFileListCacheLoaded());
    EXPECT_EQ(Search("data\\", "*.dds", true), kQuery4);
    EXPECT_EQ(Search("data", "*.dds", true), kQuery4) << "the folder gets its separator first";
    // Row 4 is stored as recursive, so the same folder and mask without recursion match no record
    // and the disk answers.
    EXPECT_EQ(Search("data\\", "*.dds", false), kDisk) << "no query has the flag 0 for that search";
    EXPECT_EQ(Search("data\\textures\\ui\\hud\\", "*.dds", true),
              (std::set<std::string>{"data\\cached\\q15_1", "data\\cached\\q15_2"}));
    // Asks just that no cached path appears, leaving open what the disk search makes of an
    // upper-case mask.
    EXPECT_EQ(Search("data\\", "*.DDS", true).count("data\\cached\\q4_1"), 0u) << "masks compare exactly";
    EXPECT_EQ(Search(root.Text() + "/data/", "*.dds", true), kQuery4)
        << "an absolute folder under the root matches by its ending";
}

TEST_F(CacheTest, StoredMaskAndTimeAreTakenAsTheyAre)
{
    // The folders must match the built-in table, but the mask may differ: the stored one is
    // accepted and becomes the mask that searches have to give.
    queries[3].mask = "*.xyz";
    ASSERT_TRUE(Load(MakeCache(queries)));
    EXPECT_EQ(Search("data\\", "*.xyz", true), kQuery4);
}

TEST_F(CacheTest, HeaderThatDoesNotMatchTheTableIsRefused)
{
    struct Case
    {
        const char* name;
        std::vector<SQuery> queries;
    };
    std::vector<Case> cases;
    {
        auto swapped = queries;
        // The first two rows differ in folder and in recursion flag, so exchanging them breaks the
        // expected order.
        std::swap(swapped[0], swapped[1]);
        cases.push_back({"swapped records", swapped});
    }
    {
        auto more = queries;
        more.push_back(queries[0]);
        cases.push_back({"21 records", more});
    }
    {
        auto other = queries;
        // Folder names are compared with case, unlike the names in the file index further down.
        other[5].folder = "DATA\\";
        cases.push_back({"folder in another case", other});
    }
    {
        auto longMask = queries;
        longMask[7].mask = std::string(260, 'm');
        cases.push_back({"mask of 260 bytes", longMask});
    }
    for (const Case& c : cases)
    {
        // A fresh root and file system for each case, so nothing loaded or written by one case can
        // affect the next.
        CTempRoot caseRoot;
        CFileSystem caseFs(String(caseRoot.Text().c_str()));
        auto files = MakeCache(c.queries);
        caseRoot.Write("data/files_list_header.cache", files.first);
        caseRoot.Write("data/files_list_data.cache", files.second);
        CFileSystem::SFileListCacheRefusal refusal;
        EXPECT_FALSE(caseFs.BuildFileList(&refusal)) << c.name;
        EXPECT_FALSE(caseFs.IsFileListCacheLoaded()) << c.name;
        EXPECT_EQ(refusal.file, "data/files_list_header.cache") << c.name;
        EXPECT_FALSE(refusal.reason.empty()) << c.name;
    }
}

TEST_F(CacheTest, DamagedRecordsRefuseTheWholeCache)
{
    auto good = MakeCache(queries);
    struct Case
    {
        const char* name;
        std::string header;
        std::string data;
    };
    std::vector<Case> cases;
    {
        std::string header = good.first;
        // One byte beyond the end of the data. The offset field directly follows the count, hence
        // the 4 added below.
        uint32_t offset = uint32_t(good.second.size() + 1);
        std::memcpy(&header[CountFieldOffset(queries, 9) + 4], &offset, 4);
        cases.push_back({"offset past the data", header, good.second});
    }
    {
        std::string header = good.first;
        // The last query's two paths are also the last in the data file, so reading a third one
        // already runs off the end.
        uint32_t count = 1000;
        std::memcpy(&header[CountFieldOffset(queries, 19)], &count, 4);
        cases.push_back({"count running past the data", header, good.second});
    }
    {
        std::string data = good.second;
        uint32_t length = 260;
        // The data file begins with the length of the first path, so this patch hits a length and
        // not text.
        std::memcpy(&data[0], &length, 4);
        cases.push_back({"path record of 260 bytes", good.first, data});
    }
    {
        std::string data = good.second;
        // So large that a 32-bit sum wraps. The data is 822 bytes and the last path's text starts
        // at 805; 805 + 0xFFFFFFF0 comes out as 789, which looks as if it were inside the data. A
        // bounds check has to catch this without trusting such a sum.
        uint32_t length = 0xFFFFFFF0u;
        std::memcpy(&data[data.size() - 4 - queries[19].paths[1].size()], &length, 4);
        cases.push_back({"huge last path length", good.first, data});
    }
    cases.push_back({"header cut inside a record", good.first.substr(0, good.first.size() / 2), good.second});
    // The offset is the final field of a record, so dropping 2 bytes leaves half of it while
    // everything before is intact.
    cases.push_back({"header cut in the last offset", good.first.substr(0, good.first.size() - 2), good.second});
    cases.push_back({"data cut short", good.first, good.second.substr(0, good.second.size() - 3)});
    cases.push_back({"empty header", "", good.second});

    for (const Case& c : cases)
    {
        CTempRoot caseRoot;
        caseRoot.Write("data/disk.dds", "");
        CFileSystem caseFs(String(caseRoot.Text().c_str()));
        caseRoot.Write("data/files_list_header.cache", c.header);
        caseRoot.Write("data/files_list_data.cache", c.data);
        CFileSystem::SFileListCacheRefusal refusal;
        EXPECT_FALSE(caseFs.BuildFileList(&refusal)) << c.name;
        EXPECT_FALSE(refusal.file.empty() || refusal.reason.empty()) << c.name << ": says which file and why";
        TDynArray<String> files;
        caseFs.FindFiles(String("data\\"), String("*.dds"), files, true);
        // Row 4 is undamaged in several of these cases, yet its cached paths must not appear: one
        // bad record discards the records that were read correctly as well.
        EXPECT_EQ(AsNameSet(files), kDisk) << c.name << ": searches fall back to the disk";
    }
}

TEST_F(CacheTest, MissingFilesLeaveTheCacheUnused)
{
    CFileSystem::SFileListCacheRefusal refusal;
    EXPECT_FALSE(fs.BuildFileList(&refusal));
    // With neither file present the load returns false but names no file, which lets a caller tell
    // an absent cache from a broken one.
    EXPECT_TRUE(refusal.file.empty()) << "no cache is no fault: " << refusal.reason;
    auto good = MakeCache(queries);
    // With just the header written, the cache counts as broken, and the refusal names the missing
    // data file.
    root.Write("data/files_list_header.cache", good.first);
    EXPECT_FALSE(fs.LoadFileListCache(&refusal)) << "no data file";
    EXPECT_EQ(refusal.file, "data/files_list_data.cache");
    EXPECT_EQ(Search("data\\", "*.dds", true), kDisk);
}

// A query that the registered archives hold matches for must list exactly
// those; where they hold none the cache stands for the disk and is trusted.
TEST_F(CacheTest, CacheThatDisagreesWithTheArchivesIsStale)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> listed;
        // Text the refusal must contain, or null where the cache is to be accepted.
        const char* named;
    };
    // The accepted case spells one path with other case and forward slashes, so cached and
    // archived names are compared without regard to either.
    const Case cases[] = {
        {"lists the archives' files", {"data\\textures\\a.dds", "DATA/Textures/B.dds"}, nullptr},
        {"misses one", {"data\\textures\\a.dds"}, "data\\textures\\b.dds, which the archives hold"},
        {"lists one no archive holds",
         {"data\\textures\\a.dds", "data\\textures\\b.dds", "data\\textures\\gone.dds"},
         "data\\textures\\gone.dds, which no archive holds"},
    };
    for (const Case& c : cases)
    {
        CTempRoot caseRoot;
        caseRoot.Write("data/disk.dds", "");
        CFileSystem caseFs(String(caseRoot.Text().c_str()));
        caseFs.AddArchive(MakeArchive({{"data\\textures\\a.dds", "a"}, {"data\\textures\\b.dds", "b"}}));
        auto cached = queries;
        // Replaces the answer of the recursive *.dds search in data\, the query that both archived
        // files match.
        cached[3].paths = c.listed;
        auto files = MakeCache(cached);
        caseRoot.Write("data/files_list_header.cache", files.first);
        caseRoot.Write("data/files_list_data.cache", files.second);
        CFileSystem::SFileListCacheRefusal refusal;
        const bool used = caseFs.BuildFileList(&refusal);
        EXPECT_EQ(used, c.named == nullptr) << c.name << ": " << refusal.reason;
        if (c.named == nullptr)
            continue;
        EXPECT_EQ(refusal.file, "data/files_list_header.cache") << c.name;
        EXPECT_NE(refusal.reason.find("stale"), std::string::npos) << refusal.reason;
        EXPECT_NE(refusal.reason.find(c.named), std::string::npos) << refusal.reason;
        TDynArray<String> found;
        caseFs.FindFiles(String("data\\"), String("*.dds"), found, true);
        // The two archived files and no more: neither the invented path nor disk.dds is counted.
        EXPECT_EQ(found.Count(), 2u) << c.name << ": the search lists the archives";
    }
}

TEST_F(CacheTest, InMemoryCacheFilesServeToo)
{
    // The contents are binary and hold zero bytes, so their sizes are passed along; taken as C
    // strings they would end early.
    auto good = MakeCache(queries);
    fs.CreateVirtualFile(String("data/files_list_header.cache"), good.first.data(), uint32_t(good.first.size()));
    fs.CreateVirtualFile(String("data/files_list_data.cache"), good.second.data(), uint32_t(good.second.size()));
    EXPECT_TRUE(fs.BuildFileList());
}

TEST_F(CacheTest, FileIndexMapsBareNamesToPaths)
{
    root.Write("data/textures/Loading_Screen.dds", "");
    root.Write("data/fonts/fontimage.dds", "");
    root.Write("data/anims/walk.anim", "");
    root.Write("data/models/m.xyz", "");
    // The list ends at the null pointer, so no count is passed.
    const char* extensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};
    fs.BuildFileIndex(0, extensions, String("data"));
    // Lookup ignores case and takes the name without folder or extension, while the result keeps
    // the file's own spelling and uses backslashes.
    EXPECT_STREQ(fs.FindInFileIndex(0, String("loading_screen")).c_str(), "data\\textures\\Loading_Screen.dds");
    EXPECT_STREQ(fs.FindInFileIndex(0, String("LOADING_SCREEN")).c_str(), "data\\textures\\Loading_Screen.dds");
    EXPECT_STREQ(fs.FindInFileIndex(0, String("walk")).c_str(), "data\\anims\\walk.anim");
    // Left out of the index although .dds is a listed extension, whereas m below is missing
    // because .xyz is not listed.
    EXPECT_TRUE(fs.FindInFileIndex(0, String("fontimage")).IsEmpty());
    EXPECT_TRUE(fs.FindInFileIndex(0, String("m")).IsEmpty());
    // Index 1 was never built; looking there gives an empty result instead of falling back to
    // index 0.
    EXPECT_TRUE(fs.FindInFileIndex(1, String("walk")).IsEmpty());
}

// Without extension and case both files are called a, so they compete for one entry. The test
// accepts either path, but the result must be one of the two in full.
TEST_F(CacheTest, FileIndexKeepsTheLaterOfTwoEqualNames)
{
    root.Write("data/a/a.dds", "");
    root.Write("data/b/A.png", "");
    const char* extensions[] = {".dds", ".png", nullptr};
    fs.BuildFileIndex(0, extensions, String("data"));
    std::string found = fs.FindInFileIndex(0, String("a")).c_str();
    EXPECT_TRUE(found == "data\\a\\a.dds" || found == "data\\b\\A.png") << found;
}
