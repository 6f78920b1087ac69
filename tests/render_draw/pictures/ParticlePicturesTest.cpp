// Particles as the player sees them: fake emitters drawn through the real
// particle renderer on a renderer over the null GPU (sprites blended by
// alpha and added, a particle with a trail and a ribbon), their records,
// vertices and index patterns read back and played with the built cache's
// programs on OpenGL, against a reviewed golden.
#include "../effects/FakeEmitter.h"

#include "render/RendererFixture.h"

#include "render/DynamicVertexPool.h"
#include "render/draw/ParticleRenderer.h"
#include "support/GlShaderRig.h"
#include "support/GoldenImage.h"

#include <cmath>
#include "support/BuildPaths.h"

namespace
{
constexpr uint32_t kPictureWidth = 320;
constexpr uint32_t kPictureHeight = 180;

// The camera 10 units up the z axis looking down -z (its back axis +z),
// a 60 degree vertical field of view over the picture's aspect.
SDrawCamera PictureCamera()
{
    Matrix44 world = Matrix44::Identity();
    world.SetTranslation(Vec3(0.0f, 0.0f, 10.0f));
    const float nearPlane = 0.1f, farPlane = 100.0f;
    const float f = 1.0f / std::tan(0.5235988f);
    const float aspect = float(kPictureWidth) / float(kPictureHeight);
    const Matrix44 projection(f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, farPlane / (nearPlane - farPlane), -1.0f, 0, 0,
                              nearPlane * farPlane / (nearPlane - farPlane), 0);
    return SDrawCamera::Make(world, projection, farPlane);
}

// The view block of the camera: registers 0-3 the columns of the row-vector
// view-projection, the inverse gamma 1.
void ViewRegisters(const SDrawCamera& camera, float (&r)[38][4])
{
    const Matrix44 viewProjection = camera.view * camera.projection;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = viewProjection.m[j][i];
    r[37][0] = 1.0f;
}

// A soft round sprite: white, alpha falling from the middle to the rim.
std::vector<uint8_t> Disc(uint32_t size)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    const float half = float(size) / 2.0f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(255.0f * std::min(1.0f, 1.5f * a)));
        }
    return rgba;
}

// A band across v (trails and ribbons run along u): alpha falling from the
// middle to both edges.
std::vector<uint8_t> Band(uint32_t size)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const float d = std::fabs((float(y) + 0.5f) / float(size) * 2.0f - 1.0f);
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(255.0f * std::min(1.0f, 1.5f * (1.0f - d))));
        }
    return rgba;
}

// One emitter's draw as the render job would play it.
struct SPlayedDraw
{
    std::string key;
    bool band = false;   // the band texture, else the disc
    uint8_t blend = 0;
    std::vector<uint8_t> vertices;   // the record's triangles, unindexed
    uint32_t count = 0;
};
} // namespace

TEST(ParticlePictures, SpritesInTwoBlendModesATrailAndARibbon)
{
    CRendererRig renderRig;
    CRenderer& renderer = renderRig.Make();
    CParticleRenderer particles(renderer, nullptr);
    particles.Init(4096, 64, 64);
    const SDrawCamera camera = PictureCamera();
    SParticleDrawContext context;
    context.camera = &camera;
    context.offscreenEnable = false;

    // Alpha-blended warm sprites on the left, overlapping.
    CFakeEmitter alpha;
    alpha.blendMode = 0;
    alpha.blendState = 8;
    for (int i = 0; i < 4; ++i)
        alpha.Add(Vec3(-6.0f + 1.2f * float(i), 1.5f - 0.8f * float(i), 0.0f), 1.6f,
                  i % 2 == 0 ? 0xC0FF8020 : 0xC0FFD040);
    // Added blue sprites on the right, overlapping into white.
    CFakeEmitter added;
    added.blendMode = 1;
    added.blendState = 10;
    for (int i = 0; i < 4; ++i)
        added.Add(Vec3(3.0f + 0.9f * float(i % 2), 1.5f - 0.9f * float(i / 2), 0.0f), 1.8f, 0xFF3060FF);
    // A particle with a trail of three points falling away to the left.
    CFakeEmitter trail(3);
    trail.blendMode = 1;
    trail.blendState = 10;
    trail.trails = 3;
    trail.trailFadeOutDistance = 0.5f;
    // The ring holds the newest point last.
    trail.Add(Vec3(-1.0f, -2.0f, 0.0f), 0.5f, 0xFF40FF60,
              {Vec3(-4.0f, -3.2f, 0.0f), Vec3(-3.0f, -3.0f, 0.0f), Vec3(-2.0f, -2.6f, 0.0f)});
    // A ribbon through four particles, alpha-blended.
    CFakeEmitter ribbon;
    ribbon.type = 1;
    ribbon.blendMode = 0;
    ribbon.blendState = 8;
    ribbon.trailFadeOutDistance = 0.5f;
    for (int i = 0; i < 4; ++i)
        ribbon.Add(Vec3(1.0f + 1.5f * float(i), -2.5f + 0.6f * float(i % 2), 0.0f), 0.6f, 0xE0FF40C0);

    CRenderList& list = renderer.GetMainFrame().GetRenderList(0);
    const SGeometryBuffer& pool = *renderer.FindGeometry(particles.GetSpriteBuffer());
    std::vector<uint16_t> indices;
    uint32_t patternStarts[17];
    CParticleRenderer::BuildIndices(indices, patternStarts);
    std::vector<SPlayedDraw> draws;
    for (const CFakeEmitter* emitter : {&alpha, &added, &trail, &ribbon})
    {
        const uint32_t before = list.GetCount();
        const SParticleDrawResult result = particles.DrawEmitter(list, *emitter, context);
        ASSERT_TRUE(result.added);
        ASSERT_EQ(list.GetCount(), before + 1);
        ASSERT_EQ(result.constantMask, 0u) << "no per-draw constants in these keys";
        const SDrawRecord& record = list.GetRecord(before);
        SPlayedDraw draw;
        draw.key = CParticleRenderer::GetShaderKey(result.key).GetText();
        draw.blend = record.blendState;
        draw.band = emitter->type == 1 || emitter->trails != 0;
        const uint8_t* bytes = pool.writeCopy->bytes.Data();
        for (uint32_t i = record.startIndex; i < record.startIndex + record.count; ++i)
        {
            ASSERT_LT(i, indices.size());
            const size_t at = (size_t(record.baseVertex) + indices[i]) * pool.stride;
            ASSERT_LE(at + pool.stride, pool.writeCopy->bytes.Count());
            draw.vertices.insert(draw.vertices.end(), bytes + at, bytes + at + pool.stride);
        }
        draw.count = record.count;
        draws.push_back(std::move(draw));
    }

    gl_test::CShaderRig rig(kPictureWidth, kPictureHeight, build_paths::kDataRoot);
    ASSERT_TRUE(rig.ok) << rig.failure;
    rig.Clear(0.08f, 0.08f, 0.12f, 1.0f);
    float view[38][4] = {};
    ViewRegisters(camera, view);
    rig.SetViewRegisters(view);
    const gpu::ShaderResourceViewHandle disc = rig.MakeTexture(32, 32, Disc(32));
    const gpu::ShaderResourceViewHandle band = rig.MakeTexture(32, 32, Band(32));
    for (const SPlayedDraw& draw : draws)
    {
        SCOPED_TRACE(draw.key);
        ASSERT_TRUE(rig.UseShader(draw.key));
        rig.Device().SetPixelResource(0, draw.band ? band : disc);
        rig.Device().SetBlendPreset(draw.blend);
        rig.Device().SetRasterizerPreset(2);
        rig.DrawVertices(draw.vertices.data(), draw.count, pool.stride, uint8_t(pool.vertexFormat), 3);
    }
    for (const std::string& problem : rig.Problems())
        ADD_FAILURE() << problem;
    EXPECT_TRUE(golden::MatchesGolden("particle_sprites", rig.ReadTarget(), kPictureWidth, kPictureHeight, {2, 40}));
    particles.Release();
}
