// The particle renderer: its index patterns and keys, its life, the draw
// decision over a fake emitter, and the sprite, trail and ribbon builders.
#include "FakeEmitter.h"

#include "render/RendererFixture.h"

#include "render/DynamicVertexPool.h"
#include "render/draw/ParticleRenderer.h"
#include "resources/ResourceSystem.h"

#include <cmath>
#include <memory>
#include <set>
#include "support/BuildPaths.h"

using namespace particle_renderer;

namespace
{
Matrix44 At(const Vec3& position)
{
    Matrix44 m;
    m.SetTranslation(position);
    return m;
}

// The camera 10 units up the z axis, looking down -z.
SDrawCamera TestCamera(const Vec3& position = Vec3(0, 0, 10))
{
    // Clip w becomes -z in view space, so the world origin seen from 10 units up has w = 10.
    Matrix44 projection;
    projection.m[2][3] = -1.0f;
    projection.m[3][3] = 0.0f;
    return SDrawCamera::Make(At(position), projection, 3000.0f);
}

bool NearVec(const Vec3& a, const Vec3& b, float tolerance = 1e-4f)
{
    // The tolerance bounds the length of the difference, not each component on its own, and a
    // length equal to it still passes.
    return (a - b).Length() <= tolerance;
}

struct CFogHooks : IDrawEntityHooks
{
    bool volumes = false;
    Vec4 colour{0.2f, 0.3f, 0.4f, 0.5f};
    bool GetFogTowardPoint(const Vec3&, Vec4& fog) override
    {
        // The output is written only when there are volumes; otherwise the caller's fog value
        // stays as it was and the false result tells it so.
        if (volumes)
            fog = colour;
        return volumes;
    }
    void GetParticleLighting(uint32_t, const AABB&, uint32_t, Vec4& add, Vec4& mult) override
    {
        // Only the first factor differs from 1, so a result that mixes up the channels shows at
        // once.
        add = Vec4(0.5f, 0.5f, 0.5f, 0.5f);
        mult = Vec4(2.0f, 1.0f, 1.0f, 1.0f);
    }
};

class ParticleRendererTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        // The null shader system lets these tests run without loading resources; the release test
        // builds its own renderer with one.
        renderer = std::make_unique<CParticleRenderer>(*r, nullptr);
        renderer->Init(kSpriteVertexCapacity, kMeshInstanceCapacity, kChainsPerPattern);
        // The context keeps pointers to the fixture's own members, so a changed camera or hook
        // setting is seen by the next draw without setting it again.
        context.camera = &camera;
        context.hooks = &hooks;
    }
    CRenderList& List() { return r->GetMainFrame().GetRenderList(0); }
    const SParticleVertex* Vertices(uint32_t first = 0)
    {
        SGeometryBuffer& pool = *r->FindGeometry(renderer->GetSpriteBuffer());
        return reinterpret_cast<const SParticleVertex*>(pool.writeCopy->bytes.Data()) + first;
    }

    CRenderer* r = nullptr;
    std::unique_ptr<CParticleRenderer> renderer;
    SDrawCamera camera = TestCamera();
    CFogHooks hooks;
    SParticleDrawContext context;
};
} // namespace

TEST(ParticleRendererStaticTest, IndexPatternsMatchAnIndependentBuild)
{
    std::vector<uint16_t> indices;
    // There are sixteen chain patterns, for one to sixteen quads in a chain, and a seventeenth for
    // ribbons.
    uint32_t starts[17];
    CParticleRenderer::BuildIndices(indices, starts);
    ASSERT_EQ(indices.size(), size_t(kIndexCount));
    // Pattern j starts after 1024 x 6 x (1 + ... + (j - 1)) indices.
    for (uint32_t j = 1; j <= 16; ++j)
        EXPECT_EQ(starts[j - 1], 1024u * 6u * (j - 1) * j / 2u) << j;
    // The chain patterns hold 1 + 2 + ... + 16 = 136 quads for each of 1024 chains, and 6144 x 136
    // = 835584, which is where the ribbon pattern begins.
    EXPECT_EQ(starts[16], 835584u);
    // Every quad: two triangles over the four vertices 2 apart in a chain.
    for (uint32_t j : {1u, 2u, 7u, 16u})
    {
        for (uint32_t chain : {0u, 1u, 1023u})
        {
            for (uint32_t q = 0; q < j; ++q)
            {
                // A chain of j quads has 2j + 2 vertices, as neighbouring quads share a pair. For
                // j = 2, chain 1, quad 1 the indices start at 6144 + 3 x 6 = 6162 and the first
                // vertex is 6 + 2 = 8, giving 8, 9, 11, 8, 11, 10.
                const uint32_t at = starts[j - 1] + (chain * j + q) * 6;
                // The largest index is 1023 x 34 + 30 + 3 = 34815 for the longest chain, so the
                // casts to 16 bits lose nothing.
                const uint32_t c = chain * (2 * j + 2) + 2 * q;
                const uint16_t expected[6] = {uint16_t(c), uint16_t(c + 1), uint16_t(c + 3),
                                              uint16_t(c), uint16_t(c + 3), uint16_t(c + 2)};
                ASSERT_TRUE(std::equal(expected, expected + 6, &indices[at])) << j << " " << chain << " " << q;
            }
        }
    }
    // A ribbon is one long chain: quad k starts at vertex 2k and shares its last pair with quad k
    // + 1. Quad 1023 therefore ends at vertex 2049.
    for (uint32_t k : {0u, 500u, 1023u})
    {
        const uint16_t expected[6] = {uint16_t(2 * k), uint16_t(2 * k + 1), uint16_t(2 * k + 3),
                                      uint16_t(2 * k), uint16_t(2 * k + 3), uint16_t(2 * k + 2)};
        EXPECT_TRUE(std::equal(expected, expected + 6, &indices[starts[16] + 6 * k])) << k;
    }
}

TEST(ParticleRendererStaticTest, KeysFollowTheKeywordRule)
{
    struct Case
    {
        uint32_t key;
        const char* path;
    };
    // Bits 2 and 4 are read together as one choice: 2 is lighting, 4 refraction, 6 refraction
    // without diffuse. Bit 256 counts only when that choice is lighting. The keywords have a fixed
    // order of their own, which is not the order of the bits: 16 is named before 1.
    const Case cases[] = {
        {0, "particle_sprites"},
        {1 | 16, "particle_sprites//BLEND_MODE_ADD//SOFT"},
        {8 | 32 | 64 | 128, "particle_sprites//PARTICLE_SPECULAR//OFFSCREEN//FOG//FOGVOLUME"},
        {2, "particle_sprites//PARTICLE_LIGHTING"},
        {2 | 256, "particle_sprites//PARTICLE_LIGHTING//PARTICLE_DIFFUSE"},
        {256, "particle_sprites"},   // diffuse without lighting
        {4, "particle_sprites//REFRACTION"},
        {4 | 256, "particle_sprites//REFRACTION"},
        {6, "particle_sprites//REFRACTION_NO_DIFFUSE"},
        {6 | 256 | 1, "particle_sprites//SOFT//REFRACTION_NO_DIFFUSE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CParticleRenderer::GetShaderKey(c.key), String(c.path)) << c.key;
    TDynArray<String> names;
    CParticleRenderer::ListShaderNames(names);
    // 64 combinations of the plain keywords x {none, refraction, refraction
    // without diffuse, lighting, lighting and diffuse}.
    EXPECT_EQ(names.Count(), 320u);
    // The count alone would also pass if one name were listed twice and another left out, so the
    // names are compared as a set too.
    std::set<std::string> unique;
    for (const String& name : names)
        unique.insert(name.GetText());
    EXPECT_EQ(unique.size(), 320u);
}

TEST_F(ParticleRendererTest, ReleaseDropsEveryReference)
{
    CFileSystem programFiles{String(build_paths::kDataRoot)};
    // The resource system is declared before the renderer that uses its shaders, so it is
    // destroyed after it.
    CResourceSystem resources(programFiles, *r);
    CParticleRenderer withShaders(*r, &resources.shaders);
    withShaders.Init(kSpriteVertexCapacity, kMeshInstanceCapacity, kChainsPerPattern);
    // The number equals that of all nine-bit keys, not the 320 distinct names. Keys that share a
    // name, such as 0 and 256, count separately, and Release must give back each one.
    EXPECT_EQ(withShaders.GetShaderReferences(), 512u);
    EXPECT_NE(withShaders.GetSpriteBuffer(), 0);
    EXPECT_NE(withShaders.GetMeshInstanceBuffer(), 0);
    const SGeometryBuffer& sprites = *r->FindGeometry(withShaders.GetSpriteBuffer());
    // A sprite vertex takes 32 bytes, an index 2 and, further down, a mesh instance 64. A change
    // to one of those layouts has to be matched here.
    EXPECT_EQ(sprites.vertexBytes, kSpriteVertexCapacity * 32u);
    EXPECT_EQ(sprites.indexBytes, kIndexCount * 2u);
    EXPECT_EQ(r->FindGeometry(withShaders.GetMeshInstanceBuffer())->vertexBytes, 4096u * 64u);
    withShaders.Release();
    EXPECT_EQ(withShaders.GetShaderReferences(), 0u);
    EXPECT_EQ(withShaders.GetSpriteBuffer(), 0);
    EXPECT_EQ(withShaders.GetMeshInstanceBuffer(), 0);
    // Releasing twice must do no harm, since the counts and handles are already zero.
    withShaders.Release();
}

TEST_F(ParticleRendererTest, DrawEmitterDecisionTable)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; all
        // they change is passed in.
        void (*setUp)(CFakeEmitter&, SParticleDrawContext&, CFogHooks&);
        bool added;
        uint32_t key;
        // Bit i of the mask stands for entry i of the result's constants, so 1u << 5 means that
        // constants[5] was filled.
        uint32_t constants;   // bit id - 77
        uint32_t list, flags, blend, depthStencil, passMask;
        uint32_t indexCount;
    };
    auto none = [](CFakeEmitter&, SParticleDrawContext&, CFogHooks&) {};
    const Case cases[] = {
        {"plain sprite", none, true, 0, 0, 29, 1, 8, 31, 1, 6},
        {"type 2 is never drawn", [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) { e.type = 2; }, false, 0, 0,
         0, 0, 0, 0, 0, 0},
        {"beyond the fade band",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) {
             // The inverse 0.5 means a band 2 wide, and the camera is 10 from the particle. That
             // is well past a limit of 5, so nothing is left to draw.
             e.maxDistance = 5.0f;
             e.maxDistanceFadeInverse = 0.5f;
         },
         false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"no fade band: never faded",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) { e.maxDistance = 5.0f; }, true, 0, 0, 29, 1, 8, 31,
         1, 6},
        {"refraction is never off-screen and drops lighting",
         [](CFakeEmitter& e, SParticleDrawContext& c, CFogHooks&) {
             // Lighting, diffuse and forced off-screen drawing are all asked for, yet the key is 4
             // alone. The constants are a separate matter: entries 0, 3 and 4 are still filled
             // although the lighting keyword is gone.
             e.refraction = 0.5f;
             e.lighting[0] = 1.0f;
             e.lightingParams[2] = true;
             c.offscreenForceOn = true;
         },
         true, 4, (1u << 0) | (1u << 1) | (1u << 3) | (1u << 4), 29, 3, 2, 31, 1, 6},
        {"refraction without diffuse",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) {
             // Here entry 1 is the only constant left, unlike the case above, where diffuse was
             // on.
             e.refraction = 0.5f;
             e.refractionNoDiffuse = true;
         },
         true, 6, 1u << 1, 29, 3, 2, 31, 1, 6},
        {"lit, diffuse and specular",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) {
             // All three keywords add up, and entry 2 is filled as well, which does not happen in
             // the refraction cases.
             e.lighting[0] = 0.5f;
             e.lightingParams[2] = true;
             e.specular = 1.0f;
         },
         true, 2 | 8 | 256, (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4), 29, 1, 8, 31, 1, 6},
        {"trails drop lighting and specular",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) {
             // Three trail segments of six indices each make 18. Neither the key nor the constant
             // mask keeps a trace of the lighting or the specular value.
             e.trails = 3;
             e.lighting[0] = 0.5f;
             e.specular = 1.0f;
         },
         true, 0, 0, 29, 1, 8, 31, 1, 6 * 3},
        {"soft",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) { e.softness = 2.0f; }, true, 1, 1u << 1, 29, 1, 8,
         31, 1, 6},
        {"blend modes share one keyword",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) {
             // The key records only that the blend mode is not the default one, while the
             // emitter's blend state goes into the record unchanged.
             e.blendMode = 3;
             e.blendState = 17;
         },
         true, 16, 0, 29, 1, 17, 31, 1, 6},
        {"off-screen near the camera",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) { e.offscreenEnable = true; }, true, 32, 0, 29, 5,
         21, 5, 1, 6},
        {"off-screen too far",
         [](CFakeEmitter& e, SParticleDrawContext& c, CFogHooks&) {
             // The camera is 10 away and the limit is 5, so the particle takes the ordinary path:
             // no bit 32, and the same flags and states as the plain sprite.
             e.offscreenEnable = true;
             c.offscreenMinDistance = 5.0f;
         },
         true, 0, 0, 29, 1, 8, 31, 1, 6},
        {"on the weapon, the player's view",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks&) {
             // The bucket, the depth state and the pass mask change together here, while the key
             // stays 0.
             e.onWeapon[1] = true;
             e.groupPlayer = true;
         },
         true, 0, 0, 31, 1, 8, 5, 2, 6},
        {"r_show_particles 3 adds nothing",
         [](CFakeEmitter& e, SParticleDrawContext& c, CFogHooks&) {
             // The key is already worked out when the draw is given up, so the result reports 1
             // for soft although nothing is added and no constant is set.
             c.showParticles = 3;
             e.softness = 1.0f;
         },
         false, 1, 0, 0, 0, 0, 0, 0, 0},
        {"fog volumes drawn",
         [](CFakeEmitter& e, SParticleDrawContext& c, CFogHooks& h) {
             // The volume keyword 128 and constant 5 come together. They need both the hook's
             // answer and the context's switch, while useFog brings the plain fog bit 64.
             h.volumes = true;
             c.drawFogVolumes = true;
             e.useFog = true;
         },
         true, 64 | 128, 1u << 5, 29, 1, 8, 31, 1, 6},
        {"fog volumes off: neither keyword nor constant",
         [](CFakeEmitter& e, SParticleDrawContext&, CFogHooks& h) {
             h.volumes = true;
             e.useFog = true;
         },
         true, 64, 0, 29, 1, 8, 31, 1, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Three trail points are stored even for plain sprites, so that the trail case finds its
        // history without a setup of its own.
        CFakeEmitter emitter(3);
        emitter.Add(Vec3(0, 0, 0), 1.0f, 0xFF808080, {Vec3(0, 0, -1), Vec3(0, 0, -2), Vec3(0, 0, -3)});
        // The context is copied and the hooks are new for each case, so one case's settings cannot
        // reach the next.
        SParticleDrawContext ctx = context;
        CFogHooks fog;
        ctx.hooks = &fog;
        c.setUp(emitter, ctx, fog);
        // The list is shared by all cases and keeps growing, so each case looks at the difference
        // and at the record in its own place.
        const uint32_t before = List().GetCount();
        const SParticleDrawResult result = renderer->DrawEmitter(List(), emitter, ctx);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(List().GetCount() - before, c.added ? 1u : 0u);
        // The key and the mask are checked for refused draws too, before the loop moves on.
        EXPECT_EQ(result.key, c.key);
        EXPECT_EQ(result.constantMask, c.constants);
        if (!c.added)
            continue;
        const SDrawRecord& record = List().GetRecord(before);
        EXPECT_EQ(record.bucket, c.list);
        EXPECT_EQ(record.flags, c.flags);
        EXPECT_EQ(record.blendState, c.blend);
        EXPECT_EQ(record.depthStencilState, c.depthStencil);
        EXPECT_EQ(record.passMask, c.passMask);
        EXPECT_EQ(record.count, c.indexCount);
        EXPECT_EQ(record.rasterizerState, 2);
        EXPECT_EQ(record.geometry, renderer->GetSpriteBuffer());
        // Pattern j - 1 serves j segments, so three trails use pattern 2. An emitter with fewer
        // than two trails uses pattern 0, the single quads.
        EXPECT_EQ(record.startIndex, renderer->GetPatternStart(emitter.trails >= 2 ? emitter.trails - 1 : 0));
        if ((c.constants & (1u << 5)) != 0)
        {
            // The second component of the hook's fog colour must arrive unchanged.
            EXPECT_EQ(result.constants[5][1], 0.3f);
        }
    }
}

TEST_F(ParticleRendererTest, ConstantsCarryTheGatheredLight)
{
    CFakeEmitter emitter;
    emitter.Add(Vec3(0, 0, 0));
    // This is the L of the sums below: the share of lighting in the result, with 1 - L left as
    // unlit.
    emitter.lighting[0] = 0.5f;
    emitter.lighting[1] = 1.0f;
    emitter.lightingParams[0] = true;
    emitter.lightingParams[1] = true;
    emitter.lightingParams[2] = true;
    emitter.light[0] = Vec4(1, 2, 3, 4);
    emitter.softness = 3.0f;
    emitter.refraction = 0.0f;
    context.particleAmbient = Vec3(0.1f, 0.2f, 0.3f);
    context.backBufferWidth = 1600;
    context.backBufferHeight = 900;
    const SParticleDrawResult result = renderer->DrawEmitter(List(), emitter, context);
    ASSERT_TRUE(result.added);
    // add = (0.5 + 0.1, 0.5 + 0.2, 0.5 + 0.3, 0.5), mult = (2, 1, 1, 1), L = 0.5.
    EXPECT_FLOAT_EQ(result.constants[3][0], 2.0f * 0.6f * 0.5f + 0.5f);
    // Each channel is mult x (add + ambient) x L + (1 - L), here 0.7 x 0.5 + 0.5 = 0.85. The
    // ambient has no fourth component, so alpha uses the bare 0.5 and gives 0.75.
    EXPECT_FLOAT_EQ(result.constants[3][1], 0.7f * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(result.constants[3][3], 0.5f * 0.5f + 0.5f);
    // The gathered light is scaled by L and by the hook's factor, so the first channel is 1 x 0.5
    // x 2 = 1 and the fourth is 4 x 0.5 = 2.
    EXPECT_FLOAT_EQ(result.constants[4][0], 1.0f * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(result.constants[4][3], 4.0f * 0.5f);
    // Entry 1 carries softness first and refraction last; it is filled here because the emitter is
    // soft.
    EXPECT_FLOAT_EQ(result.constants[1][0], 3.0f);
    EXPECT_FLOAT_EQ(result.constants[1][3], 0.0f);
    // The camera's back axis is the sprites' normal.
    EXPECT_EQ(Vec3(result.constants[0][0], result.constants[0][1], result.constants[0][2]), Vec3(0, 0, 1));
}

TEST_F(ParticleRendererTest, CountsAreLimitedToThePatternsAndAFullPoolDrawsNothing)
{
    // 1500 particles are more than the index pattern's 1024 quads, so the draw is cut to 1024 x 2
    // = 2048 triangles rather than refused.
    CFakeEmitter sprites;
    for (int i = 0; i < 1500; ++i)
        sprites.Add(Vec3(0, 0, 0));
    SParticleDrawResult result = renderer->DrawEmitter(List(), sprites, context);
    EXPECT_EQ(result.triangles, 2048u);
    CFakeEmitter trails(40);
    trails.trails = 40;
    trails.Add(Vec3(0, 0, 0));
    result = renderer->DrawEmitter(List(), trails, context);
    EXPECT_EQ(result.triangles, 32u);   // 16 segments drawn
    // The start must follow the limited number of segments, not the 40 asked for, or the offset
    // would lie past the patterns.
    EXPECT_EQ(List().GetRecord(List().GetCount() - 1).startIndex, renderer->GetPatternStart(15));
    CFakeEmitter ribbon;
    ribbon.type = 1;
    // 1100 points make 1099 segments, again cut to 1024, or 2048 triangles.
    for (int i = 0; i < 1100; ++i)
        ribbon.Add(Vec3(float(i), 0, 0));
    result = renderer->DrawEmitter(List(), ribbon, context);
    EXPECT_EQ(result.triangles, 2048u);

    SGeometryBuffer& pool = *r->FindGeometry(renderer->GetSpriteBuffer());
    uint32_t first = 0;
    const uint32_t used = pool.writeCopy->count / 32;
    // This takes all the free space but three vertices, and Unlock(0) hands none of it back. A
    // sprite needs four, so not even one would fit.
    CDynamicVertexPool(pool).Lock(kSpriteVertexCapacity - used - 3, first);
    CDynamicVertexPool(pool).Unlock(0);
    const uint32_t before = List().GetCount();
    result = renderer->DrawEmitter(List(), sprites, context);
    // A draw without room must leave no record behind, as it would point at vertices that were
    // never written.
    EXPECT_FALSE(result.added);
    EXPECT_EQ(List().GetCount(), before);
}

TEST(ParticleFrameGridTest, FramesMapToTheirCells)
{
    struct Case
    {
        uint32_t sets, frames, frame;
        float fu, fv, du, dv;
    };
    const Case cases[] = {
        {1, 9, 5, 5.0f / 16.0f, 0.0f, 1.0f / 16.0f, 1.0f},   // one row of 16
        {2, 2, 5, 0.75f, 0.0f, 0.25f, 0.25f},                 // set 1, frame 1
        {2, 2, 9, 0.25f, 0.5f, 0.25f, 0.25f},                 // set 2 (second row), frame 1
        {0, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f},                    // zeros count as 1
        {1, 4, 6, 0.5f, 0.25f, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        const SParticleFrameGrid grid(c.sets, c.frames);
        float fu, fv;
        // A frame number runs through all the cells of one set before it enters the next. With 2 x
        // 2 sets of 2 x 2 cells, frame 9 is 2 x 4 + 1: set 2 starts at (0, 0.5), and cell 1 adds
        // 0.25 to u.
        grid.Origin(c.frame, fu, fv);
        EXPECT_FLOAT_EQ(fu, c.fu) << c.sets << " " << c.frames << " " << c.frame;
        EXPECT_FLOAT_EQ(fv, c.fv);
        EXPECT_FLOAT_EQ(grid.du, c.du);
        EXPECT_FLOAT_EQ(grid.dv, c.dv);
    }
}

TEST_F(ParticleRendererTest, PlaneBasisPerAlignMode)
{
    // The emitter turned a quarter about z: its rows (0,1,0), (-1,0,0), (0,0,1).
    const Matrix44 e(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    // The position 5, 6, 7 in the emitter's last row must not show up in a basis; only its
    // rotation may.
    const float wind = 0.0f;   // W0 = x, W1 = y
    struct Case
    {
        uint32_t mode;
        Vec3 b0, b1, b2;
    };
    // In each row the third vector is the cross product of the first two, so the bases are
    // right-handed. Keep that when adding a mode, as a flipped sign would otherwise pass
    // unnoticed.
    const Case cases[] = {
        {0, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {12, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},   // no basis of its own: mode 0
        {3, Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, -1, 0)},
        {4, Vec3(0, 1, 0), Vec3(0, 0, -1), Vec3(-1, 0, 0)},
        {5, Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1)},
        {7, Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(-1, 0, 0)},
        {8, Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)},
        {9, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        Vec3 basis[3];
        renderer->PlaneBasis(c.mode, e, camera, wind, basis);
        EXPECT_TRUE(NearVec(basis[0], c.b0)) << c.mode;
        EXPECT_TRUE(NearVec(basis[1], c.b1)) << c.mode;
        EXPECT_TRUE(NearVec(basis[2], c.b2)) << c.mode;
    }
    // The planes of the emitter-fixed modes are P x E for the stored P.
    const Matrix44 p0e = MatrixMultiply(renderer->GetPlane(0), e);
    Vec3 basis[3];
    // Plane 0 belongs to mode 3. Comparing with the stored matrix ties the table above to the
    // renderer's own planes, so the two cannot drift apart.
    renderer->PlaneBasis(3, e, camera, wind, basis);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(NearVec(basis[i], p0e.GetRow(i))) << i;
}

TEST_F(ParticleRendererTest, SpritesCornersUvsOrderFadeAndBinormals)
{
    CFakeEmitter emitter;
    SParticle& a = emitter.Add(Vec3(1, 2, 0), 2.0f, 0x80FF0000);
    // The turn maps (x, y) to (-y, x), which sends corner (-2, 2) to (-2, -2) and corner (2, -2)
    // to (2, 2). Added to (1, 2), these give the two positions checked below.
    a.rotation.x = 1.5707964f;   // a quarter turn
    a.flip = 1;
    emitter.Add(Vec3(-1, 0, 0), 1.0f, 0x00112233);
    std::vector<SParticleVertex> out(8);
    Vec4 normal;
    // The return value is the number of particles dropped, not the number written; 0 means that
    // all eight vertices were filled.
    EXPECT_EQ(renderer->FillSprites(emitter, 2, out.data(), camera, 0.0f, 0.0f, true, 1.0f, normal), 0u);
    // Corner 0 at (-hu, +hv) turned a quarter: (-hv, -hu) = (-2, -2) from p.
    EXPECT_TRUE(NearVec(Vec3(out[0].x, out[0].y, out[0].z), Vec3(-1, 0, 0)));
    EXPECT_TRUE(NearVec(Vec3(out[3].x, out[3].y, out[3].z), Vec3(3, 4, 0)));
    // u mirrored.
    EXPECT_EQ(out[0].u, 1.0f);
    // Without the flip, corner 0 would have u = 0 and corner 1 u = 1. The v values are not
    // affected by it.
    EXPECT_EQ(out[1].u, 0.0f);
    EXPECT_EQ(out[0].v, 0.0f);
    EXPECT_EQ(out[2].v, 1.0f);
    // Alpha 0 is still written when nothing fades.
    EXPECT_EQ(out[4].colour, 0x00112233u);
    // Binormal: corner 3 - corner 2 along +y after the turn.
    EXPECT_EQ(out[0].binormal[0], 127);
    // A component c is stored as 127 + 127c, so 0 becomes 127 and 1 becomes 254.
    EXPECT_EQ(out[0].binormal[1], 254);
    EXPECT_EQ(out[0].binormal[2], 127);

    // Sorted: last particle first.
    emitter.sorted = true;
    // The same two particles are filled again, and the first quad now holds the colour of the
    // second one added.
    renderer->FillSprites(emitter, 2, out.data(), camera, 0.0f, 0.0f, false, 1.0f, normal);
    EXPECT_EQ(out[0].colour, 0x00112233u);

    // The drop threshold: faded alpha 6 is dropped, 7 is written.
    CFakeEmitter faded;
    faded.Add(Vec3(0, 0, 0), 1.0f, 0xFF000000);
    // 255 x 6.4 / 255 = 6.4 rounds to 6 and the particle is dropped, so the comparison is made on
    // the rounded byte.
    EXPECT_EQ(renderer->FillSprites(faded, 1, out.data(), camera, 0.0f, 0.0f, false, 6.4f / 255.0f, normal), 1u);
    EXPECT_EQ(renderer->FillSprites(faded, 1, out.data(), camera, 0.0f, 0.0f, false, 7.0f / 255.0f, normal), 0u);
    EXPECT_EQ(out[0].colour >> 24, 7u);
    // The near fade: half way through the range halves alpha.
    faded.fadeOutStart = 5.0f;
    // The camera is 10 away and the range runs from 5 to 15, so the factor is (10 - 5) / 10 = 0.5.
    faded.fadeOutEnd = 15.0f;
    EXPECT_EQ(renderer->FillSprites(faded, 1, out.data(), camera, 0.0f, 0.0f, false, 1.0f, normal), 0u);
    EXPECT_EQ(out[0].colour >> 24, 128u);   // 255 x 0.5 = 127.5, ties to even
}

TEST(ParticleBinormalTest, PacksEachComponent)
{
    uint8_t out[4];
    // The ends of the range map to 254 and 0 and the middle to 127. The fourth byte is padding and
    // is written as zero.
    PackParticleBinormal(Vec3(1, -1, 0), out);
    EXPECT_EQ(out[0], 254);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 127);
    EXPECT_EQ(out[3], 0);
    // The value 2 gives 127 + 254 = 381 and is held at 255. Limiting the input to 1 first would
    // have given 254, so the limit applies to the stored byte.
    PackParticleBinormal(Vec3(0.5f, 2.0f, -0.5f), out);
    EXPECT_EQ(out[0], 190);   // 190.5 to even
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 64);    // 63.5 to even
}

TEST_F(ParticleRendererTest, TrailsWalkTheRingNewestFirst)
{
    CFakeEmitter emitter(3);
    emitter.trails = 3;
    // Ring slots 0, 1, 2 with the next write at slot 1: newest slot 0,
    // then 2, then 1.
    SParticle& p = emitter.Add(Vec3(0, 0, 0), 0.5f, 0xFF00FF00, {Vec3(0, -1, 0), Vec3(0, -3, 0), Vec3(0, -2, 0)});
    // The head is the slot written next, so the newest point is the one before it. Going backwards
    // with a wrap from 0 to 2 visits y = -1, -2, -3.
    p.trailHead = 1;
    std::vector<SParticleVertex> out(8);
    // Three segments need four pairs of vertices: the particle's own position first, then the
    // three ring points.
    renderer->FillTrails(emitter, 1, 3, out.data(), camera);
    const float ys[4] = {0, -1, -2, -3};
    for (int k = 0; k < 4; ++k)
    {
        // Side = (camera - X) x (X - X') along -x or +x; the pair straddles x = 0.
        EXPECT_NEAR(out[2 * k].y, ys[k], 1e-5f) << k;
        // The size is half the width: each vertex lies 0.5 from the centre line, and the pair is 1
        // apart.
        EXPECT_NEAR(std::fabs(out[2 * k].x), 0.5f, 1e-5f) << k;
        EXPECT_NEAR(out[2 * k].x, -out[2 * k + 1].x, 1e-5f) << k;
        EXPECT_EQ(out[2 * k].u, 0.0f);
        EXPECT_EQ(out[2 * k + 1].u, 1.0f);
        // v runs from 0 at the particle to 1 at the oldest point in equal steps, whatever the real
        // distance between the points.
        EXPECT_FLOAT_EQ(out[2 * k].v, k < 3 ? float(k) / 3.0f : 1.0f);
        EXPECT_EQ(out[2 * k].colour, 0xFF00FF00u);
    }
}

TEST_F(ParticleRendererTest, RibbonEndsFadeAndUFollowsSegments)
{
    CFakeEmitter emitter;
    emitter.type = 1;
    emitter.world = Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    emitter.trailFadeOutDistance = 1000.0f;
    for (int i = 0; i < 3; ++i)
        emitter.Add(Vec3(float(i), 0, 0), 1.0f, 0xFF808080);
    // A ribbon writes one pair per particle, so three particles fill six vertices, and out[2 * i]
    // is the first vertex of particle i.
    std::vector<SParticleVertex> out(6);
    renderer->FillRibbon(emitter, 3, out.data(), camera);
    // Alpha blending: ends (1, 1, 1, 0), the middle (1, 1, 1, g).
    EXPECT_EQ(out[0].colour, 0x00808080u);
    // The fade is 10 / 1000, and 255 x 0.01 = 2.55 is rounded to the nearest byte, 3, not cut to
    // 2.
    EXPECT_EQ(out[2].colour >> 24, uint32_t(std::nearbyint(255.0f * (10.0f / 1000.0f))));
    EXPECT_EQ(out[4].colour >> 24, out[2].colour >> 24);   // the last one fades only when asked
    EXPECT_EQ(out[0].u, 0.0f);   // the age
    EXPECT_EQ(out[0].v, 0.0f);
    EXPECT_EQ(out[1].v, 1.0f);
    // These settings change only the last pair's fade and the source of u, so the earlier
    // particles can be used again.
    emitter.trailSegmentFadeOut = true;
    emitter.trailSegmentPerTexture = 2;
    emitter.blendMode = 1;   // additive: ends black
    renderer->FillRibbon(emitter, 3, out.data(), camera);
    // With additive blending an end must be black in all channels, as alpha alone would not hide
    // it. The last pair fades now too, because it was asked for above.
    EXPECT_EQ(out[4].colour, 0u);
    EXPECT_EQ(out[0].colour, 0u);
    EXPECT_FLOAT_EQ(out[2].u, 1.0f);
    // With two segments per texture, u is (i + 1) / 2 for particle i, so it no longer depends on
    // the age and goes past 1 to repeat the texture.
    EXPECT_FLOAT_EQ(out[4].u, 1.5f);
    // The camera on the emitter's row-1 axis sees nothing.
    const SDrawCamera onAxis = TestCamera(Vec3(0, 10, 0));
    // The camera is still about 10 from the ribbon, so it is not the plain distance that brings
    // the middle pair to zero here but the direction of view.
    renderer->FillRibbon(emitter, 3, out.data(), onAxis);
    EXPECT_EQ(out[2].colour, 0u);
}
