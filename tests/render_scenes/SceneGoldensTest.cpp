// The fixture scene through the renderer's frame on OpenGL: lit by each
// light kind with and without shadows, with the full post-processing chain,
// and with a decal and a translucent sphere, against reviewed goldens.
#include "GlSceneRig.h"

#include "console/definitions/RendererVars.h"
#include "support/GoldenImage.h"

namespace scene_test
{
namespace
{
// llvmpipe is deterministic on one machine; the tolerance covers rounding
// differences between Mesa builds.
constexpr golden::STolerance kTolerance{4, 60};

class SceneGoldensTest : public GlSceneTest
{
protected:
    // The scene with a dim sun (no shadows) so every light's
    // own pool stands out.
    void DimScene()
    {
        rig.BeginScene();
        rig.SetSun(Vec3(-0.6f, -1.0f, -0.3f), Vec3(0.15f, 0.15f, 0.17f), false);
    }
    void ExpectGolden(const char* name)
    {
        const std::vector<uint8_t> picture = rig.Render();
        ASSERT_FALSE(picture.empty()) << "no presented picture";
        EXPECT_TRUE(golden::MatchesGolden(name, picture, kWidth, kHeight, kTolerance));
    }
};

struct SLightCase
{
    const char* golden;
    int32_t kind;       // 0 point, 1 spot, 2 tube
    bool shadows;
};

// Point and tube lights hang low between the box and the sphere, throwing
// the box's shadow to the left and the sphere's to the right; the spot
// shines down at the box from its right, its shadow falling on the floor
// at the box's left.
Vec3 LightPosition(int32_t kind)
{
    return kind == 1 ? Vec3(0.4f, 1.5f, -0.5f) : Vec3(0.0f, 1.3f, -0.3f);
}

// One process for the five pictures: each start compiles the programs it
// draws with on llvmpipe.
TEST_F(SceneGoldensTest, TheSceneLitByEachLightKind)
{
    const SLightCase cases[] = {{"scene_point", 0, false}, {"scene_point_shadows", 0, true},
                                {"scene_spot", 1, false},  {"scene_spot_shadows", 1, true},
                                {"scene_tube", 2, false}};
    for (const SLightCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        DimScene();
        const Vec3 position = LightPosition(c.kind);
        const Vec3 forward = Vec3(-1.3f, 0.0f, -0.6f) - position;
        rig.AddLight(c.kind, position, forward, 6.0f, Vec3(1.0f, 0.8f, 0.55f), c.shadows);
        ExpectGolden(c.golden);
    }
}

TEST_F(SceneGoldensTest, TheSunWithAndWithoutItsCascades)
{
    for (bool shadows : {false, true})
    {
        SCOPED_TRACE(shadows);
        rig.BeginScene();
        rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(1.0f, 0.95f, 0.85f), shadows);
        ExpectGolden(shadows ? "scene_sun_shadows" : "scene_sun");
    }
}

// Ambient occlusion, sharpening, vignette, depth of field and FXAA over the
// sun's shadowed scene with a point light.
TEST_F(SceneGoldensTest, TheFullPostProcessingChain)
{
    r_ssao.SetInt(1);
    r_fxaa.SetInt(1);
    rig.BeginScene();
    rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(0.8f, 0.78f, 0.7f), true);
    rig.AddLight(0, Vec3(1.6f, 1.2f, 0.6f), Vec3(0, -1, 0), 4.0f, Vec3(0.4f, 0.6f, 1.0f), false);
    SSceneFrameBlock& scene = rig.Frame().scene;
    scene.vignette = 1;
    scene.vignetteValues[0] = 0.2f;
    scene.vignetteValues[1] = 0.7f;
    scene.sharpness = 1.6f;
    scene.depthOfField = 1;
    scene.dofNear = 2.0f;
    scene.dofFar = 6.5f;
    ExpectGolden("scene_post_chain");
}

TEST_F(SceneGoldensTest, ADecalAndATranslucentSphere)
{
    rig.BeginScene();
    rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(0.9f, 0.88f, 0.8f), true);
    rig.AddDecal(Vec3(0.0f, 0.0f, 0.6f), 0.6f);
    SSceneObject sphere = SSceneObject::Sphere(Vec3(-0.1f, 0.9f, 1.3f), 0.45f);
    sphere.texture = rig.whiteTexture;
    rig.AddObject(sphere, REFERENCE_TRANSLUCENT_LIT, 0.5f);
    ExpectGolden("scene_decal_translucent");
}

} // namespace
} // namespace scene_test
