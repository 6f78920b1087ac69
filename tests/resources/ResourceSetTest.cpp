/*
 * Tests how the resource set reads its configuration, holds preloaded and default resources, and
 * gives them back on shutdown. Most tests write resource.cfg and asset files into the scratch
 * folder, build the texture index so names can be found, and then call the set. Quality, mip cap,
 * thumbnail preloading and font choice come from global console variables, which a guard restores
 * after each test. The name rules are checked as static functions, and a last test runs a whole
 * resource system on the null renderer.
 */
#include "ResourceFixture.h"

#include "console/definitions/RendererVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "resources/ResourceServices.h"

#include <cstdint>
#include <map>

namespace
{
// Restores the console variables the resource set reads.
class CVarGuard
{
public:
    // The values are saved as text, so variables of different types can be restored through the
    // same setter.
    CVarGuard()
        : m_quality(r_texture_quality.GetString()), m_cap(r_mip_cap.GetString()),
          m_thumbs(r_preload_thumbs.GetString()), m_font(ui_font.GetString())
    {
    }
    ~CVarGuard()
    {
        r_texture_quality.SetString(m_quality);
        r_mip_cap.SetString(m_cap);
        r_preload_thumbs.SetString(m_thumbs);
        ui_font.SetString(m_font);
    }

private:
    String m_quality, m_cap, m_thumbs, m_font;
};

// Stands in for font loading by using textures: the font "x" is the texture "font_x". That gives
// fonts real reference counts and visible renderer calls, while the vectors record which names
// were requested and released.
class CFakeFonts : public IResourceSetFonts
{
public:
    explicit CFakeFonts(CResourceManager<CTextureRes>& textures) : m_textures(textures) {}
    CEngineRes* RequestFont(const String& name) override
    {
        requested.push_back(name.GetText());
        return m_textures.GetByName(String("font_") + name);
    }
    void ReleaseFont(CEngineRes* font) override
    {
        released.push_back(font->GetPathText().GetText());
        // The reference comes from GetByName in RequestFont, so each requested font must come back
        // here once.
        font->Release();
    }
    void GetRemappedFontNames(TDynArray<String>& names) override
    {
        for (const std::string& name : remapped)
            names.PushBack(String(name.c_str()));
    }

    std::vector<std::string> remapped;
    std::vector<std::string> requested;
    std::vector<std::string> released;

private:
    CResourceManager<CTextureRes>& m_textures;
};

class ResourceSetTest : public ResourceFixture
{
protected:
    CResourceSet& set() { return system->resourceSet; }
    void ReadConfig(const std::string& text)
    {
        WriteFile("data/resource.cfg", text);
        set().ReadConfig(*fileSystem);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the variables are
    // restored even when a test stops at a failed assertion.
    CVarGuard guard;
};
} // namespace

TEST_F(ResourceSetTest, ClassesKeepFileOrderWithTheirQualityOffsets)
{
    // The order of sections matters: quality lines apply to classes already read, matched by name
    // and not by position. "Nobody" names no class and is passed over.
    ReadConfig("[Textures]\nNoStream = \"ui;;menu\"\nBackground = \"sky\"\nUnknown = \"x\"\n"
               "[TextureQuality]\nWorld = \"9;9;9;9\"\n"
               "[TextureClass]\nZeta = \"chars;weapons\"\nAlpha = \"world\"\nMiddle = \"\"\n"
               "[TextureQuality]\nAlpha = \"1;2;3;4\"\nZeta = \"5;6\"\nNobody = \"7;7;7;7\"\n");
    const TDynArray<STextureClass>& classes = set().GetTextureClasses();
    ASSERT_EQ(classes.Count(), 4u);
    // "Generic" is not in the file; it is added behind the classes that are, which makes four.
    const char* names[] = {"Zeta", "Alpha", "Middle", "Generic"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(classes[i].name.GetText(), names[i]);
    // Split parts as they are, the empty ones included.
    const TDynArray<String>& noStream = set().GetNoStreamPatterns();
    ASSERT_EQ(noStream.Count(), 3u);
    EXPECT_TRUE(noStream[1].IsEmpty());
    // An empty value splits into one empty substring, not into none.
    EXPECT_EQ(classes[2].substrings.Count(), 1u);
    EXPECT_EQ(set().GetBackgroundPatterns().Count(), 1u);
    // The first quality section came before the classes and set nothing.
    EXPECT_EQ(classes[1].mipOffsets[3], 4);
    // "5;6" sets the first two qualities, and the missing ones stay 0.
    EXPECT_EQ(classes[0].mipOffsets[1], 6);
    EXPECT_EQ(classes[0].mipOffsets[2], 0);

    // The path contains both "world" and "chars"; the class that comes first in the file wins, so
    // Zeta beats Alpha.
    EXPECT_EQ(set().GetTextureClass(String("data\\world\\chars\\hero")), 0);
    EXPECT_EQ(set().GetTextureClass(String("data\\world\\rock")), 1);
    // "Middle" holds the empty substring, which every path contains.
    EXPECT_EQ(set().GetTextureClass(String("elsewhere")), 2);

    // The cap is added to the class offset. Qualities outside 0 to 3 are held to the nearest end:
    // -1 uses the first offset, 1 + 10 = 11, and 7 uses the last, 4 + 10 = 14.
    r_mip_cap.SetInt(10);
    const std::pair<int, int> qualities[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 4}};
    for (auto [quality, offset] : qualities)
    {
        r_texture_quality.SetInt(quality);
        EXPECT_EQ(set().GetMipOffset(1), offset + 10) << quality;
    }
    // A class index past the end adds no offset, so only the cap remains.
    EXPECT_EQ(set().GetMipOffset(99), 10);
}

// Offsets of any size read whole: past the int range they are held to it,
// and the mip cap added to them saturates instead of wrapping round.
TEST_F(ResourceSetTest, MipOffsetsOfAnySizeSaturate)
{
    ReadConfig("[TextureClass]\nWorld = \"world\"\n"
               "[TextureQuality]\nWorld = \"2147483647;-2147483648;99999999999;-99999999999\"\n");
    const TDynArray<STextureClass>& classes = set().GetTextureClasses();
    ASSERT_EQ(classes.Count(), 2u);
    // The first two values are the exact limits of the type and pass unchanged; the other two lie
    // beyond them and are held.
    const int32_t expected[4] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (uint32_t q = 0; q < 4; ++q)
        EXPECT_EQ(classes[0].mipOffsets[q], expected[q]) << q;
    r_mip_cap.SetInt(11);
    r_texture_quality.SetInt(0);
    // Adding 11 here would pass the upper limit, so the result stays there; at the lower limit the
    // sum fits and is exact.
    EXPECT_EQ(set().GetMipOffset(0), INT32_MAX);
    r_texture_quality.SetInt(1);
    EXPECT_EQ(set().GetMipOffset(0), INT32_MIN + 11);
}

TEST_F(ResourceSetTest, MissingConfigLeavesNoClasses)
{
    set().ReadConfig(*fileSystem);
    EXPECT_EQ(set().GetTextureClasses().Count(), 0u);
    // 0 is returned even though no class exists, so a caller must check the list before using the
    // result as an index.
    EXPECT_EQ(set().GetTextureClass(String("anything")), 0);
}

TEST_F(ResourceSetTest, PreloadingFollowsPatternsOrEveryThumbnail)
{
    WriteFile("data/textures/generic.dds", "x");
    WriteFile("data/textures/ui/icon.dds", "x");
    WriteFile("data/textures/hud.dds", "x");
    system->BuildTextureIndex();
    ReadConfig("[Textures]\nPreload = \"ui;icon\"\n");
    CResourceSet::FileIndex index;
    // "ui" occurs only in the file path of this entry, not in its name, so the patterns have to be
    // matched against the path.
    index.PushBack({String("icon"), String("data\\textures\\ui\\icon.dds")});
    index.PushBack({String("hud"), String("data\\textures\\hud.dds")});

    set().Preload(index);
    const TDynArray<CTextureRes*>& preloaded = set().GetPreloadedTextures();
    ASSERT_EQ(preloaded.Count(), 2u);   // icon matches both substrings
    EXPECT_EQ(preloaded[0], preloaded[1]);
    // Each matching substring takes a reference of its own, so the texture is listed twice and
    // must be released twice.
    EXPECT_EQ(preloaded[0]->GetRefCount(), 2);

    // With thumbnails on, each indexed file is taken once, whatever the patterns say. Preload
    // appends to the list, so 2 + 2 gives 4, and "hud", which matches no pattern, comes last.
    r_preload_thumbs.SetInt(1);
    set().Preload(index);
    EXPECT_EQ(preloaded.Count(), 4u);
    EXPECT_EQ(preloaded[3]->GetPathText(), String("hud"));
    set().Shutdown();
}

TEST_F(ResourceSetTest, DefaultSetIsHeldUntilShutdown)
{
    WriteFile("data/textures/generic.dds", "x");
    WriteFile("data/textures/gradient.dds", "x");
    WriteFile("data/shaders/generic.glsl", "x");
    WriteFile("data/shaders/clear.glsl", "x");
    system->BuildTextureIndex();
    // The set is given the address of this local, so the test shuts the set down while it still
    // exists.
    CFakeFonts fonts(system->textures);
    set().SetFonts(&fonts);
    system->StartResourceSet();

    CTextureRes* generic = set().GetDefaultTexture();
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic, system->textures.GetDefault());
    // A name with a file gets a texture of its own; a name without one falls back to the default
    // object.
    EXPECT_NE(set().GetNamedTexture(0), generic);   // "gradient" exists
    EXPECT_EQ(set().GetNamedTexture(1), generic);   // "noise" does not
    EXPECT_EQ(set().GetNamedTexture(3)->GetKind(), 25u);
    EXPECT_NE(set().GetNamedShader(0), system->shaders.GetDefault());   // "clear" has a source
    EXPECT_STREQ(set().GetNamedShader(1)->GetPathText().GetText(), "clear\\SECOND_RT");

    // The tone-mapping table holds slot 0 and the 256 odd slots.
    uint32_t toneMapping = 0;
    for (uint32_t i = 0; i < CResourceSet::kToneMappingSlots; ++i)
        toneMapping += set().GetToneMapping(i) ? 1 : 0;
    EXPECT_EQ(toneMapping, 257u);
    EXPECT_NE(set().GetFlare(2, 63), nullptr);

    // More than one holder is expected, because named textures without a file all refer to this
    // same object and add their references to it.
    const int32_t held = generic->GetRefCount();
    EXPECT_GT(held, 1);
    set().Shutdown();
    // Shutdown empties the managers as well: the resources are gone, not just unreferenced.
    EXPECT_EQ(system->textures.GetCount(), 0u);
    EXPECT_EQ(system->shaders.GetCount(), 0u);
    EXPECT_EQ(set().GetDefaultTexture(), nullptr);
}

TEST_F(ResourceSetTest, ClearStepsRunUsersFirstWhateverTheOrderAdded)
{
    using EClearStep = CResourceSet::EClearStep;
    // The steps are added in mixed order on purpose. They run by kind, and the two of the same
    // kind keep the order in which they were added.
    std::vector<std::string> ran;
    set().AddManagerClearStep(EClearStep::Font, [&ran] { ran.push_back("font"); });
    set().AddManagerClearStep(EClearStep::Geometry, [&ran] { ran.push_back("geometry"); });
    set().AddManagerClearStep(EClearStep::KitAsset, [&ran] { ran.push_back("kit asset"); });
    set().AddManagerClearStep(EClearStep::SkinnedMesh, [&ran] { ran.push_back("skinned mesh"); });
    set().AddManagerClearStep(EClearStep::Geometry, [&ran] { ran.push_back("geometry 2"); });
    set().Shutdown();
    EXPECT_EQ(ran, (std::vector<std::string>{"skinned mesh", "kit asset", "geometry", "geometry 2", "font"}));
}

TEST(ResourceSetNamesTest, PermutationNamesFollowTheRules)
{
    struct SCase
    {
        uint32_t type, subtype, features;
        const char* name;
    };
    // The features are bits: 1 dynamic shadows, 2 projector, 4 clip box, 8 spot shadows, 16 shadow
    // filtering, 32 modulator. The name lists them in a fixed order of its own, so in 1 | 16 | 2
    // filtering comes before the projector. A combination that is not allowed gives an empty name.
    // Filtering accepts either kind of shadow, which is why 8 | 16 is valid and 16 alone is not.
    const SCase lights[] = {
        {0, 0, 0, "deferredLight\\POINT"},
        {0, 1, 1 | 16 | 2, "deferredLight\\POINT\\SUBTYPE_WRAPAROUND\\DYNAMIC_SHADOWS\\DYNAMIC_SHADOW_FILTERING\\PROJECTOR"},
        {5, 0, 32, "deferredLight\\DIRECTIONAL\\AMBIENT_CUBE\\MODULATOR"},
        {2, 0, 1, ""},          // shadows only for point, spot and directional
        {6, 1, 0, ""},          // the ambient cube has no subtypes
        {4, 0, 4, ""},          // no clip box for directional lights
        {1, 0, 8, ""},          // spot shadows only for point lights
        {0, 0, 16, ""},         // filtering needs shadows
        {0, 0, 8 | 16, "deferredLight\\POINT\\DYNAMIC_SHADOW_FILTERING\\SPOTSHADOWS"},
    };
    for (const SCase& c : lights)
        EXPECT_STREQ(CResourceSet::GetDeferredLightName(c.type, c.subtype, c.features).GetText(), c.name);
    EXPECT_STREQ(CResourceSet::GetFlareName(1, 3).GetText(), "flare\\BLEND_MODE_ADD\\SOFT\\OCCLUSION_FLARE");
    // Slot 0 means post-processing is off. Slot 3 has bit 0 set beside the vignette bit and gets a
    // name; slot 2 lacks bit 0 and gets none.
    EXPECT_STREQ(CResourceSet::GetToneMappingName(0).GetText(), "ppToneMapping\\POST_PROCESS_OFF");
    EXPECT_STREQ(CResourceSet::GetToneMappingName(3).GetText(), "ppToneMapping\\VIGNETTE");
    EXPECT_TRUE(CResourceSet::GetToneMappingName(2).IsEmpty());
}

TEST_F(ResourceSetTest, ReloadFontsKeepsWantedFontsReferenced)
{
    WriteFile("data/fonts_unicode/tobrin_big.fnt", "x");
    WriteFile("data/fonts_unicode/generic_small.fnt", "x");
    WriteFile("data/fonts_unicode/other.fnt", "x");
    // "dn1234" gets a texture but no .fnt file, so it can only be found through the remapped
    // names.
    for (const char* name : {"tobrin_big", "generic_small", "other", "dn1234"})
        WriteFile(std::string("data/textures/font_") + name + ".dds", "x");
    system->BuildTextureIndex();
    CFakeFonts fonts(system->textures);
    fonts.remapped = {"dn1234"};
    set().SetFonts(&fonts);
    ui_font.SetString(String("tobrin"));
    set().LoadFonts(true);
    // Three fonts come from the files and one from the remapped names.
    EXPECT_EQ(set().GetFonts().Count(), 4u);
    // Clearing the log makes any later PrepareTexture a sign that a kept font was recreated. To
    // avoid that, ReloadFonts has to take its new references before it gives the old ones back.
    renderer.ClearLog();
    set().ReloadFonts();
    EXPECT_EQ(set().GetFonts().Count(), 2u);
    std::set<std::string> kept;
    for (CEngineRes* font : set().GetFonts())
        kept.insert(font->GetPathText().GetText());
    // "tobrin_big" begins with the wanted font name and "generic_small" is a generic font; "other"
    // and "dn1234" fit neither and are released.
    EXPECT_EQ(kept, (std::set<std::string>{"font_tobrin_big", "font_generic_small"}));
    // The kept fonts never fell to zero references in between.
    EXPECT_EQ(renderer.CountCalls("PrepareTexture"), 0u);
    // Digits may follow the wanted name directly, but these letters may not.
    EXPECT_TRUE(CResourceSet::AcceptsFont(String("dn1234"), String("dn")));
    EXPECT_FALSE(CResourceSet::AcceptsFont(String("dnxyz"), String("dn")));
    set().ReleaseFonts();
    EXPECT_EQ(set().GetFonts().Count(), 0u);
}

TEST(ResourceSystemTest, StartsAndStopsWithTheNullRenderer)
{
    // This test does not use the fixture, so it makes and removes a folder of its own.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_res_null_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data/textures");
    std::ofstream(root / "data/textures/generic.dds") << "x";
    std::ofstream(root / "data/resource.cfg") << "[TextureClass]\nWorld = \"world\"\n";
    {
        // The inner block ends the system's life before the global pointers are checked. The file
        // system and renderer are declared first so that they outlive the system that uses them.
        CFileSystem fileSystem(String(root.string().c_str()));
        CNullRenderServices renderer;
        CResourceSystem system(fileSystem, renderer);
        EXPECT_EQ(GetResourceSystem(), &system);
        system.shaderCache.Load();
        system.materialCache.Load();
        system.BuildTextureIndex();
        system.StartResourceSet();
        // The class from the file plus the added "Generic".
        EXPECT_EQ(system.resourceSet.GetTextureClasses().Count(), 2u);
        EXPECT_NE(system.resourceSet.GetDefaultTexture(), nullptr);
        // The null renderer hands out no handle, so the texture object exists while its handle
        // stays 0.
        EXPECT_EQ(system.resourceSet.GetDefaultTexture()->GetRenderHandle(), 0);
        system.textures.UpdateAll(1.0f);
        system.resourceSet.Shutdown();
        EXPECT_FALSE(system.shaderCache.Save());
    }
    // Destroying the system must clear the global pointers, or later code would reach a dead
    // object.
    EXPECT_EQ(GetResourceSystem(), nullptr);
    EXPECT_EQ(GetResourceServices().textures, nullptr);
    std::error_code error;
    std::filesystem::remove_all(root, error);
}
