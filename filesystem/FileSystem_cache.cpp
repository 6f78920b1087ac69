#include <cstring>
#include <iterator>
#include <string>

#include "filesystem/FileSystem.h"

namespace
{
struct SBuiltInQuery
{
    const char* folder;
    const char* mask;
    bool recursive;
};

// The cache's header is valid only when its folders are these, in this order.
constexpr SBuiltInQuery kBuiltInQueries[] = {
    {"data\\shaders\\", "*.hlsl", false},
    {"data\\", "*.tga", true},
    {"data\\", "*.jpg", true},
    {"data\\", "*.dds", true},
    {"data\\", "*.png", true},
    {"data\\", "*.gnf", true},
    {"data\\", "*.jpgimage", true},
    {"data\\", "*.xbi", true},
    {"data\\", "*.anim", true},
    {"data\\scripts\\main\\", "*.nut", true},
    {"data\\scripts\\gameplay\\base_templates\\", "*.nut", true},
    {"data\\scripts\\gameplay\\base_templates\\", "*.ai", true},
    {"data\\textures\\ui\\hud\\", "*.tga", true},
    {"data\\textures\\ui\\hud\\", "*.jpg", true},
    {"data\\textures\\ui\\hud\\", "*.dds", true},
    {"data\\textures\\ui\\hud\\", "*.png", true},
    {"data\\textures\\ui\\hud\\", "*.gnf", true},
    {"data\\textures\\ui\\hud\\", "*.jpgimage", true},
    {"data\\textures\\ui\\hud\\", "*.xbi", true},
    {"data\\textures\\ui\\hud\\", "*.anim", true},
};
static_assert(std::size(kBuiltInQueries) == CFileSystem::kFileListQueryCount);

// Reads {u32 length, bytes} with length at most CFileSystem::kMaxCacheText.
bool ReadCacheText(CFileReaderContainer& reader, std::string& text)
{
    uint32_t length = 0;
    if (reader.ReadInt32(length) != 4 || length > CFileSystem::kMaxCacheText)
        return false;
    text.assign(length, '\0');
    return length == 0 || reader.Read(text.data(), length) == length;
}

} // namespace

bool CFileSystem::BuildFileList()
{
    m_queries.clear();
    for (const SBuiltInQuery& builtIn : kBuiltInQueries)
    {
        SFileListQuery query;
        query.folder = MakeString(builtIn.folder);
        query.mask = MakeString(builtIn.mask);
        query.recursive = builtIn.recursive;
        m_queries.push_back(query);
    }
    return LoadFileListCache();
}

bool CFileSystem::LoadFileListCache()
{
    m_cachedQueries.clear();
    m_cacheData.clear();
    if (m_queries.size() != kFileListQueryCount)
        return false;

    std::vector<SFileListQuery> queries;
    {
        FileReaderPtr header = OpenRead(MakeString(kFileListHeaderPath), false);
        if (!header->IsOpen())
            return false;
        uint32_t count = 0;
        if (header->ReadInt32(count) != 4 || count != kFileListQueryCount)
            return false;
        for (uint32_t j = 0; j < count; ++j)
        {
            std::string folder;
            std::string mask;
            SFileListQuery query;
            uint8_t recursive = 0;
            if (!ReadCacheText(*header, folder) || MakeString(folder) != m_queries[j].folder)
                return false;
            if (!ReadCacheText(*header, mask) || header->ReadInt8(recursive) != 1 ||
                header->Read(&query.writeTime, 8) != 8 || header->ReadInt32(query.count) != 4 ||
                header->ReadInt32(query.offset) != 4)
                return false;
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
            return false;
        uint32_t size = reader->GetSize();
        if (size == IFile::kUnknownSize)
            return false;
        data.resize(size);
        if (size != 0 && reader->Read(data.data(), size) != size)
            return false;
    }

    // Every path record of every query must lie inside the data read.
    std::vector<std::vector<String>> paths;
    for (const SFileListQuery& query : queries)
    {
        std::vector<String>& list = paths.emplace_back();
        size_t at = query.offset;
        for (uint32_t k = 0; k < query.count; ++k)
        {
            uint32_t length = 0;
            if (at > data.size() || data.size() - at < 4)
                return false;
            std::memcpy(&length, data.data() + at, 4);
            at += 4;
            if (length > kMaxCacheText || data.size() - at < length)
                return false;
            list.push_back(MakeString(
                std::string_view(reinterpret_cast<const char*>(data.data() + at), length)));
            at += length;
        }
    }
    m_cachedQueries = std::move(queries);
    m_cacheData = std::move(paths);
    return true;
}

const CFileSystem::SFileListQuery* CFileSystem::FindCachedQuery(const String& folder,
                                                                const String& mask,
                                                                bool recursive,
                                                                uint32_t* index) const
{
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

void CFileSystem::BuildFileIndex(uint32_t n, const char* const* extensions, const String& folder)
{
    if (n >= m_fileIndexes.size())
        return;
    StringMap& index = m_fileIndexes[n];
    index.clear();
    std::string masks;
    for (const char* const* e = extensions; e != nullptr && *e != nullptr; ++e)
        masks = "*" + std::string(*e) + ";" + masks;

    TDynArray<String> results;
    FindFiles(folder, MakeString(masks), results, true);
    for (uint32_t i = 0; i < results.Count(); ++i)
    {
        if (View(results[i]).find("fonts\\") != std::string_view::npos)
            continue;
        index[ExtractFileName(results[i]).ToLower()] = results[i];
    }
}

String CFileSystem::FindInFileIndex(uint32_t n, const String& name) const
{
    if (n >= m_fileIndexes.size())
        return String();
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
