// The Animatix renderer's records on the real renderer over the null GPU,
// with the programs of the build's shader cache: sort groups, states,
// shader variants from keyword bits, atlas batches, constants byte for
// byte, the variants Init requests, and a pool that will not lock.
#include "AnimatixRendererFixture.h"

// Index 511 sets nine keyword bits, so the animatix keys make up 2^9 = 512 of the 576 requests,
// which leaves 64 for other keys such as those of ppAnimatix. A new keyword bit doubles its
// family, and both 576 checks then have to change with it.
TEST_F(AnimatixRendererTest, InitRequestsEveryVariantAndShutdownLetsThemGo)
{
    EXPECT_EQ(renderer->GetRequestedShaderCount(), 576u);
    // The set drops repeated names, so a size of 576 means that many different keys and not merely
    // that many entries.
    std::set<std::string> keys;
    TDynArray<String> names;
    ListAnimatixShaderKeys(names);
    for (const String& name : names)
        keys.insert(name.GetText());
    EXPECT_EQ(keys.size(), 576u);
    struct SCase
    {
        uint32_t index;
        const char* key;
    } cases[] = {{0, "animatix"},
                 {1, "animatix//HDR"},
                 {ANIMATIX_REFRACTION | ANIMATIX_ALPHA_TEST, "animatix//REFRACTION//ALPHA_TEST"},
                 {511, "animatix//HDR//TEXTURE_BLEND//RENDER_TO_TEXTURE//TEXTURE_NO_RGB//REFRACTION//FOG//SPECULAR//"
                       "ALPHA_TEST//OUTLINE"}};
    for (const SCase& c : cases)
        EXPECT_STREQ(GetAnimatixShaderKey(c.index).GetText(), c.key);
    EXPECT_STREQ(GetPPAnimatixShaderKey(PP_ANIMATIX_DESATURATION | PP_ANIMATIX_HUD).GetText(),
                 "ppAnimatix//DESATURATION//HUD");
    renderer->Shutdown();
    EXPECT_EQ(renderer->GetRequestedShaderCount(), 0u);
    EXPECT_EQ(renderer->GetVertexPool(), 0);
}

TEST_F(AnimatixRendererTest, SortGroupsStatesAndVariants)
{
    CTextureRes picture(CPath(String("picture"))), mask(CPath(String("mask"))), alphaOnly(CPath(String("a8")));
    MakeTexture(picture, 64, 32);
    MakeTexture(mask, 16, 16);
    // Format 5 is what brings TEXTURE_NO_RGB into the key of the "on top" row; the other two
    // textures keep format 0 and never get that keyword.
    MakeTexture(alphaOnly, 8, 8, 5);
    // The inputs come first, then the expected record. The sort group decides more than the list:
    // group 41 gets neither HDR nor FOG, group 34 gets HDR alone, and groups 22, 29 and 31 get
    // both. The depth-stencil state also differs between these groups, while the rasterizer
    // follows the cull flag, 0 with it and 2 without.
    struct SCase
    {
        const char* what;
        uint32_t group;
        float refraction;
        bool withMask, noColour, cull;
        // A negative reference turns the alpha test off. Zero does not, which is why the world
        // panel row with 0.0 has ALPHA_TEST in its key.
        float alphaTest;
        // Equals the group except when refraction is active: a scale of 0.5 moves the draw from 41
        // to 40, adds REFRACTION and changes the blend state from 8 to 2. A scale of 0.00005
        // counts as none, so that row matches the plain overlay.
        uint32_t list;
        const char* key;
        uint8_t blend, depthStencil, rasterizer;
    } cases[] = {
        {"overlay", 41, 0.0f, false, false, false, -1.0f, 41, "animatix", 8, 2, 2},
        {"overlay, refraction", 41, 0.5f, false, false, false, -1.0f, 40, "animatix//REFRACTION", 2, 2, 2},
        {"refraction under the threshold", 41, 0.00005f, false, false, false, -1.0f, 41, "animatix", 8, 2, 2},
        {"world panel", 29, 0.0f, true, false, true, 0.0f, 29, "animatix//HDR//TEXTURE_BLEND//FOG//ALPHA_TEST", 8, 31,
         0},
        {"group 31", 31, 0.0f, false, false, false, -1.0f, 31, "animatix//HDR//FOG", 8, 33, 2},
        {"on top", 34, 0.0f, false, true, false, -1.0f, 34, "animatix//HDR//TEXTURE_NO_RGB", 8, 35, 2},
        {"decal", 22, 0.0f, false, false, false, -1.0f, 22, "animatix//HDR//FOG", 8, 23, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows share one tree, so the scale is written on each pass, zero included; otherwise
        // the 0.5 of the second row would carry over into the later ones.
        tree->refr_scale = c.refraction;
        SAnimatixTriangle item = Triangle(c.noColour ? &alphaOnly : &picture);
        item.maskTexture = c.withMask ? &mask : nullptr;
        item.alphaTestRef = c.alphaTest;
        SAnimatixDrawTree call;
        call.sortGroup = c.group;
        call.cullTest = c.cull;
        const std::vector<SDecodedDraw> draws = DrawLayer({item}, call);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].list, c.list);
        EXPECT_EQ(draws[0].key, c.key);
        EXPECT_EQ(draws[0].blend, c.blend);
        EXPECT_EQ(draws[0].depthStencil, c.depthStencil);
        EXPECT_EQ(draws[0].rasterizer, c.rasterizer);
        EXPECT_EQ(draws[0].record.geometry, renderer->GetVertexPool());
        // Without a mask the slot has to read 0, also in the rows that follow the masked world
        // panel.
        EXPECT_EQ(draws[0].record.pixelTextures[1], c.withMask ? mask.GetRenderHandle() : 0);
    }
}

TEST_F(AnimatixRendererTest, VerticesAndConstantsByteForByte)
{
    CTextureRes picture(CPath(String("picture")));
    MakeTexture(picture, 64, 32);
    tree->refr_scale = 0.5f;
    tree->refr_weight = 0.25f;
    tree->sprite_outline_enabled = true;
    // The colour is packed as alpha, red, green, blue from the top byte down. Red is 255/255 * 2 =
    // 2, green 128/255 * 2 = 1.0039 and blue 0. Alpha takes the call's alpha in place of the
    // intensity: 128/255 * 0.5 = 0.2510.
    SAnimatixTriangle item = Triangle(&picture, 0x80FF8000u);
    item.intensity = 2.0f;
    item.alphaTestRef = 0.125f;
    SAnimatixDrawTree call;
    call.alpha = 0.5f;
    const std::vector<SDecodedDraw> draws = DrawLayer({item}, call);
    ASSERT_EQ(draws.size(), 1u);
    const SAnimatixVertex* v = Vertex(draws[0], 0);
    EXPECT_FLOAT_EQ(v->r, 2.0f);
    EXPECT_NEAR(v->g, 1.0039f, 1e-4f);
    EXPECT_FLOAT_EQ(v->b, 0.0f);
    EXPECT_NEAR(v->a, 0.2510f, 1e-4f);
    EXPECT_EQ(Vertex(draws[0], 1)->x, 10.0f);
    EXPECT_EQ(Vertex(draws[0], 2)->maskV, 0.0f);
    const float h = float(r->GetRenderHeight()), w = float(r->GetRenderWidth());
    // In order: the refraction scale, the same scale times height over width, one minus the
    // refraction weight (1 - 0.25 = 0.75), and the triangle's alpha-test reference.
    EXPECT_EQ(Floats(draws[0], "AnimatixRefractionParams", 4), (std::vector<float>{0.5f, 0.5f * h / w, 0.75f, 0.125f}));
    // One texel of the 64 by 32 picture along each axis, stored as two offset pairs: (1/64, 0) and
    // (0, 1/32).
    EXPECT_EQ(Floats(draws[0], "AnimatixOutlineUVOffset", 4), (std::vector<float>{1.0f / 64, 0, 0, 1.0f / 32}));
    EXPECT_EQ(Floats(draws[0], "ObjectToWorld", 12), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(AnimatixRendererTest, AtlasBatchesSplitWhereTheirStateChanges)
{
    CTextureRes atlasTexture(CPath(String("atlas"))), a(CPath(String("a"))), b(CPath(String("b")));
    MakeTexture(atlasTexture, 256, 256);
    Ptr<CAnimatixAtlas> atlas(new CAnimatixAtlas());
    atlas->m_texture = &atlasTexture;
    tree->atlasObject = atlas;
    std::vector<SAnimatixTriangle> items(4, Triangle(&atlasTexture));
    struct SCase
    {
        const char* what;
        int changed; // which triangle differs, -1 none
        int field;   // 0 mask, 1 text batch, 2 alpha test
        std::vector<uint32_t> vertexCounts;
    } cases[] = {
        // Written back to front: the last triangle first.
        {"one batch", -1, 0, {12}},
        {"mask A A A B", 3, 0, {3, 9}},
        {"text batch", 1, 1, {9, 3}},
        {"alpha-test reference", 2, 2, {6, 6}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<SAnimatixTriangle> layer = items;
        // Each triangle starts on mask a, so the mask case tests a switch between two masks rather
        // than between a mask and none.
        for (size_t i = 0; i < layer.size(); ++i)
            layer[i].maskTexture = &a;
        if (c.changed >= 0)
        {
            // The change covers the triangle at this index and those after it, which leaves a
            // single boundary per case. With index 1, triangles 1 to 3 differ from triangle 0; as
            // the last is written first, the draws hold 9 and then 3 vertices.
            for (size_t i = size_t(c.changed); i < layer.size(); ++i)
            {
                if (c.field == 0)
                    layer[i].maskTexture = &b;
                else if (c.field == 1)
                    layer[i].textBatch = 5;
                else
                    layer[i].alphaTestRef = 0.5f;
            }
        }
        const std::vector<SDecodedDraw> draws = DrawLayer(layer);
        std::vector<uint32_t> counts;
        for (const SDecodedDraw& draw : draws)
        {
            counts.push_back(draw.record.count);
            EXPECT_EQ(draw.record.depthBias, 0.0f);
            // In an atlas draw slot 1 holds the atlas texture, whereas the single triangles of the
            // sort group test have their mask there.
            EXPECT_EQ(draw.record.pixelTextures[1], atlasTexture.GetRenderHandle());
        }
        EXPECT_EQ(counts, c.vertexCounts);
    }
    // The tree outlives this test body, but the atlas points at a texture that is local to it, so
    // the link is cut here.
    tree->atlasObject = nullptr;
}

TEST_F(AnimatixRendererTest, SingleTrianglesGetRisingSortDepthsPerLayer)
{
    CTextureRes picture(CPath(String("picture")));
    MakeTexture(picture, 8, 8);
    std::vector<SAnimatixTriangle> items(3, Triangle(&picture));
    const SAnimatixTriangle* layers[2] = {items.data(), items.data()};
    const uint32_t counts[2] = {3, 2};
    SAnimatixDrawTree call;
    call.tree = tree.Get();
    renderer->DrawGathered(call, layers, counts, 2);
    std::vector<float> depths;
    for (const SDecodedDraw& draw : Draws())
        depths.push_back(draw.record.depthBias);
    // The depth rises by 0.01 per triangle and starts again at 0 for the second layer, so 3 and 2
    // triangles give five draws. The comparison of the floats is exact.
    EXPECT_EQ(depths, (std::vector<float>{0.0f, 0.01f, 0.02f, 0.0f, 0.01f}));

    // Nothing at all with r_draw_animatix 0.
    r_draw_animatix.SetInt(0);
    const size_t before = Draws().size();
    renderer->DrawGathered(call, layers, counts, 2);
    EXPECT_EQ(Draws().size(), before);
    // The variable is global, so it goes back to 1 for the tests that run later in the same
    // process.
    r_draw_animatix.SetInt(1);
}

TEST_F(AnimatixRendererTest, APoolThatWillNotLockSkipsTheRestOfThatLayerOnly)
{
    // Room for 12 vertices: a layer of 5 atlas triangles (15) cannot lock,
    // the next layer of 2 (6) and, post-processed, its composite (6) can.
    renderer->Shutdown();
    renderer->Init(12);
    CTextureRes atlasTexture(CPath(String("atlas")));
    MakeTexture(atlasTexture, 64, 64);
    Ptr<CAnimatixAtlas> atlas(new CAnimatixAtlas());
    atlas->m_texture = &atlasTexture;
    tree->atlasObject = atlas;
    CAnimatixObject::CState context;
    context.postProcessEnabled = true;
    tree->playContext = &context;
    std::vector<SAnimatixTriangle> items(5, Triangle(&atlasTexture));
    const SAnimatixTriangle* layers[2] = {items.data(), items.data()};
    // Both layers point at the same array; the second reads only its first two triangles.
    const uint32_t counts[2] = {5, 2};
    SAnimatixDrawTree call;
    call.tree = tree.Get();
    renderer->DrawGathered(call, layers, counts, 2);
    const std::vector<SDecodedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // With post-processing on, the surviving layer is drawn into list 47 and its composite into
    // list 41, the list that a plain overlay uses.
    EXPECT_EQ(draws[0].list, 47u);
    EXPECT_EQ(draws[0].record.count, 6u);
    EXPECT_EQ(draws[1].list, 41u);
    // The cut layer keeps its record (no composite names it).
    EXPECT_EQ(draws[1].record.panel, 2u);
    // The counter goes up once for the layer that was cut, not once for each of its 5 triangles.
    EXPECT_EQ(renderer->GetLayersCut(), 1u);
    tree->playContext = nullptr;
    tree->atlasObject = nullptr;
}
