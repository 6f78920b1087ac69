// The camera sets kept from the last frame: equal inputs keep them, a
// change in any input builds them again as a fresh build would.

#include "render/frame/FrameView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

// Everything a build takes, in one value, so that a case can copy the base and change a single
// input.
struct SSetInputs
{
    SRenderCameraBlock camera;
    uint32_t width = 1024;
    uint32_t height = 768;
    float decalBias = -0.001f;
    float weaponDecalBias = -0.002f;
};

// Gives the elements different values, so a swapped matrix or element would show. Numbered(3) has
// 5.0 at [0][0], 3.01 at [0][1] and 5.15 at [3][3]: the start, a hundredth per element, and 2 more
// on the diagonal.
Matrix44 Numbered(float start)
{
    Matrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = (r == c ? 2.0f : 0.0f) + start + 0.01f * float(r * 4 + c);
    return m;
}

SSetInputs BaseInputs()
{
    SSetInputs inputs;
    // The start values step by a tenth per eye and view: eye 1, view 2 is number 5, so its
    // projection starts at 0.5 and its view-projection at 1.5.
    for (int eye = 0; eye < 2; ++eye)
        for (int view = 0; view < 3; ++view)
        {
            inputs.camera.projection[eye][view] = Numbered(0.1f * float(eye * 3 + view));
            inputs.camera.viewProjection[eye][view] = Numbered(1.0f + 0.1f * float(eye * 3 + view));
        }
    inputs.camera.camera = Numbered(3.0f);
    inputs.camera.mirrorCamera = Numbered(4.0f);
    inputs.camera.mirrorProjection = Numbered(5.0f);
    inputs.camera.mirrorViewProjection = Numbered(6.0f);
    return inputs;
}

// True means the sets were built again, false that they were kept as they are.
bool Build(CCameraSetMemo& memo, const SSetInputs& in, SCameraSet (&sets)[kCameraSetCount])
{
    return memo.Build(in.camera, in.width, in.height, in.decalBias, in.weaponDecalBias, sets);
}

// Compares with a build that has no memory of earlier frames. The comparison is byte for byte, so
// a kept set must match a new one exactly and not just closely.
void ExpectFreshSets(const SSetInputs& in, const SCameraSet (&sets)[kCameraSetCount])
{
    SCameraSet fresh[kCameraSetCount];
    BuildCameraSets(in.camera, in.width, in.height, in.decalBias, in.weaponDecalBias, fresh);
    for (uint32_t set = 0; set < kCameraSetCount; ++set)
        EXPECT_EQ(std::memcmp(&sets[set], &fresh[set], sizeof fresh[set]), 0) << "set " << set;
}

TEST(CameraSetMemo, EqualInputsKeepTheSetsAndAnyChangeBuildsThemAgain)
{
    const struct
    {
        const char* what;
        std::function<void(SSetInputs&)> change;
    } cases[] = {
        {"a main projection", [](SSetInputs& in) { in.camera.projection[0][2].m[2][2] += 1.0f; }},
        {"a weapon view-projection", [](SSetInputs& in) { in.camera.viewProjection[1][0].m[3][1] += 1.0f; }},
        {"the camera", [](SSetInputs& in) { in.camera.camera.m[3][0] += 1.0f; }},
        {"the mirror camera", [](SSetInputs& in) { in.camera.mirrorCamera.m[0][1] += 1.0f; }},
        {"the mirror projection", [](SSetInputs& in) { in.camera.mirrorProjection.m[1][1] += 1.0f; }},
        {"the mirror view-projection", [](SSetInputs& in) { in.camera.mirrorViewProjection.m[2][3] += 1.0f; }},
        {"the output width", [](SSetInputs& in) { in.width = 800; }},
        {"the output height", [](SSetInputs& in) { in.height = 600; }},
        {"the decal bias", [](SSetInputs& in) { in.decalBias = -0.01f; }},
        {"the weapon decal bias", [](SSetInputs& in) { in.weaponDecalBias = -0.02f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new memo for each case, so its first build cannot be answered from the case before.
        CCameraSetMemo memo;
        SCameraSet sets[kCameraSetCount];
        const SSetInputs base = BaseInputs();
        EXPECT_TRUE(Build(memo, base, sets));
        EXPECT_FALSE(Build(memo, base, sets));
        ExpectFreshSets(base, sets);
        SSetInputs changed = base;
        c.change(changed);
        EXPECT_TRUE(Build(memo, changed, sets));
        ExpectFreshSets(changed, sets);
        // The changed inputs have replaced the base as the remembered ones, so repeating them
        // keeps the sets.
        EXPECT_FALSE(Build(memo, changed, sets));
        // Fields the sets do not read change nothing.
        changed.camera.fov[0] += 1.0f;
        changed.camera.stereo = !changed.camera.stereo;
        EXPECT_FALSE(Build(memo, changed, sets));
    }
}

TEST(CameraSetMemo, SetsWrittenElsewhereAreBuiltAgainAfterForget)
{
    CCameraSetMemo memo;
    SCameraSet sets[kCameraSetCount];
    const SSetInputs in = BaseInputs();
    ASSERT_TRUE(Build(memo, in, sets));
    // Overwrites one set behind the memo's back while the inputs stay equal, which by themselves
    // would let the memo keep the sets. Forget is what forces the rebuild that restores the main
    // set.
    sets[CAMERA_MAIN] = sets[CAMERA_MIRROR];
    memo.Forget();
    EXPECT_TRUE(Build(memo, in, sets));
    ExpectFreshSets(in, sets);
}

} // namespace
