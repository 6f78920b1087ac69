// Texture records through the renderer: how PrepareTexture sets a record up
// (with the thumbnail index), the per-frame residency over the render
// block's draw records, the unstream request and remapped textures.
#include "LittleEndianWords.h"
#include "RendererFixture.h"

#include "app/JobManager.h"
#include "render/RenderCommands.h"

#include <cstring>

using render_test::PutU32;

namespace
{

// Runs a renderer on the fixture's device and compares its texture records with the frames drawn
// from them. The thumbnail index has to be written and loaded first, because PrepareTexture puts
// sizes and formats into a record at once. A test then fills the main frame block with draw
// records, lights or sprites and calls Frame, after which the distances, the streaming and
// eviction lists and the load requests can be read. The helpers supply by hand what a load job and
// a scene would otherwise provide.
class RendererTextures : public RendererTest
{
protected:
    // A thumbnail index with one entry: "textures\walls\brick.dds", 1024 x
    // 512, 11 levels, cube, format 3.
    void WriteIndex()
    {
        // The name carries both a length and a terminator: the length written is 24, without the
        // zero byte, so 25 bytes follow it. The brick case of the first test reads this entry
        // back, so the values here and there must change together.
        std::vector<uint8_t> bytes;
        PutU32(bytes, 2);
        PutU32(bytes, 1);
        const std::string name = "textures\\walls\\brick.dds";
        PutU32(bytes, uint32_t(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        for (uint32_t v : {1024u, 512u, 11u, 1u})
            PutU32(bytes, v);
        bytes.insert(bytes.end(), {3, 3, 0, 0});
        const String path = CTextureThumbCache::IndexPath(files.GetDataFolder());
        ASSERT_TRUE(files.CreateVirtualFile(path, bytes.data(), uint32_t(bytes.size())));
    }
    // Gives a record a main image of its own (render side; no job runs).
    void GiveMainImage(CRenderer& r, uint16_t handle)
    {
        // The handle must name an existing record, since the pointer is not tested. A failed
        // ASSERT below leaves only this helper; the calling test goes on.
        STexture& t = *r.FindTexture(handle);
        const std::vector<uint8_t> texels(4 * 4 * 4, 9);
        ASSERT_TRUE(gpu_records::CreateTextureWithView(gpu.device, t.mainImage, 4, 4, 13, texels.data(), 16));
        // No job reports a size here, so it is set by hand: 4 x 4 texels of 4 bytes are 64. The
        // eviction tests need it nonzero to see it fall to 0.
        t.mainImageBytes = 64;
        t.currentView = t.mainImage.view;
    }
    // Adds one draw record using the texture, in a box whose point nearest the origin lies at the
    // given distance on x. For 5 the box spans 5 to 7 on x and -1 to 1 on y and z, so the distance
    // read later is 5, not the 6 of its centre.
    void Near(CRenderer& r, uint16_t texture, float distance)
    {
        CRenderList& list = r.GetMainFrame().AcquireRenderList();
        SDrawRecord* record = list.AddItem();
        for (int a = 0; a < 3; ++a)
        {
            record->boundsMin[a] = a == 0 ? distance : -1.0f;
            record->boundsMax[a] = a == 0 ? distance + 2.0f : 1.0f;
        }
        record->flags = 1;
        record->pixelTextures[0] = texture;
        r.GetMainFrame().ReleaseRenderList(list);
    }
};

} // namespace

TEST_F(RendererTextures, PrepareTextureFollowsTheFirstCaseThatApplies)
{
    WriteIndex();
    CRenderer& r = Make();
    EXPECT_EQ(r.LoadThumbnailCache(), 1u);
    // Name, source and remap go into PrepareTexture; the remaining fields are what the record must
    // hold afterwards.
    struct SCase
    {
        const char* name;
        uint64_t source;
        uint8_t remap;
        uint32_t width, height, mips;
        uint8_t type, format, twoLevel;
        bool loads;
    };
    // Only the brick is in the index, and it alone becomes two-level. The artbook page and the
    // save slot get sizes without an entry. The remapped texture stays at size 0 and never asks
    // for a load, while the undescribed one has size 0 too but still loads.
    const SCase cases[] = {
        {"textures\\artbook\\page.dds", kTextureLoadFromFile, 0, 1920, 1080, 1, 2, 0, 0, true},
        {"textures\\remapped.dds", kTextureLoadFromFile, 1, 0, 0, 0, 2, 0, 0, false},
        {"textures\\walls\\brick.dds", kTextureLoadFromFile, 0, 1024, 512, 11, 3, 3, 1, true},
        {"textures\\undescribed.dds", kTextureLoadFromFile, 0, 0, 0, 0, 2, 0, 0, true},
        {"42.profile", 42, 0, 0, 0, 1, 2, 13, 0, true},
        {"save_slot1", kTextureLoadFromFile, 0, 512, 256, 1, 2, 13, 0, true},
    };
    // The pointers keep each resource at one address while the vector grows, as PrepareTexture is
    // given a reference to it.
    std::vector<std::unique_ptr<CTestResource>> resources;
    std::vector<uint16_t> handles;
    for (const SCase& c : cases)
    {
        resources.push_back(std::make_unique<CTestResource>(c.name));
        handles.push_back(r.PrepareTexture(*resources.back(), String(c.name), c.source, c.remap, String(c.name)));
    }
    // No frame has run yet, so these values come from PrepareTexture itself.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SCase& c = cases[i];
        const STexture& t = *r.FindTexture(handles[i]);
        EXPECT_EQ(t.width, c.width) << c.name;
        EXPECT_EQ(t.height, c.height) << c.name;
        EXPECT_EQ(t.mipCount, c.mips) << c.name;
        EXPECT_EQ(t.type, c.type) << c.name;
        EXPECT_EQ(t.format, c.format) << c.name;
        EXPECT_EQ(t.twoLevel, c.twoLevel) << c.name;
    }
    EXPECT_EQ(r.FindTexture(handles[0])->firstFlag, 1);
    // Load requests are checked after a frame, unlike the description above.
    Frame();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(r.FindTexture(handles[i])->requested.load(), cases[i].loads ? 1u : 0u) << cases[i].name;
}

TEST_F(RendererTextures, NearTwoLevelTexturesStreamAndTheUnstreamRequestDropsFullImages)
{
    WriteIndex();
    CRenderer& r = Make();
    r.LoadThumbnailCache();
    CTestResource brick("textures\\walls\\brick.dds");
    const uint16_t handle = r.PrepareTexture(brick, String("textures\\walls\\brick.dds"), kTextureLoadFromFile, 0,
                                             String("textures\\walls\\brick.dds"));
    Near(r, handle, 5.0f);
    Frame();
    ASSERT_EQ(r.GetResidency().GetStreamingList().Count(), 1u);
    EXPECT_EQ(r.GetResidency().GetStreamingList()[0].handle, handle);
    EXPECT_FLOAT_EQ(r.GetResidency().GetDistance(handle), 5.0f);
    int32_t counters[3];
    r.GetStreamingCounters(counters);
    EXPECT_EQ(counters[2], 1);

    // Another described texture, loaded and never near: it waits on the
    // eviction list until the unstream request drops its full image.
    CTestResource far("textures\\walls\\brick.dds");
    // The name differs from the index entry and only the last argument matches it, so the
    // two-level check below shows that the last argument selects the entry.
    const uint16_t loaded = r.PrepareTexture(far, String("elsewhere\\brick.dds"), kTextureLoadFromFile, 0,
                                             String("textures\\walls\\brick.dds"));
    ASSERT_EQ(r.FindTexture(loaded)->twoLevel, 1);
    GiveMainImage(r, loaded);
    Frame();
    ASSERT_EQ(r.GetResidency().GetEvictionList().Count(), 1u);
    EXPECT_EQ(r.GetResidency().GetEvictionList()[0], loaded);
    // The request is carried out by the next frame, so the image is checked after Frame.
    r.RequestUnstreamTextures();
    Frame();
    EXPECT_FALSE(r.FindTexture(loaded)->mainImage.view);
    EXPECT_EQ(r.FindTexture(loaded)->mainImageBytes, 0u);
    EXPECT_EQ(r.GetResidency().GetEvictionList().Count(), 0u);
}

TEST_F(RendererTextures, TheRenderJobEvictsByTheBudgetOfTheFrameItDraws)
{
    // The job draws on a worker while the main thread goes on: a texture
    // quality changed then sets the budget for the next frame, not for the
    // frame being drawn.
    WriteIndex();
    CJobManager jobs;
    jobs.StartWorkers(1);
    CRenderer& r = Make(true, &jobs);
    r.LoadThumbnailCache();
    CTestResource far("textures\\walls\\brick.dds");
    const uint16_t loaded = r.PrepareTexture(far, String("elsewhere\\brick.dds"), kTextureLoadFromFile, 0,
                                             String("textures\\walls\\brick.dds"));
    // The first frame must be finished before the main thread changes the record that the worker
    // also uses.
    r.FlushFrame(false);
    GiveMainImage(r, loaded);
    r_tex_lru_size.SetInt(0);
    Frame();
    // The worker may still be drawing here. If it read the variable itself, it could see 4096 and
    // keep the 64-byte image.
    r_tex_lru_size.SetInt(4096);
    r.FlushFrame(false);
    EXPECT_EQ(r.FindTexture(loaded)->mainImageBytes, 0u) << "the frame with no budget evicted it";
    EXPECT_EQ(r.GetResidency().GetEvictionList().Count(), 0u);
    // The job manager is a local while the renderer belongs to the fixture, so the renderer must
    // go first, before the threads it uses stop.
    renderer.reset();
    jobs.StopThreads();
}

TEST_F(RendererTextures, ARemappedTextureShowsItsReplacementsImages)
{
    CRenderer& r = Make();
    CTestResource shown("a\\shown");
    CTestResource replacement("a\\replacement");
    const uint16_t t = r.PrepareTexture(shown, String("a\\shown"), kTextureLoadFromFile, 1, String());
    const uint16_t with = r.PrepareTexture(replacement, String("a\\replacement"), kTextureLoadFromFile, 0, String());
    GiveMainImage(r, with);
    // The command takes the texture to change first and its replacement second, and the size given
    // at the start must match the bytes written.
    const uint16_t pair[2] = {t, with};
    r.BeginCommand(RC_TEXTURE_REMAP, sizeof(pair));
    r.WriteCommandData(pair, sizeof(pair));
    r.EndCommand();
    Frame();
    const STexture& record = *r.FindTexture(t);
    EXPECT_EQ(record.mainImage.view, r.FindTexture(with)->mainImage.view);
    // The flag tells the sharer of the view from its owner: the replacement keeps its image
    // unborrowed.
    EXPECT_TRUE(record.mainImage.borrowed);
    EXPECT_EQ(record.currentView, record.mainImage.view);
    EXPECT_FALSE(r.FindTexture(with)->mainImage.borrowed);
}

TEST_F(RendererTextures, TexturesTheFrameUsesOutsideItsDrawRecordsGetTheirDistances)
{
    CRenderer& r = Make();
    CTestResource a("a.png"), b("b.png"), c("c.png"), d("d.png"), e("e.png");
    uint16_t handles[5];
    CTestResource* resources[5] = {&a, &b, &c, &d, &e};
    const char* names[5] = {"a.png", "b.png", "c.png", "d.png", "e.png"};
    for (int i = 0; i < 5; ++i)
        handles[i] = r.PrepareTexture(*resources[i], String(names[i]), kTextureLoadFromFile, 0, String(names[i]));
    SRenderFrameData& frame = r.GetMainFrame();
    frame.scene.projectorTexture = handles[0];
    SRenderFlareSprite sprite{};
    sprite.texture = 0xABCD0000u | handles[1];   // only the low 16 bits name the texture
    frame.flareSprites[1].PushBack(sprite);
    // A projector light 5 units away with range 12 is 13 units near; a
    // record farther away does not raise it.
    SRenderLight light{};
    light.position[0] = 3.0f;
    light.position[1] = 4.0f;
    // The distance combines as a root of squares: 3 and 4 give 5, then 25 + 144 = 169 gives 13,
    // not the sum 17.
    light.range = 12.0f;
    light.projector = handles[2];
    frame.lights.PushBack(light);
    // A rain box's textures take its camera distance even when a draw
    // record has them nearer; a slot without texture names none.
    SRenderRainBox rain{};
    rain.splashTexture = handles[4];
    rain.cameraDistance = 30.0f;
    frame.rainBoxes.PushBack(rain);
    // The three records test different rules: 20 loses to the light's 13, 7 stands alone, and 2 is
    // replaced by the rain box's 30 although it is nearer.
    Near(r, handles[2], 20.0f);
    Near(r, handles[3], 7.0f);
    Near(r, handles[4], 2.0f);
    Frame();
    const CTextureResidency& residency = r.GetResidency();
    EXPECT_EQ(residency.GetDistance(handles[0]), 0.0f);
    EXPECT_EQ(residency.GetDistance(handles[1]), 0.0f);
    EXPECT_FLOAT_EQ(residency.GetDistance(handles[2]), 13.0f);
    EXPECT_FLOAT_EQ(residency.GetDistance(handles[3]), 7.0f);
    EXPECT_FLOAT_EQ(residency.GetDistance(handles[4]), 30.0f);
}
