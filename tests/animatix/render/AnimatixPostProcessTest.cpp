// The post-process route of the Animatix renderer: which trees take it,
// the content records in group 47, the record and panel of each layer, the
// composite's states, variants and geometry, target sizes, drawing onto a
// mesh's chunks, the tangent frame of specular sprites and the stereo
// shift, with a fake camera.
#include "AnimatixRendererFixture.h"

#include <cmath>

#include "console/definitions/RendererVars.h"
#include "core/BitSet.h"
#include "resources/GeometryRes.h"

namespace
{
using EFlag = SAnimatixPostProcess::EFlag;

// Stands in for the game's camera, stereo and clock. Tests change its public fields directly
// between draws, and the renderer sees the new values at the next call because the fixture hands
// it a pointer to this object.
class CFakeView : public IAnimatixView
{
public:
    bool GetCamera(SAnimatixViewCamera& out) override
    {
        // The camera is filled in even when the result is false, so the return value alone says
        // whether there is a camera to use.
        out = camera;
        return active;
    }
    // Stereo on: a shift growing with the depth.
    float GetStereoShift(float depth) override { return active ? 0.25f * depth : 0.0f; }
    float GetGameTime() override { return gameTime; }

    // False means no camera and also no stereo shift, so a test that clears it changes both.
    bool active = true;
    SAnimatixViewCamera camera;
    float gameTime = 0.0f;
};

// Looks down +z from the origin: clip = (x f, y f, ., z).
Matrix44 Perspective(float f)
{
    // Points are row vectors here, so the element [2][3] feeds z into w. With f = 1 the point
    // (1,1,4) becomes (1,1,.,4) and lands at 0.25 after the division by w.
    Matrix44 m = Matrix44::Identity();
    m.m[0][0] = f;
    m.m[1][1] = f;
    m.m[2][3] = 1.0f;
    // Without this the identity's 1 would be added to w and the sizes expected in TargetSizes
    // would no longer be simple fractions.
    m.m[3][3] = 0.0f;
    return m;
}

Matrix44 Moved(float x, float y, float z)
{
    Matrix44 m = Matrix44::Identity();
    // The translation lies in the matrix's fourth row, which is why the chunk box test reads
    // m[3][0] for the shift along x.
    m.SetTranslation(Vec3(x, y, z));
    return m;
}

// A mesh of three chunk groups: two parts, none, one.
class CPanelMesh : public CGeometryRes
{
public:
    // Fills in by hand what loading a mesh would supply. The base vertices 0, 100, 200 and start
    // indices 0, 10, 20 differ for each chunk, so a draw record reveals which chunk it came from.
    CPanelMesh() : CGeometryRes(CPath(String("panel_mesh")))
    {
        m_description.chunks.resize(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_description.chunks[i].baseVertex = 100 * i;
            m_description.chunks[i].startIndex = 10 * i;
            // One, two and three triangles, which the draw records show as 3, 6 and 9 indices.
            m_description.chunks[i].triangleCount = i + 1;
        }
        std::vector<SGeometryMesh> groups(3);
        groups[0].firstChunk = 0;
        groups[0].chunkCount = 2;
        groups[0].bounds = AABB(Vec3(0, 0, 0), Vec3(1, 2, 0));
        groups[1].firstChunk = 2;
        // An empty group in the middle. It must yield no draw and no shown box, and must not shift
        // the numbering of the group after it.
        groups[1].chunkCount = 0;
        groups[2].firstChunk = 2;
        groups[2].chunkCount = 1;
        groups[2].bounds = AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1));
        SetMeshes(groups);
        // Nothing is read from a file, so the mesh is marked as loaded by hand.
        SetMetadataLoaded(true);
        // An arbitrary handle that the composite records must carry as their geometry.
        SetRenderHandle(77);
    }
};
} // namespace

// Adds to the base fixture what the post-process route needs: a target texture, a light cube, a
// fake view and a play context that asks for post-processing. Tests then vary the context, the
// view and the draw call.
class AnimatixPostProcessTest : public AnimatixRendererTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below use its renderer and tree.
        AnimatixRendererTest::SetUp();
        MakeTexture(picture, 64, 64);
        MakeTexture(target, 256, 256);
        MakeTexture(lightCube, 8, 8);
        renderer->SetTextures(&target, &lightCube);
        renderer->SetView(&view);
        context.postProcessEnabled = true;
        // The tree keeps a bare pointer to a member of this fixture, which TearDown takes back.
        tree->playContext = &context;
        view.camera.viewProjection = Perspective(1.0f);
        // A different scale from the main matrix, so a target size shows which of the two was
        // used.
        view.camera.alternativeViewProjection = Perspective(2.0f);
    }
    void TearDown() override
    {
        // Taken back before the base tears down, so the tree does not keep the address of a member
        // that is about to go.
        tree->playContext = nullptr;
        // Console variables are global. Tests change these two, and a failed ASSERT leaves a test
        // early, so they are put back here and not at the end of each test.
        r_animatix_pp_enable.SetInt(1);
        r_animatix_force_res.SetFloat(0.0f);
        AnimatixRendererTest::TearDown();
    }
    std::vector<SAnimatixTriangle> Items(uint32_t n) { return std::vector<SAnimatixTriangle>(n, Triangle(&picture)); }
    // Panel numbers in draw records start at 1, while 0 marks a record without a panel. The number
    // must therefore not be 0 here, or the subtraction wraps around.
    const SRenderPanel& Panel(uint32_t index) { return r->GetMainFrame().panels[index - 1]; }
    float Width() const { return float(r->GetRenderWidth()); }
    float Height() const { return float(r->GetRenderHeight()); }

    CTextureRes picture{CPath(String("picture"))}, target{CPath(String("#rtAnimatixTarget"))},
        lightCube{CPath(String("animatix_lightcube"))};
    CAnimatixObject::CState context;
    CFakeView view;
};

// Follows one screen layer through the whole route: its triangles are drawn to the target in list
// 47, then a composite in the layer's own list puts the result on the screen. It also checks the
// record and panel that connect the two steps.
TEST_F(AnimatixPostProcessTest, AnOverlayLayerIsDrawnIntoTheTargetAndComposited)
{
    // A strength other than 1 is an effect, which gives the composite its DESATURATION variant and
    // reappears in the record and the panel.
    context.desaturationStrength = 0.5f;
    std::vector<SAnimatixTriangle> items = Items(2);
    // Stretches the second triangle to (30,20), so the layer's bounds become 30 by 20 with unequal
    // sides. Swapped axes in the composite would then show.
    items[1].vertices[2] = {30, 20, 1, 0, 1, 0};
    const std::vector<SDecodedDraw> draws = DrawLayer(items);
    // Two content records and one composite.
    ASSERT_EQ(draws.size(), 3u);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].list, 47u);
        EXPECT_EQ(draws[i].key, "animatix//RENDER_TO_TEXTURE");
        EXPECT_EQ(draws[i].blend, 20);
        EXPECT_EQ(draws[i].depthStencil, 2);
        // The lowest flag bit is set for composites placed in the world;
        // CompositeStatesFollowTheSortGroup checks it for each sort group.
        EXPECT_EQ(draws[i].record.flags & 1u, 0u);
        EXPECT_EQ(draws[i].record.panel, 0u);
    }
    const SDecodedDraw& composite = draws[2];
    EXPECT_EQ(composite.list, 41u);
    EXPECT_EQ(composite.key, "ppAnimatix//DESATURATION");
    EXPECT_EQ(composite.blend, 15);
    EXPECT_EQ(composite.depthStencil, 2);
    EXPECT_EQ(composite.record.flags & 1u, 0u);
    // The number of the first panel, which Panel(1) looks up below.
    EXPECT_EQ(composite.record.panel, 1u);
    EXPECT_EQ(composite.record.count, 6u);
    EXPECT_EQ(composite.record.pixelTextures[0], target.GetRenderHandle());
    // Two triangles over the layer's screen bounds, texture coordinates
    // flipped within them.
    const float expected[6][4] = {{0, 0, 0, 20}, {30, 20, 30, 0}, {0, 20, 0, 0},
                                  {0, 0, 0, 20}, {30, 0, 30, 20}, {30, 20, 30, 0}};
    for (uint32_t i = 0; i < 6; ++i)
    {
        // Across, u equals x. Down, v is 20 - y, so the corner at y = 0 reads v = 20 and the one
        // at y = 20 reads v = 0.
        const SAnimatixVertex* v = Vertex(composite, i);
        EXPECT_EQ((std::vector<float>{v->x, v->y, v->u, v->v}), (std::vector<float>(expected[i], expected[i] + 4)))
            << i;
        EXPECT_EQ(v->a, 1.0f);
    }

    ASSERT_EQ(renderer->GetPostProcessCount(), 1u);
    const SAnimatixPostProcess& record = renderer->GetPostProcess(0);
    EXPECT_EQ(record.firstRecord, 0u);
    EXPECT_EQ(record.recordCount, 2u);
    // The least x, y, z followed by the greatest. The composite's corners come from these same
    // bounds.
    EXPECT_EQ((std::vector<float>(record.box, record.box + 6)), (std::vector<float>{0, 0, 0, 30, 20, 0}));
    EXPECT_FALSE(record.chunkBox);
    const bool flags[EFlag::FLAG_COUNT] = {false, true, false, false, true};
    // Compares the flags in the order of EFlag, so a flag added to the enum needs a place in this
    // array.
    EXPECT_TRUE(std::equal(flags, flags + EFlag::FLAG_COUNT, record.flags));
    EXPECT_EQ(record.desaturation, 0.5f);
    EXPECT_EQ((std::vector<float>(record.desaturationColor, record.desaturationColor + 3)),
              (std::vector<float>{1, 1, 1}));
    // An overlay's target covers the whole viewport, however small the layer is.
    EXPECT_EQ(record.targetWidth, Width());
    EXPECT_EQ(record.targetHeight, Height());

    // The panel the render side draws the two records by: from the screen's
    // corner, y0 + y1 tall, the desaturation passed on.
    const SRenderPanel& panel = Panel(1);
    EXPECT_EQ(panel.first, 0u);
    EXPECT_EQ(panel.count, 2u);
    EXPECT_EQ(panel.right, 30.0f);
    EXPECT_EQ(panel.bottom, 20.0f);
    EXPECT_EQ(panel.margins, 0);
    // The desaturation colour in the first three places and the strength in the fourth.
    EXPECT_EQ((std::vector<float>(panel.values, panel.values + 4)), (std::vector<float>{1, 1, 1, 0.5f}));

    // The next layer's records follow: its record counts from there.
    DrawLayer(Items(3));
    ASSERT_EQ(renderer->GetPostProcessCount(), 2u);
    // The count runs over content records only. The first layer's composite is not included, so
    // the second layer starts at 2 and not at 3.
    EXPECT_EQ(renderer->GetPostProcess(1).firstRecord, 2u);
    EXPECT_EQ(Panel(2).first, 2u);
}

// Walks through the conditions for the route, then through the effects that choose the composite's
// variant. A refused tree is still drawn, directly into its own sort group.
TEST_F(AnimatixPostProcessTest, WhichTreesArePostProcessedAndWithWhat)
{
    // Centred on the origin and flat, so with the camera at z = -away the distance is the table's
    // number.
    const AABB bounds(Vec3(-1, -1, 0), Vec3(1, 1, 0));
    struct SCase
    {
        const char* what;
        bool enabled;       // r_animatix_pp_enable
        bool asked;         // the play's postProcessEnabled
        float away;         // the panel's distance from the camera
        // White is neutral; any other colour in the table turns desaturation on.
        uint32_t colour;
        // 1 is neutral and 0 is an effect, the reverse of the chromatic and amplitude columns,
        // where zero means off.
        float strength;
        Vec2 chromatic;
        float amplitude;
        const char* composite; // "" when not post-processed
        // Chromatic aberration is the one effect here that asks for a margin, in the record's flag
        // as well as in the panel.
        bool margin;
    } cases[] = {
        {"switched off", false, true, 5, 0xFFFFFFFFu, 1.0f, {}, 0, "", false},
        {"not asked by the play", true, false, 5, 0xFFFFFFFFu, 1.0f, {}, 0, "", false},
        {"20 units away", true, true, 20, 0xFFFFFFFFu, 1.0f, {}, 0, "", false},
        {"10 units away, no effect", true, true, 10, 0xFFFFFFFFu, 1.0f, {}, 0, "ppAnimatix//FOG", false},
        {"desaturation colour", true, true, 10, 0xFFFF0000u, 1.0f, {}, 0, "ppAnimatix//DESATURATION//FOG", false},
        {"desaturation strength", true, true, 10, 0xFFFFFFFFu, 0.0f, {}, 0, "ppAnimatix//DESATURATION//FOG", false},
        {"chromatic aberration", true, true, 10, 0xFFFFFFFFu, 1.0f, {0.0f, 0.01f}, 0,
         "ppAnimatix//CHROMATIC_ABERRATION//FOG", true},
        {"distortion", true, true, 10, 0xFFFFFFFFu, 1.0f, {}, 0.2f, "ppAnimatix//DISTORTION//FOG", false},
    };
    view.gameTime = 3.0f;
    context.distortionAnimationSpeed = 2.0f;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        r_animatix_pp_enable.SetInt(c.enabled ? 1 : 0);
        // Every row sets all the context fields it varies, so no effect carries over from the row
        // before.
        context.postProcessEnabled = c.asked;
        context.desaturationColor = c.colour;
        context.desaturationStrength = c.strength;
        context.chromaticAberration = c.chromatic;
        context.distortionAmplitude = c.amplitude;
        view.camera.position = Vec3(0, 0, -c.away);
        SAnimatixDrawTree call;
        call.sortGroup = 29;
        call.bounds = &bounds;
        // Records pile up over the rows, so a refused tree is recognised by an unchanged count and
        // an accepted one by the last record.
        const uint32_t before = renderer->GetPostProcessCount();
        const std::vector<SDecodedDraw> draws = DrawLayer(Items(1), call);
        if (*c.composite == '\0')
        {
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].list, 29u);
            // The direct draw applies fog itself. On the post-process route the content lacks FOG
            // and the composite has it, so fog is applied once.
            EXPECT_EQ(draws[0].key, "animatix//HDR//FOG");
            EXPECT_EQ(renderer->GetPostProcessCount(), before);
            continue;
        }
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].key, "animatix//HDR//RENDER_TO_TEXTURE");
        EXPECT_EQ(draws[1].key, c.composite);
        const SAnimatixPostProcess& record = renderer->GetPostProcess(renderer->GetPostProcessCount() - 1);
        EXPECT_EQ(record.flags[EFlag::MARGIN], c.margin);
        EXPECT_EQ(Panel(draws[1].record.panel).margins, c.margin ? 1 : 0);
        if (c.amplitude != 0.0f)
        {
            // The phase: game time times the animation speed.
            EXPECT_EQ((std::vector<float>(record.distortion, record.distortion + 3)),
                      (std::vector<float>{0.2f, 1.0f, 6.0f}));
        }
    }
}

// The sort group decides the composite's depth state, its fog and whether it lies in the world.
// The two rows for group 29 show that the HUD flag alone changes the depth state from 31 to 34.
TEST_F(AnimatixPostProcessTest, CompositeStatesFollowTheSortGroup)
{
    struct SCase
    {
        uint32_t group;
        bool hud;
        uint8_t compositeDepthStencil;
        const char* composite;
        // Expected value of the record's lowest flag bit. It does not follow fog: group 34 lies in
        // the world but has no FOG variant.
        bool world;
    } cases[] = {
        {41, false, 2, "ppAnimatix", false},
        {22, false, 23, "ppAnimatix//FOG", true},
        {29, false, 31, "ppAnimatix//FOG", true},
        {30, false, 32, "ppAnimatix//FOG", true},
        {31, false, 5, "ppAnimatix//FOG", true},
        {34, false, 35, "ppAnimatix", true},
        {29, true, 34, "ppAnimatix//HUD//FOG", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.group << (c.hud ? " hud" : ""));
        SAnimatixDrawTree call;
        call.sortGroup = c.group;
        call.hud = c.hud;
        // Asks for culling, yet the composite is expected with rasterizer state 0 below.
        call.cullTest = true;
        // Three different offsets, so a mixed-up axis shows in the matrix checks.
        call.transform = Moved(1, 2, 3);
        const std::vector<SDecodedDraw> draws = DrawLayer(Items(1), call);
        ASSERT_EQ(draws.size(), 2u);
        // The content: drawn in panel coordinates, whatever the transform.
        EXPECT_EQ(draws[0].depthStencil, 2);
        EXPECT_EQ(Floats(draws[0], "ObjectToWorld", 12), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
        EXPECT_EQ(draws[1].list, c.group);
        EXPECT_EQ(draws[1].depthStencil, c.compositeDepthStencil);
        EXPECT_EQ(draws[1].key, c.composite);
        EXPECT_EQ(draws[1].rasterizer, 0);
        EXPECT_EQ((draws[1].record.flags & 1u) != 0, c.world);
        // The constants hold three rows of four with the translation last in each, so 1, 2 and 3
        // stand at places 3, 7 and 11. The composite alone carries the call's transform, which
        // keeps it from being applied twice.
        EXPECT_EQ(Floats(draws[1], "ObjectToWorld", 12), (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}));
    }
}

// Checks how the target's size is chosen: from the panel's projected size where that can be
// measured, else from the full viewport or the forced percentage.
TEST_F(AnimatixPostProcessTest, TargetSizes)
{
    // The least x, y, z and then the greatest, a square of 2 units around the panel's origin.
    const float rect[6] = {-1, -1, 0, 1, 1, 0};
    struct SCase
    {
        const char* what;
        uint32_t group;
        float z;          // the panel's distance ahead of the camera
        // A percentage, with 0 for not forced. At 50 the world panel takes half the viewport on
        // each axis in place of its projected quarter, while the overlay keeps the full size.
        float forceRes;
        bool camera;
        float width, height; // as fractions of the viewport's width
    } cases[] = {
        // f 1: the 2-unit square at 4 units spans a quarter of the clip
        // range, times half the viewport's width on both axes.
        {"world panel", 29, 4, 0, true, 0.25f, 0.25f},
        {"alternative matrices", 31, 4, 0, true, 0.5f, 0.5f},
        {"behind the camera", 29, -4, 0, true, 1.0f, -1.0f},
        {"no camera", 29, 4, 0, false, 1.0f, -1.0f},
        {"forced 50 percent", 29, 4, 50, true, 0.5f, -0.5f},
        {"overlay, forced", 41, 4, 50, true, 1.0f, -1.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        r_animatix_force_res.SetFloat(c.forceRes);
        // Without a camera there is nothing to project with, and the target falls back to the full
        // viewport, as it does for a panel behind the camera.
        view.active = c.camera;
        SAnimatixDrawTree call;
        call.sortGroup = c.group;
        call.transform = Moved(0, 0, c.z);
        // The overlay row passes no canvas rectangle; its size does not come from a projection.
        call.canvasRect = c.group == 41 ? nullptr : rect;
        DrawLayer(Items(1), call);
        const SAnimatixPostProcess& record = renderer->GetPostProcess(renderer->GetPostProcessCount() - 1);
        // A negative height is that fraction of the viewport's height.
        const float height = c.height < 0.0f ? -c.height * Height() : std::min(c.height * Width(), Height());
        EXPECT_FLOAT_EQ(record.targetWidth, c.width * Width());
        EXPECT_FLOAT_EQ(record.targetHeight, height);
    }
    // The largest width over all the rows, which the smaller targets in between do not bring down.
    EXPECT_EQ(renderer->GetLargestTargetWidth(), Width());
}

// Triangles of an atlas layer are joined into batches, so a record must count the batches drawn
// and not the triangles handed in.
TEST_F(AnimatixPostProcessTest, AtlasLayersCountTheirBatches)
{
    CTextureRes atlasTexture(CPath(String("atlas"))), mask(CPath(String("mask")));
    MakeTexture(atlasTexture, 128, 128);
    Ptr<CAnimatixAtlas> atlas(new CAnimatixAtlas());
    atlas->m_texture = &atlasTexture;
    // Set here to see it passed on as the record's texelAtlas.
    atlas->m_texelEntries = true;
    tree->atlasObject = atlas;
    std::vector<SAnimatixTriangle> items(3, Triangle(&atlasTexture));
    // The mask sets the first triangle apart from the other two. The layer's three triangles thus
    // make two batches: one with the mask and one holding the remaining pair.
    items[0].maskTexture = &mask;
    // Both layers read the same array, the second only its first triangle.
    const SAnimatixTriangle* layers[2] = {items.data(), items.data()};
    const uint32_t counts[2] = {3, 1};
    SAnimatixDrawTree call;
    call.tree = tree.Get();
    renderer->DrawGathered(call, layers, counts, 2);
    ASSERT_EQ(renderer->GetPostProcessCount(), 2u);
    EXPECT_EQ(renderer->GetPostProcess(0).recordCount, 2u);
    EXPECT_TRUE(renderer->GetPostProcess(0).texelAtlas);
    // Counted in batches, 2, where counting triangles would have given 3.
    EXPECT_EQ(renderer->GetPostProcess(1).firstRecord, 2u);
    EXPECT_EQ(renderer->GetPostProcess(1).recordCount, 1u);
    EXPECT_EQ(Panel(2).first, 2u);
    EXPECT_EQ(Panel(2).count, 1u);
    // The atlas points at a texture local to this test, while the tree belongs to the fixture and
    // lives on into TearDown.
    tree->atlasObject = nullptr;
}

// With a mesh, each enabled chunk group gets its own content, record and panel, and its composite
// is drawn once for each part of the group with the mesh's own vertices.
TEST_F(AnimatixPostProcessTest, DrawnOntoTheEnabledChunksOfAMesh)
{
    CPanelMesh mesh;
    // One bit for each group of the mesh, not for each of its parts. The empty group's bit is set
    // too, so it is the missing parts that leave it out.
    CBitSet enabled(3);
    enabled.Set(0);
    enabled.Set(1);
    enabled.Set(2);
    const AABB boxes[3] = {AABB(Vec3(0, 0, 0), Vec3(0.5f, 1, 0)), AABB(Vec3(0.5f, 0, 0), Vec3(1, 1, 0)),
                           AABB(Vec3(0, 0.5f, 0), Vec3(1, 1, 0))};
    const AABB bounds(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    SAnimatixDrawTree call;
    call.sortGroup = 29;
    call.transform = Moved(10, 0, 0);
    call.bounds = &bounds;
    call.mesh = &mesh;
    call.chunks = &enabled;
    call.chunkBoxes = boxes;
    call.chunkBoxCount = 3;
    // Far away, yet post-processed: with several chunks the distance is
    // not measured.
    view.camera.position = Vec3(0, 0, -1000);
    std::vector<float> boxesShown;
    // Notes the left edge of each box after moving it by the transform, which is enough to tell
    // the boxes apart.
    renderer->SetChunkBoxDrawer([&boxesShown](const AABB& box, const Matrix44& transform) {
        boxesShown.push_back(box.min.x + transform.m[3][0]);
    });
    // Switched on for this one draw only, as TearDown does not reset it.
    r_show_box_animatix_chunks.SetInt(1);
    const std::vector<SDecodedDraw> draws = DrawLayer(Items(1), call);
    r_show_box_animatix_chunks.SetInt(0);
    // The boxes shown are the mesh groups' own bounds: 0 + 10 for group 0 and -1 + 10 for group 2.
    // The rectangle passed for group 2 starts at x = 0 and would have given 10.
    EXPECT_EQ(boxesShown, (std::vector<float>{10, 9}));
    // Group 1 has no parts: groups 0 (two parts) and 2 (one part).
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].list, 47u);
    EXPECT_EQ(draws[3].list, 47u);
    struct SPart
    {
        // Position in the list of draws. Places 0 and 3 are the content draws checked above, so
        // the composites stand at 1, 2 and 4.
        size_t draw;
        // Both parts of group 0 share panel 1. Group 2 has panel 2 and not 3, since the empty
        // group uses no number.
        uint32_t panel, baseVertex, startIndex, count;
        float boundsMinX;
    } parts[] = {{1, 1, 0, 0, 3, 10}, {2, 1, 100, 10, 6, 10}, {4, 2, 200, 20, 9, 9}};
    for (const SPart& p : parts)
    {
        SCOPED_TRACE(p.draw);
        const SDrawRecord& record = draws[p.draw].record;
        EXPECT_EQ(draws[p.draw].key, "ppAnimatix//USE_MESHVERTEX//FOG");
        EXPECT_EQ(record.geometry, 77);
        EXPECT_EQ(record.panel, p.panel);
        EXPECT_EQ(record.baseVertex, int32_t(p.baseVertex));
        EXPECT_EQ(record.startIndex, p.startIndex);
        EXPECT_EQ(record.count, p.count);
        // The chunk's own bounds, moved by the transform.
        EXPECT_EQ(record.boundsMin[0], p.boundsMinX);
    }
    ASSERT_EQ(renderer->GetPostProcessCount(), 2u);
    EXPECT_TRUE(renderer->GetPostProcess(1).chunkBox);
    // This is the third box passed in. Boxes are looked up by the group's number, so the skipped
    // group does not shift them, although the record is only the second.
    EXPECT_EQ((std::vector<float>(renderer->GetPostProcess(1).box, renderer->GetPostProcess(1).box + 6)),
              (std::vector<float>{0, 0.5f, 0, 1, 1, 0}));
    // Set although no chromatic aberration was asked for.
    EXPECT_TRUE(renderer->GetPostProcess(1).flags[EFlag::MARGIN]);

    // A cleared bit leaves its chunk out.
    enabled.Unset(0);
    // Group 2 alone remains, with one content draw and one composite.
    EXPECT_EQ(DrawLayer(Items(1), call).size(), 2u);
}

// Covers two values that come from the view: the tangent frame given to sprites with a normal
// texture, and the stereo shift stored in each vertex's w.
TEST_F(AnimatixPostProcessTest, SpecularSpritesAndTheStereoShift)
{
    // Draws the sprite directly, so the single record is the specular one.
    context.postProcessEnabled = false;
    CTextureRes normals(CPath(String("normals")));
    MakeTexture(normals, 8, 8);
    // The view's x and z are swapped against the world's, so the expected matrix differs from the
    // one for an unturned camera.
    view.camera.axes[0] = Vec3(0, 0, 1);
    view.camera.axes[1] = Vec3(0, 1, 0);
    view.camera.axes[2] = Vec3(1, 0, 0);
    // The fake view returns a quarter of the depth, so 8 gives the shift of 2 expected in every
    // vertex.
    tree->stereoDistance = 8.0f;
    SAnimatixTriangle item = Triangle(&picture);
    item.normalTexture = &normals;
    item.specularIntensity = 0.5f;
    item.specularPower = 12.0f;
    const std::vector<SDecodedDraw> draws = DrawLayer({item});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].key, "animatix//SPECULAR");
    EXPECT_EQ(draws[0].record.pixelTextures[3], normals.GetRenderHandle());
    EXPECT_EQ(draws[0].record.pixelTextures[4], lightCube.GetRenderHandle());
    // Rows: tangent (the view's x negated), bitangent, normal per axis.
    EXPECT_EQ(Floats(draws[0], "AnimatixTangentToWorld", 12),
              (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0}));
    EXPECT_EQ(Floats(draws[0], "AnimatixSpecularParams", 4), (std::vector<float>{0.5f, 12.0f, 0, 0}));
    // Every vertex carries the camera's shift at the tree's stereo distance.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Vertex(draws[0], i)->w, 2.0f);
    // An inactive view returns no shift, so w falls back to 0 even though the tree still has its
    // stereo distance.
    view.active = false;
    EXPECT_EQ(Vertex(DrawLayer({item})[0], 0)->w, 0.0f);
}

// Calls the frame function directly, without renderer or fixture, to check the rotation angle that
// the sprite test above leaves out.
TEST(AnimatixTangentToWorld, TurnsAboutTheViewDirection)
{
    const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    float rows[12];
    // The angle is in radians. Pi as a float is not exact, so its sine is a tiny number and not 0,
    // and the results are compared with a tolerance.
    GetAnimatixTangentToWorld(axes, 3.14159265f, rows);
    // Half a turn: the tangent back to +x, the bitangent to -y, the normal
    // kept.
    const float expected[12] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(rows[i], expected[i], 1e-6f) << i;
    // Any turn keeps the frame orthonormal.
    GetAnimatixTangentToWorld(axes, 0.7f, rows);
    // The vectors are the matrix's columns, so their parts lie four places apart: 0, 4, 8 for the
    // tangent and 1, 5, 9 for the bitangent.
    const Vec3 t(rows[0], rows[4], rows[8]), b(rows[1], rows[5], rows[9]);
    EXPECT_NEAR(t.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(t.x * b.x + t.y * b.y + t.z * b.z, 0.0f, 1e-6f);
    // At angle 0 the tangent is -x, hence the minus sign; at half a turn the same formula gives
    // the +1 expected above.
    EXPECT_NEAR(t.x, -std::cos(0.7f), 1e-6f);
}
