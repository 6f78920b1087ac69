// The player's main side and its slots on the render side: command payloads,
// name resolution and list parsing, the requested state, the full-screen
// choice, the frame flip, unknown ids, failing segments, the end rules, the
// sound sync rules, the frame step, fades, scale modes, stereo, draw states
// and the plane textures on the null GPU.
#include "support/RecordingMessageSink.h"
#include "VideoPlayerFixture.h"

#include "platform/gpu/null/NullBackend.h"

// Nothing is played back before the checks, so they see the main side alone: the name is already
// resolved there, with forward slashes and its extension.
TEST_F(VideoPlayerTest, CommandsCarryTheirPayloads)
{
    AddSegment("m/a.avi", 10);
    const int32_t id = player->CreateInstance("system", true, 100);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(commands.sent.size(), 1u);
    EXPECT_EQ(commands.sent[0].id, uint32_t(RC_VIDEO_REGISTER));
    // 4 bytes of instance id and 8 of the slot object's address.
    EXPECT_EQ(commands.sent[0].payload.size(), 12u);
    ASSERT_TRUE(player->PlayMovie(id, Movie("m\\a")));
    ASSERT_EQ(commands.sent.back().id, uint32_t(RC_VIDEO_PLAY));
    ASSERT_EQ(commands.sent.back().payload.size(), 4u + 284u);
    SMovieParameters sent;
    std::memcpy(&sent, commands.sent.back().payload.data() + 4, sizeof(sent));
    EXPECT_STREQ(sent.name, "m/a.avi");
    player->StopMovie(id, 0.2f);
    float fade;
    std::memcpy(&fade, commands.sent.back().payload.data() + 4, 4);
    EXPECT_EQ(commands.sent.back().id, uint32_t(RC_VIDEO_STOP));
    EXPECT_FLOAT_EQ(fade, 0.2f);
    EXPECT_EQ(player->CreateInstance("second", false, 0), 2) << "ids are never reused";
}

// A name without extension tries the list before the single file, so m/a picks m/a.lst although
// m/a.avi exists too. A name with an extension is taken as it is: m/x.lst is refused although
// m/x.lst.avi exists. A refusal sends no command.
TEST_F(VideoPlayerTest, PlayMovieResolvesTheNameOrSendsNothing)
{
    AddText("m/a.lst", "[Main]\nFiles=\"m/a\"\n");
    AddSegment("m/a.avi", 4);
    AddSegment("m/b.avi", 4);
    AddSegment("m/x.lst.avi", 4);
    struct SCase
    {
        std::string name;
        const char* resolved;
    };
    const SCase cases[] = {
        {"m/a", "m/a.lst"},           {"m\\b", "m/b.avi"},     {"m/b.avi", "m/b.avi"},
        {"m/c", nullptr},             {"m/c.avi", nullptr},    {"m/x.lst", nullptr},
        {std::string(300, 'a'), nullptr},
    };
    const int32_t id = player->CreateInstance("test", true, 100);
    // Set up before the loop, since the table already provokes the message for m/c; the later m\c
    // becomes the same name and adds no second one.
    CRecordingMessageSink messages;
    for (const SCase& c : cases)
    {
        const size_t before = commands.sent.size();
        SMovieParameters parameters = Movie(c.name);
        EXPECT_EQ(player->PlayMovie(id, parameters), c.resolved != nullptr) << c.name;
        if (c.resolved == nullptr)
        {
            EXPECT_EQ(commands.sent.size(), before) << c.name;
            continue;
        }
        SMovieParameters sent;
        std::memcpy(&sent, commands.sent.back().payload.data() + 4, sizeof(sent));
        EXPECT_STREQ(sent.name, c.resolved);
    }
    // A movie that is not there is said once, by its name.
    EXPECT_FALSE(player->PlayMovie(id, Movie("m\\c")));
    EXPECT_EQ(messages.Count("Movie \"m/c\" is not used: there is no such file"), 1u);
    EXPECT_EQ(messages.Count("Movie \"m/x.lst\" is not used"), 1u);
    // A name that only fits the field before ".avi" is added is refused.
    const std::string longName(253, 'n');
    AddSegment(longName + ".avi", 2);
    EXPECT_FALSE(player->PlayMovie(id, Movie(longName)));
}

// The value is cut at commas and nothing is trimmed: a blank after the comma stays in the name,
// and an empty entry becomes a bare .avi. Entries that climb with .. or start at the root are
// dropped while the rest stay. Slashes turn into backslashes, the opposite of the names in play
// commands.
TEST_F(VideoPlayerTest, SegmentListsSplitTheQuotedFilesValue)
{
    struct SCase
    {
        const char* list;
        std::vector<std::string> segments;
    };
    const SCase cases[] = {
        {"[Main]\nFiles=\"a/x,b/y\"\n", {"a\\x.avi", "b\\y.avi"}},
        {"[Main]\nFiles=\"a, b\"\n", {"a.avi", " b.avi"}},
        {"[Main]\nFiles=\"a,,b\"\n", {"a.avi", ".avi", "b.avi"}},
        {"[Main]\nFiles=\"../x,/abs/y,c\"\n", {"c.avi"}},
        {"[Other]\nFiles=\"a\"\n", {}},
        {"[Main]\nVolume=1\n", {}},
    };
    int n = 0;
    for (const SCase& c : cases)
    {
        const std::string path = "list" + std::to_string(n++) + ".lst";
        AddText(path, c.list);
        EXPECT_EQ(CVideoPlayerInstance::BuildSegmentList(files, path, false), c.segments) << c.list;
    }
    EXPECT_EQ(CVideoPlayerInstance::BuildSegmentList(files, "missing.lst", false), std::vector<std::string>{});
    // With true the name is taken as one segment even when it ends in .lst. Neither this file nor
    // the next was added, so building the list does not check that a segment exists.
    EXPECT_EQ(CVideoPlayerInstance::BuildSegmentList(files, "a/b.lst", true), std::vector<std::string>{"a\\b.lst"});
    EXPECT_EQ(CVideoPlayerInstance::BuildSegmentList(files, "a/b.avi", false), std::vector<std::string>{"a\\b.avi"});
}

// Until RenderFrame runs, the play command is only queued, so the first two answers come from the
// requested state kept on the main side.
TEST_F(VideoPlayerTest, APlayRequestIsPlayingBeforeTheRenderSideStartsIt)
{
    AddSegment("m\\a.avi", 10);
    const int32_t id = player->CreateInstance("system", true, 100);
    ASSERT_TRUE(player->PlayMovie(id, Movie("m/a.avi")));
    EXPECT_TRUE(player->IsPlaying(id));
    EXPECT_TRUE(player->IsFullscreenVideoActive());
    RenderFrame();
    EXPECT_TRUE(player->IsPlaying(id));
    EXPECT_EQ(Slot(id).GetState(), 1);
    EXPECT_EQ(Slot(id).GetName(), "m\\a.avi");
    EXPECT_EQ(player->GetMainInstanceId(), id);
}

// The panel has the highest number, 500, but is not full-screen and takes no part in the choice;
// it is drawn by its id instead.
TEST_F(VideoPlayerTest, TheHighestPriorityFullscreenSlotIsDrawnAndTheNextTakesOverAtOnce)
{
    AddSegment("m\\a.avi", 10);
    const int32_t low = PlayOnNewSlot(Movie("m/a.avi"), true, 100);
    const int32_t high = PlayOnNewSlot(Movie("m/a.avi"), true, 200);
    const int32_t panel = PlayOnNewSlot(Movie("m/a.avi"), false, 500);
    EXPECT_EQ(player->GetMainInstanceId(), high);
    ASSERT_TRUE(player->DrawFullscreen(0, 0, 640, 480, 640, 480, 0.01f, false, 2));
    EXPECT_EQ(render.steps.back(), "viewport");
    player->DestroyInstance(high);
    // Just the commands are played, with no frame flip, so the lower slot has to take over as soon
    // as the delete is handled.
    commands.PlayBack(*player);
    EXPECT_EQ(player->GetMainInstanceId(), low);
    EXPECT_TRUE(player->DrawInstance(uint32_t(panel), 0, 0, 64, 48, 64, 48, 0.01f, false));
}

TEST_F(VideoPlayerTest, UnknownIdsAnswerNeutrallyAndChangeNothing)
{
    EXPECT_FALSE(player->IsPlaying(42));
    EXPECT_FALSE(player->IsHoldingLastFrame(42));
    EXPECT_FALSE(player->IsPaused(42));
    EXPECT_EQ(player->GetLoopCount(42), 0);
    player->StopMovie(42, 0.0f);
    player->PauseMovie(42);
    player->SetMovieOpacity(42, 0.5f);
    player->DestroyInstance(42);
    player->SetSoundClock(42, 1.0f);
    RenderFrame();
    EXPECT_FALSE(player->DrawInstance(42, 0, 0, 64, 48, 64, 48, 0.01f, false));
    EXPECT_FALSE(player->DrawFullscreen(0, 0, 64, 48, 64, 48, 0.01f, false, 2));
}

// PlayMovie accepts the movie because the list itself exists; the missing segment is found on the
// render side. That no decoder was made shows that m/good was not opened after it.
TEST_F(VideoPlayerTest, AFailingSegmentEndsTheMovieWithoutTryingTheRest)
{
    AddText("m\\broken.lst", "[Main]\nFiles=\"m/missing,m/good\"\n");
    AddSegment("m\\good.avi", 5);
    const int32_t id = PlayOnNewSlot(Movie("m/broken.lst"));
    EXPECT_EQ(decodersMade, 0);
    EXPECT_FALSE(Draw(id, 0.04f));
    EXPECT_EQ(Slot(id).GetState(), 0) << "the frame flip returned the slot to idle";
    EXPECT_FALSE(player->IsPlaying(id));
    EXPECT_EQ(player->GetReport().totals.segmentsFailed, 1u);
}

// Twelve draws of 0.04 s make 0.48 s, past twice the movie's 5 * 0.04 = 0.2 s. A held movie no
// longer counts as playing but keeps its slot in state 1, while a stopped one returns to state 0.
TEST_F(VideoPlayerTest, EndRulesHoldLoopOrStop)
{
    struct SCase
    {
        const char* name;
        uint8_t hold;
        uint8_t loop;
        bool playing;
        bool holding;
        int32_t state;
    };
    const SCase cases[] = {
        {"holds its last frame", 1, 0, false, true, 1},
        {"stops", 0, 0, false, false, 0},
        {"loops", 0, 1, true, false, 1},
    };
    AddSegment("m\\e.avi", 5);
    for (const SCase& c : cases)
    {
        SMovieParameters parameters = Movie("m/e.avi");
        parameters.holdLastFrame = c.hold;
        parameters.loop = c.loop;
        const int32_t id = PlayOnNewSlot(parameters);
        for (int i = 0; i < 12; ++i)
        {
            Draw(id, 0.04f);
            player->FrameFlip();
        }
        EXPECT_EQ(player->IsPlaying(id), c.playing) << c.name;
        EXPECT_EQ(player->IsHoldingLastFrame(id), c.holding) << c.name;
        EXPECT_EQ(Slot(id).GetState(), c.state) << c.name;
        if (c.loop)
        {
            EXPECT_GE(player->GetLoopCount(id), 1) << c.name;
        }
        player->DestroyInstance(id);
        commands.PlayBack(*player);
    }
}

// The alpha falls by draw time over fade time: 1 - 0.1 / 0.2 = 0.5, then 0. The clip lasts 4 s, so
// the stop comes from the fade and not from the end of the movie.
TEST_F(VideoPlayerTest, AFadeLowersTheAlphaWhileFramesAdvanceThenStops)
{
    AddSegment("m\\f.avi", 100);
    const int32_t id = PlayOnNewSlot(Movie("m/f.avi"));
    Draw(id, 0.04f);
    EXPECT_FLOAT_EQ(Slot(id).GetLastColour()[3], 1.0f);
    player->StopMovie(id, 0.2f);
    // The stop is a command, so the slot learns of the fade only here.
    RenderFrame();
    const int32_t before = Slot(id).GetFrames().wanted;
    Draw(id, 0.1f);
    EXPECT_NEAR(Slot(id).GetLastColour()[3], 0.5f, 1e-4);
    EXPECT_GT(Slot(id).GetFrames().wanted, before);
    // The step before the closing quad; an opaque movie sets blend 2 there.
    EXPECT_EQ(render.steps[render.steps.size() - 2], "blend 15") << "a fading movie blends";
    Draw(id, 0.1f);
    EXPECT_NEAR(Slot(id).GetLastColour()[3], 0.0f, 1e-4);
    player->FrameFlip();
    EXPECT_EQ(Slot(id).GetState(), 0);
    EXPECT_FALSE(Draw(id, 0.04f));
}

// A step of 2 s counts as 0.5 s, and 0.5 / 0.04 = 12.5 gives frame 12; without the limit it would
// be frame 50. Once paused, 0.2 s adds nothing where it would have added 5 frames.
TEST_F(VideoPlayerTest, TheFrameClockStepsAtMostHalfASecond)
{
    AddSegment("m\\s.avi", 100);
    const int32_t id = PlayOnNewSlot(Movie("m/s.avi"));
    Draw(id, 0.0f);
    EXPECT_EQ(Slot(id).GetFrames().wanted, 0);
    Draw(id, 2.0f);
    EXPECT_EQ(Slot(id).GetFrames().wanted, 12);
    player->PauseMovie(id);
    RenderFrame();
    Draw(id, 0.2f);
    EXPECT_EQ(Slot(id).GetFrames().wanted, 12) << "paused";
}

// The gap between the sound's clock and the video decides the frames: 0.1 / 0.04 = 2.5 gives two
// whole frames, and 0.03 is less than one. A sound behind the video holds the picture instead of
// turning it back.
TEST_F(VideoPlayerTest, SoundSyncFollowsTheReportedClock)
{
    struct SCase
    {
        const char* name;
        float soundClock;   // -1: no report
        int32_t frames;
    };
    // At 25 frames per second (0.04 s a frame), from frame 0.
    const SCase cases[] = {
        {"no report yet: the video waits", -1.0f, 0},
        {"0.1 s ahead: no new frame", -0.1f, 0},
        {"0.1 s behind: two frames at once", 0.1f, 2},
        {"0.03 s behind: none, in step again", 0.03f, 0},
    };
    AddSegment("m\\v.avi", 100);
    for (const SCase& c : cases)
    {
        SMovieParameters parameters = Movie("m/v.avi");
        parameters.playSound = 1;
        const int32_t id = PlayOnNewSlot(parameters);
        Draw(id, 0.0f);
        ASSERT_EQ(Slot(id).GetFrames().wanted, 0);
        EXPECT_NE(Slot(id).GetSoundId(), 0u);
        // The sound is named after the file alone: folder and extension of m/v.avi are gone.
        EXPECT_EQ(sounds.played.back(), "movies/cs/v");
        if (c.soundClock != -1.0f)
            player->SetSoundClock(id, c.soundClock);
        // 0.01 s is under one frame, so a new frame here can only come from the reported sound
        // clock.
        Draw(id, 0.01f);
        EXPECT_EQ(Slot(id).GetFrames().wanted, c.frames) << c.name;
        player->DestroyInstance(id);
        commands.PlayBack(*player);
        EXPECT_EQ(sounds.stopped.back(), sounds.lastId) << "the segment's sound stops with it";
    }
    // A movie whose sound cannot play runs on its frame clock.
    sounds.available = false;
    SMovieParameters parameters = Movie("m/v.avi");
    parameters.playSound = 1;
    const int32_t id = PlayOnNewSlot(parameters);
    Draw(id, 0.0f);
    Draw(id, 0.08f);
    EXPECT_EQ(Slot(id).GetFrames().wanted, 2);
}

// The half sizes are in units where the screen spans -1 to 1. Modes 0 and 1 fit the picture into
// the viewport: 1440 wide gives 1440 * 720 / 1280 = 810 high, and 1440 / 1920 = 810 / 1080 = 0.75.
// Modes 2 to 4 reach 1920 x 1080 with these sizes, and mode 5 keeps the picture's own pixels.
TEST_F(VideoPlayerTest, ScaleModesSizeTheQuad)
{
    struct SCase
    {
        int32_t mode;
        float halfWidth;
        float halfHeight;
    };
    // A 1280 x 720 picture in a 1440 x 1080 viewport centred on a 1920 x
    // 1080 screen.
    const SCase cases[] = {
        {0, 0.75f, 0.75f}, {1, 0.75f, 0.75f}, {2, 1.0f, 1.0f}, {3, 1.0f, 1.0f},
        {4, 1.0f, 1.0f},   {5, 1280.0f / 1920.0f, 720.0f / 1080.0f},
    };
    AddSegment("m\\wide.avi", 4, 1280, 720);
    for (const SCase& c : cases)
    {
        SMovieParameters parameters = Movie("m/wide.avi");
        parameters.scaleMode = c.mode;
        const int32_t id = PlayOnNewSlot(parameters);
        Slot(id).Draw(240, 0, 1440, 1080, 1920, 1080, 0.0f, false, 2);
        const float* quad = Slot(id).GetLastQuad();
        EXPECT_NEAR((quad[2] - quad[0]) / 2.0f, c.halfWidth, 1e-5) << "mode " << c.mode;
        // Top minus bottom: the quad is left, top, right, bottom, with y pointing up.
        EXPECT_NEAR((quad[1] - quad[3]) / 2.0f, c.halfHeight, 1e-5) << "mode " << c.mode;
        EXPECT_NEAR((quad[2] + quad[0]) / 2.0f, 0.0f, 1e-5) << "centred, mode " << c.mode;
        player->DestroyInstance(id);
        commands.PlayBack(*player);
    }
}

// The parallax comes from the fake as a fixed 0.05; eye 0 subtracts it, eye 1 adds it and eye 2
// leaves the quad centred.
TEST_F(VideoPlayerTest, StereoMovesTheQuadPerEyeAndDimmingGreys)
{
    AddSegment("m\\st.avi", 4);
    SMovieParameters parameters = Movie("m/st.avi");
    parameters.stereoDepth = 5.0f;
    const int32_t id = PlayOnNewSlot(parameters);
    render.parallax = 0.05f;
    const float expected[] = {-0.05f, 0.05f, 0.0f};
    for (uint32_t eye = 0; eye < 3; ++eye)
    {
        Draw(id, 0.0f, eye);
        const float* quad = Slot(id).GetLastQuad();
        EXPECT_NEAR((quad[0] + quad[2]) / 2.0f, expected[eye], 1e-6) << "eye " << eye;
    }
    Slot(id).Draw(0, 0, 640, 480, 640, 480, 0.0f, true, 2);
    EXPECT_FLOAT_EQ(Slot(id).GetLastColour()[0], 0.25f);
}

TEST_F(VideoPlayerTest, AnOpaqueMovieClearsThenDrawsWithTheOpaqueStates)
{
    AddSegment("m\\o.avi", 4);
    const int32_t id = PlayOnNewSlot(Movie("m/o.avi"));
    render.steps.clear();
    Draw(id, 0.0f);
    // The slot is drawn directly, so no viewport step follows the quad, unlike a draw through
    // DrawFullscreen. Planes without "none" show that the first draw already has textures to bind.
    const std::vector<std::string> expected = {"clear", "shader video", "plane 0", "plane 1", "plane 2", "blend 2",
                                               "quad"};
    EXPECT_EQ(render.steps, expected);
}

TEST_F(VideoPlayerTest, PlaneTexturesReceiveTheFramesBytesSkipABusyMapAndSurviveADeviceReset)
{
    AddSegment("m\\t.avi", 50);
    const int32_t id = PlayOnNewSlot(Movie("m/t.avi"));
    // Still at frame 0 the draws decode the next picture ahead, once its
    // chunk has been read.
    Draw(id, 0.0f);
    WaitForReadAhead(Slot(id).GetDecoder().GetReader());
    Draw(id, 0.0f);
    ASSERT_EQ(Slot(id).GetFrames().lastDecoded, 1);
    Draw(id, 0.12f);
    ASSERT_EQ(Slot(id).GetFrames().lastDecoded, 3);
    EXPECT_EQ(render.gpu.device.GetLiveCount(gpu::ObjectKind::Texture), 6u) << "three planes and their twins";
    // The null GPU keeps the bytes: frame 3's Y is all 3, its V all 5.
    auto bytes = [this, id](int plane) {
        const std::span<const uint8_t> made =
            static_cast<const gpu::SNullTexture*>(render.gpu.device.GetObject(Slot(id).GetPlane(plane).texture))
                ->Bytes(0);
        return std::vector<uint8_t>(made.begin(), made.end());
    };
    EXPECT_EQ(bytes(0), std::vector<uint8_t>(64 * 48, 3));
    EXPECT_EQ(bytes(2), std::vector<uint8_t>(32 * 24, 5));
    const SVideoInstanceStats before = player->GetReport().totals;
    // Each of the three draws uploads one picture of three planes, which makes 9. The jump of 0.12
    // / 0.04 = 3 frames decodes pictures 2 and 3 but uploads only the last.
    EXPECT_EQ(before.uploads, 9u);
    // The next three maps report busy, one for each plane, so the whole picture is skipped and the
    // upload count stays at 9.
    render.gpu.backend.Failures().mapBusy = 3;
    Draw(id, 0.04f);
    const SVideoInstanceStats after = player->GetReport().totals;
    EXPECT_EQ(after.uploadsSkipped, 3u);
    EXPECT_EQ(after.uploads, 9u);

    // Releasing frees the twins as well, and recreating brings all six back. The next picture then
    // adds three uploads to the 9, which makes 12.
    player->ReleaseAllTextures();
    EXPECT_EQ(render.gpu.device.GetLiveCount(gpu::ObjectKind::Texture), 0u);
    player->RecreateAllTextures();
    EXPECT_EQ(render.gpu.device.GetLiveCount(gpu::ObjectKind::Texture), 6u);
    Draw(id, 0.04f);
    EXPECT_EQ(player->GetReport().totals.uploads, 12u);
}
