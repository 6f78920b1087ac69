// The ".mopp" collision-tree cache of a physics mesh resource.
//
// Layout, little-endian, no padding:
//   u32 version (18), u32 cache word (0, not checked)
//   u32 chunk count C, C x {vertex base, vertex count, index base,
//       triangle count, geometry chunk} (u32 each)
//   u32 vertex count V, V x 3 f32
//   u32 index count I, I x u16 (relative to their chunk's vertex base)
//   u32 mesh-bit count B, ceil(B / 32) u32 words
//   u32 physics mesh count M, then M entries:
//       u32 name length (at most 1023), name bytes, u32 first chunk,
//       u32 chunk count, u32 child count, i32 physics type slot (0),
//       the tree block, then the mesh description block (MeshShapes.h)
//   the source block: u32 "SRCS", u32 layout 1, u32 12, u32 size and u64
//       modification time of the ".qnm" the cache was built from
// Nothing may follow. Every count is checked against the bytes left before
// anything is made for it, every index against its chunk, every range
// against its array, and every tree against its mesh.
#include "physics/mesh/PhysicsShapeRes.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "platform/physics/MeshShapes.h"
#include "resources/ByteSpanReader.h"
#include "resources/ByteVectorWriter.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kSourceMagic = 0x53435253u;   // "SRCS"
constexpr uint32_t kSourceLayout = 1;
constexpr uint32_t kSourceBytes = 12;
// Smallest mesh entry: five words and two block headers.
constexpr uint32_t kMinMeshEntryBytes = 20 + 2 * 12;

// The length of the self-delimiting block at the reader's position, or 0.
size_t BlockLength(const CByteSpanReader& in)
{
    if (in.Remaining() < 12)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, in.Current() + 8, 4);
    return uint64_t(bytes) + 12 <= in.Remaining() ? size_t(bytes) + 12 : 0;
}
} // namespace

bool CPhysicsShapeRes::ReadMoppCache(const String& fileName, const SSourceStamp& stamp)
{
    CPhysicsShapeResManager* manager = CPhysicsShapeResManager::GetCurrent();
    TDynArray<uint8_t> bytes;
    if (manager == nullptr)
        return false;
    if (!manager->GetFileSystem().ReadFileToArray(fileName, bytes) || bytes.Count() == 0)
    {
        if (manager->GetFileSystem().GetFileSize(fileName) == 0)
            ReportRefusedFile("Physics mesh cache", fileName.GetText(), "the file is empty; it is built anew");
        return false;
    }
    // The array ends with a terminating zero of its own.
    m_cacheStale = false;
    if (ParseMoppCache(bytes.Data(), bytes.Count() - 1, stamp))
        return true;
    // A cache of an older mesh is rebuilt as a matter of course; a damaged
    // one is said once, for the developer who wonders why it is rebuilt.
    if (!m_cacheStale)
        ReportRefusedFile("Physics mesh cache", fileName.GetText(), "%s; it is built anew",
                          bytes.Count() == 1 ? "the file is empty" : "damaged");
    return false;
}

bool CPhysicsShapeRes::ParseMoppCache(const uint8_t* data, size_t size, const SSourceStamp& stamp)
{
    FreeAll();
    CByteSpanReader in(data, size);
    auto fail = [this] {
        FreeAll();
        return false;
    };
    uint32_t version = 0, word = 0, count = 0;
    if (!in.ReadValue(version) || !in.ReadValue(word))
        return fail();
    if (version != kCacheVersion)
    {
        // Another version's cache: rebuilt like a stale one.
        m_cacheStale = version < kCacheVersion;
        return fail();
    }

    if (!in.ReadValue(count) || !in.CanHold(count, sizeof(SChunk)))
        return fail();
    m_chunks.Resize(count);
    in.Read(m_chunks.Data(), size_t(count) * sizeof(SChunk));
    if (!in.ReadValue(count) || !in.CanHold(count, 12))
        return fail();
    m_vertices.Resize(count * 3);
    in.Read(m_vertices.Data(), size_t(count) * 12);
    if (!in.ReadValue(count) || !in.CanHold(count, 2))
        return fail();
    m_indices.Resize(count);
    in.Read(m_indices.Data(), size_t(count) * 2);

    const uint64_t vertexCount = m_vertices.Count() / 3;
    for (const SChunk& chunk : m_chunks)
    {
        if (chunk.triangleCount == 0 || chunk.triangleCount > kMaxChunkTriangles ||
            chunk.vertexCount > kMaxChunkVertices || uint64_t(chunk.vertexBase) + chunk.vertexCount > vertexCount ||
            uint64_t(chunk.indexBase) + 3ull * chunk.triangleCount > m_indices.Count())
            return fail();
        for (uint32_t i = 0; i < 3 * chunk.triangleCount; ++i)
            if (m_indices[chunk.indexBase + i] >= chunk.vertexCount)
                return fail();
    }
    for (float value : m_vertices)
        if (!std::isfinite(value))
            return fail();

    uint32_t bitCount = 0;
    if (!in.ReadValue(bitCount) || !in.CanHold(CBitSet::WordBytesFor(bitCount), 1))
        return fail();
    m_meshBits.Resize(bitCount);
    in.Read(m_meshBits.GetWords(), CBitSet::WordBytesFor(bitCount));
    uint32_t setBits = 0;
    for (uint32_t j = 0; j < bitCount; ++j)
        setBits += m_meshBits.Test(j) ? 1 : 0;

    if (!in.ReadValue(count) || count != setBits || !in.CanHold(count, kMinMeshEntryBytes))
        return fail();
    m_meshes.Resize(count);
    std::string why;
    for (SMesh& mesh : m_meshes)
    {
        uint32_t length = 0;
        if (!in.ReadValue(length) || length > kMaxNameLength)
            return fail();
        const uint8_t* name = in.Take(length);
        if (name == nullptr || !in.ReadValue(mesh.firstChunk) || !in.ReadValue(mesh.chunkCount) ||
            !in.ReadValue(mesh.childCount) || !in.ReadValue(mesh.physicsType))
            return fail();
        mesh.name = String(reinterpret_cast<const char*>(name), int32_t(length));
        if (mesh.chunkCount == 0 || uint64_t(mesh.firstChunk) + mesh.chunkCount > m_chunks.Count())
            return fail();

        // The tree is checked against the mesh, which follows it.
        const uint8_t* tree = in.Current();
        const size_t treeLength = BlockLength(in);
        if (treeLength == 0)
            return fail();
        in.Skip(treeLength);
        std::vector<kit::MeshSubpart> subparts(mesh.chunkCount);
        for (uint32_t c = 0; c < mesh.chunkCount; ++c)
        {
            const SChunk& chunk = m_chunks[mesh.firstChunk + c];
            subparts[c].vertices = m_vertices.Data() + chunk.vertexBase * 3;
            subparts[c].vertexCount = chunk.vertexCount;
            subparts[c].indices = m_indices.Data() + chunk.indexBase;
            subparts[c].triangleCount = chunk.triangleCount;
            subparts[c].userData = chunk.geometryChunk;
        }
        size_t used = 0;
        kit::ExtendedMeshShape* shape = kit::LoadMeshShape(in.Current(), in.Remaining(), subparts, used, why);
        if (shape == nullptr)
            return fail();
        in.Skip(used);
        shape->SetUserData(mesh.firstChunk);
        kit::MoppCode* code = kit::LoadMoppCode(tree, treeLength, *shape, used, why);
        if (code == nullptr || used != treeLength)
        {
            if (code != nullptr)
                code->RemoveReference();
            shape->RemoveReference();
            return fail();
        }
        mesh.meshShape = shape;
        mesh.code = code;
        mesh.moppShape = kit::MoppBvTreeShape::Create(*shape, *code);
        code->RemoveReference();
        shape->RemoveReference();
    }

    uint32_t magic = 0, layout = 0, blockBytes = 0;
    SSourceStamp saved;
    if (!in.ReadValue(magic) || !in.ReadValue(layout) || !in.ReadValue(blockBytes) || magic != kSourceMagic ||
        layout != kSourceLayout || blockBytes != kSourceBytes || !in.ReadValue(saved.size) ||
        !in.ReadValue(saved.writeTime) || !in.AtEnd())
        return fail();
    if (!(saved == stamp))
    {
        fail();
        m_cacheStale = true;
        return false;
    }
    m_cacheWord = 0;
    return true;
}

bool CPhysicsShapeRes::SerializeMoppCache(uint32_t cacheWord, const SSourceStamp& stamp,
                                          std::vector<uint8_t>& out) const
{
    CByteVectorWriter writer;
    writer.WriteValue(kCacheVersion);
    writer.WriteValue(cacheWord);
    writer.WriteValue(m_chunks.Count());
    writer.Write(m_chunks.Data(), size_t(m_chunks.Count()) * sizeof(SChunk));
    writer.WriteValue(m_vertices.Count() / 3);
    writer.Write(m_vertices.Data(), size_t(m_vertices.Count()) * 4);
    writer.WriteValue(m_indices.Count());
    writer.Write(m_indices.Data(), size_t(m_indices.Count()) * 2);
    writer.WriteValue(m_meshBits.GetBitCount());
    writer.Write(m_meshBits.GetWords(), CBitSet::WordBytesFor(m_meshBits.GetBitCount()));
    writer.WriteValue(m_meshes.Count());
    for (const SMesh& mesh : m_meshes)
    {
        // A longer name could never be read back.
        const uint32_t length = uint32_t(mesh.name.Length());
        if (length > kMaxNameLength || mesh.moppShape == nullptr)
            return false;
        writer.WriteValue(length);
        writer.Write(mesh.name.GetText(), length);
        writer.WriteValue(mesh.firstChunk);
        writer.WriteValue(mesh.chunkCount);
        writer.WriteValue(mesh.childCount);
        writer.WriteValue(int32_t(0));
        kit::SaveMoppCode(*mesh.code, writer.Bytes());
        kit::SaveMeshShape(*mesh.meshShape, writer.Bytes());
    }
    writer.WriteValue(kSourceMagic);
    writer.WriteValue(kSourceLayout);
    writer.WriteValue(kSourceBytes);
    writer.WriteValue(stamp.size);
    writer.WriteValue(stamp.writeTime);
    out = writer.Take();
    return true;
}

bool CPhysicsShapeRes::WriteMoppCache(const String& fileName, uint32_t cacheWord, const SSourceStamp& stamp) const
{
    CPhysicsShapeResManager* manager = CPhysicsShapeResManager::GetCurrent();
    std::vector<uint8_t> bytes;
    if (manager == nullptr || !SerializeMoppCache(cacheWord, stamp, bytes) || bytes.size() > UINT32_MAX)
        return false;
    return manager->GetFileSystem().SaveBufferAtomically(fileName, bytes.data(), uint32_t(bytes.size()));
}
