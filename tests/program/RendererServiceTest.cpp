// The renderer service's scene-parameter calls and the world's view of the
// scene parameters, on a renderer that was never started (null GPU).
#include "program/RendererService.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"
#include "support/GpuFixtures.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(ProgramRenderer, TheWorldFrameReachesTheFrameBlockWithItsCascades)
{
    SServiceRig rig;
    CRenderFrameRecord record(rig.renderer);
    SWorldFrameData world;
    for (int i = 0; i < SWorldFrameData::kCascades; ++i)
    {
        const float s = 1.0f / float(10 << i);
        world.cascadeMatrices[i] = Matrix44(s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0.01f, 0, float(i), 0, 0.5f, 1);
        world.cascadeRadii[i] = float(10 << i);
    }
    world.mirrorPlane = Vec4(0.0f, 1.0f, 0.0f, -2.0f);
    world.mirrorReflection = 0.75f;
    world.mirrorMode = 1;
    world.mirrorBlend = 0.5f;
    world.dissolveMaxima[1] = 0.25f;
    // The world's data comes first in a frame, the camera's after it: a
    // camera at (3, 4, 5) looking down -z.
    record.SetWorldData(world);
    SCameraFrameData camera;
    camera.view = Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, -5, 1);
    record.SetCameraData(camera);

    const SRenderFrameData& frame = rig.renderer.GetMainFrame();
    const Matrix44 cameraToWorld(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(frame.sunCascades[i], world.cascadeMatrices[i]) << i;
        EXPECT_EQ(frame.cascadeExtents[i], world.cascadeRadii[i]) << i;
        EXPECT_EQ(frame.cameraCascades[i], cameraToWorld * world.cascadeMatrices[i]) << "from view space, " << i;
    }
    EXPECT_EQ(std::vector<float>(frame.mirrorPlane, frame.mirrorPlane + 4), (std::vector<float>{0, 1, 0, -2}));
    EXPECT_EQ(frame.mirrorReflection, 0.75f);
    EXPECT_EQ(frame.mirrorMode, 1);
    EXPECT_EQ(frame.mirrorBlend, 0.5f);
    EXPECT_EQ(frame.dissolveMaxima[1], 0.25f);
    // The camera's weapon-in-front flag picks the normal pass's variant.
    EXPECT_EQ(frame.gBufferVariant, 0);
    camera.weaponInFront = true;
    record.SetCameraData(camera);
    EXPECT_EQ(frame.gBufferVariant, 1);

    // A later world frame with the camera unchanged moves the view-space
    // cascades with it; a hidden world says so.
    world.cascadeMatrices[0] = Matrix44::Identity();
    world.worldHidden = true;
    record.SetWorldData(world);
    EXPECT_EQ(frame.cameraCascades[0], cameraToWorld);
    EXPECT_EQ(frame.worldHidden, 1);
}
