#pragma once

// The ".metabin" metadata of a static mesh: header "MTBI", u32 version and 16
// reserved bytes (none of it checked), set names, index and vertex counts,
// chunks, chunk material records (six pass flag bytes, vector and string
// parameters), named sub-meshes and the vertex format byte.
//
// The reader checks every count against the bytes that remain before it
// allocates, requires chunks x max(1, sets) chunk-material records and a
// vertex format of the renderer's table; anything else is a failed read that
// leaves no chunks, materials or meshes behind.

#include "resources/GeometryDescription.h"
#include "resources/GeometryMesh.h"

#include <cstdint>
#include <vector>

class CGeometryMetadataFile
{
public:
    struct SContents
    {
        SGeometryDescription description;
        std::vector<SGeometryMesh> meshes;
        uint8_t vertexFormat = 0;
    };

    static bool Read(const uint8_t* data, size_t size, SContents& out);
    // The file image of contents (version 1, reserved bytes zero).
    static std::vector<uint8_t> Write(const SContents& contents);
};
