/*
 * Keeps compiled vertex and pixel programs in one byte pool, found through two maps from path to
 * offset, size and hash, and moves the whole store between memory and one file. Load reads the
 * tables, leaves the pool inside the file's view and drops entries that fail first the bounds
 * check, then the hash check. Look-ups hand out pointers into the pool wherever it lies at the
 * time. The first program with new bytes brings the pool into m_pool, which then grows at its end.
 * Offsets are never renumbered, so Save writes maps and pool as they stand.
 */
#include "resources/ShaderCache.h"

#include "core/MessageSink.h"
#include "core/QNSys.h"

#include "core/MD5.h"
#include "core/MurmurHash2.h"
#include "filesystem/FileSystem.h"
#include "resources/ByteSpanReader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A u8 component count, then each component as a u8 length and its bytes;
// the components keep their letter case.
bool ReadPath(CByteSpanReader& reader, CPath& path)
{
    uint8_t count = 0;
    if (!reader.ReadValue(count))
        return false;
    // Joined as plain bytes: an engine text per component and per prefix
    // cost most of a load of thousands of entries.
    std::string joined;
    // The bytes 2, 1, "a", 2, "Bc" give the text a\Bc. When the data ends early the function
    // returns before path is touched.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t length = 0;
        if (!reader.ReadValue(length))
            return false;
        const uint8_t* bytes = reader.Take(length);
        if (!bytes)
            return false;
        if (i != 0)
            joined.push_back('\\');
        joined.append(reinterpret_cast<const char*>(bytes), length);
    }
    path = CPath();
    // A zero byte ends the path there.
    path.SetKeepCase(joined.c_str());
    return true;
}

// Collects the file image in memory. Write copies a value's own bytes, so the type at the call
// decides the stored width; the casts to uint8_t and uint32_t there are part of the file format.
class CByteSink
{
public:
    template <class T>
    void Write(const T& value)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
    }
    void WriteBytes(const void* bytes, size_t count)
    {
        const uint8_t* data = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), data, data + count);
    }
    void WriteString(const String& text)
    {
        Write(uint32_t(text.Length()));
        WriteBytes(text.GetText(), size_t(text.Length()));
    }
    void WritePath(const CPath& path)
    {
        // Count and lengths are cut to one byte, so a component of 300 bytes would be announced as
        // 44 and shift all that follows. IsStorablePath keeps such paths out of the maps.
        Write(uint8_t(path.GetCount()));
        for (uint32_t i = 0; i < path.GetCount(); ++i)
        {
            Write(uint8_t(path[i].Length()));
            WriteBytes(path[i].GetText(), size_t(path[i].Length()));
        }
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The limits are those of the u8 count and lengths that WritePath stores and ReadPath reads;
// change them together.
bool IsStorablePath(const CPath& path)
{
    if (path.IsEmpty() || path.GetCount() > 255)
        return false;
    for (uint32_t i = 0; i < path.GetCount(); ++i)
        if (path[i].Length() > 255)
            return false;
    return true;
}
} // namespace

CShaderCache::CShaderCache(CFileSystem& fileSystem, const String& cacheFolder)
    : m_fileSystem(fileSystem), m_cacheFolder(cacheFolder)
{
    // The same size that m_capacity starts with, so the two agree before the first ReserveData.
    m_pool.reserve(kInitialCapacity);
}

String CShaderCache::GetFilePath() const
{
    return m_cacheFolder.IsEmpty() ? String(kFileName) : m_cacheFolder + "/" + kFileName;
}

// Grows by three eighths at least, so that many small additions do not each reallocate. From
// 4194304 bytes, a need of 4194305 gives 5767168, while a need of 6000000 is taken as it is. The
// product is formed in 64 bits because eleven times a large capacity passes 32 bits.
void CShaderCache::ReserveData(uint32_t needed)
{
    if (needed <= m_capacity)
        return;
    m_capacity = std::max<uint64_t>(needed, uint64_t(m_capacity) * 11 / 8);
    // While the pool lies in the file's view only the number is raised; TakePoolFromFile allocates
    // that much when it copies.
    if (m_filePool == nullptr)
        m_pool.reserve(m_capacity);
}

void CShaderCache::TakePoolFromFile()
{
    if (m_filePool == nullptr)
        return;
    std::vector<uint8_t> pool;
    pool.reserve(std::max(m_capacity, m_filePoolSize));
    pool.assign(m_filePool, m_filePool + m_filePoolSize);
    // The copy is complete before the view is let go, because m_filePool points into that view.
    // Once the pointer is null, Pool() and GetPoolSize() switch to m_pool.
    m_pool = std::move(pool);
    m_filePool = nullptr;
    m_filePoolSize = 0;
    m_file.Reset();
}

void CShaderCache::DigestSources()
{
    TDynArray<String> files;
    m_fileSystem.FindFilesEx(kSourceFolder, String("*") + kSourceExtension, files, nullptr, false);
    TDynArray<SSource> sources;
    for (const String& file : files)
    {
        SSource source;
        // Lower case makes the match with the previous list independent of how the file name is
        // written.
        source.name = file.GetFileNameWithoutExtension().ToLower();
        // A file that cannot be read keeps the digest it had.
        for (const SSource& previous : m_sources)
            if (previous.name == source.name)
                std::memcpy(source.digest, previous.digest, sizeof(source.digest));
        TDynArray<uint8_t> bytes;
        // The array's last byte is left out of the digest, and an array of one byte or none leaves
        // the digest as set above.
        if (m_fileSystem.ReadFileToArray(file, bytes) && bytes.Count() > 1)
            ComputeMD5(bytes.Data(), int32_t(bytes.Count() - 1), source.digest);
        sources.PushBack(source);
    }
    // Replaced only after the loop, which still looks up the old digests in m_sources.
    m_sources = std::move(sources);
}

void CShaderCache::DropDamagedEntries(ByteCodeMap& map)
{
    // Bounds only: reading each program's reflection size here would bring
    // the whole pool in from disk; lookups check it (ReflectionFits).
    const uint64_t poolSize = GetPoolSize();
    for (auto it = map.begin(); it != map.end();)
    {
        const CShaderByteCode& entry = it->second;
        // The sum is formed in 64 bits so that a large offset cannot wrap back into range. The
        // minimum of 4 is the reflection size field, which ReflectionFits reads without a check of
        // its own.
        const bool valid = uint64_t(entry.offset) + entry.size <= poolSize && entry.size >= 4;
        it = valid ? std::next(it) : map.erase(it);
    }
}

bool CShaderCache::ReflectionFits(const CShaderByteCode& entry) const
{
    uint32_t reflectionSize = 0;
    std::memcpy(&reflectionSize, Pool() + entry.offset, 4);
    // With a size of 20, a reflection of 16 bytes just fits and one of 17 does not. In 32 bits a
    // stored 0xFFFFFFFF plus 4 would wrap to 3 and pass.
    return uint64_t(reflectionSize) + 4 <= entry.size;
}

void CShaderCache::Load()
{
    // Everything of an earlier load goes first, the pointer into the view before the view itself,
    // so each early return below leaves empty maps and an empty pool.
    m_vertex.clear();
    m_pixel.clear();
    m_pool.clear();
    m_filePool = nullptr;
    m_filePoolSize = 0;
    m_file.Reset();
    DigestSources();

    CFileView file = OpenFileView(m_fileSystem, GetFilePath());
    if (!file.IsOpen())
    {
        // A view that does not open is reported only when the file's size reads as 0; otherwise
        // the cache starts empty without a message.
        if (m_fileSystem.GetFileSize(GetFilePath()) == 0)
            ReportRefusedFile("Shader cache", GetFilePath().GetText(), "the file is empty");
        return;
    }
    CByteSpanReader cursor(file.Data(), file.Size());
    uint32_t magic = 0;
    uint32_t version = 0;
    const String fileName = GetFilePath();
    if (!cursor.ReadValue(magic) || !cursor.ReadValue(version) || magic != kMagic || version != kVersion)
    {
        ReportRefusedFile("Shader cache", fileName.GetText(), "not a shader cache of this version");
        return;
    }

    // What is cut short or damaged is left out; the file is refused once,
    // the programs it still holds are used.
    const char* damage = nullptr;
    // The stored digests are read past: a changed source never drops an entry.
    uint32_t sourceCount = 0;
    if (!cursor.ReadValue(sourceCount))
        damage = "it ends in its source list";
    // Once damage is set, the later reading steps are skipped, but entries already in the maps
    // stay for the checks at the end.
    for (uint32_t i = 0; i < sourceCount && damage == nullptr; ++i)
    {
        String name;
        if (!cursor.ReadString(name) || !cursor.Take(16))
            damage = "it ends in its source list";
    }
    for (uint32_t kind : {uint32_t(PROGRAM_VERTEX), uint32_t(PROGRAM_PIXEL)})
    {
        uint32_t count = 0;
        if (damage == nullptr && !cursor.ReadValue(count))
            damage = "it ends in its program table";
        for (uint32_t i = 0; i < count && damage == nullptr; ++i)
        {
            CPath path;
            CShaderByteCode entry;
            if (!ReadPath(cursor, path) || !cursor.ReadValue(entry.offset) || !cursor.ReadValue(entry.size) ||
                !cursor.ReadValue(entry.hash))
                damage = "it ends in its program table";
            else
                Map(kind)[path] = entry;
        }
    }
    uint32_t nameCount = 0;
    if (damage == nullptr && cursor.ReadValue(nameCount))
    {
        // Names are replaced, not added to, because reflection blocks refer to them by their
        // position in this list.
        m_names.Clear();
        for (uint32_t i = 0; i < nameCount; ++i)
        {
            String name;
            if (!cursor.ReadString(name))
                break;
            m_names.Append(name);
        }
    }
    uint32_t poolSize = 0;
    if (damage == nullptr && cursor.ReadValue(poolSize))
    {
        // The pool is left in the file's view, not copied (the hash check
        // below reads it once).
        if (const uint8_t* bytes = cursor.Take(poolSize))
        {
            // The view moves into m_file because m_filePool points into its data and must not
            // outlive it.
            m_file = std::move(file);
            m_filePool = bytes;
            m_filePoolSize = poolSize;
            ReserveData(poolSize);
        }
    }
    // When the file holds fewer bytes than announced, Take gives nothing and the pool size stays
    // 0, which differs from the announced size. The bounds check then drops all entries.
    if (damage == nullptr && GetPoolSize() != poolSize)
        damage = "its program data ends early";
    // Counted before the bounds check, so that a smaller sum afterwards shows that entries were
    // dropped.
    const size_t entries = m_vertex.size() + m_pixel.size();
    // Must run before DropChangedEntries, which hashes offset and size as given and would read
    // past the pool on an entry out of bounds.
    DropDamagedEntries(m_vertex);
    DropDamagedEntries(m_pixel);
    if (damage == nullptr && m_vertex.size() + m_pixel.size() != entries)
        damage = "programs lie outside its data";
    std::string why = damage != nullptr ? damage : "";
    if (const std::string changed = DropChangedEntries(); !changed.empty())
        why += (why.empty() ? "" : "; ") + changed;
    const size_t used = m_vertex.size() + m_pixel.size();
    if (why.empty())
        return;
    // With no program left the file counts as refused; otherwise the message says how many are
    // still used.
    if (used == 0)
        ReportRefusedFile("Shader cache", fileName.GetText(), "%s", why.c_str());
    else
        ReportDamagedFile("Shader cache", fileName.GetText(), "%s; the other %zu programs are used", why.c_str(), used);
}

std::string CShaderCache::DropChangedEntries()
{
    // Every program's bytes are read once here (shared copies once): a
    // damaged program is refused by name now, not handed to the driver.
    std::map<std::pair<uint32_t, uint32_t>, bool> sound;
    size_t dropped = 0;
    std::string first;
    for (uint32_t kind : {uint32_t(PROGRAM_VERTEX), uint32_t(PROGRAM_PIXEL)})
    {
        ByteCodeMap& map = Map(kind);
        for (auto it = map.begin(); it != map.end();)
        {
            const CShaderByteCode& entry = it->second;
            // The range is entered once; added is true only for its first entry, and later entries
            // with the same offset and size reuse the result.
            auto [found, added] = sound.try_emplace({entry.offset, entry.size}, false);
            if (added)
                found->second = MurmurHash2(Pool() + entry.offset, int32_t(entry.size), 0) == entry.hash;
            if (found->second)
            {
                ++it;
                continue;
            }
            if (dropped++ == 0)
                first = std::string(kind == PROGRAM_VERTEX ? "the vertex" : "the pixel") + " program of \"" +
                        it->first.ToString().GetText() + "\"";
            // The name is taken above, before erase destroys the entry that holds it. Vertex
            // programs are visited first, so the first one named is a vertex program if one was
            // dropped.
            it = map.erase(it);
        }
    }
    if (dropped == 0)
        return std::string();
    return "programs that do not match their hash are left out (" + std::to_string(dropped) + ", the first " + first +
           ")";
}

bool CShaderCache::Save()
{
    // m_additions counts calls to AddByteCode that pass its argument check, also those that found
    // a shared copy, since these change a map as well.
    if (m_additions == m_savedAdditions)
        return false;
    m_savedAdditions = m_additions;
    CByteSink sink;
    sink.Write(kMagic);
    sink.Write(kVersion);
    sink.Write(m_sources.Count());
    for (const SSource& source : m_sources)
    {
        sink.WriteString(source.name);
        sink.WriteBytes(source.digest, sizeof(source.digest));
    }
    for (uint32_t kind : {uint32_t(PROGRAM_VERTEX), uint32_t(PROGRAM_PIXEL)})
    {
        sink.Write(uint32_t(Map(kind).size()));
        for (const auto& [path, entry] : Map(kind))
        {
            sink.WritePath(path);
            sink.Write(entry.offset);
            sink.Write(entry.size);
            sink.Write(entry.hash);
        }
    }
    sink.Write(m_names.Count());
    for (const String& name : m_names.GetNames())
        sink.WriteString(name);
    // The pool is written whole, including bytes that no entry uses any more, so the offsets above
    // stay right. It may still lie in the file's view here, when all additions so far shared
    // existing copies.
    sink.Write(GetPoolSize());
    sink.WriteBytes(Pool(), GetPoolSize());
    // Written beside and renamed over: a reader that has the old file mapped
    // keeps its bytes, and the file is never seen half-written.
    return m_fileSystem.SaveBufferAtomically(GetFilePath(), sink.Bytes().data(), uint32_t(sink.Bytes().size()));
}

const CShaderCache::CShaderByteCode* CShaderCache::FindEntry(const CPath& path, uint32_t kind) const
{
    const ByteCodeMap& map = Map(kind);
    auto found = map.find(path);
    // An entry that is absent and one whose reflection does not fit look the same to callers: both
    // give null.
    return found == map.end() || !ReflectionFits(found->second) ? nullptr : &found->second;
}

bool CShaderCache::GetShader(const CPath& path, SShaderCode& code) const
{
    // Both programs are needed; when either is missing, code is left untouched.
    const CShaderByteCode* pixel = FindEntry(path, PROGRAM_PIXEL);
    const CShaderByteCode* vertex = FindEntry(path, PROGRAM_VERTEX);
    if (!pixel || !vertex)
        return false;
    code.vertexSize = vertex->size;
    code.pixelSize = pixel->size;
    code.vertexCode = Pool() + vertex->offset;
    code.pixelCode = Pool() + pixel->offset;
    return true;
}

bool CShaderCache::HasShader(const CPath& path) const
{
    SShaderCode code;
    return GetShader(path, code);
}

bool CShaderCache::GetByteCode(const CPath& path, uint32_t kind, const uint8_t*& bytes, uint32_t& size) const
{
    const CShaderByteCode* entry = FindEntry(path, kind);
    if (!entry)
        return false;
    // Points into the pool, so it is valid only until the next addition or load.
    bytes = Pool() + entry->offset;
    size = entry->size;
    return true;
}

bool CShaderCache::AddShader(const CPath& path, const SShaderCode& code)
{
    // Checked before either program is added, so a path that cannot be stored leaves both maps as
    // they were.
    if (!IsStorablePath(path))
        return false;
    AddByteCode(path, code.pixelCode, code.pixelSize, PROGRAM_PIXEL);
    AddByteCode(path, code.vertexCode, code.vertexSize, PROGRAM_VERTEX);
    if (++m_additionsSinceAutoSave >= kAdditionsPerAutoSave)
    {
        Save();
        m_additionsSinceAutoSave = 0;
    }
    return true;
}

bool CShaderCache::IsSameByteCode(const CShaderByteCode& entry, const uint8_t* bytes, uint32_t size,
                                  uint32_t hash) const
{
    // Hash and size are compared first, being cheap; the bytes settle it, as different programs
    // can share a hash. A size of 0 skips memcmp, whose pointers might be null.
    return entry.hash == hash && entry.size == size &&
           (size == 0 || std::memcmp(Pool() + entry.offset, bytes, size) == 0);
}

bool CShaderCache::AddByteCode(const CPath& path, const uint8_t* bytes, uint32_t size, uint32_t kind)
{
    if (!IsStorablePath(path) || (size > 0 && !bytes))
        return false;
    ++m_additions;
    // Function and seed must match those in DropChangedEntries, or the next load would drop the
    // program.
    const uint32_t hash = MurmurHash2(bytes, int32_t(size), 0);
    ByteCodeMap& map = Map(kind);
    // Looks through the map of this kind only, so equal bytes under the other kind are stored
    // again.
    for (const auto& [otherPath, entry] : map)
    {
        if (IsSameByteCode(entry, bytes, size, hash))
        {
            const CShaderByteCode shared = entry;
            map[path] = shared;
            return true;
        }
    }
    // Bytes handed out by this cache may lie in the pool that is about to
    // move: they are copied first.
    std::vector<uint8_t> own;
    if (size > 0 && bytes >= Pool() && bytes < Pool() + GetPoolSize())
    {
        own.assign(bytes, bytes + size);
        bytes = own.data();
    }
    // Must come before the offset is taken: m_pool is empty while the pool lies in the file's
    // view, and its size would give 0.
    TakePoolFromFile();
    const uint32_t offset = uint32_t(m_pool.size());
    ReserveData(offset + size);
    m_pool.insert(m_pool.end(), bytes, bytes + size);
    // With 1000 bytes in the pool, a program of 200 gets offset 1000 and the pool ends at 1200. A
    // path already present is pointed to the new bytes; the old ones stay in the pool.
    map[path] = {offset, size, hash};
    return true;
}

TDynArray<CPath> CShaderCache::ListShaders() const
{
    // The map serves as a sorted set, so a path with only one of the two programs is listed too,
    // and one with both appears once.
    std::map<CPath, bool> all;
    for (const auto& [path, entry] : m_vertex)
        all[path] = true;
    for (const auto& [path, entry] : m_pixel)
        all[path] = true;
    TDynArray<CPath> paths;
    for (const auto& [path, unused] : all)
        paths.PushBack(path);
    return paths;
}

bool CShaderCache::WriteShaderList(const String& fileName) const
{
    String text;
    TDynArray<String> lines;
    for (const CPath& path : ListShaders())
        lines.PushBack(path.ToString() + "\n");
    text = String::Join(String(), lines);
    return m_fileSystem.SaveStringTo(fileName, text);
}
