/*
 * Converts three in-memory file images into a mesh's arrays and back, with a writer for each
 * reader that emits the same fields in the same order, so a layout change has to be made on both
 * sides. ReadDescription must run first: the counts it stores in the description size the arrays
 * in ReadVertexData, and its chunks and bones decide how many maps and lists ReadDecalData builds.
 * The description belongs to the caller and is passed to each call, while bones, points, vertices
 * and decal arrays stay in the object.
 */
#include "resources/SkinnedMeshData.h"

#include "resources/ByteSpanReader.h"
#include "resources/ByteVectorWriter.h"

#include <algorithm>

namespace
{
constexpr char kDescriptionMagic[4] = {'Q', 'N', 'S', 'M'};
constexpr char kAdjacencyTag[4] = {'A', 'D', 'J', 'E'};
constexpr char kMappingTag[4] = {'M', 'A', 'P', 'P'};
// The least space a chunk record can take: 4 bytes for the name, 24 for six floats of bounds and
// 20 for five values, 48 in all. A claimed count of 1000 chunks with fewer than 48000 bytes left
// is therefore refused before the chunk array grows.
constexpr uint32_t kChunkRecordMinimum = 4 + 24 + 5 * 4;
constexpr uint32_t kMaskBytes = SBoneTriangleMap::kMaskWords * 4;

// Consumes the four bytes even when they differ from the tag, so a caller cannot try a second tag
// at the same position.
bool ReadTag(CByteSpanReader& reader, const char (&tag)[4])
{
    char got[4];
    return reader.Read(got, 4) && std::equal(got, got + 4, tag);
}

bool ReadChunk(CByteSpanReader& reader, SGeometryChunk& chunk)
{
    float bounds[6];
    // The chain stops at the first read that fails. The comma expression at its end builds the box
    // only after the reads have succeeded and then yields true, so the result depends on the reads
    // alone. A failed chunk can be left half filled; ReadDescription clears it.
    return reader.ReadString(chunk.name) && reader.Read(bounds, sizeof(bounds)) &&
           reader.ReadValue(chunk.baseVertex) && reader.ReadValue(chunk.startIndex) &&
           reader.ReadValue(chunk.triangleCount) && reader.ReadValue(chunk.maxIndex) &&
           reader.ReadValue(chunk.sortValue) &&
           (chunk.bounds = AABB({bounds[0], bounds[1], bounds[2]}, {bounds[3], bounds[4], bounds[5]}), true);
}

void WriteChunk(CByteVectorWriter& writer, const SGeometryChunk& chunk)
{
    writer.WriteString(chunk.name);
    float bounds[6] = {chunk.bounds.min.x, chunk.bounds.min.y, chunk.bounds.min.z,
                       chunk.bounds.max.x, chunk.bounds.max.y, chunk.bounds.max.z};
    writer.Write(bounds, sizeof(bounds));
    writer.WriteValue(chunk.baseVertex);
    writer.WriteValue(chunk.startIndex);
    writer.WriteValue(chunk.triangleCount);
    writer.WriteValue(chunk.maxIndex);
    writer.WriteValue(chunk.sortValue);
}

// Parses the fields strictly in file order and returns at the first one that does not fit, leaving
// its outputs partly filled. Only ReadDescription should call it, because the clean-up after a
// failure is done there.
bool ReadDescriptionBody(CByteSpanReader& reader, bool noDecals, SGeometryDescription& description,
                         std::vector<Matrix44>& bones, std::vector<Vec3>& points)
{
    uint32_t version = 0;
    if (!ReadTag(reader, kDescriptionMagic) || !reader.ReadValue(version))
        return false;
    uint32_t expected = CSkinnedMeshData::kDescriptionVersion;
    // With noDecals just the low half counts: 0x00010602 passes because 0x0602 matches, while a
    // mesh with decals needs the full 0x00030602.
    if (noDecals ? (version & 0xFFFF) != (expected & 0xFFFF) : version != expected)
        return false;
    uint32_t setCount = 0;
    if (!reader.Skip(16) || !reader.ReadValue(setCount) || !reader.CanHold(setCount, 4))
        return false;
    description.hasSetNames = setCount > 0;
    description.materialSetNames.resize(setCount);
    for (String& name : description.materialSetNames)
        if (!reader.ReadString(name))
            return false;

    uint32_t matrixSize = 0, boneCount = 0;
    // The matrix size is compared before it serves as an element size, so the read below fills
    // each matrix with exactly 64 bytes. That read's result can be ignored because CanHold has
    // already shown that the bytes are present.
    if (!reader.ReadValue(matrixSize) || !reader.ReadValue(boneCount) ||
        matrixSize != CSkinnedMeshData::kBoneMatrixSize || !reader.CanHold(boneCount, matrixSize))
        return false;
    bones.resize(boneCount);
    reader.Read(bones.data(), size_t(boneCount) * matrixSize);

    uint32_t pointCount = 0;
    if (!reader.ReadValue(pointCount) || !reader.CanHold(pointCount, 12))
        return false;
    points.resize(pointCount);
    reader.Read(points.data(), size_t(pointCount) * 12);

    uint32_t chunkCount = 0;
    if (!reader.ReadValue(chunkCount) || !reader.CanHold(chunkCount, kChunkRecordMinimum))
        return false;
    description.chunks.resize(chunkCount);
    for (SGeometryChunk& chunk : description.chunks)
        if (!ReadChunk(reader, chunk))
            return false;

    uint32_t materialCount = 0;
    // There is one material record per chunk and set, so 10 chunks with 3 sets need 30. The
    // product is formed in 64 bits because in 32 bits 65536 x 65536 would wrap to 0 and match an
    // empty list.
    if (!reader.ReadValue(materialCount) ||
        uint64_t(materialCount) != uint64_t(chunkCount) * description.SetCount() || !reader.CanHold(materialCount, 4))
        return false;
    description.chunkMaterials.resize(materialCount);
    for (SChunkMaterial& material : description.chunkMaterials)
    {
        // The pass flags are not stored in the image, so they have to be set again on each load.
        material.SetPassFlags(SChunkMaterial::kPassSkinned);
        uint32_t pairs = 0;
        if (!reader.ReadValue(pairs) || !reader.CanHold(pairs, 8))
            return false;
        for (uint32_t i = 0; i < pairs; ++i)
        {
            String key, value;
            if (!reader.ReadString(key) || !reader.ReadString(value))
                return false;
            material.stringParams.Insert(key)->value = value;
        }
    }
    return reader.ReadValue(description.vertexCount) && reader.ReadValue(description.indexCount);
}
}

bool CSkinnedMeshData::ReadDescription(const uint8_t* data, size_t size, bool noDecals,
                                       SGeometryDescription& description)
{
    // Clearing comes before parsing as well as after a failure: resize keeps elements that already
    // exist, so parameters of a previously loaded material would otherwise mix with the new ones.
    description.Clear();
    CByteSpanReader reader(data, size);
    if (ReadDescriptionBody(reader, noDecals, description, boneMatrices, boundingPoints))
        return true;
    description.Clear();
    boneMatrices.clear();
    boundingPoints.clear();
    return false;
}

// Does not check the description it is given. ReadDescription accepts the result only if
// chunkMaterials holds exactly chunks x sets entries.
std::vector<uint8_t> CSkinnedMeshData::WriteDescription(const SGeometryDescription& description) const
{
    CByteVectorWriter writer;
    writer.Write(kDescriptionMagic, 4);
    writer.WriteValue(kDescriptionVersion);
    // Fills the 16 bytes that the reader skips, which keeps the set count at the offset where it
    // is expected.
    uint64_t reserved[2] = {0, 0};
    writer.Write(reserved, sizeof(reserved));
    writer.WriteValue(static_cast<uint32_t>(description.hasSetNames ? description.materialSetNames.size() : 0));
    if (description.hasSetNames)
        for (const String& name : description.materialSetNames)
            writer.WriteString(name);
    writer.WriteValue(kBoneMatrixSize);
    writer.WriteValue(static_cast<uint32_t>(boneMatrices.size()));
    writer.Write(boneMatrices.data(), boneMatrices.size() * sizeof(Matrix44));
    writer.WriteValue(static_cast<uint32_t>(boundingPoints.size()));
    for (const Vec3& p : boundingPoints)
        writer.Write(&p, 12);
    writer.WriteValue(static_cast<uint32_t>(description.chunks.size()));
    for (const SGeometryChunk& chunk : description.chunks)
        WriteChunk(writer, chunk);
    writer.WriteValue(static_cast<uint32_t>(description.chunkMaterials.size()));
    for (const SChunkMaterial& material : description.chunkMaterials)
    {
        writer.WriteValue(material.stringParams.Count());
        for (auto it = material.stringParams.begin(); it != material.stringParams.end(); ++it)
        {
            writer.WriteString(it->key);
            writer.WriteString(it->value);
        }
    }
    writer.WriteValue(description.vertexCount);
    writer.WriteValue(description.indexCount);
    return writer.Take();
}

bool CSkinnedMeshData::ReadVertexData(const uint8_t* data, size_t size, const SGeometryDescription& description)
{
    vertices.clear();
    indices.clear();
    CByteSpanReader reader(data, size);
    // This test must come before the subtraction below: it proves that the vertices fit, so size -
    // vertexBytes cannot wrap around. With 100 vertices and 300 indices the image needs 3200 + 600
    // = 3800 bytes; a longer one is accepted and its tail ignored.
    if (!reader.CanHold(description.vertexCount, sizeof(SSkinnedVertex)))
        return false;
    size_t vertexBytes = size_t(description.vertexCount) * sizeof(SSkinnedVertex);
    if (size - vertexBytes < size_t(description.indexCount) * 2)
        return false;
    vertices.resize(description.vertexCount);
    indices.resize(description.indexCount);
    reader.Read(vertices.data(), vertexBytes);
    reader.Read(indices.data(), indices.size() * 2);
    return true;
}

std::vector<uint8_t> CSkinnedMeshData::WriteVertexData() const
{
    CByteVectorWriter writer;
    writer.Write(vertices.data(), vertices.size() * sizeof(SSkinnedVertex));
    writer.Write(indices.data(), indices.size() * 2);
    return writer.Take();
}

CSkinnedMeshData::EDecalRead CSkinnedMeshData::ReadDecalData(const uint8_t* data, size_t size,
                                                             const SGeometryDescription& description)
{
    FreeDecalData();
    CByteSpanReader reader(data, size);
    uint32_t triangles = description.indexCount / 3;
    // Also keeps the list index b below the size of map.lists, which is set from the mesh's bone
    // count.
    uint32_t boneLimit = std::min<uint32_t>(SBoneTriangleMap::kMaxBones, static_cast<uint32_t>(boneMatrices.size()));

    // Shared exit for failures after some arrays have been filled, so no path can return Failed
    // with data still in place.
    auto fail = [&] {
        FreeDecalData();
        return EDecalRead::Failed;
    };

    uint32_t version = 0, adjacencySize = 0;
    if (!reader.ReadValue(version) || version != kDecalVersion || !ReadTag(reader, kAdjacencyTag) ||
        !reader.ReadValue(adjacencySize) || uint64_t(adjacencySize) != uint64_t(triangles) * 16 ||
        !reader.CanHold(adjacencySize, 1))
        return fail();
    adjacency.resize(triangles);
    reader.Read(adjacency.data(), adjacencySize);
    // Neighbours are checked once here so that later code can use them as indices; kNone is the
    // one value allowed outside the range.
    for (const STriangleAdjacency& a : adjacency)
        for (uint32_t n : a.neighbours)
            if (n != STriangleAdjacency::kNone && n >= triangles)
                return fail();

    uint32_t islandEntries = 0;
    if (!reader.ReadValue(islandEntries) || !reader.CanHold(islandEntries, 2))
        return fail();
    islandCounts.resize(islandEntries);
    reader.Read(islandCounts.data(), size_t(islandEntries) * 2);

    uint32_t fileChunkCount = 0;
    if (!ReadTag(reader, kMappingTag) || !reader.ReadValue(fileChunkCount))
        return fail();
    boneMaps.resize(description.chunks.size());
    for (SBoneTriangleMap& map : boneMaps)
    {
        uint32_t boneCount = 0;
        if (!reader.ReadValue(boneCount) || boneCount > boneLimit)
            return fail();
        // Sized by the mesh's bones, not by the file's count: with 40 bones and 30 lists in the
        // file, lists 30 to 39 exist and stay empty.
        map.lists.resize(boneMatrices.size());
        for (uint32_t b = 0; b < boneCount; ++b)
        {
            uint32_t count = 0;
            if (!reader.ReadValue(count) || !reader.CanHold(count, 4))
                return fail();
            std::vector<uint32_t>& list = map.lists[b];
            list.resize(count);
            reader.Read(list.data(), size_t(count) * 4);
            for (uint32_t t : list)
                if (t >= triangles)
                    return fail();
        }
        uint32_t maskSize = 0;
        if (!reader.ReadValue(maskSize) || maskSize != kMaskBytes || !reader.Read(map.mask, kMaskBytes))
            return fail();
    }
    uint32_t endWord = 0;
    // An end word that is absent gives the same result as a wrong one. Both keep the data, since
    // everything before it has already been validated.
    return reader.ReadValue(endWord) && endWord == kDecalEndWord ? EDecalRead::Loaded : EDecalRead::BadEndWord;
}

std::vector<uint8_t> CSkinnedMeshData::WriteDecalData(const SGeometryDescription& description) const
{
    CByteVectorWriter writer;
    writer.WriteValue(kDecalVersion);
    writer.Write(kAdjacencyTag, 4);
    // The size comes from the index count, while the bytes below come from the adjacency array, so
    // that array must hold indexCount / 3 entries for the image to be readable.
    writer.WriteValue(static_cast<uint32_t>(16 * (description.indexCount / 3)));
    writer.Write(adjacency.data(), adjacency.size() * sizeof(STriangleAdjacency));
    writer.WriteValue(static_cast<uint32_t>(islandCounts.size()));
    writer.Write(islandCounts.data(), islandCounts.size() * 2);
    writer.Write(kMappingTag, 4);
    writer.WriteValue(static_cast<uint32_t>(description.chunks.size()));
    for (size_t c = 0; c < description.chunks.size(); ++c)
    {
        writer.WriteValue(static_cast<uint32_t>(boneMatrices.size()));
        for (size_t b = 0; b < boneMatrices.size(); ++b)
        {
            // A chunk or bone without a map is written as an empty list, and a chunk without a map
            // gets a zero mask below, so the block keeps its full layout even when boneMaps is
            // short or empty.
            const std::vector<uint32_t>* list =
                c < boneMaps.size() && b < boneMaps[c].lists.size() ? &boneMaps[c].lists[b] : nullptr;
            writer.WriteValue(static_cast<uint32_t>(list ? list->size() : 0));
            if (list)
                writer.Write(list->data(), list->size() * 4);
        }
        writer.WriteValue(kMaskBytes);
        uint32_t empty[SBoneTriangleMap::kMaskWords] = {};
        writer.Write(c < boneMaps.size() ? boneMaps[c].mask : empty, kMaskBytes);
    }
    writer.WriteValue(kDecalEndWord);
    return writer.Take();
}

// Leaves the decal arrays alone; FreeDecalData clears those. TriangleCount returns 0 afterwards
// because it is derived from the indices.
void CSkinnedMeshData::FreeGeometry()
{
    boneMatrices.clear();
    boundingPoints.clear();
    indices.clear();
    vertices.clear();
}

void CSkinnedMeshData::FreeDecalData()
{
    adjacency.clear();
    islandCounts.clear();
    boneMaps.clear();
}
