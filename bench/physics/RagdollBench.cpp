// The ragdolls' per-frame work: one powered-mode drive of an instance; the
// read-back of 50 ragdolls in the transform jobs against one after another;
// one penetration-control pass (a forced check of every bone segment and
// its correction).

#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsFixture.h"
#include "physics_ragdoll/FakeSkinnedMesh.h"
#include "physics/asset/KitAssetFile.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/RagdollPenetrationControl.h"
#include "platform/anim/Pose.h"
#include "resources/ResourceServices.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "world/WorldSkinnedMesh.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
constexpr int kRagdolls = 50;

// 50 ragdolls of the three-bone asset lying over a floor, in dynamic mode.
class CRagdollScene
{
public:
    // The order matters: the file system service must be set before the asset is requested, and
    // the asset bytes must be in the virtual file before Get can load them. The ragdolls are put
    // in the world, switched to dynamic mode and snapped to their meshes' pose one by one, then
    // ten physics frames run before the scene is handed to a benchmark.
    CRagdollScene()
    {
        GetResourceServices().fileSystem = &m_files;
        std::vector<uint8_t> bytes;
        std::string reason;
        WriteKitAssetBinary(MakeRagdollAsset(), bytes, reason);
        // The extension is part of the stored file name but not of the path given to Get below.
        m_files.CreateVirtualFile(CPath("data/bench/ragdoll").ToString() + ".hkt", bytes.data(),
                                  uint32_t(bytes.size()));
        m_res = m_assets.Get(CPath("data/bench/ragdoll"));
        physics.Floor();
        for (int i = 0; i < kRagdolls; ++i)
        {
            CTestEntity* entity = physics.Entity(i + 1);
            meshes.push_back(std::make_unique<CFakeSkinnedMesh>(*entity, *m_res->GetSkeleton()));
            // Ten columns, two units apart, with the row from integer division: i = 23 lands at
            // (6, 4, 0).
            meshes.back()->world.SetTranslation(Vec3(float(i % 10) * 2.0f, float(i / 10) * 2.0f, 0.0f));
            ragdolls.push_back(std::make_unique<CRagdoll>(physics.Physics(), *m_res, m_res->GetSkeleton(),
                                                          meshes.back().get()));
            ragdolls.back()->AddInstanceToWorld(0);
            ragdolls.back()->GetInstance(0).SetDriveMode(RDM_DYNAMIC);
            ragdolls.back()->SnapInstanceToAnimation(0);
        }
        physics.Physics().FlushDeferred();
        physics.Frames(10);
    }
    ~CRagdollScene()
    {
        // Teardown runs against the setup: instances leave the world and the ragdolls go while the
        // resource and the physics still exist, then the resource is released, and the service
        // pointer is cleared last because m_files dies with this object.
        for (auto& ragdoll : ragdolls)
            ragdoll->RemoveInstanceFromWorld(0);
        ragdolls.clear();
        m_res->Release();
        m_assets.Clear();
        GetResourceServices().fileSystem = nullptr;
    }

    CFileSystem m_files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager m_assets;
    CHavokRes* m_res = nullptr;
    // Declared before the meshes and ragdolls so that it is destroyed after them; the meshes are
    // built on its entities.
    SPhysicsFixture physics;
    std::vector<std::unique_ptr<CFakeSkinnedMesh>> meshes;
    std::vector<std::unique_ptr<CRagdoll>> ragdolls;
};

// Only ragdoll 0 is driven, and the world is not stepped inside the loop.
void PoweredDrive(benchmark::State& state)
{
    CRagdollScene scene;
    CRagdoll& ragdoll = *scene.ragdolls[0];
    ragdoll.GetInstance(0).SetDriveMode(RDM_POWERED);
    for (auto _ : state)
        ragdoll.DriveInstance(1.0f / 60.0f, 1.0f, &scene.meshes[0]->pose, scene.meshes[0]->world, 0);
}
BENCHMARK(PoweredDrive);

// One iteration covers all 50 ragdolls, so its time compares directly with an iteration of
// ReadBackInJobs.
void ReadBackSerial(benchmark::State& state)
{
    CRagdollScene scene;
    for (auto _ : state)
        for (int i = 0; i < kRagdolls; ++i)
            scene.ragdolls[size_t(i)]->ReadBackInstance(&scene.meshes[size_t(i)]->pose, scene.meshes[size_t(i)]->world,
                                                        0);
}
BENCHMARK(ReadBackSerial)->Unit(benchmark::kMicrosecond);

void ReadBackInJobs(benchmark::State& state)
{
    CRagdollScene scene;
    CJobManager jobs;
    jobs.StartWorkers(4);
    std::vector<std::unique_ptr<CReadBackJob>> work;
    // One job per ragdoll, built outside the timed loop and submitted again in every iteration.
    for (int i = 0; i < kRagdolls; ++i)
        work.push_back(std::make_unique<CReadBackJob>(*scene.ragdolls[size_t(i)], *scene.meshes[size_t(i)]));
    for (auto _ : state)
    {
        for (auto& job : work)
            jobs.Submit(job.get(), 1, EJG_TRANSFORM_TICK_PREPARE);
        // Ends the iteration only when the whole group is done, so no job object is resubmitted
        // while still pending. The benchmark's CPU column counts this thread alone, so compare
        // wall time with the serial run.
        jobs.WaitGroup(EJG_TRANSFORM_TICK_PREPARE);
    }
    jobs.StopThreads();
}
BENCHMARK(ReadBackInJobs)->Unit(benchmark::kMicrosecond);

void PenetrationPass(benchmark::State& state)
{
    CRagdollScene scene;
    CRagdollInstance& instance = scene.ragdolls[0]->GetInstance(0);
    instance.EnablePenetrationControl();
    CRagdollPenetrationControl* control = instance.GetPenetrationControl();
    for (auto _ : state)
    {
        // Check comes first in each pass, so Apply works from fresh results.
        control->Check(true);
        control->Apply();
    }
}
BENCHMARK(PenetrationPass);
} // namespace
