// Loading a ".hkt" kit asset as CHavokRes: the file read from memory, both
// checks (container and schemas) and the kit objects made, per megabyte of
// file (bytes_per_second). Two files of about 1 MB: one mostly physics
// (2,000 boxes in 1,000 hinged pairs, one system) and one mostly animation
// (a 64-bone rig with a clip of 400 frames).
//
// Goal: at least 50 MB/s for either, so a level's assets load in a small
// share of its loading time.
//
// The mostly-physics file was reported at 22 MB/s on a machine at full load;
// alone on a pinned core of the shared machine (load average 35 to 40 on 15
// cores, old and new programs by turns, 9 rounds) it read at 109 MB/s
// (median 7.78 ms a load; best 6.93 ms, 122 MB/s). Callgrind, one load: 60.5M
// instructions, 20 a byte, of which the system check 5.6M (each constraint's
// two bodies searched for in the list of the system's 2,000), the field
// look-ups 11M (every field of an object compared in full with each name
// asked, 19 names a body), the allocator 11M (about 93,000 blocks: the
// fields' float lists, long field names, the field lists). The system check
// now marks a system's bodies once, and a field look-up compares the full
// name only where length and first character agree: 50.8M instructions, a
// median of 6.94 ms (122 MB/s; best 6.61 ms, 128 MB/s). The rest is the
// parsed file's shape (a list of named fields per object, each with its own
// blocks), which the tools and tests share.

#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetConstraints.h"
#include "physics/asset/KitAssetSystems.h"
#include "platform/physics/Shapes.h"
#include "resources/ResourceServices.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
SKitAsset PhysicsHeavy()
{
    SKitAsset asset;
    CKitShapeWriter shapes(asset);
    kit::Shape* box = kit::BoxShape::Create({0.5f, 0.5f, 0.5f});
    SKitSystemRecord system;
    system.name = "pile";
    for (int i = 0; i < 1000; ++i)
    {
        kit::BodyDesc desc;
        desc.shape = box;
        desc.name = "box " + std::to_string(i);
        desc.position = {float(i % 40), float(i / 40), 1.0f};
        const int32_t a = WriteKitBody(asset, shapes, desc);
        desc.position.z = 2.0f;
        const int32_t b = WriteKitBody(asset, shapes, desc);
        SKitConstraintRecord hinge;
        hinge.bodyA = a;
        hinge.bodyB = b;
        hinge.desc.type = kit::CONSTRAINT_LIMITED_HINGE;
        hinge.desc.pivotA = {0, 0, 0.5f};
        hinge.desc.pivotB = {0, 0, -0.5f};
        hinge.desc.maxAngle = 1.0f;
        system.bodies.insert(system.bodies.end(), {a, b});
        system.constraints.push_back(WriteKitConstraint(asset, hinge));
    }
    box->RemoveReference();
    WriteKitPhysicsData(asset, {-1, {WriteKitSystem(asset, system)}});
    return asset;
}

SKitAsset AnimationHeavy()
{
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "rig";
    for (int16_t bone = 0; bone < 64; ++bone)
        rig.AddBone("bone " + std::to_string(bone), int16_t(bone - 1));
    anim::Clip clip;
    clip.name = "long";
    clip.duration = 13.3f;
    clip.frameCount = 400;
    clip.transformTracks = 64;
    clip.transforms.resize(size_t(clip.frameCount) * clip.transformTracks);
    anim::Binding binding;
    for (int16_t track = 0; track < 64; ++track)
        binding.trackToBone.push_back(track);
    const int32_t skeleton = WriteKitSkeleton(asset, rig);
    const int32_t animation = WriteKitClip(asset, clip);
    const int32_t bound = WriteKitBinding(asset, animation, binding);
    WriteKitAnimationContainer(asset, {{skeleton}, {animation}, {bound}, {}, {}});
    return asset;
}

void LoadAsHavokRes(benchmark::State& state, SKitAsset (*make)())
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!WriteKitAssetBinary(make(), bytes, reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    CFileSystem fileSystem(String(std::filesystem::temp_directory_path().string().c_str()));
    fileSystem.CreateVirtualFile(CPath("data/bench/asset").ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    GetResourceServices().fileSystem = &fileSystem;
    for (auto _ : state)
    {
        CHavokRes res{CPath("data/bench/asset")};
        if (!res.Load())
            state.SkipWithError("the asset did not load");
        benchmark::DoNotOptimize(res.GetPhysicsData());
    }
    GetResourceServices().fileSystem = nullptr;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
}
} // namespace

BENCHMARK_CAPTURE(LoadAsHavokRes, MostlyPhysics, &PhysicsHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsHavokRes, MostlyAnimation, &AnimationHeavy)->Unit(benchmark::kMillisecond);
