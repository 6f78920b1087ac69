#include "tools/levelgen/SampleWater.h"

#include "filesystem/FileSystem.h"
#include "render/draw/WaterMeshJob.h"
#include "resources/GeometryMetadataFile.h"
#include "resources/MaterialRes.h"
#include "tools/levelgen/BoxMesh.h"
#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/WholeFile.h"

namespace
{
// The far distance the mesh's rim is pushed to: the camera's default far
// plane (r_farZ).
constexpr float kFarDistance = 3000.0f;
// The texture scales the level script passes with the water level.
const Vec3 kScale0(0.005f, 0.005f, 0.0f);
const Vec3 kScale1(0.5f, 0.5f, 0.0f);

// The job's ".meta" description as the geometry manager's metadata.
CGeometryMetadataFile::SContents WaterMetadata(const std::string& material)
{
    CGeometryMetadataFile::SContents contents;
    SGeometryDescription& description = contents.description;
    const AABB bounds(Vec3(-500.0f, -500.0f, -5.0f), Vec3(500.0f, 500.0f, 5.0f));
    SGeometryChunk chunk;
    chunk.name = String("Mesh01");
    chunk.bounds = bounds;
    chunk.triangleCount = water_mesh::kTriangleCount;
    chunk.maxIndex = water_mesh::kVertexCount - 1;
    description.chunks.push_back(chunk);
    description.vertexCount = water_mesh::kVertexCount;
    description.indexCount = water_mesh::kIndexCount;
    description.chunkMaterials.resize(1);
    description.chunkMaterials[0].stringParams.Insert(String("Material"))->value = String(material.c_str());
    SGeometryMesh mesh;
    mesh.name = chunk.name;
    mesh.bounds = bounds;
    mesh.firstChunk = 0;
    mesh.chunkCount = 1;
    contents.meshes.push_back(mesh);
    contents.vertexFormat = uint8_t(water_mesh::kVertexFormat);
    return contents;
}
} // namespace

bool WriteSampleWater(const std::filesystem::path& programFolder, const std::string& level,
                      std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error)
{
    const std::string path = LevelFolder(level) + "/water/water";
    std::error_code code;
    std::filesystem::create_directories(programFolder / LevelFolder(level) / "water", code);
    CFileSystem files{String(programFolder.string().c_str())};
    const int32_t centre[2] = {0, 0};
    // A fixed stamp: the build's files do not change from one build to the
    // next.
    CJobGenerateWater job(files, String(path.c_str()), String("water_ss"), kScale0, kScale1, centre, 0.0f,
                          kFarDistance, [] { return 0u; });
    job.Run();
    if (!std::filesystem::exists(programFolder / (path + ".qnm")))
    {
        error = "cannot write " + path + ".qnm";
        return false;
    }
    if (!WriteWhole(programFolder / (path + ".metabin"), CGeometryMetadataFile::Write(WaterMetadata("water_ss")),
                    error))
        return false;

    // Screen-space water (shader type 8): its normals in the G-buffer where
    // the level's water mask marked the stencil, then composed lit, with the
    // level's fog; two gentle waves for a basin.
    SMaterialSettings settings;
    settings.ShaderType = 8;
    settings.Flags = 0x10 | 0x01 | 0x02;
    CMaterialRes::ParameterMap parameters;
    parameters[String("fColoring")] = Vec4(0.18f, 0.38f, 0.5f, 1.0f);
    parameters[String("fWaterGeomWave0")] = Vec4(1.0f, 0.0f, 1.13f, 0.03f);
    parameters[String("fWaterGeomWave1")] = Vec4(0.0f, 1.0f, 1.27f, 0.02f);
    CMaterialRes::PropertyMap properties;
    properties[String("Name")] = String("water_opaque");
    properties[String("Generator")] = String("tools/levelgen");
    CMaterialCache::SMaterialCacheEntry entry;
    entry.name = CPath(String((LevelFolder(level) + "/materials/water_ss").c_str())).ToString();
    entry.data = CMaterialRes::Serialize(settings, parameters, properties);
    materials.push_back(entry);

    // The mask: the basin's calm water surface inside its rim, drawn only
    // into the stencil (no colour, no depth), placed by the description as
    // a prop.
    const SBoxMeshFiles mask =
        BuildBoxMesh("water_mask", "sample_water_mask",
                     {AABB(Vec3(6.0f, -10.0f, kSampleWaterLevel), Vec3(14.0f, -2.0f, kSampleWaterLevel))},
                     {{"Generator", "tools/levelgen"}});
    const std::filesystem::path folder = programFolder / LevelFolder(level);
    if (!WriteWhole(folder / "water_mask.metabin", mask.metadata, error) ||
        !WriteWhole(folder / "water_mask.qnm", mask.data, error))
        return false;
    CMaterialRes::PropertyMap maskProperties;
    maskProperties[String("Name")] = String("water_mask");
    maskProperties[String("Generator")] = String("tools/levelgen");
    CMaterialCache::SMaterialCacheEntry maskEntry;
    maskEntry.name = CPath(String((LevelFolder(level) + "/materials/sample_water_mask").c_str())).ToString();
    maskEntry.data = CMaterialRes::Serialize(SMaterialSettings(), CMaterialRes::ParameterMap(), maskProperties);
    materials.push_back(maskEntry);
    return true;
}
