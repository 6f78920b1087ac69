// The foliage gathering job (a fake camera, plain memory for the instance
// buffer, a render list of a real frame block) and the foliage manager with
// its files.
#include "FoliageFixtures.h"
#include "SceneFixtures.h"

#include "support/RecordingMessageSink.h"
#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "filesystem/FileSystem.h"
#include "render/RenderFrameData.h"
#include "scene/foliage/FoliageInstancePool.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/foliage/QuadTree.h"

#include <filesystem>
#include <fstream>

namespace
{
class FoliageFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry.Init();
        // The process id keeps apart test processes that run at the same time; leftovers under the
        // same id are cleared first.
        root = std::filesystem::temp_directory_path() / ("corv_foliage_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "levels" / "a");
        files = std::make_unique<CFileSystem>(String(root.string().c_str()));
        resources.meshes["data/foliage/grass"] = {AABB(Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 1)), 1};
        resources.meshes["data/foliage/fern"] = {AABB(Vec3(-1, -1, 0), Vec3(1, 1, 2)), 2};
        resources.spawnParts = {{"ground", FakeSquare(0, 0, 16, 16, 0.0f)}};
        manager = std::make_unique<CFoliageManager>(*files, &registry, &resources);
        manager->Init();
    }
    void TearDown() override
    {
        // The manager was given pointers to the registry and the resources, so it goes before the
        // registry is shut down.
        manager.reset();
        registry.Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    CFoliageElement* Add(const char* geometry, float rangeLOD0 = 10.0f,
                         EFoliageScaling mode = EFoliageScaling::Dissolve)
    {
        auto* element = new CFoliageElement();
        element->m_geometry = String(geometry);
        element->m_spawnMesh = String("ground");
        element->m_rangeLOD0 = rangeLOD0;
        element->m_scaleWithDistanceMode = mode;
        // The graph takes the element. The returned pointer is for setting further fields before
        // the batches are built and must not be used after a Load or Reset, which start again
        // without elements.
        manager->GetGraph()->AddBlock(element);
        return element;
    }

    CRTTIRegistry registry;
    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
    CFakeFoliageResources resources;
    std::unique_ptr<CFoliageManager> manager;
};

class FoliageGatherTest : public FoliageFilesTest
{
protected:
    // One batch whose storage lies along the camera's view.
    void Storage(EFoliageScaling mode)
    {
        Add("data/foliage/grass", 10.0f, mode)->m_rangeLOD1 = 13.0f;
        CFoliageGraph& graph = *manager->GetGraph();
        graph.BuildBatches();
        auto* storage = new CQuadTree();
        // Five instances lie straight ahead of the camera at (0, 0.5, 1.5), and three are raised
        // by 15, 17.5 and 20. Height has a limit that the range multiplier leaves alone: in the
        // cases below 15 is unfaded, 17.5 is half faded with either multiplier, and 20 is never
        // gathered. The last argument is the lod; list 1 gathers only instances where it is 1.
        for (const SFoliageInstance& instance :
             {PlacedInstance(2, 0.5f, 1.5f, 1), PlacedInstance(5, 0.5f, 1.5f, 0), PlacedInstance(5, 0.5f, 16.5f, 0), PlacedInstance(6.5f, 0.5f, 19, 0),
              PlacedInstance(6, 0.5f, 21.5f, 0), PlacedInstance(9, 0.5f, 1.5f, 1), PlacedInstance(12, 0.5f, 1.5f, 0),
              PlacedInstance(20, 0.5f, 1.5f, 1)})
            storage->m_instances.PushBack(instance);
        storage->Build(AABB(Vec3(0, 0, 0), Vec3(64, 64, 30)), AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
        // There must be as many storages as batches, here one of each, or the graph is not
        // drawable.
        graph.m_storages.PushBack(storage);
    }
    // The default player stands far from the stored instances, so a job reports no contact unless
    // a position is passed.
    CJobGatherFoliage Job(const SFoliageGatherSettings& settings, IFoliageInstanceBuffer& buffer,
                          const Vec3& player = Vec3(-100, -100, 0))
    {
        return CJobGatherFoliage(*manager, buffer, frame, LookAlongX(Vec3(0, 0.5f, 1.5f)), settings, player);
    }

    SRenderFrameData frame;
};
} // namespace

TEST_F(FoliageGatherTest, RangesFadesAndListsPickTheInstances)
{
    struct SCase
    {
        const char* what;
        EFoliageScaling mode;
        float multiplier;
        int32_t list;
        std::vector<float> x;     // gathered, in order
        std::vector<float> fade;  // dissolve amount, or the z-axis scale
    };
    // The fades fit a ramp over the last quarter of the range. With multiplier 1 and range 10, the
    // instance at 9 has (9 - 7.5) / 2.5 = 0.6, or 1 - 0.6 = 0.4 as a height scale. Multiplier 2
    // with a view factor of 0.85 gives range 17 and a ramp from 12.75, so 12 is unfaded and 20 is
    // out. For the reduced list, an m_rangeLOD1 of 13 puts the start at 9.75, past 9.
    const SCase cases[] = {
        {"dissolve", EFoliageScaling::Dissolve, 1.0f, 0, {2, 5, 5, 6.5f, 9}, {0, 0, 0, 0.5f, 0.6f}},
        {"wider range with the view factor", EFoliageScaling::Dissolve, 2.0f, 0, {2, 5, 5, 6.5f, 9, 12},
         {0, 0, 0, 0.5f, 0, 0}},
        {"reduced list", EFoliageScaling::Dissolve, 1.0f, 1, {2, 9}, {0, 0}},
        {"height scaling", EFoliageScaling::ScaleZ, 1.0f, 0, {2, 5, 5, 6.5f, 9}, {1, 1, 1, 0.5f, 0.4f}},
    };
    for (const SCase& c : cases)
    {
        // Drops the last round's element and storage, whose batch would otherwise be gathered too.
        manager->Reset();
        Storage(c.mode);
        // Draw records pile up in the frame, so it is emptied before each job; the count of 2
        // below depends on it.
        frame.Reset();
        SFoliageGatherSettings settings;
        settings.rangeMultiplier = c.multiplier;
        settings.list = c.list;
        CFakeInstanceBuffer buffer;
        CJobGatherFoliage job = Job(settings, buffer);
        ASSERT_TRUE(job.Run());
        ASSERT_EQ(job.GetGathered(), c.x.size()) << c.what;
        for (size_t i = 0; i < c.x.size(); ++i)
        {
            const SFoliageInstanceData& record = buffer.records[i];
            EXPECT_NEAR(record.rows[0][3], c.x[i], 1e-3f) << c.what << " " << i;
            // Dissolve has a slot of its own, where 0 means unfaded; height scaling shows as the
            // length of the z axis, where 1 does.
            const float fade = c.mode == EFoliageScaling::Dissolve ? record.rows[3][0] : record.rows[2][2];
            EXPECT_NEAR(fade, c.fade[i], 1e-4f) << c.what << " " << i;
            EXPECT_EQ(record.rows[3][1], 1.0f);
        }
        // One draw: one chunk, two passes, all the batch's records.
        const CRenderList& list = frame.GetRenderList(1);
        ASSERT_EQ(list.GetCount(), 2u) << c.what;
        EXPECT_EQ(list.GetRecord(0).instanceCount, c.x.size());
        EXPECT_EQ(list.GetRecord(0).instanceGeometry, 77);
        EXPECT_EQ(list.GetRecord(1).passMask, 2u);
        EXPECT_EQ(list.GetRecord(0).flags, c.mode == EFoliageScaling::Dissolve ? 3u : 2u);
    }
    EXPECT_NEAR(CJobGatherFoliage::ViewFactor(1.134464f), 0.85f, 1e-6f);
    EXPECT_EQ(CJobGatherFoliage::ViewFactor(0.5f), 1.0f);
}

TEST_F(FoliageGatherTest, AFullBufferEndsTheFrameInsideABatch)
{
    Storage(EFoliageScaling::None);
    // A second, smaller batch after the first.
    Add("data/foliage/grass", 10.0f, EFoliageScaling::ScaleXY)->m_scaleMax = Vec3(0.5f, 0.5f, 0.5f);
    CFoliageGraph& graph = *manager->GetGraph();
    // Batches are built anew for both elements, and the copied storage brings the number of
    // storages to two as well.
    graph.BuildBatches();
    graph.m_storages.PushBack(new CQuadTree(*graph.m_storages[0]));
    // Each storage holds eight instances but the buffer only 3 records: the first batch is cut
    // short and still drawn, the second adds no draw, and Run still succeeds.
    CFakeInstanceBuffer buffer(3);
    CJobGatherFoliage job = Job(SFoliageGatherSettings(), buffer);
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(job.GetGathered(), 3u);
    EXPECT_EQ(buffer.used, 3u);
    EXPECT_EQ(frame.GetRenderList(1).GetCount(), 2u);
    EXPECT_EQ(frame.GetRenderList(1).GetRecord(0).startInstance, 0u);
}

TEST_F(FoliageGatherTest, BatchesTouchedByThePlayerGiveOneNamePerMeshFile)
{
    Storage(EFoliageScaling::Dissolve);
    // Another range makes a second batch of the same mesh file, which is why both contact bits are
    // set but only one name results.
    Add("data/foliage/grass", 11.0f);
    CFoliageGraph& graph = *manager->GetGraph();
    graph.BuildBatches();
    graph.m_storages.PushBack(new CQuadTree(*graph.m_storages[0]));
    CFakeInstanceBuffer buffer;
    // The player stands by the instance at (5, 0.5, 1.5). In the checks below, 0.4 above that
    // instance's origin still counts as contact and 0.6 no longer does.
    CJobGatherFoliage job = Job(SFoliageGatherSettings(), buffer, Vec3(5.2f, 0.6f, 1.5f));
    ASSERT_TRUE(job.Run());
    EXPECT_TRUE(job.GetContactBits().Test(0) && job.GetContactBits().Test(1));
    ASSERT_EQ(job.GetContactNames().Count(), 1u);
    EXPECT_STREQ(job.GetContactNames()[0].GetText(), "grass");
    EXPECT_TRUE(job.TestPlayerContact(Vec3(5.2f, 0.6f, 1.9f)));
    EXPECT_FALSE(job.TestPlayerContact(Vec3(5.2f, 0.6f, 2.1f)));
}

TEST_F(FoliageGatherTest, TheStateStartsJobsOnlyWhenFoliageIsDrawnAndStorageMatchesBatches)
{
    CJobManager jobs;
    jobs.StartWorkers(2);
    SFoliageGatherState state(*manager, jobs);
    CFakeInstanceBuffer buffer;
    state.Init(&buffer);
    Storage(EFoliageScaling::Dissolve);
    const SFoliageCamera camera = LookAlongX(Vec3(0, 0.5f, 1.5f));
    state.playerPosition = Vec3(2, 0.5f, 1.5f);

    r_draw_foliage.SetString(String("0"));
    EXPECT_FALSE(state.Kick(camera, frame));
    r_draw_foliage.SetString(String("1"));
    ASSERT_TRUE(state.Kick(camera, frame));
    // Finish must come before the results are read. The 5 are the same instances as in the
    // dissolve case with multiplier 1.
    state.Finish();
    EXPECT_EQ(state.lastGathered, 5u);
    ASSERT_EQ(state.contactNames.Count(), 1u);

    // Without a job the names stay; a graph whose storages do not match its
    // batches starts none.
    manager->GetGraph()->ClearStorages();
    EXPECT_FALSE(state.Kick(camera, frame));
    state.Finish();
    EXPECT_EQ(state.contactNames.Count(), 1u);
    // The variable is global, so it is put back to 0 for later tests. The state is then released
    // while the workers still run, and they are stopped last.
    r_draw_foliage.SetString(String("0"));
    state.Release();
    jobs.StopThreads();
}

TEST_F(FoliageGatherTest, LoadAndResetWaitForARunningJob)
{
    CJobManager jobs;
    jobs.StartWorkers(2);
    SFoliageGatherState state(*manager, jobs);
    CFakeInstanceBuffer buffer;
    state.Init(&buffer);
    r_draw_foliage.SetString(String("1"));
    const SFoliageCamera camera = LookAlongX(Vec3(0, 0.5f, 1.5f));
    for (int round = 0; round < 20; ++round)
    {
        manager->Reset();
        Storage(EFoliageScaling::Dissolve);
        buffer.used = 0;
        ASSERT_TRUE(state.Kick(camera, frame));
        // Both calls replace the graph whose storages the job reads, so they have to wait for it.
        // No file exists for levels/a/none, so Load leaves an empty graph.
        if (round % 2 == 0)
            manager->Reset();
        else
            manager->Load(String("levels/a/none"));
        state.Finish();
        // All or nothing: a count in between would mean that the storage went away under the job.
        EXPECT_TRUE(state.lastGathered == 0 || state.lastGathered == 5) << round;
        // Comes only after Finish, since the job writes its draws into this frame.
        frame.Reset();
    }
    r_draw_foliage.SetString(String("0"));
    state.Release();
    jobs.StopThreads();
}

TEST_F(FoliageFilesTest, GeneratedFilesLoadBackWithTheSameStorages)
{
    Add("data/foliage/grass")->m_densityMax = 2.0f;
    Add("data/foliage/grass");  // shares the first one's batch
    Add("data/foliage/fern", 20.0f);
    EXPECT_FALSE(manager->Save());
    // The file does not exist, so Load fails, yet it sets the area path and drops the elements
    // added before; that is why they are added again.
    ASSERT_FALSE(manager->Load(String("levels/a/b")));
    EXPECT_STREQ(manager->GetAreaPath().GetText(), "levels/a/b");
    Add("data/foliage/grass")->m_densityMax = 2.0f;
    Add("data/foliage/grass");
    Add("data/foliage/fern", 20.0f);
    ASSERT_TRUE(manager->Regenerate());
    ASSERT_TRUE(manager->Save());
    const uint32_t instances = manager->GetGraph()->GetInstanceCount();
    ASSERT_GT(instances, 100u);

    // A second manager shows that the data comes from the file and not from the first one's
    // memory.
    CFoliageManager loaded(*files, &registry, &resources);
    loaded.Init();
    // Backslashes are taken as separators, so this names the same file.
    ASSERT_TRUE(loaded.Load(String("levels\\a\\b")));
    const CFoliageGraph& graph = *loaded.GetGraph();
    // Three elements but two storages: the two grass elements share a batch although the test sets
    // m_densityMax on only one of them, and the fern has its own.
    ASSERT_EQ(graph.GetBlocks().Count(), 3u);
    ASSERT_EQ(graph.m_storages.Count(), 2u);
    EXPECT_TRUE(graph.IsDrawable());
    EXPECT_EQ(graph.GetInstanceCount(), instances);
    EXPECT_EQ(static_cast<CFoliageElement*>(graph.GetBlocks()[0])->m_batchIndex,
              static_cast<CFoliageElement*>(graph.GetBlocks()[1])->m_batchIndex);
    const CQuadTree& a = *manager->GetGraph()->m_storages[1];
    const CQuadTree& b = *graph.m_storages[1];
    EXPECT_EQ(a.m_cells.Count(), b.m_cells.Count());
    EXPECT_EQ(a.m_leaves.Count(), b.m_leaves.Count());
    EXPECT_EQ(std::memcmp(a.m_instances.Data(), b.m_instances.Data(), a.m_instances.Count() * 32), 0);
    EXPECT_EQ(a.m_originX, b.m_originX);
}

TEST_F(FoliageFilesTest, OtherVersionsAndChangedMeshesLoadTheElementsButDrawNothing)
{
    Add("data/foliage/grass");
    Add("data/foliage/fern");
    ASSERT_TRUE(manager->Load(String("levels/a/b")) == false);
    Add("data/foliage/grass");
    Add("data/foliage/fern");
    ASSERT_TRUE(manager->Regenerate());
    ASSERT_TRUE(manager->Save());
    const std::filesystem::path path = root / "levels/a/b.fol";

    // The fern no longer loads: one batch for two storages.
    resources.meshes.erase("data/foliage/fern");
    // Loading still succeeds, since the elements can be read without their meshes. The fern gets
    // no batch, so the counts differ and nothing is drawn.
    ASSERT_TRUE(manager->Load(String("levels/a/b")));
    EXPECT_EQ(manager->GetGraph()->GetBlocks().Count(), 2u);
    EXPECT_FALSE(manager->GetGraph()->IsDrawable());

    // Version 13: the elements, no storages.
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // With the mesh back, the same file gives both storages again: only the mesh had kept it from
    // being drawn.
    resources.meshes["data/foliage/fern"] = {AABB(Vec3(-1, -1, 0), Vec3(1, 1, 2)), 2};
    ASSERT_TRUE(manager->Load(String("levels/a/b")));
    const uint32_t storageCount = manager->GetGraph()->m_storages.Count();
    ASSERT_EQ(storageCount, 2u);
    // The version word sits right after the elements: find "14, 2".
    const uint8_t marker[8] = {14, 0, 0, 0, 2, 0, 0, 0};
    // 14 is the version word and 2 the number of storages. Changing the first byte is enough, as
    // the words are little-endian.
    auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 8);
    ASSERT_NE(at, bytes.end());
    *at = 13;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_TRUE(manager->Load(String("levels/a/b")));
    EXPECT_EQ(manager->GetGraph()->GetBlocks().Count(), 2u);
    EXPECT_EQ(manager->GetGraph()->m_batches.Count(), 2u);
    // The batches come from the elements and their meshes, so they exist even though the storages
    // of another version are not taken.
    EXPECT_TRUE(manager->GetGraph()->m_storages.Empty());
    EXPECT_FALSE(manager->GetGraph()->IsDrawable());
}

TEST_F(FoliageFilesTest, ADamagedStorageIsReportedOnceAndTheOthersLoad)
{
    Add("data/foliage/grass");
    Add("data/foliage/fern");
    manager->Load(String("levels/a/b"));
    Add("data/foliage/grass");
    Add("data/foliage/fern");
    // A seed other than the end marker's value, which is searched for below.
    manager->GetGraph()->m_seed = 7;
    ASSERT_TRUE(manager->Regenerate());
    ASSERT_TRUE(manager->Save());
    const std::filesystem::path path = root / "levels/a/b.fol";
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first storage's end marker.
    const uint8_t marker[4] = {0x78, 0x56, 0x34, 0x12};
    // The search stops at the first hit, so the first storage is damaged and the second keeps its
    // marker.
    auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 4);
    ASSERT_NE(at, bytes.end());
    *at = 0;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CRecordingMessageSink sink;
    ASSERT_TRUE(manager->Load(String("levels/a/b")));
    const CFoliageGraph& graph = *manager->GetGraph();
    ASSERT_EQ(graph.m_storages.Count(), 2u);
    // The damaged storage stays as an empty entry, which keeps the second one at the index of its
    // own batch.
    EXPECT_TRUE(graph.m_storages[0]->m_instances.Empty());
    EXPECT_FALSE(graph.m_storages[1]->m_instances.Empty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("levels/a/b.fol"), std::string::npos);
    EXPECT_NE(sink.lines[0].find("a wrong end marker"), std::string::npos);
}

TEST_F(FoliageFilesTest, SaveRefusesWithoutAPathOrAWritablePlace)
{
    EXPECT_FALSE(manager->Save());
    {
        // Puts a plain file where the area's folder would have to be, so the folder cannot be made
        // and Save has nowhere to write.
        std::ofstream blocker(root / "levels/file");
    }
    manager->Load(String("levels/file/area"));
    EXPECT_FALSE(manager->Save());
}

TEST_F(FoliageFilesTest, RegenerateAllRewritesEveryFoliageFileAndOnlyItsExtensionGoes)
{
    // A folder without foliage files is no failure, and no area is left loaded.
    EXPECT_TRUE(manager->RegenerateAll(String("levels")));
    EXPECT_TRUE(manager->GetAreaPath().IsEmpty());

    // The folder's name contains the letters of the file extension. Cutting "fol" there instead of
    // at the end of the path would turn x.folder into x.der, which the last check looks for.
    std::filesystem::create_directories(root / "levels/x.folder");
    for (const char* area : {"levels/a/b", "levels/x.folder/c"})
    {
        manager->Load(String(area));
        Add("data/foliage/grass");
        ASSERT_TRUE(manager->Save()) << area;
        // Saved without Regenerate, so the file holds the element but no instances; RegenerateAll
        // has to make them.
        EXPECT_FALSE(manager->GetGraph()->IsDrawable());
    }
    EXPECT_TRUE(manager->RegenerateAll(String("levels")));
    for (const char* area : {"levels/a/b", "levels/x.folder/c"})
    {
        ASSERT_TRUE(manager->Load(String(area))) << area;
        EXPECT_TRUE(manager->GetGraph()->IsDrawable()) << area;
        EXPECT_GT(manager->GetGraph()->GetInstanceCount(), 0u) << area;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "levels/x.der"));
}

TEST_F(FoliageGatherTest, TheJobReservesInTheRenderersDynamicBuffer)
{
    // A dynamic record as the renderer makes it: room for 4 records.
    SGeometryBuffer geometry;
    geometry.dynamic = true;
    geometry.stride = 64;
    // 4 * 64 bytes at a stride of 64 are 4 records, one less than the 5 that the dissolve case
    // gathers, so the job also fills this buffer to its end.
    geometry.vertexBytes = 4 * 64;
    geometry.uploadCopy = std::make_unique<SByteArray>();
    geometry.writeCopy = std::make_unique<SByteArray>();
    geometry.poolLock = std::make_unique<CMutex>();
    CFoliageInstancePool pool;
    pool.Attach(&geometry, 9);
    ASSERT_EQ(pool.GetFreeRecords(), 4u);
    Storage(EFoliageScaling::Dissolve);
    CJobGatherFoliage job = Job(SFoliageGatherSettings(), pool);
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(job.GetGathered(), 4u);
    EXPECT_EQ(geometry.writeCopy->count, 4u * 64u);
    EXPECT_EQ(pool.GetFreeRecords(), 0u);
    EXPECT_EQ(frame.GetRenderList(1).GetRecord(0).instanceGeometry, 9);
    float x = 0.0f;
    // Byte 12 is the fourth float of the first row, the x of the position; the first instance lies
    // at 2.
    std::memcpy(&x, geometry.writeCopy->bytes.Data() + 12, 4);
    EXPECT_FLOAT_EQ(x, 2.0f);

    // A buffer that is not one of instance records takes nothing.
    geometry.stride = 32;
    // An instance record takes 64 bytes, so after this Attach with a stride of 32 the pool has
    // handle 0 and no room.
    pool.Attach(&geometry, 9);
    EXPECT_EQ(pool.GetHandle(), 0);
    EXPECT_EQ(pool.GetFreeRecords(), 0u);
}
