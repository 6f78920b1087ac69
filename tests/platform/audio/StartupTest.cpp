// The start-up calls as the engine makes them: their answers with no device,
// with a device that refuses its own speaker mode, and the order the call
// log records.

#include <gtest/gtest.h>

#include "support/audio/AudioTestSystem.h"
#include "support/audio/CallLogReader.h"

using namespace audio;

namespace
{
    // Drives the audio system through its start-up over made-up output devices. Each test
    // describes its devices as name, speaker mode, capabilities and refused modes, and gets a
    // system that has not been initialised, so that it can make the early calls itself. Low()
    // takes the driver queries and output settings, while Events() takes init, loading and
    // updates. Speaker mode has to be settled before init succeeds, and loading and updating work
    // only after it. Call logging is on from the start, which the last test reads back.
    AudioTestSetup Devices(std::vector<OutputDevice> devices)
    {
        AudioTestSetup setup;
        setup.devices = std::move(devices);
        setup.init = false;
        setup.callLog = true;
        return setup;
    }
}

TEST(StartupTest, VersionAndDriversOfTheNullOutput)
{
    // The two devices differ in name, mode and capabilities, so an answer taken from the wrong
    // index shows.
    AudioTestSystem audio(Devices({{"First", SPEAKERMODE_STEREO, CAPS_NONE, {}},
                                   {"Second speakers", SPEAKERMODE_7POINT1, CAPS_HARDWARE, {}}}));
    uint32_t version = 0;
    ASSERT_EQ(audio.Low().getVersion(&version), OK);
    EXPECT_GT(version, 279600u);
    int count = 0;
    ASSERT_EQ(audio.Low().getNumDrivers(&count), OK);
    EXPECT_EQ(count, 2);
    // Room for seven characters and the zero, fewer than the fifteen of the full name.
    char name[8];
    ASSERT_EQ(audio.Low().getDriverInfo(1, name, sizeof(name)), OK);
    EXPECT_STREQ(name, "Second ") << "cut to the buffer with its terminating zero";
    // Starts at a value the device does not have, so a call that returns OK without writing it is
    // caught.
    uint32_t caps = 99;
    SPEAKERMODE mode = SPEAKERMODE_MONO;
    ASSERT_EQ(audio.Low().getDriverCaps(1, &caps, nullptr, nullptr, &mode), OK);
    EXPECT_EQ(mode, SPEAKERMODE_7POINT1);
    EXPECT_EQ(caps, uint32_t(CAPS_HARDWARE));
    // Drivers count from 0, so with two of them index 2 is the first one out of range.
    EXPECT_EQ(audio.Low().getDriverCaps(2, &caps, nullptr, nullptr, &mode), ERR_INVALID_PARAM);
}

TEST(StartupTest, NoDriverLeavesOnlyNoSound)
{
    AudioTestSystem audio(Devices({}));
    // Not 0, so the zero expected below must have been written by the call.
    int count = -1;
    ASSERT_EQ(audio.Low().getNumDrivers(&count), OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(audio.Low().setOutput(OUTPUTTYPE_NOSOUND), OK);
    EXPECT_EQ(audio.Events().getReport().output, "none");
    EventProject project;
    // The answer concerns the missing init, not the file, which this test never creates.
    EXPECT_EQ(audio.Events().load("data/sound/anything.fev", nullptr, &project), ERR_UNINITIALIZED)
        << "nothing loads before init";
}

TEST(StartupTest, ARefusedSpeakerModeGives56AndStereoOpens)
{
    // The device reports 5.1 as its own mode and also lists it as refused, so following its advice
    // fails.
    AudioTestSystem audio(Devices({{"Surround", SPEAKERMODE_5POINT1, CAPS_NONE, {SPEAKERMODE_5POINT1}}}));
    SPEAKERMODE mode = SPEAKERMODE_MONO;
    ASSERT_EQ(audio.Low().getDriverCaps(0, nullptr, nullptr, nullptr, &mode), OK);
    // Choosing the mode succeeds; the refusal comes only when init opens the output.
    ASSERT_EQ(audio.Low().setSpeakerMode(mode), OK);
    EXPECT_EQ(audio.Events().init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), ERR_OUTPUT_CREATEBUFFER);
    EXPECT_EQ(audio.Events().update(), ERR_UNINITIALIZED);
    // A failed init leaves the system uninitialised, so the mode can still be changed and init
    // tried again on the same object.
    ASSERT_EQ(audio.Low().setSpeakerMode(SPEAKERMODE_STEREO), OK);
    ASSERT_EQ(audio.Events().init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), OK);
    EXPECT_EQ(audio.Events().init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), ERR_INITIALIZED);
    EXPECT_EQ(audio.Low().setSpeakerMode(SPEAKERMODE_MONO), ERR_INITIALIZED) << "settings precede init";
    EXPECT_EQ(audio.Events().update(), OK);
}

TEST(StartupTest, TheCallLogRecordsTheSequenceWithItsValues)
{
    AudioTestSystem audio(Devices({{"Card", SPEAKERMODE_STEREO, CAPS_HARDWARE_EMULATED, {}}}));
    // Empties the log so that the counts and positions checked below cover this test's calls only.
    audio.Events().clearCallLog();
    System* system = nullptr;
    uint32_t version = 0;
    int drivers = 0;
    uint32_t caps = 0;
    SPEAKERMODE mode = SPEAKERMODE_MONO;
    char name[256];
    ADVANCEDSETTINGS settings;
    // The structure carries its own size, which the call checks; the log shows it as the first
    // value, 128.
    settings.cbsize = sizeof(settings);
    settings.maxMPEGcodecs = 34;
    settings.maxADPCMcodecs = 48;
    settings.maxVORBIScodecs = 16;
    settings.eventqueuesize = 4096;
    EXPECT_EQ(audio.Events().getSystemObject(&system), OK);
    EXPECT_EQ(system->getVersion(&version), OK);
    EXPECT_EQ(system->getNumDrivers(&drivers), OK);
    EXPECT_EQ(system->setOutput(OUTPUTTYPE_DEVICE), OK);
    EXPECT_EQ(system->getDriverCaps(0, &caps, nullptr, nullptr, &mode), OK);
    EXPECT_EQ(system->setSpeakerMode(mode), OK);
    EXPECT_EQ(system->setSoftwareChannels(384), OK);
    EXPECT_EQ(system->setDSPBufferSize(1024, 10), OK);
    EXPECT_EQ(system->getDriverInfo(0, name, sizeof(name)), OK);
    EXPECT_EQ(system->setSoftwareFormat(48000, SOUND_FORMAT_PCM16, 0, 8, DSP_RESAMPLER_LINEAR), OK);
    EXPECT_EQ(audio.Events().init(64, 0x8A, nullptr, EVENT_INIT_NORMAL), OK);
    // Accepted after init, unlike the speaker mode, which by then answers ERR_INITIALIZED.
    EXPECT_EQ(system->setAdvancedSettings(&settings), OK);
    // Any size other than the structure's 128 bytes will do here; the refused call is still
    // logged, with its error as the result.
    settings.cbsize = 100;
    EXPECT_EQ(system->setAdvancedSettings(&settings), ERR_INVALID_PARAM);

    CallLogReader log(audio.Events().getCallLog());
    // Calls on the event system carry the "EventSystem::" prefix, those on the low-level system
    // their bare name.
    EXPECT_TRUE(log.InOrder({"EventSystem::getSystemObject", "getVersion", "getNumDrivers", "setOutput",
                             "getDriverCaps", "setSpeakerMode", "setSoftwareChannels", "setDSPBufferSize",
                             "getDriverInfo", "setSoftwareFormat", "EventSystem::init", "setAdvancedSettings"}))
        << log.Text();
    std::vector<CallRecord> caps_ = log.Calls("getDriverCaps");
    ASSERT_EQ(caps_.size(), 1u);
    // Only the two values asked for appear, capabilities and then mode; the null outputs leave no
    // trace.
    EXPECT_EQ(caps_[0].output, "2, 2") << "emulated caps, stereo";
    std::vector<CallRecord> advanced = log.Calls("setAdvancedSettings");
    ASSERT_EQ(advanced.size(), 2u);
    EXPECT_EQ(advanced[0].Text(), "setAdvancedSettings(128, 34, 48, 16, 4096) = 0");
    EXPECT_EQ(advanced[1].result, ERR_INVALID_PARAM);
    // Numbers are logged in decimal, so 0x8A reads 138, and the closing 0 is the result OK.
    EXPECT_EQ(log.Calls("EventSystem::init")[0].Text(), "EventSystem::init(64, 138, 0) = 0");

    // Off, nothing more is recorded.
    size_t before = audio.Events().getCallLog().Records().size();
    // Neither the switch itself nor the update after it may add a record, since the count was
    // taken before both.
    audio.Events().setCallLogging(false);
    audio.Events().update();
    EXPECT_EQ(audio.Events().getCallLog().Records().size(), before);
}
