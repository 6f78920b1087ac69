/*
 * Produces the files that the level's sectors and foliage load from, in one pass that stops at the
 * first failure it reports. The meshes come first, then the plants' material entry, which goes to
 * the caller's list and not to disk, then the sector file and last the foliage file. The sector
 * and foliage managers each go through load, change and save on the same area path, after the old
 * files there are removed. The foliage definition refers to the meshes by their engine paths under
 * the level's folder, so file names and part names must agree between the two.
 */
#include "tools/levelgen/SampleSceneData.h"

#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"
#include "resources/MaterialRes.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/reflection/RTTIRegistry.h"
#include "scene/sectors/SectorManager.h"
#include "tools/levelgen/BoxMesh.h"
#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/SampleTextures.h"

#include <system_error>

namespace
{
// The data file is attempted only after the metadata is written, so error describes the first of
// the two that failed.
bool WriteMesh(const std::filesystem::path& folder, const std::string& file, const std::string& part,
               const std::string& material, const std::vector<AABB>& boxes, std::string& error)
{
    const SBoxMeshFiles mesh = BuildBoxMesh(part, material, boxes, {{"Generator", "tools/levelgen"}});
    return WriteWhole(folder / (file + ".metabin"), mesh.metadata, error) &&
           WriteWhole(folder / (file + ".qnm"), mesh.data, error);
}

AABB Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return AABB(Vec3(x0, y0, z0), Vec3(x1, y1, z1));
}

// The spawn mesh name "ground" must match the part name given to foliage_spawn, as that is the
// surface the plants stand on. The lower density is half the upper: 2.0 for the grass gives a
// range of 1.0 to 2.0, and 0.3 for the tufts gives 0.15 to 0.3.
CFoliageElement* Element(const std::string& folder, const char* mesh, float densityMax, EFoliageScaling mode,
                         float range0, float range1, const Vec3& scaleMin, const Vec3& scaleMax)
{
    auto* element = new CFoliageElement();
    element->m_spawnMesh = String("ground");
    element->m_geometry = String((folder + "/" + mesh).c_str());
    element->m_densityMin = densityMax * 0.5f;
    element->m_densityMax = densityMax;
    element->m_scaleWithDistanceMode = mode;
    element->m_rangeLOD0 = range0;
    element->m_rangeLOD1 = range1;
    element->m_scaleMin = scaleMin;
    element->m_scaleMax = scaleMax;
    return element;
}
} // namespace

std::string SampleScenePath(const std::string& level)
{
    return LevelFolder(level) + "/" + level;
}

bool WriteSampleSceneData(const std::filesystem::path& programFolder, const std::string& level,
                          std::vector<CMaterialCache::SMaterialCacheEntry>& materials, std::string& error)
{
    const std::string folder = LevelFolder(level);
    const std::filesystem::path diskFolder = programFolder / folder;
    std::error_code code;
    // The error code keeps this from throwing and is not looked at; if the folder is not there,
    // the first mesh write below reports it.
    std::filesystem::create_directories(diskFolder, code);
    // The floor's patch west of the ramp and a lawn under the camera's start
    // (which looks straight down), flat at the floor's height, both of one
    // part: the plants stand on them.
    if (!WriteMesh(diskFolder, "foliage_spawn", "ground", "sample_floor",
                   {Box(-18, -18, 0, -10, 2, 0), Box(24, 4, 0, 36, 16, 0)}, error) ||
        !WriteMesh(diskFolder, "grass", "grass", "sample_plant", {Box(-0.05f, -0.05f, 0, 0.05f, 0.05f, 0.4f)},
                   error) ||
        !WriteMesh(diskFolder, "tuft", "tuft", "sample_plant", {Box(-0.2f, -0.2f, 0, 0.2f, 0.2f, 0.6f)}, error))
        return false;
    SMaterialSettings plant;
    // Or-ed in so that the other default bits of Flags2 stay as they are.
    plant.Flags2 |= 0x01;  // instanced drawing allowed
    // "DISSOLVE": the grass batch fades out by dissolving at its range.
    plant.DissolveMode = 1;
    CMaterialRes::ParameterMap parameters;
    // The blades' own green, untinted.
    parameters[String("fColoring")] = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    CMaterialRes::PropertyMap properties;
    properties[String("Generator")] = String("tools/levelgen");
    properties[String("Diffuse")] = String(SampleTextureName("sample_blades").c_str());
    CMaterialCache::SMaterialCacheEntry entry;
    // The name must be the level folder's materials path plus the material name the plant meshes
    // were built with, "sample_plant", or the meshes would not find this entry.
    entry.name = CPath(String((folder + "/materials/sample_plant").c_str())).ToString();
    entry.data = CMaterialRes::Serialize(plant, parameters, properties);
    materials.push_back(entry);

    CFileSystem files{String(programFolder.string().c_str())};
    const String area(SampleScenePath(level).c_str());

    // Written anew: nothing of an earlier build's files is kept.
    for (const char* extension : {".sec", ".fol"})
        std::filesystem::remove(programFolder / (SampleScenePath(level) + extension), code);
    // Loaded only after the old file is gone, so the rebuild starts without earlier sectors.
    CSectorManager sectors(files);
    sectors.Init();
    sectors.Load(area);
    TDynArray<SSectorDesc> descs;
    // The hall ends at x 4 and the yard begins at x 0, so they share a strip 4 wide over the full
    // depth and height. Moving either box so that the strip closes would leave no intersection to
    // join them.
    for (const auto& [name, box] : {std::pair{"hall", Box(-20, -20, -1, 4, 20, 12)},
                                    std::pair{"yard", Box(0, -20, -1, 36, 20, 12)}})
    {
        SSectorDesc desc;
        desc.name = String(name);
        desc.box = box;
        descs.PushBack(desc);
    }
    sectors.Rebuild(descs);
    // Laid out for the graph view: the regular sectors in a row, their
    // intersections under them, each connection half way along.
    CSectorGraph& sectorGraph = *sectors.GetGraph();
    // Separate counters give each row its own spacing of 200. The two regular sectors land at x 0
    // and 200, and the first intersection at x 100, midway between them and 160 along the other
    // axis.
    uint32_t regular = 0, crossing = 0;
    for (uint32_t i = 0; i < sectorGraph.GetSectorCount(); ++i)
    {
        CSector& sector = *sectorGraph.GetSector(i);
        sector.m_editorPos = sector.IsRegular() ? Vec2(float(regular++) * 200.0f, 0.0f)
                                                : Vec2(100.0f + float(crossing++) * 200.0f, 160.0f);
    }
    // Runs after the sector loop because a connection's place depends on the positions of its two
    // ends; one lacking an end is skipped.
    for (CGraphItem* item : sectorGraph.GetConnections())
    {
        auto* connection = static_cast<CGraphConnection*>(item);
        if (connection->m_from != nullptr && connection->m_to != nullptr)
            connection->UpdatePosition();
    }
    if (!sectors.Save())
    {
        error = "cannot write " + std::string(area.GetText()) + ".sec";
        return false;
    }

    CRTTIRegistry registry;
    registry.Init();
    // Declared outside the block below, which ends the foliage manager's life before the registry
    // it points to is shut down. The result has to outlast that block.
    bool saved = false;
    {
        CFoliageManager foliage(files, &registry, nullptr);
        foliage.Init();
        foliage.Load(area);
        CFoliageGraph& graph = *foliage.GetGraph();
        graph.m_spawnGeometry = String((folder + "/foliage_spawn").c_str());
        // The Dissolve mode goes with the dissolve setting of the plant material above; the tufts
        // share that material but shrink in height instead.
        graph.AddBlock(Element(folder, "grass", 2.0f, EFoliageScaling::Dissolve, 10.0f, 13.0f, Vec3(0.8f, 0.8f, 0.7f),
                               Vec3(1.2f, 1.2f, 1.4f)));
        graph.AddBlock(Element(folder, "tuft", 0.3f, EFoliageScaling::ScaleZ, 20.0f, 26.0f, Vec3(0.9f, 0.9f, 0.9f),
                               Vec3(1.1f, 1.1f, 1.3f)));
        saved = foliage.Save();
    }
    // Reached whether or not the save worked, which is why the result is checked only afterwards.
    registry.Shutdown();
    if (!saved)
        error = "cannot write " + std::string(area.GetText()) + ".fol";
    return saved;
}
