// Building, reading and writing the light-volume meshes.
#include "render/passes/LightVolumeMesh.h"

#include "core/MathConstants.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "resources/TriangleOrderOptimiser.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kSegments = 16;

// cos(pi / 16): each faceting direction shrinks the ideal shape by it.
float FacetCos()
{
    return std::cos(kPi / 16.0f);
}

void AddVolumeVertex(SLightVolumeGeometry& g, float x, float y, float z, float w)
{
    g.vertices.insert(g.vertices.end(), {x, y, z, w});
}

void AddTriangle(SLightVolumeGeometry& g, uint32_t a, uint32_t b, uint32_t c)
{
    g.indices.insert(g.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
}

// A ring of 16 vertices around the y axis.
void AddRing(SLightVolumeGeometry& g, float radius, float y, float w)
{
    for (uint32_t k = 0; k < kSegments; ++k)
    {
        const float t = float(k) * 2.0f * kPi / float(kSegments);
        AddVolumeVertex(g, radius * std::cos(t), y, radius * std::sin(t), w);
    }
}

// The triangles of a closed surface of revolution: a fan from first to the
// lowest ring, bands between consecutive rings (bottom to top, by their
// first vertices), a fan from the highest ring to last. Every edge is
// shared by two triangles that run it in opposite directions.
void Stitch(SLightVolumeGeometry& g, uint32_t first, const uint32_t* rings, uint32_t ringCount, uint32_t last)
{
    for (uint32_t j = 0; j < kSegments; ++j)
        AddTriangle(g, first, rings[0] + j, rings[0] + (j + 1) % kSegments);
    for (uint32_t r = 0; r + 1 < ringCount; ++r)
        for (uint32_t j = 0; j < kSegments; ++j)
        {
            const uint32_t lower = rings[r], upper = rings[r + 1], next = (j + 1) % kSegments;
            AddTriangle(g, lower + next, lower + j, upper + j);
            AddTriangle(g, lower + next, upper + j, upper + next);
        }
    const uint32_t top = rings[ringCount - 1];
    for (uint32_t j = 0; j < kSegments; ++j)
        AddTriangle(g, last, top + (j + 1) % kSegments, top + j);
}

SLightVolumeGeometry BuildPoint()
{
    SLightVolumeGeometry g;
    const float s = FacetCos();
    const float c = 1.0f / (s * s);
    AddVolumeVertex(g, 0.0f, -c, 0.0f, 0.0f);
    uint32_t rings[7];
    for (uint32_t i = 1; i <= 7; ++i)
    {
        const float a = float(i) * kPi / 8.0f - kPi / 2.0f;
        rings[i - 1] = g.VertexCount();
        AddRing(g, c * std::cos(a), c * std::sin(a), 0.0f);
    }
    AddVolumeVertex(g, 0.0f, c, 0.0f, 0.0f);
    Stitch(g, 0, rings, 7, g.VertexCount() - 1);
    g.volumeScale = c;
    return g;
}

// The cone runs from the apex at the origin to y = 1; its cap bulges along
// w, which the vertex shader scales by the cone's length.
SLightVolumeGeometry BuildSpot()
{
    SLightVolumeGeometry g;
    const float c = 1.05f / FacetCos();
    AddVolumeVertex(g, 0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t rings[3];
    for (uint32_t d = 0; d < 3; ++d)
    {
        const float e = float(d) * kPi / 8.0f;
        rings[d] = g.VertexCount();
        AddRing(g, c * std::cos(e), 1.0f, c * std::sin(e));
    }
    AddVolumeVertex(g, 0.0f, 1.0f, 0.0f, c);
    Stitch(g, 0, rings, 3, g.VertexCount() - 1);
    g.volumeScale = c * 1.12f;
    return g;
}

// Two hemispheres; w (-1 or +1) tells the vertex shader which end of the
// tube a vertex belongs to.
SLightVolumeGeometry BuildTube()
{
    SLightVolumeGeometry g;
    const float c = 1.1f / FacetCos();
    AddVolumeVertex(g, 0.0f, -c, 0.0f, -1.0f);
    uint32_t firsts[2][3];
    for (int end = 0; end < 2; ++end)
    {
        const float gSign = end == 0 ? -1.0f : 1.0f;
        for (uint32_t j = 1; j <= 3; ++j)
        {
            const float a = float(j) * kPi / 6.0f - kPi / 2.0f;
            firsts[end][j - 1] = g.VertexCount();
            AddRing(g, c * std::cos(a), -gSign * c * std::sin(a), gSign);
        }
    }
    AddVolumeVertex(g, 0.0f, c, 0.0f, 1.0f);
    // Bottom to top: the lower hemisphere's rings outwards, then the upper
    // one's from its equator ring back to its top ring.
    const uint32_t rings[6] = {firsts[0][0], firsts[0][1], firsts[0][2], firsts[1][2], firsts[1][1], firsts[1][0]};
    Stitch(g, 0, rings, 6, g.VertexCount() - 1);
    g.volumeScale = c;
    return g;
}

SLightVolumeGeometry BuildBox()
{
    SLightVolumeGeometry g;
    for (uint32_t corner = 0; corner < 8; ++corner)
        AddVolumeVertex(g, (corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f, 0.0f);
    g.indices = {0, 3, 1, 3, 0, 2, 3, 2, 6, 3, 6, 7, 7, 5, 1, 7, 1, 3,
                 1, 4, 0, 4, 1, 5, 0, 4, 6, 0, 6, 2, 7, 4, 5, 4, 7, 6};
    g.volumeScale = 0.0f;
    return g;
}

// A count as EncodeLightVolumeFile writes it: in this machine's byte order.
uint32_t ReadNativeU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Makes every folder of path's directory part that is missing.
void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (slash != 0)
            QNSys::CreateFolder(path.substr(0, slash).c_str());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    MakeFolders(path);
    // Named after the thread, so programs that start together never write
    // into one temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(QNSys::GetCurrentThreadId());
    QNSys::Handle file = QNSys::FileOpen(temporary.c_str(), 1);
    if (file == QNSys::NO_FILE)
        return;
    const bool written = QNSys::FileWrite(file, bytes.data(), uint32_t(bytes.size())) == bytes.size();
    QNSys::FileClose(file);
    if (written)
    {
        QNSys::FileDelete(path.c_str());
        if (QNSys::FileMove(temporary.c_str(), path.c_str()))
            return;
    }
    QNSys::FileDelete(temporary.c_str());
}
} // namespace

SLightVolumeGeometry BuildLightVolume(uint32_t slot)
{
    switch (slot)
    {
    case LIGHT_VOLUME_POINT: return BuildPoint();
    case LIGHT_VOLUME_SPOT: return BuildSpot();
    case LIGHT_VOLUME_TUBE: return BuildTube();
    case LIGHT_VOLUME_BOX: return BuildBox();
    default: return SLightVolumeGeometry();
    }
}

const char* LightVolumeFileName(uint32_t slot)
{
    switch (slot)
    {
    case LIGHT_VOLUME_POINT: return "point_light.qnlm";
    case LIGHT_VOLUME_SPOT: return "spot_light.qnlm";
    case LIGHT_VOLUME_TUBE: return "tube_light.qnlm";
    case LIGHT_VOLUME_BOX: return "box.qnlm";
    default: return nullptr;
    }
}

std::vector<uint8_t> EncodeLightVolumeFile(const SLightVolumeGeometry& geometry)
{
    const uint32_t n = geometry.VertexCount();
    const uint32_t m = uint32_t(geometry.indices.size());
    std::vector<uint8_t> bytes(12 + 16 * size_t(n) + 2 * size_t(m));
    uint8_t* p = bytes.data();
    // Empty lists may have no storage at all: only non-empty ones are
    // copied.
    std::memcpy(p, &n, 4);
    if (n != 0)
        std::memcpy(p + 4, geometry.vertices.data(), 16 * size_t(n));
    p += 4 + 16 * size_t(n);
    std::memcpy(p, &m, 4);
    if (m != 0)
        std::memcpy(p + 4, geometry.indices.data(), 2 * size_t(m));
    std::memcpy(p + 4 + 2 * size_t(m), &geometry.volumeScale, 4);
    return bytes;
}

bool DecodeLightVolumeFile(const uint8_t* bytes, size_t size, SLightVolumeGeometry& geometry, const char*& reason)
{
    reason = "shorter than its counts";
    if (size < 12)
        return false;
    const uint64_t n = ReadNativeU32(bytes);
    if (size < 8 + 16 * n)
        return false;
    const uint64_t m = ReadNativeU32(bytes + 4 + 16 * n);
    if (size != 12 + 16 * n + 2 * m)
    {
        reason = size < 12 + 16 * n + 2 * m ? "shorter than its counts" : "longer than its counts";
        return false;
    }
    if (m % 3 != 0)
    {
        reason = "an index count that is not a multiple of three";
        return false;
    }
    // A file of no vertices (or no indices) leaves its list without
    // storage: nothing is copied into it.
    SLightVolumeGeometry read;
    read.vertices.resize(4 * n);
    if (n != 0)
        std::memcpy(read.vertices.data(), bytes + 4, 16 * n);
    read.indices.resize(m);
    if (m != 0)
        std::memcpy(read.indices.data(), bytes + 8 + 16 * n, 2 * m);
    for (uint16_t index : read.indices)
        if (index >= n)
        {
            reason = "an index past its vertices";
            return false;
        }
    std::memcpy(&read.volumeScale, bytes + 8 + 16 * n + 2 * m, 4);
    geometry = std::move(read);
    return true;
}

bool CLightVolumeMesh::Load(gpu::CDevice& gpu, const char* path)
{
    QNSys::Handle file = QNSys::FileOpen(path, 0);
    if (file == QNSys::NO_FILE)
        return false;
    const uint32_t size = QNSys::FileGetSize(file);
    // The largest sound file: 65536 vertices and as many triangles.
    constexpr uint32_t kMaxSize = 12 + 16 * 65536 + 6 * 65536;
    const bool fits = size != QNSys::UNKNOWN_SIZE && size <= kMaxSize;
    std::vector<uint8_t> bytes(fits ? size : 0);
    const bool read = fits && (size == 0 || QNSys::FileRead(file, bytes.data(), size) == size);
    QNSys::FileClose(file);
    SLightVolumeGeometry geometry;
    const char* reason = "unreadable or too large";
    if (!read || !DecodeLightVolumeFile(bytes.data(), bytes.size(), geometry, reason))
    {
        ReportMessage("Light volume mesh \"%s\": %s; built anew", ShownFilePath(path).c_str(), reason);
        return false;
    }
    Create(gpu, geometry);
    return true;
}

void CLightVolumeMesh::Create(gpu::CDevice& gpu, const SLightVolumeGeometry& geometry)
{
    Release(gpu);
    vertexCount = geometry.VertexCount();
    indexCount = uint32_t(geometry.indices.size());
    volumeScale = geometry.volumeScale;
    gpu_records::CreateVertexRing(gpu, vertexBuffer, geometry.vertices.data(), vertexCount * 16,
                                  kVertexFormatSimplePos4, 16, false, true);
    indexBuffer = gpu_records::CreateIndexBuffer(gpu, geometry.indices.data(), indexCount * 2);
}

void CLightVolumeMesh::Release(gpu::CDevice& gpu)
{
    gpu_records::ReleaseVertexRing(gpu, vertexBuffer);
    gpu.ReleaseAndClear(indexBuffer);
    vertexCount = indexCount = 0;
    volumeScale = 0.0f;
}

bool CreateLightVolumeMesh(gpu::CDevice& gpu, CLightVolumeMesh& mesh, uint32_t slot, const char* folder)
{
    const char* name = LightVolumeFileName(slot);
    if (name == nullptr)
        return false;
    const std::string path = folder != nullptr ? std::string(folder) + name : std::string();
    if (folder != nullptr && mesh.Load(gpu, path.c_str()))
        return true;
    SLightVolumeGeometry geometry = BuildLightVolume(slot);
    OptimizeIndexBuffer(uint32_t(geometry.indices.size()), geometry.indices.data());
    mesh.Create(gpu, geometry);
    if (folder != nullptr)
        WriteFile(path, EncodeLightVolumeFile(geometry));
    return false;
}
