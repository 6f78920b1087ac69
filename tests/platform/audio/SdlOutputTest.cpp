// The SDL2 output under SDL's dummy driver (one device of unknown channels,
// a callback in real time): listing, opening, blocks pulled from the mixer,
// closing; device channel counts scripted through the output's seam; the
// callback and the layer's calls together (run under TSan by
// scripts/sanitize tsan).

#include "core/TempFolder.h"
#include <gtest/gtest.h>

#include "platform/audio/SdlOutput.h"
#include "support/audio/AudioTestSystem.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace audio;

namespace
{
    // A system on SDL2 with the dummy driver; null when SDL's audio does not
    // start.
    struct SdlSystem
    {
        explicit SdlSystem(SdlOutputSetup setup = {})
        {
            // SDL reads this variable when its audio starts, so it has to be set before Create.
            // The final 1 replaces a value already in the environment.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::unique_ptr<SdlOutput> sdl = SdlOutput::Create(std::move(setup));
            // Returning here leaves both pointers null, which is why the tests assert on events
            // before they use it.
            if (!sdl)
                return;
            SystemSetup systemSetup;
            // Ownership of the output moves into the setup here; the local pointer is empty from
            // then on.
            systemSetup.output = std::move(sdl);
            EventSystem_Create(std::move(systemSetup), &events);
            events->getSystemObject(&system);
        }
        // Only the event system is released. The system pointer was obtained from it and has no
        // release of its own, so it must not be used after this.
        ~SdlSystem()
        {
            if (events)
                events->release();
        }
        EventSystem* events = nullptr;
        System* system = nullptr;
    };

    bool WaitForBlocks(EventSystem& events, uint64_t blocks)
    {
        // The limit is taken from the steady clock, so a change of the system time cannot shorten
        // or stretch the wait.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Blocks are mixed on SDL's thread, so the count is polled. The wait ends as soon as the
        // count is reached, and the five seconds are spent only when the device has stopped
        // pulling.
        while (events.getReport().blocksMixed < blocks)
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    SoundProjectBuilder LoopProject()
    {
        SoundProjectBuilder builder("sdl");
        builder.Event("sfx/loop", {builder.Sample("loop", SOUND_FORMAT_PCM16, 2, 48000, 4800)});
        // 441 frames at 44.1 kHz last 10 ms, so in the threaded test shots keep ending by
        // themselves while calls come in.
        uint32_t shot = builder.Event("sfx/shot", {builder.Sample("shot", SOUND_FORMAT_PCM16, 1, 44100, 441)});
        builder.Set(shot, EVENTPROPERTY_ONESHOT, 1.0f);
        builder.Set(shot, EVENTPROPERTY_MAX_PLAYBACKS, 8.0f);
        return builder;
    }

    // Loads a project written to files on disk through the C library.
    EventProject LoadFromDisk(EventSystem& events, const SoundProjectBuilder& builder)
    {
        // The layer may read the bank after the load: the folder lives until exit.
        static const CTempFolder temp;
        const std::string file = builder.WriteFiles((temp.Path() / "sdl-output").string());
        EventProject project;
        // The result shows in the handle: a load that fills in no project hands back an empty one,
        // which the callers assert on.
        events.load(file.c_str(), nullptr, &project);
        return project;
    }
}

TEST(SdlOutputTest, TheDummyDeviceListsOpensMixesAndCloses)
{
    SdlSystem sdl;
    ASSERT_TRUE(sdl.events) << "SDL's dummy audio driver starts";
    int drivers = 0;
    ASSERT_EQ(sdl.system->getNumDrivers(&drivers), OK);
    ASSERT_GE(drivers, 1);
    // Mono is neither the expected answer nor a likely default, so reading stereo below proves
    // that the call wrote the mode.
    SPEAKERMODE mode = SPEAKERMODE_MONO;
    ASSERT_EQ(sdl.system->getDriverCaps(0, nullptr, nullptr, nullptr, &mode), OK);
    EXPECT_EQ(mode, SPEAKERMODE_STEREO) << "an unknown channel count reads as stereo";
    // The mode is chosen before init, the call that opens the device with it.
    ASSERT_EQ(sdl.system->setSpeakerMode(SPEAKERMODE_7POINT1), OK);
    ASSERT_EQ(sdl.events->init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), OK) << "and refuses no mode";
    EXPECT_EQ(sdl.events->getReport().output, "sdl2");
    EXPECT_EQ(sdl.events->getReport().speakerMode, "7.1");

    ASSERT_TRUE(LoadFromDisk(*sdl.events, LoopProject()));
    Event event;
    ASSERT_EQ(sdl.events->getEvent("sdl/sfx/loop", EVENT_DEFAULT, &event), OK);
    ASSERT_EQ(sdl.events->start(event), OK);
    // Counted from the start: the device pulls blocks from init on.
    ASSERT_TRUE(WaitForBlocks(*sdl.events, sdl.events->getReport().blocksMixed + 4)) << "SDL's thread pulls blocks";
    // The report's clock is checked after an update because it is the update that takes over the
    // time the device has played.
    ASSERT_EQ(sdl.events->update(), OK);
    EventSystem::Report report = sdl.events->getReport();
    EXPECT_GT(report.clock, 0.0) << "the update took the time the device played";
    EXPECT_GT(report.peak, 0.0f);
    EXPECT_EQ(report.voicesMixed, 1);
}

TEST(SdlOutputTest, AModeWiderThanAKnownChannelCountGives56ThenStereoOpens)
{
    SdlOutputSetup setup;
    // The device now has a known count of two channels, unlike the plain dummy device, which
    // accepts 7.1 in the test above.
    setup.scriptedChannels = {2};
    SdlSystem sdl(setup);
    ASSERT_TRUE(sdl.events);
    ASSERT_EQ(sdl.system->setSpeakerMode(SPEAKERMODE_5POINT1), OK);
    EXPECT_EQ(sdl.events->init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), ERR_OUTPUT_CREATEBUFFER);
    // The same system is tried again after the refusal, so a failed init must leave it able to
    // take another mode and open.
    ASSERT_EQ(sdl.system->setSpeakerMode(SPEAKERMODE_STEREO), OK);
    EXPECT_EQ(sdl.events->init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), OK);
    EXPECT_TRUE(WaitForBlocks(*sdl.events, 1));
}

TEST(SdlOutputTest, ADeviceReportsTheModeOfItsChannels)
{
    SdlOutputSetup setup;
    setup.scriptedChannels = {6};
    // The comma makes the variable take effect before Create runs. No event system is built here;
    // the test asks the output itself.
    std::unique_ptr<SdlOutput> output = (setenv("SDL_AUDIODRIVER", "dummy", 1), SdlOutput::Create(setup));
    ASSERT_TRUE(output);
    OutputDevice device;
    ASSERT_TRUE(output->GetDriver(0, device));
    EXPECT_EQ(device.speakerMode, SPEAKERMODE_5POINT1);
    // Six channels carry 5.1, so 7.1 is the one mode listed as too wide for the device.
    EXPECT_EQ(device.refusedModes, std::vector<SPEAKERMODE>{SPEAKERMODE_7POINT1});
    // An index beyond the device list is answered with false.
    EXPECT_FALSE(output->GetDriver(99, device));
}

TEST(SdlOutputTest, TheCallbackMixesWhileCallsComeFromAnotherThread)
{
    SdlSystem sdl;
    ASSERT_TRUE(sdl.events);
    ASSERT_EQ(sdl.events->init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), OK);
    ASSERT_TRUE(LoadFromDisk(*sdl.events, LoopProject()));
    // A reverb with a tail is set so that the callback works on the reverb as well while the calls
    // below change events.
    const REVERB_PROPERTIES room = {0, -1, 1.0f, -1000, -100, 0, 1.2f, 0.8f, 1.0f, -1200, 0.01f, 0, 0.02f,
                                    0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F};
    sdl.events->setReverbProperties(&room);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The count is taken before the loop, so the check at the end asks for blocks mixed since then
    // and not for those pulled after init.
    uint64_t before = sdl.events->getReport().blocksMixed;
    int round = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        Event event;
        // Odd rounds take the shot and even rounds the loop. When no instance is handed out the
        // round skips the calls on it, but still updates.
        if (sdl.events->getEvent(++round % 2 ? "sdl/sfx/shot" : "sdl/sfx/loop", EVENT_DEFAULT, &event) == OK)
        {
            // Different cycle lengths mix the cases: the position moves through 0 to 6 and the
            // volume through 0 to 1 in quarters, silence included.
            VECTOR position{float(round % 7), 0.0f, -1.0f};
            sdl.events->setVolume(event, float(round % 5) / 4.0f);
            sdl.events->set3DAttributes(event, &position, nullptr, nullptr);
            sdl.events->start(event);
            // Every third round stops its event at once or with its fade. Round 3 is odd, so a
            // shot is stopped with false; round 6 is even, so a loop is stopped with true.
            if (round % 3 == 0)
                sdl.events->stop(event, round % 2 == 0);
            EVENT_INFO info;
            sdl.events->getInfo(event, nullptr, nullptr, &info);
        }
        sdl.events->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The callback must still be pulling blocks after all the calls; a deadlock between the two
    // threads would end in the five-second limit.
    EXPECT_TRUE(WaitForBlocks(*sdl.events, before + 2));
}
