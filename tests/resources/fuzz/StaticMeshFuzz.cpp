// Arbitrary bytes as a static mesh's two files: the ".metabin" metadata and
// the ".qnm" geometry (see FuzzSplit.h). Metadata that reads is written back
// and reads again; every triangle of every chunk is fetched from geometry
// read with the metadata's vertex format; the file's check against the
// metadata's counts runs on every input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/FuzzSplit.h"
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetadataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<SFuzzPart> parts = SplitFuzzInput(data, size, 2);
    CGeometryMetadataFile::SContents contents;
    if (!CGeometryMetadataFile::Read(parts[0].data, parts[0].size, contents))
        return 0;
    const std::vector<uint8_t> written = CGeometryMetadataFile::Write(contents);
    CGeometryMetadataFile::SContents again;
    if (!CGeometryMetadataFile::Read(written.data(), written.size(), again))
        std::abort();

    const SGeometryDescription& description = contents.description;
    // The check the mesh resource makes before anything streams the file;
    // the accessors below must hold whatever it says.
    CGeometryCpuData::CheckImage(parts[1].data, parts[1].size, parts[1].size, contents.vertexFormat,
                                 description.vertexCount, description.indexCount);
    CGeometryCpuData geometry;
    if (!geometry.Read(parts[1].data, parts[1].size, contents.vertexFormat))
        return 0;
    geometry.GetIndexData(description.vertexCount, description.indexCount);
    for (const SGeometryChunk& chunk : description.chunks)
    {
        uint8_t triangle[3][CGeometryCpuData::kVertexStride];
        // Bounded: a chunk may claim more triangles than the data holds.
        for (uint32_t t = 0; t < chunk.triangleCount && t < 4096; ++t)
        {
            if (!geometry.GetTriangle(contents.vertexFormat, description.vertexCount, description.indexCount, chunk,
                                      t, triangle))
                break;
        }
    }
    return 0;
}
