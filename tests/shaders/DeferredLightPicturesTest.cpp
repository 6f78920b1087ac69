// The deferred lights drawn over G-buffers of known surfaces: how light
// falls off, where cones, clip boxes and shadows cut it, and what the
// multiplicative and ambient forms give.
#include "DeferredScene.h"

#include <cmath>
#include <iterator>

namespace shader_pictures
{
namespace
{
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr int32_t kTriangleList = 3;
constexpr uint32_t kAdditive = 9;

// The full-screen triangle for the local lights' vertex stage: w = 0, so
// the shape values scale only y (the point light's (1, 0) leaves it).
std::vector<float> VolumeTriangle()
{
    return {-3, -1, 0, 0, 1, -1, 0, 0, 1, 3, 0, 0};
}

class DeferredLightTest : public ShaderPictureTest
{
protected:
    gl_test::CShaderRig& Scene(const SGBuffer& gbuffer)
    {
        gl_test::CShaderRig& rig = Rig(camera.width, camera.height);
        if (!rig.ok)
            return rig;
        rig.Clear(0, 0, 0, 0);
        rig.SetViewRegisters(camera.ViewBlock().r);
        gbuffer.Bind(rig, camera);
        rig.Device().SetBlendPreset(kAdditive);
        return rig;
    }
    // A white point light's block: colour (1, 1, 1), luminance term 0 (no
    // specular), its view position, range and attenuation start.
    static std::vector<float> PointBlock(SVec3 p, float range, float start, float colour = 1.0f)
    {
        std::vector<float> block;
        AppendIdentity(block);
        Append(block, {colour, colour, colour, 0, 0, 0, 0, 0, p.x, p.y, p.z, 0});
        Append(block, {-1.0f / (range - start), range / (range - start), 0, 0});
        return block;
    }
    std::vector<uint8_t> DrawLight(gl_test::CShaderRig& rig, const char* key, const std::vector<float>& block,
                                   const std::vector<float>& vertices)
    {
        EXPECT_TRUE(rig.UseShader(key));
        rig.SetRegisters(1, block);
        rig.DrawSimplePos4(vertices, kTriangleList);
        return rig.ReadTarget();
    }

    CDeferredCamera camera{kWidth, kHeight};
};

TEST_F(DeferredLightTest, APointLightFadesWithDistanceAndStopsAtItsRange)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    // One metre in front of the wall's centre, range 5.
    const std::vector<uint8_t> lit =
        DrawLight(rig, "deferredLight\\POINT", PointBlock({0, 0, -9}, 5.0f, 0.0f), VolumeTriangle());
    const uint32_t y = kHeight / 2;
    int previous = 256;
    uint32_t darkFrom = kWidth;
    for (uint32_t x = kWidth / 2; x < kWidth; ++x)
    {
        const SVec3 p = camera.PositionAt(x, y, 10.0f);
        const float distance = std::sqrt(p.x * p.x + p.y * p.y + 1.0f);
        const int red = Red(lit, kWidth, x, y);
        EXPECT_LE(red, previous) << "nearer is brighter, x " << x;
        previous = red;
        if (distance > 5.0f)
        {
            EXPECT_EQ(red, 0) << "beyond the range, x " << x;
            darkFrom = std::min(darkFrom, x);
        }
        else if (distance < 4.5f)
        {
            EXPECT_GT(red, 0) << "inside the range, x " << x;
        }
    }
    EXPECT_LT(darkFrom, kWidth) << "the wall reaches past the range";
    // At the centre: attenuation times n.l.
    const SVec3 p = camera.PositionAt(kWidth / 2, y, 10.0f);
    const float distance = std::sqrt(p.x * p.x + p.y * p.y + 1.0f);
    EXPECT_NEAR(Red(lit, kWidth, kWidth / 2, y), (1.0f - distance / 5.0f) / distance * 255.0f, 2);
}

TEST_F(DeferredLightTest, ASpotLightsInsideItsConeWithASoftEdge)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    const float inner = 0.2f, outer = 0.35f, range = 30.0f;
    const float cosInner = std::cos(inner), cosOuter = std::cos(outer);
    std::vector<float> block;
    AppendIdentity(block);
    Append(block, {cosOuter * range, range - cosOuter * range, 0, 0});   // shape values
    Append(block, {1, 1, 1, 0, 0, 0, 0, 0});                           // colour, subtype
    Append(block, {0, 0, -1, 0, 0, 0, 0, 0});                          // axis, at the eye
    Append(block, {-1.0f / range, 1.0f / (cosInner - cosOuter), 1.0f, -cosOuter / (cosInner - cosOuter)});
    const std::vector<uint8_t> lit = DrawLight(rig, "deferredLight\\SPOTLIGHT", block, VolumeTriangle());
    bool sawEdge = false;
    const uint32_t y = kHeight / 2;
    for (uint32_t x = kWidth / 2; x < kWidth; ++x)
    {
        const SVec3 p = camera.PositionAt(x, y, 10.0f);
        const float angle = std::atan2(std::sqrt(p.x * p.x + p.y * p.y), 10.0f);
        const int red = Red(lit, kWidth, x, y);
        if (angle < inner - 0.01f)
        {
            EXPECT_GT(red, 150) << "inside the hot spot, x " << x;
        }
        else if (angle > outer + 0.01f)
        {
            EXPECT_EQ(red, 0) << "outside the cone, x " << x;
        }
        else if (angle > inner + 0.02f && angle < outer - 0.02f)
        {
            EXPECT_GT(red, 0) << "the soft edge, x " << x;
            EXPECT_LT(red, 150) << "the soft edge, x " << x;
            sawEdge = true;
        }
    }
    EXPECT_TRUE(sawEdge);
}

TEST_F(DeferredLightTest, AMultiplicativeLightDarkensWithinItsReachOnly)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    rig.Device().SetBlendPreset(1);   // the factor itself
    const std::vector<uint8_t> factor = DrawLight(rig, "deferredLight\\POINT\\MODULATOR",
                                                  PointBlock({0, 0, -9}, 5.0f, 0.0f, -0.5f), VolumeTriangle());
    const uint32_t y = kHeight / 2;
    EXPECT_LT(Red(factor, kWidth, kWidth / 2, y), 0.65 * 255);
    EXPECT_EQ(Red(factor, kWidth, kWidth - 1, y), 255) << "beyond the range the target keeps its light";
}

TEST_F(DeferredLightTest, TheClipBoxCutsTheLight)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    std::vector<float> block = PointBlock({0, 0, -9}, 8.0f, 7.0f);
    // A box of 2 x 2 x 2 around the wall's centre, a sharp falloff.
    const float falloff = 0.01f;
    Append(block, {0, 0, -10, 0, -1.0f / falloff, 1.0f / falloff, 1.0f / falloff, 1.0f / falloff});
    Append(block, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    const std::vector<uint8_t> lit = DrawLight(rig, "deferredLight\\POINT\\CLIPBOX", block, VolumeTriangle());
    const uint32_t y = kHeight / 2;
    for (uint32_t x = 0; x < kWidth; ++x)
    {
        const float px = camera.PositionAt(x, y, 10.0f).x;
        if (std::fabs(px) < 0.9f)
        {
            EXPECT_GT(Red(lit, kWidth, x, y), 200) << x;
        }
        else if (std::fabs(px) > 1.1f)
        {
            EXPECT_EQ(Red(lit, kWidth, x, y), 0) << x;
        }
    }
}

TEST_F(DeferredLightTest, TheSunReadsEachCascadeFromItsQuadrant)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    rig.Device().SetBlendPreset(1);
    // Cascade 0 covers |x|, |y| < 4 of the wall, cascade 1 < 8, cascade 2
    // < 16 (ratios 1, 2, 4 of an orthographic reference scaled by 1/4);
    // every caster lies at depth 0, the wall at 0.5. Quadrants 0 and 2 hold
    // casters over their whole area, quadrant 1 none.
    const uint32_t side = 64;
    std::vector<float> shadow(side * side, 1.0f);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            if (!(x >= side / 2 && y < side / 2) && !(x >= side / 2 && y >= side / 2))
                shadow[y * side + x] = 0.0f;
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(side, side, 1, shadow));
    std::vector<float> block;
    Append(block, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0});       // colour, subtype, towards the sun behind the camera
    Append(block, {0, 0, 0, 0, 0, 0, 0, 0});                    // no projector
    Append(block, {1, 0, 0.01f, 0.99f});                        // full shadow, E
    Append(block, {float(side), float(side), 1.0f / side, 1.0f / side});
    Append(block, {0.5f, 0.25f, 0.125f, 0});
    Append(block, {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1});   // reference (rows)
    Append(block, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0});
    Append(block, {0, 0, 0, 0});                                // no border fade
    Append(block, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(block.size(), 19u * 4u);
    const std::vector<uint8_t> lit =
        DrawLight(rig, "deferredLight\\DIRECTIONAL\\DYNAMIC_SHADOWS", block, ScreenTriangle());
    const uint32_t y = kHeight / 2;
    int cascades[3] = {};
    for (uint32_t x = kWidth / 2; x < kWidth; ++x)
    {
        const float px = camera.PositionAt(x, y, 10.0f).x;
        const int red = Red(lit, kWidth, x, y);
        const int cascade = px < 3.9f ? 0 : px > 4.1f && px < 7.9f ? 1 : px > 8.1f ? 2 : -1;
        if (cascade < 0)
            continue;
        ++cascades[cascade];
        EXPECT_EQ(red, cascade == 1 ? 255 : 0) << "cascade " << cascade << ", x " << x;
    }
    for (int count : cascades)
        EXPECT_GT(count, 0);
}

TEST_F(DeferredLightTest, APointLightsShadowComesFromTheFaceTowardsTheSurface)
{
    // The light one metre in front of the wall: the wall's centre lies on
    // face 1 (-z), its sides on faces 2 and 3 (+-x), above and below on 4
    // and 5 (+-y). Each case fills one face's tile with casters.
    const uint32_t side = 64, tw = 32, th = 21;
    const float range = 20.0f;
    struct SCase
    {
        uint32_t face;
        uint32_t x, y;        // a pixel whose direction falls on the face
    };
    const CDeferredCamera& c = camera;
    const SCase cases[] = {
        {1, c.width / 2, c.height / 2}, {2, c.width - 2, c.height / 2}, {3, 1, c.height / 2},
        {4, c.width / 2, 1},            {5, c.width / 2, c.height - 2},
    };
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SCase& test = cases[i];
        rig.Clear(0, 0, 0, 0);
        std::vector<float> shadow(side * side, 1.0f);
        const uint32_t left = (test.face % 2) * tw, top = (test.face / 2) * th;
        for (uint32_t y = top; y < top + th; ++y)
            for (uint32_t x = left; x < left + tw; ++x)
                shadow[y * side + x] = 0.0f;
        rig.Device().SetPixelResource(13, rig.MakeFloatTexture(side, side, 1, shadow));
        std::vector<float> block = PointBlock({0, 0, -9}, range, 0.0f);
        const float W = float(side), H = float(side);
        Append(block, {W, H, 1.0f / W, 1.0f / H});
        Append(block, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});   // view to world
        Append(block, {1, 0, 0, 0});                            // full shadow
        Append(block, {range / (range - 0.1f), -0.1f * range / (range - 0.1f), -float(tw) / (2 * W), th / H});
        Append(block, {(tw - 4) / (2 * W), (th - 4) / (2 * H), tw / W, th / (2 * H)});
        const std::vector<uint8_t> lit =
            DrawLight(rig, "deferredLight\\POINT\\DYNAMIC_SHADOWS", block, VolumeTriangle());
        EXPECT_EQ(Red(lit, kWidth, test.x, test.y), 0) << "face " << test.face;
        // A pixel on another face stays lit.
        const SCase& other = cases[(i + 1) % std::size(cases)];
        EXPECT_GT(Red(lit, kWidth, other.x, other.y), 0) << "face " << test.face;
    }
}

TEST_F(DeferredLightTest, TheAmbientCubeAloneLightsASunlessSceneAlongTheNormal)
{
    // The floor faces up (+y) and the far wall the camera (+z): each takes
    // its own face of the cube, times the first ambient multiplier.
    gl_test::CShaderRig& rig = Scene(SGBuffer::SphereOnFloor(camera));
    ASSERT_TRUE(rig.ok);
    rig.Device().SetBlendPreset(1);
    const uint8_t faces[6][4] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {200, 0, 0, 255},
                                 {0, 0, 0, 255}, {0, 0, 100, 255}, {0, 0, 0, 255}};
    rig.Device().SetPixelResource(14, rig.MakeCubeTexture(faces));
    std::vector<float> block(19 * 4, 0.0f);
    for (int r = 0; r < 3; ++r)
        block[15 * 4 + r * 4 + r] = 1.0f;   // view to world: the identity
    block[18 * 4] = 1.0f;
    const std::vector<uint8_t> lit = DrawLight(rig, "deferredLight\\AMBIENT_CUBE", block, ScreenTriangle());
    const size_t floor = (size_t(kHeight - 1) * kWidth + 1) * 4, wall = (size_t(2) * kWidth + 1) * 4;
    EXPECT_NEAR(lit[floor], 200, 2);
    EXPECT_NEAR(lit[floor + 2], 0, 2);
    EXPECT_NEAR(lit[wall], 0, 2);
    EXPECT_NEAR(lit[wall + 2], 100, 2);
}

TEST_F(DeferredLightTest, TheVolumeMatrixPlacesTheLightsMesh)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    // The matrix's rows, a row-vector transform: moved left by 1 in clip
    // space, the triangle covers the left half of the target only.
    std::vector<float> block = PointBlock({0, 0, -9}, 50.0f, 40.0f);
    block[12] = -1.0f;
    const std::vector<uint8_t> lit = DrawLight(rig, "deferredLight\\POINT", block, VolumeTriangle());
    const uint32_t y = kHeight / 2;
    EXPECT_GT(Red(lit, kWidth, kWidth / 4, y), 20);
    EXPECT_EQ(Red(lit, kWidth, kWidth * 3 / 4, y), 0);
}

TEST_F(DeferredLightTest, ASpotShadowIsReadThroughItsSamplingMatrix)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    // Casters over the left half of the map; the sampling matrix (rows)
    // takes view x, y to u = x / 20 + 1/2, v = 1/2 - y / 20 and every depth
    // to 1/2.
    const uint32_t side = 64;
    std::vector<float> shadow(side * side, 1.0f);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side / 2; ++x)
            shadow[y * side + x] = 0.0f;
    rig.Device().SetPixelResource(13, rig.MakeFloatTexture(side, side, 1, shadow));
    const float range = 30.0f, cosInner = std::cos(0.6f), cosOuter = std::cos(0.7f);
    std::vector<float> block;
    AppendIdentity(block);
    Append(block, {cosOuter * range, range - cosOuter * range, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0});
    Append(block, {0, 0, -1, 0, 0, 0, 0, 0});
    Append(block, {-1.0f / range, 1.0f / (cosInner - cosOuter), 1.0f, -cosOuter / (cosInner - cosOuter)});
    Append(block, {0.05f, 0, 0, 0, 0, -0.05f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1});
    Append(block, {1, 0, 0, 0, float(side), float(side), 1.0f / side, 1.0f / side});
    const std::vector<uint8_t> lit = DrawLight(rig, "deferredLight\\SPOTLIGHT\\DYNAMIC_SHADOWS", block, VolumeTriangle());
    const uint32_t y = kHeight / 2;
    EXPECT_EQ(Red(lit, kWidth, kWidth / 2 - 6, y), 0) << "behind the casters";
    EXPECT_GT(Red(lit, kWidth, kWidth / 2 + 6, y), 100) << "in the open";
}

TEST_F(DeferredLightTest, TheSubtypesShadeTheSideTurnedAwayAsTheirModelsSay)
{
    // The light straight behind the wall's centre (n.l = -1) and the
    // subtype colour blue: none and wrap-around leave it dark, the
    // hemispherical and bidirectional models light it with the subtype
    // colour. In front (n.l = 1) each gives the red light colour.
    struct SCase
    {
        const char* key;
        float wrap;
        int behindBlue, frontRed;
    };
    const SCase cases[] = {
        {"deferredLight\\POINT", 0.0f, 0, 255},
        {"deferredLight\\POINT\\SUBTYPE_WRAPAROUND", 0.5f, 0, 255},
        {"deferredLight\\POINT\\SUBTYPE_HEMISPHERICAL", 0.0f, 255, 255},
        {"deferredLight\\POINT\\SUBTYPE_BIDIRECTIONAL", 0.0f, 255, 255},
    };
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    for (const SCase& c : cases)
        for (const float z : {-12.0f, -8.0f})
        {
            rig.Clear(0, 0, 0, 0);
            std::vector<float> block;
            AppendIdentity(block);
            Append(block, {1, 0, 0, 0, 0, 0, 1, c.wrap, 0, 0, z, 0, -1.0f / 0.1f, 40.0f / 0.1f, 0, 0});
            const std::vector<uint8_t> lit = DrawLight(rig, c.key, block, VolumeTriangle());
            const size_t centre = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 4;
            if (z < -10.0f)
                EXPECT_NEAR(lit[centre + 2], c.behindBlue, 12) << c.key << " behind";
            else
                EXPECT_NEAR(lit[centre], c.frontRed, 12) << c.key << " in front";
        }
}

TEST_F(DeferredLightTest, ASpotsProjectorTintsItsLight)
{
    gl_test::CShaderRig& rig = Scene(SGBuffer::Wall(camera, 10.0f));
    ASSERT_TRUE(rig.ok);
    // A projector black on its left half; its forms take view x, y to
    // u' = x / 20 + 1/2, v' = 1/2 - y / 20 with w = 1.
    std::vector<uint8_t> texture(64 * 64 * 4, 255);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            texture[(y * 64 + x) * 4] = texture[(y * 64 + x) * 4 + 1] = texture[(y * 64 + x) * 4 + 2] = 0;
    rig.Device().SetPixelResource(11, rig.MakeTexture(64, 64, texture));
    const float range = 30.0f, cosInner = std::cos(0.6f), cosOuter = std::cos(0.7f);
    std::vector<float> block;
    AppendIdentity(block);
    Append(block, {cosOuter * range, range - cosOuter * range, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0});
    Append(block, {0, 0, -1, 0, 0, 0, 0, 0});
    Append(block, {-1.0f / range, 1.0f / (cosInner - cosOuter), 1.0f, -cosOuter / (cosInner - cosOuter)});
    Append(block, {0.05f, 0, 0, 0.5f, 0, -0.05f, 0, 0.5f, 0, 0, 0, 1});
    const std::vector<uint8_t> lit = DrawLight(rig, "deferredLight\\SPOTLIGHT\\PROJECTOR", block, VolumeTriangle());
    const uint32_t y = kHeight / 2;
    EXPECT_EQ(Red(lit, kWidth, kWidth / 2 - 6, y), 0) << "the projector's black half";
    EXPECT_GT(Red(lit, kWidth, kWidth / 2 + 6, y), 100) << "its white half";
}

} // namespace
} // namespace shader_pictures

namespace shader_pictures
{
namespace
{
// The sphere on the floor lit by each local light kind and by the sun,
// with the lighting target's colour as 8-bit, opaque (reviewed goldens).
class DeferredLightGoldenTest : public DeferredLightTest
{
};

TEST_F(DeferredLightGoldenTest, EachLightKindLightsTheSphereOnTheFloor)
{
    camera = CDeferredCamera(160, 90);
    const float range = 6.0f;
    const float cosInner = std::cos(0.25f), cosOuter = std::cos(0.45f);
    // Point: warm, above and left of the sphere.
    std::vector<float> point;
    AppendIdentity(point);
    Append(point, {1.0f, 0.8f, 0.6f, 0.5f, 0, 0, 0, 0, -1.2f, 0.8f, -4.2f, 0});
    Append(point, {-1.0f / range, 1.0f, 0, 0});
    // Spot: from above the camera, aimed at the sphere.
    const float sx = 0.0f, sy = 2.0f, sz = -2.0f;
    float ax = 0.0f - sx, ay = -0.2f - sy, az = -5.0f - sz;
    const float al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al, ay /= al, az /= al;
    std::vector<float> spot;
    AppendIdentity(spot);
    Append(spot, {cosOuter * 8.0f, 8.0f - cosOuter * 8.0f, 0, 0});
    Append(spot, {0.6f, 0.8f, 1.0f, 0.5f, 0, 0, 0, 0});
    Append(spot, {ax, ay, az, 0, sx, sy, sz, 0});
    Append(spot, {-1.0f / 8.0f, 1.0f / (cosInner - cosOuter), 1.0f, -cosOuter / (cosInner - cosOuter)});
    // Tube: a horizontal bar behind and right of the sphere.
    std::vector<float> tube;
    AppendIdentity(tube);
    Append(tube, {range, 1.0f, 0, 0});
    Append(tube, {0.5f, 1.0f, 0.5f, 0.5f, 0, 0, 0, 0});
    Append(tube, {1.2f, 0.2f, -5.5f, 0, 1, 0, 0, 1.0f});
    Append(tube, {-1.0f / range, 1.0f, 0, 0});
    // Sun: from the upper right, with a hemispherical sky colour below.
    std::vector<float> sun;
    Append(sun, {0.9f, 0.9f, 0.8f, 0.5f, 0.1f, 0.1f, 0.3f, 0, 0.5f, 0.8f, 0.3f, 0});
    sun.resize(19 * 4, 0.0f);
    struct SCase
    {
        const char* name;
        const char* key;
        const std::vector<float>* block;
        bool fullScreen;
    };
    const SCase cases[] = {
        {"deferred_point", "deferredLight\\POINT", &point, false},
        {"deferred_spot", "deferredLight\\SPOTLIGHT", &spot, false},
        {"deferred_tube", "deferredLight\\TUBE", &tube, false},
        {"deferred_sun_hemispherical", "deferredLight\\DIRECTIONAL\\SUBTYPE_HEMISPHERICAL", &sun, true},
    };
    gl_test::CShaderRig& rig = Scene(SGBuffer::SphereOnFloor(camera));
    ASSERT_TRUE(rig.ok);
    for (const SCase& c : cases)
    {
        rig.Clear(0, 0, 0, 0);
        std::vector<uint8_t> lit =
            DrawLight(rig, c.key, *c.block, c.fullScreen ? ScreenTriangle() : VolumeTriangle());
        // Opaque, so a reviewer sees the diffuse light (the specular term
        // in alpha is left out of the picture).
        for (size_t i = 3; i < lit.size(); i += 4)
            lit[i] = 255;
        EXPECT_TRUE(golden::MatchesGolden(c.name, lit, camera.width, camera.height, {2, 40})) << c.name;
    }
}

} // namespace
} // namespace shader_pictures
