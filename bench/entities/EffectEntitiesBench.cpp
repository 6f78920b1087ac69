// Lightning and flares: 100 bolts with arms updated and drawn into an
// in-memory vertex buffer and render list a frame, and 1,000 flares with
// beams submitted a frame (fade, flare source, beam quad and record).
#include "../world/BenchWorld.h"

#include "entities/EffectContext.h"
#include "entities/EntityFlare.h"
#include "entities/EntityLightning.h"
#include "entities/LightFrame.h"
#include "render/RenderFrameData.h"
#include "render/RenderList.h"
#include "resources/TextureRes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// A frame whose buffers are memory and whose list and flare sources are
// emptied by the benchmark each frame.
class CBenchEffectFrame : public IEffectFrame
{
public:
    // The three vectors run in parallel: entry b holds the bytes, the vertices handed out so far
    // and the vertex size of the buffer whose handle is b + 1.
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint32_t> used;
    std::vector<uint32_t> strides;
    CRenderList list{0};
    SRenderFrameData data;
    SEffectCamera camera;

    // The handle is the vector's size after the push, so the first buffer is 1 and 0 is never
    // returned. The stride chosen here also fixes the capacity: 100 vertices of format 11 take 100
    // * 48 = 4,800 bytes, of another format 2,800.
    uint16_t CreateBuffer(uint8_t format, uint32_t vertices, uint32_t, const uint16_t*, const char*) override
    {
        strides.push_back(format == 11 ? 48 : 28);
        buffers.emplace_back(size_t(vertices) * strides.back());
        used.push_back(0);
        return uint16_t(buffers.size());
    }
    void ReleaseBuffer(uint16_t) override {}
    // Hands out vertices from the front of the buffer by moving one cursor. With 60 vertices used,
    // a lock of 40 gives first = 60 and leaves the cursor at 100. A request that does not fit
    // returns null and changes neither the cursor nor first. The handle must come from
    // CreateBuffer, since it is used as an index without a check.
    uint8_t* LockVertices(uint16_t buffer, uint32_t n, uint32_t& first) override
    {
        const size_t b = buffer - 1u;
        if ((used[b] + n) * strides[b] > buffers[b].size())
            return nullptr;
        first = used[b];
        used[b] += n;
        return buffers[b].data() + size_t(first) * strides[b];
    }
    // Moves the cursor back over the unwritten tail, so it fits only the latest lock of that
    // buffer: after locking 100 and writing 60, unused is 40 and the next lock starts right behind
    // the written vertices.
    void UnlockVertices(uint16_t buffer, uint32_t unused) override { used[buffer - 1u] -= unused; }
    CRenderList* GetRenderList() override { return &list; }
    SRenderFrameData* GetFrameData() override { return &data; }
    bool GetCamera(SEffectCamera& out) override
    {
        out = camera;
        return true;
    }
    // Shader handles are plain made-up numbers, never looked up in a table. Different flare inputs
    // can share one: group 1 with combination 0 and group 0 with combination 1 both give 11.
    uint16_t GetLightningShader(uint32_t index) override { return uint16_t(1 + index); }
    uint16_t GetFlareShader(uint32_t group, uint32_t combination) override { return uint16_t(10 + group + combination); }
    const SShaderProgram* FindShader(uint16_t) override { return nullptr; }
    uint16_t GetTextureHandle(const CTextureRes* texture) override { return texture != nullptr ? 1 : 0; }

    // Rewinds the cursors but keeps the memory, so no buffer is allocated again in the timed loop.
    // Without this call the cursors would climb from frame to frame until LockVertices returned
    // null, and the flare sources would pile up.
    void NewFrame()
    {
        for (uint32_t& u : used)
            u = 0;
        list.Reset();
        data.flareSources.Clear();
    }
};

// Textures that are all one fake.
class CBenchTextures : public IEntityTextures
{
public:
    // Each lookup returns the address of this member whatever the name, so the fixture owns the
    // texture and Release has nothing to free.
    CTextureRes texture{CPath(String("bench"))};
    CTextureRes* Get(const String&) override { return &texture; }
    CTextureRes* GetFixed(const char*) override { return &texture; }
    bool IsDefault(const CTextureRes*) override { return false; }
    uint32_t GetKind(const CTextureRes*) override { return 2; }
    void Release(CTextureRes*) override {}
};

// Members are destroyed in reverse order, so the world goes first, while the context, textures and
// frame that its entities were created with still exist. Keep world last.
struct SBenchEffects
{
    CBenchEffectFrame frame;
    CBenchTextures textures;
    CEffectContext context;
    std::unique_ptr<SBenchWorld> world;
    SBenchEffects()
    {
        // The frame and textures must be in the context before the InitGeometryBuffer calls below,
        // which receive nothing but the context.
        context.SetFrame(&frame);
        context.SetTextures(&textures);
        world = std::make_unique<SBenchWorld>(0);
        frame.camera.position = Vec3(0, -20, 5);
        frame.camera.screenWidth = 1920.0f;
        frame.camera.screenHeight = 1080.0f;
        CEntityLightning::InitGeometryBuffer(context);
        CEntityFlare::InitGeometryBuffer(context);
    }
};

void BM_Lightning100BoltsWithArms(benchmark::State& state)
{
    SBenchEffects bench;
    // A fixed seed, set before any bolt is created, keeps the random shapes the same from run to
    // run.
    CEntityLightning::SeedRandom(1);
    std::vector<CEntityLightning*> lightnings;
    // 10 entities of 10 bolts each make the 100 items reported at the end; change these counts
    // together.
    for (int i = 0; i < 10; ++i)
    {
        CEntityLightning* l = CEntityLightning::CreateLightning(*bench.world->world, bench.context);
        l->SetLocalPosition(Vec3(float(i) * 2.0f, 0, 0));
        l->SetStartPosition(0, 0, 0);
        l->SetEndPosition(0, 6, 2);
        l->SetLightningsNumber(10);
        l->SetSegmentLength(0.5f);
        l->SetArmTimeBetween(0.02f, 0.05f);
        l->SetTexture(String("bolt"));
        l->Create();
        lightnings.push_back(l);
    }
    for (auto _ : state)
    {
        bench.frame.NewFrame();
        // Each bolt is advanced before any is drawn, so updating and drawing stay two separate
        // passes over the same bolts. The 0.02 step equals the shortest arm interval set above.
        for (CEntityLightning* l : lightnings)
            for (uint32_t b = 0; b < l->GetBoltCount(); ++b)
                l->GetBolt(b).Update(0.02f);
        for (CEntityLightning* l : lightnings)
            for (uint32_t b = 0; b < l->GetBoltCount(); ++b)
                benchmark::DoNotOptimize(l->GetBolt(b).Render());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_Lightning100BoltsWithArms);

void BM_Flares1000WithBeams(benchmark::State& state)
{
    SBenchEffects bench;
    std::vector<CEntityFlare*> flares;
    for (int i = 0; i < 1000; ++i)
    {
        CEntityFlare* f = CEntityFlare::CreateFlare(*bench.world->world, bench.context, 0, -1.0f);
        // Places the flares on a grid 40 wide and 25 deep: number 999 lands at (39, 24, 3). Seen
        // from the camera at (0, -20, 5) the distances run from about 20 to 59, between the 1 and
        // 200 passed to both distance calls.
        f->SetLocalTransform(Vec3(float(i % 40), float(i / 40), 3.0f), Quaternion());
        // The loop below runs no world update, so the new local transform is carried into the node
        // here, once, outside the timed part.
        bench.world->world->GetTransformManager().UpdateIfDirty(f->GetTransformNode());
        f->SetTexture(String("glow"));
        f->SetDistanceParams(0.0f, 1.0f, 200.0f, 250.0f);
        f->SetVolumetricTexture(String("beam"));
        f->SetVolumetricNoiseTexture(0, String("noise"));
        f->SetVolumetricNoiseParams(0, 1.0f, 2.0f, 0.5f, 10.0f, 0.0f, false, false);
        f->SetVolumetricDistanceParams(0.0f, 1.0f, 200.0f, 250.0f);
        flares.push_back(f);
    }
    for (auto _ : state)
    {
        bench.frame.NewFrame();
        for (CEntityFlare* f : flares)
            f->SubmitRenderItem(0, 1, AABB());
        // NewFrame empties the sources at the start of each pass, so this count belongs to one
        // frame only.
        benchmark::DoNotOptimize(bench.frame.data.flareSources.Count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_Flares1000WithBeams);
} // namespace
