// The physics mesh resource's goals: a large level mesh (32 meshes of a
// 64 x 64 grid each, 254,016 triangles) built serially and in jobs, and
// its ".mopp" cache read against that rebuild (reading must win by far:
// the cache exists so later runs skip the trees).

#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "physics_mesh/TestMeshFiles.h"
#include "resources/ResourceSystem.h"
#include "support/FakeRenderer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{
// A scratch game folder holding the large mesh, its geometry loaded in the
// "(cpu)" form, and a job manager with a worker per processor but one.
class CLargeMesh
{
public:
    CLargeMesh()
    {
        // The process id keeps two runs at the same time out of each other's folder, which the
        // destructor deletes whole.
        root = std::filesystem::temp_directory_path() / ("corv_mesh_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "levels/b");
        std::vector<STestMesh> meshes;
        for (int m = 0; m < 32; ++m)
        {
            // Eight tiles to a row: m = 13 is placed at (5 * 64, 1 * 64) = (320, 64). With 64
            // corners a side a grid has 63 * 63 * 2 = 7,938 triangles, and 32 of them make the
            // 254,016 used for the rate.
            const STestChunk grid = MakeGridChunk(64, float(64 * (m % 8)), float(64 * (m / 8)), true);
            meshes.push_back({"part" + std::to_string(m), {grid}});
        }
        const STestMeshFiles files = MakeTestMeshFiles(meshes);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the file system is created over the folder.
        std::ofstream(root / "levels/b/large.metabin", std::ios::binary)
            .write(reinterpret_cast<const char*>(files.metadata.data()), std::streamsize(files.metadata.size()));
        std::ofstream(root / "levels/b/large.qnm", std::ios::binary)
            .write(reinterpret_cast<const char*>(files.data.data()), std::streamsize(files.data.size()));
        fileSystem = std::make_unique<CFileSystem>(String(root.string().c_str()));
        system = std::make_unique<CResourceSystem>(*fileSystem, renderer, String("local/cache"));
        jobs.StartThreads();
        shapes = std::make_unique<CPhysicsShapeResManager>(*fileSystem, system->geometries, &jobs);
        geometry = system->geometries.Get(CPath(String("levels/b/large(CPU)")));
    }
    ~CLargeMesh()
    {
        // Users go before what they use: the geometry and the shape manager are let go while the
        // resource system still exists, the threads stop after the manager that was given them,
        // and the file system goes last.
        geometry->Release();
        shapes.reset();
        jobs.StopThreads();
        system.reset();
        fileSystem.reset();
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    std::filesystem::path root;
    CFakeRenderer renderer;
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CResourceSystem> system;
    CJobManager jobs;
    std::unique_ptr<CPhysicsShapeResManager> shapes;
    CGeometryRes* geometry = nullptr;
};

// Built on the first call and shared by all three benchmarks; that call comes before their timing
// loops, so the build of the scene is not measured.
CLargeMesh& Large()
{
    static CLargeMesh mesh;
    return mesh;
}

void BuildLargeMesh(benchmark::State& state, bool inJobs)
{
    CLargeMesh& large = Large();
    CPhysicsShapeRes res{CPath(String("levels/b/large"))};
    for (auto _ : state)
    {
        // The same resource is rebuilt in each iteration, so replacing the previous result is part
        // of the measured time. A null job manager selects the serial build.
        res.CreateBuffersMeshesAndChunks(*large.geometry, inJobs ? &large.jobs : nullptr);
        benchmark::DoNotOptimize(res.GetMeshCount());
    }
    state.counters["triangles/s"] = benchmark::Counter(254016.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PhysicsMeshBuildSerial(benchmark::State& state) { BuildLargeMesh(state, false); }
void BM_PhysicsMeshBuildInJobs(benchmark::State& state) { BuildLargeMesh(state, true); }

void BM_MoppCacheRead(benchmark::State& state)
{
    CLargeMesh& large = Large();
    CPhysicsShapeRes res{CPath(String("levels/b/large"))};
    res.CreateBuffersMeshesAndChunks(*large.geometry, &large.jobs);
    std::vector<uint8_t> bytes;
    // One stamp serves both writing and reading, so the cache is read as belonging to an unchanged
    // source.
    const CPhysicsShapeRes::SSourceStamp stamp;
    res.SerializeMoppCache(0, stamp, bytes);
    for (auto _ : state)
    {
        if (!res.ParseMoppCache(bytes.data(), bytes.size(), stamp))
            state.SkipWithError("the cache did not read");
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
}

BENCHMARK(BM_PhysicsMeshBuildSerial)->Unit(benchmark::kMillisecond);
// Work done on the job threads is missing from the calling thread's CPU time, so only wall-clock
// time gives a fair figure.
BENCHMARK(BM_PhysicsMeshBuildInJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoppCacheRead)->Unit(benchmark::kMillisecond);
} // namespace
