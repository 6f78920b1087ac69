// tools/soundplay run as a person runs it: listing a project's events,
// playing one on SDL2 (the dummy driver here), mixing one into a WAV file,
// and refusing what it cannot do.

#include "core/TempFolder.h"
#include <gtest/gtest.h>

#include "support/RunCommand.h"
#include "support/audio/SoundProjectBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include "support/BuildPaths.h"

namespace
{
    // Checks the sound player from outside, through the exit status and printed text of real runs.
    // A small project goes to disk first, and its path is the first argument of nearly every run.
    // Status 0 is success, 2 a command line that makes no sense, 1 a well-formed request that
    // fails on its file or event. SDL's dummy driver is picked in each command's environment, so
    // no sound card is needed, and the single quotes keep a path with spaces in one argument.
    SCommandRun SoundPlay(const std::string& arguments)
    {
        return RunCommand(std::string("SDL_AUDIODRIVER=dummy '") + build_paths::kSoundplayProgram + "' " + arguments);
    }

    // "listen.fev" and its bank in a folder of the test's own.
    std::string WriteProject(const std::filesystem::path& folder)
    {
        SoundProjectBuilder builder("listen");
        // 9600 frames at 48000 Hz last 0.2 s, and one-shot is set on this event alone.
        uint32_t beep = builder.Event("ui/beep", {builder.Sample("beep", audio::SOUND_FORMAT_PCM16, 2, 48000, 9600)});
        builder.Set(beep, audio::EVENTPROPERTY_ONESHOT, 1.0f);
        builder.Event("world/hum", {builder.Sample("hum", audio::SOUND_FORMAT_PCMFLOAT, 1, 44100, 4410)});
        return builder.WriteFiles(folder.string());
    }
}

TEST(SoundPlayTest, ListsPlaysOnTheDeviceAndWritesAWavFile)
{
    const CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    const std::string project = WriteProject(folder);

    SCommandRun list = SoundPlay("'" + project + "'");
    EXPECT_EQ(list.status, 0) << list.output;
    // The whole text is compared, so an extra line of output or another order of events fails.
    EXPECT_EQ(list.output, "listen/ui/beep\nlisten/world/hum\n");

    SCommandRun play = SoundPlay("'" + project + "' listen/ui/beep");
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_NE(play.output.find("soundplay: output sdl2, device "), std::string::npos) << play.output;
    unsigned long long blocks = 0;
    float peak = 0.0f;
    size_t at = play.output.find("blocks mixed ");
    // Must stop the test here: the scan below starts at this offset, and npos would point far
    // outside the string.
    ASSERT_NE(at, std::string::npos) << play.output;
    ASSERT_EQ(std::sscanf(play.output.c_str() + at, "blocks mixed %llu, peak %f", &blocks, &peak), 2);
    EXPECT_GT(blocks, 5u);
    EXPECT_GT(peak, 0.4f) << "the beep was mixed";

    const std::filesystem::path wav = folder / "hum.wav";
    SCommandRun written = SoundPlay("'" + project + "' listen/world/hum --seconds 0.5 --3d 1 0 -1 --wav '" + wav.string() + "'");
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_NE(written.output.find("output capture"), std::string::npos) << written.output;
    // A header, then 0.5 s of stereo floats (and the update's last block).
    ASSERT_TRUE(std::filesystem::exists(wav));
    // 0.5 s at 48000 Hz is 24000 frames of two 4-byte floats, so at least 44 + 192000 = 192044
    // bytes.
    EXPECT_GE(std::filesystem::file_size(wav), 44u + 24000u * 8u);
}

TEST(SoundPlayTest, RefusesWhatItCannotPlay)
{
    const CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    const std::string project = WriteProject(folder);
    EXPECT_EQ(SoundPlay("").status, 2);
    // Two event names where one is taken.
    EXPECT_EQ(SoundPlay("'" + project + "' a b").status, 2);
    EXPECT_EQ(SoundPlay("'" + project + "' listen/ui/beep --seconds x").status, 2);
    // This file was never written, so the arguments are fine and the load is what fails.
    SCommandRun missing = SoundPlay("'" + (folder / "none.fev").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("does not load: file not found"), std::string::npos) << missing.output;
    SCommandRun unknown = SoundPlay("'" + project + "' listen/ui/nothing");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("does not play"), std::string::npos) << unknown.output;
}
