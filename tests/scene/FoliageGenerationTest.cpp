// Foliage batches (mesh entries, batch keys, the stored batch order) and
// generation: the raster's coverage rules, counts for whole and fractional
// densities, alignment, determinism and the debug image switch.
#include "FoliageFixtures.h"
#include "SceneFixtures.h"

#include "scene/foliage/QuadTree.h"
#include "scene/foliage/SpawnRaster.h"
#include "scene/graph/FoliageGraph.h"

#include <filesystem>

namespace
{
// Drives a CFoliageGraph against fake resources, so meshes and spawn geometry come from tables the
// tests fill in. Tests add elements through Add, adjust their properties, call BuildBatches or
// Generate, and then read the graph's meshes, batches and storages directly. Properties have to be
// set before that call, because the results are worked out from them there. FoliageGenerateTest
// builds on the same fixture and adds spawn geometry, while the sorting and raster tests need
// neither.
class FoliageGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The longest sides are 1 for grass and 2 for bush. The mesh sizes and the batch order
        // expected below rest on these boxes.
        resources.meshes["grass"] = {AABB(Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 1)), 1};
        resources.meshes["bush"] = {AABB(Vec3(-1, -1, 0), Vec3(1, 1, 2)), 2};
        graph.SetResources(&resources);
    }

    CFoliageElement* Add(const char* geometry, float rangeLOD1 = 13.0f, const char* spawn = "ground",
                         EFoliageScaling mode = EFoliageScaling::Dissolve)
    {
        // The element is handed to the graph as a raw pointer and the fixture never deletes it.
        // Callers use the returned pointer to set properties and read results.
        auto* element = new CFoliageElement();
        element->m_geometry = String(geometry);
        element->m_spawnMesh = String(spawn);
        element->m_rangeLOD1 = rangeLOD1;
        element->m_scaleWithDistanceMode = mode;
        graph.AddBlock(element);
        return element;
    }

    // Declared before the graph, so it is destroyed after it and the pointer given to SetResources
    // stays valid for the graph's whole life.
    CFakeFoliageResources resources;
    CFoliageGraph graph;
};

TDynArray<SFoliageBatch> Batches(std::initializer_list<float> sizes)
{
    TDynArray<SFoliageBatch> batches;
    for (float size : sizes)
    {
        SFoliageBatch batch;
        batch.size = size;
        // Records the position before sorting, so Orders can tell apart batches of equal size
        // afterwards.
        batch.order = int32_t(batches.Count());
        batches.PushBack(batch);
    }
    return batches;
}

std::vector<int32_t> Orders(const TDynArray<SFoliageBatch>& batches)
{
    std::vector<int32_t> orders;
    for (const SFoliageBatch& batch : batches)
        orders.push_back(batch.order);
    return orders;
}
} // namespace

// Sizes sort from largest to smallest, and ties must come out in one exact order. For {1, 2, 2} a
// stable sort would give 1, 2, 0, but 2, 1, 0 is expected, so replacing the algorithm with a
// stable one fails here.
TEST(FoliageBatchSort, EqualSizesComeOutInTheHeapSortsOrder)
{
    struct SCase
    {
        std::initializer_list<float> sizes;
        std::vector<int32_t> orders;
    };
    const SCase cases[] = {
        {{1, 2, 2}, {2, 1, 0}},
        {{3, 1, 2, 2}, {0, 3, 2, 1}},
        {{5}, {0}},
        {{1, 2, 3}, {2, 1, 0}},
    };
    for (const SCase& c : cases)
    {
        TDynArray<SFoliageBatch> batches = Batches(c.sizes);
        CFoliageGraph::SortBatches(batches);
        EXPECT_EQ(Orders(batches), c.orders);
    }
}

TEST_F(FoliageGraphTest, ElementsShareMeshEntriesAndBatchesByKey)
{
    CFoliageElement* grassA = Add("grass");
    CFoliageElement* bush = Add("bush");
    CFoliageElement* grassB = Add("grass");
    CFoliageElement* grassFar = Add("grass", 20.0f);
    CFoliageElement* missing = Add("missing");
    CFoliageElement* empty = Add("");
    // Only grassA is stretched, but the size belongs to the mesh entry it shares: height 1 times 3
    // gives 3. The batch of grassFar therefore counts as size 3 too and ties with the first one.
    grassA->m_scaleMax = Vec3(1, 1, 3);
    graph.BuildBatches();

    // grass, bush, missing, "" : four entries, the failed ones of size 0.
    ASSERT_EQ(graph.m_meshes.Count(), 4u);
    EXPECT_FLOAT_EQ(graph.m_meshes[0].size, 3.0f);
    EXPECT_FLOAT_EQ(graph.m_meshes[1].size, 2.0f);
    EXPECT_FLOAT_EQ(graph.m_meshes[2].size, 0.0f);
    // Batches (grass 13), (bush), (grass 20): sizes 3, 2, 3 sort to
    // grass 20, grass 13, bush.
    ASSERT_EQ(graph.m_batches.Count(), 3u);
    EXPECT_EQ(Orders(graph.m_batches), (std::vector<int32_t>{2, 0, 1}));
    // The index is the batch's place after sorting, not the order of creation: grassFar made the
    // third batch and ends up at 0. Elements whose mesh failed belong to no batch and keep -1.
    EXPECT_EQ(grassFar->m_batchIndex, 0);
    EXPECT_EQ(grassA->m_batchIndex, 1);
    EXPECT_EQ(grassB->m_batchIndex, 1);
    EXPECT_EQ(bush->m_batchIndex, 2);
    EXPECT_EQ(missing->m_batchIndex, -1);
    EXPECT_EQ(empty->m_batchIndex, -1);
    EXPECT_EQ(graph.m_batches[0].shaderVariant, 3);

    // A rebuild gives every entity back first.
    graph.BuildBatches();
    // Four per build, matching the four mesh entries, so failed entries are given back as well.
    // The rebuild returns the first four and ClearMeshes the next four, which makes 8.
    EXPECT_EQ(resources.removed, 4);
    graph.ClearMeshes();
    EXPECT_EQ(resources.removed, 8);
    EXPECT_TRUE(graph.m_batches.Empty());
}

TEST_F(FoliageGraphTest, ColoursFollowTheSpawnPartAndCopiesTakeEveryProperty)
{
    CFoliageElement* a = Add("grass", 13.0f, "ground");
    CFoliageElement* b = Add("bush", 13.0f, "ground");
    CFoliageElement* star = Add("bush", 13.0f, "*");
    EXPECT_EQ(a->GetColor(), b->GetColor());
    EXPECT_NE(a->GetColor(), star->GetColor());
    // The mask lets only bits 4 to 6 of the three lower bytes vary. The top byte must be 0xFF, and
    // each other byte is a multiple of 16 no greater than 0x70.
    EXPECT_EQ(a->GetColor() & 0xFF8F8F8F, 0xFF000000u);
    // The batch index and editor position are set on the source to show that CopyFrom leaves them
    // out: the target keeps its own -1 and (0, 0), while the geometry and density come across.
    b->m_batchIndex = 7;
    b->m_editorPos = Vec2(3, 4);
    b->m_densityMax = 9.0f;
    a->CopyFrom(*b);
    EXPECT_EQ(a->m_geometry, String("bush"));
    EXPECT_EQ(a->m_densityMax, 9.0f);
    EXPECT_EQ(a->m_batchIndex, -1);
    EXPECT_EQ(a->m_editorPos, Vec2(0, 0));
}

TEST(SpawnRaster, CoverageRunsFromTheTopRowAndLeftEdgeUpToTheBottomAndRight)
{
    CSpawnRaster raster(8, 8, 0, 0);
    CSpawnRaster::SVertex v[3];
    v[0].x = 0, v[0].y = 0, v[1].x = 4, v[1].y = 0, v[2].x = 0, v[2].y = 4;
    // Coverage is read back as a weight above zero, so the corners need a positive weight for
    // drawn samples to show.
    for (auto& vertex : v)
        vertex.attributes.weight = 1.0f;
    raster.DrawTriangle(v);
    struct SCase
    {
        int32_t c, r;
        bool covered;
    };
    // Samples sit at whole coordinates and the slanted edge is x + y = 4. Row 1 ends at x = 3, so
    // column 2 is covered and column 3 is not; row 3 keeps only column 0, and row 4 is the
    // excluded bottom.
    const SCase cases[] = {{0, 0, true}, {3, 0, true}, {4, 0, false}, {0, 3, true}, {0, 4, false},
                           {1, 3, false}, {2, 1, true}, {3, 1, false}};
    for (const SCase& c : cases)
        EXPECT_EQ(raster.At(c.c, c.r).weight > 0.0f, c.covered) << c.c << "," << c.r;

    CSpawnRaster flat(8, 8, 0, 0);
    // The triangle has area but lies between y = 0.2 and 0.9, so it crosses no whole row and must
    // draw nothing.
    v[0].y = 0.2f, v[1].y = 0.7f, v[2].y = 0.9f;
    v[2].x = 2;
    flat.DrawTriangle(v);
    for (const SSpawnSample& sample : flat.GetSamples())
        EXPECT_EQ(sample.weight, 0.0f);
}

class FoliageGenerateTest : public FoliageGraphTest
{
protected:
    void SetUp() override
    {
        // The base step fills the mesh table and attaches the resources, which generation relies
        // on.
        FoliageGraphTest::SetUp();
        graph.m_spawnGeometry = String("levels/a/spawn");
        resources.spawnParts = {{"ground", FakeSquare(0, 0, 32, 32, 1.0f)}, {"wall", FakeSquare(40, 0, 42, 2, 0.0f)}};
    }
    // Counts the samples the ground square covers by drawing it separately, as a reference for the
    // instance counts. Doubling the coordinates gives two samples per unit, so 32 units fill the
    // 64 x 64 raster.
    uint32_t Covered()
    {
        uint32_t covered = 0;
        CSpawnRaster raster(64, 64, 0, 0);
        for (const SFakeTriangle& t : FakeSquare(0, 0, 32, 32, 1.0f))
        {
            CSpawnRaster::SVertex v[3];
            for (int k = 0; k < 3; ++k)
            {
                v[k].x = t.p[k].x * 2;
                v[k].y = t.p[k].y * 2;
                v[k].attributes.weight = 1.0f;
            }
            raster.DrawTriangle(v);
        }
        for (const SSpawnSample& sample : raster.GetSamples())
            covered += sample.weight > 0.0f ? 1 : 0;
        return covered;
    }
    std::vector<uint8_t> Bytes()
    {
        STempFile file;
        {
            // The inner scope destroys the writer before the file is read back.
            CObjectSerializerBinaryFile writer(file.Writer());
            graph.Write(writer);
        }
        return file.Bytes();
    }
};

TEST_F(FoliageGenerateTest, WholeDensitiesSpawnOnePerSampleAndFractionalOnesFewer)
{
    CFoliageElement* element = Add("grass");
    const uint32_t covered = Covered();
    ASSERT_GT(covered, 4000u);
    struct SCase
    {
        float density;
        float low, high;  // count / covered
    };
    // There are four samples to a square unit, so density 4 means exactly one instance per sample
    // and density 2 about half. Density 6 is held near one per sample as well, not at 1.5.
    const SCase cases[] = {{4.0f, 1.0f, 1.0f}, {6.0f, 0.9f, 1.1f}, {2.0f, 0.4f, 0.6f}, {0.0f, 0.0f, 0.0f}};
    for (const SCase& c : cases)
    {
        element->m_densityMin = element->m_densityMax = c.density;
        ASSERT_TRUE(graph.Generate());
        // Still one storage after repeated calls, so Generate replaces the earlier result instead
        // of adding to it.
        ASSERT_EQ(graph.m_storages.Count(), 1u);
        const float ratio = float(graph.m_storages[0]->m_instances.Count()) / float(covered);
        EXPECT_GE(ratio, c.low) << c.density;
        EXPECT_LE(ratio, c.high) << c.density;
    }
    EXPECT_EQ(resources.lastSpawnPath, "levels/a/spawn(CPU)");
}

TEST_F(FoliageGenerateTest, TheSameSeedGivesTheSameFileAndAnotherSeedAnotherOne)
{
    Add("grass")->m_densityMax = 3.0f;
    Add("bush", 13.0f, "*")->m_alignWithNormal = true;
    ASSERT_TRUE(graph.Generate());
    const std::vector<uint8_t> first = Bytes();
    ASSERT_TRUE(graph.Generate());
    EXPECT_EQ(Bytes(), first);
    graph.m_seed = 1;
    ASSERT_TRUE(graph.Generate());
    EXPECT_NE(Bytes(), first);
    // Every storage shares one grid around all spawn parts.
    EXPECT_EQ(graph.m_storages[0]->m_width, graph.m_storages[1]->m_width);
    // The spawn parts reach from 0 to 42 in x, which fits in a single cell of 64 units.
    EXPECT_EQ(graph.m_storages[0]->m_width, 1);
}

TEST_F(FoliageGenerateTest, InstancesStandOnTheSurfaceAlignedAsAsked)
{
    // A slope rising 1 in x: normal (-1, 0, 1) / sqrt 2.
    SFakeTriangle a{{Vec3(0, 0, 0), Vec3(8, 0, 8), Vec3(8, 8, 8)}};
    SFakeTriangle b{{Vec3(0, 0, 0), Vec3(8, 8, 8), Vec3(0, 8, 0)}};
    resources.spawnParts = {{"ground", {a, b}}};
    for (bool align : {false, true})
    {
        graph.Clear();
        CFoliageElement* element = Add("grass");
        element->m_alignWithNormal = align;
        element->m_densityMin = element->m_densityMax = 4.0f;
        element->m_scaleWithDistanceMode = EFoliageScaling::None;
        ASSERT_TRUE(graph.Generate());
        const CQuadTree& storage = *graph.m_storages[0];
        // The slope covers 8 x 8 units, so density 4 gives about 256 instances.
        ASSERT_GT(storage.m_instances.Count(), 200u);
        for (const SFoliageInstance& instance : storage.m_instances)
        {
            // Heights follow the slope within a sample's rise.
            EXPECT_NEAR(instance.GetZ(), instance.GetX(), 1.1f);
            // The third matrix column is where the mesh's z axis points. It is compared without
            // normalising, so its length has to stay 1.
            const Vec3 up(instance.GetMatrix(0, 2), instance.GetMatrix(1, 2), instance.GetMatrix(2, 2));
            const Vec3 expected = align ? Vec3(-0.70710678f, 0.0f, 0.70710678f) : Vec3(0, 0, 1);
            EXPECT_NEAR(up.x, expected.x, 2e-3f);
            EXPECT_NEAR(up.z, expected.z, 2e-3f);
            EXPECT_EQ(instance.batch, 0);
            // 0x3C00 is 1.0 as a half float.
            EXPECT_EQ(instance.one, 0x3C00);
        }
    }
}

TEST_F(FoliageGenerateTest, WithoutSpawnGeometryTheGraphStaysAsItWas)
{
    Add("grass");
    ASSERT_TRUE(graph.Generate());
    // A successful run comes first, so that the failed one has instances and a batch it could
    // lose.
    const uint32_t instances = graph.GetInstanceCount();
    resources.spawnLoads = false;
    EXPECT_FALSE(graph.Generate());
    EXPECT_EQ(graph.GetInstanceCount(), instances);
    EXPECT_EQ(graph.m_batches.Count(), 1u);
}

TEST_F(FoliageGenerateTest, TheDebugImageIsWrittenOnlyWithItsSwitchUnderASafeName)
{
    Add("grass", 13.0f, "../we:ird");
    resources.spawnParts.push_back({"../we:ird", FakeSquare(0, 0, 2, 2, 0.0f)});
    // The process id keeps test runs at the same time out of each other's folder. Leftovers under
    // that name are removed first, or the check for an empty folder could fail.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corv_foliage_debug_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(graph.Generate());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    SFoliageGenerateOptions options;
    options.debugImageFolder = folder;
    ASSERT_TRUE(graph.Generate(options));
    // The two dots, the slash and the colon each become an underscore. The name joins
    // "vegetation_" and "___we_ird", so the image lands in the given folder itself.
    const std::filesystem::path image = folder / "vegetation____we_ird.tga";
    ASSERT_TRUE(std::filesystem::exists(image));
    // 18 header bytes and 4 x 4 grey pixels.
    EXPECT_EQ(std::filesystem::file_size(image), 18u + 16u * 4u);
    std::filesystem::remove_all(folder);
}
