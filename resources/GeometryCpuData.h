#pragma once

// The ".qnm" mesh data: for vertex formats 0 and 1 a 16-byte header ("QNM ",
// u32 version 3, u32 stamp, u32 0), then the vertices and the u16 indices;
// other formats have no header. Counts and format come from the metadata;
// CheckImage says whether a file can hold what they promise.
//
// CGeometryCpuData keeps the body in main memory for meshes that read their
// triangles. Its accessors check every index against the data held, so a
// file shorter than its metadata promises gives failures, not stray reads.

#include "resources/GeometryChunk.h"

#include <cstdint>
#include <string>
#include <vector>

class CGeometryCpuData
{
public:
    static constexpr uint32_t kVertexStride = 32;   // format 0, the only format the accessors read
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kVersion = 3;

    static bool HasHeader(uint32_t vertexFormat) { return vertexFormat <= 1; }
    // Bytes of one vertex of the formats with a header (0: 32, 1: 28).
    static uint32_t HeaderedStride(uint32_t vertexFormat) { return vertexFormat == 0 ? 32 : 28; }

    // Why a ".qnm" file of size bytes, whose first bytes are head (headSize
    // of them, at most kHeaderSize needed), cannot be the data of a mesh of
    // vertexCount vertices and indexCount indices: formats 0 and 1 need the
    // magic, version 3 and room for both; other formats room for the
    // indices. Empty when it can. Reads nothing beyond head.
    static std::string CheckImage(const uint8_t* head, size_t headSize, uint64_t size, uint32_t vertexFormat,
                                  uint32_t vertexCount, uint32_t indexCount);

    // Keeps the body of a ".qnm" image (header skipped for formats 0 and 1).
    // False, keeping nothing, when a header is expected but missing.
    bool Read(const uint8_t* data, size_t size, uint32_t vertexFormat);
    // The file image: header (formats 0 and 1) with the stamp, then blocks.
    static std::vector<uint8_t> Write(uint32_t vertexFormat, uint32_t stamp, const void* vertices,
                                      size_t vertexBytes, const void* indices, size_t indexBytes);

    void Free() { m_bytes.clear(); }
    bool Empty() const { return m_bytes.empty(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }

    // The three 32-byte vertices of triangle t of the chunk: vertex k is
    // baseVertex + the index word at startIndex + 3t + k. False, writing
    // nothing, for a format other than 0, a triangle outside the chunk, or
    // an index word or vertex beyond the data held or the vertex count.
    bool GetTriangle(uint32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount, const SGeometryChunk& chunk,
                     uint32_t triangle, uint8_t out[3][kVertexStride]) const;
    // Start of the index words (after vertexCount vertices), or null when
    // the data does not reach that far.
    const uint16_t* GetIndexData(uint32_t vertexCount, uint32_t indexCount) const;

private:
    std::vector<uint8_t> m_bytes;
};
