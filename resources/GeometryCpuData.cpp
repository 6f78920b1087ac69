/*
 * Checks, stores and writes mesh data images and reads triangles back from the stored body.
 * CheckImage judges a file from its first bytes and its size, Read keeps what follows the header,
 * and the accessors compute positions from the counts passed with each call. Sizes and positions
 * are computed in 64 bits, so large counts cannot wrap past a bounds test.
 */
#include "resources/GeometryCpuData.h"

#include "resources/ByteVectorWriter.h"

#include <cstdio>
#include <cstring>

bool CGeometryCpuData::Read(const uint8_t* data, size_t size, uint32_t vertexFormat)
{
    // Cleared before the checks, so a failed read leaves no data of an earlier mesh.
    m_bytes.clear();
    size_t skip = HasHeader(vertexFormat) ? kHeaderSize : 0;
    // Only the length is tested here; the magic and version are compared in CheckImage.
    if (size < skip || (size > 0 && !data))
        return false;
    m_bytes.assign(data + skip, data + size);
    return true;
}

std::string CGeometryCpuData::CheckImage(const uint8_t* head, size_t headSize, uint64_t size, uint32_t vertexFormat,
                                         uint32_t vertexCount, uint32_t indexCount)
{
    if (size == 0)
        return "the file is empty";
    uint64_t needed = uint64_t(indexCount) * 2;
    if (HasHeader(vertexFormat))
    {
        uint32_t version = 0;
        // A head too short for the version field leaves 0, which fails the version test below.
        if (headSize >= 8)
            std::memcpy(&version, head + 4, 4);
        if (headSize < kHeaderSize || std::memcmp(head, "QNM ", 4) != 0 || version != kVersion)
            return "no mesh data header (\"QNM \", version 3)";
        // With 4 vertices and 6 indices, format 0 needs 12 + 16 + 128 = 156 bytes and format 1
        // needs 140.
        needed += kHeaderSize + uint64_t(vertexCount) * HeaderedStride(vertexFormat);
    }
    // Extra bytes at the end are accepted.
    if (size < needed)
    {
        char why[128];
        std::snprintf(why, sizeof(why), "the file ends early (%llu bytes, %llu needed)", (unsigned long long)size,
                      (unsigned long long)needed);
        return why;
    }
    return std::string();
}

std::vector<uint8_t> CGeometryCpuData::Write(uint32_t vertexFormat, uint32_t stamp, const void* vertices,
                                             size_t vertexBytes, const void* indices, size_t indexBytes)
{
    CByteVectorWriter writer;
    if (HasHeader(vertexFormat))
    {
        writer.Write("QNM ", 4);
        writer.WriteValue(kVersion);
        writer.WriteValue(stamp);
        writer.WriteValue(uint32_t(0));
    }
    writer.Write(vertices, vertexBytes);
    writer.Write(indices, indexBytes);
    return writer.Take();
}

const uint16_t* CGeometryCpuData::GetIndexData(uint32_t vertexCount, uint32_t indexCount) const
{
    // For 4 vertices the indices start at byte 128. The pointer returned is into the held data and
    // lasts until the next Read or Free.
    uint64_t start = uint64_t(vertexCount) * kVertexStride;
    if (start + uint64_t(indexCount) * 2 > m_bytes.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_bytes.data() + start);
}

bool CGeometryCpuData::GetTriangle(uint32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                   const SGeometryChunk& chunk, uint32_t triangle,
                                   uint8_t out[3][kVertexStride]) const
{
    if (vertexFormat != 0 || triangle >= chunk.triangleCount)
        return false;
    uint64_t indexStart = uint64_t(vertexCount) * kVertexStride;
    // All three vertices are resolved before any is copied, so a failure leaves out untouched.
    uint64_t vertices[3];
    for (uint32_t k = 0; k < 3; ++k)
    {
        // With startIndex 6, triangle 2 and k = 1 this is word 13, 26 bytes into the indices.
        uint64_t word = uint64_t(chunk.startIndex) + 3 * uint64_t(triangle) + k;
        uint64_t offset = indexStart + 2 * word;
        if (word >= indexCount || offset + 2 > m_bytes.size())
            return false;
        uint16_t index;
        std::memcpy(&index, m_bytes.data() + offset, 2);
        vertices[k] = uint64_t(chunk.baseVertex) + index;
        // The count test keeps index words from being read as vertices; the size test catches data
        // that ends early.
        if (vertices[k] >= vertexCount || (vertices[k] + 1) * kVertexStride > m_bytes.size())
            return false;
    }
    for (uint32_t k = 0; k < 3; ++k)
        std::memcpy(out[k], m_bytes.data() + vertices[k] * kVertexStride, kVertexStride);
    return true;
}
