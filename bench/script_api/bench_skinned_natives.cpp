// The skinned-mesh natives' report: CEntity.DrawSkeleton of the three-bone
// fixture ragdoll called from a script (segments handed to a line drawer
// that only counts them), and the ragdoll bone queries it is made of.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ScriptLoop.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/SkinnedMeshServices.h"
#include "physics/PhysicsFixture.h"
#include "script/api/ScriptApi.h"
#include "support/PhysicsScratchAssets.h"
#include "tools/hktool/KitAssetFixtures.h"

namespace
{
// Counts the segments it is given.
class CCountingLines : public IWorldDrawing
{
public:
    void DrawLine3D(uint32_t, const Vec3&, const Vec3&, uint32_t) override { ++lines; }
    uint64_t lines = 0;
};

class CRagdollServices : public ISkinnedMeshServices
{
public:
    CRagdollServices(CHavokResManager& assets, CPhysicsWorld& physics) : m_assets(assets), m_physics(physics) {}
    CHavokRes* GetKitAsset(const String& path) override { return m_assets.Get(CPath(path)); }
    CPhysicsWorld* GetPhysicsWorld() override { return &m_physics; }

private:
    CHavokResManager& m_assets;
    CPhysicsWorld& m_physics;
};

// The fixture ragdoll made by a script as q_M in a physics world, its
// ragdoll on. Each run makes its own (the VM closes before exit).
class CRagdollScene
{
public:
    CRagdollScene() : files(std::make_unique<CPhysicsScratchAssets>("corv_skinned_bench"))
    {
        files->WriteAsset("levels/b/dummy", MakeRagdollAsset());
        files->Open();
        physics = std::make_unique<SPhysicsFixture>(false, CPhysicsWorld::SHooks{}, nullptr,
                                                    [this](SWorldServices& services) { services.drawing = &lines; });
        physics->animation.createSkeleton = [this](const String& path) -> std::unique_ptr<IAnimatedSkeleton> {
            return std::make_unique<CAnimAnimatedSkeleton>(files->assets, path);
        };
        services = std::make_unique<CRagdollServices>(files->assets, physics->Physics());
        context.SetSkinnedMeshServices(services.get());
        physics->kinds.makeSkinnedMesh = [this](CWorld& world) -> IWorldSkinnedMesh* {
            return new CEntitySkinnedMesh(world, context);
        };
        api.SetWorld([this] { return physics->world.get(); });
        api.GetState().SetPhysics([this] { return &physics->Physics(); });
        scripts.AddRegistration(api.GetRegistration());
        scripts.Start();
        scripts.RunString("q_M <- CEntitySkinnedMesh.CreateMesh(\"levels/b/dummy\", \"\", \"levels/b/dummy\", \"\");"
                          "q_M.SetPosition(0.0, 0.0, 1.0); q_M.EnableRagdoll()");
        physics->Physics().FlushDeferred();
    }
    ~CRagdollScene()
    {
        scripts.Shutdown();
        api.SetWorld(nullptr);
        physics.reset();
        services.reset();
    }

    std::unique_ptr<CPhysicsScratchAssets> files;
    CCountingLines lines;
    std::unique_ptr<SPhysicsFixture> physics;
    std::unique_ptr<CRagdollServices> services;
    CEntityContext context;
    CScriptApi api;
    CScriptSystem scripts;
};

void ScriptDrawSkeleton(benchmark::State& state)
{
    CRagdollScene scene;
    if (scene.api.GetState().skinnedCounts.ragdolls != 1)
    {
        state.SkipWithError("the fixture ragdoll was not made");
        return;
    }
    RunScriptLoop(scene.scripts, state,
                  "return function(n) { local draw = CEntity.DrawSkeleton, m = q_M;"
                  " for (local i = 0; i < n; ++i) draw(m, 0.0) }",
                  64);
    state.counters["segments"] = benchmark::Counter(double(scene.lines.lines), benchmark::Counter::kIsRate);
}
BENCHMARK(ScriptDrawSkeleton);

// The bone queries a drawing reads, one script call each.
void ScriptBonePositions(benchmark::State& state)
{
    CRagdollScene scene;
    RunScriptLoop(scene.scripts, state,
                  "return function(n) { local at = CEntity.GetPosition4Bone, m = q_M;"
                  " for (local i = 0; i < n; ++i) at(m, i % 3) }",
                  64);
}
BENCHMARK(ScriptBonePositions);
}
