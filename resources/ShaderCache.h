#pragma once

#include "core/DynArray.h"
#include "core/String.h"
#include "filesystem/FileView.h"
#include "filesystem/Path.h"
#include "resources/ShaderNameTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFileSystem;

// The one store of compiled shader programs: per shader path a vertex and a
// pixel program, each {u32 reflection size R, R bytes of reflection, code},
// kept in one growable byte pool where identical programs share one copy.
// Keys compare component identities, so they are case-sensitive.
//
// The pool read from the file stays in a read-only view of it (mapped where
// it is a loose file), not copied; the load reads it once to check each
// program against its hash, and the first addition copies the pool into
// memory of its own.
//
// "cache.bin": magic 54 DC AC 4E, u32 version 39, u32 S + S sources {string
// name, 16-byte MD5}, u32 V + V vertex entries {path, u32 offset, u32 size,
// u32 MurmurHash2}, the pixel entries likewise, u32 N + N name strings, u32 D
// + D pool bytes. Strings are u32 length + bytes; paths a u8 component count
// and u8 length + bytes per component.
//
// Loaded once on the main thread before the renderer exists, then read from
// any thread; no lock.
class CShaderCache
{
public:
    struct CShaderByteCode
    {
        uint32_t offset = 0;
        uint32_t size = 0;
        uint32_t hash = 0;
    };
    // Both programs of a shader; pointers into the pool, valid until the
    // next addition.
    struct SShaderCode
    {
        uint32_t vertexSize = 0;
        uint32_t pixelSize = 0;
        const uint8_t* vertexCode = nullptr;
        const uint8_t* pixelCode = nullptr;
    };
    enum EProgramKind : uint32_t
    {
        PROGRAM_VERTEX = 0,
        PROGRAM_PIXEL = 1,
    };

    static constexpr uint32_t kMagic = 0x4EACDC54;
    static constexpr uint32_t kVersion = 39;
    static constexpr uint32_t kInitialCapacity = 0x400000;
    static constexpr uint32_t kAdditionsPerAutoSave = 500;
    // Our shader sources are GLSL.
    static constexpr const char* kSourceExtension = ".glsl";
    static constexpr const char* kSourceFolder = "data/shaders";
    static constexpr const char* kFileName = "cache.bin";

    // cacheFolder: where "cache.bin" lives ("local/cache" in the program).
    CShaderCache(CFileSystem& fileSystem, const String& cacheFolder);

    // Digests the sources, then reads the file. A missing file, a wrong
    // magic or version leaves the cache empty. Entries whose bytes lie
    // outside the pool or do not give their stored hash are dropped (the
    // file named once through the core message sink, with the first such
    // program); those too short for their reflection block are found by no
    // look-up.
    void Load();
    // Writes the file when programs were added since the last save; true
    // when it wrote.
    bool Save();

    bool GetShader(const CPath& path, SShaderCode& code) const;
    bool HasShader(const CPath& path) const;
    bool GetByteCode(const CPath& path, uint32_t kind, const uint8_t*& bytes, uint32_t& size) const;

    // Adds the pixel, then the vertex program; every 500th call saves. False
    // when the path cannot be stored in the file (empty, over 255 components
    // or a component over 255 bytes).
    bool AddShader(const CPath& path, const SShaderCode& code);
    bool AddByteCode(const CPath& path, const uint8_t* bytes, uint32_t size, uint32_t kind);
    bool IsSameByteCode(const CShaderByteCode& entry, const uint8_t* bytes, uint32_t size, uint32_t hash) const;

    // Every path of both maps, in map order, without duplicates.
    TDynArray<CPath> ListShaders() const;
    // One path per line, components joined with "\"; false when not opened.
    bool WriteShaderList(const String& fileName) const;

    CShaderNameTable& GetNameTable() { return m_names; }
    const CShaderNameTable& GetNameTable() const { return m_names; }
    uint32_t GetPoolSize() const { return m_filePool != nullptr ? m_filePoolSize : uint32_t(m_pool.size()); }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetEntryCount(uint32_t kind) const { return uint32_t(Map(kind).size()); }
    const CShaderByteCode* FindEntry(const CPath& path, uint32_t kind) const;
    String GetFilePath() const;

private:
    using ByteCodeMap = std::map<CPath, CShaderByteCode>;
    struct SSource
    {
        String name;
        uint8_t digest[16] = {};
    };

    ByteCodeMap& Map(uint32_t kind) { return kind == PROGRAM_VERTEX ? m_vertex : m_pixel; }
    const ByteCodeMap& Map(uint32_t kind) const { return kind == PROGRAM_VERTEX ? m_vertex : m_pixel; }
    void ReserveData(uint32_t needed);
    const uint8_t* Pool() const { return m_filePool != nullptr ? m_filePool : m_pool.data(); }
    // Copies a pool that lies in the file's view into m_pool and lets the
    // view go; from then on the pool grows as additions need.
    void TakePoolFromFile();
    void DigestSources();
    // Drops the entries whose bytes lie outside the pool or are too short to
    // hold a reflection size.
    void DropDamagedEntries(ByteCodeMap& map);
    // Drops the entries whose bytes do not give their stored hash; says how
    // many and names the first (empty when none).
    std::string DropChangedEntries();
    // True when the entry's reflection block fits within it; an entry whose
    // does not counts as not cached.
    bool ReflectionFits(const CShaderByteCode& entry) const;

    CFileSystem& m_fileSystem;
    std::vector<uint8_t> m_pool;
    // The loaded file and, while no program was added, the pool inside it.
    CFileView m_file;
    const uint8_t* m_filePool = nullptr;
    uint32_t m_filePoolSize = 0;
    uint32_t m_capacity = kInitialCapacity;
    uint32_t m_additions = 0;
    uint32_t m_savedAdditions = 0;
    uint32_t m_additionsSinceAutoSave = 0;
    ByteCodeMap m_vertex;
    ByteCodeMap m_pixel;
    TDynArray<SSource> m_sources;
    CShaderNameTable m_names;
    String m_cacheFolder;
};
