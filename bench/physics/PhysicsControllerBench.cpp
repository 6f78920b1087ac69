// The physics system controller's per-frame and per-break costs: an
// explosion breaking the breakable box into its pieces (each a new entity
// of the world), the expired-entity check walking 1,000 part entities, and
// one skeleton-binding step driving a 64-part animated system.

#include "physics/PhysicsFixture.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetSystems.h"
#include "physics/controller/PhysicsSystemController.h"
#include "platform/physics/Shapes.h"
#include "support/PhysicsScratchAssets.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
// Builds controller scenes from generated files and times single controller calls on them.
// CControllerScene writes the three assets and their meshes, opens the scratch folder, and then
// takes its resources from it; Make turns one of those assets into an attached controller. Names
// made by one numbering tie bodies to mesh parts and the rig's bodies to its bones. Each benchmark
// owns a scene, detaches its controllers before they are destroyed, and keeps setup either ahead
// of the loop or inside paused timing.
std::string NumberedName(const char* prefix, int i)
{
    char name[32];
    // The width of two is a minimum: 7 gives "b07", while 999 gives "r999". A longer result would
    // be cut to fit the buffer, not written past it.
    std::snprintf(name, sizeof(name), "%s%02d", prefix, i);
    return name;
}

// The breakable box, a row of 1,000 loose boxes ("row") and a 64-part rig
// ("rig": bodies "b_bNN" driven by bones "bNN") in a scratch folder, in a
// world of the tests' doubles with its physics world.
class CControllerScene
{
public:
    static constexpr int kRowParts = 1000;
    static constexpr int kRigParts = 64;

    CControllerScene() : files("corv_controller_bench")
    {
        std::vector<STestMesh> box;
        for (const SBreakableBoxPart& part : BreakableBoxParts())
            box.push_back({part.name, {MakePlateChunk(part.centre[0], part.centre[1], part.centre[2], part.half[0])},
                           part.childCount});
        files.WriteMesh("b/box", box);
        files.WriteAsset("b/box", MakeBreakableBoxAsset());
        WriteBoxes("row", "r", kRowParts);
        WriteBoxes("rig", "b_b", kRigParts);
        // Comes after the last write and before the resources are copied, since the copy takes
        // whatever files.resources holds at that moment.
        files.Open();
        resources = files.resources;
        // Changes only the scene's copy: the parts are built with the filter of the physics world
        // they will enter.
        resources.filter = physics.Physics().GetFilter();
        physics.kinds.makeMesh = [](CWorld& world) { return new CAreaMeshStandIn(world); };
        for (int i = 0; i < kRigParts; ++i)
        {
            // Bones and poses are pushed together, so one index serves both lists. Bone 5 is "b05"
            // at (5, 0, 2), and its body "b_b05" was written at (5, 0, 1), one unit below.
            physics.animation.bones.push_back(NumberedName("b", i));
            physics.animation.pose.push_back({Vec3(float(i), 0, 2), Quaternion()});
        }
    }
    // Drops the game world first, while the fixture's physics world, the resources and the scratch
    // files are still there for the objects in it.
    ~CControllerScene() { physics.world.reset(); }

    // The result is attached, with its queued entities flushed into the physics world. The
    // controller is built on this scene's world and resources, so the scene must outlive it, and
    // the caller detaches it.
    std::unique_ptr<CPhysicsSystemController> Make(const char* name, int32_t owner)
    {
        auto controller = std::make_unique<CPhysicsSystemController>(*physics.world, resources, owner);
        const String path = String::Format("b/%s", name);
        controller->InitializePhysicSystem(path, path, Vec3(), Quaternion(), 16, 32, 1.0f, 2, 0, String(), false, true);
        controller->AttachToWorld();
        physics.Physics().FlushDeferred();
        return controller;
    }
    // Game time on by 0.6 s (the clock takes frames of at most 1/15 s).
    void AdvanceGameTime()
    {
        // Twelve frames of 0.05 s make the 0.6 s; one call with the whole amount would go over the
        // clock's limit per frame.
        for (int i = 0; i < 12; ++i)
            physics.AdvanceClock(0.05, false);
    }

    CPhysicsScratchAssets files;
    SPhysicsFixture physics;
    SPhysicsObjectResources resources;

private:
    // count light boxes in a row, each its own top-level part.
    void WriteBoxes(const char* name, const char* prefix, int count)
    {
        SKitAsset asset;
        CKitShapeWriter writer(asset);
        kit::Shape* shape = kit::BoxShape::Create({0.2f, 0.2f, 0.2f});
        std::vector<int32_t> bodies;
        std::vector<STestMesh> meshes;
        for (int i = 0; i < count; ++i)
        {
            kit::BodyDesc desc;
            desc.name = NumberedName(prefix, i);
            desc.shape = shape;
            desc.position = {float(i), 0, 1};
            desc.mass = 2.0f;
            desc.motionType = kit::MOTION_BOX_INERTIA;
            bodies.push_back(WriteKitBody(asset, writer, desc));
            // The mesh part takes the body's name, which is what links the two files, and a child
            // count of 0 keeps the next box from becoming its child.
            meshes.push_back({desc.name, {MakePlateChunk(float(i), 0, 1, 0.2f)}, 0});
        }
        const int32_t system = WriteKitSystem(asset, {-1, name, bodies, {}, 0, true});
        WriteKitPhysicsData(asset, {-1, {system}});
        // Gives back the reference from Create, once the last body using the shape has been
        // written.
        shape->RemoveReference();
        files.WriteAsset(std::string("b/") + name, asset);
        files.WriteMesh(std::string("b/") + name, meshes);
    }
};

void BM_ExplosionBreak(benchmark::State& state)
{
    CControllerScene scene;
    for (auto _ : state)
    {
        // Breaking uses the controller up, so each iteration needs a new one; building it and
        // aiming the explosion at the centre of mass of entity 0 are kept out of the time.
        state.PauseTiming();
        std::unique_ptr<CPhysicsSystemController> controller = scene.Make("box", 1);
        CForceInfo explosion;
        explosion.m_type = int64_t(EForceType::EXPLOSION);
        explosion.m_force = Vec3(0, 0, 40);
        explosion.m_range = 4.0f;
        explosion.m_hitEntity = controller->GetEntityAt(0);
        explosion.m_hitPosition = explosion.m_hitEntity->GetCenterOfMass();
        state.ResumeTiming();
        benchmark::DoNotOptimize(controller->Break(explosion, false, false));
        state.PauseTiming();
        // Detach, destroy, then delete what the world holds as pending, so that pieces from this
        // round do not pile up and slow the next.
        controller->DetachFromWorld();
        controller.reset();
        scene.physics.world->DeletePendingObjects();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExplosionBreak)->Unit(benchmark::kMicrosecond);

void BM_ExpiredEntityCheckOf1000Parts(benchmark::State& state)
{
    CControllerScene scene;
    std::unique_ptr<CPhysicsSystemController> controller = scene.Make("row", 2);
    // Guards against a flattering figure from a shorter row; after SkipWithError the timing loop
    // does not run.
    if (controller->GetEntitiesCount() != uint32_t(CControllerScene::kRowParts))
        state.SkipWithError("the row did not build");
    for (auto _ : state)
    {
        state.PauseTiming();
        // The time shift and the expired mark are renewed for every iteration, so each timed call
        // has a check to do and not just the first one.
        scene.AdvanceGameTime();
        controller->SetEntityExpired();
        state.ResumeTiming();
        controller->ProcessExpiredEntities();
    }
    controller->DetachFromWorld();
}
BENCHMARK(BM_ExpiredEntityCheckOf1000Parts)->Unit(benchmark::kMicrosecond);

void BM_SkeletonBindingStepOf64Parts(benchmark::State& state)
{
    CControllerScene scene;
    std::unique_ptr<CPhysicsSystemController> controller = scene.Make("rig", 3);
    controller->CreateSkeleton(CScriptObject(), String("rig"), Vec3(), Quaternion(), true, false);
    controller->EnableAnimation(true);
    // A stepped frame: the binding drives over its simulated time.
    scene.physics.Physics().AccumulateTime(1.0f / 60.0f);
    scene.physics.Physics().Step();
    // Neither the pose nor the simulated time changes inside the loop, so every iteration drives
    // the 64 parts over the same single step.
    for (auto _ : state)
        controller->StepSkeletonBinding();
    controller->DetachFromWorld();
}
BENCHMARK(BM_SkeletonBindingStepOf64Parts)->Unit(benchmark::kMicrosecond);
} // namespace
