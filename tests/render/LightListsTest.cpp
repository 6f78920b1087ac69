// The light draw records: permutation flags, inside tests per kind and
// view, the state key and its order.
#include "render/passes/LightLists.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SRenderLight Light(int32_t kind)
{
    SRenderLight light{};
    light.kind = kind;
    light.range = 4.0f;
    light.intensity = 1.0f;
    light.outerAngle = 0.5f;
    light.innerAngle = 0.3f;
    light.halfLength = 2.0f;
    // Side x, forward -z (towards a camera at the origin), up y.
    const float axes[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    std::memcpy(light.orientation, axes, sizeof(axes));
    return light;
}

SLightListView SampleLightListView()
{
    SLightListView view;
    view.nearCorner[0] = 0.5f;
    view.nearCorner[1] = 1.5f;
    view.meshScale[0] = 1.1f;
    view.meshScale[1] = 1.2f;
    view.meshScale[2] = 1.3f;
    return view;
}

// Byte 1: inside in view 0; byte 0: inside in view 1.
std::pair<bool, bool> Inside(const SLightDraw& draw)
{
    return {((draw.key >> 8) & 0xFF) != 0, (draw.key & 0xFF) != 0};
}
} // namespace

TEST(LightLists, FlagsAndPermutationFollowTheLight)
{
    struct Case
    {
        int32_t kind, subtype;
        bool shadows, spotShadows, filtering, clipBox;
        uint16_t projector;
        float intensity;
        int32_t negativeMode;
        uint32_t index;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false, 0, 1.0f, 0, 0},
        {1, 2, true, false, false, false, 5, 1.0f, 0, 1 + 2 + 128 + 256},
        {0, 0, true, true, true, false, 0, 1.0f, 0, 1 + 8 + 16},
        // Marked for spot shadows without a shadow this frame: 8 (+ 16).
        {0, 0, false, true, true, false, 0, 1.0f, 0, 8 + 16},
        {0, 0, false, true, false, false, 0, 1.0f, 0, 8},
        {3, 1, false, false, true, true, 0, 1.0f, 0, 4 + 64 + 768},
        {2, 0, false, false, false, false, 0, -1.0f, 1, 32 + 512},
        // A negative intensity alone is not multiplicative.
        {2, 0, false, false, false, false, 0, -1.0f, 0, 512},
    };
    for (const Case& c : cases)
    {
        SRenderLight light = Light(c.kind);
        light.subtype = c.subtype;
        light.shadows = c.shadows;
        light.shadowsUseSpot = c.spotShadows;
        light.clipBox = c.clipBox;
        light.projector = c.projector;
        light.intensity = c.intensity;
        light.negativeLightMode = c.negativeMode;
        EXPECT_EQ(LightPermutationIndex(light, c.filtering), c.index) << c.index;
        EXPECT_EQ(IsMultiplicativeLight(light), (c.index & 32) != 0);
    }
    EXPECT_EQ(LightMeshSlot(3), 2u);
    EXPECT_EQ(LightMeshSlot(1), 1u);
}

TEST(LightLists, InsideTestsSitOnEachSideOfTheirBoundaryPerView)
{
    const SLightListView view = SampleLightListView();
    // Thresholds from the eye: point 1.1 x 4 + 0.1, spot 1.2 x 4 + 0.1, tube
    // 1.3 x 4 + 0.1, each plus the view's near-corner distance.
    const std::pair<int32_t, float> kinds[] = {{0, 4.5f}, {1, 4.9f}, {2, 5.3f}, {3, 5.3f}};
    for (const auto& [kind, reach] : kinds)
    {
        struct Distance
        {
            float z;
            bool view0, view1;
        };
        const Distance distances[] = {{reach + 0.5f - 0.01f, true, true},
                                      {reach + 0.5f + 0.01f, false, true},
                                      {reach + 1.5f - 0.01f, false, true},
                                      {reach + 1.5f + 0.01f, false, false}};
        for (const Distance& d : distances)
        {
            SRenderLight light = Light(kind);
            light.position[2] = d.z;
            if (kind >= 2)
            {
                // Across the line of sight: the segment's nearest point is
                // its centre.
                const float across[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
                std::memcpy(light.orientation, across, sizeof(across));
            }
            SLightDraw draw;
            BuildLightDraw(light, view, 7, draw);
            EXPECT_EQ(Inside(draw), std::make_pair(d.view0, d.view1)) << "kind " << kind << " at " << d.z;
        }
    }
    // A spot light whose cone faces away from the camera never holds it.
    SRenderLight away = Light(1);
    away.orientation[1][2] = 1.0f;
    away.position[2] = 3.0f;
    SLightDraw draw;
    BuildLightDraw(away, view, 7, draw);
    EXPECT_EQ(Inside(draw), std::make_pair(false, false));
    // A tube is measured from its segment, not its centre.
    SRenderLight tube = Light(2);
    const float along[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    std::memcpy(tube.orientation, along, sizeof(along));
    tube.position[0] = 6.0f;
    BuildLightDraw(tube, view, 7, draw);
    EXPECT_EQ(Inside(draw), std::make_pair(true, true)) << "the segment's end is 4 units away";
}

TEST(LightLists, TheForcedInsideStateAndTheKeyBytes)
{
    SLightListView view = SampleLightListView();
    SRenderLight light = Light(3);
    light.position[2] = 100.0f;
    SLightDraw draw;
    BuildLightDraw(light, view, 0xBEEF, draw);
    EXPECT_EQ(draw.key, 0x000000BE'EF020000ull) << "angle tubes use the tube mesh";
    view.forceInside = 2;
    BuildLightDraw(light, view, 0xBEEF, draw);
    EXPECT_EQ(draw.key, 0x000000BE'EF020101ull);
    light.position[2] = 0.0f;
    view.forceInside = 1;
    BuildLightDraw(light, view, 0xBEEF, draw);
    EXPECT_EQ(draw.key & 0xFFFF, 0u);
    EXPECT_EQ(draw.light, &light);
    EXPECT_EQ(draw.shape[0], 4.0f);
    EXPECT_EQ(draw.shape[1], 2.0f);

    // Larger keys first: the shader handle outweighs the mesh, the mesh the
    // inside bytes.
    SLightDraw a{}, b{}, c{};
    a.key = 0x0000000200000101ull;
    b.key = 0x0000000300000000ull;
    c.key = 0x0000000200010000ull;
    EXPECT_TRUE(CompareLightDraws(b, c));
    EXPECT_TRUE(CompareLightDraws(c, a));
    EXPECT_FALSE(CompareLightDraws(a, a));
}

TEST(LightLists, VolumeMatricesScaleTheMeshPerKind)
{
    SLightListView view = SampleLightListView();
    view.viewProjection[0] = Matrix44::Identity();
    view.viewProjection[1] = Matrix44::Identity();
    SRenderLight spot = Light(1);
    spot.position[0] = 3.0f;
    SLightDraw draw;
    BuildLightDraw(spot, view, 1, draw);
    const float radius = std::sin(0.5f) * 4.0f;
    EXPECT_FLOAT_EQ(draw.volume[0].m[0][0], radius);
    EXPECT_FLOAT_EQ(draw.volume[0].m[1][2], -1.0f) << "the forward axis unscaled";
    EXPECT_FLOAT_EQ(draw.volume[0].m[2][1], radius);
    EXPECT_FLOAT_EQ(draw.volume[0].m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(draw.shape[0], std::cos(0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(draw.shape[1], 4.0f - std::cos(0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(draw.forward[2], -1.0f);

    SRenderLight point = Light(0);
    BuildLightDraw(point, view, 1, draw);
    EXPECT_FLOAT_EQ(draw.volume[1].m[1][1], 4.0f);
    EXPECT_EQ(draw.shape[0], 1.0f);
}
