// A movie through the player and the sound engine together, as the program
// plays its intro: the engine on the null output with a clock moved by hand
// starts the segment's sound event and reports its position; the player
// draws every 0.04 s. All 75 pictures come in order, and the shown frame
// keeps within a frame or two of the sound.
#include "../SoundEngineFixture.h"
#include "VideoPlayerFixture.h"

#include "media/VideoSounds.h"

#include <cmath>

TEST(VideoIntroThroughTheSoundEngine, SeventyFiveFramesInOrderInStepWithItsSound)
{
    SoundEngineTestSetup soundSetup;
    soundSetup.init = false;
    SoundEngineFixture sound(soundSetup);
    CQueuedVideoCommands commands;
    CRecordingVideoRender render;
    ASSERT_TRUE(render.gpu.CreateDevice());
    CSoundEngine* current = nullptr;
    CSoundEngineVideoSounds sounds([&current] { return current; });
    SVideoPlayerSetup setup;
    setup.files = sound.files.get();
    setup.commands = &commands;
    setup.sounds = &sounds;
    CVideoPlayer player(setup);
    player.AttachRenderer(&render);
    ASSERT_TRUE(player.Start());

    // The engine reports its video sounds' clocks to the player.
    sound.engine.reset();
    SSoundEngineSetup engineSetup;
    engineSetup.makeOutput = [&sound] {
        return std::make_unique<audio::NullOutput>(sound.outputClock, sound.setup.devices);
    };
    engineSetup.clock = &sound.clock;
    engineSetup.entities = &sound.entities;
    engineSetup.video = &player;
    sound.engine = std::make_unique<CSoundEngine>(std::move(engineSetup));
    ASSERT_TRUE(sound.engine->Init());
    current = sound.engine.get();
    SoundProjectBuilder movies("movies");
    movies.Category("movie");
    const uint32_t sample = movies.Sample("intro", audio::SOUND_FORMAT_PCM16, 2, 8000, 8000 * 4);
    movies.Event("cs/intro", {sample}, "movie");
    ASSERT_TRUE(sound.Load(movies));

    const std::vector<std::vector<uint8_t>> chunks = EncodeClip(64, 48, 75, 0);
    const std::vector<uint8_t> avi = moviegen::WriteAvi(chunks, 64, 48, {});
    const std::string list = "[Main]\nFiles=\"data/cs/intro\"\n";
    for (const char* path : {"data/cs/intro.avi", "data\\cs\\intro.avi"})
        ASSERT_TRUE(sound.files->CreateVirtualFile(String(path), avi.data(), uint32_t(avi.size())));
    ASSERT_TRUE(sound.files->CreateVirtualFile(String("data/cs/intro.lst"), list.data(), uint32_t(list.size())));

    const int32_t id = player.CreateInstance("system", true, 100);
    SMovieParameters parameters;
    std::strcpy(parameters.name, "data\\cs\\intro.lst");
    parameters.holdLastFrame = 1;
    parameters.alphaPlane = 1;
    parameters.fullOpacity = 1;
    parameters.playSound = 1;
    ASSERT_TRUE(player.PlayMovie(id, parameters));

    commands.PlayBack(player);
    uint64_t address = 0;
    std::memcpy(&address, commands.sent.front().payload.data() + 4, 8);
    CVideoPlayerInstance& slot = *reinterpret_cast<CVideoPlayerInstance*>(uintptr_t(address));
    // The sound starts with the first update and reports from the second;
    // from then on the frame on screen follows the sound's seconds.
    int32_t worst = 0;
    int step = 0;
    for (; step < 120 && !player.IsHoldingLastFrame(id); ++step)
    {
        // A draw every 0.04 s leaves the read-ahead that long to keep up.
        WaitForReadAhead(slot.GetDecoder().GetReader());
        sound.Step(0.04f);
        player.FrameFlip();
        ASSERT_TRUE(player.DrawFullscreen(0, 0, 640, 480, 640, 480, 0.04f, false, 2));
        const int32_t soundFrame = step - 1;
        if (step >= 2 && soundFrame < 74)
            worst = std::max(worst, std::abs(slot.GetFrames().wanted - soundFrame));
    }
    EXPECT_LE(worst, 2) << "frames off the sound at most";
    EXPECT_LE(step, 80);
    const SVideoInstanceStats totals = player.GetReport().totals;
    EXPECT_TRUE(player.IsHoldingLastFrame(id));
    EXPECT_GT(totals.soundClocks, 50u) << "the engine reported the sound's position every update";
    EXPECT_EQ(sound.engine->GetVideoSoundCount(), 1u);
    // The segment closes with the stop; its decoder's numbers are kept.
    player.StopMovie(id, 0.0f);
    commands.PlayBack(player);
    const SVideoDecodeStats decoded = player.GetReport().totals.decoded;
    EXPECT_EQ(decoded.firstShown, 0);
    EXPECT_EQ(decoded.lastShown, 74);
    EXPECT_TRUE(decoded.inOrder);
    EXPECT_GE(decoded.shown, 70u) << "about one picture a draw";
    player.Shutdown();
    commands.PlayBack(player);
    player.AttachRenderer(nullptr);
    sound.engine.reset();
}
