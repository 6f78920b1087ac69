// foliagetool on a program folder the test makes: a spawn mesh, a plant
// mesh and a foliage definition without instances; the file it writes loads
// back through the foliage manager with a storage per batch.
#include <gtest/gtest.h>

#include "support/RunCommand.h"
#include "filesystem/FileSystem.h"
#include "resources/ResourceServices.h"
#include "scene/foliage/FoliageGeometrySource.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/foliage/QuadTree.h"
#include "scene/reflection/RTTIRegistry.h"
#include "tools/levelgen/BoxMesh.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "support/BuildPaths.h"

namespace
{
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The base path has no extension; the two files of a mesh differ only in the one added here.
void WriteMesh(const std::filesystem::path& base, const std::string& part, const std::vector<AABB>& boxes)
{
    const SBoxMeshFiles mesh = BuildBoxMesh(part, "plant", boxes);
    WriteFile(base.string() + ".metabin", mesh.metadata);
    WriteFile(base.string() + ".qnm", mesh.data);
}

// The tool runs as a program of its own, so the test and the tool share nothing but the files
// under root. Each test starts with the two meshes and no foliage definition.
class FoliageTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("corv_foliagetool_" + std::to_string(getpid()));
        // Clears what an earlier run with the same process id may have left behind.
        std::filesystem::remove_all(root);
        // The ground is a flat 10 x 6 rectangle at z = 0, and the fern is 0.4 wide and 1 high. The
        // expected instance count and mesh size below follow from these boxes.
        WriteMesh(root / "data/levels/t/spawn", "ground", {AABB(Vec3(0, 0, 0), Vec3(10, 6, 0))});
        WriteMesh(root / "data/levels/t/fern", "fern", {AABB(Vec3(-0.2f, -0.2f, 0), Vec3(0.2f, 0.2f, 1))});
        files = std::make_unique<CFileSystem>(String(root.string().c_str()));
        // This global pointer refers to the fixture's own file system, so TearDown has to clear it
        // before files is destroyed.
        GetResourceServices().fileSystem = files.get();
        registry.Init();
    }
    void TearDown() override
    {
        registry.Shutdown();
        GetResourceServices().fileSystem = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // The definition: ferns on "ground", nothing generated yet.
    void WriteDefinition(const char* spawn)
    {
        // No geometry source is passed, as the definition names its meshes by path and is only
        // saved here.
        CFoliageManager foliage(*files, &registry, nullptr);
        foliage.Init();
        // The result is not checked, because on the first call there is no file to load yet.
        foliage.Load(String("data/levels/t/t"));
        foliage.GetGraph()->m_spawnGeometry = String(spawn);
        auto* element = new CFoliageElement();
        element->m_spawnMesh = String("ground");
        element->m_geometry = String("data/levels/t/fern");
        // Equal limits leave no range to choose from, which makes the instance count predictable.
        element->m_densityMin = element->m_densityMax = 4.0f;
        foliage.GetGraph()->AddBlock(element);
        ASSERT_TRUE(foliage.Save());
    }
    // With the test's folder as home, where debug images go.
    SCommandRun Tool(const std::string& arguments)
    {
        // The paths are quoted but the arguments are not, so one string can hold a command and its
        // options.
        return RunCommand("env HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "/.config' '" +
                          build_paths::kFoliagetoolProgram + "' '" + root.string() + "' " + arguments);
    }

    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
    CRTTIRegistry registry;
};
} // namespace

TEST_F(FoliageTool, RegenerateWritesAFileTheManagerLoads)
{
    WriteDefinition("data/levels/t/spawn");
    const SCommandRun run = Tool("regenerate data/levels/t/t");
    ASSERT_EQ(run.status, 0) << run.output;
    // 10 x 6 units, four samples per square unit, one fern each.
    EXPECT_NE(run.output.find("data/levels/t/t.fol: 1 batches, 240 instances"), std::string::npos) << run.output;

    CResourceManager<CGeometryRes> geometries;
    CFoliageGeometrySource source(geometries);
    // A new manager, this time with a geometry source, sees just what the tool left on disk.
    CFoliageManager foliage(*files, &registry, &source);
    foliage.Init();
    ASSERT_TRUE(foliage.Load(String("data/levels/t/t")));
    const CFoliageGraph& graph = *foliage.GetGraph();
    ASSERT_TRUE(graph.IsDrawable());
    EXPECT_EQ(graph.GetInstanceCount(), 240u);
    EXPECT_EQ(graph.m_storages[0]->m_width, 1);
    EXPECT_FLOAT_EQ(graph.m_meshes[0].size, 1.0f);
    foliage.Shutdown();
    // After Shutdown the source must hold no meshes, which shows that the manager gave back those
    // it had loaded.
    EXPECT_EQ(source.GetMeshCount(), 0u);
}

// A wrong command line ends with 2, a command that ran and failed with 1, and success with 0. The
// steps share one folder, so their order matters.
TEST_F(FoliageTool, FailuresAreReportedWithTheirStatus)
{
    EXPECT_EQ(Tool("").status, 2);
    EXPECT_EQ(Tool("regenerate").status, 2);
    EXPECT_EQ(Tool("regenerate-all extra").status, 2);
    SCommandRun run = Tool("regenerate data/levels/t/none");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("data/levels/t/none.fol is missing"), std::string::npos) << run.output;
    // No mesh is written under this name, so regenerate-all finds a definition whose spawn mesh it
    // cannot load. The next WriteDefinition call points the same file at the real mesh.
    WriteDefinition("data/levels/t/nothing");
    run = Tool("regenerate-all");
    EXPECT_EQ(run.status, 1) << run.output;
    WriteDefinition("data/levels/t/spawn");
    // The runs so far must not have made this folder, otherwise finding the image below would not
    // prove that the option wrote it. It lies under root because Tool sets HOME.
    EXPECT_FALSE(std::filesystem::exists(root / "Documents"));
    run = Tool("--debug-images regenerate-all");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(root / "Documents/Corvane/debug/vegetation_ground.tga"));
}
