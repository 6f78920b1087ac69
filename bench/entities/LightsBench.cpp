// Lights: the world's forward-light query over 64 lights touching a box
// (touch test, importance, sort, block), and a point light's shadow set-up
// filtering 1,000 candidate casters through its six cube faces.
#include "../world/BenchWorld.h"

#include "entities/EntityContext.h"
#include "entities/EntityLight.h"
#include "render/FrameRecords.h"
#include "render/RenderList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// A scene whose queries find every light and every caster registered.
class CBenchScene : public IVisibilityScene
{
public:
    // A light's handle is its index here. Entries are only ever appended, so a handle stays valid
    // as long as the scene.
    std::vector<IWorldLight*> lights;
    struct SCaster
    {
        CEntity* owner;
        AABB box;
    };
    std::vector<SCaster> casters;

    // An owner that is not an IWorldLight is stored as null by the cast and still takes up a
    // handle, so GetLight can return null for a handle in range too.
    uint16_t AddLight(CEntity* owner, uint16_t, const AABB&, float, int32_t) override
    {
        lights.push_back(dynamic_cast<IWorldLight*>(owner));
        return uint16_t(lights.size() - 1);
    }
    // The box is ignored and each registered light is reported, which leaves the whole touch test
    // to the caller being measured.
    void GatherLights(const AABB&, TDynArray<uint16_t>& handles) override
    {
        for (size_t i = 0; i < lights.size(); ++i)
            handles.PushBack(uint16_t(i));
    }
    IWorldLight* GetLight(uint16_t handle) override { return handle < lights.size() ? lights[handle] : nullptr; }
    void GatherObjects(const AABB&, TDynArray<uint16_t>& handles) override
    {
        for (size_t i = 0; i < casters.size(); ++i)
            handles.PushBack(uint16_t(i));
    }
    // There is no range check: the handle must be one that GatherObjects gave out. Each caster
    // counts as a single item, number 0.
    CEntity* GetObjectOwner(uint16_t handle, uint16_t& item, AABB& box) override
    {
        item = 0;
        box = casters[handle].box;
        return casters[handle].owner;
    }
};

class CBenchFrame : public IEntityLightFrame
{
public:
    // Counts over the whole run and is never reset, so it grows with the iterations.
    uint32_t records = 0;
    void AddLightRecord(const SRenderLight&) override { ++records; }
    uint32_t AddShadowCasters(uint32_t) override { return 0; }
    void GetShadowAtlasSize(uint32_t& width, uint32_t& height) override { width = height = 2048; }
    void GetScreenSize(float& width, float& height) override
    {
        width = 1920.0f;
        height = 1080.0f;
    }
};

class CBenchCaster : public CEntity
{
public:
    explicit CBenchCaster(CWorld& world) : CEntity(world, TYPE_MESH) {}
    // Returns true without writing the two reference arguments, so the caller's own values stay in
    // place.
    bool CastsShadows(uint16_t, CEntity*&, uint32_t&) override { return true; }
    // Reports one item but adds nothing to the list, so the timing covers choosing the casters and
    // not recording their draws.
    uint32_t AddShadowRenderItem(CRenderList&, uint16_t, uint32_t, float) override { return 1; }
};

struct SBenchLights
{
    // Borrowed from the world, which owns the scene; null until the world calls the factory set in
    // the constructor.
    CBenchScene* scene = nullptr;
    CBenchFrame frame;
    CEntityContext context;
    std::unique_ptr<SBenchWorld> world;

    SBenchLights()
    {
        context.SetLightFrame(&frame);
        SWorldServices services;
        // The raw pointer is taken before ownership moves to the world, as made is empty
        // afterwards. The lambda captures this, so the fixture must stay at its address while the
        // factory can be called.
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CBenchScene>();
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        world = std::make_unique<SBenchWorld>(0, services);
    }
    CEntityLight* Light(uint32_t type, const Vec3& position, float range)
    {
        CEntityLight* light = CEntityLight::Create(*world->world, context, 0, -1.0f);
        light->SetLightType(int32_t(type));
        light->SetRange(range, 0.5f);
        light->SetLocalTransform(position, Quaternion());
        // No world update runs in these benchmarks, so the node is brought up to date here;
        // otherwise the queries could see the light at its old place.
        world->world->GetTransformManager().UpdateIfDirty(light->GetTransformNode());
        return light;
    }
};

void BM_GetLightsForBounds64Lights(benchmark::State& state)
{
    SBenchLights bench;
    // An 8 by 8 grid at height 1, with types 0 and 1 by turns and ranges from 4 to 8. Light 63 is
    // type 1 at (7, 7, 1) with range 7. The corner lights are the farthest from the box below,
    // about 2.83 away, so each light's range reaches it.
    for (uint32_t i = 0; i < 64; ++i)
        bench.Light(i % 2, Vec3(float(i % 8), float(i / 8), 1.0f), 4.0f + float(i % 5));
    const AABB box(Vec3(2, 2, 0), Vec3(5, 5, 2));
    uint8_t block[CWorld::kLightBlockBytes];
    for (auto _ : state)
    {
        // Passed by reference, so it is cleared each pass to give every query the same input.
        uint32_t flags = 0;
        benchmark::DoNotOptimize(bench.world->world->GetLightsForBounds(0, flags, block, box, 0));
        benchmark::DoNotOptimize(block[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_GetLightsForBounds64Lights);

void BM_PointShadowCasters1000(benchmark::State& state)
{
    SBenchLights bench;
    CEntityLight* light = bench.Light(0, Vec3(0, 0, 0), 20.0f);
    light->SetCastShadows(true);
    for (uint32_t i = 0; i < 1000; ++i)
    {
        auto* caster = new CBenchCaster(*bench.world->world);
        // A ring of boxes, half of them beyond the range.
        const float x = float(int(i % 40) - 20), y = float(int(i / 40) - 12);
        // Casters go straight into the scene's vector, which is where GatherObjects finds them;
        // the light is handed all 1,000 and has to do the filtering.
        bench.scene->casters.push_back({caster, AABB(Vec3(x, y, -1), Vec3(x + 0.5f, y + 0.5f, 0))});
    }
    CRenderList list(1);
    for (auto _ : state)
    {
        light->AddToRenderList(list, 0, 0, AABB());
        benchmark::DoNotOptimize(bench.frame.records);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_PointShadowCasters1000);
} // namespace
