/*
 * Turns the metadata bytes of a static mesh into SContents and back. Read drives ReadBody, which
 * walks the bytes front to back through one CByteSpanReader, with ReadBounds and ReadMaterial
 * taking the nested parts. Write emits the same fields in the same order, so a field added or
 * moved on one side must change on the other too. The format has no tags or offsets: one field of
 * the wrong size shifts everything read after it.
 */
#include "resources/GeometryMetadataFile.h"

#include "resources/ByteSpanReader.h"
#include "resources/ByteVectorWriter.h"
#include "resources/RenderServices.h"

namespace
{
constexpr char kMagic[4] = {'M', 'T', 'B', 'I'};
constexpr uint32_t kHeaderSize = 24;
// The fewest bytes one record can take, for CanHold to test a count before the matching resize. A
// chunk needs 4 for an empty name, 24 for the six floats of its bounds and 20 for five 4-byte
// fields, 48 in all; with 100 bytes left, a chunk count of 3 is refused because it needs 144.
// These must change whenever a record gains or loses a field.
constexpr uint32_t kChunkMinimum = 4 + 24 + 5 * 4;
constexpr uint32_t kMaterialMinimum = 6 + 4 + 4;
constexpr uint32_t kMeshMinimum = 4 + 24 + 3 * 4;

// Six floats, minimum corner first, as WriteBounds lays them out; box stays untouched when the
// bytes run out.
bool ReadBounds(CByteSpanReader& reader, AABB& box)
{
    float v[6];
    if (!reader.Read(v, sizeof(v)))
        return false;
    box = AABB({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
    return true;
}

void WriteBounds(CByteVectorWriter& writer, const AABB& box)
{
    float v[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    writer.Write(v, sizeof(v));
}

// Both counts are tested before their loops: a vector parameter takes at least 4 + 16 bytes, a
// string parameter 8 for two empty strings. On failure material may be half filled; Read drops it
// with the rest.
bool ReadMaterial(CByteSpanReader& reader, SChunkMaterial& material)
{
    uint32_t vectors = 0;
    if (!reader.Read(material.passFlags, 6) || !reader.ReadValue(vectors) || !reader.CanHold(vectors, 4 + 16))
        return false;
    material.vectorParams.Clear();
    for (uint32_t i = 0; i < vectors; ++i)
    {
        String key;
        Vec4 value;
        if (!reader.ReadString(key) || !reader.Read(&value, 16))
            return false;
        material.vectorParams.Insert(key)->value = value;
    }
    uint32_t strings = 0;
    if (!reader.ReadValue(strings) || !reader.CanHold(strings, 8))
        return false;
    material.stringParams.Clear();
    for (uint32_t i = 0; i < strings; ++i)
    {
        String key, value;
        if (!reader.ReadString(key) || !reader.ReadString(value))
            return false;
        material.stringParams.Insert(key)->value = value;
    }
    return true;
}

bool ReadBody(CByteSpanReader& reader, CGeometryMetadataFile::SContents& out)
{
    SGeometryDescription& d = out.description;
    uint32_t setCount = 0;
    if (!reader.Skip(kHeaderSize) || !reader.ReadValue(setCount) || !reader.CanHold(setCount, 4))
        return false;
    // A set count of 0 means one unnamed set, which SetCount() reports as 1.
    d.hasSetNames = setCount != 0;
    d.materialSetNames.resize(setCount);
    for (String& name : d.materialSetNames)
        if (!reader.ReadString(name))
            return false;

    uint32_t chunkCount = 0;
    if (!reader.ReadValue(d.indexCount) || !reader.ReadValue(d.vertexCount) || !reader.ReadValue(chunkCount) ||
        !reader.CanHold(chunkCount, kChunkMinimum))
        return false;
    d.chunks.resize(chunkCount);
    for (SGeometryChunk& c : d.chunks)
        if (!reader.ReadString(c.name) || !ReadBounds(reader, c.bounds) || !reader.ReadValue(c.baseVertex) ||
            !reader.ReadValue(c.startIndex) || !reader.ReadValue(c.triangleCount) || !reader.ReadValue(c.maxIndex) ||
            !reader.ReadValue(c.sortValue))
            return false;

    uint32_t materialCount = 0;
    // Records must number chunks times sets, so that Material(set, chunk) stays in range: 3 chunks
    // and 2 sets need exactly 6, and 3 chunks without set names need 3. The product is taken in 64
    // bits so that it cannot wrap to a small matching number.
    if (!reader.ReadValue(materialCount) || uint64_t(materialCount) != uint64_t(chunkCount) * d.SetCount() ||
        !reader.CanHold(materialCount, kMaterialMinimum))
        return false;
    d.chunkMaterials.resize(materialCount);
    for (SChunkMaterial& m : d.chunkMaterials)
        if (!ReadMaterial(reader, m))
            return false;

    uint32_t meshCount = 0;
    if (!reader.ReadValue(meshCount) || !reader.CanHold(meshCount, kMeshMinimum))
        return false;
    out.meshes.resize(meshCount);
    for (SGeometryMesh& m : out.meshes)
        if (!reader.ReadString(m.name) || !ReadBounds(reader, m.bounds) || !reader.ReadValue(m.firstChunk) ||
            !reader.ReadValue(m.chunkCount) || !reader.ReadValue(m.childCount))
            return false;
    return reader.ReadValue(out.vertexFormat) && out.vertexFormat < kVertexFormatCount;
}
}

bool CGeometryMetadataFile::Read(const uint8_t* data, size_t size, SContents& out)
{
    out.description.Clear();
    out.meshes.clear();
    out.vertexFormat = 0;
    CByteSpanReader reader(data, size);
    if (ReadBody(reader, out))
        return true;
    // ReadBody fills out as it goes, so a failure midway leaves resized vectors and partial
    // records that must be dropped.
    out.description.Clear();
    out.meshes.clear();
    out.vertexFormat = 0;
    return false;
}

// Assumes chunkMaterials holds chunks times sets records; nothing here checks it, and Read refuses
// an image where the numbers differ.
std::vector<uint8_t> CGeometryMetadataFile::Write(const SContents& contents)
{
    const SGeometryDescription& d = contents.description;
    CByteVectorWriter writer;
    writer.Write(kMagic, 4);
    writer.WriteValue(uint32_t(1));
    uint8_t reserved[16] = {};
    writer.Write(reserved, sizeof(reserved));
    // Zero stands for the unnamed set, matching what ReadBody makes of it.
    writer.WriteValue(static_cast<uint32_t>(d.hasSetNames ? d.materialSetNames.size() : 0));
    if (d.hasSetNames)
        for (const String& name : d.materialSetNames)
            writer.WriteString(name);
    writer.WriteValue(d.indexCount);
    writer.WriteValue(d.vertexCount);
    writer.WriteValue(static_cast<uint32_t>(d.chunks.size()));
    for (const SGeometryChunk& c : d.chunks)
    {
        writer.WriteString(c.name);
        WriteBounds(writer, c.bounds);
        writer.WriteValue(c.baseVertex);
        writer.WriteValue(c.startIndex);
        writer.WriteValue(c.triangleCount);
        writer.WriteValue(c.maxIndex);
        writer.WriteValue(c.sortValue);
    }
    writer.WriteValue(static_cast<uint32_t>(d.chunkMaterials.size()));
    for (const SChunkMaterial& m : d.chunkMaterials)
    {
        writer.Write(m.passFlags, 6);
        writer.WriteValue(m.vectorParams.Count());
        for (auto it = m.vectorParams.begin(); it != m.vectorParams.end(); ++it)
        {
            writer.WriteString(it->key);
            writer.Write(&it->value, 16);
        }
        writer.WriteValue(m.stringParams.Count());
        for (auto it = m.stringParams.begin(); it != m.stringParams.end(); ++it)
        {
            writer.WriteString(it->key);
            writer.WriteString(it->value);
        }
    }
    writer.WriteValue(static_cast<uint32_t>(contents.meshes.size()));
    for (const SGeometryMesh& m : contents.meshes)
    {
        writer.WriteString(m.name);
        WriteBounds(writer, m.bounds);
        writer.WriteValue(m.firstChunk);
        writer.WriteValue(m.chunkCount);
        writer.WriteValue(m.childCount);
    }
    writer.WriteValue(contents.vertexFormat);
    return writer.Take();
}
