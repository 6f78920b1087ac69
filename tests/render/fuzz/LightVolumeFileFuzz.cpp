// Fuzz target of the light-volume mesh file reader: any bytes are refused
// or read into a mesh whose indices all name its vertices and which writes
// back to the same bytes.
#include "render/passes/LightVolumeMesh.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SLightVolumeGeometry geometry;
    const char* reason = nullptr;
    if (!DecodeLightVolumeFile(data, size, geometry, reason))
    {
        if (reason == nullptr || !geometry.vertices.empty())
            std::abort();
        return 0;
    }
    for (uint16_t index : geometry.indices)
        if (index >= geometry.VertexCount())
            std::abort();
    const std::vector<uint8_t> again = EncodeLightVolumeFile(geometry);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
