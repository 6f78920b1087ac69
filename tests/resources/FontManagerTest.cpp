/*
 * Runs CFontManager over small fake fonts written into the fixture's data folder. A text call
 * looks its font up by name, which loads, remaps or replaces it, then lays the text out and hands
 * records to the draw target, where the tests read them back. The fonts live in a resource manager
 * outside CFontManager, so several managers can share them. That split is what the reference count
 * tests and the comparison with a fresh manager rest on.
 */
#include "resources/FontManager.h"

#include "ResourceFixture.h"
#include "support/FakeFont.h"
#include "support/TextDrawFakes.h"

#include <thread>

namespace
{
class FontManagerTest : public ResourceFixture
{
protected:
    // The three fonts get different line heights (20, 10 and 30), so a test can tell from the
    // height alone which file was used. The files are written before BuildTextureIndex so that the
    // index can include them.
    void SetUp() override
    {
        ResourceFixture::SetUp();
        WriteBytes("data/fonts_unicode/tobrin.fnt", FakeFontImage(20));
        WriteBytes("data/fonts_unicode/generic.fnt", FakeFontImage(10));
        WriteBytes("data/fonts_unicode/tobrin_jp_59.fnt", FakeFontImage(30));
        WriteFile("data/textures/generic.dds", "dds");
        WriteFile("data/textures/fake_font_0.dds", "dds");
        system->BuildTextureIndex();
        manager = std::make_unique<CFontManager>(fonts);
        manager->SetDrawTarget(&target);
    }
    // Goes in the reverse order of SetUp: the manager gives up its fonts first, then the fonts are
    // cleared, and the base fixture is taken down last.
    void TearDown() override
    {
        manager->Shutdown();
        manager.reset();
        fonts.Clear();
        ResourceFixture::TearDown();
    }

    CResourceManager<CFontRes> fonts{String("generic")};
    std::unique_ptr<CFontManager> manager;
    CRecordingTextTarget target;
};

TEST_F(FontManagerTest, LoadsFontsRemapsAndFallsBack)
{
    CFontRes* tobrin = manager->GetFont(String("tobrin"));
    ASSERT_NE(tobrin, nullptr);
    EXPECT_TRUE(tobrin->IsLoaded());
    EXPECT_EQ(tobrin->GetLineHeight(), 20.0f);
    EXPECT_EQ(tobrin->GetPageCount(), 1u);
    // A second look-up returns the same object and adds no reference: the manager holds one per
    // font, however often it is asked.
    EXPECT_EQ(manager->GetFont(String("tobrin")), tobrin);
    EXPECT_EQ(tobrin->GetRefCount(), 1);

    CFontRes* jp = manager->GetFont(String("tobrin_jp_55"));
    ASSERT_NE(jp, nullptr);
    EXPECT_TRUE(jp->IsRemapped());
    EXPECT_EQ(jp->GetScale(), 55.0f / 59.0f);
    // The height is that of the font file in use, not scaled; the scale is kept apart and is
    // applied when text is measured.
    EXPECT_EQ(jp->GetLineHeight(), 30.0f);

    CFontRes* missing = manager->GetFont(String("nosuchfont"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetLineHeight(), 10.0f);   // the generic font

    EXPECT_TRUE(manager->HasCharacter(String("tobrin"), 'A'));
    EXPECT_FALSE(manager->HasCharacter(String("tobrin"), 0x25AF));
    EXPECT_EQ(manager->GetCharHeight(String("tobrin")), 11.0f);

    manager->ClearFonts();
    // Clearing drops the manager's reference and unloads the glyphs, but the object itself stays.
    // That is why the old pointer may still be read here, and why the next look-up loads the same
    // object again.
    EXPECT_EQ(tobrin->GetRefCount(), 0);
    EXPECT_FALSE(tobrin->IsLoaded());
    EXPECT_EQ(tobrin->GetGlyphs().GetGlyphCount(), 0u);
    EXPECT_EQ(manager->GetFont(String("tobrin")), tobrin);
    EXPECT_TRUE(tobrin->IsLoaded());
}

TEST_F(FontManagerTest, MeasuresAndDrawsIntoTheTarget)
{
    // Both letters advance by 11 and the pair is kerned by -2, which makes 20. In the 30-high font
    // they advance by 16, and the whole sum, kerning included, is scaled by 55/59.
    EXPECT_EQ(manager->MeasureText("AV", String("tobrin")), 11.0f - 2.0f + 11.0f);
    EXPECT_EQ(manager->MeasureTextW(u"AV", String("tobrin")), 20.0f);
    EXPECT_FLOAT_EQ(manager->MeasureText("AV", String("tobrin_jp_55")), (16.0f - 2.0f + 16.0f) * 55.0f / 59.0f);
    float width = 0, height = 0;
    // The block is as wide as its widest line, 20, and as high as two lines of 20.
    manager->MeasureTextBlockW(u"AV\nA", String("tobrin"), width, height);
    EXPECT_EQ(width, 20.0f);
    EXPECT_EQ(height, 40.0f);

    EXPECT_EQ(manager->DrawText(Vec2(5, 5), 0xFFFFFFFF, "Hello", String("tobrin"), 0, 41), 1);
    ASSERT_EQ(target.records.size(), 1u);
    // Five characters with six vertices each, two triangles per glyph.
    EXPECT_EQ(target.records[0].vertices.size(), 30u);
    EXPECT_EQ(target.records[0].layer, 41);
    EXPECT_EQ(target.records[0].stateCode, 8);
    EXPECT_NE(target.records[0].texture, nullptr);
    // Empty text draws nothing and returns 0, while a block of two lines returns 2.
    EXPECT_EQ(manager->DrawText(Vec2(5, 5), 0xFFFFFFFF, "", String("tobrin"), 0, 41), 0);
    EXPECT_EQ(manager->DrawTextBlock(Vec2(0, 0), 0xFFFFFFFF, "A\nB", String("tobrin"), 0, 1, 41, 1.0f, 0.0f,
                                     nullptr, 1.0f, 0),
              2);
}

TEST_F(FontManagerTest, WorldPointText)
{
    // Without a camera there is no way to project the point, so nothing is drawn. The point with z
    // = -1 is refused even with one.
    EXPECT_EQ(manager->DrawText3D(Vec3(1, 2, 3), 0xFFFFFFFF, "A", String("tobrin"), 0, Vec2(1, 1), 41), 0);
    CFixedTextCamera camera;
    manager->SetCamera(&camera);
    EXPECT_EQ(manager->DrawText3D(Vec3(1, 2, -1), 0xFFFFFFFF, "A", String("tobrin"), 0, Vec2(1, 1), 41), 0);
    EXPECT_EQ(manager->DrawText3D(Vec3(1, 2, 3), 0xFFFFFFFF, "A", String("tobrin"), 0, Vec2(1, 1), 41), 1);
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].vertices[0].x, 11.0f);
    EXPECT_EQ(target.records[0].vertices[0].y, 21.0f);
    // The stereo argument of 4 reaches the record as a shift of 2. back() is needed because the
    // record of the 3D text is still in the target.
    manager->DrawText(Vec2(0, 0), 0xFFFFFFFF, "A", String("tobrin"), CTextLayout::kFlagOutline, 48, 1.0f, 4.0f);
    EXPECT_EQ(target.records.back().stereoShift, 2.0f);
    EXPECT_EQ(target.records.back().stateCode, 1);
}

TEST_F(FontManagerTest, PadPictureNamesAndEmptyRecord)
{
    EXPECT_STREQ(CFontManager::GetPadPictureName(0), "hud_a_button");
    EXPECT_STREQ(CFontManager::GetPadPictureName(11), "hud_a_pad_button_down");
    EXPECT_STREQ(CFontManager::GetPadPictureName(26), "hud_a_pad_r_stick");
    // Valid indices are 0 to 26. Beyond them the name is null and the glyph is an empty record
    // without a texture.
    EXPECT_EQ(CFontManager::GetPadPictureName(27), nullptr);
    EXPECT_EQ(manager->GetPadGlyph(27).texture, nullptr);
    EXPECT_NE(manager->GetPadGlyph(11).texture, nullptr);   // the default texture stands in
}

TEST_F(FontManagerTest, ResourceSetHooks)
{
    // The caller owns the reference that RequestFont takes and must give it back through
    // ReleaseFont.
    CEngineRes* font = manager->RequestFont(String("tobrin"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetRefCount(), 1);
    manager->ReleaseFont(font);
    EXPECT_EQ(font->GetRefCount(), 0);
    TDynArray<String> names;
    manager->GetRemappedFontNames(names);
    EXPECT_EQ(names.Count(), 35u);
}

// Text drawn again is copied from earlier layouts: whatever changed between
// two draws (position, colour, flags, scale, attributes, block alignment,
// the UI settings, the font reloaded), the records equal those of a manager
// that never drew before, and an unchanged draw repeats them exactly.
TEST_F(FontManagerTest, RepeatedDrawsMatchAFreshLayout)
{
    // The defaults describe the plain draw of case 0, and each later case changes one aspect of
    // it, so a failing case number points to the input that was missed.
    struct SDraw
    {
        Vec2 position{5, 5};
        uint32_t colour = 0xFFFFFFFF;
        const char* text = "AVA";
        const char* font = "tobrin";
        int flags = 0;
        float scale = 1.0f;
        const uint32_t* attributes = nullptr;
        bool block = false;
        int align = 0;
        STextSettings settings;
        bool clearFonts = false;
    };
    // One colour for each character of "AVA". The two arrays differ only in content, so a reused
    // layout must notice the values.
    static const uint32_t kRed[] = {0xFF0000, 0xFF0000, 0xFF0000};
    static const uint32_t kGreen[] = {0x00FF00, 0x00FF00, 0x00FF00};
    std::vector<SDraw> draws(12);
    draws[1].position = Vec2(5.5f, 5);
    draws[2].colour = 0x80FFFFFF;
    draws[3].flags = CTextLayout::kFlagSnap | CTextLayout::kFlagOutline;
    draws[4].scale = 2.0f;
    draws[5].attributes = kRed;
    draws[6].attributes = kGreen;
    draws[7].block = true;
    draws[8].block = true;
    draws[8].align = 2;
    draws[9].settings.rescaleWidth = 1.5f;
    draws[10].clearFonts = true;
    draws[11].font = "tobrin_jp_55";
    const auto drawWith = [](CFontManager& into, const SDraw& d) {
        // The settings are set before each draw; otherwise the width of case 9 would carry over
        // into the draws after it.
        into.SetSettings(d.settings, String("tobrin"));
        if (d.block)
            into.DrawTextBlock(d.position, d.colour, d.text, String(d.font), d.flags, d.align, 41, d.scale, 0.0f,
                               d.attributes, 1.0f, 0);
        else
            into.DrawText(d.position, d.colour, d.text, String(d.font), d.flags, 41, d.scale, 0.0f, d.attributes);
    };
    const auto vertices = [](const CRecordingTextTarget& from) {
        std::vector<std::vector<float>> out;
        for (const STextDrawRecord& r : from.records)
        {
            out.emplace_back();
            // A float holds only 24 bits exactly, so the 32-bit colour is split into two halves of
            // 16 bits to be compared without rounding.
            for (const STextVertex& v : r.vertices)
                out.back().insert(out.back().end(), {v.x, v.y, v.z, float(v.colour >> 16), float(v.colour & 0xFFFF),
                                                     v.u, v.v});
        }
        return out;
    };
    for (size_t i = 0; i < draws.size(); ++i)
    {
        // The shared manager draws every earlier case, then this one twice.
        for (size_t j = 0; j < i; ++j)
            drawWith(*manager, draws[j]);
        if (draws[i].clearFonts)
            manager->ClearFonts();
        // Removes the records of the earlier cases, so that first holds this draw alone.
        target.records.clear();
        drawWith(*manager, draws[i]);
        const auto first = vertices(target);
        target.records.clear();
        drawWith(*manager, draws[i]);
        EXPECT_EQ(vertices(target), first) << "case " << i;

        // The new manager shares the loaded fonts but has no earlier layouts, which makes its
        // output the reference.
        CFontManager fresh(fonts);
        CRecordingTextTarget freshTarget;
        fresh.SetDrawTarget(&freshTarget);
        drawWith(fresh, draws[i]);
        EXPECT_FALSE(first.empty()) << "case " << i;
        EXPECT_EQ(first, vertices(freshTarget)) << "case " << i;
        fresh.Shutdown();
    }
}

TEST_F(FontManagerTest, LookupsFromTwoThreads)
{
    // The names overlap in font0 to font4, so both threads ask for the same entries while the main
    // thread clears the fonts at 0, 50, 100 and 150. The returned pointers are not used, because a
    // clear on the other side may unload the font at once. There is nothing to compare: the test
    // passes if both loops finish.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            manager->GetFont(String::Format("font%d", i % 7));
    });
    for (int i = 0; i < 200; ++i)
    {
        manager->GetFont(String::Format("font%d", i % 5));
        if (i % 50 == 0)
            manager->ClearFonts();
    }
    // The thread uses the manager by reference, so it must have ended before TearDown destroys it.
    other.join();
    manager->ClearFonts();
}
}
