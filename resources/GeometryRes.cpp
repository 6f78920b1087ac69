/*
 * Loads a static mesh in dependent steps run by CreateGPU: the metadata first, then the chunk
 * materials, then either the mesh data into memory or a streamed buffer from the renderer. The
 * mesh data is checked against the vertex format and counts of the metadata, so ReadMetadata must
 * succeed before ReadCpuData or CheckMeshData means anything. m_metadataLoaded records the outcome
 * and, together with the flags, tells ReleaseGPU whether there is a buffer to give back.
 */
#include "resources/GeometryRes.h"

#include "resources/GeometryMetadataFile.h"
#include "resources/RenderServices.h"
#include "resources/ResourceFileBytes.h"
#include "resources/ResourceServices.h"

#include "core/MessageSink.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileSystem.h"

namespace
{
// The ".qnm" file's first bytes and size against the metadata's promise,
// before anything streams it; a refusal is said once.
bool CheckMeshData(const String& path, uint32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount)
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    FileReaderPtr reader = fileSystem != nullptr ? fileSystem->OpenRead(path) : FileReaderPtr();
    // A missing file is the streaming's to find; only damage is refused here.
    if (!reader || !reader->IsOpen())
        return true;
    uint8_t head[CGeometryCpuData::kHeaderSize] = {};
    const uint32_t size = reader->GetSize();
    const uint32_t got = reader->Read(head, sizeof(head));
    // For a file shorter than the header, got is less than sizeof(head) and the rest of head is
    // zero, so the check is given the bytes really read as well as the full file size.
    const std::string why = CGeometryCpuData::CheckImage(head, got, size, vertexFormat, vertexCount, indexCount);
    if (why.empty())
        return true;
    ReportRefusedFile("Mesh data", path.GetText(), "%s; the mesh is left out", why.c_str());
    return false;
}
}

bool CGeometryRes::ReadMetadata()
{
    TDynArray<uint8_t> bytes;
    const String path = GetPathText() + ".metabin";
    if (!ReadResourceFileBytes(path, bytes))
    {
        // An empty file reads like a missing one; only the missing one is
        // normal.
        CFileSystem* fileSystem = GetResourceServices().fileSystem;
        if (fileSystem != nullptr && fileSystem->GetFileSize(path) == 0)
            ReportRefusedFile("Mesh description", path.GetText(), "the file is empty; the mesh is left out");
        return false;
    }
    // The array holds one byte more than the file, hence Count() - 1; a Count() of 1 is an empty
    // file. Parsing goes into a local, so a refused file leaves the members as they were.
    CGeometryMetadataFile::SContents contents;
    if (!CGeometryMetadataFile::Read(bytes.Data(), bytes.Count() - 1, contents))
    {
        ReportRefusedFile("Mesh description", path.GetText(), "%s; the mesh is left out",
                          bytes.Count() == 1 ? "the file is empty" : "damaged (its counts do not fit the file)");
        return false;
    }
    m_description = std::move(contents.description);
    m_meshes = std::move(contents.meshes);
    m_vertexFormat = contents.vertexFormat;
    return true;
}

bool CGeometryRes::ReadCpuData()
{
    TDynArray<uint8_t> bytes;
    const String path = GetPathText() + ".qnm";
    if (!ReadResourceFileBytes(path, bytes))
        return false;
    // The whole body is in memory here, so the bytes at hand and the file size are the same
    // number.
    const std::string why =
        CGeometryCpuData::CheckImage(bytes.Data(), bytes.Count() - 1, bytes.Count() - 1, m_vertexFormat,
                                     m_description.vertexCount, m_description.indexCount);
    if (!why.empty())
    {
        ReportRefusedFile("Mesh data", path.GetText(), "%s; the mesh is left out", why.c_str());
        return false;
    }
    return m_cpuData.Read(bytes.Data(), bytes.Count() - 1, m_vertexFormat);
}

void CGeometryRes::CreateGPU()
{
    m_metadataLoaded = ReadMetadata();
    if (m_metadataLoaded)
        LoadChunkMaterials();
    // The result is not used: without the body the chunks and materials stay loaded, and
    // GetTriangle simply returns false.
    if (m_metadataLoaded && (m_flags & kCpuOnly))
        ReadCpuData();
    if (!m_metadataLoaded || (m_flags & (kCpuOnly | kDescriptionOnly)))
        return;
    if (!CheckMeshData(GetPathText() + ".qnm", m_vertexFormat, m_description.vertexCount, m_description.indexCount))
    {
        // No buffer has been requested yet; the cleared flag keeps ReleaseGPU from releasing one.
        m_metadataLoaded = false;
        return;
    }
    if (IRenderServices* renderer = GetResourceServices().renderer)
        renderer->PrepareStreamedGeometry(*this, GetPathText() + ".qnm", m_vertexFormat, m_description.vertexCount,
                                          m_description.indexCount);
    BuildDrawRecords();
}

void CGeometryRes::ReleaseGPU()
{
    // Mirrors the condition under which CreateGPU goes on to the renderer, and must be tested
    // before the flag is reset below.
    if (m_metadataLoaded && !(m_flags & (kCpuOnly | kDescriptionOnly)))
        if (IRenderServices* renderer = GetResourceServices().renderer)
            renderer->ReleaseGeometryBuffer(m_renderHandle);
    m_cpuData.Free();
    m_description.hasSetNames = false;
    m_description.materialSetNames.clear();
    ClearMetadata();
    m_meshes.clear();
    m_metadataLoaded = false;
}

void CGeometryRes::GetInfo(SResourceInfo& info)
{
    CGeometryBaseRes::GetInfo(info);
    // Comes on top of the base class's figures: three sub-meshes, for example, add 168 bytes, plus
    // the size of the CPU data.
    info.memoryEstimate += static_cast<uint32_t>(m_meshes.size() * 56) + m_cpuData.Size();
    info.hasGpuObject = true;
}

uint32_t CGeometryRes::GetChunkTriangleCount(uint32_t chunk) const
{
    return chunk < m_description.chunks.size() ? m_description.chunks[chunk].triangleCount : 0;
}

bool CGeometryRes::GetTriangle(uint32_t chunk, uint32_t triangle, uint8_t out[3][32]) const
{
    // The chunk is checked here because it indexes the array; the triangle number goes on to
    // m_cpuData together with the counts.
    if (chunk >= m_description.chunks.size())
        return false;
    return m_cpuData.GetTriangle(m_vertexFormat, m_description.vertexCount, m_description.indexCount,
                                 m_description.chunks[chunk], triangle, out);
}

// Linear search: the first of several equal names wins, and null means no match. The pointer aims
// into m_meshes, so it must not be kept past ReleaseGPU or another successful ReadMetadata.
const SGeometryMesh* CGeometryRes::FindMesh(const String& name) const
{
    for (const SGeometryMesh& mesh : m_meshes)
        if (mesh.name == name)
            return &mesh;
    return nullptr;
}

uint32_t CGeometryRes::GetGpuState() const
{
    IRenderServices* renderer = GetResourceServices().renderer;
    return renderer ? renderer->GetGeometryState(m_renderHandle) : 0;
}
