// The view constants for a hand-computed camera and scene block, the
// half-size screen terms, the stereo sign and the blink channels.
#include "FrameFixture.h"

#include "console/definitions/RendererVars.h"

namespace
{
// Copies one four-float register into a vector, so that a whole register compares in one
// expectation and prints on failure.
std::vector<float> Reg(const SViewConstants& c, uint32_t n)
{
    return std::vector<float>(c.r[n], c.r[n] + 4);
}
} // namespace

TEST_F(FrameTest, TheViewBlockHoldsTheCameraAndTheSceneValues)
{
    SRenderFrameData& frame = r->GetMainFrame();
    // Projection diag(2, 4, 1) with w = z; camera moved to (1, 2, 3).
    const Matrix44 projection(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0);
    // The view-projection is set directly and does not include the camera matrix, so registers 0
    // to 3 show the columns of this matrix alone. Column 2, read down the rows, is 0, 0, 1, -1.
    for (int view = 0; view < 3; ++view)
    {
        frame.camera.projection[0][view] = projection;
        frame.camera.viewProjection[0][view] = projection;
    }
    Matrix44 camera = Matrix44::Identity();
    // With no rotation, the matrix moves the world by the negated position, so the camera itself
    // stands at (1, 2, 3), as register 14 expects.
    camera.SetTranslation(Vec3(-1.0f, -2.0f, -3.0f));
    frame.camera.camera = camera;
    frame.nearPlane = 1.0f;
    SSceneFrameBlock& scene = frame.scene;
    scene.fog[0] = 10.0f;
    scene.fog[1] = 2.0f;
    scene.fog[2] = 0.25f;
    scene.heightFog1[0] = 3.0f;
    scene.heightFog1[1] = 5.0f;
    scene.heightFog2[0] = 7.0f;
    scene.heightFog2[1] = 11.0f;
    scene.heightFog2[2] = 0.5f;
    scene.moodAmount = 0.5f;
    scene.moodColour1[0] = 0.2f;
    scene.moodParams[0] = 2.0f;
    scene.sunColour[0] = 2.0f;
    scene.sunColour[3] = 3.0f;
    scene.ambientColour[1] = 0.5f;
    host.times[0] = 12.5f;
    frame.mirrorPlane[2] = 42.0f;
    frame.mirrorReflection = 0.5f;
    Frame();

    r->SetViewConstants(0, CAMERA_MAIN);
    const SViewConstants& c = r->GetViewConstants();
    EXPECT_EQ(Reg(c, 0), (std::vector<float>{2, 0, 0, 0})) << "column 0 of the view-projection";
    EXPECT_EQ(Reg(c, 2), (std::vector<float>{0, 0, 1, -1}));
    EXPECT_EQ(Reg(c, 3), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(Reg(c, 10), (std::vector<float>{0, 0, 1, -3})) << "column 2 of the camera matrix";
    EXPECT_EQ(Reg(c, 14), (std::vector<float>{1, 2, 3, 12.5f})) << "camera position and game time";
    EXPECT_EQ(Reg(c, 13), (std::vector<float>{0, 0, 42, 0})) << "the mirror plane";
    EXPECT_EQ(c.r[19][3], 0.5f) << "the mirror's colour multiplier";
    const float w = float(r->GetRenderWidth());
    const float h = float(r->GetRenderHeight());
    // Inverse projection: a = 1 / 2, b = 1 / 4.
    EXPECT_EQ(Reg(c, 16), (std::vector<float>{1 / w, 1 / h, -2 * 0.5f / w, 2 * 0.25f / h}));
    // The same two inverse terms without the division by the screen size: a = 0.5 and -b = -0.25.
    EXPECT_EQ(Reg(c, 17), (std::vector<float>{0, 0, 0.5f, -0.25f}));
    // From the fog values 10 and 2: the first term is -2, the second -(10 * 2) = -20.
    EXPECT_EQ(Reg(c, 20), (std::vector<float>{-2, -20, -1.0f / 299, -1.0f / 299}));
    // Two height fog layers, (3, 5) and (7, 11): the negated second values, then the products 3 *
    // 5 = 15 and 7 * 11 = 77.
    EXPECT_EQ(Reg(c, 21), (std::vector<float>{-5, -11, 15, 77}));
    EXPECT_EQ(Reg(c, 24), (std::vector<float>{0.75f, 0.5f, 1, 0}));
    // This gives 0.7. Register 26 holds a difference against register 25, so it comes to 1 - 0.7 =
    // 0.3.
    EXPECT_FLOAT_EQ(c.r[25][0], 0.5f + 2.0f * 0.2f * 0.5f);
    EXPECT_FLOAT_EQ(c.r[26][0], 0.5f + 1.0f * 1.0f * 0.5f - c.r[25][0]);
    EXPECT_EQ(Reg(c, 27), (std::vector<float>{0, 0.5f, 0, w / h}));
    // The sun colour is multiplied by its own fourth component, the fourth included: 2 * 3 = 6 and
    // 3 * 3 = 9. The two channels not set here come out as 3.
    EXPECT_EQ(Reg(c, 29), (std::vector<float>{6, 3, 3, 9}));
    EXPECT_EQ(c.r[37][1], r_outline_occluded_multiplier.GetFloat());
    // The upload carries the block whole.
    StartLog();
    // Called again after the log starts, so that the log holds an upload of the same block. The
    // 152 floats are 38 registers of four, up to register 37.
    r->SetViewConstants(0, CAMERA_MAIN);
    const std::vector<float> uploaded = Upload(Calls(), 0);
    ASSERT_GE(uploaded.size(), 152u);
    EXPECT_EQ(std::vector<float>(uploaded.begin(), uploaded.begin() + 152),
              std::vector<float>(&c.r[0][0], &c.r[0][0] + 152));
}

TEST_F(FrameTest, HalfSizeScreenTermsUseIntegerHalves)
{
    // 7 % of 1280 x 720 is 89 x 50: an odd width.
    r_resolution_scale.SetInt(7);
    r->RequestDisplayChange(1);
    Frame();
    SetCamera();
    Frame();
    // The fractions below depend on this odd width, so the test stops here if the scale gave
    // another one.
    ASSERT_EQ(r->GetRenderWidth(), 89u);
    r->SetScreenConstants(CAMERA_MAIN, 0, 2);
    const SViewConstants& c = r->GetViewConstants();
    // 89 / 2 is cut to 44; a float half would give 1 / 44.5. The height, 50, halves exactly to 25.
    EXPECT_EQ(c.r[15][0], 1.0f / 44.0f);
    EXPECT_EQ(c.r[15][1], 1.0f / 25.0f);
    EXPECT_EQ(c.r[16][0], 1.0f / 44.0f);
    r->SetScreenConstants(CAMERA_MAIN, 0, 1);
    // The reference taken above sees the new call, now with divisor 1 and the full width.
    EXPECT_EQ(c.r[15][0], 1.0f / 89.0f);
}

TEST_F(FrameTest, RegisterElevenCarriesTheEyeOnlyInStereo)
{
    for (bool stereo : {false, true})
    {
        r->GetMainFrame().camera.stereo = stereo;
        Frame();
        for (uint32_t view : {0u, 1u})
        {
            r->SetViewConstants(view, CAMERA_MAIN);
            // View 0 is -1 and view 1 is +1 in stereo; both are 0 without it, whatever the view.
            const float expected = stereo ? (view == 0 ? -1.0f : 1.0f) : 0.0f;
            EXPECT_EQ(Reg(r->GetViewConstants(), 11), (std::vector<float>{expected, 0, 0, 0}))
                << "stereo " << stereo << " view " << view;
        }
    }
}

TEST_F(FrameTest, BlinkChannelsAdvanceOncePerFrame)
{
    r_blink_peaks_1.SetInt(1);
    r_blink_frequency_1.SetFloat(10.0f);
    host.times[0] = 1.0f;
    Frame();
    // Taken by value, so it keeps the state of this frame while the renderer's own moves on.
    const SBlinkState after = r->GetBlinkState(0);
    // More view-0 calls in the same frame leave the channel as it is.
    r->SetViewConstants(0, CAMERA_MAIN);
    r->SetViewConstants(0, CAMERA_SCREEN);
    // An advance on every call would tie the blink rate to the number of times a frame sets view
    // 0.
    EXPECT_EQ(r->GetBlinkState(0).phase, after.phase);
    EXPECT_EQ(r->GetBlinkState(0).switchTime, after.switchTime);
    // Both the game time and the frame move on here, and the phase has to follow.
    host.times[0] = 2.0f;
    Frame();
    EXPECT_NE(r->GetBlinkState(0).phase, after.phase);
}
