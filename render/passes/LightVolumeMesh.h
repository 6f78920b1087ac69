#pragma once

// The closed meshes local lights are drawn as (sphere, cone with a rounded
// cap, capsule) and a box, each kept in a small ".qnlm" file in the working
// folder once it has been built:
//
//   u32 vertex count N | N x four f32 | u32 index count M | M x u16 | f32 scale
//
// little-endian, no header. A file is taken only when its length is
// exactly 12 + 16 N + 2 M, M is a multiple of three and every index is
// below N; any other file is reported through the message sink and built
// and written anew, like a missing one. Files are written to a temporary
// name and moved into place, so a reader never sees half a file.
//
// The volume scale makes the faceted mesh enclose the ideal shape; the
// light lists also use it, times the range, for their inside tests.
//
// Builders and the file coding are pure; CLightVolumeMesh is used on the
// thread that owns the GPU device (renderer initialisation and shutdown).

#include "render/GpuRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The renderer's eight mesh slots; 3 to 6 stay empty.
enum ELightVolumeSlot : uint32_t
{
    LIGHT_VOLUME_POINT = 0,
    LIGHT_VOLUME_SPOT = 1,
    LIGHT_VOLUME_TUBE = 2,
    LIGHT_VOLUME_BOX = 7,
    LIGHT_VOLUME_SLOT_COUNT = 8,
};

struct SLightVolumeGeometry
{
    std::vector<float> vertices;     // four floats a vertex
    std::vector<uint16_t> indices;   // three a triangle
    float volumeScale = 0.0f;

    uint32_t VertexCount() const { return uint32_t(vertices.size() / 4); }
};

// The mesh of a slot as built (triangles in building order; the renderer
// reorders them for the vertex cache before it keeps them). An empty
// geometry for the slots without a mesh.
SLightVolumeGeometry BuildLightVolume(uint32_t slot);
// The file name of a slot's mesh ("point_light.qnlm" ...), null for the
// slots without a mesh.
const char* LightVolumeFileName(uint32_t slot);

std::vector<uint8_t> EncodeLightVolumeFile(const SLightVolumeGeometry& geometry);
// False, with reason set and geometry untouched, for bytes that break the
// rules above.
bool DecodeLightVolumeFile(const uint8_t* bytes, size_t size, SLightVolumeGeometry& geometry, const char*& reason);

class CLightVolumeMesh
{
public:
    // Reads the file at path and creates the buffers: true when done. False
    // when the file cannot be opened, and when it is damaged (said once
    // through the message sink with the path).
    bool Load(gpu::CDevice& gpu, const char* path);
    // The buffers of geometry (format 6, 16-byte vertices; 16-bit indices).
    void Create(gpu::CDevice& gpu, const SLightVolumeGeometry& geometry);
    void Release(gpu::CDevice& gpu);

    SVertexBufferRing vertexBuffer;
    gpu::BufferHandle indexBuffer;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    float volumeScale = 0.0f;
};

// A slot's mesh from folder + its file name (folder "" for the working
// folder, else ending in "/"): read when the file is sound, else built,
// reordered for the vertex cache (one trial), created and written (missing
// folders made; a failed write is not reported). A null folder builds
// without any file. True when the file was read.
bool CreateLightVolumeMesh(gpu::CDevice& gpu, CLightVolumeMesh& mesh, uint32_t slot, const char* folder);
