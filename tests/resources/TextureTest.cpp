/*
 * Exercises the texture collection of a resource system against real files in a test folder and a
 * renderer that records what it is told. The usual path is to write files, build the index, take a
 * texture by name and then read either the texture object or the renderer's record behind its
 * handle. Files meant to be indexed have to be written before the index is built. Taking a texture
 * by name adds a reference, so the reference counts and queued releases checked here depend on how
 * often a test has asked for a name.
 */
#include "ResourceFixture.h"

#include <cstring>
#include <string>

namespace
{
class TextureTest : public ResourceFixture
{
protected:
    // The index is deliberately not built here: a test first adds its own .anim or .dds files and
    // then calls BuildIndex, which would otherwise have run without them.
    void SetUp() override
    {
        ResourceFixture::SetUp();
        WriteFile("data/textures/generic.dds", "dds");
        WriteFile("data/textures/a.dds", "dds");
        WriteFile("data/textures/b.png", "png");
        WriteFile("data/textures/c.tga", "tga");
    }
    void BuildIndex() { system->BuildTextureIndex(); }
    // Adds a reference at each call, and a name that can't be loaded gives the default texture
    // rather than null. Tests therefore compare with GetDefault() to detect a failed load.
    CTextureRes* Get(const char* name) { return system->textures.GetByName(String(name)); }

    // The {animated, frame} handle pairs of the command-16 records written.
    std::vector<std::pair<uint16_t, uint16_t>> RemapCommands()
    {
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (const CFakeRenderer::SCommand& command : renderer.GetCommands())
        {
            // The size check keeps the copy below within the payload: two 16-bit handles take
            // exactly 4 bytes.
            if (command.id != RENDER_COMMAND_TEXTURE_REMAP || command.payload.size() != 4)
                continue;
            uint16_t handles[2];
            std::memcpy(handles, command.payload.data(), 4);
            pairs.emplace_back(handles[0], handles[1]);
        }
        return pairs;
    }
};
} // namespace

TEST_F(TextureTest, KindsComeFromThePath)
{
    BuildIndex();
    struct SCase
    {
        const char* name;
        bool substituted;
        uint32_t kind;
        int64_t profileId;
    };
    // "B" finds b.png, so lookup ignores case. Digits before ".profile" become the profile id, as
    // 12345 does, while "player.profile" has no number and falls back to the default texture.
    const SCase cases[] = {
        {"#rtAnimatixTarget", false, 25, -1},
        {"#rtanimatixtext", false, 26, -1},
        {"a", false, 30, -1},
        {"B", false, 30, -1},
        {"12345.profile", false, 30, 12345},
        {"player.profile", true, 30, -1},
        {"nothing_here", true, 30, -1},
    };
    for (const SCase& c : cases)
    {
        CTextureRes* texture = Get(c.name);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture == system->textures.GetDefault(), c.substituted) << c.name;
        // Substituted rows all yield the one shared default texture, so their kind and profileId
        // columns are not compared.
        if (!c.substituted)
        {
            EXPECT_EQ(texture->GetKind(), c.kind) << c.name;
            EXPECT_EQ(texture->GetProfileId(), c.profileId) << c.name;
        }
    }
    const CFakeRenderer::STexture profile = renderer.GetTexture(Get("12345.profile")->GetRenderHandle());
    // For a profile picture the load source carries the profile id itself; a texture from disk
    // carries the kTextureLoadFromFile marker instead.
    EXPECT_EQ(profile.loadSource, 12345u);
    const CFakeRenderer::STexture file = renderer.GetTexture(Get("a")->GetRenderHandle());
    EXPECT_EQ(file.loadSource, kTextureLoadFromFile);
    EXPECT_NE(file.fileName.find("a.dds"), std::string::npos);
    EXPECT_EQ(file.thumbnailKey, "a");
}

TEST_F(TextureTest, APictureInMemoryIsReadByItsOwnName)
{
    // Written before BuildIndex so that this name exists both in the index and, further down, in
    // memory.
    WriteFile("data/textures/save_indexed.dds", "dds");
    BuildIndex();
    const std::vector<uint8_t> pixels(512 * 256 * 4, 0x7f);
    fileSystem->CreateVirtualFile(String("save_0123abcd"), pixels.data(), uint32_t(pixels.size()));
    fileSystem->CreateVirtualFile(String("save_indexed"), pixels.data(), uint32_t(pixels.size()));

    CTextureRes* picture = Get("save_0123abcd");
    ASSERT_NE(picture, system->textures.GetDefault());
    EXPECT_TRUE(picture->IsInMemory());
    const CFakeRenderer::STexture record = renderer.GetTexture(picture->GetRenderHandle());
    EXPECT_EQ(record.fileName, "save_0123abcd");
    EXPECT_EQ(record.loadSource, kTextureLoadFromFile);
    EXPECT_EQ(record.remapMark, 0);
    // An indexed file wins over an in-memory file of the same name.
    CTextureRes* indexed = Get("save_indexed");
    EXPECT_FALSE(indexed->IsInMemory());
    EXPECT_NE(renderer.GetTexture(indexed->GetRenderHandle()).fileName.find("save_indexed.dds"), std::string::npos);
    // Neither a name without an in-memory file nor the empty name (the
    // folder the file system stands on) is a picture in memory.
    WriteFile("save_on_disk", "x");
    // save_on_disk lies in the root folder, outside data/textures, and is written after the index
    // was built, so being a real file doesn't make it loadable under that name.
    for (const char* name : {"save_gone", "", "save_on_disk"})
    {
        CTextureRes* missing = Get(name);
        EXPECT_EQ(missing, system->textures.GetDefault()) << name;
    }

    // Released with its last reference; the next listing's picture under the
    // same name is read again.
    picture->Release();
    // The single Get above took the one reference, so this Release is the last and queues the
    // renderer record's release.
    EXPECT_EQ(renderer.CountCalls("QueueTextureRelease"), 1u);
    fileSystem->DeleteVirtualFile(String("save_0123abcd"));
    fileSystem->CreateVirtualFile(String("save_0123abcd"), pixels.data(), uint32_t(pixels.size()));
    renderer.ClearLog();
    // The texture object outlives its release: the same pointer comes back, and the one
    // PrepareTexture call since ClearLog shows that its contents were loaded anew rather than
    // reused.
    EXPECT_EQ(Get("save_0123abcd"), picture);
    EXPECT_EQ(renderer.CountCalls("PrepareTexture"), 1u);
}

TEST_F(TextureTest, AnIndexedFileThatVanishedFailsToLoad)
{
    BuildIndex();
    // Removed after indexing, so the name is still known and the failure happens at load time, not
    // at lookup.
    std::filesystem::remove(root / "data/textures/c.tga");
    CTextureRes* texture = Get("c");
    EXPECT_EQ(texture, system->textures.GetDefault());
    // Without this, the comparison above would also pass if both pointers were null.
    EXPECT_NE(texture, nullptr);
}

TEST_F(TextureTest, ATextureWhoseFileVanishedReleasesNoStaleHandle)
{
    BuildIndex();
    CTextureRes* texture = Get("c");
    CTextureRes* other = Get("a");
    texture->Release();
    // Playing the queued release frees the renderer record of "c", which makes its handle
    // available to the next texture created.
    renderer.PlayReleases();
    // Re-created while its own release is still queued, the other texture
    // takes the record the first one gave up.
    other->Release();
    other->AddRef(true);
    // Both objects now hold the same handle number, but the live record belongs to "a". This sets
    // up the check at the end and would make it meaningless if it failed.
    EXPECT_EQ(other->GetRenderHandle(), texture->GetRenderHandle());
    std::filesystem::remove(root / "data/textures/c.tga");
    BuildIndex();
    renderer.ClearLog();
    // The load fails because the file is gone. If the texture still kept its old handle, the
    // Release that follows would queue the record now used by "a".
    texture->AddRef(true);
    texture->Release();
    EXPECT_EQ(renderer.CountCalls("QueueTextureRelease"), 0u);
}

TEST_F(TextureTest, RecordAnswersComeFromTheRenderer)
{
    BuildIndex();
    CTextureRes* texture = Get("a");
    // The values are width, height, texture kind and format class, in that order; the 5 is what
    // HasFormatClassFive looks for.
    renderer.SetTextureInfo(texture->GetRenderHandle(), {256, 128, 3, 5});
    EXPECT_EQ(texture->GetWidth(), 256u);
    EXPECT_EQ(texture->GetHeight(), 128u);
    EXPECT_EQ(texture->GetTextureKind(), 3);
    EXPECT_TRUE(texture->HasFormatClassFive());
}

TEST_F(TextureTest, AnimFileGivesFramesSpeedAndMode)
{
    // The quoted list splits at single spaces, so "a  b" yields three names: "a", an empty one and
    // "b". The key Other is there to show that an unknown entry does no harm.
    WriteFile("data/textures/water.anim", "[Main]\nFrames = \"a  b\"\nSpeed = 2.5\nMode = 3\nOther = x\n");
    BuildIndex();
    CTextureRes* water = Get("water");
    ASSERT_TRUE(water->IsAnimated());
    ASSERT_EQ(water->GetFrameCount(), 3);
    EXPECT_EQ(water->GetFrame(0), Get("a"));
    // Two spaces in a row give an empty name: the default texture.
    EXPECT_EQ(water->GetFrame(1), system->textures.GetDefault());
    EXPECT_EQ(water->GetFrame(2), Get("b"));
    EXPECT_FLOAT_EQ(water->GetSpeed(), 2.5f);
    EXPECT_EQ(water->GetMode(), 3u);
    // An animated texture's record is marked 1, whereas the in-memory picture in the test above
    // has 0.
    EXPECT_EQ(renderer.GetTexture(water->GetRenderHandle()).remapMark, 1);
    EXPECT_EQ(system->textures.GetUpdateCount(), 1u);
}

TEST_F(TextureTest, ASpeedThatIsNoFiniteNumberKeepsTheDefault)
{
    // Each would make the frame number not a number; the default rate of one
    // frame a second holds, so at 1.5 s the second frame shows.
    const char* speeds[] = {"nan", "inf", "-inf", "1e60"};
    for (int i = 0; i < 4; ++i)
        WriteFile(("data/textures/odd" + std::to_string(i) + ".anim").c_str(),
                  std::string("[Main]\nFrames = \"a b c\"\nSpeed = ") + speeds[i] + "\n");
    BuildIndex();
    for (int i = 0; i < 4; ++i)
    {
        CTextureRes* odd = Get(("odd" + std::to_string(i)).c_str());
        EXPECT_EQ(odd->GetSpeed(), 1.0f) << speeds[i];
        renderer.ClearLog();
        system->textures.UpdateAll(1.5f);
        // Animations loaded in earlier rounds are updated as well, so the list can hold several
        // pairs and the one for this texture is picked by its handle.
        const auto pairs = RemapCommands();
        // Guards against an empty pass: if no pair matched, the comparison inside the loop would
        // never run.
        bool sent = false;
        for (const auto& pair : pairs)
            if (pair.first == odd->GetRenderHandle())
            {
                sent = true;
                EXPECT_EQ(pair.second, odd->GetFrame(1)->GetRenderHandle()) << speeds[i];
            }
        EXPECT_TRUE(sent) << speeds[i];
    }
}

TEST_F(TextureTest, FramesInOrderFollowTheClockAndAreSentEveryFrame)
{
    WriteFile("data/textures/loop.anim", "[Main]\nFrames = \"a b c\"\nSpeed = 2\n");
    BuildIndex();
    CTextureRes* loop = Get("loop");
    const uint16_t handles[3] = {loop->GetFrame(0)->GetRenderHandle(), loop->GetFrame(1)->GetRenderHandle(),
                                 loop->GetFrame(2)->GetRenderHandle()};
    renderer.ClearLog();
    const float times[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.49f, 1.5f, 1.6f};
    // The frame is the whole part of time times speed, wrapped at the frame count. At 1.49 s, 2.98
    // gives frame 2; at 1.5 s, 3 wraps to frame 0.
    const int expected[] = {0, 0, 1, 1, 2, 2, 0, 0};
    for (float time : times)
        system->textures.UpdateAll(time);
    const auto pairs = RemapCommands();
    // Eight updates give eight commands although the shown frame changes just three times, so an
    // unchanged frame is sent again.
    ASSERT_EQ(pairs.size(), 8u);
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_EQ(pairs[i].first, loop->GetRenderHandle());
        EXPECT_EQ(pairs[i].second, handles[expected[i]]) << "time " << times[i];
    }
}

TEST_F(TextureTest, RandomFramesFollowTheRuntimeSequence)
{
    WriteFile("data/textures/flicker.anim", "[Main]\nFrames = \"a b c\"\nSpeed = 1\nMode = 1\n");
    BuildIndex();
    CTextureRes* flicker = Get("flicker");
    renderer.ClearLog();
    // The original runtime's first values from seed 1: 41, 18467, 6334, ...
    CCrtRandom reference;
    std::vector<uint16_t> expected;
    expected.push_back(flicker->GetFrame(0)->GetRenderHandle());   // before the frame number changes
    expected.push_back(expected.back());                           // same frame number: no new draw
    for (int i = 0; i < 2; ++i)
    {
        const int frame = reference.RandomInt(0, 2);
        expected.push_back(flicker->GetFrame(uint32_t(frame))->GetRenderHandle());
        expected.push_back(expected.back());
    }
    // The whole seconds are 0, 0, 1, 1, 2, 2. Frame 0 shows until the number first changes, then
    // each change costs one draw, so six updates use two draws.
    for (float time : {0.1f, 0.9f, 1.2f, 1.8f, 2.1f, 2.7f})
        system->textures.UpdateAll(time);
    const auto pairs = RemapCommands();
    ASSERT_EQ(pairs.size(), expected.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(pairs[i].second, expected[i]) << i;
}

TEST(CrtRandomTest, ReproducesTheOriginalRuntimeSequence)
{
    // A new generator already stands at seed 1, so no seeding call comes first; each Next advances
    // the state that the following value depends on.
    CCrtRandom random;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
}

TEST_F(TextureTest, LastReleaseGivesBackEveryFrameReference)
{
    WriteFile("data/textures/loop.anim", "[Main]\nFrames = \"a b b\"\n");
    BuildIndex();
    CTextureRes* a = Get("a");
    CTextureRes* b = Get("b");
    CTextureRes* loop = Get("loop");
    // One reference comes from Get and one from the frame list. "b" is listed twice and each entry
    // holds its own reference, giving 3.
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(b->GetRefCount(), 3);
    loop->Release();
    EXPECT_EQ(loop->GetFrameCount(), 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release();
    b->Release();
    // Queued releases haven't been played, so the records still count as live; the difference is
    // zero when each live record has a release waiting.
    EXPECT_EQ(renderer.GetLiveTextureCount() - renderer.CountCalls("QueueTextureRelease"), 0u);
    // Taken again, the frames come back from the file.
    Get("loop");
    // Both references now come from the two "b" frames, since the test gave up its own.
    EXPECT_EQ(b->GetRefCount(), 2);
}

// An animation whose frames name itself, or two that name each other, load
// once each: a frame naming a texture still loading is left out.
TEST_F(TextureTest, AnimFramesNamingAnAnimStillLoadingAreLeftOut)
{
    WriteFile("data/textures/self.anim", "[Main]\nFrames = \"a self b\"\n");
    WriteFile("data/textures/x.anim", "[Main]\nFrames = \"y a\"\n");
    WriteFile("data/textures/y.anim", "[Main]\nFrames = \"b x\"\n");
    BuildIndex();
    CTextureRes* self = Get("self");
    ASSERT_EQ(self->GetFrameCount(), 2);
    EXPECT_EQ(self->GetFrame(0), Get("a"));
    EXPECT_EQ(self->GetFrame(1), Get("b"));
    EXPECT_EQ(self->GetRefCount(), 1) << "no reference of its own";

    CTextureRes* x = Get("x");
    // Loading "x" has already loaded "y" as its first frame. "x" was still loading at that moment,
    // so "y" kept only "b"; this Get returns it as it is, without filling the gap.
    CTextureRes* y = Get("y");
    ASSERT_EQ(x->GetFrameCount(), 2);
    EXPECT_EQ(x->GetFrame(0), y);
    ASSERT_EQ(y->GetFrameCount(), 1);
    EXPECT_EQ(y->GetFrame(0), Get("b"));
    // self, x and y are registered for updates once each, even though "y" was reached both as a
    // frame and by name.
    EXPECT_EQ(system->textures.GetUpdateCount(), 3u);
}

TEST_F(TextureTest, UnreadableAnimLeavesNoFrames)
{
    WriteFile("data/textures/empty.anim", "");
    BuildIndex();
    CTextureRes* empty = Get("empty");
    EXPECT_EQ(empty->GetFrameCount(), 0);
    // An animation without frames isn't registered for updates, which is why UpdateAll sends no
    // command below.
    EXPECT_EQ(system->textures.GetUpdateCount(), 0u);
    renderer.ClearLog();
    system->textures.UpdateAll(1.0f);
    EXPECT_TRUE(renderer.GetCommands().empty());
}
