// The particle lights: the buffer and its index pattern, one emitter's
// quads (reserve and give back), the count from several threads, the
// screen rectangle against a brute-force projection and the camera inside.
#include "render/RendererFixture.h"

#include "render/draw/ParticleLights.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A perspective projection for row vectors (camera looking along -z).
Matrix44 Perspective(float p00, float p11, float nearZ, float farZ)
{
    // With row vectors, clip w is -z, so the divide is by the distance in front of the camera.
    // Depth runs from 0 at z = -nearZ to 1 at z = -farZ: at z = -farZ the sum is farZ and w is
    // farZ.
    Matrix44 m;
    m.m[0][0] = p00;
    m.m[1][1] = p11;
    m.m[2][2] = farZ / (nearZ - farZ);
    m.m[2][3] = -1.0f;
    m.m[3][2] = nearZ * farZ / (nearZ - farZ);
    m.m[3][3] = 0.0f;
    return m;
}

// Records with a stride of their own (no trail points).
std::vector<uint8_t> Particles(const std::vector<SParticle>& list)
{
    // Only the first ParticleStride(0) bytes of each particle are copied, so the records sit
    // tightly packed. A reader must step by that same stride, not by sizeof(SParticle).
    std::vector<uint8_t> bytes(list.size() * ParticleStride(0));
    for (size_t i = 0; i < list.size(); ++i)
        std::memcpy(&bytes[i * ParticleStride(0)], &list[i], ParticleStride(0));
    return bytes;
}

SParticle Lit(const Vec3& position, float size, uint32_t colour = 0xFF804020)
{
    // Value initialisation clears every field not set below. The flag value 1 is what makes a
    // particle give light; the draw test sets it to 0 to take one out.
    SParticle p{};
    p.position = position;
    p.size = size;
    p.color = colour;
    p.flags = 1;
    return p;
}

class ParticleLightsTest : public RendererTest
{
protected:
    void SetUp() override
    {
        // The renderer must exist first, because the lights are built on a reference to it. Init
        // then creates the buffer that the helpers below look up.
        r = &Make();
        lights = std::make_unique<CParticleLights>(*r);
        lights->Init();
        camera = SDrawCamera::Make(Matrix44::Identity(), Perspective(1.5f, 2.0f, 0.1f, 3000.0f), 3000.0f);
    }
    // The handle is looked up afresh and the result dereferenced without a check, so this may be
    // called only between Init and Release.
    SGeometryBuffer& Buffer() { return *r->FindGeometry(lights->GetBuffer()); }
    const SParticleLightVertex* Vertices()
    {
        return reinterpret_cast<const SParticleLightVertex*>(Buffer().writeCopy->bytes.Data());
    }
    // The write copy counts bytes, so two lights of four 44-byte vertices show as 352 bytes and
    // come out here as 8.
    uint32_t PoolVertices() { return Buffer().writeCopy->count / sizeof(SParticleLightVertex); }

    CRenderer* r = nullptr;
    std::unique_ptr<CParticleLights> lights;
    SDrawCamera camera;
};
} // namespace

TEST_F(ParticleLightsTest, InitMakesTheQuadPatternAndReleaseGivesItBack)
{
    ASSERT_NE(lights->GetBuffer(), 0);
    const SGeometryBuffer& buffer = Buffer();
    EXPECT_EQ(buffer.stride, 44u);
    // 4096 vertices are 1024 quads of four, and 1024 x 6 gives the 6144 indices of two bytes each.
    EXPECT_EQ(buffer.vertexBytes, 4096u * 44u);
    ASSERT_EQ(buffer.indexData.Count(), 6144u * 2u);
    const auto* indices = reinterpret_cast<const uint16_t*>(buffer.indexData.Data());
    // The first two quads show the step between quads, and the last one shows that the pattern
    // reaches the end: quad 1023 starts at vertex 4092 and its highest index is 4095.
    for (uint32_t q : {0u, 1u, 1023u})
    {
        const uint16_t v = uint16_t(4 * q);
        const uint16_t expected[6] = {v, uint16_t(v + 2), uint16_t(v + 1), v, uint16_t(v + 3), uint16_t(v + 2)};
        EXPECT_TRUE(std::equal(expected, expected + 6, indices + 6 * q)) << q;
    }
    lights->Release();
    EXPECT_EQ(lights->GetBuffer(), 0);
    // A second release must be harmless when the handle is already zero.
    lights->Release();
}

TEST_F(ParticleLightsTest, DrawKeepsTheLitQuadsPackedAndGivesTheRestBack)
{
    const Matrix44 transform = [] {
        Matrix44 m;
        m.SetTranslation(Vec3(0, 0, -10));
        return m;
    }();
    // The transform moves everything 10 down -z, and the radius is size x 2.5. So size 2 gives
    // radius 5, 0.003 gives 0.0075, z = 30 lands at 20 behind the camera, and -4000 lands at
    // -4010, past the far distance of 3000.
    const std::vector<uint8_t> bytes = Particles({
        Lit(Vec3(0, 0, 0), 2.0f),                                  // lit, 10 in front
        [] { SParticle p = Lit(Vec3(1, 0, 0), 2.0f); p.flags = 0; return p; }(),   // no light
        Lit(Vec3(0, 0, 0), 0.003f),                                // radius under 0.01: too small
        Lit(Vec3(0, 0, 30), 2.0f),                                 // behind the camera
        Lit(Vec3(0, 0, -4000), 2.0f),                              // beyond the far distance
        Lit(Vec3(3, 0, 0), 1.0f, 0xFFFF0000),                      // lit
    });
    const uint32_t added = lights->Draw(bytes.data(), ParticleStride(0), 6, 2.5f, 2.0f, 0.5f, &transform, camera);
    EXPECT_EQ(added, 2u);
    // Six particles went in, but only 2 x 4 vertices stay in the pool; the space of the four
    // rejected ones is free again for the next draw.
    EXPECT_EQ(PoolVertices(), 8u);
    EXPECT_FALSE(Buffer().locked);
    EXPECT_EQ(r->GetMainFrame().particleLightCount, 2u);
    EXPECT_EQ(r->GetMainFrame().particleLightBuffer, lights->GetBuffer());
    const SParticleLightVertex* v = Vertices();
    // The first light: radius 5, centre 10 in front, colour 0x804020 x 2.
    EXPECT_FLOAT_EQ(v[0].light[0], 128.0f / 255.0f * 2.0f);
    EXPECT_FLOAT_EQ(v[0].light[1], 64.0f / 255.0f * 2.0f);
    EXPECT_FLOAT_EQ(v[0].light[2], 32.0f / 255.0f * 2.0f);
    EXPECT_FLOAT_EQ(v[0].light[3], 2.0f);
    EXPECT_FLOAT_EQ(v[0].position[3], -2.0f / 5.0f);
    EXPECT_FLOAT_EQ(v[3].centre[2], -10.0f);
    // The second light's four vertices follow at once.
    EXPECT_FLOAT_EQ(v[4].light[0], 2.0f);
    EXPECT_FLOAT_EQ(v[7].centre[0], 3.0f);
    // The corners lie on the plane of the sphere's nearest point (z' = -5).
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v[i].position[2], -5.0f, 1e-3f);
    // A block the pool cannot take adds nothing.
    std::vector<uint8_t> many = Particles(std::vector<SParticle>(1023, Lit(Vec3(0, 0, -10), 1.0f)));
    // With 8 of 4096 vertices taken, 4088 are left, which is 1022 quads. A request for 1023 is
    // refused whole, not cut down to what fits.
    EXPECT_EQ(lights->Draw(many.data(), ParticleStride(0), 1023, 1.0f, 1.0f, 0.2f, nullptr, camera), 0u);
    EXPECT_EQ(PoolVertices(), 8u);
    // One light fewer fills the pool to its last vertex, so the frame's count reaches 2 + 1022 =
    // 1024.
    EXPECT_EQ(lights->Draw(many.data(), ParticleStride(0), 1022, 1.0f, 1.0f, 0.2f, nullptr, camera), 1022u);
    EXPECT_EQ(r->GetMainFrame().particleLightCount, 1024u);
}

TEST_F(ParticleLightsTest, SeveralThreadsAddTheirCounts)
{
    // The total is 4 threads x 16 draws x 8 lights = 512 lights, or 2048 vertices. That is half
    // the pool, so no draw can fail for want of space and a lower count would mean a lost update.
    const std::vector<uint8_t> bytes = Particles(std::vector<SParticle>(8, Lit(Vec3(0, 0, -10), 1.0f)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 16; ++i)
                lights->Draw(bytes.data(), ParticleStride(0), 8, 1.0f, 1.0f, 0.2f, nullptr, camera);
        });
    // All threads must be joined before the counts are read, or the test would race with draws
    // still running.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(r->GetMainFrame().particleLightCount, 512u);
    EXPECT_EQ(PoolVertices(), 2048u);
}

TEST(ParticleLightRectTest, CoversTheProjectedSphereTightly)
{
    // The fixed seed gives the same spheres on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float p00 = 1.2f, p11 = 2.1f;
    for (int trial = 0; trial < 200; ++trial)
    {
        const Vec3 c(unit(random) * 20.0f, unit(random) * 20.0f, -5.0f - (unit(random) + 1.0f) * 20.0f);
        const float r = 0.2f + (unit(random) + 1.0f) * 1.5f;
        // The sampling below divides by -p.z, which makes sense only if each point of the sphere
        // has a negative z.
        if (c.Length() <= r * 1.05f || -c.z <= r)
            continue;   // the brute force needs the whole sphere in front
        float minX, maxX, minY, maxY;
        ParticleLightScreenRect(c, r, p00, p11, minX, maxX, minY, maxY);
        float bx0 = 1e9f, bx1 = -1e9f, by0 = 1e9f, by1 = -1e9f;
        // The samples lie on the sphere itself, so their box can only be as large as the true
        // projection or slightly smaller. That is why the result has to contain this box and may
        // exceed it a little.
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j <= 32; ++j)
            {
                const float phi = float(i) / 64.0f * 6.2831853f, theta = float(j) / 32.0f * 3.1415927f;
                const Vec3 p = c + Vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                        std::cos(theta)) * r;
                bx0 = std::min(bx0, p00 * p.x / -p.z);
                bx1 = std::max(bx1, p00 * p.x / -p.z);
                by0 = std::min(by0, p11 * p.y / -p.z);
                by1 = std::max(by1, p11 * p.y / -p.z);
            }
        // Each end is clamped on its own side only: a sphere wholly off one
        // edge keeps a rectangle beyond it.
        bx0 = std::max(bx0, -1.0f);
        by0 = std::max(by0, -1.0f);
        bx1 = std::min(bx1, 1.0f);
        by1 = std::min(by1, 1.0f);
        // The allowance is 2 percent of width plus height, but at least 0.02: a 2 x 2 box allows
        // 0.08. The absolute values matter because one-sided clamping can leave an end past its
        // opposite.
        const float slack = 0.02f * std::max(1.0f, std::fabs(bx1 - bx0) + std::fabs(by1 - by0));
        // These four checks demand cover, with 1e-4 for rounding; the four after them refuse a
        // rectangle that is needlessly large.
        EXPECT_LE(minX, bx0 + 1e-4f);
        EXPECT_GE(maxX, bx1 - 1e-4f);
        EXPECT_LE(minY, by0 + 1e-4f);
        EXPECT_GE(maxY, by1 - 1e-4f);
        EXPECT_GE(minX, bx0 - slack);
        EXPECT_LE(maxX, bx1 + slack);
        EXPECT_GE(minY, by0 - slack);
        EXPECT_LE(maxY, by1 + slack);
    }
}

TEST(ParticleLightRectTest, ACameraInsideTheSphereCoversTheScreen)
{
    float minX, maxX, minY, maxY;
    // The centre is about 1.14 from the camera and the radius is 3, so the sphere surrounds the
    // camera and has no outline to project. The full range of -1 to 1 is expected on both axes.
    ParticleLightScreenRect(Vec3(0.5f, 0.2f, -1.0f), 3.0f, 1.0f, 1.0f, minX, maxX, minY, maxY);
    EXPECT_EQ(minX, -1.0f);
    EXPECT_EQ(maxX, 1.0f);
    EXPECT_EQ(minY, -1.0f);
    EXPECT_EQ(maxY, 1.0f);
}
