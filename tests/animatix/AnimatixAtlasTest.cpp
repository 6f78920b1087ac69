// Atlas descriptions in both formats, the look-up and the manager's cache.
#include <string>

#include "AnimatixFixtures.h"
#include "support/RecordingMessageSink.h"

namespace
{
// The atlas read from a description text under that name.
Ptr<CAnimatixAtlas> Load(CAnimatixRig& rig, const std::string& name, const std::string& text)
{
    // The text goes to an in-memory file under the textures folder, while the manager is asked by
    // the name without that folder. An atlas the manager already holds under this name comes back
    // as it is, so new text has effect only with a name not used before in the same rig.
    rig.AddFile("textures\\" + name, text);
    return rig.manager->GetAtlas(String(name.c_str()));
}

// Looks an entry up and hands back the rectangle even on a miss; pass found wherever a miss is
// possible, since the rectangle alone does not tell.
CTextureRect Entry(const CAnimatixAtlas& atlas, const char* name, bool* found = nullptr)
{
    CTextureRect rect;
    const bool hit = atlas.FindEntry(String(name), rect);
    if (found != nullptr)
        *found = hit;
    return rect;
}
} // namespace

TEST(AnimatixAtlas, HatEntriesInTexels)
{
    CAnimatixRig rig;
    const Ptr<CAnimatixAtlas> atlas = Load(rig, "ui\\ui.hat",
                                           "# made by hand\r\n"
                                           "ui 0 Texture 0 0 128 64 none\r\n"
                                           "   \r\n"
                                           "a 1 Sprite 10 20 5 7 ui\r\n"
                                           "b 2 Sprite 0 0 1 1 ui\n");
    // The name is the first token of the Texture line with an underscore in front, not the last
    // token, which is "none" here.
    EXPECT_EQ(atlas->m_textureName, String("_ui"));
    EXPECT_TRUE(atlas->m_texelEntries);
    // Three lines use the texture, but it is acquired once for the whole atlas.
    EXPECT_EQ(rig.textures.acquired, (std::vector<std::string>{"_ui"}));
    CTextureRect a = Entry(*atlas, "a");
    // Texel rectangles run from the centre of the first texel to the centre of the last, on the
    // fake source's 128 x 64 texture. Entry a starts at 10, 20 with size 5 x 7, so it begins at
    // 10.5, 20.5 and spans 4 x 6.
    EXPECT_EQ(a.uvMin, Vec2(10.5f / 128, 20.5f / 64));
    EXPECT_EQ(a.uvMax, Vec2(10.5f / 128 + 4.0f / 128, 20.5f / 64 + 6.0f / 64));
    EXPECT_EQ(Vec2(a.width, a.height), Vec2(4, 6));
    EXPECT_TRUE(a.notOwned);
    EXPECT_EQ(a.texture, atlas->m_texture);
    CTextureRect b = Entry(*atlas, "b");
    // A 1 x 1 sprite would shrink to nothing by the same rule; the extent is kept at one texel
    // instead.
    EXPECT_EQ(b.uvMax.x - b.uvMin.x, 1.0f / 128);
    EXPECT_EQ(Vec2(b.width, b.height), Vec2(1, 1));
    // The texture line writes the entry under the empty key.
    bool found = false;
    CTextureRect texture = Entry(*atlas, "", &found);
    EXPECT_TRUE(found);
    // The whole-texture entry starts at the very corner, without the half texel that sprites are
    // moved in by.
    EXPECT_EQ(texture.uvMin, Vec2(0, 0));
    EXPECT_EQ(rig.textures.references["_ui"], 1) << "a look-up takes no reference";
}

TEST(AnimatixAtlas, DescriptionCases)
{
    struct SCase
    {
        const char* name;
        const char* text;
        const char* entry;
        bool found;
        // uvSize is the extent, not the far corner. Multiplied by 128 x 64 it also gives the
        // expected width and height in texels, so 0.125 x 0.0625 means 16 x 4.
        Vec2 uvMin, uvSize;
    } cases[] = {
        // ".tai": texture coordinates; 0 is one texel.
        {"a.tai", "hud_a_button.dds hud_atlas.dds, 0, 2D, 0.25, 0.5, 0.0, 0.125, 0.0625", "hud_a_button", true,
         Vec2(0.25f, 0.5f), Vec2(0.125f, 0.0625f)},
        {"b.tai", "e.dds t.dds, 0, 2D, 0, 0, 0, 0, 0", "e", true, Vec2(0, 0), Vec2(1.0f / 128, 1.0f / 64)},
        // The same file title twice: the later line wins.
        {"c.tai", "x\\a.dds t.dds, 0, 2D, 0.1, 0, 0, 0.1, 0.1\na.png t.dds, 1, 2D, 0.5, 0.5, 0, 0.2, 0.2", "a", true,
         Vec2(0.5f, 0.5f), Vec2(0.2f, 0.2f)},
        // A line naming another texture stops the load there.
        {"d.tai", "e1 t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\ne2 u.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\ne3 t.dds, 0, 2D, 0, 0, 0, 1, 1",
         "e1", true, Vec2(0, 0), Vec2(0.5f, 0.5f)},
        {"d.tai", "", "e2", false, Vec2(), Vec2()},
        {"d.tai", "", "e3", false, Vec2(), Vec2()},
        // The extension is compared case-sensitively; others read nothing.
        {"e.HAT", "t 0 Texture 0 0 1 1 x\na 1 S 0 0 2 2 t", "a", false, Vec2(), Vec2()},
        {"f.txt", "e t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5", "e", false, Vec2(), Vec2()},
        // Comments, blank lines and carriage returns; a line that does not
        // match its layout is skipped.
        {"g.tai", "#e t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\r\n\r\n  e t.dds, 0, 2D, 0.5, 0, 0, 0.5, 0.5  \r\n", "e", true,
         Vec2(0.5f, 0), Vec2(0.5f, 0.5f)},
        {"h.tai", "e t.dds, zero, 2D, 0, 0, 0, 0.5, 0.5", "e", false, Vec2(), Vec2()},
        // Look-ups are case-sensitive.
        {"i.tai", "Big t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5", "big", false, Vec2(), Vec2()},
        // Sizes at the ends of int give what they state, less the half texel
        // at each side, with no overflow on the way.
        {"j.hat", "t 0 Texture 0 0 128 64 x\nw 1 Sprite 0 0 -2147483648 2147483647 t", "w", true,
         Vec2(0.5f / 128, 0.5f / 64), Vec2((-2147483648.0f - 1.0f) / 128, (2147483647.0f - 1.0f) / 64)},
    };
    // One rig serves all rows, so its manager keeps the atlases from row to row. The rows of d.tai
    // depend on this and on their order: the first brings the text, the other two ask the same
    // atlas for more names.
    CAnimatixRig rig;
    for (const SCase& c : cases)
    {
        // An empty text for a file that exists means "use the atlas of an earlier row". Going
        // through Load there would put an empty description over the one already added.
        const Ptr<CAnimatixAtlas> atlas =
            *c.text != 0 || !rig.files.FileExists(rig.DataPath(std::string("textures\\") + c.name))
                ? Load(rig, c.name, c.text)
                : rig.manager->GetAtlas(String(c.name));
        bool found = false;
        const CTextureRect rect = Entry(*atlas, c.entry, &found);
        EXPECT_EQ(found, c.found) << c.name << " " << c.entry;
        if (found)
        {
            EXPECT_EQ(rect.uvMin, c.uvMin) << c.name;
            // The comparison is exact, so the far corner is formed here as a float sum of start
            // and extent instead of being written out as a rounded decimal.
            EXPECT_EQ(rect.uvMax, Vec2(c.uvMin.x + c.uvSize.x, c.uvMin.y + c.uvSize.y)) << c.name;
            EXPECT_EQ(Vec2(rect.width, rect.height), Vec2(128 * c.uvSize.x, 64 * c.uvSize.y)) << c.name;
        }
    }
}

// A damaged description loads what it can and says once what it left out.
TEST(AnimatixAtlas, LinesLeftOutAndAnEarlyStopAreSaidOncePerFile)
{
    CAnimatixRig rig;
    // The sink has to exist before the first load, because the messages are raised while a
    // description is read.
    CRecordingMessageSink sink;
    const Ptr<CAnimatixAtlas> cut = Load(rig, "ui\\cut.hat",
                                         "ui 0 Texture 0 0 128 64 none\n"
                                         "a 1 Sprite 10 20 5 7 ui\n"
                                         "b 2 Sprite 0 0 \n"
                                         "# a comment\n"
                                         "\x01\x9c 3 Sprite zz 0 1 1 ui\n"
                                         "c 4 Sprite 0 0 1 1 ui\n");
    EXPECT_EQ(cut->m_entries.Count(), 3u) << "the texture line, a and c";
    const Ptr<CAnimatixAtlas> stopped = Load(rig, "two.tai",
                                             "e1 t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n"
                                             "e2 u.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n");
    EXPECT_EQ(stopped->m_entries.Count(), 1u);
    const Ptr<CAnimatixAtlas> both = Load(rig, "both.tai",
                                          "e1 t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n"
                                          "e2 t.dds, zero\n"
                                          "e3 u.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n");
    EXPECT_EQ(both->m_entries.Count(), 1u);
    ASSERT_EQ(sink.lines.size(), 3u) << sink.lines[0];
    // Equal to the total above, so no message of another kind came in between.
    EXPECT_EQ(sink.Count("Atlas \""), 3u);
    EXPECT_EQ(sink.Count("textures/both.tai\": the load stops at line 3: it names another texture than the first line "
                         "(lines before it that are no entry of its format: 1, the first line 2)"),
              1u);
    EXPECT_EQ(sink.Count("textures/ui/cut.hat\": lines that are no entry of its format are left out (2, the first "
                         "line 3)"),
              1u);
    EXPECT_EQ(sink.Count("textures/two.tai\": the load stops at line 2: it names another texture than the first line"),
              1u);
    // The manager reads an atlas once, so it is said once.
    rig.manager->GetAtlas(String("ui\\cut.hat"));
    EXPECT_EQ(sink.lines.size(), 3u);
}

TEST(AnimatixAtlas, TokensOfAtMost255Characters)
{
    CAnimatixRig rig;
    // Lengths on both sides of the limit: 255 is still read, 256 is not.
    const std::string longest(255, 'n');
    const std::string tooLong(256, 'n');
    // The second line fails on its name, 257 characters with the added x. The third has a short
    // name and fails on a field in the middle, so the limit is not only one for names.
    const Ptr<CAnimatixAtlas> atlas = Load(rig, "long.tai",
                                           longest + " t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n" + tooLong +
                                               "x t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n"
                                               "e t.dds, 0, " + tooLong + ", 0, 0, 0, 0.5, 0.5\n");
    CTextureRect rect;
    EXPECT_TRUE(atlas->FindEntry(String(longest.c_str()), rect));
    EXPECT_EQ(atlas->m_entries.Count(), 1u) << "the lines with a longer token are skipped";
}

TEST(AnimatixAtlas, TheManagerReadsEachAtlasOnce)
{
    CAnimatixRig rig;
    const Ptr<CAnimatixAtlas> first = Load(rig, "once.tai", "e t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5");
    // Different text under the same path after the first read: f would be found only if the
    // manager read the description again.
    rig.AddFile("textures\\once.tai", "f t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5");
    const Ptr<CAnimatixAtlas> second = rig.manager->GetAtlas(String("once.tai"));
    EXPECT_EQ(first.Get(), second.Get());
    CTextureRect rect;
    EXPECT_FALSE(second->FindEntry(String("f"), rect)) << "not read again";
    // A missing description is cached empty, never null, and not read later.
    const Ptr<CAnimatixAtlas> missing = rig.manager->GetAtlas(String("missing.hat"));
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_entries.Count(), 0u);
    rig.AddFile("textures\\missing.hat", "t 0 Texture 0 0 1 1 x");
    EXPECT_EQ(rig.manager->GetAtlas(String("missing.hat"))->m_entries.Count(), 0u);
    // The file exists by now, yet a direct load is refused as well: the atlas took its name even
    // though the first attempt found no description.
    EXPECT_FALSE(missing->Load(String("missing.hat"), &rig.files, &rig.textures)) << "the same name does nothing";
    // once.tai and missing.hat; the repeated requests added no further atlas.
    EXPECT_EQ(rig.manager->GetAtlasCount(), 2u);
    // No texture at all stops at the first line.
    rig.textures.refuse = true;
    // A name not used before, so that the description is really read while textures are refused.
    // The manager still returns an atlas, only without entries.
    EXPECT_EQ(Load(rig, "none.tai", "e t.dds, 0, 2D, 0, 0, 0, 0.5, 0.5")->m_entries.Count(), 0u);
}

TEST(AnimatixAtlas, ATextureStillLoadingTakesTheSizeItsHatLineStates)
{
    struct SCase
    {
        const char* name;
        // The size the texture source reports; 0 x 0 plays the texture that is not loaded yet.
        Vec2 loadedSize;
        const char* textureLine;
        Vec2 expectedSize;
    } cases[] = {
        // Not loaded yet: the line's 512 x 256, not texel rectangles read as
        // coordinates (a picture tiled into noise).
        {"loading.hat", Vec2(0, 0), "ui 0 Texture 0 0 512 256 ui", Vec2(512, 256)},
        // Loaded: the texture's own size wins.
        {"loaded.hat", Vec2(128, 64), "ui 0 Texture 0 0 512 256 ui", Vec2(128, 64)},
        // Neither: still finite.
        {"neither.hat", Vec2(0, 0), "ui 0 Texture 0 0 0 0 ui", Vec2(1, 1)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAnimatixRig rig;
        // Set before the load, under the underscored name the atlas asks for. The zero size must
        // be entered explicitly, since the fake source reports 128 x 64 for a name without one.
        rig.textures.sizes["_ui"] = c.loadedSize;
        const Ptr<CAnimatixAtlas> atlas = Load(rig, c.name, std::string(c.textureLine) + "\na 1 Sprite 64 32 33 17 ui\n");
        const CTextureRect a = Entry(*atlas, "a");
        // For loading.hat this is 64.5 / 512 and 32.5 / 256. With no size from either side the
        // divisor is 1, which leaves 64.5 and 32.5 rather than a division by zero.
        EXPECT_EQ(a.uvMin, Vec2(64.5f / c.expectedSize.x, 32.5f / c.expectedSize.y));
        // The size in texels is 33 - 1 by 17 - 1 in all three cases, whatever texture size was
        // chosen.
        EXPECT_EQ(Vec2(a.width, a.height), Vec2(32, 16));
    }
}
