// 2D animation drawn by the Animatix renderer through the renderer's whole
// frame on OpenGL, against reviewed goldens: a sprite under a mask with its
// outline, a text object (the shipped font's glyphs drawn into the text
// target, shown by the object's sprite), and a sprite composited through
// the Animatix post-process with desaturation beside the same sprite drawn
// directly, on the screen and on world panels in the scene.
#include "GlSceneRig.h"

#include "animatix/AnimatixObject.h"
#include "animatix/AnimatixRenderer.h"
#include "animatix/AnimatixText.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/PadPictureAtlas.h"
#include "resources/TextureRes.h"
#include "support/GoldenImage.h"

#include <cmath>

namespace scene_test
{
namespace
{
constexpr golden::STolerance kAnimatixTolerance{4, 60};

// RGBA8 pictures, top row first.
std::vector<uint8_t> TexelPicture(uint32_t size, uint8_t (*texel)(uint32_t x, uint32_t y, uint32_t channel))
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                rgba[(size_t(y) * size + x) * 4 + c] = texel(x, y, c);
    return rgba;
}

// A star of four points in warm colours on transparent texels.
uint8_t Star(uint32_t x, uint32_t y, uint32_t c)
{
    const float dx = (float(x) + 0.5f) / 32.0f - 1.0f, dy = (float(y) + 0.5f) / 32.0f - 1.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const bool inside = r < 0.45f + 0.45f * std::fabs(std::cos(2.0f * angle));
    const uint8_t colour[4] = {240, uint8_t(80 + 150 * (y / 64.0f)), 40, 255};
    return inside ? colour[c] : (c == 3 ? 0 : colour[c]);
}

// Alpha falling from opaque at the left to clear at the right.
uint8_t Fade(uint32_t x, uint32_t, uint32_t c)
{
    return c == 3 ? uint8_t(255 - x * 4) : 255;
}

// Squares of red, green, blue and white.
uint8_t Quarters(uint32_t x, uint32_t y, uint32_t c)
{
    static const uint8_t colours[4][4] = {{220, 40, 40, 255}, {40, 200, 60, 255}, {50, 70, 230, 255},
                                          {240, 240, 240, 255}};
    return colours[(x / 16) % 2 + 2 * ((y / 16) % 2)][c];
}

// A grey-blue checker behind everything.
uint8_t Backdrop(uint32_t x, uint32_t y, uint32_t c)
{
    const uint8_t v = ((x / 8) + (y / 8)) % 2 == 0 ? 70 : 50;
    return c == 3 ? 255 : uint8_t(v + (c == 2 ? 30 : 0));
}

// The font manager drawing into the frame's render list as the program's
// 2D animations do (the shipped font "generic"), and its clean-up.
struct STextDrawing
{
    explicit STextDrawing(CGlSceneRig& rig)
        : drawer(rig.Renderer(), &rig.Resources().shaders), glyphs(drawer), fonts(fontResources)
    {
        drawer.Init(8192);
        fonts.Init(&rig.Resources().shaders);
        fonts.SetDrawTarget(&glyphs);
    }
    ~STextDrawing()
    {
        fonts.Shutdown();
        fontResources.Clear();
        drawer.Release();
    }

    CLineRender drawer;
    CLineTextTarget glyphs;
    CResourceManager<CFontRes> fontResources{String("generic")};
    CFontManager fonts;
};

class AnimatixGoldensTest : public GlSceneTest
{
protected:
    void SetUp() override
    {
        GlSceneTest::SetUp();
        animatix = std::make_unique<CAnimatixRenderer>(rig.Renderer(), &rig.Resources().shaders);
        animatix->SetTextures(rig.Resources().textures.GetByName(String("#rtAnimatixTarget")), nullptr);
        animatix->Init(4096);
        backdrop = Texture(64, Backdrop);
    }
    void TearDown() override
    {
        for (CAnimatixObject::Handle& tree : trees)
            tree->Clear();
        animatix.reset();
        GlSceneTest::TearDown();
    }
    CTextureRes* Texture(uint32_t size, uint8_t (*texel)(uint32_t, uint32_t, uint32_t))
    {
        const std::string name = "animatix_" + std::to_string(textures.size());
        textures.push_back(std::make_unique<CTextureRes>(CPath(String(name.c_str()))));
        textures.back()->SetRenderHandle(rig.MakeTexture(size, size, TexelPicture(size, texel)));
        return textures.back().get();
    }
    CAnimatixObject& Tree()
    {
        trees.push_back(CAnimatixObject::Handle(new CAnimatixObject(String("tree"))));
        return *trees.back();
    }
    // Two triangles over the rectangle (pixels, y up), the whole texture
    // and mask on it.
    static void Quad(CTextureRes* texture, float x0, float y0, float x1, float y1, std::vector<SAnimatixTriangle>& out)
    {
        SAnimatixTriangle a;
        a.texture = texture;
        a.color = 0xFFFFFFFFu;
        a.vertices[0] = {x0, y0, 0, 1, 0, 1};
        a.vertices[1] = {x1, y0, 1, 1, 1, 1};
        a.vertices[2] = {x1, y1, 1, 0, 1, 0};
        SAnimatixTriangle b = a;
        b.vertices[1] = {x1, y1, 1, 0, 1, 0};
        b.vertices[2] = {x0, y1, 0, 0, 0, 0};
        out.push_back(a);
        out.push_back(b);
    }
    void Draw(CAnimatixObject& tree, const std::vector<SAnimatixTriangle>& items, SAnimatixDrawTree call = {})
    {
        call.tree = &tree;
        const SAnimatixTriangle* layers[1] = {items.data()};
        const uint32_t counts[1] = {uint32_t(items.size())};
        animatix->DrawGathered(call, layers, counts, 1);
    }
    void DrawBackdrop()
    {
        std::vector<SAnimatixTriangle> items;
        Quad(backdrop, 0, 0, float(kWidth), float(kHeight), items);
        Draw(Tree(), items);
    }
    void ExpectGolden(const char* name)
    {
        const std::vector<uint8_t> picture = rig.Render();
        ASSERT_FALSE(picture.empty()) << "no presented picture";
        EXPECT_TRUE(golden::MatchesGolden(name, picture, kWidth, kHeight, kAnimatixTolerance));
    }

    std::unique_ptr<CAnimatixRenderer> animatix;
    std::vector<std::unique_ptr<CTextureRes>> textures;
    std::vector<CAnimatixObject::Handle> trees;
    CTextureRes* backdrop = nullptr;
};
} // namespace

// Left, the star alone; right, the star under the fading mask with its
// outline: a dark rim around the points, fading out towards the right.
TEST_F(AnimatixGoldensTest, ASpriteWithMaskAndOutline)
{
    CTextureRes* star = Texture(64, Star);
    CTextureRes* fade = Texture(64, Fade);
    rig.WaitForTextures();
    DrawBackdrop();
    std::vector<SAnimatixTriangle> plain;
    Quad(star, 30, 30, 150, 150, plain);
    Draw(Tree(), plain);
    std::vector<SAnimatixTriangle> masked;
    Quad(star, 170, 30, 290, 150, masked);
    for (SAnimatixTriangle& item : masked)
        item.maskTexture = fade;
    CAnimatixObject& outlined = Tree();
    outlined.sprite_outline_enabled = true;
    Draw(outlined, masked);
    ExpectGolden("animatix_sprite_mask_outline");
}

// "Corvane" in the shipped font, outlined, drawn into the text target as
// a text object's glyphs are and shown twice by sprites over its area: as
// it is, and tinted green and twice as large.
TEST_F(AnimatixGoldensTest, ATextObject)
{
    STextDrawing drawing(rig);
    CFontManager& fonts = drawing.fonts;
    CTextureRes* textTarget = rig.Resources().textures.GetByName(String("#rtAnimatixText"));
    ASSERT_NE(textTarget, nullptr);
    // Measuring loads the font; its page must be in before the picture.
    const String font("generic");
    const char16_t* text = u"Corvane";
    float width = 0.0f, height = 0.0f;
    fonts.MeasureTextBlockW(text, font, width, height);
    ASSERT_GT(width, 0.0f);
    rig.WaitForTextures();
    DrawBackdrop();
    const int count = fonts.DrawTextBlockW(Vec2(0.0f, 0.0f), 0xFFFFFFFFu, text, font, 5, 0, 48, 1.0f, 0.0f, nullptr,
                                           1.0f, 0);
    ASSERT_GT(count, 0);
    // The run's area in the 2048 x 1024 text target, as the text layout
    // gives it to the object's sprite.
    const float u = width / 2048.0f, v = height / 1024.0f;
    uint32_t run = 0;
    SRenderTextRun& record = rig.Frame().AddTextRun(run);
    record = SRenderTextRun{0, uint32_t(count), 0.0f, 0.0f, u, v};
    std::vector<SAnimatixTriangle> items;
    Quad(textTarget, 20, 120, 20 + width, 120 + height, items);
    Quad(textTarget, 20, 30, 20 + 2 * width, 30 + 2 * height, items);
    for (size_t i = 0; i < items.size(); ++i)
    {
        items[i].textBatch = run;
        items[i].color = i < 2 ? 0xFFFFFFFFu : 0xFF80FF80u;
        for (CAnimatixObject::SVertex& corner : items[i].vertices)
        {
            corner.u *= u;
            corner.v *= v;
        }
    }
    Draw(Tree(), items);
    ExpectGolden("animatix_text_object");
}

// A key's name on its cap, drawn into the text target as a HUD prompt's is
// and shown over the backdrop: the cap stands whole behind the name, the
// name's letters in the caps' ink on it. Where the cap were cut away round
// a letter the backdrop (bluer than anything the cap or its ink gives)
// would show through.
TEST_F(AnimatixGoldensTest, AKeysNameStandsOnAWholeCap)
{
    // Every pad picture is one white texture.
    struct SWhiteCaps : IPadPictureAtlas
    {
        bool FindEntry(const String&, const String&, CTextureRect& out) override
        {
            out.texture = cap;
            out.uvMin = Vec2(0.0f, 0.0f);
            out.uvMax = Vec2(1.0f, 1.0f);
            out.width = out.height = 64.0f;
            out.notOwned = true;
            return true;
        }
        CTextureRes* cap = nullptr;
    } caps;
    STextDrawing drawing(rig);
    CFontManager& fonts = drawing.fonts;
    caps.cap = Texture(64, [](uint32_t, uint32_t, uint32_t) -> uint8_t { return 255; });
    fonts.SetPictureAtlas(&caps, String("caps"));
    CTextureRes* textTarget = rig.Resources().textures.GetByName(String("#rtAnimatixText"));
    ASSERT_NE(textTarget, nullptr);
    const String font("generic");
    const char16_t* text = u"\u00AC\u00ACHEM\u00AC\u00AC";
    const std::vector<uint32_t> onTheCap(std::char_traits<char16_t>::length(text), (1u << 24) | kKeyCapInk);
    float width = 0.0f, height = 0.0f;
    fonts.MeasureTextBlockW(text, font, width, height);
    ASSERT_GT(width, 0.0f);
    rig.WaitForTextures();
    DrawBackdrop();
    const int count = fonts.DrawTextBlockW(Vec2(0.0f, 0.0f), 0xFFFFFFFFu, text, font, 0, 0, 48, 1.0f, 0.0f,
                                           onTheCap.data(), 1.0f, 0);
    ASSERT_GT(count, 1);
    const float u = width / 2048.0f, v = height / 1024.0f;
    uint32_t run = 0;
    rig.Frame().AddTextRun(run) = SRenderTextRun{0, uint32_t(count), 0.0f, 0.0f, u, v};
    // Twice the size, in the middle rows, so the rows are the same whichever
    // way up the picture comes back.
    const float x0 = 20.0f, y0 = (float(kHeight) - 2.0f * height) * 0.5f;
    std::vector<SAnimatixTriangle> items;
    Quad(textTarget, x0, y0, x0 + 2.0f * width, y0 + 2.0f * height, items);
    for (SAnimatixTriangle& item : items)
    {
        item.textBatch = run;
        for (CAnimatixObject::SVertex& corner : item.vertices)
        {
            corner.u *= u;
            corner.v *= v;
        }
    }
    Draw(Tree(), items);
    const std::vector<uint8_t> picture = rig.Render();
    ASSERT_EQ(picture.size(), size_t(kWidth) * kHeight * 4);
    // The letters' rows, inside the cap's ends.
    uint32_t through = 0, ink = 0;
    for (uint32_t y = uint32_t(y0 + 0.7f * height); y < uint32_t(y0 + 1.3f * height); ++y)
        for (uint32_t x = uint32_t(x0 + 0.5f * width); x < uint32_t(x0 + 1.5f * width); ++x)
        {
            const uint8_t* p = &picture[(size_t(y) * kWidth + x) * 4];
            through += p[2] > p[0] + 15 ? 1 : 0;
            ink += p[0] < 100 ? 1 : 0;
        }
    EXPECT_EQ(through, 0u) << "the backdrop shows through the cap";
    EXPECT_GT(ink, 0u) << "no letter on the cap";
}

// Left, the coloured squares drawn directly; right, the same squares drawn
// into the Animatix target and composited with their colour mostly taken
// out and a warm tint.
TEST_F(AnimatixGoldensTest, ACompositeWithDesaturation)
{
    CTextureRes* quarters = Texture(32, Quarters);
    rig.WaitForTextures();
    DrawBackdrop();
    std::vector<SAnimatixTriangle> direct;
    Quad(quarters, 30, 40, 140, 150, direct);
    Draw(Tree(), direct);
    CAnimatixObject::CState context;
    context.postProcessEnabled = true;
    context.desaturationStrength = 0.2f;
    context.desaturationColor = 0xFFFFD8A0u;
    CAnimatixObject& composited = Tree();
    composited.playContext = &context;
    std::vector<SAnimatixTriangle> through;
    Quad(quarters, 180, 40, 290, 150, through);
    Draw(composited, through);
    EXPECT_EQ(animatix->GetPostProcessCount(), 1u);
    ExpectGolden("animatix_composite_desaturation");
    composited.playContext = nullptr;
}

// The squares on two panels standing in the scene (canvas 0..1, y up, a
// 1.6-unit square in the world): left drawn directly, right through the
// post-process with the same desaturation. Both show the squares the same
// way round and fill their panels.
TEST_F(AnimatixGoldensTest, AWorldPanelComposite)
{
    CTextureRes* quarters = Texture(32, Quarters);
    rig.WaitForTextures();
    rig.BeginScene();
    rig.SetSun(Vec3(-0.5f, -1.0f, -0.4f), Vec3(1.0f, 0.95f, 0.85f), false);
    const float canvas[6] = {0, 0, 0, 1, 1, 0};
    CAnimatixObject::CState context;
    context.postProcessEnabled = true;
    context.desaturationStrength = 0.2f;
    context.desaturationColor = 0xFFFFD8A0u;
    for (const float left : {-2.2f, 0.6f})
    {
        Matrix44 transform = Matrix44::Identity();
        transform.m[0][0] = transform.m[1][1] = 1.6f;
        transform.SetTranslation(Vec3(left, 0.6f, 0.5f));
        const AABB bounds(Vec3(left, 0.6f, 0.5f), Vec3(left + 1.6f, 2.2f, 0.5f));
        SAnimatixDrawTree call;
        call.sortGroup = 29;
        call.transform = transform;
        call.canvasRect = canvas;
        call.bounds = &bounds;
        CAnimatixObject& tree = Tree();
        tree.playContext = left > 0.0f ? &context : nullptr;
        std::vector<SAnimatixTriangle> items;
        Quad(quarters, 0, 0, 1, 1, items);
        Draw(tree, items, call);
    }
    EXPECT_EQ(animatix->GetPostProcessCount(), 1u);
    ExpectGolden("animatix_world_panel_composite");
    for (CAnimatixObject::Handle& tree : trees)
        tree->playContext = nullptr;
}

} // namespace scene_test
