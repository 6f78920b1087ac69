/*
 * Loads precomputed search results from two cache files and keeps per-index maps from lower-cased
 * file name to path. BuildFileList sets the built-in queries, then LoadFileListCache parses the
 * header, cuts the data file into one path list per query and has MatchesArchives compare those
 * lists with the registered archives. The members are filled after every check has passed, so a
 * refused cache leaves them empty and searches go elsewhere. m_cachedQueries and m_cacheData run
 * in parallel: the index from FindCachedQuery selects the path list. BuildFileIndex gets its files
 * through FindFiles, so a loaded cache can answer it.
 */
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "filesystem/FileListQueries.h"
#include "filesystem/FileSystem.h"

namespace
{
enum class ECacheText
{
    Read,
    TooLong,
    Ended,
};

// Reads {u32 length, bytes} with length at most CFileSystem::kMaxCacheText.
ECacheText ReadCacheText(CFileReaderContainer& reader, std::string& text)
{
    uint32_t length = 0;
    if (reader.ReadInt32(length) != 4)
        return ECacheText::Ended;
    // Checked before the string is sized, so a damaged length cannot cause a huge allocation.
    if (length > CFileSystem::kMaxCacheText)
        return ECacheText::TooLong;
    text.assign(length, '\0');
    // An empty text is complete once its length is read; a text cut short by the end of the file
    // counts as Ended.
    return length == 0 || reader.Read(text.data(), length) == length ? ECacheText::Read : ECacheText::Ended;
}

} // namespace

// The class and FileListQueries.h each define this count. The load compares both the built-in
// queries and the header's count with it, so the two definitions must not drift apart.
static_assert(CFileSystem::kFileListQueryCount == kFileListQueryCount);

bool CFileSystem::BuildFileList(SFileListCacheRefusal* refusal)
{
    m_queries.clear();
    for (const SFileListQueryDefinition& builtIn : kFileListQueries)
    {
        SFileListQuery query;
        query.folder = MakeString(builtIn.folder);
        query.mask = MakeString(builtIn.mask);
        query.recursive = builtIn.recursive;
        m_queries.push_back(query);
    }
    return LoadFileListCache(refusal);
}

bool CFileSystem::LoadFileListCache(SFileListCacheRefusal* refusal)
{
    // Cleared first, so that every early return below leaves no cache in use, even when an earlier
    // load had succeeded.
    m_cachedQueries.clear();
    m_cacheData.clear();
    SFileListCacheRefusal ignored;
    SFileListCacheRefusal& why = refusal != nullptr ? *refusal : ignored;
    why = SFileListCacheRefusal();
    // Before BuildFileList has set the queries there is nothing to compare a header with; this
    // returns false without a reason.
    if (m_queries.size() != kFileListQueryCount)
        return false;
    // Returns false so that a failing check can record its reason and leave in one statement.
    auto refuse = [&why](const char* file, std::string reason) {
        why.file = file;
        why.reason = std::move(reason);
        return false;
    };

    std::vector<SFileListQuery> queries;
    {
        FileReaderPtr header = OpenRead(MakeString(kFileListHeaderPath), false);
        // No cache at all is the normal case of a loose data folder.
        if (!header->IsOpen())
            return false;
        uint32_t count = 0;
        if (header->ReadInt32(count) != 4)
            return refuse(kFileListHeaderPath, "it is too short to hold its query count");
        if (count != kFileListQueryCount)
            return refuse(kFileListHeaderPath, "it holds " + std::to_string(count) + " queries, not " +
                                                   std::to_string(kFileListQueryCount));
        for (uint32_t j = 0; j < count; ++j)
        {
            std::string folder;
            std::string mask;
            SFileListQuery query;
            uint8_t recursive = 0;
            const std::string name = "query " + std::to_string(j + 1);
            const std::string ended = "it ends inside " + name;
            const ECacheText folderRead = ReadCacheText(*header, folder);
            if (folderRead != ECacheText::Read)
                return refuse(kFileListHeaderPath, folderRead == ECacheText::Ended
                                                       ? ended
                                                       : name + " has a folder of more than 259 bytes");
            // Queries are matched by position, so the folders must come in the built-in order. The
            // mask and the recursive flag are taken from the header as they stand.
            if (MakeString(folder) != m_queries[j].folder)
                return refuse(kFileListHeaderPath, name + " is for \"" + folder + "\", not \"" +
                                                       std::string(View(m_queries[j].folder)) + "\"");
            const ECacheText maskRead = ReadCacheText(*header, mask);
            if (maskRead == ECacheText::TooLong)
                return refuse(kFileListHeaderPath, name + " has a mask of more than 259 bytes");
            // The reads run left to right in file order and stop at the first short one. A record
            // with a 5-byte folder and a 5-byte mask takes 4+5+4+5+1+8+4+4 = 35 bytes.
            if (maskRead == ECacheText::Ended || header->ReadInt8(recursive) != 1 ||
                header->Read(&query.writeTime, 8) != 8 || header->ReadInt32(query.count) != 4 ||
                header->ReadInt32(query.offset) != 4)
                return refuse(kFileListHeaderPath, ended);
            query.folder = MakeString(folder);
            query.mask = MakeString(mask);
            query.recursive = recursive != 0;
            queries.push_back(query);
        }
    }

    std::vector<uint8_t> data;
    {
        FileReaderPtr reader = OpenRead(MakeString(kFileListDataPath), false);
        if (!reader->IsOpen())
            return refuse(kFileListDataPath, "it is missing beside its header");
        uint32_t size = reader->GetSize();
        // Tested before the resize, which would otherwise take the marker for a real byte count.
        if (size == IFile::kUnknownSize)
            return refuse(kFileListDataPath, "its size cannot be read");
        data.resize(size);
        if (size != 0 && reader->Read(data.data(), size) != size)
            return refuse(kFileListDataPath, "it cannot be read whole");
    }

    // Every path record of every query must lie inside the data read.
    std::vector<std::vector<String>> paths;
    for (uint32_t j = 0; j < queries.size(); ++j)
    {
        const SFileListQuery& query = queries[j];
        // Added even for a query without paths, so that paths[j] stays the list of queries[j].
        // With a count of 0 the offset is never looked at.
        std::vector<String>& list = paths.emplace_back();
        size_t at = query.offset;
        for (uint32_t k = 0; k < query.count; ++k)
        {
            uint32_t length = 0;
            // The first test keeps the unsigned subtraction from wrapping: with 40 bytes of data
            // and an offset of 50, 40 - 50 would be a huge number and pass the second.
            if (at > data.size() || data.size() - at < 4)
                return refuse(kFileListDataPath, "path " + std::to_string(k + 1) + " of query " +
                                                     std::to_string(j + 1) + " lies outside it");
            // Copied bytewise because records follow each other unpadded, so a length may start at
            // any address.
            std::memcpy(&length, data.data() + at, 4);
            at += 4;
            // After the length, at is no more than the data size, so the subtraction cannot wrap.
            // In 20 bytes of data, a record at 12 has its text at 16: a length of 4 fits, 5 is
            // refused.
            if (length > kMaxCacheText || data.size() - at < length)
                return refuse(kFileListDataPath, "path " + std::to_string(k + 1) + " of query " +
                                                     std::to_string(j + 1) + " lies outside it");
            list.push_back(MakeString(
                std::string_view(reinterpret_cast<const char*>(data.data() + at), length)));
            at += length;
        }
    }
    std::string stale;
    if (!MatchesArchives(queries, paths, stale))
        return refuse(kFileListHeaderPath, "it is stale: " + stale);
    // Reached only when all checks have passed; both members change together, and the answer count
    // starts again for the new cache.
    m_cachedQueries = std::move(queries);
    m_cacheData = std::move(paths);
    m_cacheAnswers.store(0);
    return true;
}

bool CFileSystem::MatchesArchives(const std::vector<SFileListQuery>& queries,
                                  const std::vector<std::vector<String>>& paths, std::string& stale) const
{
    for (uint32_t j = 0; j < queries.size(); ++j)
    {
        const SFileListQuery& query = queries[j];
        const CPath folder(ToArchivePath(query.folder));
        const String extension = query.mask.GetExtension();
        std::set<CPath> held;
        for (const auto& [packedFolder, entries] : m_packedFolders)
        {
            // The query's own folder always counts; folders below it count only for a recursive
            // query.
            if (packedFolder != folder && !(query.recursive && packedFolder.BeginsWith(folder)))
                continue;
            for (const CPath& entry : entries)
                if (entry[entry.GetCount() - 1].GetExtension() == extension)
                    held.insert(entry);
        }
        // Where no archive holds a match, the search would list the disk:
        // the cache stands in for that listing and is trusted as it is.
        if (held.empty())
            continue;
        // Both sides are sets of archive paths, so neither the order nor repeats in the cached
        // list matter, and an absolute path under the root equals its relative form.
        std::set<CPath> listed;
        for (const String& path : paths[j])
            listed.insert(CPath(ToArchivePath(path)));
        const std::string name = "query " + std::to_string(j + 1) + " (" + std::string(View(query.folder)) + " " +
                                 std::string(View(query.mask)) + ")";
        // Missing paths are looked for first: if the archives hold a and b while the cache lists a
        // and c, the reason names b and c goes unmentioned.
        for (const CPath& path : held)
            if (listed.count(path) == 0)
            {
                stale = name + " does not list " + std::string(View(path.ToString())) + ", which the archives hold";
                return false;
            }
        for (const CPath& path : listed)
            if (held.count(path) == 0)
            {
                stale = name + " lists " + std::string(View(path.ToString())) + ", which no archive holds";
                return false;
            }
    }
    return true;
}

const CFileSystem::SFileListQuery* CFileSystem::FindCachedQuery(const String& folder,
                                                                const String& mask,
                                                                bool recursive,
                                                                uint32_t* index) const
{
    // The first match in header order wins, and *index is written only then. Since the folder is
    // matched by its end, an absolute spelling can find a query stored with a relative folder.
    for (uint32_t i = 0; i < m_cachedQueries.size(); ++i)
    {
        const SFileListQuery& query = m_cachedQueries[i];
        if (query.recursive == recursive && query.mask == mask &&
            // The first occurrence of the query's folder ends the folder: one
            // that holds it twice does not match.
            folder.EndsWith(query.folder))
        {
            *index = i;
            return &query;
        }
    }
    return nullptr;
}

uint32_t CFileSystem::GetFileListCachePathCount() const
{
    // A path listed by two queries counts twice; the result is 0 when no cache is loaded.
    uint32_t count = 0;
    for (const std::vector<String>& paths : m_cacheData)
        count += uint32_t(paths.size());
    return count;
}

void CFileSystem::BuildFileIndex(uint32_t n, const char* const* extensions, const String& folder)
{
    if (n >= m_fileIndexes.size())
        return;
    StringMap& index = m_fileIndexes[n];
    index.clear();
    std::string masks;
    // Each mask is put in front of the earlier ones: ".dds", ".tga" gives "*.tga;*.dds;".
    for (const char* const* e = extensions; e != nullptr && *e != nullptr; ++e)
        masks = "*" + std::string(*e) + ";" + masks;

    TDynArray<String> results;
    FindFiles(folder, MakeString(masks), results, true);
    for (uint32_t i = 0; i < results.Count(); ++i)
    {
        if (View(results[i]).find("fonts\\") != std::string_view::npos)
            continue;
        // The folder is not part of the key, so of several files with the same name the one found
        // last stays.
        index[ExtractFileName(results[i]).ToLower()] = results[i];
    }
}

String CFileSystem::FindInFileIndex(uint32_t n, const String& name) const
{
    if (n >= m_fileIndexes.size())
        return String();
    // Lower-cased like the keys in BuildFileIndex; without this a name with capitals would find
    // nothing.
    auto found = m_fileIndexes[n].find(name.ToLower());
    return found != m_fileIndexes[n].end() ? found->second : String();
}

void CFileSystem::ListFileIndex(uint32_t n, TDynArray<std::pair<String, String>>& entries) const
{
    if (n >= m_fileIndexes.size())
        return;
    for (const auto& [name, path] : m_fileIndexes[n])
        entries.PushBack({name, path});
}
