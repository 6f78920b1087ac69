// The renderer service's scene-parameter calls and the world's view of the
// scene parameters, on a renderer that was never started (null GPU).
#include "program/RendererService.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"
#include "support/GpuFixtures.h"

#include <gtest/gtest.h>

namespace
{
class CClockHost : public IRendererHost
{
public:
    void GetFrameTimes(float out[4]) override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = times[i];
    }
    float times[4] = {};
};

struct SServiceRig
{
    gpu_test::SNullGpu gpu;
    CRenderDevice device{gpu.device};
    CRenderer renderer{device, SRendererServices()};
    CSceneRenderParams scene;
    CClockHost host;
    CRendererService service{renderer, scene, host};
};
} // namespace

TEST(ProgramRenderer, TheServiceCopiesTheSceneIntoTheFrameAndRunsThePauseLook)
{
    SServiceRig rig;
    rig.scene.SetAmbientColor(0.5f, 0.25f, 0.0f);
    rig.service.UpdateSceneFrameData(false);
    EXPECT_EQ(rig.renderer.GetMainFrame().scene.ambientColour[1], 0.25f);
    rig.service.UpdateSceneFrameData(true);
    EXPECT_EQ(rig.renderer.GetMainFrame().scene.ambientColour[1], 0.1f) << "neutral";

    // The pause look: the current image set with its first value 0.3 and
    // its eleventh 0.5, reached 0.2 s of real time later.
    rig.scene.SetImgGamma(2.0f);
    rig.service.UpdateSceneParams();
    rig.service.BlendToPauseLook();
    rig.host.times[3] = 0.25f;
    rig.service.UpdateSceneParams();
    rig.service.UpdateSceneParams();
    const float* current = rig.scene.GetValues().imageCurrent;
    EXPECT_EQ(current[0], 0.3f);
    EXPECT_EQ(current[10], 0.5f);
    EXPECT_EQ(current[12], 2.0f);
    rig.service.RestoreFromPauseLook();
    rig.service.UpdateSceneParams();
    rig.service.UpdateSceneParams();
    EXPECT_EQ(rig.scene.GetValues().imageCurrent[0], 1.0f);
    // The wind follows the host's game time.
    rig.host.times[0] = 3.0f;
    rig.service.UpdateSceneParams();
    EXPECT_GT(rig.scene.GetValues().windVectorLength, 0.0f);
    rig.service.ShutdownSceneParams();
}

TEST(ProgramRenderer, TheWorldReadsTheSunAndTheShadowMap)
{
    SServiceRig rig;
    CWorldSceneRenderer world(rig.renderer, rig.scene);
    rig.scene.SetSunProperties(90.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, String(), 0.0f);
    rig.scene.SetSunShadowRange(7.0f, 1.0f, 1.0f);
    const Vec3 sun = world.GetSunDirection();
    EXPECT_NEAR(sun.z, 1.0f, 1e-6f);
    EXPECT_EQ(world.GetSunShadowRange(), 7.0f);
    EXPECT_EQ(world.GetShadowMapSize(), 0u) << "no targets before the start-up";
    EXPECT_EQ(world.GetDefaultEnvTexture(), nullptr) << "no resource set yet";
}
