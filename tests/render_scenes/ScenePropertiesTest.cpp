// Properties of the whole frame on OpenGL: each shadowed light darkens the
// floor behind the box and leaves the open floor as it was; the sun's view
// bias moves its casters away from the sun; a flare fades
// when its occlusion quad is hidden and stays when it is not; a skinned
// decal is drawn where its bone puts it, fainter while its part dissolves;
// a decal whose picture has not arrived yet is not drawn.
#include "GlSceneRig.h"

#include "console/definitions/RendererVars.h"

namespace scene_test
{
namespace
{
using ScenePropertiesTest = GlSceneTest;

struct SShadowCase
{
    const char* name;
    int32_t kind;   // -1 the sun, 0 point, 1 spot
};

// The light stands to the right of the box (the sun shines from the right),
// so the box's shadow falls on the open floor at its left.
TEST_F(ScenePropertiesTest, EachShadowedLightDarkensTheFloorBehindTheBoxOnly)
{
    const Vec3 behind(-2.0f, 0.0f, -0.6f), open(0.6f, 0.0f, 1.4f);
    uint32_t bx = 0, by = 0, ox = 0, oy = 0;
    rig.ScreenOf(behind, bx, by);
    rig.ScreenOf(open, ox, oy);
    const Vec3 position(0.3f, 1.6f, -0.6f);
    for (const SShadowCase c : {SShadowCase{"sun", -1}, SShadowCase{"point", 0}, SShadowCase{"spot", 1}})
    {
        SCOPED_TRACE(c.name);
        SRgb shaded[2], lit[2];
        for (int shadows = 0; shadows < 2; ++shadows)
        {
            rig.BeginScene();
            if (c.kind < 0)
                rig.SetSun(Vec3(-1.0f, -1.0f, 0.1f), Vec3(1, 1, 1), shadows != 0);
            else
                rig.AddLight(c.kind, position, Vec3(-1.3f, -1.3f, 0.0f), 8.0f, Vec3(1, 1, 1), shadows != 0);
            const std::vector<uint8_t> picture = rig.Render();
            ASSERT_FALSE(picture.empty());
            shaded[shadows] = MeanAt(picture, bx, by);
            lit[shadows] = MeanAt(picture, ox, oy);
        }
        EXPECT_GT(shaded[0].Sum(), 150) << "the light reaches the floor there";
        EXPECT_LT(shaded[1].Sum() * 2, shaded[0].Sum()) << "the box's shadow";
        EXPECT_NEAR(lit[1].Sum(), lit[0].Sum(), 12) << "the open floor keeps its light";
    }
}

// Moving a caster along the light does not move its shadow, only whether
// it stands in front of what it shades: a view bias of 10 units pushes the
// sun's casters away from the sun, past the floor, so the box no longer
// shades the floor behind it (pushed towards the sun, it still would).
TEST_F(ScenePropertiesTest, TheSunsViewBiasPushesCastersAwayFromTheSun)
{
    const Vec3 behind(-2.0f, 0.0f, -0.6f);
    uint32_t bx = 0, by = 0;
    rig.ScreenOf(behind, bx, by);
    SRgb shaded[2];
    for (int pushed = 0; pushed < 2; ++pushed)
    {
        r_shadows_csm_depth_view_bias.SetFloat(pushed != 0 ? 10.0f : 0.0f);
        rig.BeginScene();
        rig.SetSun(Vec3(-1.0f, -1.0f, 0.1f), Vec3(1, 1, 1), true);
        const std::vector<uint8_t> picture = rig.Render();
        ASSERT_FALSE(picture.empty());
        shaded[pushed] = MeanAt(picture, bx, by);
    }
    r_shadows_csm_depth_view_bias.SetFloat(0.0f);
    EXPECT_GT(shaded[1].Sum(), shaded[0].Sum() * 2) << "the box's shadow, in place " << shaded[0].Sum()
                                                     << ", pushed " << shaded[1].Sum();
}

// One flare source (one occlusion entry) ten frames in the open, then ten
// behind the box, at frames of 10 ms with fade speed 1: its visibility
// rises while the quad is seen and falls once the box hides it; the
// billboard (drawn over the box: no depth test) follows it.
TEST_F(ScenePropertiesTest, AFlareFadesWhenItsOcclusionQuadIsHidden)
{
    const Vec3 open(0.2f, 1.6f, -2.5f), hidden(-1.0f, 0.45f, -1.4f);
    uint32_t ox = 0, oy = 0, hx = 0, hy = 0;
    rig.ScreenOf(open, ox, oy);
    rig.ScreenOf(hidden, hx, hy);
    std::vector<int> seen, behind;
    SRgb withoutOpen, withoutHidden;
    for (int frame = 0; frame < 21; ++frame)
    {
        rig.BeginScene();
        rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(0.6f, 0.6f, 0.6f), false);
        rig.SetFrameTimes(0.01f * float(frame), 0.01f);
        if (frame < 20)
            rig.AddFlareSource(frame < 10 ? open : hidden, 0.25f, 6, 1.0f);
        const std::vector<uint8_t> picture = rig.Render();
        ASSERT_FALSE(picture.empty());
        if (frame < 10)
            seen.push_back(MeanAt(picture, ox, oy, 1).Sum());
        else if (frame < 20)
            behind.push_back(MeanAt(picture, hx, hy, 1).Sum());
        else
        {
            withoutOpen = MeanAt(picture, ox, oy, 1);
            withoutHidden = MeanAt(picture, hx, hy, 1);
        }
    }
    EXPECT_GT(seen.back(), withoutOpen.Sum() + 200) << "seen: the billboard shows";
    EXPECT_GT(seen.back(), seen.front() + 100) << "it faded in";
    EXPECT_GT(behind.front(), withoutHidden.Sum() + 100) << "just hidden: still showing";
    EXPECT_LT(behind.back(), withoutHidden.Sum() + 15) << "hidden: faded out";
}

// The red disc cut from a skinned mesh, on the floor in front of the box:
// drawn at its vertices with the bone at rest, moved with the bone (and
// gone from where it was), and half as strong on a part half dissolved.
TEST_F(ScenePropertiesTest, ASkinnedDecalFollowsItsBoneAndFadesWithItsPart)
{
    const Vec3 centre(0.0f, 0.0f, 0.6f), offset(-1.4f, 0.0f, 0.4f);
    uint32_t cx = 0, cy = 0, mx = 0, my = 0;
    rig.ScreenOf(centre, cx, cy);
    rig.ScreenOf(centre + offset, mx, my);
    struct SCase
    {
        const char* name;
        bool decal;
        Vec3 offset;
        float partValue;
    };
    const SCase cases[] = {{"no decal", false, Vec3(0, 0, 0), 1.0f},
                           {"at rest", true, Vec3(0, 0, 0), 1.0f},
                           {"moved by its bone", true, offset, 1.0f},
                           {"half dissolved", true, Vec3(0, 0, 0), 0.5f}};
    // Red over green at the disc's centre and where the bone moves it.
    int atCentre[4] = {}, atMoved[4] = {};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        rig.BeginScene();
        rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(0.9f, 0.88f, 0.8f), false);
        if (cases[i].decal)
            rig.AddSkinnedDecal(centre, 0.5f, cases[i].offset, cases[i].partValue);
        const std::vector<uint8_t> picture = rig.Render();
        ASSERT_FALSE(picture.empty());
        const SRgb c = MeanAt(picture, cx, cy), m = MeanAt(picture, mx, my);
        atCentre[i] = c.r - c.g;
        atMoved[i] = m.r - m.g;
    }
    EXPECT_TRUE(rig.Problems().empty()) << rig.Problems().front();
    EXPECT_GT(atCentre[1], atCentre[0] + 60) << "the disc at rest";
    EXPECT_NEAR(atMoved[1], atMoved[0], 6) << "nothing where the bone did not put it";
    EXPECT_GT(atMoved[2], atMoved[0] + 60) << "the disc moved with its bone";
    EXPECT_NEAR(atCentre[2], atCentre[0], 6) << "and gone from its rest place";
    EXPECT_GT(atCentre[3], atCentre[0] + 15) << "a dissolving part's disc still shows";
    EXPECT_LT(atCentre[3], atCentre[1] - 15) << "but fainter";
}

// A decal is often made in the frame that first asks for its picture (a
// shot's mark): in that frame the texture shows the renderer's opaque
// black default, and the decal must leave the floor as it is rather than
// cover its square in black; once the picture has arrived it shows.
TEST_F(ScenePropertiesTest, ADecalWaitsForItsPicture)
{
    const Vec3 centre(0.0f, 0.0f, 0.6f);
    uint32_t cx = 0, cy = 0, ex = 0, ey = 0;
    rig.ScreenOf(centre, cx, cy);
    // Inside the decal's square, outside its disc.
    rig.ScreenOf(centre + Vec3(0.52f, 0.0f, 0.52f), ex, ey);
    for (const bool skinned : {false, true})
    {
        SCOPED_TRACE(skinned ? "skinned" : "placed");
        auto render = [&](uint16_t texture) {
            rig.BeginScene();
            rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(0.9f, 0.88f, 0.8f), false);
            if (texture != 0 && skinned)
                rig.AddSkinnedDecal(centre, 0.6f, Vec3(0, 0, 0), 1.0f, texture);
            else if (texture != 0)
                rig.AddDecal(centre, 0.6f, texture);
            return rig.Render();
        };
        const std::vector<uint8_t> floor = render(0);
        const uint16_t texture = rig.MakeTexture(32, 32, CGlSceneRig::DiscTexels(true));
        ASSERT_NE(texture, 0);
        const std::vector<uint8_t> loading = render(texture);
        rig.WaitForTextures();
        const std::vector<uint8_t> arrived = render(texture);
        ASSERT_FALSE(floor.empty() || loading.empty() || arrived.empty());
        const SRgb bare = MeanAt(floor, cx, cy), first = MeanAt(loading, cx, cy), shown = MeanAt(arrived, cx, cy);
        EXPECT_NEAR(first.Sum(), bare.Sum(), 12) << "still loading: the floor at the centre as it was";
        EXPECT_NEAR(MeanAt(loading, ex, ey).Sum(), MeanAt(floor, ex, ey).Sum(), 12)
            << "still loading: the square's corner as it was";
        EXPECT_GT(shown.r - shown.g, bare.r - bare.g + 60) << "arrived: the red disc";
        EXPECT_NEAR(MeanAt(arrived, ex, ey).Sum(), MeanAt(floor, ex, ey).Sum(), 12)
            << "arrived: clear outside the disc";
    }
}

} // namespace
} // namespace scene_test
